#include "text/edit_string_list.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/count_guard.h"
#include "base/editor_types.h"
#include "base/first_error.h"
#include "base/int_helpers.h"
#include "base/update_scope.h"
#include "text/display_view.h"
#include "text/logical_physical_convertor.h"
#include "text/text_undo_items.h"

namespace vor {

namespace {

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
int32_t Len32Of(std::string_view s) { return CheckedNarrow<int32_t>(s.size()); }

// The flags a deleted line gets back when its deletion is undone, as the
// line-by-line way leaves them: its text's removal recorded the flags of a
// saved line (and of an unmarked one); a line only marked modified, or one
// without text, comes back unmarked.
TVorEditStringFlags RestoredFlags(std::string_view text, TVorEditStringFlags flags) {
    if (text.empty() || !flags.Contains(sfSaved)) return TVorEditStringFlags();
    return TVorEditStringFlags{sfModified, sfSaved};
}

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
    // No handler runs from here: the storages keep their rows in step, but
    // their hooks are not called. Without any storage the line memory frees
    // its blocks whole when it goes.
    if (lines_->Storages().Count() == 0) return;
    lines_->Storages().MuteHooks();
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

void TVorEditStringList::ListIndexOutOfBounds(int64_t index) {
    // Kept letter for letter ("stringlist" in one word): callers compare it.
    throw EVorEditStringList("Invalid stringlist index " + std::to_string(index));
}

void TVorEditStringList::IncTextChangeStamp() {
    // wraps from the largest value to the smallest
    textChangeStamp_ = static_cast<int64_t>(static_cast<uint64_t>(textChangeStamp_) + 1u);
}

// ---------------------------------------------------------------------------
// The gateway
//
// ChangeLines is the one gateway through which the text of this store
// changes: every line-text, line-count and capacity operation runs inside it,
// and every edit operation (EditInsert .. EditRedo) through RunEdit on top of
// it. The order it keeps:
//   1. The handlers and the storages' hooks are held: a notification that is
//      sent now is queued (the collected range, the held-back line count and
//      the stamps are still updated at once). A change inside a change joins
//      the outermost hold.
//   2. The change runs to its end: line records, storage rows, stamp; an edit
//      operation also records its undo items, inside one undo block so that
//      one undo takes the whole operation back, and marks its lines modified.
//   3. The hold ends. At the outermost level the storages' hooks are called,
//      then every queued handler, in the order in which the notifications
//      were sent (the end-update guard set again around those that were sent
//      under it).
// A handler that throws in step 3 keeps no other handler from being called;
// the first exception reaches the caller after the last handler, with the
// text as the change left it, its undo items recorded and every counter and
// bracket closed. A change that fails in step 2 (an index or range error)
// still reports what it did before it failed and then passes its own error
// on. Nothing here runs from a destructor.

template <class F>
void TVorEditStringList::HoldCall(F&& call) {
    if (holdCount_ > 0) {
        heldCalls_.push_back(THeldCall{std::function<void()>(std::forward<F>(call)), endUpdateGuard_});
        return;
    }
    std::forward<F>(call)();
}

template <class F>
auto TVorEditStringList::ChangeLines(F&& change) {
    using R = std::invoke_result_t<F&>;
    ++holdCount_;
    lines_->Storages().HoldHooks();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<R>) {
        try {
            change();
        } catch (...) {
            failure = std::current_exception();
        }
        EndHold(failure);
    } else {
        std::optional<R> result;
        try {
            result.emplace(change());
        } catch (...) {
            failure = std::current_exception();
        }
        EndHold(failure);
        return std::move(*result);  // set: EndHold has thrown otherwise
    }
}

void TVorEditStringList::EndHold(std::exception_ptr changeFailure) {
    TVorFirstError failure;
    failure.Keep(std::move(changeFailure));
    --holdCount_;
    failure.Run([this] { lines_->Storages().ReleaseHooks(); });
    if (holdCount_ == 0) {
        // A handler may change the text again: its change delivers its own
        // notifications before it returns, so the queue is taken first.
        std::vector<THeldCall> calls = std::move(heldCalls_);
        heldCalls_.clear();
        for (THeldCall& held : calls) {
            failure.Run([&] {
                if (!held.endUpdateGuard) {
                    held.call();
                    return;
                }
                const bool saved = std::exchange(endUpdateGuard_, true);
                try {
                    held.call();
                } catch (...) {
                    endUpdateGuard_ = saved;
                    throw;
                }
                endUpdateGuard_ = saved;
            });
        }
    }
    failure.Rethrow();
}

template <class F>
auto TVorEditStringList::InUndoBlock(F& change) {
    // One block around the whole operation: one undo takes it back, with its
    // marks, also when a composite operation records several items. Inside
    // an open block (the editor's, or an undo run's) this only nests.
    TVorEditUndoList& undo = *GetCurUndoList();
    undo.BeginBlock();
    using R = std::invoke_result_t<F&>;
    bool closing = false;  // a failing EndBlock has closed the block already
    try {
        if constexpr (std::is_void_v<R>) {
            change();
            closing = true;
            undo.EndBlock();
        } else {
            R result = change();
            closing = true;
            undo.EndBlock();
            return result;
        }
    } catch (...) {
        if (!closing) {
            try {
                undo.EndBlock();
            } catch (...) {
                // the change's own error is the one to report
            }
        }
        throw;
    }
}

void TVorEditStringList::NotifyLineEdit(int32_t lineNo, int32_t lineBreakCount, int32_t bytePos, int32_t count,
                                        std::string text) {
    pendingLineEdits_.push_back(TPendingLineEdit{lineNo, lineBreakCount, bytePos, count, std::move(text)});
}

void TVorEditStringList::SendPendingLineEdits() {
    // Sent in both outcomes: what an operation changed before it failed is
    // reported as well. A nested operation sends those of the enclosing one
    // too, so that they keep their order.
    std::vector<TPendingLineEdit> edits = std::move(pendingLineEdits_);
    pendingLineEdits_.clear();
    TVorFirstError failure;
    for (const TPendingLineEdit& e : edits)
        failure.Run([&] {
            SendEditNotification(nrLineEdit, this, e.lineNo, e.lineBreakCount, e.bytePos, e.count, e.text);
        });
    if (pendingRuns_) failure.Run([&] { SendRunEdits(std::exchange(pendingRuns_, nullptr)); });
    failure.Rethrow();
}

void TVorEditStringList::SendLineRunEdits(int32_t lineNo, const std::vector<std::string_view>* texts,
                                          std::shared_ptr<const TVorLineRunTexts> owner, bool inserted) {
    if (ignoreCounts_[static_cast<size_t>(ReasonIndex(nrLineEdit))] > 0) return;
    SendCachedNotify();
    HoldCall([this, lineNo, inserted, texts, owner = std::move(owner)] {
        // Each line's handlers are called also when those of an earlier line
        // throw; the first exception passes on afterwards.
        TVorFirstError failure;
        std::string text;
        const std::string none;
        const size_t count = owner != nullptr ? owner->lengths.size() : texts->size();
        size_t at = 0;  // in owner->bytes
        for (size_t k = 0; k < count; ++k) {
            std::string_view t;
            if (owner != nullptr) {
                const auto n = static_cast<size_t>(std::max(owner->lengths[k], 0));
                if (at + n > owner->bytes.size()) throw ERangeError("Range check error: line run texts");
                t = std::string_view(owner->bytes).substr(at, n);
                at += n;
            } else {
                t = (*texts)[k];
            }
            if (t.empty()) continue;
            const int32_t line = CheckedNarrow<int32_t>(static_cast<int64_t>(lineNo) + static_cast<int64_t>(k));
            const int32_t len = Len32Of(t);
            if (inserted) text.assign(t);
            failure.Run([&] {
                editHandlers_.CallNotifyEvents(this, line, 1, inserted ? len : -len, 0, inserted ? text : none);
            });
        }
        failure.Rethrow();
    });
}

template <class F>
auto TVorEditStringList::RunEdit(F&& change) {
    // The edit-action counter stays raised while the handlers run (they are
    // told of an edit operation) and is lowered in both outcomes. The
    // operation's nrLineEdit is sent after its undo block closed, as the
    // undo recording comes before it.
    ++editActionCount_;
    const auto body = [&] {
        // An enclosing operation's nrLineEdit precedes this operation's change.
        if (!pendingLineEdits_.empty() || pendingRuns_) SendPendingLineEdits();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                InUndoBlock(change);
                SendPendingLineEdits();
            } else {
                auto result = InUndoBlock(change);
                SendPendingLineEdits();
                return result;
            }
        } catch (...) {
            if (!pendingLineEdits_.empty() || pendingRuns_) {
                try {
                    SendPendingLineEdits();
                } catch (...) {
                    // the change's own error is the one to report
                }
            }
            throw;
        }
    };
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            ChangeLines(body);
            --editActionCount_;
        } else {
            auto result = ChangeLines(body);
            --editActionCount_;
            return result;
        }
    } catch (...) {
        --editActionCount_;
        throw;
    }
}

template <class F>
void TVorEditStringList::ChangeInBracket(F&& body) {
    ChangeLines([&] { RunInUpdate(*this, body); });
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
    ChangeInBracket([&] {
        longestLineIndex_ = -1;
        lines_->SetLineText(index, text);
        IncTextChangeStamp();
        SendNotification(nrLineChange, this, index, 1);
    });
}

TVorObject* TVorEditStringList::GetObject(int32_t index) const {
    if (index < 0 || index >= lines_->Count()) return nullptr;
    return lines_->LineObject(index);
}

void TVorEditStringList::PutObject(int32_t index, TVorObject* object) {
    if (index < 0 || index >= lines_->Count()) ListIndexOutOfBounds(index);
    if (lines_->LineObject(index) == object) return;
    ChangeInBracket([&] {
        lines_->SetLineObject(index, object);
    });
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
    ChangeInBracket([&] {
        if (capacity < lines_->Count()) {
            lines_->SetCount(capacity);
            longestLineIndex_ = -1;
        }
        lines_->SetCapacity(capacity);
        IncTextChangeStamp();
    });
}

int32_t TVorEditStringList::Add(const std::string& text) {
    const int32_t index = lines_->Count();
    Insert(index, text);
    return index;
}

void TVorEditStringList::Insert(int32_t index, const std::string& text) {
    if (index < 0 || index > lines_->Count()) ListIndexOutOfBounds(index);
    ChangeInBracket([&] {
        if (lines_->Count() == lines_->Capacity()) Grow();
        lines_->InsertRows(index, 1);
        longestLineIndex_ = -1;
        lines_->SetLineText(index, text);
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, index, 1);
    });
}

void TVorEditStringList::Delete(int32_t index) {
    if (index < 0 || index >= lines_->Count()) ListIndexOutOfBounds(index);
    ChangeInBracket([&] {
        lines_->DeleteRows(index, 1);
        longestLineIndex_ = -1;
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, index, -1);
    });
}

void TVorEditStringList::InsertLines(int32_t index, int32_t numLines) {
    if (numLines < 1) return;
    if (index < 0 || index > lines_->Count()) ListIndexOutOfBounds(index);
    ChangeInBracket([&] {
        const int64_t needed = static_cast<int64_t>(lines_->Count()) + numLines;
        if (lines_->Capacity() < needed) lines_->SetCapacity(CheckedNarrow<int32_t>(needed));
        lines_->InsertRows(index, numLines);
        longestLineIndex_ = -1;
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, index, numLines);
    });
}

void TVorEditStringList::DeleteLines(int32_t index, int32_t numLines) {
    if (numLines < 1) return;
    if (index < 0 || static_cast<int64_t>(index) + numLines > lines_->Count()) ListIndexOutOfBounds(index);
    ChangeInBracket([&] {
        lines_->DeleteRows(index, numLines);
        longestLineIndex_ = -1;
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, index, -numLines);
    });
}

void TVorEditStringList::InsertStrings(int32_t index, const TVorStrings& newStrings) {
    const int32_t n = newStrings.GetCount();
    if (n == 0) return;
    ChangeInBracket([&] {
        InsertLines(index, n);
        for (int32_t i = 0; i < n; ++i) PutString(index + i, newStrings.GetString(i));
    });
}

void TVorEditStringList::AddStrings(const TVorStrings& list) {
    const int32_t n = list.GetCount();
    if (n == 0) return;
    ChangeInBracket([&] {
        longestLineIndex_ = -1;
        const int32_t first = lines_->Count();
        const int64_t needed = static_cast<int64_t>(first) + n;
        if (lines_->Capacity() < needed) lines_->SetCapacity(CheckedNarrow<int32_t>((needed + 15) / 16 * 16));
        lines_->AppendLines(list, 0, n);
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, first, n);
    });
}

void TVorEditStringList::Clear() {
    const int32_t n = lines_->Count();
    if (n > 0) {
        ChangeInBracket([&] {
            lines_->SetCount(0);
            lines_->SetCapacity(0);
            IncTextChangeStamp();
            SendNotification(nrLineCount, this, 0, -n);
            SendSimpleNotification(nrCleared, this);
        });
    }
    longestLineIndex_ = -1;
}

void TVorEditStringList::SetText(const std::string& text) {
    if (text.empty()) {
        Clear();
        return;
    }
    ChangeInBracket([&] {
        Clear();
        longestLineIndex_ = -1;
        const int32_t first = lines_->Count();
        const int32_t n = lines_->AppendSplitText(text);
        if (n == 0) return;
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, first, n);
    });
}

void TVorEditStringList::SetText(std::string&& text) {
    if (text.empty()) {
        Clear();
        return;
    }
    ChangeInBracket([&] {
        Clear();
        longestLineIndex_ = -1;
        const int32_t first = lines_->Count();
        const int32_t n = lines_->AppendOwnedText(std::move(text), TVorLineSplitRule::LfCrAsOneBreak);
        if (n == 0) return;
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, first, n);
    });
}

int32_t TVorEditStringList::AddTextLines(std::string&& text, TVorLineSplitRule rule, int32_t* lastBreak) {
    // Outside an update every Add is an update of its own.
    if (!IsUpdating()) return TVorEditStringListBase::AddTextLines(std::move(text), rule, lastBreak);
    longestLineIndex_ = -1;
    const int32_t first = lines_->Count();
    int32_t n = 0;
    try {
        n = lines_->AppendOwnedText(std::move(text), rule, lastBreak);
    } catch (...) {
        // Lines appended before a storage hook failed are reported as Add
        // would have reported them.
        n = lines_->Count() - first;
        if (n > 0) {
            IncTextChangeStamp();
            SendNotification(nrLineCount, this, first, n);
        }
        throw;
    }
    if (n > 0) {
        IncTextChangeStamp();
        SendNotification(nrLineCount, this, first, n);
    }
    return n;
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
    const int32_t i = ReasonIndex(reason) - ReasonIndex(kFirstNotifyListReason);
    if (i < 0 || i >= kNotifyListCount) throw EVorEditError("Invalid");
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
            case hkLineRange: RangeHandlers(reason).RemoveAllMethodsOfObject(owner); break;
            case hkLinesModified: modifiedHandlers_.RemoveAllMethodsOfObject(owner); break;
            case hkLineEdit: editHandlers_.RemoveAllMethodsOfObject(owner); break;
            case hkNotify: NotifyHandlers(reason).RemoveAllMethodsOfObject(owner); break;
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
    HoldCall([this, sender, first, newCount, oldCount] {
        modifiedHandlers_.CallNotifyEvents(sender, first, newCount, oldCount);
    });
}

void TVorEditStringList::SendCollectedRange() {
    if (modifiedOldCount_ > 0 || modifiedNewCount_ > 0)
        SendLinesModified(this, modifiedStart_, modifiedNewCount_, modifiedOldCount_);
}

void TVorEditStringList::SetUpdateState(bool updating, TVorObject* sender) {
    if (endUpdateGuard_) return;
    // Each notification goes out even when a handler of an earlier one
    // throws; the first exception passes on at the end, with the state
    // already that of a begun or ended update.
    //
    // The begin never fails because of a handler: what is changed inside
    // the update must still be made and reported. A handler's exception at
    // the begin is kept and passed on by the end of the same update.
    TVorFirstError failure;
    if (updating) {
        failure.Run([&] { SendSimpleNotification(nrBeforeUpdateBegin, sender); });
        failure.Run([&] { SendSimpleNotification(nrUpdateBegin, sender); });
        failure.Run([&] { SendSimpleNotification(nrAfterUpdateBegin, sender); });
        cachedFlag_ = false;
        modifiedStart_ = -1;
        modifiedNewCount_ = 0;
        modifiedOldCount_ = 0;
        if (!beginFailure_) beginFailure_ = failure.Take();
        return;
    } else {
        failure.Keep(std::exchange(beginFailure_, nullptr));
        failure.Run([&] { SendCachedNotify(); });
        failure.Run([&] { SendCollectedRange(); });
        // Reported once: an EndUpdate without a begin, or a later nrCleared
        // outside an update, must not report the same lines again (handlers
        // that shift lines by the counts would shift them twice).
        modifiedStart_ = -1;
        modifiedNewCount_ = 0;
        modifiedOldCount_ = 0;
        endUpdateGuard_ = true;
        failure.Run([&] { SendSimpleNotification(nrBeforeUpdateEnd, sender); });
        failure.Run([&] { SendSimpleNotification(nrUpdateEnd, sender); });
        failure.Run([&] { SendSimpleNotification(nrAfterUpdateEnd, sender); });
        endUpdateGuard_ = false;
    }
    failure.Rethrow();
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
    }
    // The reason's own handlers are called also when a handler of what goes
    // before throws; the first exception passes on afterwards.
    TVorFirstError failure;
    if (lineReason && IsUpdating())
        failure.Run([&] { SendCachedNotify(); });
    else if (reason == nrLineCount)
        failure.Run([&] { SendLinesModified(sender, index, count, 0); });
    else if (reason == nrLineChange)
        failure.Run([&] { SendLinesModified(sender, index, count, count); });
    failure.Run([&] {
        if (reason == nrLinesModified)
            SendLinesModified(sender, index, count, count);
        else
            HoldCall([list = &RangeHandlers(reason), sender, index, count] {
                list->CallRangeNotifyEvents(sender, index, count);
            });
    });
    failure.Rethrow();
}

void TVorEditStringList::SendCachedNotify() {
    if (!cachedFlag_) return;
    cachedFlag_ = false;
    if (cachedCount_ == 0) return;
    HoldCall([this, sender = cachedSender_, start = cachedStart_, count = cachedCount_] {
        RangeHandlers(nrLineCount).CallRangeNotifyEvents(sender, start, count);
    });
}

void TVorEditStringList::FlushNotificationCache() {
    if (cachedFlag_) SendCachedNotify();
}

void TVorEditStringList::SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender,
                                              int32_t lineNo, int32_t lineBreakCount, int32_t bytePos,
                                              int32_t count, const std::string& text) {
    if (reason != nrLineEdit) throw EVorEditError("Invalid");
    if (ignoreCounts_[static_cast<size_t>(ReasonIndex(reason))] > 0) return;
    TVorFirstError failure;
    failure.Run([&] { SendCachedNotify(); });
    failure.Run([&] {
        HoldCall([this, sender, lineNo, bytePos, count, lineBreakCount, text] {
            editHandlers_.CallNotifyEvents(sender, lineNo, bytePos, count, lineBreakCount, text);
        });
    });
    failure.Rethrow();
}

void TVorEditStringList::DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) {
    TVorNotifyEventList& handlers = NotifyHandlers(reason);
    TVorFirstError failure;
    failure.Run([&] { SendCachedNotify(); });
    if (reason == nrCleared || reason == nrTextBufferChanging) failure.Run([&] { SendCollectedRange(); });
    failure.Run([&] { HoldCall([&handlers, sender] { handlers.CallNotifyEvents(sender); }); });
    failure.Rethrow();
}

// ---------------------------------------------------------------------------
// Undo state

TVorEditUndoList* TVorEditStringList::GetCurUndoList() { return isUndoing_ ? redoList_.get() : undoList_.get(); }

void TVorEditStringList::SetReplaying(bool& replaying, bool value, TVorEditUndoList& replayed,
                                      TVorEditUndoList& recorded) {
    if (value == replaying) return;
    if (!value) {
        // The flag goes off also when a handler throws.
        TVorFirstError failure;
        failure.Run([&] { SendSimpleNotification(nrUndoRedoEnd, this); });
        // The run ended at the saved state: the other list marks the same point.
        if (replayed.IsTopMarkedAsSaved()) {
            recorded.MarkTopAsSaved();
            failure.Run([&] { MarkSaved(); });
        }
        replaying = false;
        failure.Rethrow();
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
    if (lines_->MayHoldUnsavedLines()) {
        for (int32_t i = 0; i < lines_->Count(); ++i) {
            const TVorEditStringFlags flags = lines_->LineFlags(i);
            if (flags.Contains(sfModified)) lines_->SetLineFlags(i, flags | TVorEditStringFlags{sfSaved});
        }
        lines_->ForgetUnsavedLines();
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

void TVorEditStringList::EnsureFirstLine(int32_t lineNo) {
    // The first line of an empty store is an undoable insertion of its own,
    // so that undoing the first edit gives the empty text back, not a line
    // break.
    if (lineNo == 1 && lines_->Count() == 0) EditLinesInsert(1, 1, std::string());
}

// The 0-based index of a 1-based line number, formed in 64 bits: lineNo - 1
// overflows for the smallest 32-bit value.
int64_t TVorEditStringList::IndexOfLineNo(int32_t lineNo) { return static_cast<int64_t>(lineNo) - 1; }

// A line number (1-based) of the edit operations; anything outside the
// store's lines raises the index error naming the line's index. Checked
// before any lineNo - 1 is formed in 32 bits.
void TVorEditStringList::CheckLineNo(int32_t lineNo) const {
    if (lineNo < 1 || lineNo > lines_->Count())
        ListIndexOutOfBounds(IndexOfLineNo(lineNo));
}

// A run of numLines lines from lineNo (1-based) that must exist.
void TVorEditStringList::CheckLineRun(int32_t lineNo, int32_t numLines) const {
    if (lineNo < 1 || static_cast<int64_t>(lineNo) - 1 + numLines > lines_->Count())
        ListIndexOutOfBounds(IndexOfLineNo(lineNo));
}

// ---------------------------------------------------------------------------
// Edit operations
//
// Each computes the new line texts first, then changes the lines through the
// store's own operations, records its undo items and marks the lines, all
// inside RunEdit, so that the notifications of the change (held there) reach
// the handlers only afterwards.

void TVorEditStringList::EditInsert(int32_t bytePos, int32_t lineNo, const std::string& text) {
    ColumnOffset(bytePos);  // a bad column changes nothing, not even an empty store
    if (!(lineNo == 1 && lines_->Count() == 0)) CheckLineNo(lineNo);
    RunEdit([&] {
        EnsureFirstLine(lineNo);
        const std::string line = GetString(lineNo - 1);
        int32_t at = bytePos;
        std::string inserted;
        const size_t offset = InsertOffset(line, at, inserted);
        inserted += text;
        std::string changed;
        changed.reserve(line.size() + inserted.size());
        changed.append(line, 0, offset).append(inserted).append(line, offset, std::string::npos);
        PutString(lineNo - 1, changed);
        if (!inserted.empty()) AddUndo(std::make_unique<TVorEditUndoTxtInsert>(at, lineNo, Len32(inserted)));
        MarkModified(lineNo, lineNo);
        NotifyLineEdit(lineNo, 0, at, Len32(inserted), inserted);
    });
}

std::string TVorEditStringList::EditDelete(int32_t bytePos, int32_t lineNo, int32_t byteLen) {
    if (byteLen < 1) return std::string();
    const size_t offset = ColumnOffset(bytePos);
    // An empty store has no line to delete from: nothing is created there,
    // and line 1 only gets its notification.
    const bool emptyStore = lineNo == 1 && lines_->Count() == 0;
    if (!emptyStore) CheckLineNo(lineNo);
    return RunEdit([&] {
        const std::string line = GetString(lineNo - 1);
        std::string removed;
        if (offset <= line.size() && !emptyStore) {
            removed = line.substr(offset, static_cast<size_t>(byteLen));
            std::string changed;
            changed.reserve(line.size() - removed.size());
            changed.append(line, 0, offset).append(line, offset + removed.size(), std::string::npos);
            PutString(lineNo - 1, changed);
            if (!removed.empty()) AddUndo(std::make_unique<TVorEditUndoTxtDelete>(bytePos, lineNo, removed));
            MarkModified(lineNo, lineNo);
        }
        // The bytes actually removed: positions past the line end must not
        // move for bytes that were never there.
        NotifyLineEdit(lineNo, 0, bytePos, -Len32(removed), std::string());
        return removed;
    });
}

std::string TVorEditStringList::EditReplace(int32_t bytePos, int32_t lineNo, int32_t byteLen,
                                            const std::string& text) {
    ColumnOffset(bytePos);  // a bad column changes nothing, not even an empty store
    if (!(lineNo == 1 && lines_->Count() == 0)) CheckLineNo(lineNo);
    return RunEdit([&] {
        EnsureFirstLine(lineNo);
        const std::string line = GetString(lineNo - 1);
        int32_t at = bytePos;
        std::string inserted;
        const size_t offset = InsertOffset(line, at, inserted);
        inserted += text;
        const size_t cut = std::min(static_cast<size_t>(std::max(byteLen, 0)), line.size() - offset);
        std::string removed = line.substr(offset, cut);
        std::string changed;
        changed.reserve(line.size() - cut + inserted.size());
        changed.append(line, 0, offset).append(inserted).append(line, offset + cut, std::string::npos);
        PutString(lineNo - 1, changed);
        if (!removed.empty()) AddUndo(std::make_unique<TVorEditUndoTxtDelete>(at, lineNo, removed));
        if (!inserted.empty()) AddUndo(std::make_unique<TVorEditUndoTxtInsert>(at, lineNo, Len32(inserted)));
        MarkModified(lineNo, lineNo);
        NotifyLineEdit(lineNo, 0, at, -static_cast<int32_t>(cut), std::string());
        NotifyLineEdit(lineNo, 0, at, Len32(inserted), inserted);
        return removed;
    });
}

void TVorEditStringList::EditLineBreak(int32_t bytePos, int32_t lineNo) {
    const size_t offset = ColumnOffset(bytePos);
    if (!(lineNo == 1 && lines_->Count() == 0)) CheckLineNo(lineNo);
    RunEdit([&] {
        EnsureFirstLine(lineNo);
        const std::string line = GetString(lineNo - 1);
        std::string rest;
        if (offset < line.size()) {
            rest = line.substr(offset);
            PutString(lineNo - 1, line.substr(0, offset));
        }
        Insert(lineNo, rest);
        AddUndo(std::make_unique<TVorEditUndoTxtLineBreak>(lineNo));
        if (line.empty() && offset == 0) {
            // nothing changed in a line that already existed
        } else if (offset >= line.size()) {
            MarkModified(lineNo + 1, lineNo + 1);
        } else if (offset == 0) {
            MarkModified(lineNo, lineNo);
        } else {
            MarkModified(lineNo, lineNo + 1);
        }
        NotifyLineEdit(lineNo, 1, bytePos, 0, std::string());
    });
}

void TVorEditStringList::EditLineJoin(int32_t lineNo, const std::string& fillText) {
    // Both lines must exist: nothing is changed or recorded otherwise.
    if (lineNo < 1 || lineNo >= lines_->Count()) ListIndexOutOfBounds(lineNo < 1 ? IndexOfLineNo(lineNo) : lineNo);
    RunEdit([&] {
        const int32_t upperLength = lines_->LineLength(lineNo - 1);
        if (!fillText.empty()) EditInsert(upperLength + 1, lineNo, fillText);
        const std::string upper = GetString(lineNo - 1);
        AddUndo(std::make_unique<TVorEditUndoTxtLineJoin>(Len32(upper) + 1, lineNo));
        PutString(lineNo - 1, upper + GetString(lineNo));
        Delete(lineNo);
        MarkModified(lineNo, lineNo);
        NotifyLineEdit(lineNo, -1, Len32(upper) + 1, 0, std::string());
    });
}

void TVorEditStringList::EditLinesInsert(int32_t lineNo, int32_t numLines, const std::string& text) {
    // No lines: nothing to record or report (an item or notification with a
    // count below 1 would tell the handlers of lines that never came).
    if (numLines < 1) return;
    // Lines go in before an existing line or after the last one.
    if (lineNo < 1 || lineNo > static_cast<int64_t>(lines_->Count()) + 1) ListIndexOutOfBounds(IndexOfLineNo(lineNo));
    RunEdit([&] {
        InsertLines(lineNo - 1, numLines);
        AddUndo(std::make_unique<TVorEditUndoTxtLinesIns>(lineNo, numLines));
        NotifyLineEdit(lineNo, numLines, 1, 0, std::string());
        if (!text.empty()) EditInsert(1, lineNo, text);
        MarkModified(lineNo, lineNo + numLines - 1);
    });
}

void TVorEditStringList::EditLinesDelete(int32_t lineNo, int32_t numLines) {
    if (numLines < 1) return;  // as EditLinesInsert
    // The whole run must exist: nothing is emptied or recorded otherwise.
    CheckLineRun(lineNo, numLines);
    RunEdit([&] {
        for (int32_t line = lineNo; line < lineNo + numLines; ++line)
            EditDelete(1, line, lines_->LineLength(line - 1));
        DeleteLines(lineNo - 1, numLines);
        AddUndo(std::make_unique<TVorEditUndoTxtLinesDel>(lineNo, numLines));
        NotifyLineEdit(lineNo, -numLines, 1, 0, std::string());
    });
}

void TVorEditStringList::UndoEditLinesDelete(int32_t lineNo, int32_t numLines) {
    if (numLines >= 1) CheckLineRun(lineNo, numLines);
    ChangeLines([&] {
        std::shared_ptr<const TVorLineRunTexts> removed;
        if (numLines >= 1) {
            auto run = std::make_shared<TVorLineRunTexts>(LineRunTexts(lineNo - 1, numLines));
            if (run->HasText()) removed = std::move(run);
        }
        if (removed != nullptr) {
            // Reported as the items that emptied the lines one by one would.
            SendNotification(nrLineChange, this, lineNo - 1, numLines);
            SendLineRunEdits(lineNo, nullptr, removed, false);
        }
        AddUndo(std::make_unique<TVorEditUndoTxtLinesDel>(lineNo, numLines, removed));
        DeleteLines(lineNo - 1, numLines);
        SendEditNotification(nrLineEdit, this, lineNo, -numLines, 1, 0, std::string());
    });
}

std::vector<std::string_view> TVorLineRunTexts::Views() const {
    std::vector<std::string_view> views;
    views.reserve(lengths.size());
    size_t at = 0;
    for (const int32_t len : lengths) {
        const size_t n = static_cast<size_t>(std::max(len, 0));
        if (at + n > bytes.size()) throw ERangeError("Range check error: line run texts");
        views.emplace_back(bytes.data() + at, n);
        at += n;
    }
    return views;
}

TVorLineRunTexts TVorEditStringList::LineRunTexts(int32_t index, int32_t numLines) const {
    TVorLineRunTexts run;
    if (numLines < 1) return run;
    if (index < 0 || static_cast<int64_t>(index) + numLines > lines_->Count()) ListIndexOutOfBounds(index);
    size_t total = 0;
    bool flagged = false;
    for (int32_t i = index; i < index + numLines; ++i) {
        const size_t len = lines_->LineText(i).size();
        total += len;
        if (len > 0 && RestoredFlags(lines_->LineText(i), lines_->LineFlags(i)) != TVorEditStringFlags()) flagged = true;
    }
    if (total == 0) return run;
    run.bytes.reserve(total);
    run.lengths.reserve(static_cast<size_t>(numLines));
    if (flagged) run.flags.reserve(static_cast<size_t>(numLines));
    for (int32_t i = index; i < index + numLines; ++i) {
        const std::string_view text = lines_->LineText(i);
        run.bytes.append(text);
        run.lengths.push_back(static_cast<int32_t>(text.size()));
        if (flagged) run.flags.push_back(RestoredFlags(text, lines_->LineFlags(i)));
    }
    return run;
}

void TVorEditStringList::EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts) {
    EditLinesInsertTexts(lineNo, texts, nullptr);
}

void TVorEditStringList::EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts,
                                              const std::shared_ptr<const TVorLineRunTexts>& owner) {
    const int32_t n = CheckedNarrow<int32_t>(texts.size());
    if (n < 1) return;
    if (lineNo < 1 || lineNo > static_cast<int64_t>(lines_->Count()) + 1) ListIndexOutOfBounds(IndexOfLineNo(lineNo));
    for (const std::string_view t : texts) Len32Of(t);
    RunEdit([&] {
        const int32_t index = lineNo - 1;
        // Rows opened and filled in one step: one line-count notification
        // covers the new lines' texts.
        RunInUpdate(*this, [&] {
            const int64_t needed = static_cast<int64_t>(lines_->Count()) + n;
            if (lines_->Capacity() < needed) lines_->SetCapacity(CheckedNarrow<int32_t>(needed));
            lines_->InsertRows(index, n);
            longestLineIndex_ = -1;
            lines_->SetLineTexts(index, texts);
            IncTextChangeStamp();
            SendNotification(nrLineCount, this, index, n);
        });
        AddUndo(std::make_unique<TVorEditUndoTxtLinesIns>(lineNo, n));
        MarkModified(lineNo, lineNo + n - 1);
        NotifyLineEdit(lineNo, n, 1, 0, std::string());
        SendPendingLineEdits();
        // The handlers run before this returns unless an enclosing change
        // holds them: then they get a copy of the texts.
        if (owner != nullptr) {
            SendLineRunEdits(lineNo, nullptr, owner, true);
        } else if (holdCount_ > 1) {
            auto copy = std::make_shared<TVorLineRunTexts>();
            for (const std::string_view t : texts) {
                copy->bytes.append(t);
                copy->lengths.push_back(static_cast<int32_t>(t.size()));
            }
            SendLineRunEdits(lineNo, nullptr, copy, true);
        } else {
            SendLineRunEdits(lineNo, &texts, nullptr, true);
        }
    });
}

void TVorEditStringList::EditLinesDeleteTexts(int32_t lineNo, int32_t numLines) {
    if (numLines < 1) return;  // as EditLinesDelete
    CheckLineRun(lineNo, numLines);
    RunEdit([&] {
        std::shared_ptr<const TVorLineRunTexts> removed;
        auto run = std::make_shared<TVorLineRunTexts>(LineRunTexts(lineNo - 1, numLines));
        if (run->HasText()) {
            removed = std::move(run);
            SendNotification(nrLineChange, this, lineNo - 1, numLines);
            SendLineRunEdits(lineNo, nullptr, removed, false);
        }
        DeleteLines(lineNo - 1, numLines);
        AddUndo(std::make_unique<TVorEditUndoTxtLinesDel>(lineNo, numLines, removed));
        NotifyLineEdit(lineNo, -numLines, 1, 0, std::string());
    });
}

void TVorEditStringList::EditReplaceLines(int32_t lineNo, TVorLineTexts&& texts) {
    const int32_t n = CheckedNarrow<int32_t>(texts.lengths.size());
    if (n < 1) return;
    CheckLineRun(lineNo, n);
    const std::string_view bytes = texts.bytes;
    if (bytes.find('\n') != std::string_view::npos || bytes.find('\r') != std::string_view::npos)
        throw ERangeError("Range check error: line break in a line text");
    std::unique_ptr<TVorHeldLineTexts> held = lines_->HoldTexts(std::move(texts));
    ReplaceHeldLines(lineNo, held);
}

void TVorEditStringList::ReplaceHeldLines(int32_t lineNo, std::unique_ptr<TVorHeldLineTexts>& held) {
    if (held == nullptr) throw std::logic_error("no texts to put in");
    const int32_t n = held->Count();
    if (n < 1) return;
    CheckLineRun(lineNo, n);
    RunEdit([&] {
        const int32_t index = lineNo - 1;
        std::unique_ptr<TVorHeldLineTexts> taken = std::move(held);
        lines_->SwapTexts(index, *taken);
        longestLineIndex_ = -1;
        IncTextChangeStamp();
        SendNotification(nrLineChange, this, index, n);
        AddUndo(std::make_unique<TVorEditUndoTxtLinesReplace>(lineNo, std::move(taken)));
        MarkModified(lineNo, lineNo + n - 1);
    });
}

void TVorEditStringList::EditUndo(TVorEditUndoItem* item) {
    RunEdit([&] { EditRedo(item); });
}

void TVorEditStringList::EditRedo(TVorEditUndoItem* item) {
    RunEdit([&] {
        if (item != nullptr) item->PerformUndo(this);
    });
}

// ---------------------------------------------------------------------------
// Replace runs

namespace {

// A line's new text from its old one and the runs (each in the coordinates
// the runs before it left): one pass when the runs go forwards or backwards
// through the line without overlapping, else run after run. The bytes each
// run takes go to `removed` (in the runs' order) with their lengths.
std::string BuildReplacedLine(std::string_view old, const TVorReplaceRuns& runs, const TVorReplaceLine& line,
                              std::string& removed, std::vector<uint32_t>& removedLengths) {
    const TVorReplaceRun* first = runs.Runs().data() + line.firstRun;
    const TVorReplaceRun* last = first + line.runCount;
    // Offsets in the old text, when the runs allow one pass.
    bool forwards = true;
    bool backwards = true;
    {
        int64_t shift = 0;
        int64_t end = 0;  // forwards: where the previous run ended in the old text
        int64_t start = static_cast<int64_t>(old.size());  // backwards: where it began
        for (const TVorReplaceRun* r = first; r != last; ++r) {
            const int64_t at = static_cast<int64_t>(r->bytePos) - 1;
            if (at - shift < end) forwards = false;
            end = at - shift + r->length;
            shift += static_cast<int64_t>(r->textLength) - r->length;
            if (at + r->length > start) backwards = false;
            start = at;
        }
    }
    std::string changed;
    if (forwards || backwards) {
        int64_t size = static_cast<int64_t>(old.size());
        for (const TVorReplaceRun* r = first; r != last; ++r) size += static_cast<int64_t>(r->textLength) - r->length;
        changed.reserve(static_cast<size_t>(std::max<int64_t>(size, 0)));
        size_t copied = 0;
        int64_t shift = 0;
        const auto take = [&](const TVorReplaceRun& r, size_t at) {
            changed.append(old.substr(copied, at - copied));
            changed.append(runs.TextOf(r));
            copied = at + static_cast<size_t>(r.length);
        };
        if (forwards) {
            for (const TVorReplaceRun* r = first; r != last; ++r) {
                const auto at = static_cast<size_t>(static_cast<int64_t>(r->bytePos) - 1 - shift);
                removed.append(old.substr(at, static_cast<size_t>(r->length)));
                removedLengths.push_back(static_cast<uint32_t>(r->length));
                take(*r, at);
                shift += static_cast<int64_t>(r->textLength) - r->length;
            }
        } else {
            for (const TVorReplaceRun* r = first; r != last; ++r) {
                removed.append(old.substr(static_cast<size_t>(r->bytePos) - 1, static_cast<size_t>(r->length)));
                removedLengths.push_back(static_cast<uint32_t>(r->length));
            }
            for (const TVorReplaceRun* r = last; r != first;) {
                --r;
                take(*r, static_cast<size_t>(r->bytePos) - 1);
            }
        }
        changed.append(old.substr(copied));
        return changed;
    }
    changed.assign(old);
    for (const TVorReplaceRun* r = first; r != last; ++r) {
        const auto at = static_cast<size_t>(r->bytePos) - 1;
        removed.append(changed, at, static_cast<size_t>(r->length));
        removedLengths.push_back(static_cast<uint32_t>(r->length));
        changed.replace(at, static_cast<size_t>(r->length), runs.TextOf(*r));
    }
    return changed;
}

}  // namespace

void TVorEditStringList::SendRunEdits(std::shared_ptr<const TVorReplaceRuns> runs) {
    if (ignoreCounts_[static_cast<size_t>(ReasonIndex(nrLineEdit))] > 0) return;
    TVorFirstError failure;
    failure.Run([&] { SendCachedNotify(); });
    failure.Run([&] {
        HoldCall([this, runs = std::move(runs)] {
            // Each notification is sent also when a handler of one before it
            // throws, as separately held calls would be.
            TVorFirstError each;
            const std::string none;
            std::string text;
            uint64_t textKey = UINT64_MAX;
            for (const TVorReplaceLine& line : runs->Lines()) {
                for (uint32_t i = line.firstRun; i < line.firstRun + line.runCount; ++i) {
                    const TVorReplaceRun& run = runs->Runs()[i];
                    if (run.length > 0)
                        each.Run([&] { editHandlers_.CallNotifyEvents(this, line.lineNo, run.bytePos, -run.length, 0, none); });
                    if (run.textLength == 0) continue;
                    const uint64_t key = (static_cast<uint64_t>(run.textStart) << 32) | run.textLength;
                    if (key != textKey) {
                        text.assign(runs->TextOf(run));
                        textKey = key;
                    }
                    each.Run([&] {
                        editHandlers_.CallNotifyEvents(this, line.lineNo, run.bytePos,
                                                       static_cast<int32_t>(run.textLength), 0, text);
                    });
                }
            }
            each.Rethrow();
        });
    });
    failure.Rethrow();
}

void TVorEditStringList::EditReplaceRuns(const TVorReplaceRuns& runs) { ApplyReplaceRuns(runs, nullptr); }

void TVorEditStringList::UndoReplaceRuns(const TVorReplaceRuns& runs, const std::vector<uint8_t>& flags) {
    if (flags.size() != runs.Lines().size()) throw ERangeError("Range check error: replace run flags");
    ApplyReplaceRuns(runs, &flags);
}

void TVorEditStringList::ApplyReplaceRuns(const TVorReplaceRuns& runs, const std::vector<uint8_t>* restoreFlags) {
    // Checked whole before anything changes.
    if (!runs.LinesInOrder()) throw ERangeError("Range check error: replace runs out of order");
    for (const TVorReplaceLine& line : runs.Lines()) {
        CheckLineNo(line.lineNo);
        if (!runs.FitsLine(line, lines_->LineLength(line.lineNo - 1)))
            throw ERangeError("Range check error: replace run outside its line");
    }
    if (runs.Lines().empty()) return;
    const bool outermost = holdCount_ == 0;
    RunEdit([&] {
        const std::vector<TVorReplaceLine>& lines = runs.Lines();
        TVorEditUndoList& target = *GetCurUndoList();
        const bool replaying = isUndoing_ || isRedoing_;
        // The flags recorded per line (kNoFlags: none), in the order of `lines`.
        std::vector<uint8_t> recorded(lines.size(), TVorEditUndoTxtReplaceRuns::kNoFlags);
        // What each run took, for the opposite runs.
        std::string removed;
        std::vector<uint32_t> removedLengths;
        removedLengths.reserve(runs.Runs().size());
        const TVorEditStringFlags modified{sfModified};
        const TVorEditStringFlags modifiedSaved{sfModified, sfSaved};
        size_t done = 0;  // lines changed
        // Records the opposite of the first `done` lines and queues their
        // notifications; also after a failure, for what was changed.
        const auto finish = [&] {
            if (done == 0) return;
            if (done == lines.size()) {
                // Outside any other change the held call runs before this
                // call returns, while the caller still holds the runs.
                pendingRuns_ = outermost ? std::shared_ptr<const TVorReplaceRuns>(std::shared_ptr<const TVorReplaceRuns>(), &runs)
                                         : std::make_shared<const TVorReplaceRuns>(runs);
            } else {
                auto part = std::make_shared<TVorReplaceRuns>();
                for (size_t k = 0; k < done; ++k) {
                    part->BeginLine(lines[k].lineNo);
                    for (uint32_t i = lines[k].firstRun; i < lines[k].firstRun + lines[k].runCount; ++i)
                        part->AddRun(runs.Runs()[i].bytePos, runs.Runs()[i].length, runs.TextOf(runs.Runs()[i]));
                }
                pendingRuns_ = std::move(part);
            }
            if (target.IsLocked()) {
                // The text item is dropped; the flag items are kept, as
                // MarkModified forces them.
                for (size_t k = 0; k < done; ++k) {
                    if (recorded[k] == TVorEditUndoTxtReplaceRuns::kNoFlags) continue;
                    target.AddChange(std::make_unique<TVorEditUndoMarkModified>(
                                         lines[k].lineNo - 1,
                                         std::make_shared<const std::vector<TVorEditStringFlags>>(
                                             1, TVorEditStringFlags::FromBits(recorded[k]))),
                                     true);
                }
                return;
            }
            // The opposite: lines and runs in reverse order, each putting
            // back what its run took.
            TVorReplaceRuns inverse;
            inverse.Reserve(done, removedLengths.size(), std::min<size_t>(removed.size(), 64));
            std::vector<uint8_t> inverseFlags;
            inverseFlags.reserve(done);
            size_t removedEnd = removed.size();
            size_t taken = removedLengths.size();
            for (size_t k = done; k-- > 0;) {
                const TVorReplaceLine& line = lines[k];
                inverse.BeginLine(line.lineNo);
                inverseFlags.push_back(recorded[k]);
                for (uint32_t i = line.firstRun + line.runCount; i-- > line.firstRun;) {
                    const TVorReplaceRun& run = runs.Runs()[i];
                    const uint32_t length = removedLengths[--taken];
                    removedEnd -= length;
                    inverse.AddRun(run.bytePos, static_cast<int32_t>(run.textLength),
                                   std::string_view(removed).substr(removedEnd, length));
                }
            }
            inverse.ShrinkToFit();
            AddUndo(std::make_unique<TVorEditUndoTxtReplaceRuns>(std::move(inverse), std::move(inverseFlags)));
        };
        try {
            for (; done < lines.size(); ++done) {
                const TVorReplaceLine& line = lines[done];
                const int32_t index = line.lineNo - 1;
                const size_t removedBefore = removed.size();
                const size_t lengthsBefore = removedLengths.size();
                const std::string changed = BuildReplacedLine(lines_->LineText(index), runs, line, removed, removedLengths);
                try {
                    PutString(index, changed);
                } catch (...) {
                    removed.resize(removedBefore);
                    removedLengths.resize(lengthsBefore);
                    throw;
                }
                const TVorEditStringFlags flags = lines_->LineFlags(index);
                const TVorEditStringFlags present = flags.Contains(sfSaved)      ? modifiedSaved
                                                    : flags.Contains(sfModified) ? modified
                                                                                 : TVorEditStringFlags();
                if (restoreFlags != nullptr) {
                    // As a flag item of the line would put them back: it
                    // comes after the line's other runs are undone (after its
                    // first run is redone), where the list may already hold
                    // a change.
                    const uint8_t put = (*restoreFlags)[done];
                    if (put != TVorEditUndoTxtReplaceRuns::kNoFlags) {
                        const bool afterChange = done > 0 || !isUndoing_ || line.runCount >= 2;
                        int32_t real = target.RealCount();
                        if (afterChange && target.BlockCount() > 0) real = target.GroupCount() + 1;
                        const bool savedOutOfReach = target.SavedMarkerExists() && real != target.SavedMarker();
                        TVorEditStringFlags value = TVorEditStringFlags::FromBits(put);
                        if (savedOutOfReach && value.Contains(sfSaved)) value = modified;
                        recorded[done] = static_cast<uint8_t>(present.Bits());
                        lines_->SetLineFlags(index, value);
                    }
                } else if (!replaying) {
                    // As MarkModified: recorded where it would record an item.
                    if (flags.Contains(sfSaved) || !flags.Contains(sfModified))
                        recorded[done] = static_cast<uint8_t>(present.Bits());
                    lines_->SetLineFlags(index, modified);
                }
            }
        } catch (...) {
            try {
                finish();
            } catch (...) {
                // the change's own error is the one to report
            }
            throw;
        }
        finish();
    });
}

}  // namespace vor
