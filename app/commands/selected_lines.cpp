#include "app/commands/selected_lines.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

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

// The entries of the whole selected lines (as MarkierteZeilenHolen reads
// them) one after the other in one text; nothing when a line holds a
// line-break byte, which would split it into more entries.
std::optional<TVorLineTexts> ReadEntries(TCustomVorEdit& editor, const TWholeLines& range) {
    TVorEditStrings& lines = *editor.GetViewedTextBuffer();
    // An empty last line is no entry.
    const int32_t last = range.End.x <= 1 ? range.End.y - 1 : range.End.y;
    if (range.Start.y < 1 || last > lines.GetCount()) return std::nullopt;
    const auto lineText = [&](int32_t y) {
        int32_t len = 0;
        const char* chars = lines.GetPChar(y - 1, len);
        return chars == nullptr || len <= 0 ? std::string_view() : std::string_view(chars, static_cast<size_t>(len));
    };
    TVorLineTexts texts;
    size_t bytes = 0;
    for (int32_t y = range.Start.y; y <= last; ++y) bytes += lineText(y).size();
    texts.bytes.reserve(bytes);
    texts.lengths.reserve(static_cast<size_t>(std::max(last - range.Start.y + 1, 0)));
    for (int32_t y = range.Start.y; y <= last; ++y) texts.AddLine([&](std::string& out) { out.append(lineText(y)); });
    if (texts.bytes.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    return texts;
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

void SortSelectedLines(TCustomVorEdit& editor, bool descending, const QLocale& locale) {
    const TWholeLines range = WholeSelectedLines(editor);
    std::optional<TVorLineTexts> entries = ReadEntries(editor, range);
    if (!entries || entries->lengths.empty()) {
        TransformSelectedLines(editor, [&](TLineList& lines) { SortLines(lines, descending, locale); });
        return;
    }
    const std::vector<std::string_view> lines = entries->Views();
    TVorLineTexts sorted;
    sorted.bytes.reserve(entries->bytes.size());
    sorted.lengths.reserve(lines.size());
    for (const uint32_t index : SortOrder(lines, descending, locale))
        sorted.AddLine([&](std::string& out) { out.append(lines[index]); });
    editor.ReplaceLineTexts(range.Start.y, std::move(sorted));
}

}  // namespace vor
