/*
 * Holds the trailing blanks of edited lines apart from the line store below and shows both as one
 * line. Outside a lock only the followed line, normally the caret's, keeps spaces, in spaces_ with
 * lineText_ as the stored text they belong to; during a lock lockStore_ decides for every line.
 * Moving the caret to another line or ending the lock drops kept spaces and records a forget item.
 * Edit operations either go straight to the layer below, when the kept spaces are untouched, or
 * are split into stored text and the four kept-space primitives, which record undo items.
 * Parameters named index count lines from 0, those named logY from 1.
 */
#include "text/trimming_list.h"

#include <algorithm>
#include <utility>

#include "base/range_error.h"
#include "base/update_scope.h"
#include "text/edit_string_list.h"
#include "text/replace_runs.h"
#include "text/string_list.h"
#include "text/text_views_manager.h"
#include "text/trim_undo_items.h"
#include "text/undo_list.h"

namespace vor {

namespace {

using Self = TVorEditStringTrimmingList;

int32_t Len32(const std::string& s) { return CheckedNarrow<int32_t>(s.size()); }

// Keeps the edit-action count balanced on every way out of an edit, exceptions included.
class TEditAction {
public:
    explicit TEditAction(TVorEditStrings& lines) : lines_(lines) { lines_.IncIsInEditAction(); }
    ~TEditAction() { lines_.DecIsInEditAction(); }
    TEditAction(const TEditAction&) = delete;
    TEditAction& operator=(const TEditAction&) = delete;

private:
    TVorEditStrings& lines_;
};

// Hides the line-edit notifications of the inner steps of an edit until
// Release (or the way out).
class TIgnoreLineEdits {
public:
    explicit TIgnoreLineEdits(TVorEditStrings& lines) : lines_(lines) {
        lines_.IgnoreSendNotification(nrLineEdit, true);
    }
    ~TIgnoreLineEdits() { Release(); }
    // Runs its effect once: active_ is cleared first, so the destructor after an explicit Release
    // does not lift the suppression a second time. The edits release before they send their own
    // nrLineEdit, which would otherwise be hidden too.
    void Release() {
        if (!active_) return;
        active_ = false;
        lines_.IgnoreSendNotification(nrLineEdit, false);
    }
    TIgnoreLineEdits(const TIgnoreLineEdits&) = delete;
    TIgnoreLineEdits& operator=(const TIgnoreLineEdits&) = delete;

private:
    TVorEditStrings& lines_;
    bool active_ = true;
};

// Sets a flag for a scope and puts its old value back on every way out.
class TFlagScope {
public:
    // The old value matters because scopes nest: TrimAfterLock sets trimming_ and calls
    // DoCaretChanged, which may set it again. Leaving the inner scope must not clear the flag for
    // the outer one.
    explicit TFlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = old_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

}  // namespace

// Gives the length of the text without its trailing blanks, which is also the 1-based position of
// the last other byte: "ab  " gives 2, a blank or empty text 0.
int32_t LastNoneSpacePos(std::string_view text) {
    size_t i = text.size();
    while (i > 0 && IsTrimBlank(text[i - 1])) --i;
    return CheckedNarrow<int32_t>(i);
}

// --- life ---------------------------------------------------------------------------

TVorEditStringTrimmingList::TVorEditStringTrimmingList(TVorCaretLink* caret)
    : caret_(caret), displayView_(std::make_unique<TVorDisplayTrim>(this)) {
    if (caret_ != nullptr) {
        caret_->AddCaretChangeHandler(TVorNotifyEvent(this, &Self::DoCaretChanged));
        caret_->AddCaretFreeHandler(TVorNotifyEvent(this, &Self::CaretFreed));
    }
}

TVorEditStringTrimmingList::~TVorEditStringTrimmingList() {
    // Handlers are removed only while a manager is attached, as SetManager adds them only then.
    if (Manager() != nullptr) RemoveHandlers(this);
    TVorEditStringsLinked::SetLowerLines(nullptr);
    if (caret_ != nullptr) {
        caret_->RemoveCaretChangeHandler(TVorNotifyEvent(this, &Self::DoCaretChanged));
        caret_->RemoveCaretFreeHandler(TVorNotifyEvent(this, &Self::CaretFreed));
    }
}

// Once the caret is gone the pointer is cleared, so neither the destructor nor DoCaretChanged
// reaches for it. Without a caret the followed line no longer changes by caret moves.
void TVorEditStringTrimmingList::CaretFreed(TVorObject*) { caret_ = nullptr; }

void TVorEditStringTrimmingList::SetManager(TVorTextViewsManager* manager) {
    // The handlers come off while the old manager is still set and go on after the new one is in
    // place. Swapping the order would address the wrong manager.
    if (Manager() != nullptr) {
        RemoveChangeHandler(nrLineCount, TLineRangeEvent(this, &Self::LineCountChanged));
        RemoveChangeHandler(nrLineChange, TLineRangeEvent(this, &Self::LineChanged));
        RemoveNotifyHandler(nrCleared, TNotifyEvent(this, &Self::ListCleared));
    }
    TVorEditStringsLinked::SetManager(manager);
    if (manager != nullptr) {
        AddChangeHandler(nrLineCount, TLineRangeEvent(this, &Self::LineCountChanged));
        AddChangeHandler(nrLineChange, TLineRangeEvent(this, &Self::LineChanged));
        AddNotifyHandler(nrCleared, TNotifyEvent(this, &Self::ListCleared));
    }
}

void TVorEditStringTrimmingList::SetEnabled(bool value) {
    // Setting the same value again must not lose the kept spaces, hence the early return. A real
    // change drops them without an undo item and leaves no followed line; SyncFollowedLine picks
    // the caret's line up again later.
    if (value == enabled_) return;
    enabled_ = value;
    // The lock count stays: the editor's paint lock goes on counting its
    // levels whatever the option says.
    lockStore_.Clear();
    spaces_.clear();
    lineText_.clear();
    followedLine_ = -1;
    IncViewChangeStamp();
}

// --- kept spaces --------------------------------------------------------------------

std::string TVorEditStringTrimmingList::StoredText(int32_t index) const {
    // Returns a copy, so the result survives later changes of the store. An index outside the text
    // gives an empty string instead of an error, which lets callers read a line before
    // CheckEditLine has judged it.
    const TVorEditStrings& lower = Lower();
    if (index < 0 || index >= lower.GetCount()) return std::string();
    int32_t len = 0;
    const char* text = const_cast<TVorEditStrings&>(lower).GetPChar(index, len);
    return text != nullptr && len > 0 ? std::string(text, static_cast<size_t>(len)) : std::string();
}

// Compares without copying the line, lengths first. The pointer is not read for an empty line. The
// caller checks the index beforehand, as Spaces does.
bool TVorEditStringTrimmingList::StoredTextEquals(int32_t index, const std::string& text) const {
    int32_t len = 0;
    const char* stored = const_cast<TVorEditStrings&>(Lower()).GetPChar(index, len);
    if (static_cast<size_t>(std::max(len, 0)) != text.size()) return false;
    return len == 0 || std::equal(stored, stored + len, text.data());
}

int32_t TVorEditStringTrimmingList::StoredLength(int32_t index) const {
    const TVorEditStrings& lower = Lower();
    if (index < 0 || index >= lower.GetCount()) return 0;
    int32_t len = 0;
    const_cast<TVorEditStrings&>(lower).GetPChar(index, len);
    return std::max(len, 0);
}

// Reads the kept spaces, and outside a lock also validates them: if the followed line's stored
// text differs from lineText_, the spaces are dropped here. The edit operations therefore call it
// for this effect alone before they change a line directly. During a lock the lock store answers
// without that comparison.
std::string TVorEditStringTrimmingList::Spaces(int32_t index) {
    if (!enabled_) return std::string();
    if (lockCount_ > 0) {
        const std::string* stored = lockStore_.Find(index);
        return stored != nullptr ? *stored : std::string();
    }
    if (index < 0 || index != followedLine_) return std::string();
    if (followedLine_ >= Lower().GetCount() || !StoredTextEquals(followedLine_, lineText_)) {
        // The stored text changed below the trimmer: the spaces no longer
        // belong to it.
        if (!spaces_.empty()) IncViewChangeStamp();
        spaces_.clear();
        lineText_.clear();
    }
    return spaces_;
}

void TVorEditStringTrimmingList::SyncFollowedLine() {
    // No followed line (at the start, after clearing or deleting it) while the
    // caret stood still: the caret's line is followed, with no spaces yet.
    if (followedLine_ < 0 && caret_ != nullptr && enabled_) followedLine_ = caret_->CaretLinePos() - 1;
}

// Records spaces as the kept spaces of a line. lineText must be the stored text the line has once
// the caller's change is complete, otherwise the next Spaces call drops them as stale. Outside a
// lock, spaces for a line that is not followed are not kept: with line index 2 followed, putting
// "a  " at index 5 stores "a" and the two blanks are gone.
void TVorEditStringTrimmingList::StoreSpacesForLine(int32_t index, const std::string& spaces,
                                                    const std::string& lineText) {
    if (!enabled_ || index < 0) return;
    SyncFollowedLine();
    if (lockCount_ > 0) {
        lockStore_.Store(index, spaces);
    }
    if (index == followedLine_) {
        spaces_ = spaces;
        lineText_ = lineText;
    }
    IncViewChangeStamp();
}

// Cuts s into the part for the store, which is returned, and its trailing blanks. These are kept
// only when keep is true; otherwise they are discarded and index plays no part.
std::string TVorEditStringTrimmingList::TrimLine(const std::string& s, int32_t index, bool keep) {
    if (!enabled_) return s;
    const auto q = static_cast<size_t>(LastNoneSpacePos(s));
    std::string result = s.substr(0, q);
    if (keep) StoreSpacesForLine(index, s.substr(q), result);
    return result;
}

// Appends to the last change instead of calling AddChange as the primitives do, because dropping
// spaces accompanies a caret move or the end of a lock and is no edit of its own. linePos counts
// from 1.
void TVorEditStringTrimmingList::ForgetSpaces(int32_t linePos, const std::string& spaces) {
    TVorEditUndoList* list = GetCurUndoList();
    if (list != nullptr) list->AppendToLastChange(std::make_unique<TVorEditUndoTrimForget>(linePos, spaces));
}

// Must follow every direct change of the followed line's stored text. Without it lineText_ would
// still hold the old text and the next Spaces call would throw away spaces that are still valid.
// For other lines it does nothing.
void TVorEditStringTrimmingList::UpdateLineText(int32_t logY) {
    if (followedLine_ >= 0 && logY - 1 == followedLine_) lineText_ = StoredText(followedLine_);
}

// --- caret and locks ------------------------------------------------------------------

void TVorEditStringTrimmingList::DoCaretChanged(TVorObject*) {
    if (!enabled_) return;
    // Only the line counts; moves within a line end at the next test. Without a caret c equals the
    // followed line, so nothing happens.
    const int32_t c = caret_ != nullptr ? caret_->CaretLinePos() - 1 : followedLine_;
    if (c == followedLine_) return;
    const int32_t old = followedLine_;
    if (lockCount_ <= 0 && !spaces_.empty() && old >= 0 && old < Lower().GetCount()) {
        // Spaces that went stale are dropped silently: a forget item would
        // put them back onto a text they do not belong to.
        const std::string kept = Spaces(old);
        TFlagScope trimming(trimming_);
        // The state switches to the new line before anything is announced, so a listener that
        // reads the old line back already sees it without the spaces.
        IncViewChangeStamp();
        spaces_.clear();
        lineText_.clear();
        followedLine_ = c;
        if (kept.empty()) return;
        ForgetSpaces(old + 1, kept);
        if (caret_ != nullptr) caret_->CaretInvalidateBytePos();
        SendNotification(nrLineChange, this, old, 1);
        // The removal is reported in visible columns: with 4 stored bytes and 2 kept spaces it is
        // column 5 and count -2.
        SendEditNotification(nrLineEdit, this, old + 1, 0, StoredLength(old) + 1, -Len32(kept), std::string());
        return;
    }
    // While locked the old line's spaces live on in the lock store.
    if (!spaces_.empty()) IncViewChangeStamp();
    followedLine_ = c;
    spaces_.clear();
    lineText_.clear();
}

void TVorEditStringTrimmingList::Lock() {
    // The first level copies the followed line's spaces into the lock store, even when empty. This
    // has to happen before lockCount_ rises, because from then on Spaces reads the lock store and
    // would no longer see spaces_. An entry already there is left as it is.
    if (lockCount_ == 0) SyncFollowedLine();
    if (lockCount_ == 0 && followedLine_ >= 0 && enabled_ && lockStore_.Find(followedLine_) == nullptr)
        lockStore_.Store(followedLine_, Spaces(followedLine_));
    ++lockCount_;
}

void TVorEditStringTrimmingList::UnLock() {
    // A surplus UnLock is ignored, so the count never falls below 0 here. Only the outermost level
    // trims.
    if (lockCount_ <= 0) return;
    if (--lockCount_ == 0) TrimAfterLock();
}

void TVorEditStringTrimmingList::ForceTrim() {
    // Waiting notifications go out first, so that line changes have reached the followed line's
    // number before it is compared with the caret. Trimming then takes place when unlocked or at
    // the first lock level; deeper levels leave the lock store alone.
    FlushNotificationCache();
    DoCaretChanged(nullptr);
    if (lockCount_ <= 1) {
        TrimAfterLock();
        // Still locked: the caret line's spaces go back into the lock store,
        // which alone decides what is kept while locked.
        if (lockCount_ > 0 && enabled_ && followedLine_ >= 0 && !spaces_.empty() &&
            lockStore_.Find(followedLine_) == nullptr)
            lockStore_.Store(followedLine_, spaces_);
    }
}

void TVorEditStringTrimmingList::TrimAfterLock() {
    if (!enabled_) {
        lockStore_.Clear();
        return;
    }
    SyncFollowedLine();
    {
        TFlagScope trimming(trimming_);
        const std::string* stored = followedLine_ >= 0 ? lockStore_.Find(followedLine_) : nullptr;
        if (stored != nullptr) {
            // Copied because the pointer from Find is valid only until the store changes, and the
            // entry is erased a few lines below.
            std::string entrySpaces = *stored;
            if (spaces_ != entrySpaces) IncViewChangeStamp();
            spaces_ = std::move(entrySpaces);
            // The text is read anew, since the line may have been edited during the lock; it is
            // what Spaces compares with from now on.
            if (followedLine_ < Lower().GetCount()) lineText_ = StoredText(followedLine_);
            lockStore_.Erase(followedLine_);
            DoCaretChanged(nullptr);
        } else if (!spaces_.empty()) {
            IncViewChangeStamp();
        }
    }
    // The other lines' spaces are dropped; the store is emptied first so
    // that nobody sees them while the lines are announced.
    const std::vector<TVorEditTrimSpaceListEntry> entries = lockStore_.TakeAll();
    // While this is set, LineChanged ignores the notifications raised by writing the lines back,
    // so they do not start another caret check in the middle of the loop.
    TFlagScope trimming(trimming_);
    bool dropped = false;
    struct TEnd {
        Self& self;
        bool& dropped;
        // Raises the stamp once for the whole batch, after the update has ended, and also when the
        // loop is left by an exception after a line was dropped.
        ~TEnd() {
            if (dropped) ++self.viewChangeStamp_;
        }
    } end{*this, dropped};
    RunInUpdate(*this, [&] {
        for (const TVorEditTrimSpaceListEntry& e : entries) {
            // Entries without spaces need no refresh and no undo item, and an entry whose line is
            // outside the text has nothing to refresh.
            if (e.TrimmedSpaces.empty() || e.LineIndex < 0 || e.LineIndex >= Lower().GetCount()) continue;
            dropped = true;
            // Written back unchanged so that every listener refreshes the line.
            Lower().PutString(e.LineIndex, StoredText(e.LineIndex));
            ForgetSpaces(e.LineIndex + 1, e.TrimmedSpaces);
        }
    });
}

void TVorEditStringTrimmingList::DoLinesChanged(int32_t index, int32_t count) {
    if (!enabled_ || count == 0) return;
    IncViewChangeStamp();
    const int64_t deletedEnd = count < 0 ? static_cast<int64_t>(index) - count : index;
    if (lockCount_ > 0) lockStore_.Shift(index, count);
    // The followed line moves with its text, also when lines are inserted
    // exactly at it: the inserted lines never show its spaces.
    if (followedLine_ >= index) {
        if (count < 0 && followedLine_ < deletedEnd) {
            followedLine_ = -1;
            spaces_.clear();
            lineText_.clear();
        } else {
            followedLine_ += count;
        }
    }
}

void TVorEditStringTrimmingList::LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count) {
    // The renumbering comes first. Otherwise LineChanged would compare the caret with a line
    // number from before the change and could drop the spaces of a line that has merely moved.
    DoLinesChanged(index, count);
    LineChanged(sender, index, count);
}

void TVorEditStringTrimmingList::LineChanged(TVorEditStrings*, int32_t, int32_t) {
    // Notifications caused by the trimming itself are skipped. Any other line change is taken as
    // an occasion to check whether the caret has left the followed line, except during a lock.
    if (trimming_) return;
    if (lockCount_ == 0) DoCaretChanged(nullptr);
}

void TVorEditStringTrimmingList::ListCleared(TVorObject*) {
    if (!spaces_.empty()) IncViewChangeStamp();
    lockStore_.Clear();
    followedLine_ = -1;
    spaces_.clear();
    lineText_.clear();
}

// --- kept-space primitives --------------------------------------------------------------

void TVorEditStringTrimmingList::EditInsertTrim(int32_t logX, int32_t logY, const std::string& text) {
    // logX counts inside the kept spaces, from 1, and is clamped to their end: with 2 kept spaces,
    // 9 becomes 3 and the text is appended. The undo item stores the clamped position, so undoing
    // removes exactly the inserted bytes. An empty text records nothing.
    if (text.empty()) return;
    std::string k = Spaces(logY - 1);
    const int32_t x = std::clamp(logX, 1, Len32(k) + 1);
    k.insert(static_cast<size_t>(x - 1), text);
    StoreSpacesForLine(logY - 1, k, StoredText(logY - 1));
    IncViewChangeStamp();
    GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoTrimInsert>(x, logY, Len32(text)));
}

std::string TVorEditStringTrimmingList::EditDeleteTrim(int32_t logX, int32_t logY, int32_t byteLen) {
    if (byteLen < 1) return std::string();
    std::string k = Spaces(logY - 1);
    // A start outside the kept spaces removes nothing and records nothing. A range running past
    // their end is cut: with 3 kept spaces, logX 2 and byteLen 5, two bytes go. Both the result
    // and the undo item hold only what was removed.
    if (logX < 1 || logX > Len32(k)) return std::string();
    std::string removed = k.substr(static_cast<size_t>(logX - 1), static_cast<size_t>(byteLen));
    k.erase(static_cast<size_t>(logX - 1), removed.size());
    StoreSpacesForLine(logY - 1, k, StoredText(logY - 1));
    IncViewChangeStamp();
    GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoTrimDelete>(logX, logY, removed));
    return removed;
}

void TVorEditStringTrimmingList::EditMoveToTrim(int32_t logY, int32_t count) {
    if (count < 1) return;
    std::string l = StoredText(logY - 1);
    count = std::min(count, Len32(l));
    if (count < 1) return;
    // The stored tail goes in front of the spaces already kept, which preserves the visible line:
    // "ab  " with one kept space and count 2 becomes "ab" with three. Whether the moved bytes are
    // blanks is the caller's concern.
    const std::string k = l.substr(l.size() - static_cast<size_t>(count)) + Spaces(logY - 1);
    l.resize(l.size() - static_cast<size_t>(count));
    // Recorded before the store is written, with the text the line is about to have. A listener of
    // PutString that asks for the spaces then finds lineText_ matching; the other way round,
    // Spaces would take them for stale and drop them.
    StoreSpacesForLine(logY - 1, k, l);
    Lower().PutString(logY - 1, l);
    IncViewChangeStamp();
    GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoTrimMoveTo>(logY, count));
}

// The inverse of EditMoveToTrim: the first count kept spaces join the end of the stored text, at
// most as many as there are. The line may end in blanks afterwards, which the edit operations
// resolve by putting text behind them, by deleting the line or by calling TrimStoredEnd. As in
// EditMoveToTrim, the spaces are recorded before the store is written.
void TVorEditStringTrimmingList::EditMoveFromTrim(int32_t logY, int32_t count) {
    if (count < 1 || logY < 1 || logY > Lower().GetCount()) return;
    std::string k = Spaces(logY - 1);
    count = std::min(count, Len32(k));
    if (count < 1) return;
    const std::string l = StoredText(logY - 1) + k.substr(0, static_cast<size_t>(count));
    k.erase(0, static_cast<size_t>(count));
    StoreSpacesForLine(logY - 1, k, l);
    Lower().PutString(logY - 1, l);
    IncViewChangeStamp();
    GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoTrimMoveFrom>(logY, count));
}

// --- string-list operations (no undo) -----------------------------------------------------

std::string TVorEditStringTrimmingList::GetString(int32_t index) const {
    std::string s = Lower().GetString(index);
    // The cast is needed because Spaces may drop stale spaces even while a line is only being
    // read.
    s += const_cast<Self*>(this)->Spaces(index);
    return s;
}

void TVorEditStringTrimmingList::PutString(int32_t index, const std::string& text) {
    const int32_t n = Lower().GetCount();
    // A bad index is the layer below's to report, before anything is kept.
    if (index < 0 || index >= n) {
        Lower().PutString(index, TrimLine(text, index, false));
        return;
    }
    // TrimLine records the new kept spaces together with the trimmed text before the store
    // receives it, for the same reason as in EditMoveToTrim.
    const std::string stored = TrimLine(text, index, true);
    Lower().PutString(index, stored);
}

// The new line's trailing blanks are discarded, not kept, as its index is not known yet.
int32_t TVorEditStringTrimmingList::Add(const std::string& text) { return Lower().Add(TrimLine(text, -1, false)); }

void TVorEditStringTrimmingList::Insert(int32_t index, const std::string& text) {
    // keep is false because index still names the line that is about to move down; keeping the new
    // text's blanks here would overwrite that line's spaces.
    Lower().Insert(index, TrimLine(text, index, false));
}

void TVorEditStringTrimmingList::Delete(int32_t index) {
    // Emptied beforehand, so the deleted line's spaces cannot be shown by whatever line takes its
    // index. A bad index changes nothing here and goes on to the layer below.
    if (index >= 0 && index < Lower().GetCount()) StoreSpacesForLine(index, std::string(), std::string());
    Lower().Delete(index);
}

void TVorEditStringTrimmingList::AddStrings(const TVorStrings& list) {
    TVorStringList trimmed;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        trimmed.Add(TrimLine(list.GetString(i), -1, false));
        // The objects attached to the lines travel with the trimmed copies.
        trimmed.PutObject(i, list.GetObject(i));
    }
    Lower().AddStrings(trimmed);
}

void TVorEditStringTrimmingList::Clear() {
    Lower().Clear();
    followedLine_ = -1;
    spaces_.clear();
    lineText_.clear();
}

void TVorEditStringTrimmingList::DeleteLines(int32_t lineIndex, int32_t numLines) {
    // The sum is formed in 64 bits so that a huge numLines cannot wrap around. If the range does
    // not fit the text, no spaces are touched and the layer below deals with the call.
    if (numLines >= 1 && lineIndex >= 0 && static_cast<int64_t>(lineIndex) + numLines <= Lower().GetCount())
        for (int32_t i = 0; i < numLines; ++i) StoreSpacesForLine(lineIndex + i, std::string(), std::string());
    Lower().DeleteLines(lineIndex, numLines);
}

void TVorEditStringTrimmingList::InsertLines(int32_t lineIndex, int32_t numLines) {
    Lower().InsertLines(lineIndex, numLines);
}

void TVorEditStringTrimmingList::InsertStrings(int32_t lineIndex, const TVorStrings& newStrings) {
    // Only the new lines are trimmed; the line now at lineIndex moves down
    // untouched.
    TVorStringList trimmed;
    for (int32_t i = 0; i < newStrings.GetCount(); ++i) {
        trimmed.Add(TrimLine(newStrings.GetString(i), -1, false));
        trimmed.PutObject(i, newStrings.GetObject(i));
    }
    Lower().InsertStrings(lineIndex, trimmed);
}

// --- views of the line -------------------------------------------------------------------

const char* TVorEditStringTrimmingList::GetPChar(int32_t lineIndex, int32_t& len) {
    const char* text = TVorEditStringsLinked::GetPChar(lineIndex, len);
    if (!enabled_) return text;
    // A cheap test that spares most reads the copying done by Spaces. A line without kept spaces
    // is answered with the lower layer's own pointer.
    const bool mayHave = lockCount_ > 0 ? lockStore_.Find(lineIndex) != nullptr
                                        : lineIndex >= 0 && lineIndex == followedLine_;
    if (!mayHave) return text;
    const std::string spaces = Spaces(lineIndex);
    if (spaces.empty()) return text;
    // Text and spaces are joined in one buffer shared by all lines, so the returned pointer holds
    // only until the next call that has to join a line. len is raised to the joined length.
    pcharBuffer_.assign(text != nullptr ? text : "", static_cast<size_t>(std::max(len, 0)));
    pcharBuffer_ += spaces;
    len = Len32(pcharBuffer_);
    return pcharBuffer_.c_str();
}

std::string TVorEditStringTrimmingList::GetExpandedString(int32_t lineIndex) {
    return Lower().GetExpandedString(lineIndex) + Spaces(lineIndex);
}

int32_t TVorEditStringTrimmingList::GetLengthOfLongestLine() {
    int32_t longest = Lower().GetLengthOfLongestLine();
    // The layer below knows only stored text, so the followed line is measured again with its
    // spaces: a stored maximum of 80 and a followed line of 79 plus 4 kept spaces give 83.
    if (followedLine_ >= 0 && followedLine_ < GetCount())
        longest = std::max(longest, Len32(GetExpandedString(followedLine_)));
    return longest;
}

int64_t TVorEditStringTrimmingList::GetViewChangeStamp() {
    // Kept spaces can change while the layers below stay as they are, so the trimmer's own count
    // has to be part of the stamp.
    return TVorEditStringsLinked::GetViewChangeStamp() + viewChangeStamp_;
}

TVorDisplayView* TVorEditStringTrimmingList::GetDisplayView() { return displayView_.get(); }

// --- edit operations -----------------------------------------------------------------------

void TVorEditStringTrimmingList::CheckEditLine(int32_t logX, int32_t logY) {
    if (logX < 1) throw ERangeError("Range check error: byte column " + std::to_string(logX));
    const int32_t n = Lower().GetCount();
    if (logY < 1 || (logY > n && !(logY == 1 && n == 0)))
        throw EVorEditStringList("Invalid stringlist index " + std::to_string(logY - 1));
}

void TVorEditStringTrimmingList::TrimStoredEnd(int32_t logY) {
    const std::string l = StoredText(logY - 1);
    // For "ab  " this moves 4 - 2 = 2 bytes. With no trailing blanks the count is 0 and
    // EditMoveToTrim returns without an undo item.
    EditMoveToTrim(logY, Len32(l) - LastNoneSpacePos(l));
}

// Inserts text at a visible column so that afterwards the store holds no trailing blanks from it.
// With "ab" stored and two kept spaces, inserting "x " at column 4 first turns one kept space into
// text, puts the blank of "x " in front of the remaining one, and stores "x": the result is "ab x"
// with two kept spaces. logX comes back changed when the column had to be filled up.
void TVorEditStringTrimmingList::InsertVisible(int32_t& logX, int32_t logY, std::string text) {
    const std::string l = StoredText(logY - 1);
    int32_t n = Len32(l);
    const int64_t visible = static_cast<int64_t>(n) + Len32(Spaces(logY - 1));
    if (logX - 1 > visible) {
        // Beyond the visible end: spaces fill up to the column.
        text.insert(0, static_cast<size_t>(logX - 1 - visible), ' ');
        logX = static_cast<int32_t>(visible + 1);
    }
    const bool allBlank = LastNoneSpacePos(text) == 0;
    int32_t p = LastNoneSpacePos(l);
    // For a text with other bytes than blanks, only the blanks behind the insertion point may
    // leave the store; those in front will stand inside the line and stay.
    if (logX - 1 > p && !allBlank) p = logX - 1;
    if (p < n && (allBlank || logX <= n)) {
        // Stored blanks behind the insertion point (all of them for blanks
        // only) become kept spaces.
        EditMoveToTrim(logY, n - p);
        n = p;
    }
    // The insertion point lies behind the stored text. A blank text goes entirely into the kept
    // spaces. Otherwise the stored text first grows to exactly logX - 1 bytes, so that the
    // insertion below starts right at its end.
    if (logX > n) {
        if (allBlank) {
            EditInsertTrim(logX - n, logY, text);
            text.clear();
        } else {
            // The kept spaces in front of the insertion point become text.
            EditMoveFromTrim(logY, logX - 1 - n);
            const int32_t q = LastNoneSpacePos(text);
            if (q < Len32(text)) {
                EditInsertTrim(1, logY, text.substr(static_cast<size_t>(q)));
                text.resize(static_cast<size_t>(q));
            }
        }
    }
    if (!text.empty())
        TVorEditStringsLinked::EditInsert(logX, logY, text);
    else
        SendNotification(nrLineChange, this, logY - 1, 1);
}

// Splits a visible range at the stored end and returns the removed bytes in visible order. With 5
// stored bytes, logX 4 and byteLen 5, the range ends before column 9: three bytes come from the
// kept spaces, starting at their position 1, and two from the store.
std::string TVorEditStringTrimmingList::DeleteVisible(int32_t logX, int32_t logY, int32_t byteLen) {
    const int32_t n = StoredLength(logY - 1);
    std::string result;
    int64_t storedPart = byteLen;
    const int64_t end = static_cast<int64_t>(logX) + byteLen;  // first column after the range
    if (end > static_cast<int64_t>(n) + 1) {
        const int64_t keptFrom = std::max<int64_t>(1, static_cast<int64_t>(logX) - n);
        const int64_t keptLen = end - 1 - std::max<int64_t>(n, static_cast<int64_t>(logX) - 1);
        // The kept part goes first, while the stored text still matches lineText_. After the
        // stored deletion Spaces would find a different text and drop the spaces before they could
        // be returned.
        result = EditDeleteTrim(static_cast<int32_t>(keptFrom), logY,
                                static_cast<int32_t>(std::min<int64_t>(keptLen, 0x7FFFFFFF)));
        // Zero or negative when the range begins behind the stored text; then nothing is deleted
        // from the store.
        storedPart = static_cast<int64_t>(n) + 1 - logX;
    }
    if (storedPart > 0)
        result = TVorEditStringsLinked::EditDelete(logX, logY, static_cast<int32_t>(storedPart)) + result;
    else
        SendNotification(nrLineChange, this, logY - 1, 1);
    return result;
}

void TVorEditStringTrimmingList::EditInsert(int32_t logX, int32_t logY, const std::string& text) {
    if (!enabled_) {
        TVorEditStringsLinked::EditInsert(logX, logY, text);
        return;
    }
    const std::string l = StoredText(logY - 1);
    const int32_t n = Len32(l);
    const bool storedEndsBlank = !l.empty() && IsTrimBlank(l.back());
    // An empty text past the stored end would make the store fill up with
    // stored spaces: it takes the trimming path, which keeps them.
    if ((logX <= n && !storedEndsBlank) || (text.empty() && logX <= n + 1) ||
        (logX <= n + 1 && !text.empty() && !IsTrimBlank(text.back()))) {
        // The edit lies in front of the kept spaces, which stay behind the
        // stored text: they stay valid for the changed line.
        Spaces(logY - 1);
        TVorEditStringsLinked::EditInsert(logX, logY, text);
        UpdateLineText(logY);
        return;
    }
    CheckEditLine(logX, logY);
    TEditAction action(*this);
    // The first line of an empty text is an undoable insertion, as in the store.
    if (Lower().GetCount() == 0) TVorEditStringsLinked::EditLinesInsert(1, 1, std::string());
    // Notifications still waiting are sent before the line edits of the inner steps are hidden.
    FlushNotificationCache();
    TIgnoreLineEdits ignore(*this);
    // A copy, because InsertVisible may move the column. The closing notification reports the
    // column and text the caller gave.
    int32_t x = logX;
    InsertVisible(x, logY, text);
    UpdateLineText(logY);
    ignore.Release();
    SendEditNotification(nrLineEdit, this, logY, 0, logX, Len32(text), text);
}

std::string TVorEditStringTrimmingList::EditDelete(int32_t logX, int32_t logY, int32_t byteLen) {
    if (!enabled_ || byteLen < 1 || Lower().GetCount() == 0) return TVorEditStringsLinked::EditDelete(logX, logY, byteLen);
    const std::string l = StoredText(logY - 1);
    const int32_t n = Len32(l);
    // The range ends before the last stored byte, which is not blank, so no new trailing blanks
    // can appear. With 5 stored bytes, logX 2 and byteLen 3 leave byte 5 in place; byteLen 4 would
    // remove it and takes the trimming path.
    if (n > 0 && static_cast<int64_t>(logX) + byteLen <= n && !IsTrimBlank(l.back())) {
        Spaces(logY - 1);
        std::string removed = TVorEditStringsLinked::EditDelete(logX, logY, byteLen);
        UpdateLineText(logY);
        return removed;
    }
    CheckEditLine(logX, logY);
    TEditAction action(*this);
    FlushNotificationCache();
    TIgnoreLineEdits ignore(*this);
    std::string removed = DeleteVisible(logX, logY, byteLen);
    // Has to come before TrimStoredEnd, whose move reads the kept spaces and would find them
    // stale. The trim is needed because a deletion can expose blanks: removing "b" from "a b"
    // leaves "a ", and its blank becomes a kept space.
    UpdateLineText(logY);
    TrimStoredEnd(logY);
    ignore.Release();
    // The bytes actually removed, as the line store reports them.
    SendEditNotification(nrLineEdit, this, logY, 0, logX, -Len32(removed), std::string());
    return removed;
}

std::string TVorEditStringTrimmingList::EditReplace(int32_t logX, int32_t logY, int32_t byteLen,
                                                    const std::string& text) {
    if (!enabled_) return TVorEditStringsLinked::EditReplace(logX, logY, byteLen, text);
    // With nothing to remove this is a plain insertion, including the case of a text without
    // lines.
    if (Lower().GetCount() == 0 || byteLen < 1) {
        EditInsert(logX, logY, text);
        return std::string();
    }
    const std::string l = StoredText(logY - 1);
    const int32_t n = Len32(l);
    const int64_t end = static_cast<int64_t>(logX) + byteLen;
    // An empty text takes the trimming path whenever the range reaches the
    // stored end or the kept spaces, so that those are removed and returned.
    const bool direct = (end <= n && !l.empty() && !IsTrimBlank(l.back())) ||
                        (!text.empty() && end <= static_cast<int64_t>(n) + 1 && !IsTrimBlank(text.back()));
    if (direct) {
        Spaces(logY - 1);
        std::string removed = TVorEditStringsLinked::EditReplace(logX, logY, byteLen, text);
        UpdateLineText(logY);
        return removed;
    }
    CheckEditLine(logX, logY);
    TEditAction action(*this);
    FlushNotificationCache();
    TIgnoreLineEdits ignore(*this);
    std::string removed = DeleteVisible(logX, logY, byteLen);
    if (!text.empty()) {
        int32_t x = logX;
        InsertVisible(x, logY, text);
    } else {
        UpdateLineText(logY);
        TrimStoredEnd(logY);
    }
    UpdateLineText(logY);
    ignore.Release();
    // The replacement is reported as two edits at the same column, first the removal and then the
    // insertion.
    SendEditNotification(nrLineEdit, this, logY, 0, logX, -Len32(removed), std::string());
    SendEditNotification(nrLineEdit, this, logY, 0, logX, Len32(text), text);
    return removed;
}

// Tells whether all runs of one line could take the direct path of EditReplace, without changing
// the line. It plays the runs through on two values, the line's length and its last byte, each run
// being tested against what the runs before it leave. The two conditions are the same as in
// EditReplace and have to stay in step with it.
bool TVorEditStringTrimmingList::RunsTakeDirectWay(const TVorReplaceRuns& runs, const TVorReplaceLine& line) {
    if (Lower().GetCount() == 0) return false;
    const int32_t index = line.lineNo - 1;
    if (index < 0 || index >= Lower().GetCount()) return false;
    int32_t len = 0;
    const char* stored = Lower().GetPChar(index, len);
    int64_t n = std::max(len, 0);
    char lastByte = stored != nullptr && n > 0 ? stored[n - 1] : '\0';
    for (uint32_t i = line.firstRun; i < line.firstRun + line.runCount; ++i) {
        const TVorReplaceRun& run = runs.Runs().at(i);
        if (run.length < 1) return false;
        const std::string_view text = runs.TextOf(run);
        const int64_t end = static_cast<int64_t>(run.bytePos) + run.length;
        const bool inFront = n > 0 && end <= n && !IsTrimBlank(lastByte);
        const bool direct = text.empty() ? inFront : inFront || (end <= n + 1 && !IsTrimBlank(text.back()));
        if (!direct) return false;
        // The run reaches the stored end, so its text supplies the new last byte. The text cannot
        // be empty here, as an empty one passes only in front of the end. For "abc", replacing
        // column 3 by "xy" makes the last byte "y" and the length 4.
        if (end > n) lastByte = text.back();
        n += static_cast<int64_t>(text.size()) - run.length;
    }
    return true;
}

void TVorEditStringTrimmingList::EditReplaceRuns(const TVorReplaceRuns& runs) {
    if (!enabled_) {
        TVorEditStringsLinked::EditReplaceRuns(runs);
        return;
    }
    // Consecutive lines that can go the direct way are handed down together, and a line that needs
    // trimming is done run by run between them. The order of the lines is preserved.
    const std::vector<TVorReplaceLine>& lines = runs.Lines();
    size_t k = 0;
    while (k < lines.size()) {
        size_t end = k;
        while (end < lines.size() && RunsTakeDirectWay(runs, lines[end])) ++end;
        if (end == k) {
            EditReplaceRunsOneByOne(*this, runs, static_cast<int32_t>(k++));
            continue;
        }
        // The direct way: the kept spaces stay behind the stored text.
        for (size_t j = k; j < end; ++j) Spaces(lines[j].lineNo - 1);
        // When every line qualifies, the caller's runs are passed on as they are; only a mixed set
        // needs the partial copy.
        if (k == 0 && end == lines.size()) {
            TVorEditStringsLinked::EditReplaceRuns(runs);
        } else {
            TVorReplaceRuns part;
            for (size_t j = k; j < end; ++j) {
                part.BeginLine(lines[j].lineNo);
                for (uint32_t i = lines[j].firstRun; i < lines[j].firstRun + lines[j].runCount; ++i) {
                    const TVorReplaceRun& run = runs.Runs().at(i);
                    part.AddRun(run.bytePos, run.length, runs.TextOf(run));
                }
            }
            TVorEditStringsLinked::EditReplaceRuns(part);
        }
        // Matches the Spaces calls above: checked before the change, confirmed for the new text
        // after it.
        for (size_t j = k; j < end; ++j) UpdateLineText(lines[j].lineNo);
        k = end;
    }
}

void TVorEditStringTrimmingList::EditLineBreak(int32_t logX, int32_t logY) {
    if (!enabled_) {
        TVorEditStringsLinked::EditLineBreak(logX, logY);
        return;
    }
    CheckEditLine(logX, logY);
    TEditAction action(*this);
    FlushNotificationCache();
    TIgnoreLineEdits ignore(*this);
    std::string k = Spaces(logY - 1);
    const int32_t n = StoredLength(logY - 1);
    // Also true right at the stored end. The store then breaks behind its last byte, and the kept
    // spaces from the break on move to the new line: with 3 stored bytes, 4 kept spaces and logX
    // 5, one stays and three go.
    if (n < logX) {
        // The break lies in the kept spaces: those before it stay.
        TVorEditStringsLinked::EditLineBreak(n + 1, logY);
        FlushNotificationCache();
        if (!k.empty()) k = EditDeleteTrim(logX - n, logY, Len32(k) - (logX - n) + 1);
    } else {
        // A break inside the stored text takes all kept spaces off first, because they belong
        // behind the second half, which becomes line logY + 1.
        k = EditDeleteTrim(1, logY, Len32(k));
        TVorEditStringsLinked::EditLineBreak(logX, logY);
        // Delivers a waiting line-count notification, so the kept spaces are renumbered before
        // line logY + 1 is addressed.
        FlushNotificationCache();
    }
    UpdateLineText(logY);
    UpdateLineText(logY + 1);
    EditInsertTrim(1, logY + 1, k);
    // The break can leave blanks at the end of the first half: "a  b" broken at column 4 leaves "a
    // ", whose two blanks become kept spaces.
    TrimStoredEnd(logY);
    TrimStoredEnd(logY + 1);
    ignore.Release();
    SendEditNotification(nrLineEdit, this, logY, 1, logX, 0, std::string());
}

void TVorEditStringTrimmingList::EditLineJoin(int32_t logY, const std::string& fillText) {
    // The last line has nothing to join with, and bad line numbers are left to the layer below.
    if (!enabled_ || logY < 1 || logY >= Lower().GetCount()) {
        TVorEditStringsLinked::EditLineJoin(logY, fillText);
        return;
    }
    TEditAction action(*this);
    FlushNotificationCache();
    // Both lines' spaces are settled before the join. Those of the first line end up inside the
    // joined line and become text; those of the second are taken out while its line number still
    // exists and are put behind the result. "a" with one kept space and "b" with two give "a b"
    // with two.
    EditMoveFromTrim(logY, Len32(Spaces(logY - 1)));
    const std::string k = EditDeleteTrim(1, logY + 1, Len32(Spaces(logY)));
    TVorEditStringsLinked::EditLineJoin(logY, fillText);
    FlushNotificationCache();
    UpdateLineText(logY);
    EditInsertTrim(1, logY, k);
    // Needed when nothing but blanks follows the first line's text, for example when the second
    // line is empty: the spaces just made text are trailing again.
    TrimStoredEnd(logY);
}

void TVorEditStringTrimmingList::EditLinesInsert(int32_t logY, int32_t numLines, const std::string& text) {
    if (!enabled_ || numLines < 1) {
        TVorEditStringsLinked::EditLinesInsert(logY, numLines, text);
        return;
    }
    TEditAction action(*this);
    FlushNotificationCache();
    TVorEditStringsLinked::EditLinesInsert(logY, numLines, text);
    // The layer below inserts the text as given; blanks at the end of line logY then move to the
    // kept spaces through the primitive, which records that step for undo.
    TrimStoredEnd(logY);
}

void TVorEditStringTrimmingList::EditLinesDelete(int32_t logY, int32_t numLines) {
    TEditAction action(*this);
    FlushNotificationCache();
    // Kept spaces become text first, so that the store's deletion records the
    // whole visible lines and undo brings them back.
    MoveTrimIntoLines(logY, numLines);
    TVorEditStringsLinked::EditLinesDelete(logY, numLines);
}

void TVorEditStringTrimmingList::MoveTrimIntoLines(int32_t logY, int32_t numLines) {
    // A range that does not fit the text moves nothing and is left to the deletion that follows.
    // The sum is formed in 64 bits.
    if (numLines < 1 || logY < 1 || static_cast<int64_t>(logY) - 1 + numLines > Lower().GetCount()) return;
    // Only the followed line can keep spaces outside a lock.
    if (!enabled_) return;
    if (lockCount_ <= 0) {
        if (followedLine_ >= logY - 1 && followedLine_ < logY - 1 + numLines)
            EditMoveFromTrim(followedLine_ + 1, Len32(Spaces(followedLine_)));
        return;
    }
    // During a lock any line may have an entry, so each one is visited; those without spaces give
    // count 0 and record nothing.
    for (int32_t i = logY; i < logY + numLines; ++i) EditMoveFromTrim(i, Len32(Spaces(i - 1)));
}

void TVorEditStringTrimmingList::EditLinesInsertTexts(int32_t logY, const std::vector<std::string_view>& texts) {
    // A new line whose text ends in blanks keeps them as kept spaces: that
    // takes the line-by-line way.
    if (enabled_ && std::any_of(texts.begin(), texts.end(),
                                [](std::string_view t) { return !t.empty() && IsTrimBlank(t.back()); })) {
        TVorEditStrings::EditLinesInsertTexts(logY, texts);
        return;
    }
    if (!enabled_ || texts.empty()) {
        TVorEditStringsLinked::EditLinesInsertTexts(logY, texts);
        return;
    }
    TEditAction action(*this);
    FlushNotificationCache();
    TVorEditStringsLinked::EditLinesInsertTexts(logY, texts);
}

void TVorEditStringTrimmingList::EditLinesDeleteTexts(int32_t logY, int32_t numLines) {
    // Works as EditLinesDelete does: the kept spaces are made text before the lines go.
    TEditAction action(*this);
    FlushNotificationCache();
    MoveTrimIntoLines(logY, numLines);
    TVorEditStringsLinked::EditLinesDeleteTexts(logY, numLines);
}

void TVorEditStringTrimmingList::EditReplaceLines(int32_t logY, TVorLineTexts&& texts) {
    if (!enabled_ || texts.lengths.empty()) {
        TVorEditStringsLinked::EditReplaceLines(logY, std::move(texts));
        return;
    }
    size_t at = 0;
    for (const int32_t len : texts.lengths) {
        // Running end of the current text inside the joined bytes. Lengths 3, 0 and 2 give 3, 3
        // and 5, so bytes 2 and 4 are tested and the empty text is skipped.
        at += static_cast<size_t>(std::max(len, 0));
        if (len > 0 && at <= texts.bytes.size() && IsTrimBlank(texts.bytes[at - 1])) {
            TVorEditStrings::EditReplaceLines(logY, std::move(texts));
            return;
        }
    }
    TEditAction action(*this);
    FlushNotificationCache();
    // One text replaces one line, so the number of lengths is the number of lines whose kept
    // spaces must become text first.
    MoveTrimIntoLines(logY, CheckedNarrow<int32_t>(texts.lengths.size()));
    TVorEditStringsLinked::EditReplaceLines(logY, std::move(texts));
}

// Undo and redo are the same step, since performing a kept-space item applies its opposite.
void TVorEditStringTrimmingList::EditUndo(TVorEditUndoItem* item) { EditRedo(item); }

void TVorEditStringTrimmingList::EditRedo(TVorEditUndoItem* item) {
    TEditAction action(*this);
    // An item that answers false is not one of the trimmer's and goes to the layer below. A null
    // item does nothing.
    if (item != nullptr && !item->PerformUndo(this)) TVorEditStringsLinked::EditRedo(item);
}

// --- display view -----------------------------------------------------------------------

void TVorDisplayTrim::SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                               int32_t& lineByteLen) {
    SetInitializedLine(viewLine);
    atLineStart_ = true;
    TVorDisplayViewEx::SetHighlighterTokensLine(viewLine, realLine, startBytePos, lineByteLen);
    // The base class reports the length without the kept spaces; they are added so the line is as
    // long as GetString shows it.
    lineByteLen += static_cast<int32_t>(trimmer_->Spaces(viewLine).size());
}

void TVorDisplayTrim::FinishHighlighterTokens() {
    TVorDisplayViewEx::FinishHighlighterTokens();
    tokenText_.clear();
}

bool TVorDisplayTrim::GetNextHighlighterToken(TVorViewToken& token) {
    if (!TokensActive()) return false;
    const int32_t line = InitializedLine();
    // Without a highlighter, a line with kept spaces is delivered as a single token holding the
    // whole visible text. atLineStart_ makes the second call return false, which ends the line.
    if (CurrentHighlighter() == nullptr && !trimmer_->Spaces(line).empty()) {
        if (!atLineStart_) return false;
        atLineStart_ = false;
        // Held in a member because the token only points at the bytes; they must outlive this
        // call.
        tokenText_ = trimmer_->GetString(line);
        token.TextStart = tokenText_.c_str();
        token.ByteLength = static_cast<int32_t>(tokenText_.size());
        token.Attr = nullptr;
        return true;
    }
    return TVorDisplayViewEx::GetNextHighlighterToken(token);
}

}  // namespace vor
