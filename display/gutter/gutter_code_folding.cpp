/*
 * Paints the fold column, turns mouse actions on it into fold and unfold calls, and tracks the
 * fold around the caret so that it can be shown in other colours. GetNodeKind classifies a row
 * from the folded view's flags for painting and mouse handling alike, and leaves a second result
 * in hiddenAbove_ that holds until its next call. The fold menu is filled from OpenBlockInfo, and
 * a click on it acts on the entries kept in menuFolds_. Caret, highlighting and update events
 * gather a changed range and end in UpdateCurrentFold, which invalidates just the gutter lines
 * affected. Init must run before those events arrive.
 */
#include "display/gutter/gutter_code_folding.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "display/fold/fold_provider.h"
#include "display/fold/folded_view.h"
#include "highlight/fold_highlighter.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "platform/image_list.h"
#include "platform/popup_menu.h"
#include "platform/qt_canvas.h"
#include "text/display_view.h"
#include "text/edit_strings_linked.h"

namespace vor {

namespace {

constexpr uint32_t kOriginLost = 1u << 2;       // 1 shl foHighlighterLost
constexpr uint32_t kOriginSelection = 1u << 3;  // 1 shl foSelection
// With more open blocks than this the menu keeps the outer ones, since block numbers count from
// the outermost.
constexpr int32_t kMaxMenuBlocks = 100;
// Counted in bytes, not in characters.
constexpr size_t kCaptionLimit = 60;

// The handlers are given the addresses of these two, so it does not matter that both hold 0. Init
// and the destructor pass the same address for the caret handler.
const int kCaretTag = 0;
const int kCurrentFoldColorTag = 0;

// The product is taken in 64 bits, so it cannot overflow, and halves round away from zero: 3 * 144
// / 96 is 4.5 and comes out as (432 + 48) / 96 = 5. c must be positive.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    const int64_t p = static_cast<int64_t>(a) * b;
    return static_cast<int32_t>(p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c));
}

// Round half to even.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// In UTF-8 the bytes after a character's first have the form 10xxxxxx. The position just past the
// end counts as a boundary, so a cut there stays where it is.
bool IsContinuationByte(const std::string& s, size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// Moves a byte position back to the start of the character it lies in.
size_t ToCharStart(const std::string& s, size_t i) {
    // Three steps are enough for well-formed UTF-8, whose characters have at most three
    // continuation bytes. The limit keeps a malformed run of such bytes from pulling the position
    // far back.
    i = std::min(i, s.size());
    size_t steps = 0;
    while (i > 0 && IsContinuationByte(s, i) && steps < 3) {
        --i;
        ++steps;
    }
    return i;
}

// The bytes [from, to) of s, both ends moved back to a character start.
std::string CharSafeSlice(const std::string& s, int64_t from, int64_t to) {
    // Clamping comes before the conversion to size_t, so a negative bound becomes 0 and not a huge
    // number. Both ends move the same way, so two slices that share a bound neither lose nor
    // repeat a character.
    const size_t a = ToCharStart(s, static_cast<size_t>(std::clamp<int64_t>(from, 0, static_cast<int64_t>(s.size()))));
    const size_t b = ToCharStart(s, static_cast<size_t>(std::clamp<int64_t>(to, 0, static_cast<int64_t>(s.size()))));
    return b > a ? s.substr(a, b - a) : std::string();
}

// Pads on the left to four places, so that line numbers up to 9999 line up; longer numbers simply
// take more room, and the buffer holds any int32_t.
std::string Format4d(int32_t line) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", line);
    return buf;
}

bool IsExpanded(TFoldGutterNodeKind k) { return k == fnkExpandedFold || k == fnkExpandedHide; }
bool IsCollapsed(TFoldGutterNodeKind k) { return k == fnkCollapsedFold || k == fnkCollapsedHide; }

}  // namespace

// ================================================================ images

TVorGutterImageList& TVorGutterImageList::Shared() {
    // One list serves every caller. It holds no images until CreateImages runs, which is why
    // callers test Empty and PPI first.
    static TVorGutterImageList list;
    return list;
}

bool TVorGutterImageList::Empty() const { return images_ == nullptr || images_->Count() == 0; }

// Replaces the whole list with symbols drawn for one density, so pointers taken from the former
// list no longer hold. A density of zero or less falls back to the design density.
void TVorGutterImageList::CreateImages(int32_t ppi) {
    if (ppi <= 0) ppi = kGutterDesignPPI;
    const int32_t size = std::max(1, MulDivRound(16, ppi, kGutterDesignPPI));
    images_ = std::make_unique<TVorImageList>(size, size);
    ppi_ = ppi;
    const int32_t a = MulDivRound(3, ppi, kGutterDesignPPI);
    const int32_t b = MulDivRound(14, ppi, kGutterDesignPPI);
    const TRect box{a, a, b, b};
    // The order fixes the image numbers: 0 expanded fold, 1 collapsed fold, 2 expanded hide, 3
    // collapsed hide. The fold menu passes these numbers on, and PopUpClick chooses its operation
    // by them, so the order must stay in step with both.
    for (TFoldGutterNodeKind kind : {fnkExpandedFold, fnkCollapsedFold, fnkExpandedHide, fnkCollapsedHide}) {
        QImage bitmap(size, size, QImage::Format_ARGB32);
        bitmap.fill(Qt::white);
        {
            // The inner block ends the painter before the bitmap is read below.
            QPainter painter(&bitmap);
            TVorQtCanvas canvas(painter);
            canvas.SetPen(TVorPen{clBlack, 1, TPenStyle::psSolid, TPenMode::pmCopy, TPenEndCap::pecSquare});
            canvas.SetBrush(TVorBrush{clWhite, TBrushStyle::bsSolid});
            TVorGutterCodeFolding::DrawFoldSymbol(canvas, box, kind, 0);
        }
        // White is the transparent colour.
        QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
        // Just exact white is cleared. DrawFoldSymbol turns antialiasing off, so there are no
        // near-white edge pixels to stay behind as a fringe.
        for (int y = 0; y < masked.height(); ++y)
            for (int x = 0; x < masked.width(); ++x)
                if (masked.pixel(x, y) == qRgb(255, 255, 255)) masked.setPixel(x, y, qRgba(0, 0, 0, 0));
        images_->Add(masked);
    }
}

// ================================================================ bindings

void TVorEditMouseActionsGutterFold::FillDefaultsForOptions(TVorEditorMouseOptions options) {
    Clear();
    AddCommand(emcNone, false, mbLeft, ccAny, cdDown, {}, {}, 0);
    // The two middle button entries differ in the Shift state they ask for and in the last number,
    // which matches the Option cases of emcCodeFoldCollaps in DoHandleMouseAction.
    AddCommand(emcCodeFoldCollaps, false, mbMiddle, ccAny, cdDown, {}, TShiftState{ssShift}, 0);
    AddCommand(emcCodeFoldCollaps, false, mbMiddle, ccAny, cdDown, TShiftState{ssShift}, TShiftState{ssShift}, 1);
    AddCommand(emcCodeFoldContextMenu, options.Contains(emRightMouseMovesCursor), mbRight, ccSingle, cdUp, {}, {},
               0);
}

void TVorEditMouseActionsGutterFoldExpanded::FillDefaultsForOptions(TVorEditorMouseOptions) {
    Clear();
    AddCommand(emcCodeFoldCollaps, false, mbLeft, ccAny, cdDown, {}, {}, 0);
}

void TVorEditMouseActionsGutterFoldCollapsed::FillDefaultsForOptions(TVorEditorMouseOptions) {
    Clear();
    // Ctrl decides between the two entries: with it option 0 applies, without it option 1.
    AddCommand(emcCodeFoldExpand, false, mbLeft, ccAny, cdDown, TShiftState{ssCtrl}, TShiftState{ssCtrl}, 0);
    AddCommand(emcCodeFoldExpand, false, mbLeft, ccAny, cdDown, {}, TShiftState{ssCtrl}, 1);
}

// ================================================================ part

TVorGutterCodeFolding::TVorGutterCodeFolding(TVorObject* owner) : TVorGutterPartBase(owner) {
    // The first object holds the colours as set, where clNone stands for the column's own colour.
    // The second holds the resolved colours that PaintContent uses.
    markupInfoCurrentFold_ = std::make_unique<TVorSelectedColor>();
    currentFoldColors_ = std::make_unique<TVorSelectedColor>();
    mouseActionsCollapsed_ = std::make_unique<TVorEditMouseActionsGutterFoldCollapsed>(this);
    mouseActionsExpanded_ = std::make_unique<TVorEditMouseActionsGutterFoldExpanded>(this);
    MarkupInfo().SetBackground(clNone);
    MarkupInfo().SetForeground(clGray);
    MarkupInfo().SetFrameColor(clNone);
    markupInfoCurrentFold_->SetOnChange(TVorNotifyEvent(this, &kCurrentFoldColorTag, [this](TVorObject* s) {
        CurrentFoldColorChanged(s);
    }));
}

TVorGutterCodeFolding::~TVorGutterCodeFolding() {
    // The handler captures this, so it has to go before the part does. The remembered caret is
    // compared with the editor's present one before it is used, so a caret that has since been
    // replaced is not touched.
    if (watchedCaret_ != nullptr && VorEdit() != nullptr && VorEdit()->GetCaret() == watchedCaret_)
        watchedCaret_->RemoveChangeHandler(TVorNotifyEvent(this, &kCaretTag, nullptr));
    if (VorEdit() != nullptr) {
        if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(VorEdit()->GetViewedTextBuffer()))
            linked->RemoveHandlers(this);
    }
    markupInfoCurrentFold_->SetOnChange(nullptr);
}

// Subscribes to the events that can move the current fold. Caret moves are watched on the editor's
// caret; highlighting and update events come in only when the viewed buffer is a
// TVorEditStringsLinked. Without an editor just the colours are resolved.
void TVorGutterCodeFolding::Init() {
    TVorGutterPartBase::Init();
    TVorEditBase* editor = VorEdit();
    if (editor != nullptr) {
        watchedCaret_ = editor->GetCaret();
        if (watchedCaret_ != nullptr)
            watchedCaret_->AddChangeHandler(
                TVorNotifyEvent(this, &kCaretTag, [this](TVorObject* s) { CaretChanged(s); }));
        if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(editor->GetViewedTextBuffer())) {
            linked->AddChangeHandler(nrHighlightChanged,
                                     TLineRangeEvent(this, &TVorGutterCodeFolding::HighlightChanged));
            linked->AddNotifyHandler(nrBeforeUpdateEnd, TNotifyEvent(this, &TVorGutterCodeFolding::BeforeUpdateEnd));
            linked->AddNotifyHandler(nrAfterUpdateEnd, TNotifyEvent(this, &TVorGutterCodeFolding::AfterUpdateEnd));
        }
    }
    UpdateMarkupInfoCurrentLine();
}

std::unique_ptr<TVorEditMouseInternalActions> TVorGutterCodeFolding::CreateMouseActions() {
    return std::make_unique<TVorEditMouseActionsGutterFold>(this);
}

TVorEditFoldedView* TVorGutterCodeFolding::FoldedView() const {
    return VorEdit() != nullptr ? VorEdit()->GetFoldedTextBuffer() : nullptr;
}

// Null without an editor or a folded view, so both callers test the result before they ask for
// levels.
TVorCustomFoldHighlighter* TVorGutterCodeFolding::FoldHighlighter() const {
    TVorEditFoldedView* view = FoldedView();
    return view != nullptr ? view->FoldProvider().PreparedHighlighter() : nullptr;
}

// One less than the line height, held between 5 and 10: a height of 9 gives 8, 20 gives 10, and an
// unset height of 0 gives 5.
int32_t TVorGutterCodeFolding::PreferedWidth() { return std::max(5, std::min(10, EditorLineHeight() - 1)); }

// The width of one design pixel at the editor's density, at least 1; at twice the design density
// it is 2. PaintContent uses it as the upper limit, so a wide column does not get heavy lines.
void TVorGutterCodeFolding::UpdatePenWidthLimit() {
    penWidthLimit_ = std::max(1, MulDivRound(1, EditorPPI(), kGutterDesignPPI));
}

void TVorGutterCodeFolding::SetWidth(int32_t value) {
    // While AutoSize is on, a width given here is ignored.
    if (value == Width() || AutoSize()) return;
    TVorGutterPartBase::SetWidth(value);
    UpdatePenWidthLimit();
}

void TVorGutterCodeFolding::ScalePPI(double factor) {
    TVorGutterPartBase::ScalePPI(factor);
    UpdatePenWidthLimit();
}

void TVorGutterCodeFolding::ResetMouseActions() {
    TVorGutterPartBase::ResetMouseActions();
    const TVorEditorMouseOptions options = VorEdit() ? VorEdit()->MouseOptions() : TVorEditorMouseOptions();
    // These lists belong to this part and are not known to the base class, so they are reset here
    // with the same options.
    for (TVorEditMouseInternalActions* list :
         {static_cast<TVorEditMouseInternalActions*>(mouseActionsCollapsed_.get()),
          static_cast<TVorEditMouseInternalActions*>(mouseActionsExpanded_.get())}) {
        list->SetOptions(options);
        list->ResetUserActions();
    }
}

void TVorGutterCodeFolding::UpdateMarkupInfoCurrentLine() {
    TVorGutterPartBase::UpdateMarkupInfoCurrentLine();
    if (!currentFoldColors_ || !markupInfoCurrentFold_) return;
    currentFoldColors_->Assign(markupInfoCurrentFold_.get());
    // The fallback is written to the resolved copy alone. The setting keeps its clNone and so goes
    // on following the column's colours when they change.
    if (currentFoldColors_->Foreground() == clNone) currentFoldColors_->SetForeground(MarkupInfo().Foreground());
    if (currentFoldColors_->FrameColor() == clNone) currentFoldColors_->SetFrameColor(MarkupInfo().FrameColor());
    // With both at -1 the early exit in UpdateCurrentFold cannot apply, so the fold is worked out
    // again.
    currentFoldFirst_ = -1;
    currentFoldCaretLine_ = -1;
    UpdateCurrentFold();
}

void TVorGutterCodeFolding::CurrentFoldColorChanged(TVorObject*) {
    UpdateMarkupInfoCurrentLine();
    DoChange();
}

// ---------------------------------------------------------------- rows

TFoldGutterNodeKind TVorGutterCodeFolding::GetNodeKind(int32_t row) {
    // row counts from 0 at the top of the display. Besides the kind this sets hiddenAbove_, which
    // tells that the symbol belongs to what lies before the row and is drawn at its top edge; a
    // caller must read it before asking about another row.
    hiddenAbove_ = false;
    TVorEditFoldedView* view = FoldedView();
    if (view == nullptr) return fnkNone;
    const TFoldLineFlags f = view->RowFoldFlags(row);
    const TFoldLineFlags p = view->RowFoldFlags(row - 1);
    TFoldGutterNodeKind kind;
    if (row == 0 && TopViewLine() == 1 && (p & lfHidden) != 0) {
        // Lines hidden from the first line on: the symbol sits at the top row.
        kind = fnkCollapsedHide;
        hiddenAbove_ = true;
    } else if (f & lfFolded) {
        // The tests go from what needs a symbol to what needs a plain line. A row that holds a
        // folded block and also ends an outer one thus shows the collapsed symbol, not the end
        // corner.
        kind = fnkCollapsedFold;
    } else if (f & lfHidden) {
        kind = fnkCollapsedHide;
    } else if (f & lfFoldStart) {
        kind = fnkExpandedFold;
    } else if (f & lfHideStart) {
        kind = fnkExpandedHide;
    } else if (f & lfFoldEnd) {
        kind = fnkEnd;
    } else if (f & lfInside) {
        kind = fnkInside;
    } else {
        kind = fnkNone;
    }
    // A hide that comes from the selection takes precedence: its hide box replaces a fold box and
    // even a collapsed symbol on the same row.
    if ((kind == fnkExpandedFold || kind == fnkCollapsedFold || kind == fnkCollapsedHide) && (f & lfHideStart) &&
        (view->RowOrigins(row) & kOriginSelection)) {
        kind = fnkExpandedHide;
    }
    // The mask covers four flags but compares with two, so the row above must start both a fold
    // and a hide and be neither folded nor hidden. Only inside and end rows are changed, because a
    // row with a symbol of its own has no room for a second.
    if ((kind == fnkInside || kind == fnkEnd) && !(view->RowOrigins(row - 1) & kOriginSelection) &&
        (p & (lfFoldStart | lfHideStart | lfFolded | lfHidden)) == (lfFoldStart | lfHideStart)) {
        // A block that can be folded and hidden: its hide box at the top of
        // the next row.
        kind = fnkExpandedHide;
        hiddenAbove_ = true;
    }
    return kind;
}

void TVorGutterCodeFolding::DrawFoldSymbol(TVorCanvas& canvas, const TRect& box, TFoldGutterNodeKind kind,
                                           TFoldSymbolOptions options) {
    // Needs no instance, so the image list draws with it too. Colour and width come from the
    // canvas's pen. The frame may be dotted or dashed, orphan winning over selection, while the
    // sign inside is solid; the pen is left solid afterwards.
    const TAntialiasingMode savedMode = canvas.AntialiasingMode();
    canvas.SetAntialiasingMode(TAntialiasingMode::amOff);
    TVorPen pen = canvas.Pen();
    if (options & fsoOrphan)
        pen.Style = TPenStyle::psDot;
    else if (options & fsoSelection)
        pen.Style = TPenStyle::psDash;
    canvas.SetPen(pen);
    canvas.Rectangle(box);
    pen.Style = TPenStyle::psSolid;
    canvas.SetPen(pen);

    const int32_t p = pen.Width / 2;
    // For a box from 0 to 10 and a pen of width 1, p is 0, inset is 2 and the middle is (0 - 1 +
    // 10) / 2 = 4, so the minus runs from 2 to 8 at height 4. A wider pen adds p, which keeps the
    // sign clear of the frame.
    const int32_t inset = RoundEven((box.right - box.left) / 5.0) + p;
    const int32_t inset2 = inset + p;
    const int32_t mx = (box.left - 1 + box.right) / 2;
    const int32_t my = (box.top - 1 + box.bottom) / 2;
    switch (kind) {
        case fnkExpandedFold:
            canvas.Line(box.left + inset, my, box.right - inset2, my);
            break;
        case fnkExpandedHide:
            // A line of one pixel: the dot that tells a hide box from a fold box.
            canvas.Line(mx, my, mx + 1, my);
            break;
        case fnkCollapsedFold:
            canvas.Line(box.left + inset, my, box.right - inset2, my);
            canvas.Line(mx, box.top + inset, mx, box.bottom - inset2);
            break;
        case fnkCollapsedHide: {
            // The triangle points to where the hidden lines are: down for lines after the row, up
            // for lines before it.
            const TPoint tip = (options & fsoPointUp) ? TPoint{mx, box.top + inset} : TPoint{mx, box.bottom - inset - 1};
            canvas.Polygon({tip, TPoint{box.left + inset, my}, TPoint{box.right - inset - 1, my}});
            break;
        }
        default:
            break;
    }
    canvas.SetAntialiasingMode(savedMode);
}

void TVorGutterCodeFolding::PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) {
    if (!Visible()) return;
    TVorEditBase* editor = VorEdit();
    TVorEditFoldedView* view = FoldedView();
    const int32_t h = EditorLineHeight();
    PaintBackground(canvas, clip);
    if (editor == nullptr || view == nullptr || h <= 0) return;
    // Extra line spacing is left out, so that the symbol is centred on the text and not on the
    // whole row.
    const int32_t textHeight = h - std::max(0, editor->ExtraLineSpacing());
    // gap passes from row to row: the pixels left free at the top of a line that follows a block's
    // end, so that two blocks in succession do not look like one.
    int32_t gap = 0;
    // A repaint may start in the middle of the column, so the gap for its first row is worked out
    // from the row above. A row that merely ends a block, inside another or not, leaves one.
    if (firstLine > 0 && (view->RowFoldFlags(firstLine - 1) & ~static_cast<TFoldLineFlags>(lfInside)) == lfFoldEnd)
        gap = 2;
    // A width of 10 and a height of 20 give min(10, 18) / 2 = 5. With a pen of width 1 the box
    // then runs from x - 4 to x + 5.
    const int32_t half = std::min(Width(), h - 2) / 2;

    TVorPen pen = canvas.Pen();
    pen.Color = MarkupInfo().Foreground();
    pen.EndCap = TPenEndCap::pecSquare;
    pen.Style = TPenStyle::psSolid;
    // About a fifth of the symbol, at least 1, then cut to the density's limit. Width 24 and
    // height 30 give half 12 and 22 / 5 = 4; a limit of 2 brings that down to 2.
    pen.Width = std::min(std::max(1, std::min(Width(), 2 * half - 2) / 5), penWidthLimit_);
    canvas.SetPen(pen);

    int32_t rowTop = clip.top;
    for (int32_t r = firstLine; r <= lastLine; ++r, rowTop += h) {
        const TVorSelectedColor* colours = &MarkupInfo();
        if (currentFoldFirst_ >= 0) {
            // The screen row passed in counts from 1, as does the line returned, while the bounds
            // of the current fold count from 0.
            const int32_t t = editor->ScreenXYToTextXY(TPoint{1, r + 1}).y - 1;
            if (t >= currentFoldFirst_ && t <= currentFoldLast_) colours = currentFoldColors_.get();
        }
        const TRect row{clip.left, rowTop, clip.left + Width(), rowTop + h};
        const int32_t x = (row.left + row.right) / 2;
        const TFoldGutterNodeKind kind = GetNodeKind(r);
        const TFoldLineFlags flags = view->RowFoldFlags(r);
        auto setPenColour = [&](TColor c) {
            TVorPen current = canvas.Pen();
            current.Color = c;
            canvas.SetPen(current);
        };
        switch (kind) {
            case fnkInside:
                setPenColour(colours->Foreground());
                canvas.Line(x, row.top + gap, x, row.bottom);
                gap = 0;
                break;
            case fnkEnd:
                setPenColour(colours->Foreground());
                canvas.MoveTo(x, row.top + gap);
                canvas.LineTo(x, row.bottom - 1);
                // The stroke to the right edge marks where the block ends.
                canvas.LineTo(row.right, row.bottom - 1);
                gap = std::min(2, (row.top + row.bottom) / 2);
                break;
            case fnkNone:
                gap = 0;
                break;
            default: {
                // Set by the GetNodeKind call for this same row.
                const bool above = hiddenAbove_;
                gap = 0;
                TFoldSymbolOptions options = 0;
                const uint32_t origins = view->RowOrigins(r);
                if (origins & kOriginLost)
                    options = fsoOrphan;
                else if (origins & kOriginSelection)
                    options = fsoSelection;
                // The centre stays at least half away from the canvas top, so the box does not
                // reach above it.
                int32_t y = std::max(half, (row.top + std::min(row.top + textHeight, row.bottom)) / 2);
                // Places the upper edge of the box at row.top plus half the pen width, close to
                // the line before, which it belongs to.
                if (above) y = row.top + half - 1;
                const int32_t pw = canvas.Pen().Width / 2;
                const TRect box{x - half + 1 + pw, y - half + 1 + pw, x + half - pw, y + half - pw};
                // A clear brush lets the column's background show through the box. The style goes
                // back to solid after the symbol.
                canvas.SetBrush(TVorBrush{canvas.Brush().Color, TBrushStyle::bsClear});
                setPenColour(colours->Foreground());
                if (above) {
                    // The box has taken the place of the end corner on this row, so the corner is
                    // drawn in the space that remains below it. Without room there, no gap is
                    // carried on.
                    if ((flags & lfFoldEnd) && box.bottom < row.bottom - 1) {
                        canvas.MoveTo(x, box.bottom);
                        canvas.LineTo(x, row.bottom - 1);
                        canvas.LineTo(row.right, row.bottom - 1);
                        gap = std::min(2, (row.top + row.bottom) / 2);
                    }
                } else if ((view->RowFoldFlags(r + 1) & lfInside) && !(flags & lfOneLineHide) &&
                           (flags & (lfFoldStart | lfHideStart | lfFolded)) != (lfFoldStart | lfHideStart | lfFolded)) {
                    // Joins the box to the line in the next row. It is left out when nothing
                    // continues there, for a hide of one line, and for a row that starts a fold
                    // and a hide and is folded.
                    canvas.Line(x, box.bottom, x, row.bottom);
                }
                // Collapsed symbols may have a colour of their own; the foreground is set again
                // after drawing.
                if (IsCollapsed(kind) && colours->FrameColor() != clNone) setPenColour(colours->FrameColor());
                if (above && kind == fnkCollapsedHide) options |= fsoPointUp;
                DrawFoldSymbol(canvas, box, kind, options);
                setPenColour(colours->Foreground());
                canvas.SetBrush(TVorBrush{canvas.Brush().Color, TBrushStyle::bsSolid});
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- mouse

int32_t TVorGutterCodeFolding::RowOfMouse(TVorMouseEventInfo& info) {
    if (info.Caret == nullptr) return -1;
    return (info.Caret->ViewedLinePos() - 1) - (TopViewLine() - 1);
}

bool TVorGutterCodeFolding::MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) {
    if (!handler) return false;
    const TVorEditorMouseOptions options = VorEdit() ? VorEdit()->MouseOptions() : TVorEditorMouseOptions();
    // The list for the symbol under the mouse is tried first and the column's general list after
    // it, so a binding on a symbol wins over one for the whole column. Rows without a symbol go
    // straight to the base class.
    const TFoldGutterNodeKind kind = GetNodeKind(RowOfMouse(info));
    bool handled = false;
    if (IsExpanded(kind))
        handled = handler(mouseActionsExpanded_->GetActiveActions(options), info);
    else if (IsCollapsed(kind))
        handled = handler(mouseActionsCollapsed_->GetActiveActions(options), info);
    if (handled) return true;
    return TVorGutterPartBase::MaybeHandleMouseAction(info, handler);
}

// Returns false for commands it does not know and when the view or the caret is missing. A known
// fold or unfold command with an option that has no case counts as handled although nothing
// happens.
bool TVorGutterCodeFolding::DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info) {
    if (action == nullptr || action->Command() == emcNone) return false;
    const TVorEditorMouseCommand command = action->Command();
    if (command != emcCodeFoldCollaps && command != emcCodeFoldExpand && command != emcCodeFoldContextMenu)
        return false;
    TVorEditFoldedView* view = FoldedView();
    if (view == nullptr || info.Caret == nullptr) return false;
    int32_t line = info.Caret->LinePos();
    const int32_t row = RowOfMouse(info);
    // The number of the block's lines that stay visible: 1 keeps the first line and makes a fold,
    // 0 takes that line away too and makes a hide.
    int32_t shown = 1;
    const TFoldGutterNodeKind kind = GetNodeKind(row);
    if (kind == fnkExpandedHide && command != emcCodeFoldExpand) shown = 0;
    if (kind == fnkCollapsedHide) {
        // The symbol stands for lines hidden before this row, so the count starts from the row
        // above and not from the caret's line.
        if (hiddenAbove_) line = view->ViewToTextIndex(TopViewLine() - 1 + row - 1) + 1;
        // The first hidden line carries the hide.
        line = line + 1;
        shown = 0;
    } else if (hiddenAbove_) {
        line = line - 1;
    }
    const int32_t byteColumn = info.Caret->BytePos();
    switch (command) {
        case emcCodeFoldCollaps:
            switch (action->Option()) {
                case 0:
                    view->FoldLine(line - 1, -1, 1, true, shown);
                    break;
                case 1:
                    view->FoldLine(line - 1, -1, 0, false, shown);
                    break;
                case 2: {
                    // Here the column decides which of the line's blocks folds. Without one at
                    // that column the action is reported as not handled.
                    const int32_t n = view->NodeIndexAtColumn(line - 1, byteColumn, false);
                    if (n < 0) return false;
                    view->FoldLine(line - 1, n, 1, false, shown);
                    break;
                }
                case 3: {
                    const int32_t n = view->NodeIndexAtColumn(line - 1, byteColumn, true);
                    if (n >= 0) {
                        view->FoldLine(line - 1, n, 1, false, shown);
                    } else {
                        // No block at the column, so the block around the line is folded. The line
                        // passed and the one returned both count from 1; a result below 1 folds
                        // nothing, yet the click counts as handled.
                        const int32_t b = view->EnclosingBlockLine(line, true);
                        if (b >= 1) view->FoldLine(b - 1, -1, 1, true, shown);
                    }
                    break;
                }
                default:
                    break;
            }
            return true;
        case emcCodeFoldExpand:
            switch (action->Option()) {
                case 0:
                    view->UnfoldLine(line - 1, 0, 1, true, shown);
                    break;
                case 1:
                    view->UnfoldLine(line - 1, -1, 0, false, shown);
                    break;
                default:
                    break;
            }
            return true;
        default:  // the fold menu
            // The part keeps the menu and info gets a plain pointer, so the menu has to outlive
            // its display. It is filled anew for each request.
            CreatePopUpMenuEntries(foldMenu_, line);
            info.PopupMenu = foldMenu_.get();
            return true;
    }
}

// ---------------------------------------------------------------- popup

std::string TVorGutterCodeFolding::HeaderCaptionText(const std::string& header, int32_t keywordStart) {
    // Shows a header so that the keyword stays in view even far to the right. With keywordStart 40
    // in a long line the parts are bytes 0 to 15, three dots, bytes 29 to 39, and then 60 - 28 =
    // 32 bytes from 39 on. A keywordStart outside the text is clamped.
    const int64_t k = std::clamp<int64_t>(keywordStart, 0, static_cast<int64_t>(header.size()));
    // Up to the byte before the keyword: the line's start, shortened in the
    // middle when it is long.
    const int64_t before = std::max<int64_t>(0, k - 1);
    // Past this test the middle part starts at byte 21 or later, so it cannot overlap the first
    // fifteen bytes.
    if (before <= 30) return CharSafeSlice(header, 0, static_cast<int64_t>(kCaptionLimit));
    // The ten bytes just before the byte before the keyword, so that the
    // text goes on without a gap.
    std::string t = CharSafeSlice(header, 0, 15) + "..." + CharSafeSlice(header, k - 11, k - 1);
    // Then the text from the byte before the keyword on (from the start of
    // its character), as far as the caption's limit.
    const size_t from = ToCharStart(header, static_cast<size_t>(before));
    const size_t room = t.size() < kCaptionLimit ? kCaptionLimit - t.size() : 0;
    t += CharSafeSlice(header, static_cast<int64_t>(from), static_cast<int64_t>(from + room));
    return t;
}

// Describes the block with number n, counted from 0 at the outermost, among those open at line
// index. When there is none the default result comes back, and the menu code recognises that by
// fnaInvalid in its node.
TFoldViewNodeInfo TVorGutterCodeFolding::OpenBlockInfo(int32_t index, int32_t n) {
    TFoldViewNodeInfo result;
    TVorEditFoldedView* view = FoldedView();
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (view == nullptr || h == nullptr || index < 0) return result;
    TVorEditFoldProvider& provider = view->FoldProvider();
    const TVorFoldActions openFoldable{fnaOpen, fnaFoldable};
    int32_t level = h->FoldBlockEndLevel(index - 1, 0, 0);
    int32_t line = index;
    int32_t k = 0;
    int32_t openingCount = 0;
    TVorFoldNode node = InvalidFoldNode();
    // Blocks numbered from level on are opened by the line itself. With two blocks open before it,
    // n = 3 is its second foldable opening, k = 1.
    if (n >= level) {
        TVorFoldNodeInfoListRef list(h->FoldNodeInfo(index));
        openingCount = std::max(0, list->CountEx(openFoldable, 0));
        k = n - level;
        list->ClearFilter();
        // The filter stays with the list, so GetItem counts foldable openings only and k fits.
        list->SetActionFilter(openFoldable);
        node = list->GetItem(k);
    } else {
        const int32_t groups = std::max(0, h->GetFoldTypeCount());
        // One counter per fold group, so that the nodes of one group do not close those of
        // another. Slot 0 takes nodes whose group number is out of range.
        std::vector<int32_t> current(static_cast<size_t>(groups) + 1, 0);
        std::vector<int32_t> endCount(static_cast<size_t>(groups) + 1, 0);
        for (int32_t t = 1; t <= groups; ++t) {
            // current follows the depth while the search goes upwards, and endCount keeps the
            // lowest depth reached. Only the difference between the two matters, so both start
            // from the same value.
            current[static_cast<size_t>(t)] = h->FoldBlockEndLevel(index - 1, t, 0) + provider.OpenNodeCount(index, t);
            endCount[static_cast<size_t>(t)] = current[static_cast<size_t>(t)];
        }
        bool found = false;
        while (!found && n < level && line >= 1) {
            --line;
            if (h->FoldBlockOpeningCount(line, 0, 0) > 0 || h->FoldBlockClosingCount(line, 0, 0) > 0) {
                TVorFoldNodeInfoListRef list(h->FoldNodeInfo(line));
                list->ClearFilter();
                openingCount = std::max(0, list->CountEx(openFoldable, 0));
                k = openingCount;
                // Nodes are taken from right to left, as the search runs backwards through the
                // text. k starts at the number of openings and drops with each one met, so it ends
                // as the index of the block found.
                for (int32_t i = list->CountAll() - 1; i >= 0 && !found; --i) {
                    const TVorFoldNode* nd = list->ItemPointer(i);
                    if (nd == nullptr || !nd->Actions.Contains(fnaFoldable)) continue;
                    const size_t g = nd->Group >= 1 && nd->Group <= groups ? static_cast<size_t>(nd->Group) : 0;
                    if (nd->Actions.Contains(fnaFoldOpen)) {
                        --k;
                        node = *nd;
                        --current[g];
                        // Only an opening that takes current below its lowest value so far is
                        // still open at the starting line. From 2, a close met on the way raises
                        // it to 3 and the matching open brings it back to 2, which is skipped; the
                        // next open reaches 1 and counts.
                        if (g != 0 && current[g] < endCount[g]) {
                            --endCount[g];
                            const int32_t before = level;
                            --level;
                            // level is the number of open blocks not yet met. From level 3 with n
                            // = 1, the first one met is block 2 and the second, where level goes
                            // from 2 to 1, is the one sought.
                            if (before == n + 1) found = true;
                        } else if (g == 0) {
                            const int32_t before = level;
                            --level;
                            if (before == n + 1) found = true;
                        }
                    } else if (nd->Actions.Contains(fnaFoldClose)) {
                        ++current[g];
                    }
                }
            } else if (h->FoldBlockEndLevel(line - 1, 0, 0) == 0) {
                // No block is open before this line, so nothing further up can reach the starting
                // line.
                break;
            }
        }
        if (!found) return result;
        // The index among the line's foldable openings, the same numbering as in the other branch.
        node.Index = k;
    }
    if (node.Actions.Contains(fnaInvalid)) return result;
    result.Node = node;
    // VorEdit is not null here, since FoldedView gave a view.
    TVorEditStrings* lines = VorEdit()->GetViewedTextBuffer();
    result.Text = lines != nullptr && line < lines->GetCount() ? lines->GetString(line) : std::string();
    // The node's columns are checked against the text first, because substr throws when its start
    // lies beyond the end.
    if (node.StartX >= 0 && node.EndX >= node.StartX && static_cast<size_t>(node.EndX) <= result.Text.size())
        result.Keyword = result.Text.substr(static_cast<size_t>(node.StartX), static_cast<size_t>(node.EndX - node.StartX));
    // Line counts from 1, whereas IndexInLine counts from 0.
    result.Line = line + 1;
    result.IndexInLine = k;
    result.OpeningCount = openingCount;
    const TVorTextFoldAVLNode fold = view->FoldOfNode(line, k);
    result.Folded = fold.Node != nullptr;
    result.Hidden = fold.IsHide();
    return result;
}

// Fills the menu with the blocks open at line, which counts from 1. The menu object is created
// once and then emptied for each use, so its aboutToShow handler is connected a single time.
void TVorGutterCodeFolding::CreatePopUpMenuEntries(std::unique_ptr<TVorPopupMenu>& popup, int32_t line) {
    TVorEditFoldedView* view = FoldedView();
    if (!popup) {
        popup = std::make_unique<TVorPopupMenu>();
        QMenu* menu = &popup->Menu();
        // Icons wait until the menu is about to show, because only then is its screen known. The
        // menu is also the connection's context, so the handler goes away with it.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
            // Images for the density of the screen the menu shows on.
            QScreen* screen = QGuiApplication::screenAt(menu->pos());
            if (screen == nullptr) screen = QGuiApplication::primaryScreen();
            const int32_t ppi = screen != nullptr ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInch()))
                                                  : kGutterDesignPPI;
            TVorGutterImageList& images = TVorGutterImageList::Shared();
            if (images.Empty() || images.PPI() != ppi) images.CreateImages(ppi);
            for (QAction* action : menu->actions()) {
                const int image = action->property("vorImage").toInt();
                if (action->isSeparator() || image < 0 || image >= images.Images()->Count()) continue;
                action->setIcon(QIcon(QPixmap::fromImage(images.Images()->Image(image))));
                action->setIconVisibleInMenu(true);
            }
        });
    } else {
        // Qt deletes the actions that the menu owns, and with them their connections to
        // PopUpClick.
        popup->Menu().clear();
    }
    menuFolds_.clear();
    if (view == nullptr) return;
    const int32_t n = std::min(kMaxMenuBlocks, view->OpenBlockCount(line - 1));
    if (n <= 0) return;
    // The size is fixed before filling, so block i stays at index i, which is also its tag, even
    // when a block in between is left out.
    menuFolds_.assign(static_cast<size_t>(n), TFoldViewNodeInfo{});
    QMenu& menu = popup->Menu();
    auto addItem = [&](const std::string& caption, int32_t tag, int32_t image) {
        // '&' would mark a mnemonic: the caption shows it as it is.
        QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        auto* action = new QAction(text, &menu);
        // A separator has tag -1 and image -1, so it gets neither a click handler nor an icon.
        if (caption == "-") action->setSeparator(true);
        action->setData(tag);
        action->setProperty("vorImage", image);
        action->setIconVisibleInMenu(true);
        if (tag >= 0)
            QObject::connect(action, &QAction::triggered, &menu, [this, tag, image] { PopUpClick(tag, image); });
        const QList<QAction*> existing = menu.actions();
        // Blocks arrive from the innermost outwards. Putting each at the front leaves the
        // outermost at the top; the reversed order appends instead and leaves the innermost there.
        if (reversePopMenuOrder_ || existing.isEmpty())
            menu.addAction(action);
        else
            menu.insertAction(existing.first(), action);
    };
    for (int32_t i = n - 1; i >= 0; --i) {
        TFoldViewNodeInfo b = OpenBlockInfo(line - 1, i);
        if (b.Node.Actions.Contains(fnaInvalid)) continue;
        menuFolds_[static_cast<size_t>(i)] = b;
        // Divides the blocks opened on the clicked line from those that started further up.
        if (i < n - 1 && menuFolds_[static_cast<size_t>(i) + 1].Line == line && b.Line != line) addItem("-", -1, -1);
        const std::string t = HeaderCaptionText(b.Text, b.Node.StartX);
        std::string s;
        // Tells apart several blocks opened on one line: index 1 of 3 openings gives " (2/3)".
        if (b.OpeningCount > 1) s = " (" + std::to_string(b.IndexInLine + 1) + "/" + std::to_string(b.OpeningCount) + ")";
        // Qt sets the part after a tab apart in the column for shortcuts, so the headers line up
        // beside the numbers and keywords.
        const std::string foldCaption = Format4d(b.Line) + " " + b.Keyword + s + ": \t" + t;
        if (!b.Folded) {
            // A block that is open may offer both a fold and a hide. The header then appears with
            // the fold entry only, and a hide entry that stands alone carries the full caption.
            const bool canFold = b.Node.Actions.Contains(fnaFold);
            if (canFold) addItem(foldCaption, i, 0);
            if (b.Node.Actions.Contains(fnaHide))
                addItem(canFold ? Format4d(b.Line) + " " + b.Keyword + s + " " : foldCaption, i, 2);
        } else {
            addItem(foldCaption, i, b.Hidden ? 3 : 1);
        }
    }
}

// The tag selects the stored block and image the operation: 0 folds, 1 unfolds, 2 hides and 3
// shows again. The last argument, 1 for folds and 0 for hides, is the number of lines that stay
// visible.
void TVorGutterCodeFolding::PopUpClick(int32_t tag, int32_t image) {
    if (tag < 0 || tag >= static_cast<int32_t>(menuFolds_.size())) return;
    const TFoldViewNodeInfo& b = menuFolds_[static_cast<size_t>(tag)];
    TVorEditFoldedView* view = FoldedView();
    if (view == nullptr || b.Line < 1) return;
    const int32_t index = b.Line - 1;
    const int32_t node = b.IndexInLine;
    switch (image) {
        case 0: view->FoldLine(index, node, 1, false, 1); break;
        case 1: view->UnfoldLine(index, node, 1, false, 1); break;
        case 2: view->FoldLine(index, node, 1, false, 0); break;
        case 3: view->UnfoldLine(index, node, 1, false, 0); break;
        default: break;
    }
}

// ---------------------------------------------------------------- current fold

void TVorGutterCodeFolding::AddChangedRange(int32_t first, int32_t last) {
    // Keeps one span that covers all changes: 10 to 12 followed by 40 to 41 becomes 10 to 41. A
    // changedFirst_ below 0 means no change is noted, and changedLast_ then has no meaning.
    if (changedFirst_ < 0) {
        changedFirst_ = first;
        changedLast_ = last;
    } else {
        changedFirst_ = std::min(changedFirst_, first);
        changedLast_ = std::max(changedLast_, last);
    }
}

void TVorGutterCodeFolding::CaretChanged(TVorObject*) {
    // The line the caret was on counts as changed. Inside a fold, a move along that line thus gets
    // past the early exit in UpdateCurrentFold, as the column alone can decide which fold applies.
    if (currentFoldCaretLine_ >= 0) AddChangedRange(currentFoldCaretLine_, currentFoldCaretLine_);
    UpdateCurrentFold();
}

void TVorGutterCodeFolding::HighlightChanged(TVorEditStrings*, int32_t index, int32_t count) {
    if (index < 0)
        AddChangedRange(0, std::numeric_limits<int32_t>::max());  // every line
    else
        AddChangedRange(index, index + std::max(count, 1) - 1);
    UpdateCurrentFold();
}

// Between this event and its counterpart UpdateCurrentFold merely notes that it was asked for. The
// count allows for nested pairs.
void TVorGutterCodeFolding::BeforeUpdateEnd(TVorObject*) { ++updateLock_; }

void TVorGutterCodeFolding::AfterUpdateEnd(TVorObject*) {
    if (updateLock_ > 0) --updateLock_;
    // Only the end of the outermost pair runs the update, and only if one was asked for meanwhile.
    if (updateLock_ == 0 && updatePending_) UpdateCurrentFold();
}

void TVorGutterCodeFolding::UpdateCurrentFold() {
    updatePending_ = updateLock_ > 0;
    if (updatePending_) return;
    TVorEditBase* editor = VorEdit();
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    // Leaving here keeps the changed range, so a later call still takes it into account.
    if (editor == nullptr || h == nullptr || h->NeedsRangeScan()) return;
    // Without colours of its own the current fold is not tracked, and -1 makes PaintContent use
    // the normal colours on all rows.
    if (!markupInfoCurrentFold_->HasValues()) {
        changedFirst_ = -1;
        currentFoldFirst_ = -1;
        return;
    }
    TVorEditCaret* caret = editor->GetCaret();
    if (caret == nullptr) return;
    // The caret's fold is shown in the fold column alone.
    const TVorCustomControl::THighlightingOnly currentFold(*editor);
    const int32_t c = caret->LinePos() - 1;
    // Nothing is to be done when the changes miss the fold and the caret keeps its line. With the
    // fold at 10 to 20 and changes at 30 to 35, the second half fails unless the caret line
    // differs.
    if (!((currentFoldFirst_ < 0 || currentFoldFirst_ <= changedLast_) &&
          (changedFirst_ <= currentFoldLast_ || c != currentFoldCaretLine_))) {
        changedFirst_ = -1;
        return;
    }
    currentFoldCaretLine_ = c;
    // m is the lowest level of fold group 1 on the line, e0 the level before it and e the level at
    // its end. On the first line e0 takes the value of m, so no close is assumed there.
    const int32_t m = h->FoldBlockMinLevel(c, 1, 0);
    const int32_t e0 = c > 0 ? h->FoldBlockEndLevel(c - 1, 1, 0) : m;
    const int32_t e = h->FoldBlockEndLevel(c, 1, 0);
    int32_t level = m;
    bool up = true;
    bool down = true;
    if (m < e0 || m < e) {
        // A block closes or opens on the caret line: which level lies at the
        // caret's column.
        const int32_t x = caret->BytePos() - 1;
        int32_t lvl = e;
        int32_t low = e;
        TVorFoldNodeInfoListRef list(h->FoldNodeInfo(c));
        list->ClearFilter();
        list->SetGroupFilter(1);
        // Goes from the line's end to the left, starting with level e, until the caret's column is
        // reached. For an opening from column 4 to 9 that raises the level from 0 to 1, x = 10
        // stops at once with 1, x = 6 lies on the keyword and also gives 1, and x = 2 passes it
        // and gives 0.
        for (int32_t i = list->Count() - 1; i >= 0; --i) {
            const TVorFoldNode nd = list->GetItem(i);
            const TVorFoldActions a = nd.Actions;
            if (a.Contains(fnaInvalid) || a.Contains(fnaOneLineOpen) || a.Contains(fnaOneLineClose)) continue;
            if (!a.Contains(fnaFoldable) && !a.Contains(fnaFold) && !a.Contains(fnaHide)) continue;
            if (a.Contains(fnaClosedByNextLine)) {
                ++lvl;
                break;
            }
            const bool opening = a.Contains(fnaOpen);
            if (nd.EndX != 0 || nd.StartX == 0) {
                if (opening ? nd.EndX <= x : nd.EndX < x) break;
            }
            lvl = nd.FoldLevelEnd;
            low = std::min(low, lvl);
            if (opening ? nd.StartX <= x
                        : ((nd.EndX < 1 && nd.StartX < x) || (nd.EndX >= 1 && nd.EndX - 1 < x)))
                break;
            // The caret lies left of this node, so the level before the node applies.
            lvl = nd.FoldLevelStart;
            low = std::min(low, lvl);
        }
        level = lvl;
        // A lower level to the right means the block closes on this line, so its start is above
        // and its end is here. If the whole line is inside, both searches run. Otherwise the block
        // opens here: with m = 0, e = 1 and the caret behind the opening, level and low are 1, so
        // only the downward search runs.
        up = low < level || level == m;
        down = !up || level == m;
    }
    changedFirst_ = -1;
    if (level == 0) {
        // The former fold loses its colours, so its lines are repainted; the editor is given line
        // numbers from 1.
        if (currentFoldFirst_ >= 0) editor->InvalidateGutterLines(currentFoldFirst_ + 1, currentFoldLast_ + 1);
        currentFoldFirst_ = -1;
        currentFoldLast_ = -1;
        return;
    }
    int32_t first = c;
    if (up) {
        first = -1;
        // The nearest line above whose lowest level is below level opens the block. The first line
        // of the text ends the search in any case.
        for (int32_t j = c - 1; j >= 0; --j) {
            if (j <= 0 || h->FoldBlockMinLevel(j, 1, 0) < level) {
                first = j;
                break;
            }
        }
    }
    int32_t last = c;
    // The same search downwards for the line that closes the block, or the last line when none
    // does. From the last line itself there is nothing to search, and last stays at the caret.
    if (down) {
        const int32_t count = TextLineCount();
        for (int32_t j = c + 1; j < count; ++j) {
            if (j >= count - 1 || h->FoldBlockMinLevel(j, 1, 0) < level) {
                last = j;
                break;
            }
        }
    }
    if (first != currentFoldFirst_) {
        editor->InvalidateGutterLines(std::min(first, currentFoldFirst_) + 1, std::max(first, currentFoldFirst_) + 1);
        currentFoldFirst_ = first;
    }
    if (last != currentFoldLast_) {
        editor->InvalidateGutterLines(std::min(last, currentFoldLast_) + 1, std::max(last, currentFoldLast_) + 1);
        currentFoldLast_ = last;
    }
}

}  // namespace vor
