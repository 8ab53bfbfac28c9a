#pragma once
// The line overview: a gutter column that shows the whole text in the height
// of the window. Every text line owns a band of pixel rows proportional to
// its position; providers paint into the column in ascending priority (the
// visible page, the modified lines). The column is painted in a borderless
// child window laid over it, which lets the mouse through to the editor, and
// updates are collected and carried out once from the event loop.
//
// The mark layer (groups of marks per pixel band) is kept and painted, but no
// provider of this editor puts marks into it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/gutter/gutter_base.h"
#include "platform/async_calls.h"
#include "platform/custom_control.h"
#include "text/edit_strings.h"

namespace vor {

class TVorGutterLineOverview;
class TVorGutterLOvLineMarks;

// A borderless child window that never takes the mouse: clicks fall through
// to the window below it.
class TVorChildWinControl : public TVorCustomControl {
public:
    explicit TVorChildWinControl(QWidget* parent);
    using TPaintHandler = std::function<void(TVorCanvas& canvas, const TRect& rect)>;
    void SetOnPaint(TPaintHandler handler) { onPaint_ = std::move(handler); }

protected:
    void Paint(TVorCanvas& canvas, const TRect& rect) override;

private:
    TPaintHandler onPaint_;
};

// ---------------------------------------------------------------- mark layer

class TVorGutterLOvMark {
public:
    TVorGutterLOvMark() = default;
    ~TVorGutterLOvMark();
    TVorGutterLOvMark(const TVorGutterLOvMark&) = delete;
    TVorGutterLOvMark& operator=(const TVorGutterLOvMark&) = delete;

    TColor Color = clNone;
    int32_t TextColumn = 1;  // byte column
    int32_t TextLine = 1;    // from 1
    TVorGutterLOvLineMarks* LineMarks = nullptr;  // the group that holds it
    std::function<void(TVorGutterLOvMark*)> OnDestroy;
    int32_t Priority = 0;
};

class TVorGutterLOvMarkList {
public:
    TVorGutterLOvMarkList() = default;
    virtual ~TVorGutterLOvMarkList();
    TVorGutterLOvMarkList(const TVorGutterLOvMarkList&) = delete;
    TVorGutterLOvMarkList& operator=(const TVorGutterLOvMarkList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(marks_.size()); }
    TVorGutterLOvMark* Mark(int32_t index) const;
    virtual void ReSort() {}
    virtual void Add(TVorGutterLOvMark* mark);
    // Takes the entry out (the mark is not freed).
    TVorGutterLOvMark* Extract(int32_t index);
    void Remove(TVorGutterLOvMark* mark);

    bool OwnsMarks = true;
    void Lock() { ++sortLock_; }
    void Unlock();

protected:
    std::vector<TVorGutterLOvMark*> marks_;
    int32_t sortLock_ = 0;
    bool sortPending_ = false;
};

// One group of marks drawn in one band (it does not own its marks).
class TVorGutterLOvLineMarks : public TVorGutterLOvMarkList {
public:
    TVorGutterLOvLineMarks() { OwnsMarks = false; }
    void ReSort() override;
    void Add(TVorGutterLOvMark* mark) override;
    // Only the first mark (lowest priority value) shows.
    void Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset, int32_t markHeight) const;

    int32_t Pixel = 0;  // top row of the band
};

class TVorGutterLOvLineMarksList {
public:
    TVorGutterLOvLineMarksList() = default;
    ~TVorGutterLOvLineMarksList();
    TVorGutterLOvLineMarksList(const TVorGutterLOvLineMarksList&) = delete;
    TVorGutterLOvLineMarksList& operator=(const TVorGutterLOvLineMarksList&) = delete;

    int32_t MarkHeight() const { return markHeight_; }
    void SetMarkHeight(int32_t value);
    int32_t PixelHeight() const { return pixelHeight_; }
    void SetPixelHeight(int32_t value);
    int32_t PixelPerLine() const { return pixelPerLine_; }
    int32_t TextLineCount() const { return textLineCount_; }
    void SetTextLineCount(int32_t value);

    int32_t Count() const { return static_cast<int32_t>(groups_.size()); }
    TVorGutterLOvLineMarks* Group(int32_t index) const;
    // Files the mark into the group of its band (a new one when needed).
    void AddMark(TVorGutterLOvMark* mark);

    // The top row of a mark for a line, kept inside the column.
    int32_t MarkPixelForLine(int32_t line) const;
    // The index of the group at row y (see the .cpp), -1 when none.
    int32_t GroupAtPixel(int32_t y, bool previous, bool inBand) const;
    // Rebuilds the groups from `start` on (everything when start < 0): groups
    // at least MarkHeight apart, each mark in the group whose band holds its
    // row.
    void Regroup(int32_t start);
    void Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset) const;

private:
    std::vector<std::unique_ptr<TVorGutterLOvLineMarks>> groups_;
    int32_t markHeight_ = 4;
    int32_t pixelHeight_ = 0;
    int32_t pixelPerLine_ = 0;
    int32_t textLineCount_ = 1;
};

// ---------------------------------------------------------------- providers

class TVorGutterLineOverviewProviderList : public TVorObjectList {
public:
    explicit TVorGutterLineOverviewProviderList(TVorGutterLineOverview* owner);
    TVorGutterLineOverview* GetOverview() const { return overview_; }

private:
    TVorGutterLineOverview* overview_;
};

class TVorGutterLineOverviewProvider : public TVorObjectListItem {
public:
    // owner: the overview's provider list.
    explicit TVorGutterLineOverviewProvider(TVorObject* owner);
    ~TVorGutterLineOverviewProvider() override;
    const char* ClassName() const override { return "TVorGutterLineOverviewProvider"; }

    int32_t Compare(const TVorObjectListItem* other) const override;

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor RGBColor() const { return rgbColor_; }
    int32_t Priority() const { return priority_; }
    void SetPriority(int32_t value);
    int32_t PixelHeight() const { return pixelHeight_; }
    void SetPixelHeight(int32_t value);
    TVorGutterLineOverview* Overview() const { return overview_; }
    TVorGutterLOvMarkList& Marks() const { return *marks_; }

    virtual void Recompute() {}
    virtual void Paint(TVorCanvas& /*canvas*/, const TRect& /*clip*/, int32_t /*topOffset*/) {}

    // The provider's own mappings (its PixelHeight against the line count).
    int32_t LineToPixelTop(int32_t line) const;
    int32_t LineToPixelBottom(int32_t line) const;
    // The first line (from 1) whose band starts at row y or below.
    int32_t PixelToLine(int32_t y) const;
    void InvalidateTextLines(int32_t first, int32_t last);
    void InvalidatePixelLines(int32_t top, int32_t bottom);

protected:
    int32_t LineCount() const;
    // Stores the colour and its RGB value without a repaint (construction).
    void ApplyColor(TColor value);

private:
    TColor color_ = 0xC0C0C0;
    int32_t pixelHeight_ = 0;
    TVorGutterLineOverview* overview_ = nullptr;
    int32_t priority_ = 0;
    TColor rgbColor_ = 0;
    std::unique_ptr<TVorGutterLOvMarkList> marks_;
};

// The band of the lines the window shows.
class TVorGutterLOvProviderCurrentPage : public TVorGutterLineOverviewProvider {
public:
    explicit TVorGutterLOvProviderCurrentPage(TVorObject* owner);
    ~TVorGutterLOvProviderCurrentPage() override;
    const char* ClassName() const override { return "TVorGutterLOvProviderCurrentPage"; }

    void Recompute() override;
    void Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset) override;
    void PageChanged();

    int32_t CurTopLine() const { return curTopLine_; }
    int32_t CurBottomLine() const { return curBottomLine_; }
    int32_t PixelTop() const { return pixelTop_; }
    int32_t PixelBottom() const { return pixelBottom_; }

private:
    void ViewMappingChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void StatusChanged(TVorObject* sender, TVorStatusChanges changes);

    int32_t curTopLine_ = 1;
    int32_t curBottomLine_ = 1;
    int32_t pixelTop_ = 0;
    int32_t pixelBottom_ = -1;
    TVorEditStrings* watchedView_ = nullptr;
};

// Bars beside lines changed since loading; saved changes in their own colour.
class TVorGutterLOvProviderModifiedLines : public TVorGutterLineOverviewProvider {
public:
    explicit TVorGutterLOvProviderModifiedLines(TVorObject* owner);
    ~TVorGutterLOvProviderModifiedLines() override;
    const char* ClassName() const override { return "TVorGutterLOvProviderModifiedLines"; }

    TColor ColorSaved() const { return colorSaved_; }
    void SetColorSaved(TColor value);

    void Recompute() override;
    void Paint(TVorCanvas& canvas, const TRect& clip, int32_t topOffset) override;

    int32_t DirtyFirst() const { return dirtyFirst_; }
    int32_t DirtyLast() const { return dirtyLast_; }
    const std::vector<int32_t>& RowStates() const { return rowStates_; }

private:
    void LinesModified(TVorEditStrings* sender, int32_t index, int32_t newCount, int32_t oldCount);
    void ModifiedStatusChanged(TVorObject* sender, TVorStatusChanges changes);
    void ComputeRowStates();

    TColor colorSaved_ = 0;
    TColor colorSavedRGB_ = 0;
    std::vector<int32_t> rowStates_;
    int32_t dirtyFirst_ = -1;
    int32_t dirtyLast_ = -1;
    TVorEditStrings* watchedView_ = nullptr;
};

// ---------------------------------------------------------------- the part

class TVorGutterLineOverview : public TVorGutterPartBase {
public:
    // Update flags.
    static constexpr uint32_t kUpdRecompute = 1;
    static constexpr uint32_t kUpdHeights = 2;
    static constexpr uint32_t kUpdQueued = 4;
    static constexpr uint32_t kUpdSized = 8;

    explicit TVorGutterLineOverview(TVorObject* owner);
    ~TVorGutterLineOverview() override;
    const char* ClassName() const override { return "TVorGutterLineOverview"; }

    TVorGutterLineOverviewProviderList* Providers() const { return providers_.get(); }
    TVorGutterLineOverviewProvider* Provider(int32_t index) const;
    TVorChildWinControl* WinControl() const { return winControl_.get(); }
    TVorGutterLOvLineMarksList* LineMarks() const { return lineMarks_.get(); }
    TVorEditMouseInternalActions* MarkActions() const { return markActions_.get(); }
    TVorEditMouseActions* MouseActionsForMarks() const;
    void SetMouseActionsForMarks(const TVorEditMouseActions* value);
    int32_t MarkHeight() const;
    void SetMarkHeight(int32_t value);
    uint32_t UpdateFlags() const { return updateFlags_; }
    int32_t PenWidthLimit() const { return penWidthLimit_; }

    int32_t PreferedWidth() override { return 10; }
    void SetVisible(bool value) override;
    void GutterVisibilityChanged() override;
    void DoResize() override;
    void DoChange() override;
    void PaintContent(TVorCanvas&, const TRect&, int32_t, int32_t) override {}
    void ScalePPI(double factor) override;
    void Assign(const TVorObject* source) override { TVorGutterPartBase::Assign(source); }

    void LineCountChanged(TVorEditStrings* sender = nullptr, int32_t index = 0, int32_t count = 0);
    int32_t LineToPixelTop(int32_t line) const;
    int32_t LineToPixelBottom(int32_t line) const;
    // The 0-based index of the line whose band holds row y; -1 for y < 0, an
    // empty text or a column without height.
    int32_t PixelToLineIndex(int32_t y) const;
    void InvalidateTextLines(int32_t first, int32_t last);
    void InvalidatePixelLines(int32_t top, int32_t bottom);

    bool MaybeHandleMouseAction(TVorMouseEventInfo& info, const TVorMouseActionHandler& handler) override;
    bool DoHandleMouseAction(TVorEditMouseAction* action, TVorMouseEventInfo& info) override;

    void ScheduleUpdate(uint32_t flags);
    void ExecuteScheduledUpdate();
    // The child window's paint: the column's background, the providers in
    // ascending priority, then the mark groups.
    void PaintWinControl(TVorCanvas& canvas, const TRect& rect);

    // The number of lines of the whole text.
    int32_t LineCount() const;

protected:
    void Init() override;

private:
    bool ShowsWindow() const;
    void TextBufferChanged(TVorObject* sender);

    std::unique_ptr<TVorGutterLineOverviewProviderList> providers_;
    std::unique_ptr<TVorChildWinControl> winControl_;
    std::unique_ptr<TVorGutterLOvLineMarksList> lineMarks_;
    std::unique_ptr<TVorEditMouseInternalActions> markActions_;
    uint32_t updateFlags_ = 0;
    int32_t penWidthLimit_ = 1;
    TVorEditStrings* watchedView_ = nullptr;
    TVorAsyncCallOwner asyncCalls_;
};

}  // namespace vor
