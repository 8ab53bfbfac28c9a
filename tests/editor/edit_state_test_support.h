#pragma once
// The observable state of an editor (text, caret, selection) captured for
// comparison, as the undo and redo tests record it before and after steps.

#include <string>
#include <vector>

#include "edit_test_support.h"

namespace vor::test {

struct TEditState {
    std::vector<std::string> Text;
    TPoint Caret;
    bool Selected = false;
    TPoint Begin;
    TPoint End;

    friend bool operator==(const TEditState&, const TEditState&) = default;
};

inline std::string Describe(const TEditState& s) {
    std::string out = "caret (" + std::to_string(s.Caret.x) + "," + std::to_string(s.Caret.y) + ")";
    if (s.Selected)
        out += " sel (" + std::to_string(s.Begin.x) + "," + std::to_string(s.Begin.y) + ")-(" +
               std::to_string(s.End.x) + "," + std::to_string(s.End.y) + ")";
    for (const std::string& line : s.Text) out += "\n|" + line + "|";
    return out;
}

inline TEditState Capture(TCustomVorEdit& e) {
    TEditState s;
    s.Text = LinesText(e);
    s.Caret = e.GetLogicalCaretXY();
    s.Selected = e.SelAvail();
    if (s.Selected) {
        s.Begin = e.GetBlockBegin();
        s.End = e.GetBlockEnd();
    }
    return s;
}

}  // namespace vor::test
