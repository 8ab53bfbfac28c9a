#pragma once
// Helpers for the Pascal highlighter tests: a fixture over a test line list,
// the token stream of a line and the fold nodes of a line in a compact form.

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "highlight/pascal_highlighter.h"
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

// Records the highlight reports of the rescans.
class TPasTestLines : public TFoldTestLines {
public:
    struct Report {
        int32_t Index, Count;
        friend bool operator==(const Report&, const Report&) = default;
    };
    std::vector<Report> Reports;
    void SendHighlightChanged(int32_t lineIndex, int32_t count) override {
        Reports.push_back({lineIndex, count});
        TFoldTestLines::SendHighlightChanged(lineIndex, count);
    }
};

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
