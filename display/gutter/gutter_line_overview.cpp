/*
 * Maps the whole text onto the height of a gutter column, with lines counted from 1 and pixel rows
 * from 0, and paints it in a child window over the editor's viewport. Providers paint bands for
 * the lines they follow; marks are drawn over them, gathered into groups where their rows would
 * overlap. Text, status and size changes arrive through handlers and either invalidate some rows
 * or go through ScheduleUpdate, which collects them into one queued recomputation. Clicks come
 * back from the gutter and turn into a scroll position and a caret position. Init has to build the
 * window, the mark groups and the provider list before updates can run.
 */
#include "display/gutter/gutter_line_overview.h"

#include <QFrame>
#include <algorithm>
#include <climits>
#include <cmath>

#include "base/range_error.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"

namespace vor {

namespace {

// a * b div c without overflow (c > 0), rounding toward zero as the 32-bit
// division does.
int32_t MulDiv64(int32_t a, int32_t b, int32_t c) {
    return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

// Both kinds of text buffer keep handlers by owner, but they share no base that offers
// RemoveHandlers here, so the concrete type is tried in turn. A null view fails both casts and
// nothing happens.
void RemoveHandlersOf(TVorEditStrings* view, const void* owner) {
    if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(view))
        linked->RemoveHandlers(owner);
    else if (auto* store = dynamic_cast<TVorEditStringListBase*>(view))
        store->RemoveHandlers(owner);
}

// Only the address is handed on, together with the owner, when the buffer handler is registered;
// the value 0 has no use.
const int kBufferChangedTag = 0;

}  // namespace

// ================================================================ child window

TVorChildWinControl::TVorChildWinControl(QWidget* parent) : TVorCustomControl(parent) {
    // Without frame and scroll bars the viewport fills the window, so a row in the window is the
    // same row in the column.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // The window is see-through for the mouse: clicks reach the editor below,
    // which hands them to the gutter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The viewport is a widget of its own and would catch the mouse itself, so the attribute is
    // needed here as well as on the window.
    viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Drawing is left to the callback; until one is set the window paints nothing.
void TVorChildWinControl::Paint(TVorCanvas& canvas, const TRect& rect) {
    if (onPaint_) onPaint_(canvas, rect);
}

// ================================================================ mark layer

TVorGutterLOvMark::~TVorGutterLOvMark() {
    // The mark leaves its group before anything else, so the group keeps no pointer to it by the
    // time OnDestroy runs.
    if (LineMarks != nullptr) LineMarks->Remove(this);
    if (OnDestroy) OnDestroy(this);
}

// The marks are moved out first, so the list is already empty while they are deleted. An owned
// mark may sit in a group elsewhere: its LineMarks then differs from this list and is left set,
// and deleting the mark takes it out of that group. Marks that point back here get the link
// cleared, since this list is going away.
TVorGutterLOvMarkList::~TVorGutterLOvMarkList() {
    std::vector<TVorGutterLOvMark*> marks;
    marks.swap(marks_);
    for (TVorGutterLOvMark* m : marks) {
        if (OwnsMarks) {
            if (m->LineMarks != nullptr && static_cast<TVorGutterLOvMarkList*>(m->LineMarks) == this) m->LineMarks = nullptr;
            delete m;
        } else if (static_cast<TVorGutterLOvMarkList*>(m->LineMarks) == this) {
            m->LineMarks = nullptr;
        }
    }
}

TVorGutterLOvMark* TVorGutterLOvMarkList::Mark(int32_t index) const {
    if (index < 0 || index >= Count()) throw ERangeError("mark index out of range");
    return marks_[static_cast<size_t>(index)];
}

void TVorGutterLOvMarkList::Add(TVorGutterLOvMark* mark) {
    marks_.push_back(mark);
    ReSort();
}

// Mark does the range check and throws for a bad index. The mark's LineMarks is left as it was, so
// the caller has to clear or replace it, as Regroup does.
TVorGutterLOvMark* TVorGutterLOvMarkList::Extract(int32_t index) {
    TVorGutterLOvMark* m = Mark(index);
    marks_.erase(marks_.begin() + index);
    return m;
}

// Drops every entry equal to the mark; one that isn't in the list changes nothing.
void TVorGutterLOvMarkList::Remove(TVorGutterLOvMark* mark) {
    marks_.erase(std::remove(marks_.begin(), marks_.end(), mark), marks_.end());
}

// Sorts when the outermost lock is released, and then only if a sort was asked for meanwhile. A
// surplus Unlock is ignored, so the counter can't go below zero.
void TVorGutterLOvMarkList::Unlock() {
    if (sortLock_ > 0 && --sortLock_ == 0 && sortPending_) ReSort();
}

// While locked, the request is only noted and Unlock carries it out later. The order matters
// beyond looks: the first mark gives the group its colour and is the one a click jumps to.
void TVorGutterLOvLineMarks::ReSort() {
    if (sortLock_ > 0) {
        sortPending_ = true;
        return;
    }
    sortPending_ = false;
    std::stable_sort(marks_.begin(), marks_.end(), [](const TVorGutterLOvMark* a, const TVorGutterLOvMark* b) {
        // The lowest Priority value comes first, then the upper line, then the left column. The
        // address as last criterion makes the order complete, so the result doesn't depend on the
        // order in which marks were added.
        if (a->Priority != b->Priority) return a->Priority < b->Priority;
        if (a->TextLine != b->TextLine) return a->TextLine < b->TextLine;
        if (a->TextColumn != b->TextColumn) return a->TextColumn < b->TextColumn;
        return std::less<const TVorGutterLOvMark*>()(a, b);
    });
}

// The back link is what lets a mark take itself out of the group when it is destroyed.
void TVorGutterLOvLineMarks::Add(TVorGutterLOvMark* mark) {
    mark->LineMarks = this;
    TVorGutterLOvMarkList::Add(mark);
}

void TVorGutterLOvLineMarks::Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset, int32_t markHeight) const {
    if (marks_.empty()) return;
    // Skips groups wholly above or below the clip, whose rows are first brought into column
    // coordinates.
    if (!(clip.top - topOffset <= Pixel + markHeight && Pixel <= clip.bottom - topOffset)) return;
    // Copying the current pen keeps the width that the caller has set for the screen scale; just
    // the colour is replaced.
    TVorPen pen = canvas.Pen();
    pen.Color = marks_.front()->Color;
    canvas.SetPen(pen);
    const TVorBrush saved = canvas.Brush();
    TVorBrush clear = saved;
    clear.Style = TBrushStyle::bsClear;
    canvas.SetBrush(clear);
    // With the clear brush only an outline is drawn and the bands below stay visible. The bottom
    // is at least one row below Pixel: with Pixel 10, a height of 4 gives 13 and a height of 1
    // gives 11 instead of 10.
    canvas.Rectangle(TRect{clip.left + 1, Pixel, clip.right - 1, std::max(Pixel + markHeight - 1, Pixel + 1)});
    canvas.SetBrush(saved);
}

TVorGutterLOvLineMarksList::~TVorGutterLOvLineMarksList() = default;

TVorGutterLOvLineMarks* TVorGutterLOvLineMarksList::Group(int32_t index) const {
    if (index < 0 || index >= Count()) throw ERangeError("mark group index out of range");
    return groups_[static_cast<size_t>(index)].get();
}

// The mark height affects both the row of each mark and which marks share a group, so all groups
// are dealt out again.
void TVorGutterLOvLineMarksList::SetMarkHeight(int32_t value) {
    if (value == markHeight_) return;
    markHeight_ = value;
    Regroup(-1);
}

void TVorGutterLOvLineMarksList::SetPixelHeight(int32_t value) {
    if (value == pixelHeight_) return;
    pixelHeight_ = value;
    // A whole-number quotient, 0 when there are more lines than rows; it serves only for the small
    // shift in MarkPixelForLine. The divisor is kept at 1 or more by SetTextLineCount.
    pixelPerLine_ = pixelHeight_ / textLineCount_;
    Regroup(-1);
}

void TVorGutterLOvLineMarksList::SetTextLineCount(int32_t value) {
    // An empty text counts as one line, because the count is used as a divisor.
    value = std::max(1, value);
    if (value == textLineCount_) return;
    textLineCount_ = value;
    pixelPerLine_ = pixelHeight_ / textLineCount_;
    Regroup(-1);
}

int32_t TVorGutterLOvLineMarksList::MarkPixelForLine(int32_t line) const {
    if (pixelHeight_ < 1) return 0;
    int32_t p = MulDiv64(pixelHeight_, line - 1, textLineCount_);
    if (2 * pixelPerLine_ < markHeight_)
        p = p - 1;
    else if (markHeight_ + 2 < pixelPerLine_)
        p = p + 1;
    if (p + markHeight_ > pixelHeight_) p = pixelHeight_ - markHeight_;
    return std::max(0, p);
}

// Relies on the groups being in ascending Pixel order. With groups at rows 10 and 20 and mark
// height 4, row 12 finds the first group if inBand is set, row 15 finds it only if previous is
// set, and row 5 gives -1 in either case.
int32_t TVorGutterLOvLineMarksList::GroupAtPixel(int32_t y, bool previous, bool inBand) const {
    if (groups_.empty()) return -1;
    // The last group whose Pixel <= y.
    auto it = std::upper_bound(groups_.begin(), groups_.end(), y,
                               [](int32_t v, const std::unique_ptr<TVorGutterLOvLineMarks>& g) { return v < g->Pixel; });
    if (it == groups_.begin()) return -1;
    const int32_t i = static_cast<int32_t>(it - groups_.begin()) - 1;
    const TVorGutterLOvLineMarks& g = *groups_[static_cast<size_t>(i)];
    if (g.Pixel == y || (inBand && y < g.Pixel + markHeight_) || previous) return i;
    return -1;
}

// The new mark first gets a group of its own at its sorted place. Regrouping then starts one group
// earlier, because the mark may fall within the height of that one; the groups further up can't be
// affected and stay.
void TVorGutterLOvLineMarksList::AddMark(TVorGutterLOvMark* mark) {
    auto g = std::make_unique<TVorGutterLOvLineMarks>();
    g->Pixel = MarkPixelForLine(mark->TextLine);
    g->Add(mark);
    auto pos = std::upper_bound(groups_.begin(), groups_.end(), g->Pixel,
                                [](int32_t v, const std::unique_ptr<TVorGutterLOvLineMarks>& x) { return v < x->Pixel; });
    const int32_t start = static_cast<int32_t>(pos - groups_.begin());
    groups_.insert(pos, std::move(g));
    Regroup(std::max(0, start - 1));
}

// A negative start means all groups. The function needs the groups before start to be valid
// already, since the first mark dealt out may still join the last of them.
void TVorGutterLOvLineMarksList::Regroup(int32_t start) {
    if (groups_.empty()) return;
    if (start < 0) start = 0;
    start = std::min(start, Count());
    // The groups before start stay; the marks of the rest are dealt out
    // again by their rows, each new group at least MarkHeight below the one
    // before it.
    std::vector<TVorGutterLOvMark*> marks;
    for (size_t i = static_cast<size_t>(start); i < groups_.size(); ++i) {
        TVorGutterLOvLineMarks& g = *groups_[i];
        while (g.Count() > 0) {
            // Taking marks from the end avoids shifting the rest. The reversed order does no harm,
            // as the marks are sorted by row below.
            TVorGutterLOvMark* m = g.Extract(g.Count() - 1);
            // The old group is destroyed shortly after, so the mark must not go on pointing to it.
            m->LineMarks = nullptr;
            marks.push_back(m);
        }
    }
    // These groups are empty by now, so destroying them touches no mark.
    groups_.resize(static_cast<size_t>(start));
    std::vector<std::pair<int32_t, TVorGutterLOvMark*>> byPixel;
    byPixel.reserve(marks.size());
    for (TVorGutterLOvMark* m : marks) byPixel.emplace_back(MarkPixelForLine(m->TextLine), m);
    std::stable_sort(byPixel.begin(), byPixel.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // At least one row, so that marks on the very same row share a group even with a mark height
    // of 0.
    const int32_t height = std::max(1, markHeight_);
    for (const auto& [pixel, mark] : byPixel) {
        TVorGutterLOvLineMarks* last = groups_.empty() ? nullptr : groups_.back().get();
        // The distance is measured from the group's first row and not from the mark added last.
        // With height 4, rows 10, 13 and 16 give two groups: 13 is less than 14 and joins, 16
        // starts a new one.
        if (last != nullptr && pixel < last->Pixel + height) {
            last->Lock();
            last->Add(mark);
            last->Unlock();
            continue;
        }
        auto g = std::make_unique<TVorGutterLOvLineMarks>();
        g->Pixel = pixel;
        g->Add(mark);
        groups_.push_back(std::move(g));
    }
}

void TVorGutterLOvLineMarksList::Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset) const {
    for (const auto& g : groups_) g->Paint(canvas, clip, topOffset, markHeight_);
}

// ================================================================ providers

TVorGutterLineOverviewProviderList::TVorGutterLineOverviewProviderList(TVorGutterLineOverview* owner)
    : TVorObjectList(owner), overview_(owner) {
    // Sorting goes through the provider's Compare, so the index order is the priority order, and
    // the overview paints in index order.
    SetSorted(true);
}

TVorGutterLineOverviewProvider::TVorGutterLineOverviewProvider(TVorObject* owner)
    : TVorObjectListItem(owner), marks_(std::make_unique<TVorGutterLOvMarkList>()) {
    // A provider whose list is of another type stays without overview and editor; its line count
    // is then 0 and its invalidations do nothing. Derived constructors read FriendEditor, so it
    // has to be set here.
    if (auto* list = dynamic_cast<TVorGutterLineOverviewProviderList*>(List())) overview_ = list->GetOverview();
    if (overview_ != nullptr) SetFriendEditor(overview_->VorEdit());
}

TVorGutterLineOverviewProvider::~TVorGutterLineOverviewProvider() = default;

// Lower priorities come first and are painted first, so a provider with a higher value covers
// them. Equal priorities fall back to the base order.
int32_t TVorGutterLineOverviewProvider::Compare(const TVorObjectListItem* other) const {
    if (const auto* o = dynamic_cast<const TVorGutterLineOverviewProvider*>(other)) {
        if (priority_ != o->priority_) return priority_ < o->priority_ ? -1 : 1;
    }
    return TVorObjectListItem::Compare(other);
}

void TVorGutterLineOverviewProvider::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    rgbColor_ = ColorToRGB(value);
    if (overview_ != nullptr) overview_->DoChange();
}

void TVorGutterLineOverviewProvider::SetPriority(int32_t value) {
    if (value == priority_) return;
    priority_ = value;
    if (List() != nullptr) List()->Sort();
}

// Every row a provider has worked out depends on the height, so a change leads straight to
// Recompute.
void TVorGutterLineOverviewProvider::SetPixelHeight(int32_t value) {
    if (value == pixelHeight_) return;
    pixelHeight_ = value;
    Recompute();
}

// Sets the colour without asking for a repaint, which suits the defaults set in constructors;
// SetColor is the one that repaints.
void TVorGutterLineOverviewProvider::ApplyColor(TColor value) {
    color_ = value;
    rgbColor_ = ColorToRGB(value);
}

int32_t TVorGutterLineOverviewProvider::LineCount() const {
    return overview_ != nullptr ? overview_->LineCount() : 0;
}

int32_t TVorGutterLineOverviewProvider::LineToPixelTop(int32_t line) const {
    if (line < 0) return -1;
    return MulDiv64(pixelHeight_, line - 1, std::max(1, LineCount()));
}

int32_t TVorGutterLineOverviewProvider::LineToPixelBottom(int32_t line) const {
    if (line < 0) return -1;
    const int32_t c = std::max(1, LineCount());
    return std::max(MulDiv64(pixelHeight_, line - 1, c), MulDiv64(pixelHeight_, line, c) - 1);
}

int32_t TVorGutterLineOverviewProvider::PixelToLine(int32_t y) const {
    // Without rows every line starts at row 0.
    if (pixelHeight_ <= 0) return 1;
    const int32_t c = std::max(1, LineCount());
    int32_t r = MulDiv64(y, c, pixelHeight_) + 1;
    if (MulDiv64(pixelHeight_, r - 1, c) != y) r = r + 1;
    return r;
}

void TVorGutterLineOverviewProvider::InvalidateTextLines(int32_t first, int32_t last) {
    if (overview_ != nullptr) overview_->InvalidateTextLines(first, last);
}

void TVorGutterLineOverviewProvider::InvalidatePixelLines(int32_t top, int32_t bottom) {
    if (overview_ != nullptr) overview_->InvalidatePixelLines(top, bottom);
}

// ---------------------------------------------------------------- current page

TVorGutterLOvProviderCurrentPage::TVorGutterLOvProviderCurrentPage(TVorObject* owner)
    : TVorGutterLineOverviewProvider(owner) {
    ApplyColor(0xC0C0C0);
    TVorEditBase* editor = FriendEditor();
    if (editor == nullptr) return;
    watchedView_ = editor->GetViewedTextBuffer();
    if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(watchedView_))
        linked->AddChangeHandler(nrViewMappingChanged,
                                 TLineRangeEvent(this, &TVorGutterLOvProviderCurrentPage::ViewMappingChanged));
    // Scrolling and a changed window height both move the band, so these two status changes are
    // enough here.
    editor->RegisterStatusChangedHandler(TVorStatusChangeEvent(this, &TVorGutterLOvProviderCurrentPage::StatusChanged),
                                         TVorStatusChanges{scTopLine, scLinesInWindow});
}

TVorGutterLOvProviderCurrentPage::~TVorGutterLOvProviderCurrentPage() {
    if (TVorEditBase* editor = FriendEditor()) {
        // The event is built anew from the same object and method as at registration, as no copy
        // of it is kept.
        editor->UnregisterStatusChangedHandler(
            TVorStatusChangeEvent(this, &TVorGutterLOvProviderCurrentPage::StatusChanged));
        if (TVorEditStrings* view = editor->GetViewedTextBuffer()) RemoveHandlersOf(view, this);
    }
}

void TVorGutterLOvProviderCurrentPage::ViewMappingChanged(TVorEditStrings*, int32_t, int32_t) { PageChanged(); }

void TVorGutterLOvProviderCurrentPage::StatusChanged(TVorObject*, TVorStatusChanges) { PageChanged(); }

// The old band has to be invalidated before Recompute overwrites its rows, and the new band after
// it; otherwise traces of the old band would stay on screen.
void TVorGutterLOvProviderCurrentPage::PageChanged() {
    TVorEditBase* editor = FriendEditor();
    if (editor == nullptr) return;
    InvalidatePixelLines(pixelTop_, pixelBottom_);
    Recompute();
    InvalidatePixelLines(pixelTop_, pixelBottom_);
}

void TVorGutterLOvProviderCurrentPage::Recompute() {
    // The page is read again here too: a new text (or lines added within the
    // window) changes the last line shown without a scroll, and a band kept
    // from an empty text would stay empty.
    if (TVorEditBase* editor = FriendEditor()) {
        curTopLine_ = editor->GetTopLine();
        curBottomLine_ = editor->ScreenRowToRow(editor->GetLinesInWindow(), true);
    }
    pixelTop_ = LineToPixelTop(curTopLine_);
    pixelBottom_ = LineToPixelBottom(curBottomLine_ - 1);
}

void TVorGutterLOvProviderCurrentPage::Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset) {
    if (!(clip.top - topOffset <= pixelBottom_ && pixelTop_ <= clip.bottom - topOffset)) return;
    TVorBrush brush = canvas.Brush();
    brush.Color = RGBColor();
    brush.Style = TBrushStyle::bsSolid;
    canvas.SetBrush(brush);
    // The band's last row is part of it: the rectangle ends below it.
    canvas.FillRect(TRect{clip.left, std::max(clip.top, pixelTop_ + topOffset), clip.right,
                          std::min(clip.bottom, pixelBottom_ + topOffset + 1)});
}

// ---------------------------------------------------------------- modified lines

TVorGutterLOvProviderModifiedLines::TVorGutterLOvProviderModifiedLines(TVorObject* owner)
    : TVorGutterLineOverviewProvider(owner) {
    TVorEditBase* editor = FriendEditor();
    if (editor != nullptr) {
        watchedView_ = editor->GetViewedTextBuffer();
        if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(watchedView_))
            linked->AddLinesModifiedHandler(
                nrLinesModified, TLinesModifiedEvent(this, &TVorGutterLOvProviderModifiedLines::LinesModified));
        editor->RegisterStatusChangedHandler(
            TVorStatusChangeEvent(this, &TVorGutterLOvProviderModifiedLines::ModifiedStatusChanged),
            TVorStatusChanges{scModified});
    }
    // The dirty range is in 1-based lines. A negative dirtyFirst_ means that nothing is pending,
    // and a dirtyLast_ of 0 means up to the end of the text.
    dirtyFirst_ = -1;
    dirtyLast_ = -1;
    ApplyColor(0x00FFFF);
    colorSaved_ = 0x008000;
    colorSavedRGB_ = ColorToRGB(colorSaved_);
}

TVorGutterLOvProviderModifiedLines::~TVorGutterLOvProviderModifiedLines() {
    if (TVorEditBase* editor = FriendEditor()) {
        editor->UnregisterStatusChangedHandler(
            TVorStatusChangeEvent(this, &TVorGutterLOvProviderModifiedLines::ModifiedStatusChanged));
        if (TVorEditStrings* view = editor->GetViewedTextBuffer()) RemoveHandlersOf(view, this);
    }
}

void TVorGutterLOvProviderModifiedLines::SetColorSaved(TColor value) {
    if (value == colorSaved_) return;
    colorSaved_ = value;
    colorSavedRGB_ = ColorToRGB(value);
    if (Overview() != nullptr) Overview()->DoChange();
}

// Marks the whole text as dirty; the flags themselves are read at the next Paint.
void TVorGutterLOvProviderModifiedLines::Recompute() {
    dirtyFirst_ = 1;
    dirtyLast_ = 0;
}

void TVorGutterLOvProviderModifiedLines::LinesModified(TVorEditStrings*, int32_t index, int32_t newCount,
                                                       int32_t oldCount) {
    if (dirtyFirst_ < 0 || index + 1 < dirtyFirst_) dirtyFirst_ = index + 1;
    // If the number of lines changes, all lines below move, so the range has to reach the end of
    // the text.
    const int32_t e = newCount == oldCount ? index + oldCount : LineCount();
    if (dirtyLast_ != 0 && dirtyLast_ < e + 1) dirtyLast_ = e + 1;
    InvalidateTextLines(dirtyFirst_, dirtyLast_ == 0 ? LineCount() : dirtyLast_);
}

void TVorGutterLOvProviderModifiedLines::ModifiedStatusChanged(TVorObject*, TVorStatusChanges changes) {
    TVorEditBase* editor = FriendEditor();
    // Acts only when the text has become unmodified: the flags of any line may then have changed,
    // so all of them are read again.
    if (editor == nullptr || !changes.Contains(scModified) || editor->GetModified()) return;
    dirtyFirst_ = 1;
    dirtyLast_ = 0;
    InvalidateTextLines(1, LineCount());
}

// Fills rowStates_, one entry per pixel row, with the combined flags of the lines shown there.
// Rows outside the dirty range keep their entries, and rows added by a greater height start at 0.
void TVorGutterLOvProviderModifiedLines::ComputeRowStates() {
    const int32_t height = std::max(0, PixelHeight());
    rowStates_.resize(static_cast<size_t>(height), 0);
    TVorEditBase* editor = FriendEditor();
    TVorEditStringList* store = editor != nullptr ? editor->GetTextBuffer() : nullptr;
    const int32_t count = LineCount();
    if (height > 0 && store != nullptr && count > 0) {
        int32_t p = std::max(0, LineToPixelTop(dirtyFirst_));
        int32_t q = dirtyLast_ == 0 ? LineToPixelBottom(count) : LineToPixelBottom(dirtyLast_);
        q = std::max(q, p);
        if (q >= height) q = height - 1;
        while (p <= q) {
            const int32_t t0 = PixelToLine(p) - 1;
            // A tall line fills several rows at once: with 100 rows and 30 lines, p = 10 gives
            // index 3 and r = 12. As r is never less than p, the loop moves on in every round.
            const int32_t r = std::max(p, LineToPixelBottom(t0 + 1));
            const int32_t t1 = std::min(count, PixelToLine(r + 1) - 1);
            int32_t s = 0;
            // With more lines than rows, several lines share a row and their flags are merged: for
            // 1000 lines on 100 rows, row 1 combines the indexes 10 to 19.
            for (int32_t t = std::max(0, t0); t < t1; ++t) s |= static_cast<int32_t>(store->GetLineFlags(t).Bits());
            for (int32_t row = p; row <= r && row < height; ++row) rowStates_[static_cast<size_t>(row)] = s;
            p = r + 1;
        }
    }
    // The range is cleared even if there was nothing to read from. A later change of height marks
    // everything dirty again through Recompute.
    dirtyFirst_ = -1;
    dirtyLast_ = -1;
}

void TVorGutterLOvProviderModifiedLines::Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset) {
    // Reading the flags is put off until here, so a series of edits between two paints costs one
    // pass.
    if (dirtyFirst_ > 0) ComputeRowStates();
    // The stripe takes the left third of the clip: a width of 10 gives 3 pixels. This requires a
    // clip that spans the full column.
    const int32_t right = clip.left + static_cast<int32_t>(std::nearbyint((clip.right - clip.left) / 3.0));
    int32_t p = clip.top - topOffset;
    const int32_t q = std::min(clip.bottom - topOffset, static_cast<int32_t>(rowStates_.size()) - 1);
    p = std::max(0, p);
    TVorBrush brush = canvas.Brush();
    brush.Style = TBrushStyle::bsSolid;
    while (p <= q) {
        const int32_t s = rowStates_[static_cast<size_t>(p)];
        int32_t e = p + 1;
        while (e <= q && rowStates_[static_cast<size_t>(e)] == s) ++e;
        if (s != 0) {
            // One saved line among those sharing a row is enough to give the row the saved colour.
            brush.Color = (s & static_cast<int32_t>(TVorEditStringFlags{TVorEditStringFlag::sfSaved}.Bits()))
                              ? colorSavedRGB_
                              : RGBColor();
            canvas.SetBrush(brush);
            canvas.FillRect(TRect{clip.left, p + topOffset, right, e + topOffset});
        }
        p = e;
    }
}

// ================================================================ the part

TVorGutterLineOverview::TVorGutterLineOverview(TVorObject* owner)
    : TVorGutterPartBase(owner), markActions_(std::make_unique<TVorEditMouseInternalActions>(this)) {}

TVorGutterLineOverview::~TVorGutterLineOverview() {
    // Queued updates capture this object, so they are dropped before any member is released.
    asyncCalls_.RemoveAll();
    if (VorEdit() != nullptr) {
        if (TVorEditStrings* view = VorEdit()->GetViewedTextBuffer()) RemoveHandlersOf(view, this);
    }
    // The providers unregister from the editor while the part still exists.
    providers_.reset();
    winControl_.reset();
    lineMarks_.reset();
    markActions_.reset();
}

void TVorGutterLineOverview::Init() {
    TVorGutterPartBase::Init();
    TVorEditBase* editor = VorEdit();
    if (editor != nullptr) {
        watchedView_ = editor->GetViewedTextBuffer();
        if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(watchedView_)) {
            linked->AddChangeHandler(nrLineCount, TLineRangeEvent(this, &TVorGutterLineOverview::LineCountChanged));
            linked->AddNotifyHandler(nrTextBufferChanged,
                                     TNotifyEvent(this, &kBufferChangedTag, [this](TVorObject* s) { TextBufferChanged(s); }));
        }
        winControl_ = std::make_unique<TVorChildWinControl>(editor->viewport());
        winControl_->SetOnPaint([this](TVorCanvas& canvas, const TRect& rect) { PaintWinControl(canvas, rect); });
    }
    // DoResize and the queued update use both lists without a null check, so they must exist
    // before the calls below.
    lineMarks_ = std::make_unique<TVorGutterLOvLineMarksList>();
    providers_ = std::make_unique<TVorGutterLineOverviewProviderList>(this);
    MarkupInfo().SetBackground(0xE0E0E0);
    DoResize();
    LineCountChanged();
    GutterVisibilityChanged();
}

void TVorGutterLineOverview::TextBufferChanged(TVorObject*) { LineCountChanged(); }

TVorGutterLineOverviewProvider* TVorGutterLineOverview::Provider(int32_t index) const {
    return static_cast<TVorGutterLineOverviewProvider*>(providers_->Items(index));
}

TVorEditMouseActions* TVorGutterLineOverview::MouseActionsForMarks() const { return &markActions_->UserActions(); }

void TVorGutterLineOverview::SetMouseActionsForMarks(const TVorEditMouseActions* value) {
    markActions_->SetUserActions(value);
}

int32_t TVorGutterLineOverview::MarkHeight() const { return lineMarks_ ? lineMarks_->MarkHeight() : 4; }

void TVorGutterLineOverview::SetMarkHeight(int32_t value) {
    if (lineMarks_) lineMarks_->SetMarkHeight(value);
}

int32_t TVorGutterLineOverview::LineCount() const { return TextLineCount(); }

// Without an editor handle or a visible column there is nothing to lay out; DoResize and
// LineCountChanged skip their work, which GutterVisibilityChanged makes up for later.
bool TVorGutterLineOverview::ShowsWindow() const {
    return VorEdit() != nullptr && VorEdit()->HandleAllocated() && Visible() && winControl_ != nullptr;
}

void TVorGutterLineOverview::SetVisible(bool value) {
    TVorGutterPartBase::SetVisible(value);
    GutterVisibilityChanged();
}

void TVorGutterLineOverview::GutterVisibilityChanged() {
    if (!winControl_) return;
    // The window is a child of the editor's viewport and doesn't vanish along with the gutter, so
    // both visibilities are checked.
    const bool shown = Visible() && Gutter() != nullptr && Gutter()->Visible();
    winControl_->setVisible(shown);
    // Sizes and line counts may have changed while the column was hidden, so rows and heights are
    // both brought up to date.
    if (shown) ScheduleUpdate(kUpdRecompute | kUpdHeights);
}

void TVorGutterLineOverview::DoResize() {
    TVorGutterPartBase::DoResize();
    if (!ShowsWindow()) return;
    winControl_->setGeometry(Left() + LeftOffset(), Top(), std::max(0, Width()), std::max(0, Height()));
    ScheduleUpdate(kUpdHeights);
    // The first resize after a paint takes effect at once, so the column follows without delay.
    // Further ones before the next paint only go through the queue, which spares a recomputation
    // for each step of a drag; PaintWinControl clears the flag.
    if ((updateFlags_ & kUpdSized) == 0) {
        lineMarks_->SetPixelHeight(Height());
        for (int32_t i = 0; i < providers_->Count(); ++i) Provider(i)->SetPixelHeight(Height());
        winControl_->Invalidate();
        updateFlags_ |= kUpdSized;
    }
}

void TVorGutterLineOverview::DoChange() {
    TVorGutterPartBase::DoChange();
    if (winControl_) winControl_->Invalidate();
}

void TVorGutterLineOverview::ScalePPI(double factor) {
    // Scales from the current height, so factors add up over calls: 4 becomes 6 at a factor of
    // 1.5. The pen width comes from this factor alone and is at least 1.
    SetMarkHeight(static_cast<int32_t>(std::nearbyint(MarkHeight() * factor)));
    penWidthLimit_ = std::max(1, static_cast<int32_t>(std::nearbyint(factor)));
    TVorGutterPartBase::ScalePPI(factor);
}

// The place and size of the change don't matter, because any new count shifts all rows. The mark
// groups follow even while hidden; the providers are recomputed only when shown.
void TVorGutterLineOverview::LineCountChanged(TVorEditStrings*, int32_t, int32_t) {
    if (lineMarks_) lineMarks_->SetTextLineCount(LineCount());
    if (ShowsWindow()) ScheduleUpdate(kUpdRecompute);
}

// Uses the same formula as the providers but the present Height(), while a provider's stored
// height may lag behind until the queued update has run.
int32_t TVorGutterLineOverview::LineToPixelTop(int32_t line) const {
    if (line < 0) return -1;
    return MulDiv64(Height(), line - 1, std::max(1, LineCount()));
}

int32_t TVorGutterLineOverview::LineToPixelBottom(int32_t line) const {
    if (line < 0) return -1;
    const int32_t c = std::max(1, LineCount());
    return std::max(MulDiv64(Height(), line - 1, c), MulDiv64(Height(), line, c) - 1);
}

// Gives the 0-based index of the line that covers row y, unlike the provider's PixelToLine, which
// looks for a line starting there. With 100 rows and 30 lines, row 11 gives index 3; rows below
// the column are held at the last line.
int32_t TVorGutterLineOverview::PixelToLineIndex(int32_t y) const {
    const int32_t count = LineCount();
    // A column of no height maps no row to a line.
    if (y < 0 || count <= 0 || Height() <= 0) return -1;
    return std::min(count - 1, MulDiv64(y, count, Height()));
}

void TVorGutterLineOverview::InvalidateTextLines(int32_t first, int32_t last) {
    InvalidatePixelLines(LineToPixelTop(first), LineToPixelBottom(last));
}

void TVorGutterLineOverview::InvalidatePixelLines(int32_t top, int32_t bottom) {
    if (VorEdit() == nullptr || !VorEdit()->HandleAllocated() || !winControl_) return;
    // bottom is the last row to repaint, while the rectangle ends before its lower edge, hence the
    // extra row.
    winControl_->InvalidateRect(TRect{0, top, Width(), bottom + 1});
}

bool TVorGutterLineOverview::MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) {
    // Over a mark the mark's own bindings come first; if none of them handles the click, it goes
    // on to the part's usual ones.
    if (lineMarks_ && handler && lineMarks_->GroupAtPixel(info.MouseY, false, true) >= 0) {
        const TVorEditorMouseOptions options = VorEdit() ? VorEdit()->MouseOptions() : TVorEditorMouseOptions();
        if (handler(markActions_->GetActiveActions(options), info)) return true;
    }
    return TVorGutterPartBase::MaybeHandleMouseAction(info, handler);
}

bool TVorGutterLineOverview::DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info) {
    if (action == nullptr) return false;
    int32_t line = 0;
    int32_t column = 1;
    if (action->Command() == emcOverViewGutterGotoMark) {
        const int32_t g = lineMarks_ ? lineMarks_->GroupAtPixel(info.MouseY, false, true) : -1;
        if (g < 0 || lineMarks_->Group(g)->Count() == 0) return false;
        // The first mark of the group stands for all of them, the same one whose colour is shown.
        const TVorGutterLOvMark* mark = lineMarks_->Group(g)->Mark(0);
        line = mark->TextLine;
        column = mark->TextColumn < 2 ? 1 : mark->TextColumn;
    } else if (action->Command() == emcOverViewGutterScrollTo) {
        const int32_t index = PixelToLineIndex(info.MouseY);
        if (index < 0) return false;
        line = index + 1;
    } else {
        return false;
    }
    TVorEditBase* editor = VorEdit();
    if (editor == nullptr) return false;
    const int32_t top = editor->GetTopLine();
    const int32_t inWindow = editor->GetLinesInWindow();
    if (line < top || line > top + inWindow) editor->SetTopLine(std::max(1, line - inWindow / 2));
    // Without a caret in the event, the click just scrolls.
    if (info.Caret != nullptr) info.Caret->SetLineBytePos(TPoint{column, line});
    return true;
}

// Only the first request queues a call; later ones add their flags to it until it has run.
void TVorGutterLineOverview::ScheduleUpdate(uint32_t flags) {
    if ((updateFlags_ & kUpdQueued) == 0) asyncCalls_.Queue([this] { ExecuteScheduledUpdate(); });
    updateFlags_ |= kUpdQueued | flags;
}

void TVorGutterLineOverview::ExecuteScheduledUpdate() {
    if ((updateFlags_ & kUpdRecompute) != 0) {
        for (int32_t i = 0; i < providers_->Count(); ++i) Provider(i)->Recompute();
        // Marks are placed by their current TextLine, so this also picks up lines that have moved
        // since the last grouping.
        lineMarks_->Regroup(-1);
    }
    if ((updateFlags_ & kUpdHeights) != 0) {
        lineMarks_->SetPixelHeight(Height());
        for (int32_t i = 0; i < providers_->Count(); ++i) Provider(i)->SetPixelHeight(Height());
    }
    if (winControl_) winControl_->Invalidate();
    // The flags are cleared last, so a request made during the run queues no second call.
    // kUpdSized stays set until the next paint.
    updateFlags_ &= ~(kUpdRecompute | kUpdHeights | kUpdQueued);
}

void TVorGutterLineOverview::PaintWinControl(TVorCanvas& canvas, const TRect& rect) {
    updateFlags_ &= ~kUpdSized;
    if (!Visible()) return;
    // The clip is widened to the full column, since the modified-line stripe and the mark outlines
    // are measured from its left and right edges.
    const TRect r{0, rect.top, Width(), rect.bottom};
    TVorBrush brush = canvas.Brush();
    brush.Color = MarkupInfo().Background();
    brush.Style = TBrushStyle::bsSolid;
    canvas.SetBrush(brush);
    canvas.FillRect(r);
    TVorPen pen = canvas.Pen();
    pen.Width = penWidthLimit_;
    canvas.SetPen(pen);
    // Painting goes from back to front: background, then the providers by rising priority, and
    // finally the marks.
    for (int32_t i = 0; i < providers_->Count(); ++i) Provider(i)->Paint(canvas, r, 0);
    lineMarks_->Paint(canvas, r, 0);
}

}  // namespace vor
