#pragma once
// Drawing text on a fixed character grid.
//
// TheTextDrawer draws runs of UTF-8 text into a canvas so that every
// character takes one cell of the base font's size, whatever style a run
// uses: where the style's font is not monospaced at the cell width it hands
// the canvas one advance per character. It keeps the text and background
// colours, the current style, per-side frame colours and styles, and the
// advance buffer.
//
// TheFontStock keeps one font per style of the base font and the measured
// cell of each; TheFontsInfoManager is the one object per process that shares
// those per-style fonts between all stocks of equal base fonts.
//
// A "font handle" here is a pointer to the style's TVorFont (nullptr = none);
// selecting it into the canvas is SetFont with the drawer's text colour.
// Measuring goes through a TVorFontMeasurer: Qt's font metrics unless a test
// installs its own.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/editor_types.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "platform/canvas.h"

namespace vor {

class EheTextDrawerException : public std::runtime_error {
public:
    explicit EheTextDrawerException(const std::string& msg) : std::runtime_error(msg) {}
};

class EheFontStockException : public std::runtime_error {
public:
    explicit EheFontStockException(const std::string& msg) : std::runtime_error(msg) {}
};

// What measuring a font answers besides text extents.
struct TVorTextMetric {
    int32_t tmHeight = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmOverhang = 0;
};

// The measuring context of the font stock.
class TVorFontMeasurer {
public:
    virtual ~TVorFontMeasurer() = default;
    // The extent of text in the font; false when it cannot be measured.
    virtual bool TextExtent(const TVorFont& font, std::string_view text, TSize& size) = 0;
    virtual TVorTextMetric TextMetrics(const TVorFont& font) = 0;
};

// Measures with Qt's font metrics.
class TVorQtFontMeasurer : public TVorFontMeasurer {
public:
    bool TextExtent(const TVorFont& font, std::string_view text, TSize& size) override;
    TVorTextMetric TextMetrics(const TVorFont& font) override;
};

// The measurer every font stock uses (Qt's unless set). Not owned; nullptr
// restores Qt's.
TVorFontMeasurer* CurrentFontMeasurer();
void SetFontMeasurer(TVorFontMeasurer* measurer);

// The advances handed to the canvas, one per character.
class TEtoBuffer : public TVorObject {
public:
    int32_t* Data() { return data_.empty() ? nullptr : data_.data(); }
    int32_t Length() const { return static_cast<int32_t>(data_.size()); }
    void Clear() { data_.clear(); }
    // Grows to the next multiple of 128 above n when shorter than n.
    void EnsureLength(int32_t n);
    int32_t& At(int32_t index);

private:
    std::vector<int32_t> data_;
};

inline constexpr int32_t StyleFontCount = 17;

struct TheStyleFontRecord {
    std::unique_ptr<TVorFont> FontObject;
    const TVorFont* Handle = nullptr;
    int32_t CharAdvance = 0;
    int32_t CharHeight = 0;
    bool NeedsAdvances = false;
};

struct TheSharedFontsRecord {
    int32_t RefCount = 0;
    int32_t LockCount = 0;
    std::unique_ptr<TVorFont> BaseFont;
    std::array<TheStyleFontRecord, StyleFontCount> StyleFonts;
};

// The style index of a font-style set: bold 1, italic 2, underline 4,
// strike-out 8.
constexpr int32_t StyleIndexOf(uint8_t style) { return style & 15; }

class TheFontsInfoManager : public TVorObject {
public:
    TheFontsInfoManager();
    ~TheFontsInfoManager() override;

    TheSharedFontsRecord* AcquireFontsInfo(const TVorFont* font);
    void ReleaseFontsInfo(TheSharedFontsRecord*& record);
    void LockFontHandles(TheSharedFontsRecord* record);
    void UnlockFontHandles(TheSharedFontsRecord* record);

    int32_t RecordCount() const { return static_cast<int32_t>(records_.size()); }

private:
    std::vector<std::unique_ptr<TheSharedFontsRecord>> records_;
};

// The process's manager, created on first use.
TheFontsInfoManager* FontsInfoManager();

class TheFontStock : public TVorObject {
public:
    explicit TheFontStock(const TVorFont* initialFont);
    ~TheFontStock() override;
    TheFontStock(const TheFontStock&) = delete;
    TheFontStock& operator=(const TheFontStock&) = delete;

    virtual TVorFontMeasurer* AcquireMeasureDC();
    virtual void ReleaseMeasureDC(TVorFontMeasurer* dc);
    virtual int32_t GetCharAdvance() const;
    virtual int32_t GetCharHeight() const;
    virtual const TheStyleFontRecord& GetFontData(int32_t index) const;
    virtual void SetBaseFont(const TVorFont* value);
    virtual void SetStyle(uint8_t value);
    virtual void DropHandleLock();

    bool GetNeedsAdvances() const;
    const TVorFont* GetBaseFont() const;
    const TVorFont* CurrentFont() const { return currentFont_; }
    TheSharedFontsRecord* SharedFonts() const { return sharedFonts_; }
    bool HoldsHandleLock() const { return holdsHandleLock_; }

    // Measures the cell of font in the style record (exposed for tests).
    static void CalcFontAdvance(TVorFontMeasurer& dc, TheStyleFontRecord& record, int32_t fallbackHeight);

private:
    void ReleaseRecord();

    TVorFontMeasurer* measureDC_ = nullptr;
    int32_t measureDCUsers_ = 0;
    TheSharedFontsRecord* sharedFonts_ = nullptr;
    bool holdsHandleLock_ = false;
    const TVorFont* currentFont_ = nullptr;
    TheStyleFontRecord* currentStyleFont_ = nullptr;
};

class TheTextDrawer : public TVorObject {
public:
    TheTextDrawer(uint8_t calcExtentBaseStyle, const TVorFont* baseFont);
    ~TheTextDrawer() override;
    TheTextDrawer(const TheTextDrawer&) = delete;
    TheTextDrawer& operator=(const TheTextDrawer&) = delete;

    virtual void ReleaseETODist();
    virtual int32_t GetCharWidth() const;
    virtual int32_t GetCharHeight() const;
    virtual void BeginDrawing(TVorCanvas* dc);
    virtual void EndDrawing();
    virtual void TextOut(int32_t x, int32_t y, std::string_view text);
    virtual void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect& rect, std::string_view text,
                            int32_t frameBottom = -1);
    virtual void SetBaseFont(const TVorFont* value);
    virtual void SetBaseStyle(uint8_t value);
    virtual void SetStyle(uint8_t value);
    virtual void SetForeColor(TColor value);
    virtual void SetBackColor(TColor value);
    virtual void SetFrameColorSide(int32_t side, TColor value);
    virtual void SetFrameColor(TColor value);
    virtual void SetFrameStyle(int32_t side, TVorLineStyle value);
    virtual void SetCharExtra(int32_t value);
    virtual void ReleaseTemporaryResources();

    void ExtTextOutWithAdvances(int32_t x, int32_t y, uint32_t options, const TRect& rect, std::string_view text,
                                const int32_t* buffer);
    TEtoBuffer& TakeAdvanceBuffer();
    bool NeedsAdvanceArray() const;
    void FillRect(const TRect& rect);
    // Draws the frame of rect with the per-side colours and styles (sides
    // of clNone are left out).
    void DrawFrame(const TRect& rect);
    void DrawLine(int32_t x, int32_t y, int32_t x2, int32_t y2, TColor color);
    bool GetUseUTF8() const { return true; }
    void AddFontChangeHandler(const TVorNotifyEvent& handler) { fontChangeHandlers_.Add(handler); }
    void RemoveFontChangeHandler(const TVorNotifyEvent& handler) { fontChangeHandlers_.Remove(handler); }

    int32_t GetCharExtra() const;
    // The style the drawer was made with for measuring extents, as given.
    uint8_t CalcExtentBaseStyle() const { return calcExtentBaseStyle_; }
    int32_t CharExtraSetting() const { return charExtra_; }
    TColor ForeColor() const { return textColor_; }
    TColor BackColor() const { return backColor_; }
    TColor FrameColor(int32_t side) const;
    TVorLineStyle FrameStyle(int32_t side) const;
    TVorCanvas* DrawDC() const { return drawDC_; }
    int32_t DrawingDepth() const { return drawingDepth_; }
    int32_t FilledAdvances() const { return filledAdvances_; }
    TheFontStock& FontStock() { return *fontStock_; }
    const TVorFont* CurrentFont() const { return currentFont_; }

protected:
    virtual void AfterStyleSet();

private:
    void SelectCurrentFont();

    TVorCanvas* drawDC_ = nullptr;
    // The state saved when drawing began.
    TVorFont savedFont_;
    TColor savedBackground_ = clWhite;
    TVorPen savedPen_;
    std::unique_ptr<TheFontStock> fontStock_;
    uint8_t lastBaseStyle_ = 0;
    uint8_t calcExtentBaseStyle_ = 0;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    const TVorFont* currentFont_ = nullptr;
    uint8_t currentStyle_ = 0;
    int32_t filledAdvances_ = 0;
    std::unique_ptr<TEtoBuffer> advanceBuffer_;
    TColor textColor_ = clWindowText;
    TColor backColor_ = clWindow;
    std::array<TColor, 4> frameColors_ = {clNone, clNone, clNone, clNone};
    std::array<TVorLineStyle, 4> frameStyles_ = {slsSolid, slsSolid, slsSolid, slsSolid};
    int32_t charExtra_ = 0;
    int32_t drawingDepth_ = 0;
    TVorNotifyEventList fontChangeHandlers_;
    int32_t fontChangeLock_ = 0;
};

}  // namespace vor
