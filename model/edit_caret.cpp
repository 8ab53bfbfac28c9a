/*
 * Stores a text position in up to three cached forms, converts between them on demand, and layers
 * the placement rules of an editor caret on top. The public setters go through virtual DoSet
 * functions, whose overrides clamp the request, convert it with the lines' column convertor and
 * hand consistent forms back to the base versions. The overrides work between Lock and Unlock, so
 * change handlers run from the outermost Unlock, once the position has settled. Edits reported by
 * the lines enter through the same setters while followEditsCount_ is above zero.
 */
#include "model/edit_caret.h"

#include <algorithm>
#include <limits>

#include "base/count_guard.h"
#include "base/range_error.h"
#include "base/update_scope.h"
#include "model/lines_handlers.h"

namespace vor {

namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// Handlers built from lambdas need a code identity of their own.
const char kViewMappingTag = 0;
// A handler is built anew for adding and again for removing, and lambdas cannot be compared, so
// the owner and the address of a tag identify it. The two tags must stay separate objects; that
// both hold 0 does not matter.
const char kEditTag = 0;

// a - b, kept inside 32 bits.
int32_t SubClamped(int32_t a, int64_t b) {
    // The subtraction is done in 64 bits so that it cannot wrap before the clamp. Callers also add
    // by passing a negated amount: a = 5 with b = -2 gives 7, and a = kMaxInt with b = -1 stays
    // kMaxInt.
    const int64_t r = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(std::clamp<int64_t>(r, std::numeric_limits<int32_t>::min(), kMaxInt));
}

// Restores an integer on scope exit, also when an exception passes.
class TIntRestore {
public:
    // The initializer list saves the old value before the body overwrites the target. The target
    // is held by reference and must outlive this object.
    TIntRestore(int32_t& target, int32_t value) : target_(target), saved_(target) { target_ = value; }
    ~TIntRestore() { target_ = saved_; }
    TIntRestore(const TIntRestore&) = delete;
    TIntRestore& operator=(const TIntRestore&) = delete;

private:
    int32_t& target_;
    int32_t saved_;
};

// Runs body with the point locked; the lock ends (and the change handlers
// run) in both outcomes.
template <class F>
void RunLocked(TVorEditPointBase& point, F&& body) {
    RunBracketed([&] { point.Lock(); }, [&] { point.Unlock(); }, std::forward<F>(body));
}

// A caret position has three forms (physical, byte, view). Setting one leaves
// the two others stale unless the caller sets them consistently itself.
void StaleUnlessKept(uint32_t flags, bool& other1, bool& other2) {
    if ((flags & cpfKeepForms) == 0) {
        other1 = false;
        other2 = false;
    }
}

// Makes `own` the valid form of the position (line, x), both raised to at
// least 1. A raised coordinate leaves the other forms stale in any case.
void TakeForm(int32_t& line, int32_t& x, uint32_t flags, bool& own, bool& other1, bool& other2) {
    // This test has to come before the raising below, which would hide that a coordinate was out
    // of range. flags is a copy, so the caller's own flags stay as they were.
    if (line < 1 || x < 1) flags &= ~cpfKeepForms;
    StaleUnlessKept(flags, other1, other2);
    own = true;
    line = std::max(line, 1);
    x = std::max(x, 1);
}

// A requested column is held to 2^30. Past the line end every column is one
// byte, while the line itself may have fewer or more cells than bytes, so the
// conversion of a larger column could leave 32 bits; no line that a window
// shows comes near it. A held column leaves the other forms stale.
constexpr int32_t kColumnLimit = 1 << 30;

void LimitRequestedColumn(int32_t& x, uint32_t& flags) {
    if (x <= kColumnLimit) return;
    x = kColumnLimit;
    flags &= ~cpfKeepForms;
}

// Clamps a line into 1..count; a clamped line leaves the other forms stale.
void ClampLine(int32_t& line, int32_t count, uint32_t& flags) {
    if (line < 1 || line > count) {
        line = IntClamp(line, 1, count);
        flags &= ~cpfKeepForms;
    }
}

// Moves a position beyond maxCol back onto it. Past the line end every cell is
// one byte, so the byte column goes back as far.
void LimitToColumn(int32_t maxCol, int32_t& physX, int32_t& byteX, uint32_t& flags) {
    if (physX <= maxCol) return;
    // Example: physX 15, byteX 17 and maxCol 10 give byteX 17 - 5 = 12 and physX 10. byteX must be
    // computed first, because it needs the old physX.
    byteX = SubClamped(byteX, static_cast<int64_t>(physX) - maxCol);
    physX = maxCol;
    flags &= ~cpfKeepForms;
}

}  // namespace

// --- TVorEditPointBase ------------------------------------------------------------

TVorEditPointBase::TVorEditPointBase() = default;

TVorEditPointBase::TVorEditPointBase(TVorEditStrings* lines) : lines_(lines) {}

// By now the derived parts of the object are gone, so a handler can use the sender only as a
// TVorEditPointBase; a virtual call on it reaches the versions of this class.
TVorEditPointBase::~TVorEditPointBase() {
    // Holders drop their pointer to this point; they may unregister while
    // being called.
    freeHandlers_.CallNotifyEvents(this);
}

void TVorEditPointBase::AddChangeHandler(const TVorNotifyEvent& handler) { changeHandlers_.Add(handler); }

void TVorEditPointBase::RemoveChangeHandler(const TVorNotifyEvent& handler) { changeHandlers_.Remove(handler); }

void TVorEditPointBase::AddFreeHandler(const TVorNotifyEvent& handler) { freeHandlers_.Add(handler); }

void TVorEditPointBase::RemoveFreeHandler(const TVorNotifyEvent& handler) { freeHandlers_.Remove(handler); }

void TVorEditPointBase::Lock() {
    // DoLock runs before the count rises, so Locked() is still false inside it, and if it throws,
    // the point stays unlocked.
    if (lockCount_ == 0) DoLock();
    ++lockCount_;
}

void TVorEditPointBase::Unlock() {
    if (lockCount_ <= 0) return;
    // The count drops before DoUnlock runs. A change handler that moves the point therefore opens
    // a lock round of its own, with its own notification.
    --lockCount_;
    if (lockCount_ == 0) DoUnlock();
}

void TVorEditPointBase::SetLines(TVorEditStrings* lines) { lines_ = lines; }

TLineRangeEvent TVorEditPointBase::ViewMappingHandler() {
    return TLineRangeEvent(this, &kViewMappingTag,
                           [this](TVorEditStrings* s, int32_t i, int32_t c) { DoViewMappingChanged(s, i, c); });
}

void TVorEditPointBase::RegisterViewMapping() {
    if (viewMappingRegistered_ || !LinesAcceptHandlers(lines_)) return;
    AddLinesHandler(lines_, nrViewMappingChanged, ViewMappingHandler());
    viewMappingRegistered_ = true;
}

void TVorEditPointBase::UnregisterViewMapping() {
    if (!viewMappingRegistered_) return;
    viewMappingRegistered_ = false;
    // The handler is removed from whatever lines_ points to now, so this has to run before lines_
    // is replaced.
    RemoveLinesHandler(lines_, nrViewMappingChanged, ViewMappingHandler());
}

// --- TVorEditBaseCaret --------------------------------------------------------------

TVorEditBaseCaret::TVorEditBaseCaret() = default;

TVorEditBaseCaret::TVorEditBaseCaret(TVorEditStrings* lines) : TVorEditPointBase(lines) {}

// The registered handler captures this, so it has to come off while the view form it resets still
// exists.
TVorEditBaseCaret::~TVorEditBaseCaret() { UnregisterViewMapping(); }

void TVorEditBaseCaret::DoViewMappingChanged(TVorEditStrings*, int32_t, int32_t) { viewValid_ = false; }

void TVorEditBaseCaret::SetLines(TVorEditStrings* lines) {
    if (lines != lines_) {
        // A view form belongs to the mapping of the old lines.
        UnregisterViewMapping();
        viewValid_ = false;
    }
    TVorEditPointBase::SetLines(lines);
}

// Fills physX_ from the byte form if that is valid, otherwise from the view form, which also
// supplies the line. Without lines a column is the same number in each form and is simply copied.
void TVorEditBaseCaret::ValidatePhysical() {
    if (physValid_) return;
    if (byteValid_) {
        if (lines_ != nullptr) {
            int32_t offset = byteOffset_;
            physX_ = lines_->ColumnConvertor().LogicalToPhysical(line_ - 1, byteX_, offset, ccmDefault, 0);
        } else {
            physX_ = byteX_;
        }
    } else if (viewValid_) {
        const TPoint p = lines_ != nullptr ? lines_->ViewXYToTextXY(viewPos_) : viewPos_;
        physX_ = p.x;
        line_ = p.y;
    }
    // With no form at all (after Invalidate) the stored (1, 1) stands.
    physValid_ = true;
}

void TVorEditBaseCaret::ValidateByte() {
    if (byteValid_) return;
    // A caret that holds just a view form is converted twice, from view to physical and then to
    // byte. The convertor reports the cells left over inside a character through offset, which
    // becomes byteOffset_.
    ValidatePhysical();
    int32_t offset = 0;
    if (lines_ != nullptr) {
        byteX_ = lines_->ColumnConvertor().PhysicalToLogical(line_ - 1, physX_, offset, ccmDefault, 0);
    } else {
        byteX_ = physX_;
    }
    byteOffset_ = offset;
    byteValid_ = true;
}

void TVorEditBaseCaret::ValidateView() {
    if (viewValid_) return;
    const TPoint p = LineCharPos();
    viewPos_ = lines_ != nullptr ? lines_->TextXYToViewXY(p) : p;
    viewValid_ = true;
    // A change of the view mapping makes a cached view form wrong, so the caret listens from the
    // time it holds one. DoViewMappingChanged then drops the form, and the next read derives it
    // again.
    RegisterViewMapping();
}

int32_t TVorEditBaseCaret::BytePos() {
    ValidateByte();
    return byteX_;
}

int32_t TVorEditBaseCaret::BytePosOffset() {
    ValidateByte();
    return byteOffset_;
}

int32_t TVorEditBaseCaret::CharPos() {
    ValidatePhysical();
    return physX_;
}

TPoint TVorEditBaseCaret::LineBytePos() {
    ValidateByte();
    return TPoint{byteX_, line_};
}

TPoint TVorEditBaseCaret::LineCharPos() {
    ValidatePhysical();
    return TPoint{physX_, line_};
}

TPoint TVorEditBaseCaret::ViewedLineCharPos() {
    ValidateView();
    return viewPos_;
}

int32_t TVorEditBaseCaret::ViewedLinePos() {
    ValidateView();
    return viewPos_.y;
}

std::string TVorEditBaseCaret::LineText() {
    if (lines_ == nullptr || line_ < 1 || line_ > lines_->GetCount()) return std::string();
    return lines_->GetString(line_ - 1);
}

// These setters end in virtual functions: on a TVorEditCaret they reach the overrides that clamp,
// round and notify. cpfColumnGiven marks the column as the caller's own wish, which also renews
// the kept column.
void TVorEditBaseCaret::SetBytePos(int32_t x) { DoSetLineBytePos(line_, x, 0, cpfColumnGiven); }

void TVorEditBaseCaret::SetCharPos(int32_t x) { DoSetLineCharPos(line_, x, cpfColumnGiven); }

void TVorEditBaseCaret::SetLineBytePos(TPoint p) { DoSetLineBytePos(p.y, p.x, 0, cpfColumnGiven | cpfLineGiven); }

void TVorEditBaseCaret::SetLineCharPos(TPoint p) { DoSetLineCharPos(p.y, p.x, cpfColumnGiven | cpfLineGiven); }

void TVorEditBaseCaret::SetLinePos(int32_t line) {
    ValidatePhysical();
    // The current column is passed without cpfColumnGiven, which lets TVorEditCaret replace it
    // with the kept column. A caret at column 40 can thus cross a short line and return to column
    // 40.
    DoSetLineCharPos(line, physX_, cpfLineGiven);
}

void TVorEditBaseCaret::SetViewedLineCharPos(TPoint p) { DoSetViewedPos(p.y, p.x, cpfColumnGiven | cpfLineGiven); }

void TVorEditBaseCaret::SetViewedLinePos(int32_t viewLine) {
    ValidateView();
    DoSetViewedPos(viewLine, viewPos_.x, cpfLineGiven);
}

bool TVorEditBaseCaret::IsAtLineChar(TPoint p) { return LineCharPos() == p; }

bool TVorEditBaseCaret::IsAtLineByte(TPoint p, int32_t offset) {
    if (LineBytePos() != p) return false;
    // LineBytePos above has validated the byte form, so byteOffset_ can be read directly.
    return offset < 0 || byteOffset_ == offset;
}

bool TVorEditBaseCaret::IsAtPos(TVorEditBaseCaret& other) {
    // Two places inside one tab share a byte column and differ in the offset, so both are
    // compared. If neither caret holds a byte form, the physical columns decide and no conversion
    // to bytes is needed.
    if (byteValid_ || other.byteValid_) return IsAtLineByte(other.LineBytePos(), other.BytePosOffset());
    return IsAtLineChar(other.LineCharPos());
}

void TVorEditBaseCaret::Invalidate() {
    line_ = 1;
    physX_ = 1;
    byteX_ = 1;
    byteOffset_ = 0;
    physValid_ = false;
    byteValid_ = false;
    viewValid_ = false;
    keptViewPending_ = false;
}

void TVorEditBaseCaret::InvalidateBytePos() {
    // The byte form can be dropped alone only while a physical form remains to derive it from.
    if (physValid_)
        byteValid_ = false;
    else
        Invalidate();
}

void TVorEditBaseCaret::AssignFrom(TVorEditBaseCaret& source) {
    line_ = source.line_;
    physX_ = source.physX_;
    byteX_ = source.byteX_;
    byteOffset_ = source.byteOffset_;
    physValid_ = source.physValid_;
    byteValid_ = source.byteValid_;
    // The view form is not copied; it is derived from the lines when next read. SetLines is
    // virtual, so a derived caret also moves its edit handler to the new lines.
    viewValid_ = false;
    SetLines(source.lines_);
}

void TVorEditBaseCaret::DoSetLineCharPos(int32_t line, int32_t physX, uint32_t flags) {
    // A repeat of the held position returns before TakeForm, so the other cached forms survive.
    // cpfForce gets past this, which is needed when the text under the same numbers has changed.
    if (physX == physX_ && line == line_ && physValid_ && (flags & cpfForce) == 0) return;
    TakeForm(line, physX, flags, physValid_, byteValid_, viewValid_);
    line_ = line;
    physX_ = physX;
}

void TVorEditBaseCaret::DoSetLineBytePos(int32_t line, int32_t byteX, int32_t offset, uint32_t flags) {
    if (byteX == byteX_ && offset == byteOffset_ && line == line_ && byteValid_ && (flags & cpfForce) == 0) return;
    TakeForm(line, byteX, flags, byteValid_, physValid_, viewValid_);
    line_ = line;
    byteX_ = byteX;
    byteOffset_ = offset;
}

void TVorEditBaseCaret::DoSetViewedPos(int32_t viewLine, int32_t viewX, uint32_t flags) {
    // Compared in view coordinates alone, and only while the view form is valid: after a mapping
    // change the same numbers may mean another text position.
    if (viewX == viewPos_.x && viewLine == viewPos_.y && viewValid_ && (flags & cpfForce) == 0) return;
    TakeForm(viewLine, viewX, flags, viewValid_, physValid_, byteValid_);
    viewPos_ = TPoint{viewX, viewLine};
    // The line is always stored: without the other forms it comes from the
    // view mapping when next read.
    if (!physValid_ && !byteValid_) line_ = lines_ != nullptr ? lines_->ViewXYToTextXY(viewPos_).y : viewLine;
    RegisterViewMapping();
}

void TVorEditBaseCaret::SetPosOnEmptyText(int32_t x, uint32_t /*flags*/) {
    // With no text to convert through, column x is the same number in each form, so the three are
    // set together and become valid at once.
    x = std::max(x, 1);
    line_ = 1;
    physX_ = x;
    byteX_ = x;
    byteOffset_ = 0;
    viewPos_ = TPoint{x, 1};
    physValid_ = true;
    byteValid_ = true;
    viewValid_ = true;
    RegisterViewMapping();
}

// --- TVorEditCaret ----------------------------------------------------------------

TVorEditCaret::TVorEditCaret() = default;

// The edit handler calls into this class, so it is removed here, before the base destructors run.
TVorEditCaret::~TVorEditCaret() { UnregisterEditHandler(); }

TLineEditEvent TVorEditCaret::EditHandler() {
    return TLineEditEvent(this, &kEditTag,
                          [this](TVorEditStrings* s, int32_t linePos, int32_t bytePos, int32_t count,
                                 int32_t lineBreakCount, const std::string& text) {
                              DoLinesEdited(s, linePos, bytePos, count, lineBreakCount, text);
                          });
}

void TVorEditCaret::RegisterEditHandler() {
    if (editHandlerRegistered_ || lines_ == nullptr) return;
    AddLinesHandler(lines_, nrLineEdit, EditHandler());
    editHandlerRegistered_ = true;
}

void TVorEditCaret::UnregisterEditHandler() {
    if (!editHandlerRegistered_) return;
    editHandlerRegistered_ = false;
    RemoveLinesHandler(lines_, nrLineEdit, EditHandler());
}

void TVorEditCaret::SetLines(TVorEditStrings* lines) {
    if (lines == lines_) return;
    // The order matters: removal works on lines_, so it must come before the base call that
    // replaces the pointer. While edits are not followed, the new lines get no handler;
    // IncFollowEdits adds it later.
    UnregisterEditHandler();
    TVorEditBaseCaret::SetLines(lines);
    if (followEditsCount_ > 0) RegisterEditHandler();
}

int32_t TVorEditCaret::MaxColumn() const { return onGetMaxColumn_ ? onGetMaxColumn_() : kMaxInt; }

void TVorEditCaret::LimitPastEolToMaxColumn(int32_t lineIndex, int32_t lineEnd, int32_t& physX, int32_t& byteX,
                                            uint32_t& flags) {
    const int32_t maxCol = MaxColumn();
    // Both columns are left alone while the physical one is within the limit. Otherwise the result
    // depends on whether the limit lies past the text or inside it.
    if (physX <= maxCol) return;
    TVorLogicalPhysicalConvertor& conv = lines_->ColumnConvertor();
    int32_t offset = 0;
    const int32_t endPhysX = conv.LogicalToPhysical(lineIndex, lineEnd, offset, ccmDefault, 0);
    // Example: a text that ends before cell 21 and a limit of 30 take the first branch, where a
    // caret at cell 35 goes back five cells and five bytes. A limit of 15 lies inside the text and
    // needs the conversion below.
    if (maxCol >= endPhysX) {
        // Past the line end every cell is one byte.
        LimitToColumn(maxCol, physX, byteX, flags);
        return;
    }
    // The limit lies inside the text, where cells are not bytes: the caret
    // goes to the start of the character under the limit (never inside a
    // multi-byte character).
    offset = 0;
    // Rounds to the start whatever adjustLockCount_ says, because rounding to the end could pass
    // the limit. With a two-cell character on cells 10 and 11 and a limit of 11, the start gives
    // 10 while the end would give 12.
    byteX = conv.PhysicalToLogical(lineIndex, std::max(maxCol, 1), offset, ccmDefault, lpfRoundToStart);
    offset = 0;
    physX = conv.LogicalToPhysical(lineIndex, byteX, offset, ccmDefault, 0);
    flags &= ~cpfKeepForms;
}

// Chooses the side to which a column inside a character moves. MoveHoriz raises the count for
// steps to the right, so that the caret gets past a character instead of falling back to its
// start.
uint32_t TVorEditCaret::RoundingFlag() const { return adjustLockCount_ > 0 ? lpfRoundToEnd : lpfRoundToStart; }

bool TVorEditCaret::IsTabAt(const std::string& text, int32_t byteX) const {
    // Byte columns count from 1, so column b is text[b - 1]. A column outside the text is answered
    // with false, which callers use at the line end.
    return byteX >= 1 && static_cast<size_t>(byteX) <= text.size() && text[static_cast<size_t>(byteX - 1)] == '\t';
}

void TVorEditCaret::SetAllowPastEOL(bool value) {
    if (value == allowPastEOL_) return;
    allowPastEOL_ = value;
    if (!value) {
        ValidatePhysical();
        // The position itself is unchanged, so cpfForce is needed to have it checked again under
        // the new rule. Without cpfColumnGiven a kept column is used as the request and is not
        // renewed.
        DoSetLineCharPos(line_, physX_, cpfForce);
    }
}

void TVorEditCaret::SetKeepCaretX(bool value) {
    // Only switching it on takes the current column: the editor sets the
    // switch again whenever its options change, and that must not lose the
    // column a vertical move is heading for.
    if (value == keepCaretX_) return;
    keepCaretX_ = value;
    if (value) {
        ValidatePhysical();
        StoreKeepX();
    }
}

void TVorEditCaret::SetSkipTabs(bool value) {
    skipTabs_ = value;
    if (value) {
        // AlignToCharacter writes the position directly and notifies nobody; the lock around it
        // makes DoUnlock compare old and new and report the move.
        RunLocked(*this, [&] { AlignToCharacter(); });
    }
}

void TVorEditCaret::IncFollowEdits() {
    ++followEditsCount_;
    if (lines_ != nullptr) RegisterEditHandler();
    // Edits are applied to byte columns. A byte form derived after a change would be measured
    // against the new text, so it is made valid as soon as following begins.
    if (followEditsCount_ == 1) ValidateByte();
}

// The handler stays registered; DoLinesEdited returns at once while the count is not above zero.
void TVorEditCaret::DecFollowEdits() { --followEditsCount_; }

void TVorEditCaret::MarkTouched() {
    touched_ = true;
    // Outside a lock, a leftover forced change is cleared, so that it does not carry over to a
    // later round.
    if (!Locked()) forcedChange_ = false;
}

void TVorEditCaret::ForceChangeNotify(bool touch) {
    // MarkTouched goes first, since outside a lock it clears forcedChange_. DoLock clears the flag
    // too, so a request counts only when made inside a lock.
    if (touch) MarkTouched();
    forcedChange_ = true;
}

// Remembers the current column for later vertical moves. Inside a lock the view column is left
// pending and DoUnlock reads it once, so that a series of moves does not convert to view
// coordinates each time.
void TVorEditCaret::StoreKeepX() {
    if (keepCaretX_) {
        keptPhysX_ = CharPos();
        if (Locked()) {
            keptViewPending_ = true;
        } else {
            keptViewPending_ = false;
            keptViewX_ = ViewedLineCharPos().x;
        }
    } else {
        keptViewPending_ = false;
    }
}

void TVorEditCaret::DoLock() {
    forcedChange_ = false;
    // With no form held, validation is skipped and physValid_ stays false. A setter called in this
    // lock with (1, 1) is then processed in full and not taken for a repeat.
    if (byteValid_ || viewValid_) ValidatePhysical();
    oldLine_ = line_;
    oldPhysX_ = physX_;
}

void TVorEditCaret::DoUnlock() {
    // The setters raise forcedChange_ on every call, even when nothing moves. It leads to a
    // notification only if MarkTouched was called as well; otherwise the comparison of positions
    // decides.
    if (!touched_) forcedChange_ = false;
    touched_ = false;
    ValidatePhysical();
    if (keptViewPending_) {
        keptViewPending_ = false;
        keptViewX_ = ViewedLineCharPos().x;
    }
    // Only the positions at the first Lock and the last Unlock are compared: a caret that moves
    // from column 5 to 9 and back within one lock reports nothing, unless a change is forced.
    const bool changed = physX_ != oldPhysX_ || line_ != oldLine_ || forcedChange_;
    // The handlers read the old position; it becomes the current one in
    // both outcomes.
    const auto settle = [this] {
        forcedChange_ = false;
        oldLine_ = line_;
        oldPhysX_ = physX_;
    };
    if (changed) {
        try {
            CallChangeHandlers();
        } catch (...) {
            settle();
            throw;
        }
    }
    settle();
}

TPoint TVorEditCaret::OldLineBytePos() {
    if (lines_ == nullptr) return OldLineCharPos();
    // The old position is kept in physical form, so this converts it through the lines as they are
    // now. After an edit the result refers to the new text.
    return lines_->PhysicalToLogicalPos(OldLineCharPos());
}

bool TVorEditCaret::WasAtLineByte(TPoint p) {
    // Comparing the line first saves the conversion when it already differs.
    if (oldLine_ != p.y) return false;
    return OldLineBytePos().x == p.x;
}

void TVorEditCaret::AssignFrom(TVorEditBaseCaret& source) {
    // The position before the assignment becomes the old one. No lock is taken here, so the
    // assignment itself runs no change handlers. Tab skipping and the counters keep this caret's
    // own values.
    oldLine_ = line_;
    oldPhysX_ = physX_;
    TVorEditBaseCaret::AssignFrom(source);
    if (auto* caret = dynamic_cast<TVorEditCaret*>(&source)) {
        onGetMaxColumn_ = caret->onGetMaxColumn_;
        allowPastEOL_ = caret->allowPastEOL_;
        keepCaretX_ = caret->keepCaretX_;
        keptPhysX_ = caret->keptPhysX_;
        keptViewX_ = caret->keptViewX_;
    } else {
        AlignToCharacter();
        keptPhysX_ = CharPos();
    }
}

void TVorEditCaret::SetPosOnEmptyText(int32_t x, uint32_t flags) {
    // Without lines any column above 1 is past the line end, so it needs that permission and is
    // held to the largest column. Values below 1 pass through and are raised to 1 by the base
    // version.
    const int32_t limit = (x >= 2 && PastEolAllowed()) ? MaxColumn() : 1;
    x = std::min(x, limit);
    TVorEditBaseCaret::SetPosOnEmptyText(x, flags);
    if ((flags & cpfColumnGiven) != 0) {
        keptPhysX_ = physX_;
        keptViewX_ = viewPos_.x;
        keptViewPending_ = false;
    }
}

void TVorEditCaret::DoSetLineCharPos(int32_t line, int32_t physX, uint32_t flags) {
    // The kept column replaces the passed one before the comparison below, so a vertical move is
    // judged by the column it is heading for.
    if ((flags & cpfColumnGiven) == 0 && keepCaretX_) physX = keptPhysX_;
    RunLocked(*this, [&] {
        forcedChange_ = true;
        if (physX == physX_ && line == line_ && physValid_ && (flags & cpfForce) == 0) {
            StaleUnlessKept(flags, byteValid_, viewValid_);
            return;
        }
        LimitRequestedColumn(physX, flags);
        const int32_t count = LineCount();
        ClampLine(line, count, flags);
        if (count == 0) {
            SetPosOnEmptyText(physX, flags);
            return;
        }
        TVorLogicalPhysicalConvertor& conv = lines_->ColumnConvertor();
        int32_t offset = 0;
        int32_t byteX = conv.PhysicalToLogical(line - 1, physX, offset, ccmDefault, RoundingFlag());
        // The convertor is asked about the conversion just made, so these reads must come before
        // another conversion. The rounded byteX is tested for a tab; inside one, the unrounded
        // byte column and the offset are taken and physX stays as requested.
        offset = conv.UnroundedOffset();
        const std::string text = lines_->GetString(line - 1);
        if (offset > 0 && !skipTabs_ && IsTabAt(text, byteX)) {
            // The caret stands inside the tab.
            byteX = conv.UnroundedByteColumn();
        } else {
            physX = conv.AdjustedPhysColumn();
            offset = 0;
        }
        const int32_t lineEnd = CheckedNarrow<int32_t>(text.size() + 1);
        if (byteX > lineEnd) {
            if (PastEolAllowed()) {
                LimitPastEolToMaxColumn(line - 1, lineEnd, physX, byteX, flags);
            } else {
                // physX goes back by the bytes beyond the end, since cells past the text are one
                // byte wide. For a text of one character with two bytes and one cell, lineEnd is
                // 3; a request for cell 5 gives byte 6, and physX becomes 5 - 3 = 2, right after
                // the character.
                physX = SubClamped(physX, static_cast<int64_t>(byteX) - lineEnd);
                byteX = lineEnd;
                flags &= ~cpfKeepForms;
            }
        }
        if (physX < 1) {
            physX = 1;
            flags &= ~cpfKeepForms;
        }
        // The first call may drop the other forms; the second adds the matching byte form and
        // keeps the physical one. Swapped, the physical call could make the new byte form stale
        // again.
        TVorEditBaseCaret::DoSetLineCharPos(line, physX, flags);
        TVorEditBaseCaret::DoSetLineBytePos(line, byteX, offset, cpfColumnGiven | cpfKeepForms);
        if ((flags & cpfColumnGiven) != 0) StoreKeepX();
    });
}

void TVorEditCaret::DoSetLineBytePos(int32_t line, int32_t byteX, int32_t offset, uint32_t flags) {
    if ((flags & cpfColumnGiven) == 0 && keepCaretX_) {
        // The kept column is a physical one, so the move is handed to the physical setter.
        // cpfKeepForms is removed because the byte column given here no longer applies.
        DoSetLineCharPos(line, keptPhysX_, flags & ~cpfKeepForms);
        return;
    }
    RunLocked(*this, [&] {
        forcedChange_ = true;
        if (byteX == byteX_ && offset == byteOffset_ && line == line_ && byteValid_ && (flags & cpfForce) == 0) {
            StaleUnlessKept(flags, physValid_, viewValid_);
            return;
        }
        LimitRequestedColumn(byteX, flags);
        const int32_t count = LineCount();
        ClampLine(line, count, flags);
        if (count == 0) {
            SetPosOnEmptyText(byteX, flags);
            return;
        }
        const std::string text = lines_->GetString(line - 1);
        const int32_t lineEnd = CheckedNarrow<int32_t>(text.size() + 1);
        if (byteX > lineEnd) {
            if (!PastEolAllowed()) {
                byteX = lineEnd;
                flags &= ~cpfKeepForms;
            }
            // An offset has a meaning only inside a tab, so it is dropped past the line end, on
            // other characters and when tabs are skipped.
            offset = 0;
        } else if (offset > 0 && (skipTabs_ || !IsTabAt(text, byteX))) {
            offset = 0;
        }
        if (offset < 0) offset = 0;
        TVorLogicalPhysicalConvertor& conv = lines_->ColumnConvertor();
        int32_t physX = conv.LogicalToPhysical(line - 1, byteX, offset, ccmDefault, RoundingFlag());
        // A byte column inside a multi-byte character has been rounded by the conversion, so the
        // adjusted value is read back before it is stored.
        byteX = conv.AdjustedByteColumn();
        if (byteX > lineEnd) LimitPastEolToMaxColumn(line - 1, lineEnd, physX, byteX, flags);
        if (byteX < 1) {
            byteX = 1;
            flags &= ~cpfKeepForms;
        }
        // Same order as in DoSetLineCharPos, with the roles exchanged: the form that was asked for
        // goes first, then the derived one with cpfKeepForms.
        TVorEditBaseCaret::DoSetLineBytePos(line, byteX, offset, flags);
        TVorEditBaseCaret::DoSetLineCharPos(line, physX, cpfColumnGiven | cpfKeepForms);
        if ((flags & cpfColumnGiven) != 0) StoreKeepX();
    });
}

void TVorEditCaret::DoSetViewedPos(int32_t viewLine, int32_t viewX, uint32_t flags) {
    if ((flags & cpfColumnGiven) == 0 && keepCaretX_) viewX = keptViewX_;
    RunLocked(*this, [&] {
        forcedChange_ = true;
        if (viewX == viewPos_.x && viewLine == viewPos_.y && viewValid_ && (flags & cpfForce) == 0) {
            StaleUnlessKept(flags, physValid_, byteValid_);
            return;
        }
        LimitRequestedColumn(viewX, flags);
        const int32_t viewCount = lines_ != nullptr ? lines_->GetViewedCount() : 0;
        // viewLine is clamped against the viewed lines, whose count can be smaller than that of
        // the text lines when some are folded.
        ClampLine(viewLine, viewCount, flags);
        if (viewCount == 0 || LineCount() == 0) {
            SetPosOnEmptyText(viewX, flags);
            return;
        }
        TVorViewPointInfo info;
        uint32_t infoFlags = vpfTextPoint | vpfByteColumn | vpfLineEnd | vpfByteColumnAlt;
        if (adjustLockCount_ > 0) infoFlags |= vpfRoundToCharEnd;
        lines_->GetViewPointInfo(TPoint{viewX, viewLine}, infoFlags, info);
        int32_t offset = info.ByteOffset;
        if (offset != 0) {
            const std::string text = lines_->GetString(info.ByteLine - 1);
            if (!skipTabs_ && IsTabAt(text, info.ByteCol)) {
                // stays inside the tab
            } else {
                offset = 0;
                // The point lies inside a character, so both columns go back by the same shift to
                // leave it.
                info.ViewPhysCol = SubClamped(info.ViewPhysCol, info.PhysShift);
                info.TextPhysCol = SubClamped(info.TextPhysCol, info.PhysShift);
                // Going back would leave the columns of this view row on the left. The caret takes
                // the next byte column instead, and the view column moves by the same distance as
                // the text column.
                if (info.ViewPhysCol < info.FirstViewCol) {
                    ++info.ByteCol;
                    int32_t zero = 0;
                    const int32_t textX =
                        lines_->ColumnConvertor().LogicalToPhysical(info.ByteLine - 1, info.ByteCol, zero, ccmDefault, 0);
                    info.ViewPhysCol = SubClamped(info.ViewPhysCol, static_cast<int64_t>(info.TextPhysCol) - textX);
                    info.TextPhysCol = textX;
                }
            }
        }
        if (info.ByteCol > info.LineEndByteCol && PastEolAllowed()) {
            const int32_t textPhysX = info.TextPhysCol;
            LimitPastEolToMaxColumn(info.ByteLine - 1, info.LineEndByteCol, info.TextPhysCol, info.ByteCol, flags);
            // The view column goes back as far as the text column did. Text column 100 held to 80
            // with view column 40 gives 40 - (100 - 80) = 20.
            info.ViewPhysCol = SubClamped(info.ViewPhysCol, static_cast<int64_t>(textPhysX) - info.TextPhysCol);
        } else if (info.ByteCol > info.LineEndByteCol) {
            const int64_t d = static_cast<int64_t>(info.ByteCol) - info.LineEndByteCol;
            if (d > 0) {
                info.ViewPhysCol = SubClamped(info.ViewPhysCol, d);
                info.ByteCol = SubClamped(info.ByteCol, d);
                info.TextPhysCol = SubClamped(info.TextPhysCol, d);
                flags &= ~cpfKeepForms;
            }
        }
        if (viewX < 1) flags &= ~cpfKeepForms;
        // The three forms are stored in turn. The later calls carry cpfKeepForms so that they do
        // not undo the earlier ones, and the view form is held as well at the end.
        TVorEditBaseCaret::DoSetLineCharPos(info.TextLine, info.TextPhysCol, flags);
        TVorEditBaseCaret::DoSetLineBytePos(info.ByteLine, info.ByteCol, offset, cpfColumnGiven | cpfKeepForms);
        TVorEditBaseCaret::DoSetViewedPos(info.ViewLine, info.ViewPhysCol, flags | cpfKeepForms);
        if ((flags & cpfColumnGiven) != 0) StoreKeepX();
    });
}

// Walks over a copy of the line's text with a byte column and a tab offset, then places the caret
// once, so handlers see a single move. A count of 0 takes the leftward path with no steps and
// returns true.
bool TVorEditCaret::MoveHoriz(int32_t count) {
    const std::string text = LineText();
    ValidateByte();
    const int32_t len = CheckedNarrow<int32_t>(text.size());
    if (lines_ != nullptr)
        lines_->GetPhysicalCharWidthsOfText(widths_, text.data(), len, line_ - 1);
    else
        widths_.assign(text.size(), 1);
    // Cells of the tab at byte column b that the caret can still step into.
    auto room = [&](int32_t b) -> int32_t {
        // A tab of 4 cells has room 3: moving right through it passes offsets 1, 2 and 3 and
        // leaves it with the fourth step.
        if (skipTabs_ || !IsTabAt(text, b)) return 0;
        return std::max(0, WidthCells(widths_[static_cast<size_t>(b - 1)]) - 1);
    };
    const bool pastEol = PastEolAllowed();
    int32_t bx = byteX_;
    int32_t offset = byteOffset_;
    if (count > 0) {
        int32_t r = room(bx);
        int32_t done = 0;
        while (done < count) {
            if (offset < r) {
                ++offset;
            } else if (bx > len) {
                if (!pastEol) break;
                // Beyond the end every step is one byte: take the rest at once.
                const int64_t target = static_cast<int64_t>(bx) + (count - done);
                bx = static_cast<int32_t>(std::min<int64_t>(target, kMaxInt));
                done = count;
                break;
            } else {
                // Character stepping always allows the line end: whether
                // the caret may go on past it is decided above.
                bx = lines_ != nullptr ? lines_->BytePosAddChars(text, bx, 1, true) : bx + 1;
                offset = 0;
                r = room(bx);
            }
            ++done;
        }
        const int32_t wanted = bx;
        {
            // While the count is raised, the setter rounds to the end of a character. The inner
            // scope ends that before the result is read.
            TVorCountGuard roundToEnd(adjustLockCount_);
            DoSetLineBytePos(line_, bx, offset, cpfForce | cpfColumnGiven);
        }
        // The setter may hold the caret to the largest column. Ending short of the wanted byte
        // column then counts as a step not made.
        return done == count && BytePos() >= wanted;
    }
    // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart.
    const int64_t steps = -static_cast<int64_t>(count);
    int64_t done = 0;
    while (done < steps) {
        if (offset > 0) {
            --offset;
        } else if (bx <= 1) {
            break;
        } else {
            bx = lines_ != nullptr ? lines_->BytePosAddChars(text, bx, -1, true) : bx - 1;
            // A tab entered from the right starts at its last cell: with 4 cells the offset is 3
            // and further steps take it down to 0.
            offset = room(bx);
        }
        ++done;
    }
    {
        // Set to 0 rather than lowered, so that a move left rounds to the start even when a caller
        // holds the adjust lock.
        TIntRestore noAdjust(adjustLockCount_, 0);
        DoSetLineBytePos(line_, bx, offset, cpfForce | cpfColumnGiven);
    }
    return done == steps;
}

void TVorEditCaret::AlignToCharacter() {
    ValidatePhysical();
    const uint8_t* widths = nullptr;
    int32_t n = 0;
    const std::string text = LineText();
    TVorLogicalPhysicalConvertor* conv = lines_ != nullptr ? &lines_->ColumnConvertor() : nullptr;
    // The widths held by the convertor are reused if they belong to this line and their count
    // matches the text length. Otherwise they are computed into widths_.
    if (conv != nullptr && conv->CurrentLine() == line_ - 1 && conv->CurrentWidthCount() == static_cast<int32_t>(text.size())) {
        widths = conv->CurrentWidths();
        n = conv->CurrentWidthCount();
    } else if (lines_ != nullptr) {
        n = CheckedNarrow<int32_t>(text.size());
        lines_->GetPhysicalCharWidthsOfText(widths_, text.data(), n, line_ - 1);
        widths = widths_.data();
    }
    int64_t col = 1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t w = WidthCells(widths[i]);
        // Bytes that take no cells are passed over, so the caret is aligned only to bytes that
        // start a cell.
        if (w == 0) continue;
        if (physX_ == col) return;
        // Example: a two-cell character starts at column 3 and physX_ is 4. The caret goes to 3,
        // or to 5 while adjustLockCount_ is above 0. A column past the text matches no character
        // and stays as it is.
        if (physX_ < col + w) {
            if (text[static_cast<size_t>(i)] == '\t' && !skipTabs_) return;
            const int32_t target = static_cast<int32_t>(adjustLockCount_ > 0 ? col + w : col);
            if (target != physX_) {
                physX_ = target;
                byteValid_ = false;
                viewValid_ = false;
            }
            return;
        }
        col += w;
    }
}

void TVorEditCaret::DoLinesEdited(TVorEditStrings*, int32_t linePos, int32_t bytePos, int32_t count,
                                  int32_t lineBreakCount, const std::string&) {
    if (followEditsCount_ <= 0) return;
    // An edit without line breaks touches only its own line. With breaks, a caret on a later line
    // has to shift too.
    if (lineBreakCount == 0 && line_ != linePos) return;
    // The caret follows the text even past the line end.
    TVorCountGuard pastEol(allowPastEolCount_);
    ValidateByte();
    int32_t newLine = line_;
    int32_t newX = byteX_;
    if (lineBreakCount < 0) {
        if (linePos < line_) {
            newLine = std::max(linePos, SubClamped(line_, -static_cast<int64_t>(lineBreakCount)));
            if (newLine == linePos) newX = SubClamped(newX, 1 - static_cast<int64_t>(bytePos));
        }
    } else if (lineBreakCount > 0) {
        if (linePos == line_ && bytePos <= byteX_) {
            // Split line: a break at byte 4 takes a caret at byte 6 to byte 3 of the new line. A
            // caret exactly at the break moves along to byte 1, while one before it stays.
            newX = SubClamped(byteX_, static_cast<int64_t>(bytePos) - 1);
            newLine = SubClamped(line_, -static_cast<int64_t>(lineBreakCount));
        } else if (linePos < line_) {
            newLine = SubClamped(line_, -static_cast<int64_t>(lineBreakCount));
        }
    } else if (count != 0 && bytePos <= byteX_) {
        // A positive count inserts and a negative one deletes. Deleting 3 bytes at byte 4 with the
        // caret at 5 would give 2; the maximum holds it at 4, where the deletion began.
        newX = std::max(bytePos, SubClamped(byteX_, -static_cast<int64_t>(count)));
    }
    // cpfForce is needed because the text may have changed even if the numbers are equal. The old
    // offset is passed on, and the setter drops it unless the caret still stands on a tab.
    DoSetLineBytePos(newLine, newX, byteOffset_, cpfForce | cpfColumnGiven | cpfLineGiven);
}

}  // namespace vor
