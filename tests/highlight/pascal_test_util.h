#pragma once
// Helpers for the Pascal highlighter tests: a fixture over a test line list,
// the token stream of a line and the fold nodes of a line in a compact form.

#include <cstdint>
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
    explicit TPasFixture(const std::vector<std::string>& lines) {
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

// A fold node as "open 3@0-9 f1->2" style text: kind, block type, span,
// fold levels.
inline std::string NodeText(const TVorFoldNode& n) {
    std::string s = n.Actions.Contains(fnaOpen) ? "open " : "close ";
    s += std::to_string(n.BlockType) + "@" + std::to_string(n.StartX) + "-" + std::to_string(n.EndX);
    s += " f" + std::to_string(n.FoldLevelStart) + "->" + std::to_string(n.FoldLevelEnd);
    return s;
}

inline std::vector<std::string> NodeTexts(TVorPasHighlighter& h, int32_t line) {
    std::vector<std::string> out;
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(line);
    for (int32_t i = 0; i < list->CountAll(); ++i) out.push_back(NodeText(*list->ItemPointer(i)));
    return out;
}

}  // namespace vor::test
