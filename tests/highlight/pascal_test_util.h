#pragma once
// Helpers for the Pascal highlighter tests: a fixture over a test line list,
// the token stream of a line and the fold nodes of a line in a compact form.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "highlight/pascal_highlighter.h"
#include "tests/highlight/line_store_test_util.h"
#include "tests/highlight/fold_test_highlighter.h"

namespace vor::test {

struct TPasToken {
    std::string Text;
    int32_t Kind;
    friend bool operator==(const TPasToken&, const TPasToken&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const TPasToken& t) {
    return os << "{\"" << t.Text << "\", " << t.Kind << "}";
}

// Tokens written "Kunit|_ |IFoo|Y;": each token is its kind letter and its
// text, tokens separated by '|'. Kind letters: A asm, C comment,
// I identifier, K reserved word, M modifier, N number, _ space, S string,
// Y symbol, D directive, E IDE directive, U unknown.
inline int32_t KindOf(char letter) {
    switch (letter) {
        case 'A': return ptkAsm;
        case 'C': return ptkComment;
        case 'I': return ptkIdentifier;
        case 'K': return ptkKey;
        case 'M': return ptkModifier;
        case 'N': return ptkNumber;
        case '_': return ptkSpace;
        case 'S': return ptkString;
        case 'Y': return ptkSymbol;
        case 'D': return ptkDirective;
        case 'E': return ptkIdeDirective;
        case 'U': return ptkUnknown;
        default: return -1;
    }
}

inline std::vector<TPasToken> ParseTokens(const std::string& tokens) {
    std::vector<TPasToken> out;
    if (tokens.empty()) return out;
    size_t start = 0;
    while (true) {
        const size_t bar = tokens.find('|', start);
        const std::string piece = tokens.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        out.push_back({piece.substr(1), KindOf(piece[0])});
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// Records the highlight reports of the rescans.
using TPasTestLines = TReportingLines<TFoldTestLines>;

struct TPasFixture {
    TPasTestLines Lines;
    TVorPasHighlighter Highlighter;

    explicit TPasFixture(const std::string& text, void (*setup)(TVorPasHighlighter&) = nullptr) {
        if (setup) setup(Highlighter);
        if (!text.empty()) Lines.SetText(text);
        Highlighter.AttachToLines(&Lines);
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.ScanRanges();
    }
    // Lines as given (they may hold CR and NUL bytes).
    explicit TPasFixture(const std::vector<std::string>& lines, void (*setup)(TVorPasHighlighter&) = nullptr) {
        if (setup) setup(Highlighter);
        for (const std::string& l : lines) Lines.Add(l);
        Highlighter.AttachToLines(&Lines);
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.ScanRanges();
    }
    ~TPasFixture() { Highlighter.DetachFromLines(&Lines); }
    TPasFixture(const TPasFixture&) = delete;
    TPasFixture& operator=(const TPasFixture&) = delete;

    // The tokens of a line, scanned from the stored state of the line before.
    std::vector<TPasToken> Tokens(int32_t line) {
        Highlighter.SetCurrentLines(&Lines);
        Highlighter.StartAtLine(line);
        std::vector<TPasToken> out;
        while (!Highlighter.GetEol()) {
            out.push_back({Highlighter.GetToken(), Highlighter.GetTokenKind()});
            Highlighter.Next();
        }
        return out;
    }
};

// The lines of text split at every line feed (CR and NUL stay in them).
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// Walks line `line` and calls fn at every token whose text is `token`.
inline void AtToken(TPasFixture& f, int32_t line, const std::string& token,
                    const std::function<void(TVorPasHighlighter&)>& fn) {
    auto& h = f.Highlighter;
    h.SetCurrentLines(&f.Lines);
    h.StartAtLine(line);
    bool found = false;
    while (!h.GetEol()) {
        if (h.GetToken() == token) {
            fn(h);
            found = true;
        }
        h.Next();
    }
    EXPECT_TRUE(found) << token;
}

// The state after the whole line.
inline void AfterLine(TPasFixture& f, int32_t line, const std::function<void(TVorPasHighlighter&)>& fn) {
    auto& h = f.Highlighter;
    h.SetCurrentLines(&f.Lines);
    h.StartAtLine(line);
    while (!h.GetEol()) h.Next();
    fn(h);
}

inline const char* BlockName(TVorFoldBlockType t) {
    static const char* const kNames[] = {
        "BeginEnd", "ProcBeginEnd", "NestedComment", "Procedure", "Uses", "Section", "LocalSection",
        "Class", "ClassSection", "UnitSection", "Program", "Unit", "Record", "Try", "Except", "Repeat",
        "Asm", "Case", "IfDef", "Region", "AnsiComment", "BraceComment", "SlashComment", "IfThen",
        "ForDo", "WhileDo", "WithDo", "IfElse", "RecordCase", "RecordCaseSection", "AnonymousProcedure",
        "CaseElse", "Package", "None"};
    return t < std::size(kNames) ? kNames[t] : "?";
}

// A fold node as text: "open Unit 0-4 f0>1", with " one" for a block that
// opens and closes on the line, " next" when the next line closes it for
// this line, " end" when the end of the text closes it, " collapsed" for a
// region folded by default, and " nofold" for a node without fnaFoldable.
inline std::string NodeText(const TVorFoldNode& n) {
    std::string s = n.Actions.Contains(fnaOpen) ? "open " : "close ";
    s += std::string(BlockName(n.BlockType)) + " " + std::to_string(n.StartX) + "-" + std::to_string(n.EndX);
    s += " f" + std::to_string(n.FoldLevelStart) + ">" + std::to_string(n.FoldLevelEnd);
    if (n.Actions.Contains(fnaOneLine)) s += " one";
    if (n.Actions.Contains(fnaClosedByNextLine)) s += " next";
    if (n.Actions.Contains(fnaClosedAtTextEnd)) s += " end";
    if (n.Actions.Contains(fnaCollapsedByDefault)) s += " collapsed";
    if (!n.Actions.Contains(fnaFoldable)) s += " nofold";
    return s;
}

inline std::vector<std::string> NodeTexts(TVorPasHighlighter& h, int32_t line) {
    std::vector<std::string> out;
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(line);
    for (int32_t i = 0; i < list->CountAll(); ++i) out.push_back(NodeText(*list->ItemPointer(i)));
    return out;
}

}  // namespace vor::test
