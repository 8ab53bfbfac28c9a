/*
 * Measures fonts, shares per-style copies of them between users, and draws UTF-8 text, lines and
 * frames on a grid of equal cells. A drawer owns one font stock; the stock takes a counted
 * reference to a shared record from the process-wide manager, and selecting a style builds and
 * measures that style's font when no built one is there. The measured width and height flow back
 * into the drawer's cell size, and where a font does not keep to that cell the drawer hands the
 * canvas an array of equal advances. Text and line output must lie between BeginDrawing and
 * EndDrawing, which save and restore the canvas's font, background and pen. Style fonts are freed
 * when the last handle lock on their record goes, and the next style selection builds and measures
 * them again.
 */
#include "display/text_drawer.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>

#include "base/debug_log.h"
#include "base/range_error.h"
#include "platform/qt_canvas.h"

namespace vor {

// ---- measuring ------------------------------------------------------------

bool TVorQtFontMeasurer::TextExtent(const TVorFont& font, std::string_view text, TSize& size) {
    const QFontMetrics fm(ToQFont(font));
    size.cx = fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The height belongs to the font, not to the text, so every string measured in one font gives
    // the same cy.
    size.cy = fm.height();
    return true;
}

TVorTextMetric TVorQtFontMeasurer::TextMetrics(const TVorFont& font) {
    const QFontMetrics fm(ToQFont(font));
    TVorTextMetric m;
    m.tmHeight = fm.height();
    m.tmMaxCharWidth = fm.maxWidth();
    // With an overhang of 0, the width limit in CalcFontAdvance is simply fm.maxWidth().
    m.tmOverhang = 0;
    return m;
}

namespace {

TVorFontMeasurer*& InstalledMeasurer() {
    static TVorFontMeasurer* measurer = nullptr;
    return measurer;
}

}  // namespace

TVorFontMeasurer* CurrentFontMeasurer() {
    static TVorQtFontMeasurer qtMeasurer;
    // The installed pointer is read on each call, so a measurer set later takes effect at the next
    // call; a stock in the middle of measuring keeps the one it already fetched.
    TVorFontMeasurer* m = InstalledMeasurer();
    return m != nullptr ? m : &qtMeasurer;
}

void SetFontMeasurer(TVorFontMeasurer* measurer) { InstalledMeasurer() = measurer; }

// ---- advance buffer -------------------------------------------------------

void TEtoBuffer::EnsureLength(int32_t n) {
    if (n < 0) throw ERangeError("TEtoBuffer: negative length");
    if (Length() < n) {
        // Clears the low seven bits and adds a full block, so 1 and 127 give 128 and 200 gives
        // 256. An exact multiple gains a whole extra block: 128 gives 256. The sum is done in 64
        // bits because it can exceed int32_t for n near the maximum.
        const int64_t target = (static_cast<int64_t>(n) & ~int64_t{127}) + 128;
        data_.resize(static_cast<size_t>(target), 0);
    }
}

int32_t& TEtoBuffer::At(int32_t index) {
    CheckIndex(index, data_.size());
    return data_[static_cast<size_t>(index)];
}

// ---- the process's fonts --------------------------------------------------

namespace {

struct TManagerSlot {
    TheFontsInfoManager* instance = nullptr;
    bool shutDown = false;
    ~TManagerSlot() {
        shutDown = true;
        if (instance != nullptr && instance->RecordCount() == 0) delete instance;
    }
};

TManagerSlot& ManagerSlot() {
    static TManagerSlot slot;
    return slot;
}

[[noreturn]] void AssertionFailed() { throw EheTextDrawerException("Assertion failed."); }

}  // namespace

// Once the slot is marked as shut down no new manager is made, so the result can be nullptr and
// callers have to check it.
TheFontsInfoManager* FontsInfoManager() {
    TManagerSlot& slot = ManagerSlot();
    if (slot.instance == nullptr && !slot.shutDown) slot.instance = new TheFontsInfoManager();
    return slot.instance;
}

TheFontsInfoManager::TheFontsInfoManager() = default;

TheFontsInfoManager::~TheFontsInfoManager() {
    records_.clear();
    TManagerSlot& slot = ManagerSlot();
    if (slot.instance == this) slot.instance = nullptr;
}

// Finds a record by comparing font values, not pointers, so stocks with equal base fonts end up on
// the same record. A new record keeps its own copy of the font, and the caller's object need not
// outlive the call. Each call adds one reference that must be given back through ReleaseFontsInfo.
TheSharedFontsRecord* TheFontsInfoManager::AcquireFontsInfo(const TVorFont* font) {
    if (font == nullptr) AssertionFailed();
    TheSharedFontsRecord* found = nullptr;
    for (auto& r : records_) {
        if (*r->BaseFont == *font) {
            found = r.get();
            break;
        }
    }
    if (found == nullptr) {
        auto rec = std::make_unique<TheSharedFontsRecord>();
        rec->BaseFont = std::make_unique<TVorFont>(*font);
        found = rec.get();
        records_.push_back(std::move(rec));
    }
    ++found->RefCount;
    return found;
}

void TheFontsInfoManager::ReleaseFontsInfo(TheSharedFontsRecord*& record) {
    // A stock holds at most one lock per reference, so whoever releases must have unlocked first.
    // With two stocks that both hold locks the counts are 2 and 2; the first to leave unlocks,
    // which makes them 1 and 2, and only then passes this check.
    if (record == nullptr || record->LockCount >= record->RefCount) AssertionFailed();
    if (record->RefCount < 2) {
        const auto it = std::find_if(records_.begin(), records_.end(),
                                     [&](const auto& r) { return r.get() == record; });
        // Erasing destroys the record with its base font and style fonts, so no pointer into it
        // may be used afterwards.
        if (it != records_.end()) records_.erase(it);
    } else {
        --record->RefCount;
    }
    // The parameter is a reference to the caller's own pointer, which is cleared here so that it
    // cannot be released twice.
    record = nullptr;
    if (ManagerSlot().shutDown && records_.empty()) delete this;
}

void TheFontsInfoManager::LockFontHandles(TheSharedFontsRecord* record) { ++record->LockCount; }

// Frees the built fonts of all styles when the last lock goes. The measured advance and height
// stay in the record, but SetStyle measures again when it rebuilds a font. A call without a
// matching lock does nothing.
void TheFontsInfoManager::UnlockFontHandles(TheSharedFontsRecord* record) {
    if (record->LockCount <= 0) return;
    --record->LockCount;
    if (record->LockCount == 0) {
        for (TheStyleFontRecord& s : record->StyleFonts) {
            if (s.Handle != nullptr) {
                s.FontObject.reset();
                s.Handle = nullptr;
            }
        }
    }
}

// ---- font stock -----------------------------------------------------------

TheFontStock::TheFontStock(const TVorFont* initialFont) {
    SetBaseFont(initialFont);
}

TheFontStock::~TheFontStock() {
    ReleaseRecord();
}

// Gives back the lock before the reference, because ReleaseFontsInfo asserts that fewer locks than
// references remain. The current pointers are cleared before the release, since they point into a
// record that may be destroyed by it.
void TheFontStock::ReleaseRecord() {
    if (sharedFonts_ == nullptr) return;
    TheFontsInfoManager* manager = FontsInfoManager();
    if (holdsHandleLock_) {
        holdsHandleLock_ = false;
        if (manager != nullptr) manager->UnlockFontHandles(sharedFonts_);
    }
    currentFont_ = nullptr;
    currentStyleFont_ = nullptr;
    if (manager != nullptr) manager->ReleaseFontsInfo(sharedFonts_);
    sharedFonts_ = nullptr;
}

// The first user fixes the measurer and nested users get the same one, even if SetFontMeasurer is
// called in between. The last ReleaseMeasureDC must hand back that same pointer or it asserts.
TVorFontMeasurer* TheFontStock::AcquireMeasureDC() {
    if (measureDCUsers_ == 0) measureDC_ = CurrentFontMeasurer();
    ++measureDCUsers_;
    return measureDC_;
}

void TheFontStock::ReleaseMeasureDC(TVorFontMeasurer* dc) {
    if (measureDCUsers_ <= 0) AssertionFailed();
    --measureDCUsers_;
    if (measureDCUsers_ == 0) {
        if (dc != measureDC_) AssertionFailed();
        measureDC_ = nullptr;
    }
}

// Before a style has been selected the advance and height read as 0, and GetNeedsAdvances answers
// false.
int32_t TheFontStock::GetCharAdvance() const { return currentStyleFont_ != nullptr ? currentStyleFont_->CharAdvance : 0; }
int32_t TheFontStock::GetCharHeight() const { return currentStyleFont_ != nullptr ? currentStyleFont_->CharHeight : 0; }
bool TheFontStock::GetNeedsAdvances() const {
    return currentStyleFont_ != nullptr && currentStyleFont_->NeedsAdvances;
}

const TheStyleFontRecord& TheFontStock::GetFontData(int32_t index) const {
    CheckIndex(index, static_cast<size_t>(StyleFontCount));
    return sharedFonts_->StyleFonts[static_cast<size_t>(index)];
}

const TVorFont* TheFontStock::GetBaseFont() const {
    return sharedFonts_ != nullptr ? sharedFonts_->BaseFont.get() : nullptr;
}

// Switches to the record shared by fonts equal to value. The new record is acquired before the old
// one is released, so a record this stock already uses cannot be destroyed and rebuilt on the way.
void TheFontStock::SetBaseFont(const TVorFont* value) {
    if (value == nullptr) throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
    TheFontsInfoManager* manager = FontsInfoManager();
    if (manager == nullptr) AssertionFailed();
    TheSharedFontsRecord* rec = manager->AcquireFontsInfo(value);
    // Same record as before: the extra reference just taken is dropped, and the selected style
    // stays as it was.
    if (rec == sharedFonts_) {
        manager->ReleaseFontsInfo(rec);
        return;
    }
    ReleaseRecord();
    sharedFonts_ = rec;
    SetStyle(value->Style);
}

// Makes the font of one style current. The handle lock is taken at the first selection and kept,
// which stops other stocks on the same record from freeing the fonts this one points to. The index
// comes from the low four bits of value, so it lies between 0 and 15.
void TheFontStock::SetStyle(uint8_t value) {
    const int32_t i = StyleIndexOf(value);
    TheFontsInfoManager* manager = FontsInfoManager();
    if (sharedFonts_ == nullptr || manager == nullptr) return;
    if (!holdsHandleLock_) {
        manager->LockFontHandles(sharedFonts_);
        holdsHandleLock_ = true;
    }
    TheStyleFontRecord& rec = sharedFonts_->StyleFonts[static_cast<size_t>(i)];
    if (&rec == currentStyleFont_ && rec.Handle != nullptr) {
        currentFont_ = rec.Handle;
        return;
    }
    currentStyleFont_ = &rec;
    // Another stock on this record may have built the style already; its font and its measured
    // cell are then used as they are.
    if (rec.Handle != nullptr) {
        currentFont_ = rec.Handle;
        return;
    }
    // The style font is the base font with only its style replaced. It must be stored in the
    // record before measuring, because CalcFontAdvance reads it from there.
    rec.FontObject = std::make_unique<TVorFont>(*sharedFonts_->BaseFont);
    rec.FontObject->Style = value;
    rec.Handle = rec.FontObject.get();
    currentFont_ = rec.Handle;
    TVorFontMeasurer* dc = AcquireMeasureDC();
    const TVorFont& base = *sharedFonts_->BaseFont;
    CalcFontAdvance(*dc, rec, std::max(base.PixelSize, 0));
    ReleaseMeasureDC(dc);
}

// Lets the fonts be freed while the stock keeps its reference to the record. They go at once if no
// other stock holds a lock.
void TheFontStock::DropHandleLock() {
    if (!holdsHandleLock_ || sharedFonts_ == nullptr) return;
    holdsHandleLock_ = false;
    if (TheFontsInfoManager* manager = FontsInfoManager()) manager->UnlockFontHandles(sharedFonts_);
    // The handles may be gone now: the next SetStyle re-creates them.
    if (currentStyleFont_ != nullptr && currentStyleFont_->Handle == nullptr) currentFont_ = nullptr;
}

namespace {

void Debug(const TheStyleFontRecord& record, const std::string& text) {
    std::string line = "TheFontStock.CalcFontAdvance: ";
    if (record.FontObject != nullptr) {
        // A font without a set pixel size is not logged at all.
        if (record.FontObject->PixelSize == 0) return;
        line += "Font=" + record.FontObject->Name + " Size=" + std::to_string(record.FontObject->PixelSize) + " ";
    }
    VorDebugLn(line + text);
}

// The result of measuring one character: width, height, and a flag that is set when the width is
// not the same at each repetition or could not be measured.
struct TCharMeasure {
    int32_t w = 0;
    int32_t h = 0;
    bool e = false;
};

// Measures a character once, twice and three times in a row and compares what each repetition
// adds. Equal steps mean a plain fixed advance. On failure the width and height stay 0 with the
// flag set, so the caller's maximum ignores them.
TCharMeasure MeasureChar(TVorFontMeasurer& dc, const TVorFont& font, const TheStyleFontRecord& record,
                         const std::string& c) {
    TSize s1, s2, s3;
    TCharMeasure r;
    if (!dc.TextExtent(font, c, s1) || !dc.TextExtent(font, c + c, s2) || !dc.TextExtent(font, c + c + c, s3)) {
        Debug(record, "Failed to get GetTextExtentPoint for " + c);
        r.e = true;
        return r;
    }
    r.h = s1.cy;
    r.w = s1.cx;
    int32_t w2 = s2.cx - s1.cx;
    const int32_t w3 = s3.cx - s2.cx;
    if (r.w == w2 && r.w == w3) return r;
    // A single character is wider than what each repetition adds, so it overhangs its advance.
    // Extents of 9, 17 and 25 give steps of 9, 8 and 8, and the width becomes 8. If the later
    // steps differ the larger one is used: 10, 18 and 25 give 10, 8 and 7, and again 8.
    if (r.w >= w2 && r.w >= w3) {
        if (w2 != w3) {
            if (std::abs(w2 - w3) >= 2)
                Debug(record, "Variable Overhang w=" + std::to_string(r.w) + " w2=" + std::to_string(w2) +
                                  " w3=" + std::to_string(w3));
            w2 = std::max(w2, w3);
        }
        r.w = w2;
        r.e = true;
    } else {
        r.e = true;
        const int32_t m = std::max(w2, w3);
        // A later step is larger than the first. One pixel more is put down to fractional widths
        // and leaves the width alone: 7, 15 and 22 keep 7. A larger gap moves the width about
        // halfway: 7, 17 and 27 have steps of 10, and (7 + 10 - 1) / 2 gives 8.
        if (m > r.w + 1) {
            Debug(record, "Size diff to bi for fractioanl (greater 1) w=" + std::to_string(r.w) +
                              " w2=" + std::to_string(w2) + " w3=" + std::to_string(w3));
            r.w = std::max(r.w, (r.w + m - 1) / 2);
        }
    }
    return r;
}

// Rounds to the nearest integer, halves to even.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

// Works out the cell of one style font and whether text in it needs explicit advances. Samples
// come first, then the font's own metrics correct them, then the fallbacks fill what is still 0.
// The order matters because the width fallback is computed from the final height.
void TheFontStock::CalcFontAdvance(TVorFontMeasurer& dc, TheStyleFontRecord& record, int32_t fallbackHeight) {
    const TVorFont font = record.FontObject != nullptr ? *record.FontObject : TVorFont();
    TCharMeasure m = MeasureChar(dc, font, record, "M");
    int32_t w = m.w, h = m.h;
    bool e = m.e;
    // Wide and narrow characters are mixed so that a proportional font shows itself: with M at 8
    // and i at 3 the width stays 8, but the flag is set because they differ.
    for (const char* c : {"W", "@", "X", "m", "i", ":", "'"}) {
        const TCharMeasure mc = MeasureChar(dc, font, record, c);
        h = std::max(h, mc.h);
        e = e || mc.e;
        if (mc.w != w) {
            w = std::max(w, mc.w);
            e = true;
        }
    }
    TSize s;
    // Catches kerning in a font that looked monospaced so far: at a width of 8, "Ta" should take
    // 16 pixels, and 15 means the pair was pulled together.
    if (!e && dc.TextExtent(font, "Ta", s) && s.cx < 2 * w) e = true;
    // These characters reach far above and below the line, so the cell is made tall enough for
    // them.
    if (dc.TextExtent(font, "Tgq[_|^", s)) h = std::max(h, s.cy);
    const TVorTextMetric tm = dc.TextMetrics(font);
    const int32_t mw = tm.tmMaxCharWidth + std::max(tm.tmOverhang, 0);
    if (w == 0) {
        Debug(record, "No Width from GetTextExtentPoint");
        w = mw;
    } else if (w > mw && tm.tmMaxCharWidth > 0) {
        Debug(record, "Width(" + std::to_string(w) + ") > tmMaxWidth+Over(" + std::to_string(mw) + ")");
        // The samples may exceed the font's stated maximum by a fifth at most. With a maximum of
        // 10, a width of 15 is cut to 12 and a width of 11 stays, but in both cases advances are
        // requested.
        w = std::min(w, RoundHalfEven(mw * 1.2));
        e = true;
    }
    if (h == 0) {
        Debug(record, "No Height from GetTextExtentPoint, tmHeight=" + std::to_string(tm.tmHeight));
        h = tm.tmHeight;
    } else if (h < tm.tmHeight) {
        Debug(record, "Height from GetTextExtentPoint to low Height=" + std::to_string(h) +
                          ", tmHeight=" + std::to_string(tm.tmHeight));
        h = tm.tmHeight;
    }
    if (h == 0) {
        Debug(record, "VorTextDrawer: Fallback on FontHeight");
        h = fallbackHeight;
    }
    if (w < 1) {
        Debug(record, "VorTextDrawer: Fallback on Width");
        // Guesses a width from the height: 15 gives 12 + 1 = 13. The added 1 keeps the width
        // positive even when the height is 0.
        w = h * 8 / 10 + 1;
    }
    record.CharAdvance = w;
    record.CharHeight = h;
    record.NeedsAdvances = e;
}

// ---- text drawer ----------------------------------------------------------

TheTextDrawer::TheTextDrawer(uint8_t calcExtentBaseStyle, const TVorFont* baseFont)
    : calcExtentBaseStyle_(calcExtentBaseStyle), advanceBuffer_(std::make_unique<TEtoBuffer>()) {
    if (baseFont == nullptr) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
    fontStock_ = std::make_unique<TheFontStock>(baseFont);
    // Building the stock has already selected the font there; this call goes on to set the cell
    // size, the base style and the drawer's own current font.
    SetBaseFont(baseFont);
}

TheTextDrawer::~TheTextDrawer() = default;

// Limits a negative extra so that a character still takes at least one pixel: with a cell width of
// 8 and a setting of -10 the result is -7, and GetCharWidth gives 1.
int32_t TheTextDrawer::GetCharExtra() const { return std::max(charExtra_, 1 - cellWidth_); }
int32_t TheTextDrawer::GetCharWidth() const { return cellWidth_ + GetCharExtra(); }
int32_t TheTextDrawer::GetCharHeight() const { return cellHeight_; }

TColor TheTextDrawer::FrameColor(int32_t side) const {
    CheckIndex(side, frameColors_.size());
    return frameColors_[static_cast<size_t>(side)];
}

TVorLineStyle TheTextDrawer::FrameStyle(int32_t side) const {
    CheckIndex(side, frameStyles_.size());
    return frameStyles_[static_cast<size_t>(side)];
}

void TheTextDrawer::ReleaseETODist() {
    advanceBuffer_->Clear();
    filledAdvances_ = 0;
}

void TheTextDrawer::SetBaseFont(const TVorFont* value) {
    if (value == nullptr) throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
    // While this counter is raised SetBaseStyle sends no notification, so handlers hear of the
    // change once, after cell size and style are both in place. The catch block lowers it again
    // when a step throws.
    ++fontChangeLock_;
    try {
        ReleaseETODist();
        fontStock_->SetBaseFont(value);
        // A cell width of 0 makes SetBaseStyle measure even if the style equals the last one, and
        // lets the new cell be smaller than the old.
        cellWidth_ = 0;
        cellHeight_ = 0;
        SetBaseStyle(value->Style);
        // The old style font may have been freed with its record, so currentFont_ must be pointed
        // at the new one here.
        SetStyle(value->Style);
    } catch (...) {
        --fontChangeLock_;
        throw;
    }
    --fontChangeLock_;
    fontChangeHandlers_.CallNotifyEvents(static_cast<TVorObject*>(this));
}

// Widens the cell to fit one more style. The cell can grow here but not shrink: if regular needs 8
// and bold 9, selecting both leaves 9, and regular text then needs advances. The stored advances
// are dropped because they hold the old width.
void TheTextDrawer::SetBaseStyle(uint8_t value) {
    if (value == lastBaseStyle_ && cellWidth_ != 0) return;
    lastBaseStyle_ = value;
    ReleaseETODist();
    fontStock_->SetStyle(value);
    cellWidth_ = std::max(cellWidth_, fontStock_->GetCharAdvance());
    cellHeight_ = std::max(cellHeight_, fontStock_->GetCharHeight());
    // The stock now stands on the widening style; the drawer's own font
    // stays, and its style comes back with the next SetStyle.
    if (fontChangeLock_ == 0) fontChangeHandlers_.CallNotifyEvents(static_cast<TVorObject*>(this));
}

void TheTextDrawer::SetStyle(uint8_t value) {
    currentStyle_ = value;
    fontStock_->SetStyle(value);
    currentFont_ = fontStock_->CurrentFont();
    AfterStyleSet();
}

void TheTextDrawer::AfterStyleSet() {
    if (drawDC_ != nullptr) SelectCurrentFont();
}

void TheTextDrawer::SelectCurrentFont() {
    if (drawDC_ == nullptr || currentFont_ == nullptr) return;
    // The colour goes into a copy, because the style font is shared with other stocks and must
    // stay free of this drawer's text colour.
    TVorFont f = *currentFont_;
    f.Color = textColor_;
    drawDC_->SetFont(f);
}

// Calls nest on one canvas, and only the outermost one saves and sets up state. Passing nullptr,
// or another canvas while one is open, asserts.
void TheTextDrawer::BeginDrawing(TVorCanvas* dc) {
    if (dc != nullptr && dc == drawDC_) {
        ++drawingDepth_;
        return;
    }
    if (drawDC_ != nullptr || drawingDepth_ != 0 || dc == nullptr) AssertionFailed();
    drawDC_ = dc;
    savedFont_ = dc->Font();
    savedBackground_ = dc->BackgroundColor();
    savedPen_ = dc->Pen();
    // The stock may have moved on to another style (a base style measured,
    // handles dropped): the drawer's style is selected afresh.
    if (currentFont_ == nullptr || fontStock_->CurrentFont() != currentFont_) {
        fontStock_->SetStyle(currentStyle_);
        currentFont_ = fontStock_->CurrentFont();
    }
    SelectCurrentFont();
    dc->SetBackgroundColor(backColor_);
    drawingDepth_ = 1;
}

void TheTextDrawer::EndDrawing() {
    if (drawingDepth_ < 1) AssertionFailed();
    --drawingDepth_;
    if (drawingDepth_ == 0) {
        if (drawDC_ != nullptr) {
            drawDC_->SetFont(savedFont_);
            drawDC_->SetBackgroundColor(savedBackground_);
            drawDC_->SetPen(savedPen_);
        }
        drawDC_ = nullptr;
    }
}

// Outside drawing the colour is just remembered, and BeginDrawing applies it. During drawing it is
// changed in the font the canvas holds now, which leaves that font's other settings alone.
void TheTextDrawer::SetForeColor(TColor value) {
    if (value == textColor_) return;
    textColor_ = value;
    if (drawDC_ != nullptr) {
        TVorFont f = drawDC_->Font();
        f.Color = value;
        drawDC_->SetFont(f);
    }
}

void TheTextDrawer::SetBackColor(TColor value) {
    if (value == backColor_) return;
    backColor_ = value;
    if (drawDC_ != nullptr) drawDC_->SetBackgroundColor(value);
}

void TheTextDrawer::SetFrameColorSide(int32_t side, TColor value) {
    CheckIndex(side, frameColors_.size());
    frameColors_[static_cast<size_t>(side)] = value;
}

void TheTextDrawer::SetFrameColor(TColor value) {
    for (int32_t side = 0; side < 4; ++side) SetFrameColorSide(side, value);
}

void TheTextDrawer::SetFrameStyle(int32_t side, TVorLineStyle value) {
    CheckIndex(side, frameStyles_.size());
    frameStyles_[static_cast<size_t>(side)] = value;
}

void TheTextDrawer::SetCharExtra(int32_t value) {
    if (value == charExtra_) return;
    charExtra_ = value;
    // Resetting the count marks every stored advance as outdated but keeps the memory; the next
    // ExtTextOut that needs advances writes them anew.
    filledAdvances_ = 0;
}

// Meant for use between drawings: when currentFont_ ends up as nullptr, the next outermost
// BeginDrawing selects the drawer's style again and so rebuilds the font.
void TheTextDrawer::ReleaseTemporaryResources() {
    fontStock_->DropHandleLock();
    // The font the drawer points at may have been freed with the handles.
    if (currentFont_ != nullptr && fontStock_->CurrentFont() != currentFont_) currentFont_ = nullptr;
    if (fontStock_->CurrentFont() == nullptr) currentFont_ = nullptr;
}

void TheTextDrawer::TextOut(int32_t x, int32_t y, std::string_view text) {
    if (drawDC_ == nullptr) AssertionFailed();
    drawDC_->TextOut(x, y, text);
}

// Advances can be left out only if there is no extra spacing, the font's own advance equals the
// cell, and measuring found it regular. The font values come from the stock's current style, which
// matches the drawer's after SetStyle or an outermost BeginDrawing.
bool TheTextDrawer::NeedsAdvanceArray() const {
    return GetCharExtra() != 0 || fontStock_->GetCharAdvance() != cellWidth_ || fontStock_->GetNeedsAdvances();
}

void TheTextDrawer::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TRect& rect, std::string_view text,
                               int32_t frameBottom) {
    if (drawDC_ == nullptr) AssertionFailed();
    bool framed = false;
    for (TColor c : frameColors_) framed = framed || c != clNone;
    // One coloured side is enough to get here. The background is painted before the frame, and
    // options becomes 0 so that none of the caller's options reach the canvas once the frame is
    // drawn. frameBottom moves only the frame's lower edge; the fill and the text keep rect.
    if (framed) {
        FillRect(rect);
        options = 0;
        TRect fr = rect;
        if (frameBottom >= 0) fr.bottom = frameBottom;
        DrawFrame(fr);
    }
    const int32_t* advances = nullptr;
    if (NeedsAdvanceArray()) {
        // This counts bytes, which in UTF-8 is never fewer than the characters, so there is an
        // entry for each character.
        const int32_t length = static_cast<int32_t>(text.size());
        if (filledAdvances_ < length) {
            advanceBuffer_->EnsureLength(length);
            const int32_t cw = GetCharWidth();
            // Fills the whole buffer, not just the part this text needs. A text of 200 bytes fills
            // 256 entries, a later one of 250 writes nothing, and one of 300 grows the buffer to
            // 384 and fills from 256 on. Entries below filledAdvances_ must therefore hold the
            // current width, so code that changes the cell or the extra has to reset that count.
            for (int32_t i = filledAdvances_; i < advanceBuffer_->Length(); ++i) advanceBuffer_->At(i) = cw;
            filledAdvances_ = advanceBuffer_->Length();
        }
        advances = advanceBuffer_->Data();
    }
    drawDC_->ExtTextOut(x, y, options, &rect, text, advances);
}

void TheTextDrawer::ExtTextOutWithAdvances(int32_t x, int32_t y, uint32_t options, const TRect& rect,
                                           std::string_view text, const int32_t* buffer) {
    if (drawDC_ == nullptr) AssertionFailed();
    drawDC_->ExtTextOut(x, y, options, &rect, text, buffer);
}

// The caller may overwrite the buffer with advances of its own, for instance for
// ExtTextOutWithAdvances. Setting the count to 0 makes the next ExtTextOut that needs equal
// advances rewrite them. The drawer keeps ownership.
TEtoBuffer& TheTextDrawer::TakeAdvanceBuffer() {
    filledAdvances_ = 0;
    return *advanceBuffer_;
}

void TheTextDrawer::FillRect(const TRect& rect) {
    if (drawDC_ == nullptr) AssertionFailed();
    FillRectOpaque(*drawDC_, rect);
}

void TheTextDrawer::DrawLine(int32_t x, int32_t y, int32_t x2, int32_t y2, TColor color) {
    if (drawDC_ == nullptr) AssertionFailed();
    const TVorPen saved = drawDC_->Pen();
    TVorPen pen;
    pen.Color = color;
    pen.Width = 1;
    pen.Style = TPenStyle::psSolid;
    drawDC_->SetPen(pen);
    drawDC_->Line(x, y, x2, y2);
    drawDC_->SetPen(saved);
}

namespace {

TPenStyle PenStyleOf(TVorLineStyle s) {
    switch (s) {
        case slsDashed: return TPenStyle::psDash;
        case slsDotted: return TPenStyle::psDot;
        case slsSolid:
        // A waved side takes a solid pen; the wave comes from the path that WavedLine draws.
        case slsWaved: break;
    }
    return TPenStyle::psSolid;
}

// A zig-zag from (x, y) towards the end along one axis: steps of 2 pixels,
// alternately 2 pixels out (right or down) and back on the line.
void WavedLine(TVorCanvas& dc, int32_t x, int32_t y, int32_t end, bool vertical) {
    dc.MoveTo(x, y);
    int32_t pos = vertical ? y : x;
    bool out = true;
    // Steps are not cut at the end, so an odd length overshoots by one pixel: from 0 to 5 the
    // points lie at 2, 4 and 6. If the start is not before the end, no line is drawn.
    while (pos < end) {
        pos += 2;
        const int32_t off = out ? 2 : 0;
        if (vertical)
            dc.LineTo(x + off, pos);
        else
            dc.LineTo(pos, y + off);
        out = !out;
    }
}

}  // namespace

// Draws the sides in the order left, top, right, bottom, with indexes 0 to 3. It uses drawDC_
// directly, so a drawing must be open.
void TheTextDrawer::DrawFrame(const TRect& r) {
    TVorCanvas& dc = *drawDC_;
    const TVorPen saved = dc.Pen();
    bool havePen = false;
    TVorPen pen;
    for (int32_t side = 0; side < 4; ++side) {
        const TColor c = frameColors_[static_cast<size_t>(side)];
        if (c == clNone) continue;
        const TVorLineStyle ls = frameStyles_[static_cast<size_t>(side)];
        const TPenStyle ps = PenStyleOf(ls);
        // The pen is set again only when colour or style differs from the side drawn before, so a
        // uniform frame sets it once.
        if (!havePen || pen.Color != c || pen.Style != ps) {
            pen = TVorPen{};
            pen.Color = c;
            pen.Width = 1;
            pen.Style = ps;
            pen.EndCap = TPenEndCap::pecFlat;
            dc.SetPen(pen);
            havePen = true;
        }
        // Only the right and bottom sides are drawn as waves; left and top come out as straight
        // solid lines.
        const bool waved = ls == slsWaved;
        switch (side) {
            case 0:
                dc.Line(r.left, r.top, r.left, r.bottom);
                break;
            case 1:
                dc.Line(r.left, r.top, r.right, r.top);
                break;
            case 2:
                // The right and bottom edges lie just outside the rectangle, so a straight line
                // runs at edge - 1. A wave swings 2 pixels outwards and starts at edge - 3 to stay
                // inside: with right at 100 it moves between 97 and 99.
                if (waved)
                    WavedLine(dc, r.right - 3, r.top, r.bottom, true);
                else
                    dc.Line(r.right - 1, r.top, r.right - 1, r.bottom);
                break;
            default:
                if (waved)
                    WavedLine(dc, r.left, r.bottom - 3, r.right, false);
                else
                    dc.Line(r.left, r.bottom - 1, r.right, r.bottom - 1);
                break;
        }
        dc.MoveTo(r.left, r.top);
    }
    dc.SetPen(saved);
}

}  // namespace vor
