/*
 * Lays out the columns of a gutter and turns changes to them into resize and change reports. A
 * part's setters end in RequestResize or DoChange; the change travels through the part list's
 * handler to the gutter's DoChange, which re-sums the width when auto-sizing and then tells the
 * outside handlers. The change lock with its pending flags collapses nested reports, and
 * inDoChange_ keeps the sizing from starting a second report. Colours flow the other way: the
 * gutter merges its own first and then has the parts rebuild theirs. Parts need Init, and the
 * gutter Initialize, before this chain is connected.
 */
#include "display/gutter/gutter_base.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "base/assign_error.h"
#include "base/editor_types.h"
#include "base/update_scope.h"
#include "display/gutter/gutter_area.h"
#include "model/edit_base.h"
#include "text/display_view.h"
#include "text/edit_strings.h"
#include "text/string_list.h"

namespace vor {

namespace {

// a * b / c rounded to the nearest integer (halves away from zero), as the
// platform's multiply-divide does.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    // Adding half the divisor to the magnitude before dividing does the rounding: 12 * 100 / 96 is
    // 12.5 and gives 13, while -12 * 100 / 96 gives -13. The product is formed in 64 bits so that
    // it cannot overflow.
    const int64_t q = (p >= 0) == (c > 0) ? (std::abs(p) + std::abs(c) / 2) / std::abs(c)
                                         : -((std::abs(p) + std::abs(c) / 2) / std::abs(c));
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Only the addresses of these constants are used: one is passed along with the object whenever a
// TVorNotifyEvent is built around a lambda. Their values play no part.
const int kGutterChangeTag = 0;
const int kGutterColorTag = 0;
const int kPartColorTag = 0;

}  // namespace

// ================================================================ gutter base

TVorGutterBase::TVorGutterBase(TVorEditBase* editor, int32_t side, TheTextDrawer* textDrawer)
    : side_(side), vorEdit_(editor), textDrawer_(textDrawer) {
    colorSet_ = std::make_unique<TVorSelectedColor>();
    currentLineColor_ = std::make_unique<TVorHighlighterAttributesModifier>();
    currentLineMerged_ = std::make_unique<TVorSelectedColorMergeResult>();
    // Set before the handlers are installed, so that construction itself does not run
    // DoColorChanged.
    colorSet_->SetBackground(clBtnFace);
    const TVorNotifyEvent colorChanged(this, &kGutterColorTag, [this](TVorObject* s) { DoColorChanged(s); });
    colorSet_->SetOnChange(colorChanged);
    currentLineColor_->SetOnChange(colorChanged);
}

TVorGutterBase::~TVorGutterBase() {
    // Cleared first, so that nothing that happens while the parts are destroyed reaches the
    // outside through these two handlers.
    onChange_ = nullptr;
    onResize_ = nullptr;
    // The parts go first (they may still ask the gutter for its editor), then
    // what they use.
    partList_.reset();
    mouseActions_.reset();
}

void TVorGutterBase::Initialize() {
    partList_ = CreatePartList();
    if (partList_) partList_->SetOnChange(TVorNotifyEvent(this, &kGutterChangeTag, [this](TVorObject* s) {
        PartListChanged(s);
    }));
    mouseActions_ = CreateMouseActions();
    UpdateInternalColors();
    // Switching the sizing on sizes the gutter at once.
    autoSize_ = false;
    // The member starts out true and SetAutoSize returns early on an equal value, so without the
    // reset just before it this call would do nothing. It comes last because sizing needs the part
    // list.
    SetAutoSize(true);
}

std::unique_ptr<TVorEditMouseInternalActions> TVorGutterBase::CreateMouseActions() {
    return std::make_unique<TVorEditMouseInternalActions>(this);
}

TVorObject* TVorGutterBase::GetOwner() const { return vorEdit_; }

// Holds one change lock around body, so that a group of setters reports together once the lock is
// released.
template <class F>
void TVorGutterBase::UnderChangeLock(F&& body) {
    RunBracketed([this] { IncChangeLock(); }, [this] { DecChangeLock(); }, std::forward<F>(body));
}

void TVorGutterBase::Assign(const TVorObject* source) {
    const auto* src = dynamic_cast<const TVorGutterBase*>(source);
    if (src == nullptr) throw EVorAssignError(source ? typeid(*source).name() : "", "TVorGutterBase");
    UnderChangeLock([&] {
        if (partList_ && src->partList_) partList_->Assign(*src->partList_);
        SetColor(src->Color());
        SetCurrentLineColor(src->currentLineColor_.get());
        SetVisible(src->Visible());
        // Must come before SetWidth, which ignores its value while the gutter sizes itself. When
        // the source auto-sizes, the width here is computed from the parts instead of copied.
        SetAutoSize(src->AutoSize());
        SetWidth(src->Width());
        SetLeftOffset(src->LeftOffset());
        SetRightOffset(src->RightOffset());
    });
}

TColor TVorGutterBase::Color() const { return colorSet_->Background(); }

void TVorGutterBase::SetColor(TColor value) {
    if (colorSet_->Background() == value) return;
    colorSet_->SetBackground(value);
}

void TVorGutterBase::SetCurrentLineColor(const TVorHighlighterAttributesModifier* value) {
    if (value == currentLineColor_.get()) return;
    currentLineColor_->Assign(value);
}

void TVorGutterBase::SetAutoSize(bool value) {
    if (autoSize_ == value) return;
    autoSize_ = value;
    if (autoSize_) DoAutoSize();
}

void TVorGutterBase::SetWidth(int32_t value) {
    value = std::max(0, value);
    // While auto-sizing, the width belongs to DoAutoSize, which writes the member directly; a
    // value from outside is dropped, not remembered for later.
    if (width_ == value || autoSize_) return;
    width_ = value;
    DoResize();
}

void TVorGutterBase::SetLeftOffset(int32_t value) {
    value = std::max(0, value);
    if (leftOffset_ == value) return;
    // The margins are part of the automatic width, which the DoChange that follows sums again.
    leftOffset_ = value;
    DoChange();
}

void TVorGutterBase::SetRightOffset(int32_t value) {
    value = std::max(0, value);
    if (rightOffset_ == value) return;
    rightOffset_ = value;
    DoChange();
}

void TVorGutterBase::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    DoResize();
    DoChange();
    for (int32_t i = 0; i < PartCount(); ++i) Part(i)->GutterVisibilityChanged();
}

void TVorGutterBase::SetParts(const TVorGutterPartListBase& list) {
    if (partList_) partList_->Assign(list);
}

void TVorGutterBase::SetPartList(std::unique_ptr<TVorGutterPartListBase> list) {
    if (!list || list.get() == partList_.get()) {
        (void)list.release();  // the current list stays owned here
        return;
    }
    // The previous list is destroyed here together with its hold on the handler, so the new list
    // needs its own connection to PartListChanged.
    partList_ = std::move(list);
    partList_->SetOnChange(TVorNotifyEvent(this, &kGutterChangeTag, [this](TVorObject* s) { PartListChanged(s); }));
}

int32_t TVorGutterBase::PartCount() const { return partList_ ? partList_->Count() : 0; }

// Loops bounded by PartCount never meet this exception, because the count is 0 without a list.
TVorGutterPartBase* TVorGutterBase::Part(int32_t index) const {
    if (!partList_) throw ERangeError("no part list");
    return partList_->Part(index);
}

TVorEditMouseActions* TVorGutterBase::GetMouseActions() const {
    return mouseActions_ ? &mouseActions_->UserActions() : nullptr;
}

void TVorGutterBase::SetMouseActions(const TVorEditMouseActions* value) {
    if (mouseActions_) mouseActions_->SetUserActions(value);
}

void TVorGutterBase::DecChangeLock() {
    if (changeLock_ <= 0) return;
    --changeLock_;
    if (changeLock_ > 0) return;
    // The resize goes first because without an OnResize handler it ends in DoChange, which clears
    // changePending_. With both flags set, the next line then finds nothing left to do and one
    // change is reported instead of two.
    if (resizePending_) DoResize();
    if (changePending_) DoChange();
}

void TVorGutterBase::DoChange() {
    // Tested ahead of the lock: a change raised by the sizing below is dropped rather than marked
    // pending, since the report in progress already covers it.
    if (inDoChange_) return;
    if (changeLock_ > 0) {
        changePending_ = true;
        return;
    }
    changePending_ = false;
    if (autoSize_) {
        // The flag must be reset on every way out. If an exception left it set, each later
        // DoChange would return at once and the gutter would stop reporting.
        inDoChange_ = true;
        try {
            DoAutoSize();
        } catch (...) {
            inDoChange_ = false;
            throw;
        }
        inDoChange_ = false;
    }
    changeHandlers_.CallNotifyEvents(static_cast<TVorObject*>(this));
    if (onChange_) onChange_(this);
}

void TVorGutterBase::DoResize() {
    if (changeLock_ > 0) {
        resizePending_ = true;
        return;
    }
    // Cleared before the handlers run, so that a resize requested by one of them under a new lock
    // is kept as a fresh request.
    resizePending_ = false;
    resizeHandlers_.CallNotifyEvents(static_cast<TVorObject*>(this));
    if (onResize_)
        onResize_(this);
    else
        DoChange();
}

void TVorGutterBase::PartListChanged(TVorObject* /*sender*/) { DoChange(); }

void TVorGutterBase::DoColorChanged(TVorObject* /*sender*/) {
    UpdateInternalColors();
    DoChange();
}

void TVorGutterBase::EditorFontChanged() {
    UpdateInternalColors();
    DoChange();
}

// The merged colours are rebuilt from scratch on each call, so nothing of an earlier colour
// remains. The parts follow because they take a missing background from the gutter's colour and
// merge its caret-row colours into their own.
void TVorGutterBase::UpdateInternalColors() {
    currentLineMerged_->Clear();
    currentLineMerged_->Assign(colorSet_.get());
    currentLineMerged_->Merge(currentLineColor_.get());
    currentLineMerged_->ProcessMergeInfo();
    for (int32_t i = 0; i < PartCount(); ++i) Part(i)->UpdateMarkupInfoCurrentLine();
}

// Hidden parts add nothing, and a part counts with its own margins. With a left margin of 2 and
// visible parts of full width 20 and 12, the gutter becomes 34 wide.
void TVorGutterBase::DoAutoSize() {
    int32_t w = leftOffset_ + rightOffset_;
    for (int32_t i = PartCount() - 1; i >= 0; --i) {
        TVorGutterPartBase* part = Part(i);
        if (!part->Visible()) continue;
        // A part whose width changes calls back into this method through RequestResize. That ends
        // because the part stores its new width first, so the nested pass finds it settled; a
        // part's preferred width therefore has to stay the same between calls.
        if (part->AutoSize()) part->AutoSizeNow();
        w += part->FullWidth();
    }
    if (w != width_) {
        UnderChangeLock([&] {
            width_ = w;
            needPlaceParts_ = true;
            RecalcBounds();
            // RecalcBounds places the parts only when left, top or height changed. A left gutter
            // that merely grew wider keeps all three, so its parts are placed here; the flag
            // avoids doing it twice for a right gutter.
            if (needPlaceParts_) PlaceParts();
            DoResize();
        });
    } else {
        // An equal sum does not mean an equal layout: parts of 20 and 12 may have swapped places,
        // or one may have grown by what another lost.
        PlaceParts();
    }
}

void TVorGutterBase::RecalcBounds() {
    const int32_t clientWidth = vorEdit_ ? vorEdit_->ClientWidth() : 0;
    const int32_t clientHeight = vorEdit_ ? vorEdit_->ClientHeight() : 0;
    const int32_t newTop = 0;
    const int32_t newHeight = clientHeight;
    // The right gutter hangs on the client area's right edge, so its left moves with its width: in
    // 800 pixels, growing from 30 to 34 moves it from 770 to 766.
    const int32_t newLeft = side_ == 0 ? 0 : clientWidth - width_;
    if (newLeft == left_ && newTop == top_ && newHeight == height_) return;
    left_ = newLeft;
    top_ = newTop;
    height_ = newHeight;
    UnderChangeLock([&] {
        PlaceParts();
        DoResize();
    });
}

// Uses the widths as they are, so auto-sized parts must have been sized before. With left_ 0, a
// left margin of 2 and full widths of 20 and 12, the parts start at 2 and 22. Hidden parts keep
// their old bounds.
void TVorGutterBase::PlaceParts() {
    int32_t x = left_ + leftOffset_;
    for (int32_t i = 0; i < PartCount(); ++i) {
        TVorGutterPartBase* part = Part(i);
        if (!part->Visible()) continue;
        part->SetBounds(x, top_, height_);
        x += part->FullWidth();
    }
    needPlaceParts_ = false;
}

void TVorGutterBase::ScalePPI(double factor) {
    for (int32_t i = 0; i < PartCount(); ++i) Part(i)->ScalePPI(factor);
}

bool TVorGutterBase::MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) {
    // False means that no handler ran. Without an editor the bindings are chosen with default
    // mouse options.
    if (!mouseActions_ || !handler) return false;
    const TVorEditorMouseOptions options = vorEdit_ ? vorEdit_->MouseOptions() : TVorEditorMouseOptions();
    return handler(mouseActions_->GetActiveActions(options), info);
}

void TVorGutterBase::ResetMouseActions() {
    if (!mouseActions_) return;
    mouseActions_->SetOptions(vorEdit_ ? vorEdit_->MouseOptions() : TVorEditorMouseOptions());
    mouseActions_->ResetUserActions();
}

void TVorGutterBase::DoPartGutterClick(TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) {}

int32_t TVorGutterBase::AreaTop() const { return gutterArea_ != nullptr ? gutterArea_->Top() : 0; }

// ================================================================ part base

namespace {

// Runs while the argument for the base constructor is evaluated, so a wrong or null owner throws
// before any of the part has been built.
TVorObject* CheckPartOwner(TVorObject* owner) {
    if (dynamic_cast<TVorGutterPartListBase*>(owner) == nullptr) throw EVorEditError("Invalid Owner");
    return owner;
}

}  // namespace

TVorGutterPartBase::TVorGutterPartBase(TVorObject* owner) : TVorObjectListItem(CheckPartOwner(owner)) {
    markupInfo_ = std::make_unique<TVorSelectedColor>();
    markupInfo_->SetBackground(clBtnFace);
    // clNone stands for a missing colour; UpdateMarkupInfoCurrentLine replaces it with the editor
    // font's colour in the filled copy and leaves this one as it is.
    markupInfo_->SetForeground(clNone);
    markupInfo_->SetFrameColor(clNone);
    markupInfoFilled_ = std::make_unique<TVorSelectedColor>();
    markupInfoCurrentLine_ = std::make_unique<TVorHighlighterAttributesModifier>();
    markupInfoCurLineMerged_ = std::make_unique<TVorSelectedColorMergeResult>();
    const TVorNotifyEvent colorChanged(this, &kPartColorTag, [this](TVorObject* s) { DoColorChanged(s); });
    markupInfo_->SetOnChange(colorChanged);
    markupInfoCurrentLine_->SetOnChange(colorChanged);
}

TVorGutterPartBase::~TVorGutterPartBase() {
    onChange_ = nullptr;
    onGutterClick_ = nullptr;
}

// Up to this point gutter_ is null, so colour updates do nothing and size changes are reported
// without laying out a gutter. If the owning list is not a gutter part list, it stays that way.
void TVorGutterPartBase::Init() {
    auto* list = dynamic_cast<TVorGutterPartListBase*>(List());
    gutter_ = list ? list->Gutter() : nullptr;
    vorEdit_ = list ? list->GetVorEdit() : nullptr;
    SetFriendEditor(vorEdit_);
    // Running Init again keeps the existing bindings, including what the user changed in them.
    if (!mouseActions_) mouseActions_ = CreateMouseActions();
    UpdateMarkupInfoCurrentLine();
}

std::unique_ptr<TVorEditMouseInternalActions> TVorGutterPartBase::CreateMouseActions() {
    return std::make_unique<TVorEditMouseInternalActions>(this);
}

TVorGutterPartListBase* TVorGutterPartBase::GetGutterParts() const {
    return dynamic_cast<TVorGutterPartListBase*>(List());
}

TheTextDrawer* TVorGutterPartBase::GetTextDrawer() const { return gutter_ ? gutter_->TextDrawer() : nullptr; }

void TVorGutterPartBase::Assign(const TVorObject* source) {
    const auto* src = dynamic_cast<const TVorGutterPartBase*>(source);
    if (src == nullptr) throw EVorAssignError(source ? typeid(*source).name() : "", ClassName());
    // Written straight to the members: the setters would re-lay the gutter out at each step, and
    // SetWidth would refuse the value while this part auto-sizes. The part's own margins are not
    // copied.
    visible_ = src->visible_;
    width_ = src->width_;
    autoSize_ = src->autoSize_;
    markupInfo_->Assign(src->markupInfo_.get());
    markupInfoCurrentLine_->Assign(src->markupInfoCurrentLine_.get());
    UpdateMarkupInfoCurrentLine();
    DoChange();
}

void TVorGutterPartBase::SetWidth(int32_t value) {
    if (width_ == value || autoSize_) return;
    width_ = value;
    RequestResize(false);
}

void TVorGutterPartBase::SetLeftOffset(int32_t value) {
    if (leftOffset_ == value) return;
    leftOffset_ = value;
    RequestResize(false);
}

void TVorGutterPartBase::SetRightOffset(int32_t value) {
    if (rightOffset_ == value) return;
    rightOffset_ = value;
    RequestResize(false);
}

void TVorGutterPartBase::SetAutoSize(bool value) {
    if (autoSize_ == value) return;
    autoSize_ = value;
    const int32_t before = width_;
    if (autoSize_) AutoSizeNow();
    // A new width has already been reported through AutoSizeNow, so the change is raised here only
    // when the width stayed the same. Switching the sizing off always takes this way.
    if (width_ == before) DoChange();
}

void TVorGutterPartBase::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    RequestResize(true);
}

// The bounds are stored before DoResize, because the change it raises can make the gutter place
// its parts again. That second pass then finds this part already in place and stops.
void TVorGutterPartBase::SetBounds(int32_t left, int32_t top, int32_t height) {
    if (left == left_ && top == top_ && height == height_) return;
    left_ = left;
    top_ = top;
    height_ = height;
    DoResize();
}

void TVorGutterPartBase::SetMarkupInfo(const TVorSelectedColor* value) {
    if (value == nullptr || value == markupInfo_.get()) return;
    markupInfo_->Assign(value);
}

void TVorGutterPartBase::SetMarkupInfoCurrentLine(const TVorHighlighterAttributesModifier* value) {
    if (value == nullptr || value == markupInfoCurrentLine_.get()) return;
    markupInfoCurrentLine_->Assign(value);
}

TVorEditMouseActions* TVorGutterPartBase::GetMouseActions() const {
    return mouseActions_ ? &mouseActions_->UserActions() : nullptr;
}

void TVorGutterPartBase::SetMouseActions(const TVorEditMouseActions* value) {
    if (mouseActions_) mouseActions_->SetUserActions(value);
}

int32_t TVorGutterPartBase::PreferedWidth() { return 12; }

int32_t TVorGutterPartBase::EditorPPI() const {
    if (vorEdit_ == nullptr) return kGutterDesignPPI;
    const int32_t ppi = vorEdit_->logicalDpiY();
    return ppi > 0 ? ppi : kGutterDesignPPI;
}

TColor TVorGutterPartBase::EditorFontColor() const { return vorEdit_ ? vorEdit_->GetFontColor() : clWindowText; }

int32_t TVorGutterPartBase::EditorLineHeight() const {
    if (vorEdit_ == nullptr) return 0;
    return std::max(0, vorEdit_->GetLineHeight());
}

// Asking the painting surface first keeps the parts in step with the rows it paints. The fallback
// converts the editor's top text line, counted from 1, through a 0-based index and back.
int32_t TVorGutterPartBase::TopViewLine() const {
    if (gutter_ != nullptr && gutter_->GutterArea() != nullptr) return gutter_->GutterArea()->TopViewLine();
    if (vorEdit_ == nullptr) return 1;
    const int32_t topLine = vorEdit_->GetTopLine();
    TVorEditStrings* view = vorEdit_->GetViewedTextBuffer();
    if (topLine < 1 || view == nullptr) return 1;
    // A top line hidden by a fold at the start shows the first view line.
    return std::max(1, view->TextToViewIndex(topLine - 1) + 1);
}

TVorDisplayView* TVorGutterPartBase::ViewedDisplayView() const {
    if (vorEdit_ == nullptr) return nullptr;
    TVorEditStrings* view = vorEdit_->GetViewedTextBuffer();
    return view != nullptr ? view->GetDisplayView() : nullptr;
}

int32_t TVorGutterPartBase::TextLineCount() const {
    if (vorEdit_ == nullptr) return 0;
    TVorStrings* lines = vorEdit_->GetLines();
    return lines != nullptr ? lines->GetCount() : 0;
}

int32_t TVorGutterPartBase::PreferedWidthAtCurrentPPI() {
    if (vorEdit_ == nullptr) return PreferedWidth();
    // A preferred width of 12 at 144 pixels per inch becomes 18.
    return MulDivRound(PreferedWidth(), EditorPPI(), kGutterDesignPPI);
}

void TVorGutterPartBase::AutoSizeNow() {
    const int32_t w = PreferedWidthAtCurrentPPI();
    if (w == width_) return;
    // Assigned directly because SetWidth ignores values while the part auto-sizes. Returning on an
    // equal width is also what ends the recursion with the gutter's DoAutoSize.
    width_ = w;
    RequestResize(false);
}

// Part and gutter report under one gutter lock, so the resize of the gutter, that of the part and
// the changes they raise arrive together when the lock ends. A gutter with a fixed width keeps it,
// and only the reports follow.
void TVorGutterPartBase::RequestResize(bool withChange) {
    if (gutter_ == nullptr) {
        DoResize();
        if (withChange) DoChange();
        return;
    }
    RunBracketed([this] { gutter_->IncChangeLock(); }, [this] { gutter_->DecChangeLock(); },
                 [&] {
                     if (gutter_->AutoSize()) gutter_->DoAutoSize();
                     DoResize();
                     if (withChange) DoChange();
                 });
}

void TVorGutterPartBase::DoResize() { DoChange(); }

void TVorGutterPartBase::DoChange() {
    if (onChange_) onChange_(this);
}

void TVorGutterPartBase::DoColorChanged(TVorObject* /*sender*/) {
    UpdateMarkupInfoCurrentLine();
    DoChange();
}

void TVorGutterPartBase::UpdateMarkupInfoCurrentLine() {
    // The fallback colours come from the gutter, so there is nothing to derive before Init has
    // bound the part. Init calls this again once it has.
    if (gutter_ == nullptr) return;
    markupInfoFilled_->Assign(markupInfo_.get());
    // The gaps are filled in a copy, so markupInfo_ still shows which colours are missing and a
    // later change of the gutter's colour or the editor font takes effect on the next update.
    if (markupInfoFilled_->Background() == clNone) markupInfoFilled_->SetBackground(gutter_->Color());
    if (markupInfoFilled_->Foreground() == clNone) markupInfoFilled_->SetForeground(EditorFontColor());
    markupInfoCurLineMerged_->Clear();
    markupInfoCurLineMerged_->Assign(markupInfoFilled_.get());
    // The base is the filled colours; the gutter's caret-row colours are merged before the part's
    // own, and ProcessMergeInfo has to follow the last Merge.
    markupInfoCurLineMerged_->Merge(&gutter_->CurrentLineColor());
    markupInfoCurLineMerged_->Merge(markupInfoCurrentLine_.get());
    markupInfoCurLineMerged_->ProcessMergeInfo();
}

void TVorGutterPartBase::Paint(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) {
    if (!visible_) return;
    const int32_t currentRow = gutter_ ? gutter_->CurrentLineRow() : -1;
    // With no background and no caret row to colour there is nothing to fill, so the content gets
    // the whole clip, margins included.
    if (markupInfo_->Background() == clNone &&
        (markupInfoCurLineMerged_->Background() == clNone || currentRow == -1)) {
        PaintContent(canvas, clip, firstLine, lastLine);
        return;
    }
    if (leftOffset_ > 0) PaintBackground(canvas, TRect{left_, clip.top, left_ + leftOffset_, clip.bottom});
    if (rightOffset_ > 0)
        PaintBackground(canvas, TRect{left_ + FullWidth() - rightOffset_, clip.top, left_ + FullWidth(), clip.bottom});
    // The margins have been filled above, so the content is held between them. A part at 10 with
    // margins 2 and 1 and width 12 fills 10 to 12 and 24 to 25 and leaves 12 to 24. If the clip
    // lies wholly within a margin, PaintContent still runs, with an empty rectangle.
    TRect inner = clip;
    inner.left = std::max(clip.left, left_ + leftOffset_);
    inner.right = std::min(clip.right, left_ + FullWidth() - rightOffset_);
    PaintContent(canvas, inner, firstLine, lastLine);
}

void TVorGutterPartBase::PaintBackground(TVorCanvas& canvas, const TRect& rect) {
    if (markupInfo_->Background() != clNone) {
        canvas.SetBrush(TVorBrush{markupInfo_->Background(), TBrushStyle::bsSolid});
        canvas.SetBackgroundColor(canvas.Brush().Color);
        canvas.FillRect(rect);
    }
    const TColor current = markupInfoCurLineMerged_->Background();
    const int32_t row = gutter_ ? gutter_->CurrentLineRow() : -1;
    // A row of 0 or more also implies a gutter, because row is -1 without one; the use of gutter_
    // inside relies on this.
    if (current != clNone && row >= 0) {
        const int32_t h = EditorLineHeight();
        const int32_t areaTop = gutter_->AreaTop();
        // Only the sides come from rect; top and bottom follow from the row number. Row 3 at 20
        // pixels a row, with the surface at 0, covers 60 to 80 and is painted over the plain
        // background.
        const TRect rowRect{rect.left, areaTop + row * h, rect.right, areaTop + row * h + h};
        canvas.SetBrush(TVorBrush{current, TBrushStyle::bsSolid});
        canvas.SetBackgroundColor(canvas.Brush().Color);
        canvas.FillRect(rowRect);
    }
}

void TVorGutterPartBase::ScalePPI(double factor) {
    if (autoSize_) {
        // The factor is not used here: the width is computed anew from the editor's pixels per
        // inch, which must therefore already have its new value.
        AutoSizeNow();
    } else {
        // nearbyint follows the current rounding mode, by default halves to even: a width of 15
        // scaled by 1.5 is 22.5 and becomes 22.
        SetWidth(static_cast<int32_t>(std::nearbyint(width_ * factor)));
    }
}

bool TVorGutterPartBase::MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) {
    if (!mouseActions_ || !handler) return false;
    const TVorEditorMouseOptions options = vorEdit_ ? vorEdit_->MouseOptions() : TVorEditorMouseOptions();
    return handler(mouseActions_->GetActiveActions(options), info);
}

bool TVorGutterPartBase::DoHandleMouseAction(TVorEditMouseAction*, TVorMouseEventInfo&) { return false; }

void TVorGutterPartBase::ResetMouseActions() {
    if (!mouseActions_) return;
    mouseActions_->SetOptions(vorEdit_ ? vorEdit_->MouseOptions() : TVorEditorMouseOptions());
    mouseActions_->ResetUserActions();
}

void TVorGutterPartBase::DoOnGutterClick(int32_t x, int32_t y) {
    // The part knows neither line nor mark at this point, so it passes 0 and null.
    if (onGutterClick_) onGutterClick_(this, x, y, 0, nullptr);
}

// ================================================================ part lists

TVorGutterPartListBase::TVorGutterPartListBase(TVorEditBase* owner, TVorGutterBase* gutter)
    : TVorObjectList(owner), gutter_(gutter), vorEdit_(owner) {}

// The handler goes before the base class destroys the rest, so that taking the list down causes no
// layout or report in the gutter.
TVorGutterPartListBase::~TVorGutterPartListBase() { SetOnChange(nullptr); }

// A null editor, a null answer and an object that is no gutter all end in the same exception, so
// the caller can use the result unchecked.
TVorGutterBase* TVorGutterPartListBase::FindGutterOf(TVorEditBase* owner, TVorGutterPartListBase* list) {
    TVorGutterBase* gutter = nullptr;
    if (owner != nullptr) gutter = dynamic_cast<TVorGutterBase*>(owner->GetGutterOfPartList(list));
    if (gutter == nullptr) throw EVorEditError("Invalid Owner");
    return gutter;
}

TVorGutterPartBase* TVorGutterPartListBase::Part(int32_t index) const {
    // The cast is not checked, so the list must hold gutter parts only.
    return static_cast<TVorGutterPartBase*>(Items(index));
}

int32_t TVorGutterPartListBase::RegisterItem(TVorObjectListItem* item) {
    if (auto* part = dynamic_cast<TVorGutterPartBase*>(item)) {
        // Both connections are made before the base class registers the item, so a part is never
        // in the list without them.
        part->SetOnChange(TVorNotifyEvent(static_cast<TVorObjectList*>(this), &TVorObjectList::DoChange));
        // The gutter is captured as it is at this moment. A part registered while the list has no
        // gutter drops its clicks, even if the list gets one later.
        TVorGutterBase* gutter = gutter_;
        part->SetOnGutterClick([gutter](TVorObject* sender, int32_t x, int32_t y, int32_t line, TVorEditMark* mark) {
            if (gutter) gutter->DoPartGutterClick(sender, x, y, line, mark);
        });
    }
    return TVorObjectList::RegisterItem(item);
}

}  // namespace vor
