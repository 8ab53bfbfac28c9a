#include "text/edit_string_list.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/count_guard.h"
#include "base/editor_types.h"
#include "base/int_helpers.h"
#include "text/display_view.h"
#include "text/logical_physical_convertor.h"
#include "text/text_undo_items.h"

namespace vor {

namespace {

// Raises the edit-action counter for a scope, lowering it on every way out.
class TEditActionGuard {
public:
    explicit TEditActionGuard(TVorEditStrings& lines) : lines_(lines) { lines_.IncIsInEditAction(); }
    ~TEditActionGuard() { lines_.DecIsInEditAction(); }
    TEditActionGuard(const TEditActionGuard&) = delete;
    TEditActionGuard& operator=(const TEditActionGuard&) = delete;

private:
    TVorEditStrings& lines_;
};

// Calls op(list, method) with the method inside `handler` and the list of the
// store that holds methods of its kind for `reason`.
template <typename TOp>
void WithHandlerList(TVorEditStringList& store, TVorEditNotifyReason reason, const TVorGenericHandler& handler,
                     TOp op) {
    std::visit(
        [&](const auto& method) {
            using M = std::decay_t<decltype(method)>;
            if constexpr (std::is_same_v<M, TLineRangeEvent>)
                op(store.RangeHandlers(reason), method);
            else if constexpr (std::is_same_v<M, TLinesModifiedEvent>)
                op(store.LinesModifiedHandlers(), method);
            else if constexpr (std::is_same_v<M, TLineEditEvent>)
                op(store.LineEditHandlers(), method);
            else
                op(store.NotifyHandlers(reason), method);
        },
        handler);
}

int32_t RangeListIndex(TVorEditNotifyReason reason) {
    switch (reason) {
        case nrLineCount: return 0;
        case nrLineChange: return 1;
        case nrHighlightChanged: return 2;
        case nrViewMappingChanged: return 3;
        default: throw EVorEditError("Invalid");
    }
}

// A byte column (1-based) as an offset into a line; below 1 is a range error.
size_t ColumnOffset(int32_t logX) {
    if (logX < 1) throw ERangeError("Range check error: byte column " + std::to_string(logX));
    return static_cast<size_t>(logX) - 1;
}

// Where text goes into `line` at byte column logX. Past the line end the text
// goes in at the end, after the spaces that reach the column: those start
// `inserted`, and logX becomes the line's end.
size_t InsertOffset(const std::string& line, int32_t& logX, std::string& inserted) {
    const size_t at = ColumnOffset(logX);
    if (at <= line.size()) return at;
    inserted.assign(at - line.size(), ' ');
    logX = CheckedNarrow<int32_t>(line.size() + 1);
    return line.size();
}

int32_t Len32(const std::string& s) { return CheckedNarrow<int32_t>(s.size()); }

}  // namespace

// ---------------------------------------------------------------------------
// Creation

TVorEditStringList::TVorEditStringList()
    : lines_(std::make_unique<TVorEditStringMemory>()),
      displayView_(std::make_unique<TVorDisplayBuffer>(this)),
      redoList_(std::make_unique<TVorEditUndoList>()),
      undoList_(std::make_unique<TVorEditUndoList>()) {
    undoList_->SetOnAddedUndo(TVorEditUndoAddedEvent(this, &TVorEditStringList::UndoItemAdded));
    redoList_->SetOnAddedUndo(TVorEditUndoAddedEvent(this, &TVorEditStringList::UndoItemAdded));
    SetIsUtf8(true);
    longestLineIndex_ = -1;
}

TVorEditStringList::~TVorEditStringList() {
    try {
        lines_->SetCount(0);
        lines_->SetCapacity(0);
    } catch (...) {
        // a failing storage hook must not escape a destructor
    }
}

void TVorEditStringList::AttachVorEdit(TVorObject* editor) {
    if (std::find(attachedEditors_.begin(), attachedEditors_.end(), editor) == attachedEditors_.end())
        attachedEditors_.push_back(editor);
}

void TVorEditStringList::DetachVorEdit(TVorObject* editor) { std::erase(attachedEditors_, editor); }

TVorObject* TVorEditStringList::AttachedVorEdits(int32_t index) const {
    CheckIndex(index, attachedEditors_.size());
    return attachedEditors_[static_cast<size_t>(index)];
}

void TVorEditStringList::ListIndexOutOfBounds(int32_t index) {
    // Kept letter for letter ("stringlist" in one word): callers compare it.
    throw EVorEditStringList("Invalid stringlist index " + std::to_string(index));
}

void TVorEditStringList::IncTextChangeStamp() {
    // wraps from the largest value to the smallest
    textChangeStamp_ = static_cast<int64_t>(static_cast<uint64_t>(textChangeStamp_) + 1u);
}

// ---------------------------------------------------------------------------
// Line access

std::string_view TVorEditStringList::LineView(int32_t index) const {
    if (index < 0 || index >= lines_->Count()) return std::string_view();
    return lines_->LineText(index);
}

std::string TVorEditStringList::GetString(int32_t index) const { return std::string(LineView(index)); }

std::string TVorEditStringList::GetExpandedString(int32_t index) { return GetString(index); }

void TVorEditStringList::PutString(int32_t index, const std::string& text) {
    if (index == 0 && lines_->Count() == 0) {
        Add(text);
        return;
    }
    if (index < 0 || index >= lines_->Count()) ListIndexOutOfBounds(index);
    TVorStringsUpdateGuard bracket(*this);
    longestLineIndex_ = -1;
    lines_->SetLineText(index, text);
    IncTextChangeStamp();
    SendNotification(nrLineChange, this, index, 1);
}

TVorObject* TVorEditStringList::GetObject(int32_t index) const {
    if (index < 0 || index >= lines_->Count()) return nullptr;
    return lines_->LineObject(index);
}

void TVorEditStringList::PutObject(int32_t index, TVorObject* object) {
    if (index < 0 || index >= lines_->Count()) ListIndexOutOfBounds(index);
    if (lines_->LineObject(index) == object) return;
    TVorStringsUpdateGuard bracket(*this);
    lines_->SetLineObject(index, object);
}

const char* TVorEditStringList::GetPChar(int32_t index, int32_t& len) {
    if (index == 0 && lines_->Count() == 0) {
        len = 0;
        return nullptr;
    }
    if (index < 0 || index >= lines_->Count()) ListIndexOutOfBounds(index);
    const std::string_view text = lines_->LineText(index);
    len = static_cast<int32_t>(text.size());
    return text.data();
}

int32_t TVorEditStringList::GetCount() const { return lines_->Count(); }

int32_t TVorEditStringList::GetCapacity() const { return lines_->Capacity(); }

TVorEditStringFlags TVorEditStringList::GetLineFlags(int32_t index) const {
    if (index < 0 || index >= lines_->Count()) return TVorEditStringFlags();
    return lines_->LineFlags(index);
}

void TVorEditStringList::SetLineFlags(int32_t index, TVorEditStringFlags flags) {
    lines_->SetLineFlags(index, flags);
}

std::string TVorEditStringList::GetText() const {
    const std::string& br = LineBreak();
    size_t total = 0;
    for (int32_t i = 0; i < lines_->Count(); ++i) total += lines_->LineText(i).size() + br.size();
    std::string text;
    text.reserve(total);
    for (int32_t i = 0; i < lines_->Count(); ++i) {
        text.append(lines_->LineText(i));
        text.append(br);
    }
    return text;
}

// ---------------------------------------------------------------------------
// Line-count operations

void TVorEditStringList::Grow() {
    const int32_t capacity = lines_->Capacity();
    const int32_t delta = capacity > 64 ? capacity / 4 : 16;
    lines_->SetCapacity(CheckedNarrow<int32_t>(static_cast<int64_t>(capacity) + delta));
}

void TVorEditStringList::SetCapacity(int32_t capacity) {
    if (capacity < 0) throw ERangeError("Range check error: negative capacity");
    TVorStringsUpdateGuard bracket(*this);
    if (capacity < lines_->Count()) {
        lines_->SetCount(capacity);
        longestLineIndex_ = -1;
    }
    lines_->SetCapacity(capacity);
    IncTextChangeStamp();
}

int32_t TVorEditStringList::Add(const std::string& text) {
    const int32_t index = lines_->Count();
    Insert(index, text);
    return index;
}

void TVorEditStringList::Insert(int32_t index, const std::string& text) {
    if (index < 0 || index > lines_->Count()) ListIndexOutOfBounds(index);
    TVorStringsUpdateGuard bracket(*this);
    if (lines_->Count() == lines_->Capacity()) Grow();
    lines_->InsertRows(index, 1);
    longestLineIndex_ = -1;
    lines_->SetLineText(index, text);
    IncTextChangeStamp();
    SendNotification(nrLineCount, this, index, 1);
}

void TVorEditStringList::Delete(int32_t index) {
    if (index < 0 || index >= lines_->Count()) ListIndexOutOfBounds(index);
    TVorStringsUpdateGuard bracket(*this);
    lines_->DeleteRows(index, 1);
    longestLineIndex_ = -1;
    IncTextChangeStamp();
    SendNotification(nrLineCount, this, index, -1);
}

void TVorEditStringList::InsertLines(int32_t index, int32_t numLines) {
    if (numLines < 1) return;
    if (index < 0 || index > lines_->Count()) ListIndexOutOfBounds(index);
    TVorStringsUpdateGuard bracket(*this);
    const int64_t needed = static_cast<int64_t>(lines_->Count()) + numLines;
    if (lines_->Capacity() < needed) lines_->SetCapacity(CheckedNarrow<int32_t>(needed));
    lines_->InsertRows(index, numLines);
    longestLineIndex_ = -1;
    IncTextChangeStamp();
    SendNotification(nrLineCount, this, index, numLines);
}

void TVorEditStringList::DeleteLines(int32_t index, int32_t numLines) {
    if (numLines < 1) return;
    if (index < 0 || static_cast<int64_t>(index) + numLines > lines_->Count()) ListIndexOutOfBounds(index);
    TVorStringsUpdateGuard bracket(*this);
    lines_->DeleteRows(index, numLines);
    longestLineIndex_ = -1;
    IncTextChangeStamp();
    SendNotification(nrLineCount, this, index, -numLines);
}

void TVorEditStringList::InsertStrings(int32_t index, const TVorStrings& newStrings) {
    const int32_t n = newStrings.GetCount();
    if (n == 0) return;
    TVorStringsUpdateGuard bracket(*this);
    InsertLines(index, n);
    for (int32_t i = 0; i < n; ++i) PutString(index + i, newStrings.GetString(i));
}

void TVorEditStringList::AddStrings(const TVorStrings& list) {
    const int32_t n = list.GetCount();
    if (n == 0) return;
    TVorStringsUpdateGuard bracket(*this);
    longestLineIndex_ = -1;
    const int32_t first = lines_->Count();
    const int64_t needed = static_cast<int64_t>(first) + n;
    if (lines_->Capacity() < needed) lines_->SetCapacity(CheckedNarrow<int32_t>((needed + 15) / 16 * 16));
    lines_->AppendLines(list, 0, n);
    IncTextChangeStamp();
    SendNotification(nrLineCount, this, first, n);
}

void TVorEditStringList::Clear() {
    const int32_t n = lines_->Count();
    if (n > 0) {
        TVorStringsUpdateGuard bracket(*this);
        lines_->SetCount(0);
        lines_->SetCapacity(0);
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, 0, -n);
        SendSimpleNotification(nrCleared, this);
    }
    longestLineIndex_ = -1;
}

void TVorEditStringList::SetText(const std::string& text) {
    if (text.empty()) {
        Clear();
        return;
    }
    TVorStringsUpdateGuard bracket(*this);
    Clear();
    longestLineIndex_ = -1;
    const int32_t first = lines_->Count();
    const int32_t n = lines_->AppendSplitText(text);
    if (n == 0) return;
    IncTextChangeStamp();
    SendNotification(nrLineCount, this, first, n);
}

// ---------------------------------------------------------------------------
// Storages, widths, stepping, display view

TVorManagedStorageMem* TVorEditStringList::GetRange(const void* key) { return lines_->Storages().GetStorage(key); }

void TVorEditStringList::PutRange(const void* key, TVorManagedStorageMem* storage) {
    lines_->Storages().SetStorage(key, storage);
    if (storage != nullptr) {
        storage->SetCapacity(lines_->Capacity());
        storage->SetCount(lines_->Count());
    }
}

void TVorEditStringList::DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t /*index*/,
                                                 uint8_t* widths) {
    if (len <= 0) return;
    GetBaseCharWidths(std::string_view(text, static_cast<size_t>(len)), isUtf8_, widths);
}

int32_t TVorEditStringList::DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount,
                                              uint32_t flags) {
    return Utf8BytePosAddChars(line, logPos, charCount, flags);
}

bool TVorEditStringList::DoBytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) {
    return Utf8BytePosIsAtChar(line, logPos, flags);
}

int32_t TVorEditStringList::DoBytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) {
    return Utf8BytePosAdjustToChar(line, logPos, flags);
}

TVorDisplayView* TVorEditStringList::GetDisplayView() { return displayView_.get(); }

int32_t TVorEditStringList::GetLengthOfLongestLine() {
    if (longestLineIndex_ < 0) {
        int32_t longest = 0;
        for (int32_t i = 0; i < lines_->Count(); ++i) {
            const int32_t len = lines_->LineLength(i);
            if (len > longest) {
                longest = len;
                longestLineIndex_ = i;
            }
        }
    }
    if (longestLineIndex_ >= 0 && longestLineIndex_ < lines_->Count()) return lines_->LineLength(longestLineIndex_);
    return 0;
}

// ---------------------------------------------------------------------------
// Handlers and notifications

TLineRangeNotificationList& TVorEditStringList::RangeHandlers(TVorEditNotifyReason reason) {
    return rangeHandlers_[static_cast<size_t>(RangeListIndex(reason))];
}

TVorNotifyEventList& TVorEditStringList::NotifyHandlers(TVorEditNotifyReason reason) {
    const int32_t i = ReasonIndex(reason) - ReasonIndex(nrCleared);
    if (i < 0 || i >= static_cast<int32_t>(notifyHandlers_.size())) throw EVorEditError("Invalid");
    return notifyHandlers_[static_cast<size_t>(i)];
}

void TVorEditStringList::AddGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    CheckHandlerFitsReason(reason, handler);
    WithHandlerList(*this, reason, handler, [](auto& list, const auto& method) { list.Add(method); });
}

void TVorEditStringList::RemoveGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    if (!HandlerFitsReason(reason, handler)) return;
    WithHandlerList(*this, reason, handler, [](auto& list, const auto& method) { list.Remove(method); });
}

void TVorEditStringList::RemoveHandlers(const void* owner) {
    for (int32_t r = 0; r < kNotifyReasonCount; ++r) {
        const TVorEditNotifyReason reason = NotifyReasonFromInt(r);
        switch (HandlerKindOfReason(reason)) {
            case 0: RangeHandlers(reason).RemoveAllMethodsOfObject(owner); break;
            case 1: modifiedHandlers_.RemoveAllMethodsOfObject(owner); break;
            case 2: editHandlers_.RemoveAllMethodsOfObject(owner); break;
            default: NotifyHandlers(reason).RemoveAllMethodsOfObject(owner); break;
        }
    }
}

void TVorEditStringList::IgnoreSendNotification(TVorEditNotifyReason reason, bool increase) {
    const int32_t r = ReasonIndex(reason);
    CheckIndex(r, kNotifyReasonCount);
    int32_t& counter = ignoreCounts_[static_cast<size_t>(r)];
    if (increase)
        ++counter;
    else if (counter > 0)
        --counter;
}

void TVorEditStringList::SendLinesModified(TVorEditStrings* sender, int32_t first, int32_t newCount,
                                           int32_t oldCount) {
    modifiedHandlers_.CallNotifyEvents(sender, first, newCount, oldCount);
}

void TVorEditStringList::SendCollectedRange() {
    if (modifiedOldCount_ > 0 || modifiedNewCount_ > 0)
        SendLinesModified(this, modifiedStart_, modifiedNewCount_, modifiedOldCount_);
}

void TVorEditStringList::SetUpdateState(bool updating, TVorObject* sender) {
    if (endUpdateGuard_) return;
    if (updating) {
        SendSimpleNotification(nrBeforeUpdateBegin, sender);
        SendSimpleNotification(nrUpdateBegin, sender);
        SendSimpleNotification(nrAfterUpdateBegin, sender);
        cachedFlag_ = false;
        modifiedStart_ = -1;
        modifiedNewCount_ = 0;
        modifiedOldCount_ = 0;
    } else {
        SendCachedNotify();
        SendCollectedRange();
        // Reported once: an EndUpdate without a begin, or a later nrCleared
        // outside an update, must not report the same lines again (handlers
        // that shift lines by the counts would shift them twice).
        modifiedStart_ = -1;
        modifiedNewCount_ = 0;
        modifiedOldCount_ = 0;
        TVorFlagGuard guard(endUpdateGuard_);
        SendSimpleNotification(nrBeforeUpdateEnd, sender);
        SendSimpleNotification(nrUpdateEnd, sender);
        SendSimpleNotification(nrAfterUpdateEnd, sender);
    }
}

void TVorEditStringList::SendNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t index,
                                          int32_t count) {
    const int32_t r = ReasonIndex(reason);
    if (r < 0 || r > ReasonIndex(nrViewMappingChanged)) throw EVorEditError("Invalid");
    if (ignoreCounts_[static_cast<size_t>(r)] > 0) return;
    const bool lineReason = reason == nrLineCount || reason == nrLineChange;
    if (lineReason && IsUpdating()) {
        // Grow the collected range so that lines S .. S + N - 1 are the
        // changed and new lines and O lines stood in their place before.
        int64_t s = modifiedStart_;
        int64_t n = modifiedNewCount_;
        int64_t o = modifiedOldCount_;
        if (n == 0 && o == 0) s = index;
        if (s > index) {
            const int64_t d = s - index;
            n += d;
            o += d;
            s = index;
        }
        int64_t extent;
        if (reason == nrLineCount && count < 0) {
            int64_t deleted = -static_cast<int64_t>(count);
            if (s + n > index) {
                const int64_t k = std::min(s + n - index, deleted);
                n -= k;
                deleted -= k;
            }
            o += deleted;
            extent = 0;
        } else {
            if (reason == nrLineCount) n += count;
            extent = count;
        }
        if (s + n < index + extent) {
            const int64_t d = index + extent - (s + n);
            n += d;
            o += d;
        }
        modifiedStart_ = CheckedNarrow<int32_t>(s);
        modifiedNewCount_ = CheckedNarrow<int32_t>(n);
        modifiedOldCount_ = CheckedNarrow<int32_t>(o);

        // Hold back and merge the line-count notifications.
        if (reason == nrLineCount) {
            if (!cachedFlag_) {
                cachedFlag_ = true;
                cachedSender_ = sender;
                cachedStart_ = index;
                cachedCount_ = count;
                return;
            }
            const int64_t heldEnd = static_cast<int64_t>(cachedStart_) + cachedCount_;
            if (sender == cachedSender_ && cachedCount_ > 0 && index >= cachedStart_ && index <= heldEnd &&
                (count >= 0 || static_cast<int64_t>(index) - count <= heldEnd)) {
                cachedCount_ = CheckedNarrow<int32_t>(static_cast<int64_t>(cachedCount_) + count);
                if (cachedCount_ == 0) cachedFlag_ = false;
                return;
            }
        } else if (cachedFlag_ && sender == cachedSender_ && cachedCount_ > 0 && cachedStart_ <= index &&
                   static_cast<int64_t>(index) + count <= static_cast<int64_t>(cachedStart_) + cachedCount_) {
            return;  // reported as inserted lines
        }
        SendCachedNotify();
    } else if (reason == nrLineCount) {
        SendLinesModified(sender, index, count, 0);
    } else if (reason == nrLineChange) {
        SendLinesModified(sender, index, count, count);
    }
    if (reason == nrLinesModified)
        SendLinesModified(sender, index, count, count);
    else
        RangeHandlers(reason).CallRangeNotifyEvents(sender, index, count);
}

void TVorEditStringList::SendCachedNotify() {
    if (!cachedFlag_) return;
    cachedFlag_ = false;
    if (cachedCount_ != 0) RangeHandlers(nrLineCount).CallRangeNotifyEvents(cachedSender_, cachedStart_, cachedCount_);
}

void TVorEditStringList::FlushNotificationCache() {
    if (cachedFlag_) SendCachedNotify();
}

void TVorEditStringList::SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender,
                                              int32_t linePos, int32_t lineBreakCount, int32_t bytePos,
                                              int32_t count, const std::string& text) {
    if (reason != nrLineEdit) throw EVorEditError("Invalid");
    if (ignoreCounts_[static_cast<size_t>(ReasonIndex(reason))] > 0) return;
    SendCachedNotify();
    editHandlers_.CallNotifyEvents(sender, linePos, bytePos, count, lineBreakCount, text);
}

void TVorEditStringList::DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) {
    TVorNotifyEventList& handlers = NotifyHandlers(reason);
    SendCachedNotify();
    if (reason == nrCleared || reason == nrTextBufferChanging) SendCollectedRange();
    handlers.CallNotifyEvents(sender);
}

// ---------------------------------------------------------------------------
// Undo state

TVorEditUndoList* TVorEditStringList::GetCurUndoList() { return isUndoing_ ? redoList_.get() : undoList_.get(); }

void TVorEditStringList::SetReplaying(bool& replaying, bool value, TVorEditUndoList& replayed,
                                      TVorEditUndoList& recorded) {
    if (value == replaying) return;
    if (!value) {
        SendSimpleNotification(nrUndoRedoEnd, this);
        // The run ended at the saved state: the other list marks the same point.
        if (replayed.IsTopMarkedAsSaved()) {
            recorded.MarkTopAsSaved();
            MarkSaved();
        }
        replaying = false;
    } else {
        replaying = true;
        SendSimpleNotification(nrUndoRedoBegin, this);
    }
}

void TVorEditStringList::SetIsUndoing(bool value) { SetReplaying(isUndoing_, value, *undoList_, *redoList_); }

void TVorEditStringList::SetIsRedoing(bool value) { SetReplaying(isRedoing_, value, *redoList_, *undoList_); }

void TVorEditStringList::UndoItemAdded(TVorEditUndoList* sender) {
    if (sender == undoList_.get() && !undoList_->IsInsideRedo()) {
        // When the unmodified state lay ahead in the redo list (the undo list
        // went below its marker), clearing the redo list makes that state
        // unreachable. Without remembering it, undoing back to the start
        // would count as unmodified although the text differs from the one
        // that was saved.
        if (!undoList_->UnModifiedMarkerExists() && redoList_->UnModifiedMarkerExists() &&
            !redoList_->IsTopMarkedAsUnmodified())
            unmodifiedStateLost_ = true;
        redoList_->Clear();
    }
    bool modified;
    if (undoList_->UnModifiedMarkerExists())
        modified = !undoList_->IsTopMarkedAsUnmodified();
    else if (redoList_->UnModifiedMarkerExists())
        modified = !redoList_->IsTopMarkedAsUnmodified();
    else
        modified = unmodifiedStateLost_ || undoList_->CanUndo() || undoList_->FullUndoImpossible();
    SetModified(modified);
    SendSimpleNotification(nrUndoAdded, sender);
}

void TVorEditStringList::SetModified(bool value) {
    if (value) IncTextChangeStamp();
    if (value == modified_ && GetCurUndoList()->IsTopMarkedAsUnmodified() != value) return;
    modified_ = value;
    if (!value) {
        unmodifiedStateLost_ = false;
        undoList_->MarkTopAsUnmodified();
        redoList_->MarkTopAsUnmodified();
    }
    SendSimpleNotification(nrModifiedChanged, this);
}

void TVorEditStringList::MarkSaved() {
    for (int32_t i = 0; i < lines_->Count(); ++i) {
        const TVorEditStringFlags flags = lines_->LineFlags(i);
        if (flags.Contains(sfModified)) lines_->SetLineFlags(i, flags | TVorEditStringFlags{sfSaved});
    }
    if (!isUndoing_ && !isRedoing_) {
        undoList_->MarkTopAsSaved();
        redoList_->MarkTopAsSaved();
    }
    SendNotification(nrHighlightChanged, this, -1, -1);
}

// ---------------------------------------------------------------------------
// Edit operations

void TVorEditStringList::AddUndo(std::unique_ptr<TVorEditUndoItem> item) {
    GetCurUndoList()->AddChange(std::move(item), false);
}

void TVorEditStringList::MarkModified(int32_t first, int32_t last) {
    if (isUndoing_ || isRedoing_) return;
    const int32_t f = first - 1;
    const int32_t l = last - 1;
    const TVorEditStringFlags modified{sfModified};
    if (f == l) {
        if (f < 0 || f >= lines_->Count()) return;
        const TVorEditStringFlags flags = lines_->LineFlags(f);
        if (flags.Contains(sfSaved))
            GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoMarkModified>(f, SharedFlagsModifiedSaved()), true);
        else if (!flags.Contains(sfModified))
            GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoMarkModified>(f, SharedFlagsNone()), true);
        lines_->SetLineFlags(f, modified);
        return;
    }
    if (f > l) return;
    auto old = std::make_shared<std::vector<TVorEditStringFlags>>(static_cast<size_t>(l - f) + 1);
    bool record = false;
    const int32_t to = std::min(l, lines_->Count() - 1);
    for (int32_t i = std::max(0, f); i <= to; ++i) {
        const TVorEditStringFlags flags = lines_->LineFlags(i);
        (*old)[static_cast<size_t>(i - f)] = flags;
        if (flags != modified) record = true;
        lines_->SetLineFlags(i, modified);
    }
    if (record) GetCurUndoList()->AddChange(std::make_unique<TVorEditUndoMarkModified>(f, std::move(old)), true);
}

void TVorEditStringList::EnsureFirstLine(int32_t logY) {
    // The first line of an empty store is an undoable insertion of its own,
    // so that undoing the first edit gives the empty text back, not a line
    // break.
    if (logY == 1 && lines_->Count() == 0) EditLinesInsert(1, 1, std::string());
}

void TVorEditStringList::EditInsert(int32_t logX, int32_t logY, const std::string& text) {
    TEditActionGuard action(*this);
    ColumnOffset(logX);  // a bad column changes nothing, not even an empty store
    EnsureFirstLine(logY);
    const std::string line = GetString(logY - 1);
    std::string inserted;
    const size_t at = InsertOffset(line, logX, inserted);
    inserted += text;
    std::string changed;
    changed.reserve(line.size() + inserted.size());
    changed.append(line, 0, at).append(inserted).append(line, at, std::string::npos);
    PutString(logY - 1, changed);
    if (!inserted.empty()) AddUndo(std::make_unique<TVorEditUndoTxtInsert>(logX, logY, Len32(inserted)));
    MarkModified(logY, logY);
    SendEditNotification(nrLineEdit, this, logY, 0, logX, Len32(inserted), inserted);
}

std::string TVorEditStringList::EditDelete(int32_t logX, int32_t logY, int32_t byteLen) {
    if (byteLen < 1) return std::string();
    TEditActionGuard action(*this);
    const std::string line = GetString(logY - 1);
    const size_t at = ColumnOffset(logX);
    std::string removed;
    // An empty store has no line to delete from: nothing is created there.
    if (at <= line.size() && !(logY == 1 && lines_->Count() == 0)) {
        removed = line.substr(at, static_cast<size_t>(byteLen));
        std::string changed;
        changed.reserve(line.size() - removed.size());
        changed.append(line, 0, at).append(line, at + removed.size(), std::string::npos);
        PutString(logY - 1, changed);
        if (!removed.empty()) AddUndo(std::make_unique<TVorEditUndoTxtDelete>(logX, logY, removed));
        MarkModified(logY, logY);
    }
    // The bytes actually removed: positions past the line end must not move
    // for bytes that were never there.
    SendEditNotification(nrLineEdit, this, logY, 0, logX, -Len32(removed), std::string());
    return removed;
}

std::string TVorEditStringList::EditReplace(int32_t logX, int32_t logY, int32_t byteLen, const std::string& text) {
    TEditActionGuard action(*this);
    ColumnOffset(logX);  // a bad column changes nothing, not even an empty store
    EnsureFirstLine(logY);
    if (byteLen < 0) byteLen = 0;
    const std::string line = GetString(logY - 1);
    std::string inserted;
    const size_t at = InsertOffset(line, logX, inserted);
    inserted += text;
    const size_t cut = std::min(static_cast<size_t>(byteLen), line.size() - at);
    byteLen = static_cast<int32_t>(cut);
    std::string removed = line.substr(at, cut);
    std::string changed;
    changed.reserve(line.size() - cut + inserted.size());
    changed.append(line, 0, at).append(inserted).append(line, at + cut, std::string::npos);
    PutString(logY - 1, changed);
    if (!removed.empty()) AddUndo(std::make_unique<TVorEditUndoTxtDelete>(logX, logY, removed));
    if (!inserted.empty()) AddUndo(std::make_unique<TVorEditUndoTxtInsert>(logX, logY, Len32(inserted)));
    MarkModified(logY, logY);
    SendEditNotification(nrLineEdit, this, logY, 0, logX, -byteLen, std::string());
    SendEditNotification(nrLineEdit, this, logY, 0, logX, Len32(inserted), inserted);
    return removed;
}

void TVorEditStringList::EditLineBreak(int32_t logX, int32_t logY) {
    TEditActionGuard action(*this);
    const size_t at = ColumnOffset(logX);
    EnsureFirstLine(logY);
    if (logY < 1 || logY > lines_->Count()) ListIndexOutOfBounds(logY - 1);
    const std::string line = GetString(logY - 1);
    std::string rest;
    if (at < line.size()) {
        rest = line.substr(at);
        PutString(logY - 1, line.substr(0, at));
    }
    Insert(logY, rest);
    AddUndo(std::make_unique<TVorEditUndoTxtLineBreak>(logY));
    if (line.empty() && at == 0) {
        // nothing changed in a line that already existed
    } else if (at >= line.size()) {
        MarkModified(logY + 1, logY + 1);
    } else if (at == 0) {
        MarkModified(logY, logY);
    } else {
        MarkModified(logY, logY + 1);
    }
    SendEditNotification(nrLineEdit, this, logY, 1, logX, 0, std::string());
}

void TVorEditStringList::EditLineJoin(int32_t logY, const std::string& fillText) {
    // Both lines must exist: nothing is changed or recorded otherwise.
    if (logY < 1 || logY >= lines_->Count()) ListIndexOutOfBounds(logY);
    TEditActionGuard action(*this);
    const int32_t upperLength = lines_->LineLength(logY - 1);
    if (!fillText.empty()) EditInsert(upperLength + 1, logY, fillText);
    const std::string upper = GetString(logY - 1);
    AddUndo(std::make_unique<TVorEditUndoTxtLineJoin>(Len32(upper) + 1, logY));
    PutString(logY - 1, upper + GetString(logY));
    Delete(logY);
    MarkModified(logY, logY);
    SendEditNotification(nrLineEdit, this, logY, -1, Len32(upper) + 1, 0, std::string());
}

void TVorEditStringList::EditLinesInsert(int32_t logY, int32_t numLines, const std::string& text) {
    // No lines: nothing to record or report (an item or notification with a
    // count below 1 would tell the handlers of lines that never came).
    if (numLines < 1) return;
    TEditActionGuard action(*this);
    InsertLines(logY - 1, numLines);
    AddUndo(std::make_unique<TVorEditUndoTxtLinesIns>(logY, numLines));
    SendEditNotification(nrLineEdit, this, logY, numLines, 1, 0, std::string());
    if (!text.empty()) EditInsert(1, logY, text);
    MarkModified(logY, logY + numLines - 1);
}

void TVorEditStringList::EditLinesDelete(int32_t logY, int32_t numLines) {
    if (numLines < 1) return;  // as EditLinesInsert
    // The whole run must exist: nothing is emptied or recorded otherwise.
    if (logY < 1 || static_cast<int64_t>(logY) - 1 + numLines > lines_->Count()) ListIndexOutOfBounds(logY - 1);
    TEditActionGuard action(*this);
    for (int32_t line = logY; line < logY + numLines; ++line) EditDelete(1, line, lines_->LineLength(line - 1));
    DeleteLines(logY - 1, numLines);
    AddUndo(std::make_unique<TVorEditUndoTxtLinesDel>(logY, numLines));
    SendEditNotification(nrLineEdit, this, logY, -numLines, 1, 0, std::string());
}

void TVorEditStringList::UndoEditLinesDelete(int32_t logY, int32_t numLines) {
    if (numLines >= 1 && (logY < 1 || static_cast<int64_t>(logY) - 1 + numLines > lines_->Count()))
        ListIndexOutOfBounds(logY - 1);
    AddUndo(std::make_unique<TVorEditUndoTxtLinesDel>(logY, numLines));
    DeleteLines(logY - 1, numLines);
    SendEditNotification(nrLineEdit, this, logY, -numLines, 1, 0, std::string());
}

void TVorEditStringList::EditUndo(TVorEditUndoItem* item) {
    TEditActionGuard action(*this);
    EditRedo(item);
}

void TVorEditStringList::EditRedo(TVorEditUndoItem* item) {
    TEditActionGuard action(*this);
    if (item != nullptr) item->PerformUndo(this);
}

}  // namespace vor
