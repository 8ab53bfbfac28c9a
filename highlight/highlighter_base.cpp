/*
 * Implements the base highlighter: it keeps a sorted set of named attributes, steps through lines
 * token by token and stores in each line store the scanner state reached at the end of every
 * scanned line. Work starts with AttachToLines, which puts a range list into the store, then
 * SetCurrentLines, which finds that list again; the scans raise an error without both. ScanRanges
 * and ScanRangesChunk rescan from the first invalid line through ScanFrom, then tell the store
 * which lines changed. Attribute changes take another path: NotifyChange passes them to the hooks,
 * or holds them while an update is open. The class registry, line store list and divider settings
 * are small helpers beside this.
 */
#include "highlight/highlighter_base.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "base/assign_error.h"
#include "base/count_guard.h"
#include "base/int_helpers.h"
#include "base/range_error.h"
#include "base/update_scope.h"
#include "highlight/ascii_case.h"

namespace vor {

namespace {

// Case-insensitive (ASCII letters) three-way comparison of stored names.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed.
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // With equal beginnings the shorter text comes first: "ab" against "ABC" matches for two
    // characters and gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The result points into the line store's own text, so it has to be used before the store changes.
// A missing or empty line gives an empty view.
std::string_view TextOfLine(TVorEditStrings& lines, int32_t index) {
    int32_t len = 0;
    const char* text = lines.GetPChar(index, len);
    if (text == nullptr || len <= 0) return {};
    return {text, static_cast<size_t>(len)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Class list

const TVorHighlighterClassInfo* TVorHighlighterList::operator[](int32_t index) const {
    // The check comes before the cast, as a negative index would turn into a huge size_t.
    CheckIndex(index, classes_.size());
    return classes_[static_cast<size_t>(index)];
}

int32_t TVorHighlighterList::IndexOf(const TVorHighlighterClassInfo* info) const {
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i] == info) return static_cast<int32_t>(i);
    return -1;
}

// Only the pointer is kept, so the class info must live as long as the list. Null and classes
// already listed are ignored, which makes repeated registration harmless.
void TVorHighlighterList::Add(const TVorHighlighterClassInfo* info) {
    if (info == nullptr || IndexOf(info) >= 0) return;
    classes_.push_back(info);
}

// Letter case is ignored, and of two names that differ only in case the class registered first is
// found.
const TVorHighlighterClassInfo* TVorHighlighterList::FindByLanguageName(std::string_view name) const {
    for (const TVorHighlighterClassInfo* info : classes_)
        if (CompareText(info->LanguageName, name) == 0) return info;
    return nullptr;
}

// A local static is built on the first call, so classes can register from static initialisers of
// other source files in whatever order those run.
TVorHighlighterList& HighlighterList() {
    static TVorHighlighterList list;
    return list;
}

void RegisterHighlighterClass(const TVorHighlighterClassInfo& info) { HighlighterList().Add(&info); }

// ---------------------------------------------------------------------------
// Attached line stores

TVorEditStrings* TVorEditLinesList::operator[](int32_t index) const {
    CheckIndex(index, items_.size());
    return items_[static_cast<size_t>(index)];
}

int32_t TVorEditLinesList::IndexOf(const TVorEditStrings* lines) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == lines) return static_cast<int32_t>(i);
    return -1;
}

// Lines that are not in the list are ignored. Only the pointer is dropped; the line store itself
// is left alone.
void TVorEditLinesList::Remove(const TVorEditStrings* lines) {
    const int32_t i = IndexOf(lines);
    if (i >= 0) items_.erase(items_.begin() + i);
}

// ---------------------------------------------------------------------------
// Divider configuration

void TVorDividerDrawConfig::Changed() {
    if (onChange_) onChange_(this);
}

void TVorDividerDrawConfig::SetNestColor(TColor value) {
    if (nestColor_ == value) return;
    nestColor_ = value;
    Changed();
}

void TVorDividerDrawConfig::SetTopColor(TColor value) {
    if (topColor_ == value) return;
    topColor_ = value;
    Changed();
}

void TVorDividerDrawConfig::SetMaxDrawDepth(int32_t value) {
    if (maxDrawDepth_ == value) return;
    maxDrawDepth_ = value;
    Changed();
}

void TVorDividerDrawConfig::Assign(const TVorDividerDrawConfig& source) {
    const int32_t depth = source.GetMaxDrawDepth();
    const TColor top = source.GetTopColor();
    const TColor nest = source.GetNestColor();
    // All three values are compared first and then written directly rather than through the
    // setters, so a copy that changes depth and both colours reports once, not three times.
    // Copying a configuration onto itself ends here.
    if (depth == maxDrawDepth_ && top == topColor_ && nest == nestColor_) return;
    maxDrawDepth_ = depth;
    topColor_ = top;
    nestColor_ = nest;
    Changed();
}

// ---------------------------------------------------------------------------
// TVorCustomHighlighter: construction and attributes

TVorCustomHighlighter::TVorCustomHighlighter(TVorObject* owner, TVorHighlighterCapabilities capabilities)
    : owner_(owner), capabilities_(capabilities), wordBreakChars_(DefaultWordBreakChars()) {}

TVorCustomHighlighter::~TVorCustomHighlighter() {
    // Listeners run while the attributes still exist. The descendant's part of the object is
    // already destroyed by then, so virtual calls made from a listener reach the versions of this
    // class.
    freeNotifications_.CallNotifyEvents(static_cast<TVorObject*>(this));
    while (!attributes_.empty()) attributes_.pop_back();  // last first
}

const TVorHighlighterClassInfo& TVorCustomHighlighter::GetClassInfo() const {
    return HighlighterClassInfoOf<TVorCustomHighlighter>();
}

TVorCharSet TVorCustomHighlighter::DefaultWordBreakChars() {
    TVorCharSet set;
    // Both ends belong to the range, so 0x21 to 0x22 sets two characters. Codes that fall between
    // the ranges below, such as 0x23, 0x24 and 0x5F, are not word breaks by default.
    auto range = [&set](int from, int to) {
        for (int c = from; c <= to; ++c) set.set(static_cast<size_t>(c));
    };
    range(0x21, 0x22);
    range(0x25, 0x2F);
    range(0x3A, 0x40);
    range(0x5B, 0x5E);
    range(0x60, 0x60);
    range(0x7B, 0x7E);
    return set;
}

// Binary search, which relies on attributes_ being sorted by CompareText. When the name is absent,
// found is false and the result is the place to insert it: with "Comment" and "String" in the
// list, "number" gives 1.
int32_t TVorCustomHighlighter::IndexOfAttribute(std::string_view storedName, bool& found) const {
    auto it = std::lower_bound(attributes_.begin(), attributes_.end(), storedName,
                               [](const std::unique_ptr<TVorHighlighterAttributes>& a, std::string_view name) {
                                   return CompareText(a->StoredName(), name) < 0;
                               });
    found = it != attributes_.end() && CompareText((*it)->StoredName(), storedName) == 0;
    return static_cast<int32_t>(it - attributes_.begin());
}

// Inserts at the sorted place, so indexes of later attributes move up by one, while the returned
// pointer stays valid because the list holds pointers. The attribute is moved from only at the
// insertion; when a duplicate name raises the error, the caller still owns it.
TVorHighlighterAttributes* TVorCustomHighlighter::AddAttribute(std::unique_ptr<TVorHighlighterAttributes>&& attr) {
    if (!attr) throw std::invalid_argument("AddAttribute: no attribute");
    bool found = false;
    const int32_t at = IndexOfAttribute(attr->StoredName(), found);
    if (found) throw EVorStringListError("String list does not allow duplicates");
    TVorHighlighterAttributes* raw = attr.get();
    attributes_.insert(attributes_.begin() + at, std::move(attr));
    return raw;
}

void TVorCustomHighlighter::SetAttributesOnChange(const TVorNotifyEvent& handler) {
    for (const auto& attr : attributes_) {
        attr->SetOnChange(handler);
        // The present values become the defaults that later decide what is streamed, so the
        // handler should be set once the attributes have their initial values. Anything changed
        // before this call counts as default.
        attr->SaveDefaultValues();
    }
}

void TVorCustomHighlighter::NotifyChange(TVorObject* /*sender*/) {
    if (updateCount_ >= 1) {
        changePending_ = true;
        return;
    }
    hooks_.CallNotifyEvents(static_cast<TVorObject*>(this));
    // Reset after the hooks have run, so they can still read the flag. While an update is open it
    // keeps its value until the held report goes out.
    attributeChangeNeedScan_ = false;
}

TVorNotifyEvent TVorCustomHighlighter::NotifyChangeMethod() {
    return TVorNotifyEvent(this, &TVorCustomHighlighter::NotifyChange);
}

void TVorCustomHighlighter::BeginUpdate() { ++updateCount_; }

void TVorCustomHighlighter::EndUpdate() {
    if (updateCount_ <= 0) return;
    --updateCount_;
    if (updateCount_ == 0 && changePending_) {
        // The count is already 0 here, otherwise NotifyChange would only mark the change pending
        // again. The mark is cleared before the call, so that a hook which opens an update of its
        // own starts without a leftover change.
        changePending_ = false;
        NotifyChange(this);
    }
}

// ---------------------------------------------------------------------------
// Virtual operations with their base behaviour

std::string TVorCustomHighlighter::GetInstanceLanguageName() const { return GetClassInfo().LanguageName; }

int32_t TVorCustomHighlighter::GetAttributeCount() const { return static_cast<int32_t>(attributes_.size()); }

// An index out of range gives nullptr, unlike the list operators above, which check it with
// CheckIndex. The attribute stays owned by the highlighter.
TVorHighlighterAttributes* TVorCustomHighlighter::GetAttribute(int32_t index) const {
    if (index < 0 || index >= GetAttributeCount()) return nullptr;
    return attributes_[static_cast<size_t>(index)].get();
}

std::string TVorCustomHighlighter::GetDefaultFilter() const { return defaultFilter_; }

TVorCharSet TVorCustomHighlighter::GetIdentifierChars() const {
    TVorCharSet set;
    for (int c = '0'; c <= '9'; ++c) set.set(static_cast<size_t>(c));
    for (int c = 'A'; c <= 'Z'; ++c) set.set(static_cast<size_t>(c));
    set.set('_');
    for (int c = 'a'; c <= 'z'; ++c) set.set(static_cast<size_t>(c));
    return set;
}

void TVorCustomHighlighter::SetWordBreakChars(const TVorCharSet& chars) { wordBreakChars_ = chars; }

std::string TVorCustomHighlighter::GetSampleSource() const { return std::string(); }

bool TVorCustomHighlighter::IsDefaultFilterStored() const { return true; }

void TVorCustomHighlighter::SetDefaultFilter(const std::string& value) { defaultFilter_ = value; }

void TVorCustomHighlighter::SetSampleSource(const std::string& /*value*/) {}

// The key under which the range list is kept in a line store. With the object itself as key, each
// highlighter has its own list; highlighters that return a common key share one, counted by
// AttachToLines and DetachFromLines.
const void* TVorCustomHighlighter::GetRangeKey() const { return this; }

std::unique_ptr<TVorHighlighterRangeList> TVorCustomHighlighter::CreateRangeList(TVorEditStrings* /*lines*/) {
    return std::make_unique<TVorHighlighterRangeList>();
}

void TVorCustomHighlighter::AfterRangeListAttached(TVorEditStrings* /*lines*/, TVorHighlighterRangeList* /*list*/) {}

void TVorCustomHighlighter::BeforeRangeListDetached(TVorEditStrings* /*lines*/, TVorHighlighterRangeList* /*list*/) {}

// Stores the current state as the one at the end of line index and tells whether it differs from
// what was there. ScanFrom stops on false: if a line ends in the same state as before, the line
// after it starts as before too.
bool TVorCustomHighlighter::StoreRangeAtLine(int32_t index) {
    TVorHighlighterRangeList& ranges = RequireRanges();
    const TVorRangeValue value = GetRange();
    if (ranges.GetRangeAt(index) == value) return false;
    ranges.SetRangeAt(index, value);
    return true;
}

namespace {

// The range list kept in lines under key; a foreign storage under the key is
// an error rather than something to overwrite.
TVorHighlighterRangeList* RangeListIn(TVorEditStrings& lines, const void* key) {
    TVorManagedStorageMem* storage = lines.GetRange(key);
    if (storage == nullptr) return nullptr;
    auto* list = dynamic_cast<TVorHighlighterRangeList*>(storage);
    if (list == nullptr) throw EVorHighlighterError("The storage under the highlighter's key is no range list");
    return list;
}

}  // namespace

void TVorCustomHighlighter::SetCurrentLines(TVorEditStrings* lines) {
    // Setting the same lines again does not look up the range list. AttachToLines therefore clears
    // currentLines_, so that the next call gets past this test.
    if (lines == currentLines_) return;
    currentLines_ = lines;
    // Lines that this highlighter is not attached to give no range list. They can still be made
    // current, but RequireRanges then raises an error as soon as a scan is tried.
    currentRanges_ = lines != nullptr ? RangeListIn(*lines, GetRangeKey()) : nullptr;
    CurrentLinesChanged();
}

void TVorCustomHighlighter::CurrentLinesChanged() {}

TColor TVorCustomHighlighter::GetDividerAtLine(int32_t /*lineIndex*/) { return clNone; }

TVorDividerDrawConfig* TVorCustomHighlighter::GetDividerConfig(int32_t /*index*/) const { return nullptr; }

int32_t TVorCustomHighlighter::GetDividerConfigCount() const { return 0; }

TVorRangeValue TVorCustomHighlighter::GetRange() { return nullptr; }

TVorHighlighterAttributes* TVorCustomHighlighter::GetEndOfLineAttribute() { return nullptr; }

// Taken from GetTokenRef, so a descendant that implements that one gets a matching length here.
int32_t TVorCustomHighlighter::GetTokenLen() {
    const char* start = nullptr;
    int32_t len = 0;
    GetTokenRef(start, len);
    return len;
}

bool TVorCustomHighlighter::IsKeyword(std::string_view /*word*/) { return false; }

void TVorCustomHighlighter::SetRange(TVorRangeValue /*value*/) {}

void TVorCustomHighlighter::ResetRange() {}

void TVorCustomHighlighter::SetLine(std::string_view text, int32_t index) {
    // Copies the text, so the scan does not depend on the line store keeping its buffer unchanged.
    lineText_.assign(text.data(), text.size());
    lineIndex_ = index;
}

bool TVorCustomHighlighter::ImportForeignSettings() { return false; }

void TVorCustomHighlighter::ListForeignSettings(std::vector<std::string>& list) { list.clear(); }

bool TVorCustomHighlighter::LoadFromRegistry(const TVorAttributeSettingsStore& /*store*/, const std::string& /*key*/) {
    return false;
}

bool TVorCustomHighlighter::SaveToRegistry(TVorAttributeSettingsStore& store, const std::string& key) {
    for (const auto& attr : attributes_) {
        try {
            attr->SaveToRegistry(store, key);
        } catch (const std::exception&) {
            // Stops at the first attribute that fails; those written before it stay in the store.
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Scanning

TVorEditStrings& TVorCustomHighlighter::RequireLines() const {
    if (currentLines_ == nullptr) throw EVorHighlighterError("Highlighter has no current lines");
    return *currentLines_;
}

TVorHighlighterRangeList& TVorCustomHighlighter::RequireRanges() const {
    if (currentRanges_ == nullptr) throw EVorHighlighterError("Highlighter has no range list in the current lines");
    return *currentRanges_;
}

void TVorCustomHighlighter::StartAtLine(int32_t index) {
    TVorEditStrings& lines = RequireLines();
    TVorHighlighterRangeList& ranges = RequireRanges();
    lineIndex_ = index;
    if (index == 0)
        ResetRange();
    else
        SetRange(ranges.GetRangeAt(index - 1));
    SetLine(TextOfLine(lines, index), index);
}

// Moves on without touching the scanner state, which carries over from the line just finished.
// That is right only after ScanToEol has consumed that line; to start anywhere else, use
// StartAtLine.
void TVorCustomHighlighter::ContinueNextLine() {
    TVorEditStrings& lines = RequireLines();
    const int32_t index = SaturatingAdd32(lineIndex_, 1);
    lineIndex_ = index;
    SetLine(TextOfLine(lines, index), index);
}

// Ends only if each Next brings the scanner closer to the end of the line, which descendants have
// to ensure, for empty lines as well.
void TVorCustomHighlighter::ScanToEol() {
    while (!GetEol()) Next();
}

int32_t TVorCustomHighlighter::ScanFrom(int32_t index, int32_t atLeastTil, bool stopAtBound, int32_t scanLimit) {
    TVorEditStrings& lines = RequireLines();
    RequireRanges();
    const int32_t count = lines.GetCount();
    if (count == 0 || index >= count) return index;
    const bool scan = CarriesStateOverLines();
    if (scan) {
        StartAtLine(index);
        ScanToEol();
    } else {
        // When no state passes from line to line, every line ends in the same state. One reset
        // supplies it, and the loop stores it for each line without reading any text.
        ResetRange();
    }
    for (;;) {
        const bool changed = StoreRangeAtLine(index);
        // Up to atLeastTil an unchanged state does not end the scan, because later lines in that
        // span may be invalid themselves.
        if (!changed && index > atLeastTil) return index;
        ++index;
        if (index == count) return count;
        if (stopAtBound && index > atLeastTil) return index;
        // Line scanLimit itself is still scanned, so a scan ended here returns scanLimit + 1.
        // ScanRangesChunk recognises the case by that value.
        if (index > scanLimit) return index;
        if (scan) {
            ContinueNextLine();
            ScanToEol();
        }
    }
}

void TVorCustomHighlighter::ScanRanges() {
    TVorEditStrings& lines = RequireLines();
    TVorHighlighterRangeList& ranges = RequireRanges();
    const int32_t first = ranges.FirstInvalidLine();
    if (first < 0) return;
    int32_t end;
    {
        // The guard has a block of its own, so it is gone before the store's listeners are told
        // about the change.
        const TVorFlagGuard scanning(isScanning_);
        end = ScanFrom(first, SaturatingAdd32(ranges.LastInvalidLine(), 1), false, kNoScanLimit);
    }
    const int32_t start = ranges.GetRescanStart();
    ranges.ClearInvalid();
    const int32_t count = ranges.Count();
    if (count <= start)
        lines.SendHighlightChanged(count, 0);
    else if (start > 0)
        lines.SendHighlightChanged(start - 1, end - start + 1);
    else
        lines.SendHighlightChanged(0, end);
}

void TVorCustomHighlighter::ScanLinesWalking(int32_t last, const std::function<void(int32_t)>& eachLine) {
    TVorEditStrings& lines = RequireLines();
    RequireRanges();
    // Cuts last down to the final line. An empty text gives -1, so the loop does not run at all.
    last = std::min(last, lines.GetCount() - 1);
    const TVorFlagGuard scanning(isScanning_);
    for (int32_t index = 0; index <= last; ++index) {
        if (index == 0)
            StartAtLine(0);
        else
            ContinueNextLine();
        eachLine(index);
        ScanToEol();
        StoreRangeAtLine(index);
    }
}

// Does a bounded part of the work of ScanRanges, so that a long text can be scanned in several
// calls. True asks for another call; false means that nothing is left for it to do. One call scans
// the lines from first to limit at most, both included.
bool TVorCustomHighlighter::ScanRangesChunk() {
    TVorEditStrings& lines = RequireLines();
    TVorHighlighterRangeList& ranges = RequireRanges();
    const int32_t first = ranges.FirstInvalidLine();
    // A span that starts at the count stays until ScanRanges clears it.
    if (first < 0 || first >= ranges.Count() || first >= lines.GetCount()) return false;
    const int32_t target = SaturatingAdd32(ranges.LastInvalidLine(), 1);
    const int32_t limit = SaturatingAdd32(first, kScanChunkLines);
    int32_t next;
    {
        const TVorFlagGuard scanning(isScanning_);
        next = ScanFrom(first, target, false, limit);
    }
    // ScanFrom returns limit + 1 below the count only when the limit ended
    // the scan: a line that kept its state is returned as scanned (at most
    // limit), and the end of the text as the count.
    const bool limitEnded = limit < kNoScanLimit && next == limit + 1 && next < lines.GetCount();
    // Besides the limit, the end of the text can stop the scan short of target, when the invalid
    // span reaches beyond the last line. The state at next - 1 has just been stored, so a later
    // call can take up the scan at next.
    if (limitEnded || next < target) {
        ranges.AdvanceFirstInvalid(next);
        return true;
    }
    const int32_t start = ranges.GetRescanStart();
    ranges.ClearInvalid();
    lines.SendHighlightChanged(start - 1, next - start + 1);
    return false;
}

void TVorCustomHighlighter::ScanAllRanges() {
    // Called only for its check, so that missing lines are reported before a missing range list.
    RequireLines();
    RequireRanges().InvalidateAll();
    ScanRanges();
}

// Raises an error, rather than answering false, when the current lines have no range list.
bool TVorCustomHighlighter::NeedsRangeScan() const { return RequireRanges().HasInvalidLines(); }

// ---------------------------------------------------------------------------
// Line stores

void TVorCustomHighlighter::AttachToLines(TVorEditStrings* lines) {
    if (lines == nullptr) throw std::invalid_argument("AttachToLines: no lines");
    const void* key = GetRangeKey();
    TVorHighlighterRangeList* list = RangeListIn(*lines, key);
    if (list != nullptr) {
        // The store already has a list under this key, from an earlier attach or from a
        // highlighter with the same key. It is shared with the states it holds, and nothing is
        // marked for a new scan.
        list->IncRefCount();
    } else {
        std::unique_ptr<TVorHighlighterRangeList> created = CreateRangeList(lines);
        if (!created) throw EVorHighlighterError("CreateRangeList made no list");
        // The list is released only after PutRange has returned, so it is still freed if that call
        // throws.
        lines->PutRange(key, created.get());
        list = created.release();  // freed by the detach that drops the last reference
        attachedLines_.Add(lines);
        list->InvalidateAll();
        // The first scan writes every line's state.
        list->PrepareRowsForWriting();
    }
    AfterRangeListAttached(lines, list);
    // Makes the next SetCurrentLines look up the range list even for the lines that were current.
    // Until then RequireLines raises an error, so lines have to be made current again after each
    // attach.
    currentLines_ = nullptr;
}

void TVorCustomHighlighter::DetachFromLines(TVorEditStrings* lines) {
    if (lines == nullptr) return;
    const void* key = GetRangeKey();
    TVorHighlighterRangeList* list = RangeListIn(*lines, key);
    if (list == nullptr) return;
    list->DecRefCount();
    // Called after the count went down but while the list still exists in the store, so an
    // override can tell from RefCount whether this is the last detach.
    BeforeRangeListDetached(lines, list);
    if (list->RefCount() <= 0) {
        // The store lets go of the list before it is deleted, so it never holds a pointer to freed
        // memory.
        lines->PutRange(key, nullptr);
        // Both fields are cleared together: a later scan then raises an error instead of writing
        // to the deleted list, and SetCurrentLines does a fresh lookup.
        if (currentRanges_ == list) {
            currentRanges_ = nullptr;
            currentLines_ = nullptr;
        }
        delete list;
    }
    attachedLines_.Remove(lines);
}

// ---------------------------------------------------------------------------
// Assign

void TVorCustomHighlighter::Assign(const TVorObject* source) {
    const auto* src = dynamic_cast<const TVorCustomHighlighter*>(source);
    if (src == nullptr) {
        // typeid needs an object to look at, so a null source is reported with an empty class
        // name.
        const std::string sourceClass = source != nullptr ? typeid(*source).name() : std::string();
        throw EVorAssignError(sourceClass, typeid(*this).name());
    }
    if (src == this) return;
    // The attributes' changes reach the hooks as one change at the end.
    RunInUpdate(*this, [&] { AssignFrom(*src); });
}

void TVorCustomHighlighter::AssignFrom(const TVorCustomHighlighter& source) {
    const TVorCustomHighlighter* src = &source;
    // Attributes are matched by stored name, not by position, so highlighters for different
    // languages can exchange the styles they have in common. Those without a counterpart keep
    // their values.
    for (const auto& attr : attributes_) {
        bool found = false;
        const int32_t i = src->IndexOfAttribute(attr->StoredName(), found);
        if (found) attr->Assign(src->attributes_[static_cast<size_t>(i)].get());
    }
    // Divider settings have no names and are matched by position, as far as the shorter of the two
    // lists goes.
    const int32_t configs = std::min(GetDividerConfigCount(), src->GetDividerConfigCount());
    for (int32_t i = 0; i < configs; ++i) {
        TVorDividerDrawConfig* mine = GetDividerConfig(i);
        const TVorDividerDrawConfig* theirs = src->GetDividerConfig(i);
        if (mine != nullptr && theirs != nullptr) mine->Assign(*theirs);
    }
    // The sample text is copied only between objects of exactly the same class, as a sample for
    // one language would not suit another.
    if (typeid(*src) == typeid(*this)) SetSampleSource(src->GetSampleSource());
    SetWordBreakChars(src->WordBreakChars());
    SetDefaultFilter(src->GetDefaultFilter());
    enabled_ = src->enabled_;
}

}  // namespace vor
