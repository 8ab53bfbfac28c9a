/*
 * Keeps a selection as two byte points, start_ and end_, in either order, and reads, replaces or
 * converts the text between them in normal, line or column mode. Caret moves and line edits arrive
 * through registered handlers, which shift, extend or collapse the points. A replacement deletes
 * the selected text, inserts the new text at internalCaret_ and then moves the real caret there;
 * settingText_ is on meanwhile, so that these edits don't shift the points too. internalCaret_ is
 * also the scratch object for column conversions, so a helper that converts a column may move it.
 */
#include "model/edit_selection.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/debug_log.h"
#include "base/range_error.h"
#include "base/update_scope.h"
#include "model/lines_handlers.h"
#include "text/line_limit.h"

namespace vor {

namespace {

// The addresses of these two constants, not their values, tell the caret's change handler and free
// handler apart, so they must remain two separate objects.
const char kCaretTag = 0;
const char kCaretFreeTag = 0;

constexpr TPoint kNoPoint{-1, -1};

// A strict order: equal points give false, so an empty selection counts as forward.
bool Before(TPoint a, TPoint b) { return ComparePoints(a, b) > 0; }

// One piece of a text to paste and whether a line break followed it.
struct TPiece {
    // A view into the text that was split, which must outlive the piece. DeleteSelected also
    // subtracts the data pointers to get the piece's offset.
    std::string_view text;
    bool breakFollows = false;
};

// Where the line break that starts at text[e] ends. In streams a CR, then an
// LF, form one break (CR LF, CR or LF; LF CR is two breaks).
size_t StreamBreakEnd(std::string_view text, size_t e) {
    // The order of the tests matters: for CR LF both pass and e advances by 2, for LF CR just the
    // second passes and the CR starts the next break. If e isn't at a break it comes back
    // unchanged.
    if (e < text.size() && text[e] == '\r') ++e;
    if (e < text.size() && text[e] == '\n') ++e;
    return e;
}

// Column pastes: CR LF and LF CR are one break, CR CR and LF LF two.
size_t ColumnBreakEnd(std::string_view text, size_t e) {
    // The caller must pass the position of a CR or LF, because text[e] is read before any bounds
    // test.
    const char first = text[e];
    ++e;
    if (e < text.size() && (text[e] == '\r' || text[e] == '\n') && text[e] != first) ++e;
    return e;
}

// Pieces end at CR, LF or the end; breakEnd says how far the break after a
// piece reaches. The last piece is what follows the last break (possibly
// empty).
std::vector<TPiece> SplitPieces(std::string_view text, size_t (*breakEnd)(std::string_view, size_t)) {
    // "a\r\nb\n" gives "a", "b" and an empty last piece. Empty text gives one empty piece, so
    // callers may use the first and last piece without a test.
    std::vector<TPiece> pieces;
    // Room for one piece per LF (and the last one) at once: a large paste
    // grows the array no more than a few times.
    pieces.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // The next CR and the next LF at or after a position, each found with
    // memchr and looked up again only once passed.
    const auto next = [&](char c, size_t from) {
        const void* p = from < text.size() ? std::memchr(text.data() + from, c, text.size() - from) : nullptr;
        return p != nullptr ? static_cast<size_t>(static_cast<const char*>(p) - text.data()) : text.size();
    };
    // text.size() stands for not found. As pos can't exceed it, a byte that no longer occurs isn't
    // searched for again.
    size_t nextCr = next('\r', 0);
    size_t nextLf = next('\n', 0);
    size_t pos = 0;
    while (true) {
        if (nextCr < pos) nextCr = next('\r', pos);
        if (nextLf < pos) nextLf = next('\n', pos);
        const size_t e = std::min(nextCr, nextLf);
        TPiece piece{text.substr(pos, e - pos), false};
        if (e >= text.size()) {
            pieces.push_back(piece);
            break;
        }
        piece.breakFollows = true;
        pieces.push_back(piece);
        pos = breakEnd(text, e);
    }
    return pieces;
}

// Appends the bytes [from, to) of a line (1-based columns) to out; columns
// beyond the line's end are spaces.
void AppendPadded(std::string& out, const char* chars, int32_t len, int32_t from, int32_t to) {
    // With len 5, from 3 and to 8, bytes 3 to 5 are copied and two spaces follow, so exactly to -
    // from bytes are added.
    if (to <= from) return;
    const int32_t realEnd = std::min(to, len + 1);
    if (from < realEnd) out.append(chars + (from - 1), static_cast<size_t>(realEnd - from));
    const int32_t padFrom = std::max(from, len + 1);
    if (to > padFrom) out.append(static_cast<size_t>(to - padFrom), ' ');
}

}  // namespace

TVorEditSelection::TVorEditSelection(TVorEditStrings* lines, bool followEdits)
    : TVorEditPointBase(lines), internalCaret_(std::make_unique<TVorEditBaseCaret>(lines)),
      followEdits_(followEdits) {
    if (followEdits_) RegisterLineHandlers();
}

TVorEditSelection::~TVorEditSelection() {
    // Nothing may notify this selection once it is gone.
    SetCaret(nullptr);
    UnregisterLineHandlers();
    UnregisterViewMapping();
}

// The flag keeps a second call from adding the handlers twice. A null line list leaves it off, so
// that SetLines can still register later.
void TVorEditSelection::RegisterLineHandlers() {
    if (lineHandlersRegistered_ || lines_ == nullptr) return;
    AddLinesHandler(lines_, nrLineEdit, TLineEditEvent(this, &TVorEditSelection::DoLinesEdited));
    AddLinesHandler(lines_, nrLineChange, TLineRangeEvent(this, &TVorEditSelection::DoLinesChanged));
    lineHandlersRegistered_ = true;
}

void TVorEditSelection::UnregisterLineHandlers() {
    if (!lineHandlersRegistered_) return;
    lineHandlersRegistered_ = false;
    RemoveLinesHandler(lines_, nrLineEdit, TLineEditEvent(this, &TVorEditSelection::DoLinesEdited));
    RemoveLinesHandler(lines_, nrLineChange, TLineRangeEvent(this, &TVorEditSelection::DoLinesChanged));
}

void TVorEditSelection::SetLines(TVorEditStrings* lines) {
    if (lines == lines_) return;
    // The handlers must come off while lines_ still points to the old list; after the base call
    // they would be looked up in the new one.
    UnregisterLineHandlers();
    UnregisterViewMapping();
    TVorEditPointBase::SetLines(lines);
    internalCaret_->SetLines(lines);
    DropViewCache();
    leftEdge_ = rightEdge_ = -1;
    if (followEdits_) RegisterLineHandlers();
}

// Copies the points as they are, without clamping, invalidating lines or calling change handlers.
// The caret, the selection locks and sticky_ remain this object's own.
void TVorEditSelection::AssignFrom(TVorEditSelection& source) {
    hide_ = source.hide_;
    activeSelectionMode_ = source.activeSelectionMode_;
    selectionMode_ = source.selectionMode_;
    start_ = source.start_;
    end_ = source.end_;
    persistent_ = source.persistent_;
    leftEdge_ = source.leftEdge_;
    rightEdge_ = source.rightEdge_;
    edgesTextStamp_ = source.edgesTextStamp_;
    edgesViewStamp_ = source.edgesViewStamp_;
    storedEnd_ = source.storedEnd_;
    DropViewCache();
}

// The memo is meant for one run of caret changes. A leftover value could make DoCaretChanged take
// a new move for one that is already handled.
void TVorEditSelection::DoLock() { caretMemo_ = kNoPoint; }

void TVorEditSelection::DoUnlock() { caretMemo_ = kNoPoint; }

// --- helpers ------------------------------------------------------------------------

const char* TVorEditSelection::LineChars(int32_t line, int32_t& len) {
    // A line outside the text, or one without bytes, reads as an empty string with len 0, so
    // callers need no null test.
    len = 0;
    if (lines_ == nullptr || line < 1 || line > lines_->GetCount()) return "";
    const char* p = lines_->GetPChar(line - 1, len);
    if (p == nullptr || len < 0) {
        len = 0;
        return "";
    }
    return p;
}

int32_t TVorEditSelection::LineLength(int32_t line) {
    int32_t len = 0;
    LineChars(line, len);
    return len;
}

// The lines are 1-based and may come in either order. A negative last is passed on unswapped, as
// in the (-1, -1) that the mode setters send.
void TVorEditSelection::InvalidateLines(int32_t first, int32_t last) {
    if (!invalidateLines_) return;
    if (first > last && last >= 0) std::swap(first, last);
    invalidateLines_(first, last);
}

// Notes where the caret came from at the time the selection was set. When the caret then reports
// that same move, DoCaretChanged recognises it and leaves the selection as it is.
void TVorEditSelection::RecordCaretMemo() {
    if (caret_ != nullptr) caretMemo_ = caret_->OldLineCharPos();
}

// Takes a byte column that may fall inside a multi-byte character to the column the line list
// gives for that character. A line that doesn't exist gives 1.
int32_t TVorEditSelection::AdjustToCharStart(int32_t line, int32_t column) {
    int32_t result = std::max(column, 1);
    if (lines_ != nullptr && line >= 1 && line <= lines_->GetCount()) {
        int32_t len = 0;
        const char* chars = lines_->GetPChar(line - 1, len);
        const std::string_view text = chars != nullptr && len > 0 ? std::string_view(chars, static_cast<size_t>(len))
                                                                  : std::string_view();
        result = std::max(lines_->BytePosAdjustToChar(text, result, false, false), 1);
    } else {
        result = 1;
    }
    if (result != column && column >= 1)
        // The debug line is kept letter for letter (two spaces before Line=).
        VorDebugLn("Selection needed byte adjustment  Line=" + std::to_string(line) +
                   " BytePos=" + std::to_string(column) + " Result=" + std::to_string(result));
    return result;
}

// The line is clamped first, because the column limit depends on its length: 10 bytes allow
// columns 1 to 11, unless there is no caret or it may go past the end. With no lines at all the
// line becomes 1.
TPoint TVorEditSelection::ConstrainStart(TPoint p, TVorSelectionMode mode) {
    const int32_t count = lines_ != nullptr ? lines_->GetCount() : 0;
    p.y = IntClamp(p.y, 1, std::max(count, 1));
    if (caret_ == nullptr || caret_->AllowPastEOL() || caret_->AllowPastEOLCount() > 0)
        p.x = std::max(p.x, 1);
    else
        p.x = IntClamp(p.x, 1, LineLength(p.y) + 1);
    if (mode == smNormal) p.x = AdjustToCharStart(p.y, p.x);
    return p;
}

int32_t TVorEditSelection::PhysicalColumn(TPoint bytePoint) {
    if (lines_ == nullptr) return bytePoint.x;
    return lines_->LogicalToPhysicalPos(bytePoint).x;
}

// Leaves internalCaret_ at the converted position. A caller that still needs its former place must
// save it first and set it again afterwards.
int32_t TVorEditSelection::ByteColumnOfPhysical(int32_t physX, int32_t line) {
    internalCaret_->Invalidate();
    internalCaret_->SetLineCharPos(TPoint{physX, line});
    return internalCaret_->BytePos();
}

// Returns the physical columns in ascending order however the block was drawn: points at columns 9
// and 4 give 4 and 9. The pair is cached, with -1 for unknown, and worked out again when the text
// or view stamp has changed.
void TVorEditSelection::ColumnEdges(int32_t& left, int32_t& right) {
    const int64_t textStamp = lines_ != nullptr ? lines_->GetTextChangeStamp() : 0;
    const int64_t viewStamp = lines_ != nullptr ? lines_->GetViewChangeStamp() : 0;
    if (textStamp != edgesTextStamp_ || viewStamp != edgesViewStamp_) leftEdge_ = rightEdge_ = -1;
    if (leftEdge_ < 0 || rightEdge_ < 0) {
        edgesTextStamp_ = textStamp;
        edgesViewStamp_ = viewStamp;
        internalCaret_->Invalidate();
        internalCaret_->SetLineBytePos(FirstLineBytePos());
        int32_t a = internalCaret_->CharPos();
        internalCaret_->Invalidate();
        internalCaret_->SetLineBytePos(LastLineBytePos());
        int32_t b = internalCaret_->CharPos();
        if (a > b) std::swap(a, b);
        leftEdge_ = a;
        rightEdge_ = b;
    }
    left = leftEdge_;
    right = rightEdge_;
}

// --- points ----------------------------------------------------------------------------

TPoint TVorEditSelection::FirstLineBytePos() const { return Before(end_, start_) ? end_ : start_; }

TPoint TVorEditSelection::LastLineBytePos() const { return Before(end_, start_) ? start_ : end_; }

bool TVorEditSelection::IsBackwardSel() const { return Before(end_, start_); }

// The text covered stays the same, so no handler is called. An empty selection has no direction:
// asked to go backward it swaps equal points and remains forward.
void TVorEditSelection::SetBackward(bool value) {
    if (value == IsBackwardSel()) return;
    std::swap(start_, end_);
    DropViewCache();
}

// Collapses both points to p and returns to the default mode. It also works while the selection is
// disabled, which SetEnabled relies on, and calls the change handlers only if something was
// selected before.
void TVorEditSelection::SetStartLineBytePos(TPoint p) {
    sticky_ = false;
    storedEnd_ = kNoPoint;
    leftEdge_ = rightEdge_ = -1;
    // The old state has to be read before anything below changes it: SelAvail depends on hide_,
    // the active mode and both points, and the old range is needed to invalidate the lines that
    // lose their selection.
    const bool hadSelection = SelAvail();
    const TPoint first = FirstLineBytePos();
    const TPoint last = LastLineBytePos();
    // The point is constrained in the mode it is read in after collapsing.
    p = ConstrainStart(p, selectionMode_);
    if (hadSelection) InvalidateLines(std::min(p.y, first.y), std::max(p.y, last.y));
    activeSelectionMode_ = selectionMode_;
    selectLineWhenEmpty_ = false;
    hide_ = false;
    start_ = p;
    end_ = p;
    DropViewCache();
    RecordCaretMemo();
    if (hadSelection) CallChangeHandlers();
}

// Moves start_ alone; end_ and the active mode stay, unlike in SetStartLineBytePos. A disabled
// selection just loses its cached edges.
void TVorEditSelection::AdjustStartLineBytePos(TPoint p) {
    leftEdge_ = rightEdge_ = -1;
    if (!enabled_) return;
    p = ConstrainStart(p, activeSelectionMode_);
    MoveEdge(start_, p);
}

void TVorEditSelection::SetEndLineBytePos(TPoint p) {
    leftEdge_ = rightEdge_ = -1;
    if (!enabled_) return;
    sticky_ = false;
    const int32_t count = lines_ != nullptr ? lines_->GetCount() : 0;
    p.y = IntClamp(p.y, 1, std::max(count, 1));
    if (activeSelectionMode_ == smLine && count > 0 && includeHiddenLines_) {
        const bool beforeStart = p.y < start_.y || (p.y == start_.y && p.x < start_.x);
        if (beforeStart && !SelAvail()) {
            // When an empty selection is extended upwards, start_ becomes the lower end, so it has
            // to take in the hidden lines instead of p.
            start_.y = IntClamp(lines_->TextIndexAddVisibleLines(start_.y - 1, 1), 1, count);
        } else if (p.y < count) {
            p.y = IntClamp(lines_->TextIndexAddVisibleLines(p.y - 1, 1), 1, count);
        }
    }
    if (caret_ == nullptr || caret_->AllowPastEOL())
        p.x = std::max(p.x, 1);
    else
        p.x = IntClamp(p.x, 1, LineLength(p.y) + 1);
    if (activeSelectionMode_ == smNormal) p.x = AdjustToCharStart(p.y, p.x);
    MoveEdge(end_, p);
}

// edge is start_ or end_ itself, passed by reference, so the lines must be invalidated while it
// still holds the old place. An unchanged point calls no handlers.
void TVorEditSelection::MoveEdge(TPoint& edge, TPoint p) {
    if (p == edge) return;
    // A column block changes width on all its lines when an edge moves
    // sideways; otherwise only the lines the edge passes change.
    if (activeSelectionMode_ == smColumn && p.x != edge.x)
        InvalidateLines(std::min({start_.y, end_.y, p.y}), std::max({start_.y, end_.y, p.y}));
    else if (activeSelectionMode_ != smColumn || start_.x != end_.x)
        InvalidateLines(std::min(edge.y, p.y), std::max(edge.y, p.y));
    edge = p;
    DropViewCache();
    RecordCaretMemo();
    CallChangeHandlers();
}

// On one line, comparing byte columns is enough. On two lines equal byte columns can lie at
// different physical columns, for instance after a tab, so the width of a block is judged by the
// physical ones.
bool TVorEditSelection::SelAvail() {
    if (hide_) return false;
    if (activeSelectionMode_ == smColumn) {
        if (start_.y == end_.y) return start_.x != end_.x;
        return PhysicalColumn(start_) != PhysicalColumn(end_);
    }
    if (start_ != end_) return true;
    // In line mode equal points can still stand for one selected line.
    return activeSelectionMode_ == smLine && selectLineWhenEmpty_;
}

// --- settings -----------------------------------------------------------------------

void TVorEditSelection::SetSelectionMode(TVorSelectionMode value) {
    // Sets the default and the active mode together. The change handlers run even if both already
    // had this value; smCurrent is ignored altogether.
    if (value == smCurrent) return;
    selectionMode_ = value;
    sticky_ = false;
    if (activeSelectionMode_ != value) {
        activeSelectionMode_ = value;
        leftEdge_ = rightEdge_ = -1;
        if (SelAvail()) InvalidateLines(-1, -1);
    }
    CallChangeHandlers();
}

// Affects just the present selection: the next SetStartLineBytePos goes back to selectionMode_.
void TVorEditSelection::SetActiveSelectionMode(TVorSelectionMode value) {
    sticky_ = false;
    if (value == smCurrent || value == activeSelectionMode_) return;
    activeSelectionMode_ = value;
    leftEdge_ = rightEdge_ = -1;
    if (SelAvail()) InvalidateLines(-1, -1);
    CallChangeHandlers();
}

void TVorEditSelection::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    // The collapse has to go through this setter, as the two that move a single edge do nothing
    // once enabled_ is false.
    if (!value) SetStartLineBytePos(start_);
}

void TVorEditSelection::SetHide(bool value) {
    if (value == hide_) return;
    hide_ = value;
    InvalidateLines(std::min(start_.y, end_.y), std::max(start_.y, end_.y));
    CallChangeHandlers();
}

void TVorEditSelection::SetPersistent(bool value) {
    if (value == persistent_) return;
    persistent_ = value;
    // A persistent selection may lie away from the caret. When persistence ends, it is dropped
    // unless the caret stands at one of its ends.
    if (!value && caret_ != nullptr && !caret_->IsAtLineByte(start_) && !caret_->IsAtLineByte(end_))
        CollapseToCaret();
}

void TVorEditSelection::SetSelectLineWhenEmpty(bool value) {
    if (value == selectLineWhenEmpty_) return;
    // SelAvail is asked before and after, because the flag matters just for an unhidden line
    // selection with equal points. In other cases nothing changes and no handler is called.
    const bool before = SelAvail();
    selectLineWhenEmpty_ = value;
    const bool after = SelAvail();
    if (before == after) return;
    if (after && (includeHiddenLines_ || sticky_) && lines_ != nullptr && lines_->GetCount() > 0) {
        // On this path the points were equal, so the selection isn't backward and end_ is the one
        // that moves over the hidden lines.
        TPoint& later = IsBackwardSel() ? start_ : end_;
        later.y = IntClamp(lines_->TextIndexAddVisibleLines(later.y - 1, 1), 1, lines_->GetCount());
        DropViewCache();
    }
    InvalidateLines(std::min(start_.y, end_.y), std::max(start_.y, end_.y));
    CallChangeHandlers();
}

void TVorEditSelection::SetCaret(TVorEditCaret* caret) {
    if (caret == caret_) return;
    if (caret_ != nullptr) {
        // The object and the tag identify the handler to remove; the empty function is just there
        // to complete the event.
        caret_->RemoveChangeHandler(TVorNotifyEvent(this, &kCaretTag, [](TVorObject*) {}));
        caret_->RemoveFreeHandler(TVorNotifyEvent(this, &kCaretFreeTag, [](TVorObject*) {}));
    }
    caret_ = caret;
    if (caret_ != nullptr) {
        caret_->AddChangeHandler(TVorNotifyEvent(this, &kCaretTag, [this](TVorObject* s) { DoCaretChanged(s); }));
        caret_->AddFreeHandler(TVorNotifyEvent(this, &kCaretFreeTag, [this](TVorObject* s) { DoCaretFreed(s); }));
    }
}

// Forgets the pointer without removing handlers. A later SetCaret(nullptr), as in the destructor,
// then returns at once and doesn't touch the freed caret.
void TVorEditSelection::DoCaretFreed(TVorObject* sender) {
    if (sender == caret_) caret_ = nullptr;
}

int32_t TVorEditSelection::ColumnStartBytePos(int32_t line) {
    int32_t left = 0;
    int32_t right = 0;
    ColumnEdges(left, right);
    return ByteColumnOfPhysical(left, line);
}

int32_t TVorEditSelection::ColumnEndBytePos(int32_t line) {
    int32_t left = 0;
    int32_t right = 0;
    ColumnEdges(left, right);
    return ByteColumnOfPhysical(right, line);
}

// In normal and column mode a last point at column 1 covers no byte of its line. In line mode the
// line counts as a whole, provided the points differ or an empty selection stands for a line.
bool TVorEditSelection::LastLineHasSelText() {
    if (LastLineBytePos().x > 1) return true;
    if (activeSelectionMode_ != smLine) return false;
    return selectLineWhenEmpty_ || start_ != end_;
}

// Converts from byte column to physical column to view position once and keeps the result until
// DropViewCache. Without lines the byte point itself is returned.
TPoint TVorEditSelection::ViewedFirstLineCharPos() {
    if (!firstViewValid_) {
        const TPoint p = FirstLineBytePos();
        firstView_ = lines_ != nullptr ? lines_->TextXYToViewXY(lines_->LogicalToPhysicalPos(p)) : p;
        firstViewValid_ = true;
        RegisterViewMapping();
    }
    return firstView_;
}

TPoint TVorEditSelection::ViewedLastLineCharPos() {
    if (!lastViewValid_) {
        const TPoint p = LastLineBytePos();
        lastView_ = lines_ != nullptr ? lines_->TextXYToViewXY(lines_->LogicalToPhysicalPos(p)) : p;
        lastViewValid_ = true;
        RegisterViewMapping();
    }
    return lastView_;
}

// The stored end lets DoCaretChanged keep this stretch selected when the caret later crosses to
// the other side of start_.
void TVorEditSelection::StoreLastSelEnd() { storedEnd_ = SelAvail() ? end_ : kNoPoint; }

// Locks nest, and each kind keeps the depth at which it was first taken. The outside kind followed
// by the inside kind gives levels 1 and 2; one DecSelectionLock then clears the second and leaves
// the first.
void TVorEditSelection::IncSelectionLock(TLockKind kind) {
    ++selLockCount_;
    if (kind == slkEdgesOutside && lockKind1Level_ == 0) lockKind1Level_ = selLockCount_;
    if (kind == slkEdgesInside && lockKind2Level_ == 0) lockKind2Level_ = selLockCount_;
}

void TVorEditSelection::DecSelectionLock() {
    if (selLockCount_ <= 0) return;
    --selLockCount_;
    if (lockKind1Level_ > selLockCount_) lockKind1Level_ = 0;
    if (lockKind2Level_ > selLockCount_) lockKind2Level_ = 0;
    // The last lock is gone but the caret is still locked, so its move may yet be reported. The
    // memo makes DoCaretChanged accept the selection then, if the caret stands at one of its ends.
    if (selLockCount_ == 0 && caret_ != nullptr && caret_->Locked()) caretMemo_ = caret_->OldLineCharPos();
}

void TVorEditSelection::CollapseToCaret() {
    SetStartLineBytePos(caret_ != nullptr ? caret_->LineBytePos() : start_);
}

// --- following the caret and the lines ---------------------------------------------------

void TVorEditSelection::DoCaretChanged(TVorObject*) {
    if (caret_ == nullptr) return;
    if (ignoreNextCaretMove_) {
        ignoreNextCaretMove_ = false;
        caretMemo_ = kNoPoint;
        return;
    }
    // The selection was set during this same caret move and already has the caret at an end.
    // Without this test the code below could collapse or extend it again.
    if ((caret_->IsAtLineByte(start_) || caret_->IsAtLineByte(end_)) && caret_->OldLineCharPos() == caretMemo_)
        return;
    caretMemo_ = kNoPoint;
    if (includeHiddenLines_ || sticky_) {
        // The setters below clear sticky_, so it is put back at the end to let the next caret move
        // extend the selection too.
        const bool savedSticky = sticky_;
        if (!hide_ && caret_->WasAtLineByte(end_)) {
            SetEndLineBytePos(caret_->LineBytePos());
            // With start_ at column 5 and the stored end at 9, a move to 2 swaps the two and the
            // selection runs from 9 to 2. A further move to 12 swaps them back and it runs from 5
            // to 12, so columns 5 to 9 stay selected throughout.
            if (storedEnd_.y >= 0) {
                const bool storedBefore = Before(storedEnd_, start_);
                const bool storedAfter = Before(start_, storedEnd_);
                if ((storedBefore && !Before(end_, start_)) || (storedAfter && !Before(start_, end_))) {
                    InvalidateLines(std::min(start_.y, storedEnd_.y), std::max(start_.y, storedEnd_.y));
                    std::swap(start_, storedEnd_);
                    DropViewCache();
                }
            }
        } else if (!hide_ && caret_->WasAtLineByte(start_)) {
            AdjustStartLineBytePos(caret_->LineBytePos());
            storedEnd_ = kNoPoint;
        } else {
            // The caret was at neither end, or the selection is hidden, so a new one is spanned
            // from the caret's old place to its present one.
            const TPoint caretPos = caret_->LineBytePos();
            SetStartLineBytePos(caret_->OldLineBytePos());
            SetEndLineBytePos(caretPos);
            if (persistent_) SetBackward(false);
        }
        sticky_ = savedSticky;
    } else if (!persistent_ && selLockCount_ == 0) {
        CollapseToCaret();
    }
}

TPoint TVorEditSelection::AdjustPoint(TPoint p, bool first, int32_t linePos, int32_t bytePos, int32_t count,
                                      int32_t lineBreakCount) const {
    const bool kind1 = lockKind1Level_ > 0 && lockKind2Level_ < lockKind1Level_;
    const bool kind2 = lockKind2Level_ > 0 && !kind1;
    // If both kinds are held, the one with the higher level decides. The outside kind holds the
    // last point and the inside kind the first when an edit falls exactly on it, so text inserted
    // at either end stays out of the selection in one case and becomes part of it in the other.
    const bool stays = (kind1 && !first) || (kind2 && first);
    if (lineBreakCount == 0) {
        if (count != 0 && p.y == linePos && p.x >= bytePos) {
            if (p.x == bytePos && stays) return p;
            // A negative count is a deletion. With bytePos 6 and count -3, a point at column 10
            // goes to 7, while one at 7 lay among the deleted bytes and stops at 6.
            p.x = static_cast<int32_t>(std::max<int64_t>(bytePos, static_cast<int64_t>(p.x) + count));
        }
    } else if (lineBreakCount > 0) {
        if (linePos < p.y) {
            p.y = CheckedNarrow<int32_t>(static_cast<int64_t>(p.y) + lineBreakCount);
        } else if (p.y == linePos && p.x >= bytePos) {
            if (p.x == bytePos && stays) return p;
            p = TPoint{p.x - bytePos + 1, CheckedNarrow<int32_t>(static_cast<int64_t>(p.y) + lineBreakCount)};
        }
    } else if (linePos < p.y) {
        p.y = std::max(linePos, p.y + lineBreakCount);
        if (p.y == linePos) p.x = CheckedNarrow<int32_t>(static_cast<int64_t>(p.x) + bytePos - 1);
    }
    return p;
}

void TVorEditSelection::DoLinesEdited(TVorEditStrings*, int32_t linePos, int32_t bytePos, int32_t count,
                                      int32_t lineBreakCount, const std::string&) {
    // The edges depend on the text, so they are dropped even for the selection's own edits. The
    // points are not touched in that case, as the replacing code sets them itself.
    leftEdge_ = rightEdge_ = -1;
    if (settingText_) return;
    if (persistent_ || selLockCount_ > 0 || (caret_ != nullptr && !caret_->Locked())) {
        // These are read before start_ moves, since the second adjustment needs the old state. An
        // empty selection takes end_ from the new start_, because under a lock two separate
        // adjustments could pull the equal points apart.
        const bool empty = start_ == end_;
        const bool backward = IsBackwardSel();
        const TPoint oldEnd = end_;
        AdjustStartLineBytePos(AdjustPoint(start_, !backward, linePos, bytePos, count, lineBreakCount));
        SetEndLineBytePos(empty ? start_ : AdjustPoint(oldEnd, backward, linePos, bytePos, count, lineBreakCount));
    } else if (caret_ != nullptr && caret_->Locked()) {
        if (activeSelectionMode_ == smColumn) {
            // No selection lock is held on this path, so passing true for both points makes no
            // difference. The collapse below then uses the shifted start_.
            start_ = AdjustPoint(start_, true, linePos, bytePos, count, lineBreakCount);
            end_ = AdjustPoint(end_, true, linePos, bytePos, count, lineBreakCount);
        }
        SetStartLineBytePos(start_);
    }
}

void TVorEditSelection::DoLinesChanged(TVorEditStrings*, int32_t index, int32_t count) {
    if (caret_ == nullptr || caret_->AllowPastEOL() || settingText_) return;
    const int64_t firstLine = static_cast<int64_t>(index) + 1;
    const int64_t lastLine = static_cast<int64_t>(index) + count;
    bool changed = false;
    for (TPoint* p : {&start_, &end_}) {
        if (p->y < firstLine || p->y > lastLine) continue;
        const int32_t lineEnd = LineLength(p->y) + 1;
        if (p->x > lineEnd) {
            p->x = lineEnd;
            changed = true;
        }
    }
    if (changed) DropViewCache();
}

void TVorEditSelection::DoViewMappingChanged(TVorEditStrings*, int32_t, int32_t) { DropViewCache(); }

// --- reading the text ---------------------------------------------------------------------

std::string TVorEditSelection::SelText() {
    if (!SelAvail()) return std::string();
    const TPoint f = FirstLineBytePos();
    const TPoint l = LastLineBytePos();
    const int32_t count = lines_ != nullptr ? lines_->GetCount() : 0;
    std::string out;
    switch (activeSelectionMode_) {
        case smNormal: {
            int32_t len = 0;
            if (f.y == l.y) {
                const char* chars = LineChars(f.y, len);
                out.reserve(static_cast<size_t>(std::max(0, l.x - f.x)));
                // A selection that reaches past the line's end yields spaces there, so the result
                // has l.x - f.x bytes.
                AppendPadded(out, chars, len, f.x, l.x);
                break;
            }
            // Sizes first, then one pass of filling.
            int64_t total = std::max(0, LineLength(f.y) + 1 - f.x);
            for (int32_t y = f.y + 1; y < l.y; ++y) total += LineLength(y);
            total += std::max(0, l.x - 1);
            total += 2 * static_cast<int64_t>(l.y - f.y);
            out.reserve(static_cast<size_t>(total));
            const char* chars = LineChars(f.y, len);
            // Stopping at len + 1 leaves the first line unpadded, and the same goes for the lines
            // in between. The last line is padded up to l.x if it is shorter.
            AppendPadded(out, chars, len, f.x, len + 1);
            for (int32_t y = f.y + 1; y <= l.y; ++y) {
                out += "\r\n";
                chars = LineChars(y, len);
                AppendPadded(out, chars, len, 1, y < l.y ? len + 1 : l.x);
            }
            break;
        }
        case smLine: {
            int64_t total = 0;
            for (int32_t y = f.y; y <= l.y; ++y) total += LineLength(y) + 2;
            out.reserve(static_cast<size_t>(total));
            for (int32_t y = f.y; y <= l.y; ++y) {
                int32_t len = 0;
                const char* chars = LineChars(y, len);
                out.append(chars, static_cast<size_t>(len));
                // Whole lines are read whatever the columns of the points. Each brings its break
                // along, except the last line of the text, which has none.
                if (y < l.y || l.y < count) out += "\r\n";
            }
            break;
        }
        case smColumn: {
            int32_t left = 0;
            int32_t right = 0;
            ColumnEdges(left, right);
            // The same physical columns can mean other byte columns on each line, so the ranges
            // are found first and their sum gives the size to reserve. Lines too short for the
            // block are padded with spaces when the text is filled in.
            std::vector<std::pair<int32_t, int32_t>> ranges;
            ranges.reserve(static_cast<size_t>(l.y - f.y + 1));
            int64_t total = 2 * static_cast<int64_t>(l.y - f.y);
            for (int32_t y = f.y; y <= l.y; ++y) {
                const int32_t lb = ByteColumnOfPhysical(left, y);
                const int32_t rb = ByteColumnOfPhysical(right, y);
                ranges.emplace_back(lb, rb);
                total += std::max(0, rb - lb);
            }
            out.reserve(static_cast<size_t>(total));
            for (int32_t y = f.y; y <= l.y; ++y) {
                if (y > f.y) out += "\r\n";
                int32_t len = 0;
                const char* chars = LineChars(y, len);
                const auto& r = ranges[static_cast<size_t>(y - f.y)];
                AppendPadded(out, chars, len, r.first, r.second);
            }
            break;
        }
        case smCurrent:
            break;
    }
    return out;
}

// --- replacing the text ---------------------------------------------------------------------

void TVorEditSelection::SetSelText(const std::string& text) {
    SetSelTextPrimitive(activeSelectionMode_, text, false, false);
}

template <class F>
void TVorEditSelection::InTextUpdate(F&& body) {
    RunBracketed(
        [&] {
            // On before BeginUpdate and off after EndUpdate, so notifications sent at either end
            // of the update are ignored as well. The catch blocks clear it, because if it stayed
            // on the points would no longer follow edits.
            settingText_ = true;
            try {
                lines_->BeginUpdate(this);
            } catch (...) {
                settingText_ = false;
                throw;
            }
        },
        [&] {
            try {
                lines_->EndUpdate(this);
            } catch (...) {
                settingText_ = false;
                throw;
            }
            settingText_ = false;
        },
        body);
}

void TVorEditSelection::SetSelTextPrimitive(TVorSelectionMode pasteMode, const std::string& text, bool replace,
                                            bool keepTextSelected) {
    // The handlers run before the points are read, so a change they make to the selection still
    // counts.
    beforeSetSelText_.CallBeforeSetSelTextHandlers(this, pasteMode, text);
    sticky_ = false;
    if (lines_ == nullptr) return;
    InTextUpdate([&] {
        TPoint f = FirstLineBytePos();
        TPoint l = LastLineBytePos();
        internalCaret_->Invalidate();
        size_t textPos = 0;
        if (SelAvail()) {
            if (activeSelectionMode_ == smLine) {
                f.x = 1;
                // A line selection includes the break after its last line and so reaches to column
                // 1 of the next line. At the end of the text there is no such line, and it stops
                // behind the last byte.
                if (l.y < lines_->GetCount())
                    l = TPoint{1, l.y + 1};
                else
                    l = TPoint{LineLength(l.y) + 1, l.y};
            }
            // Moves f to where the text goes and, with replace, textPos behind the bytes already
            // written. Without replace textPos stays 0 and the whole text is left for InsertText.
            DeleteSelected(f, l, pasteMode, text, replace, textPos);
            // This puts the active mode back to the default, so it has to come after
            // DeleteSelected, which still reads the old one.
            SetStartLineBytePos(f);
            if (caret_ != nullptr) caret_->SetLineCharPos(internalCaret_->LineCharPos());
        } else if (caret_ != nullptr) {
            CollapseToCaret();
        }
        internalCaret_->Invalidate();
        internalCaret_->SetLineBytePos(start_);
        if (textPos < text.size()) {
            InsertText(text, textPos, pasteMode);
            if (keepTextSelected) {
                // start_ has stayed in front of the inserted text, so moving end_ behind it
                // selects exactly what InsertText wrote.
                SetEndLineBytePos(internalCaret_->LineBytePos());
                if (pasteMode != smCurrent) activeSelectionMode_ = pasteMode;
            } else {
                SetStartLineBytePos(internalCaret_->LineBytePos());
            }
        }
        if (caret_ != nullptr) caret_->SetLineCharPos(internalCaret_->LineCharPos());
    });
}

// Works out, without editing, whether a paste would leave a line of more than maxLineBytes. It
// mirrors how DeleteSelected and InsertText place the text, so a change to those rules has to be
// made here too. It can move internalCaret_.
bool TVorEditSelection::FitsLineLimit(TVorSelectionMode pasteMode, std::string_view text, int64_t maxLineBytes) {
    if (lines_ == nullptr) return true;
    if (pasteMode == smCurrent) text = {};  // nothing goes in: only the selection goes
    const auto fits = [maxLineBytes](int64_t length) { return length <= maxLineBytes; };
    const int32_t count = lines_->GetCount();
    // Where the text goes, how many bytes of that line stay before and after
    // it once the selection is gone (padding past the line's end counted),
    // and how many lines the selection takes away below it.
    TPoint at = caret_ != nullptr ? caret_->LineBytePos() : start_;
    int64_t before = 0;
    int64_t after = 0;
    int64_t linesGone = 0;
    if (SelAvail()) {
        const TPoint f = FirstLineBytePos();
        const TPoint l = LastLineBytePos();
        switch (activeSelectionMode_) {
            case smLine:
                // The lines go with the break after the last: the text goes
                // in front of the line that followed them.
                at = TPoint{1, f.y};
                after = l.y < count ? LineLength(l.y + 1) : 0;
                linesGone = l.y < count ? l.y - f.y + 1 : l.y - f.y;
                break;
            case smColumn: {
                int32_t left = 0;
                int32_t right = 0;
                ColumnEdges(left, right);
                const int32_t lb = ByteColumnOfPhysical(left, f.y);
                const int32_t rb = std::min(ByteColumnOfPhysical(right, f.y), LineLength(f.y) + 1);
                at = TPoint{lb, f.y};
                before = lb - 1;
                // On a line of 10 bytes a block from byte column 4 to 7 leaves 3 bytes before it
                // and 10 + 1 - 7 = 4 after it.
                after = std::max<int64_t>(0, int64_t{LineLength(f.y)} + 1 - std::max(lb, rb));
                break;
            }
            default:
                at = f;
                before = f.x - 1;
                after = std::max<int64_t>(0, int64_t{LineLength(l.y)} + 1 - l.x);
                linesGone = l.y - f.y;
                break;
        }
    } else {
        before = at.x - 1;
        after = std::max<int64_t>(0, int64_t{LineLength(at.y)} + 1 - at.x);
    }
    const auto size = static_cast<int64_t>(text.size());
    switch (pasteMode) {
        case smLine: {
            // Every piece but the last is a line of its own; the last goes
            // in front of what stays of the line.
            const size_t lastBreak = text.find_last_of("\r\n");
            const int64_t last =
                lastBreak == std::string_view::npos ? size : size - static_cast<int64_t>(lastBreak) - 1;
            return fits(last + before + after) && !HasLineLongerThan(text, maxLineBytes);
        }
        case smColumn: {
            if (fits(size + before + after) && text.find_first_of("\r\n") == std::string_view::npos) return true;
            const std::vector<TPiece> pieces = SplitPieces(text, ColumnBreakEnd);
            if (!fits(before + static_cast<int64_t>(pieces[0].text.size()) + after)) return false;
            if (pieces.size() == 1) return true;
            const int32_t physX = PhysicalColumn(at);
            for (size_t k = 1; k < pieces.size(); ++k) {
                const auto piece = static_cast<int64_t>(pieces[k].text.size());
                // The line the piece goes into, numbered as now.
                const int64_t y = int64_t{at.y} + static_cast<int64_t>(k) + linesGone;
                if (y > count) {
                    // A new line, padded up to the column.
                    if (!fits(int64_t{physX} - 1 + piece)) return false;
                    continue;
                }
                const int64_t length = LineLength(static_cast<int32_t>(y));
                // Past the line's end, a physical column is at most as many
                // bytes further as it has columns.
                if (fits(length + physX - 1 + piece)) continue;
                // The cheap bound was too high, so the exact byte column is looked up. A gap
                // before it gets filled: 10 bytes, column 15 and a piece of 4 make 14 + 4 = 18.
                const int32_t x = ByteColumnOfPhysical(physX, static_cast<int32_t>(y));
                if (!fits(std::max<int64_t>(length, int64_t{x} - 1) + piece)) return false;
            }
            return true;
        }
        default: {
            // If the sum of all bytes fits, so does each line made from a part of it, and the
            // breaks needn't be searched for.
            if (fits(size + before + after)) return true;
            const size_t firstBreak = text.find_first_of("\r\n");
            if (firstBreak == std::string_view::npos) return false;
            const size_t lastBreak = text.find_last_of("\r\n");
            return fits(before + static_cast<int64_t>(firstBreak)) &&
                   fits(size - static_cast<int64_t>(lastBreak) - 1 + after) && !HasLineLongerThan(text, maxLineBytes);
        }
    }
}

void TVorEditSelection::TransformSelText(const TTextConvert& convert) {
    if (lines_ == nullptr || !SelAvail()) return;
    const TPoint f = FirstLineBytePos();
    const TPoint l = LastLineBytePos();
    // Handlers expect the new text as one string, so they too rule out the line by line way. The
    // two column tests also keep the substr calls further down within their lines.
    if (activeSelectionMode_ != smNormal || beforeSetSelText_.Count() > 0 || f.y > l.y ||
        f.x > LineLength(f.y) + 1 || l.x > LineLength(l.y) + 1) {
        // Padding past a line's end, columns and whole lines: as SetSelText.
        std::string converted;
        convert(SelText(), converted);
        SetSelTextPrimitive(smNormal, converted, false, false);
        return;
    }
    sticky_ = false;
    // All lines are converted into this buffer before the update starts, so no pointer from
    // LineChars is in use once the text changes. The reserve leaves a sixteenth for text that
    // grows.
    TVorLineTexts texts;
    int64_t selected = 0;
    for (int32_t y = f.y; y <= l.y; ++y) selected += LineLength(y);
    texts.bytes.reserve(static_cast<size_t>(selected + selected / 16 + 16));
    texts.lengths.reserve(static_cast<size_t>(l.y - f.y + 1));
    TPoint end = l;
    for (int32_t y = f.y; y <= l.y; ++y) {
        int32_t len = 0;
        const char* chars = LineChars(y, len);
        const std::string_view line(chars, static_cast<size_t>(len));
        const size_t from = y == f.y ? static_cast<size_t>(f.x - 1) : 0;
        const size_t to = y == l.y ? static_cast<size_t>(l.x - 1) : line.size();
        texts.AddLine([&](std::string& out) {
            const size_t lineStart = out.size();
            out.append(line.substr(0, from));
            // convert has to append, because out already holds the earlier lines and the kept
            // front of this one. It is called line by line here, while above it gets the joined
            // text in one call.
            convert(line.substr(from, to - from), out);
            // The caret goes right behind the converted part, so this is measured before the rest
            // of the line is appended. lineStart is subtracted because the lines share one buffer.
            if (y == l.y) end.x = CheckedNarrow<int32_t>(out.size() - lineStart) + 1;
            out.append(line.substr(to));
        });
    }
    InTextUpdate([&] {
        internalCaret_->Invalidate();
        lines_->EditReplaceLines(f.y, std::move(texts));
        internalCaret_->Invalidate();
        internalCaret_->SetLineBytePos(end);
        SetStartLineBytePos(end);
        if (caret_ != nullptr) caret_->SetLineCharPos(internalCaret_->LineCharPos());
    });
}

// Takes out the text from f to l and, with replace, writes pieces of the new text over it. On
// return f is the place to insert at and textPos the offset of the first byte not yet written.
void TVorEditSelection::DeleteSelected(TPoint& f, TPoint l, TVorSelectionMode pasteMode, const std::string& text,
                                       bool replace, size_t& textPos) {
    if (activeSelectionMode_ == smColumn) {
        int32_t left = 0;
        int32_t right = 0;
        // The edges are copied once, before the deletions: each edit changes the text they were
        // computed from and so outdates the cached pair.
        ColumnEdges(left, right);
        for (int32_t y = f.y; y <= l.y; ++y) {
            const int32_t lb = ByteColumnOfPhysical(left, y);
            // Cutting at the line's end makes lb < rb false for a line that ends left of the
            // block, and such a line is left alone.
            const int32_t rb = std::min(ByteColumnOfPhysical(right, y), LineLength(y) + 1);
            if (lb < rb) lines_->EditDelete(lb, y, rb - lb);
        }
        internalCaret_->Invalidate();
        internalCaret_->SetLineCharPos(TPoint{left, f.y});
        f = internalCaret_->LineBytePos();
        return;
    }
    if (lines_->GetCount() == 0) return;
    bool met = false;
    if (replace && !text.empty()) {
        // Overwrite the selected lines piece by piece.
        const std::vector<TPiece> pieces = SplitPieces(text, StreamBreakEnd);
        size_t k = 0;
        // If the text ends in a break, textPos reaches the end before the empty last piece is
        // taken. The loop then stops, and what is left of the selection is deleted below.
        while (textPos < text.size() && k < pieces.size()) {
            const TPiece& piece = pieces[k++];
            textPos = static_cast<size_t>(piece.text.data() - text.data()) + piece.text.size();
            if (piece.breakFollows) textPos = StreamBreakEnd(text, textPos);
            const std::string pieceText(piece.text);
            const int32_t pieceLen = CheckedNarrow<int32_t>(pieceText.size());
            if (f.y < l.y) {
                // Above the last selected line a piece takes the place of the rest of its line.
                // The line's existing break then serves as the break after the piece.
                const int32_t rest = std::max(0, LineLength(f.y) + 1 - f.x);
                lines_->EditReplace(f.x, f.y, rest, pieceText);
                if (pasteMode == smLine || piece.breakFollows)
                    f = TPoint{1, f.y + 1};
                else
                    f.x += pieceLen;
                continue;
            }
            const int32_t lineEnd = LineLength(f.y) + 1;
            // On the last selected line just the bytes up to l.x are overwritten. Text after this
            // piece is left to InsertText, from textPos on.
            const int32_t del = std::max(0, std::min(l.x, lineEnd) - f.x);
            lines_->EditReplace(f.x, f.y, del, pieceText);
            if (activeSelectionMode_ == smLine || piece.breakFollows) {
                lines_->EditLineBreak(f.x + pieceLen, f.y);
                l = TPoint{1, f.y + 1};
            } else {
                l.x = f.x + pieceLen;
            }
            f = l;
            met = true;
            break;
        }
    }
    if (!met) {
        if (l.y - f.y - 1 > 0) {
            lines_->EditLinesDeleteTexts(f.y + 1, l.y - f.y - 1);
            l.y = f.y + 1;
        }
        if (l.y == f.y + 1) {
            const int32_t len = LineLength(f.y);
            // l.x must be converted before the join changes the length. With 10 bytes in the first
            // line, f.x 4 and l.x 3, it becomes 13, and 9 bytes go: 7 from the first line and 2
            // from the second. If f.x is 6 on a line of 2 bytes, 3 spaces fill the gap and l.x
            // grows by 5.
            l.x += std::max(len, f.x - 1);
            lines_->EditLineJoin(f.y, std::string(static_cast<size_t>(std::max(0, f.x - len - 1)), ' '));
            l.y = f.y;
        }
        // Only bytes that exist can be deleted.
        const int32_t delEnd = std::min(l.x, LineLength(f.y) + 1);
        if (delEnd > f.x) lines_->EditDelete(f.x, f.y, delEnd - f.x);
    }
    internalCaret_->Invalidate();
    internalCaret_->SetLineBytePos(f);
}

// Starts at internalCaret_, which the caller must have placed, and leaves it behind the inserted
// text, where the caller reads the end position.
void TVorEditSelection::InsertText(const std::string& fullText, size_t textPos, TVorSelectionMode pasteMode) {
    if (pasteMode == smCurrent) return;
    const std::string_view text = std::string_view(fullText).substr(textPos);
    if (text.empty()) return;
    // An empty list has no line to insert into, so a break is made first.
    if (lines_->GetCount() == 0) lines_->EditLineBreak(1, 1);
    TPoint p = internalCaret_->LineBytePos();
    switch (pasteMode) {
        case smNormal: {
            const std::vector<TPiece> pieces = SplitPieces(text, StreamBreakEnd);
            if (pieces.size() == 1) {
                lines_->EditInsert(p.x, p.y, std::string(text));
                p.x += CheckedNarrow<int32_t>(text.size());
                break;
            }
            // Has to be read before the break, which changes the length of this line.
            const bool pastEnd = p.x > LineLength(p.y) + 1;
            lines_->EditLineBreak(p.x, p.y);
            if (!pieces[0].text.empty() || pastEnd) lines_->EditInsert(p.x, p.y, std::string(pieces[0].text));
            const int32_t breaks = CheckedNarrow<int32_t>(pieces.size() - 1);
            if (breaks > 1) {
                // The whole lines in between go in as one run.
                std::vector<std::string_view> whole;
                whole.reserve(static_cast<size_t>(breaks - 1));
                for (int32_t k = 1; k < breaks; ++k) whole.push_back(pieces[static_cast<size_t>(k)].text);
                lines_->EditLinesInsertTexts(p.y + 1, whole);
            }
            const std::string_view lastPiece = pieces.back().text;
            if (!lastPiece.empty()) lines_->EditInsert(1, p.y + breaks, std::string(lastPiece));
            p = TPoint{CheckedNarrow<int32_t>(pieces.back().text.size()) + 1, p.y + breaks};
            break;
        }
        case smLine: {
            const std::vector<TPiece> pieces = SplitPieces(text, StreamBreakEnd);
            int32_t y = p.y;
            for (size_t k = 0; k + 1 < pieces.size(); ++k) {
                lines_->EditLinesInsert(y, 1, std::string(pieces[k].text));
                ++y;
            }
            const std::string_view last = pieces.back().text;
            if (!last.empty()) lines_->EditInsert(1, y, std::string(last));
            p = TPoint{CheckedNarrow<int32_t>(last.size()) + 1, y};
            break;
        }
        case smColumn: {
            const std::vector<TPiece> pieces = SplitPieces(text, ColumnBreakEnd);
            // Read before the loop, because ByteColumnOfPhysical moves internalCaret_. All pieces
            // are aligned to this physical column, even where their byte columns differ.
            const int32_t physX = internalCaret_->CharPos();
            for (size_t k = 0; k < pieces.size(); ++k) {
                const std::string_view piece = pieces[k].text;
                if (!piece.empty()) lines_->EditInsert(p.x, p.y, std::string(piece));
                if (!pieces[k].breakFollows) {
                    p.x += CheckedNarrow<int32_t>(piece.size());
                    break;
                }
                // A break on the last line of the text needs a new empty line to go on to. If the
                // pasted text ends in a break, the final position is therefore one line below its
                // last piece of text.
                if (p.y >= lines_->GetCount()) lines_->EditLinesInsert(p.y + 1, 1, std::string());
                ++p.y;
                p.x = ByteColumnOfPhysical(physX, p.y);
            }
            break;
        }
        case smCurrent:
            break;
    }
    // p was tracked by hand, since the edits and column conversions don't leave internalCaret_ at
    // the end of the inserted text.
    internalCaret_->Invalidate();
    internalCaret_->SetLineBytePos(p);
}

}  // namespace vor
