/*
 * Implements the shared list operations on top of a few virtual primitives, and a vector-backed
 * list that supplies those primitives. Adding, joining and splitting text go through GetCount,
 * GetString, Insert and Clear, so a derived list keeps its own storage rules. Bulk changes run
 * inside one update bracket.
 */
#include "text/string_list.h"

#include "base/range_error.h"

namespace vor {

int32_t TVorStrings::Add(const std::string& text) {
    const int32_t index = GetCount();
    Insert(index, text);
    return index;
}

void TVorStrings::AddStrings(const TVorStrings& list) {
    RunInUpdate(*this, [&] {
        // Read once before the loop: a list of 3 lines added to itself ends with 6, where a count
        // read anew each round would keep growing.
        const int32_t n = list.GetCount();
        for (int32_t i = 0; i < n; ++i) {
            const int32_t index = Add(list.GetString(i));
            PutObject(index, list.GetObject(i));
        }
    });
}

std::string TVorStrings::GetText() const {
    std::string result;
    const int32_t n = GetCount();
    for (int32_t i = 0; i < n; ++i) {
        result += GetString(i);
        // The last line gets a break too: "a" and "b" give "a\r\nb\r\n" with the default break,
        // and an empty list gives "".
        result += lineBreak_;
    }
    return result;
}

void TVorStrings::SetText(const std::string& text) {
    RunInUpdate(*this, [&] {
        Clear();
        for (const std::string& line : SplitLinesLfCrAsOneBreak(text)) Add(line);
    });
}

void TVorStrings::BeginUpdate() {
    // Notified before the counter rises, while EndUpdate lowers it first, so SetUpdateState finds
    // UpdateCount() at 0 both times.
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TVorStrings::EndUpdate() {
    if (updateCount_ <= 0) return;
    --updateCount_;
    if (updateCount_ == 0) SetUpdateState(false);
}

TVorStringList::TVorStringList(std::vector<std::string> lines) {
    lines_.reserve(lines.size());
    for (std::string& s : lines) lines_.push_back(TLine{std::move(s), nullptr});
}

std::string TVorStringList::GetString(int32_t index) const {
    CheckIndex(index, lines_.size());
    return lines_[static_cast<size_t>(index)].text;
}

void TVorStringList::PutString(int32_t index, const std::string& text) {
    CheckIndex(index, lines_.size());
    // Replaces the text only; the line keeps its object.
    lines_[static_cast<size_t>(index)].text = text;
}

TVorObject* TVorStringList::GetObject(int32_t index) const {
    CheckIndex(index, lines_.size());
    return lines_[static_cast<size_t>(index)].object;
}

void TVorStringList::PutObject(int32_t index, TVorObject* object) {
    CheckIndex(index, lines_.size());
    lines_[static_cast<size_t>(index)].object = object;
}

int32_t TVorStringList::GetCount() const { return CheckedNarrow<int32_t>(lines_.size()); }

int32_t TVorStringList::GetCapacity() const { return CheckedNarrow<int32_t>(lines_.capacity()); }

void TVorStringList::SetCapacity(int32_t capacity) {
    if (capacity < GetCount()) throw ERangeError("Range check error: capacity below count");
    // Only ever grows the storage: a value between the count and the present capacity changes
    // nothing.
    lines_.reserve(static_cast<size_t>(capacity));
}

void TVorStringList::Insert(int32_t index, const std::string& text) {
    // One past the last line is allowed, so an index equal to the count appends, as Add relies on.
    CheckIndex(index, lines_.size() + 1);
    lines_.insert(lines_.begin() + index, TLine{text, nullptr});
}

void TVorStringList::Delete(int32_t index) {
    CheckIndex(index, lines_.size());
    lines_.erase(lines_.begin() + index);
}

void TVorStringList::Clear() { lines_.clear(); }

}  // namespace vor
