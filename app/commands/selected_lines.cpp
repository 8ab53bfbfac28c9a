#include "app/commands/selected_lines.h"

#include "editor/edit.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

struct TWholeLines {
    TPoint Start;
    TPoint End;
};

TWholeLines WholeSelectedLines(TCustomVorEdit& editor) {
    const bool selected = editor.SelAvail();
    const TPoint first = selected ? editor.GetBlockBegin() : editor.GetLogicalCaretXY();
    const TPoint last = selected ? editor.GetBlockEnd() : first;
    TVorEditStrings* lines = editor.GetViewedTextBuffer();
    const int32_t lastIndex = last.y - 1;
    const int32_t length =
        lastIndex >= 0 && lastIndex < lines->GetCount() ? static_cast<int32_t>(lines->GetString(lastIndex).size()) : 0;
    return TWholeLines{TPoint{1, first.y}, TPoint{length + 1, last.y}};
}

// Whether the text of the lines ends with a line break, without reading
// all of it: by its last character, or else by the break before an empty
// last line.
bool EndsWithLineBreak(TCustomVorEdit& editor, const TWholeLines& range) {
    if (range.End.x <= 1) return range.End.y > range.Start.y;
    const std::string last = editor.GetTextBetweenPoints(TPoint{range.End.x - 1, range.End.y}, range.End);
    return !last.empty() && (last.back() == '\n' || last.back() == '\r');
}

}  // namespace

TLineList MarkierteZeilenHolen(TCustomVorEdit& editor) {
    const TWholeLines range = WholeSelectedLines(editor);
    return SplitLines(editor.GetTextBetweenPoints(range.Start, range.End));
}

void MarkierteZeilenErsetzen(TCustomVorEdit& editor, const TLineList& lines) {
    const TWholeLines range = WholeSelectedLines(editor);
    editor.BeginUndoBlock();
    try {
        std::string text = JoinLinesCrLf(lines);
        // The last selected line is kept when it is empty: it was no entry.
        if (!EndsWithLineBreak(editor, range) && text.size() >= 2) text.resize(text.size() - 2);
        editor.SetTextBetweenPoints(range.Start, range.End, text);
    } catch (...) {
        editor.EndUndoBlock();
        throw;
    }
    editor.EndUndoBlock();
}

void TransformSelectedLines(TCustomVorEdit& editor, const std::function<void(TLineList&)>& transform) {
    TLineList lines = MarkierteZeilenHolen(editor);
    transform(lines);
    MarkierteZeilenErsetzen(editor, lines);
}

}  // namespace vor
