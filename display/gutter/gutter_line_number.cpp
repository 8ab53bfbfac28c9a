/*
 * Draws the line number column of the editor gutter and keeps it wide enough for the largest
 * number. Changes of the line count, the text buffer or the visible, auto size and zero start
 * settings lead to LineCountChanged, which derives the digit count; a new count goes through
 * RecomputeWidth, and PreferedWidthAtCurrentPPI turns it into pixels. A font change alters only
 * the cell width, so it goes straight to RecomputeWidth. Painting maps screen rows to text lines
 * through the display view and pads each number to the same shared digit count. Init must run
 * first, because it fetches the text drawer and registers the handlers.
 */
#include "display/gutter/gutter_line_number.h"

#include <algorithm>

#include "base/assign_error.h"
#include "display/text_drawer.h"
#include "model/edit_base.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"

namespace vor {

namespace {

// Its address, not its value, goes with the owner into the font handler's registration and into
// its removal, so both must use this same object.
const int kFontChangedTag = 0;

// Counts by repeated division: 1000 gives 4, and 0 still gives 1 because d starts at 1.
int32_t DecimalDigits(int32_t n) {
    int32_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Removes every handler of owner from the view's line store.
void RemoveHandlersOf(TVorEditStrings* view, const void* owner) {
    if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(view))
        linked->RemoveHandlers(owner);
    else if (auto* store = dynamic_cast<TVorEditStringListBase*>(view))
        store->RemoveHandlers(owner);
}

}  // namespace

TVorGutterLineNumber::TVorGutterLineNumber(TVorObject* owner) : TVorGutterPartBase(owner) {}

TVorGutterLineNumber::~TVorGutterLineNumber() {
    // The editor's current top view reaches the store that keeps the
    // handlers, also when views were relinked since they were registered.
    if (VorEdit() != nullptr) {
        if (TVorEditStrings* view = VorEdit()->GetViewedTextBuffer()) RemoveHandlersOf(view, this);
    }
    // The removal passes no callable; the owner and the tag address are all it supplies to name
    // the handler added in Init.
    if (textDrawer_ != nullptr)
        textDrawer_->RemoveFontChangeHandler(TVorNotifyEvent(this, &kFontChangedTag, nullptr));
}

void TVorGutterLineNumber::Init() {
    TVorGutterPartBase::Init();
    textDrawer_ = GetTextDrawer();
    if (VorEdit() != nullptr) watchedView_ = VorEdit()->GetViewedTextBuffer();
    if (auto* linked = dynamic_cast<TVorEditStringsLinked*>(watchedView_)) {
        linked->AddChangeHandler(nrLineCount, TLineRangeEvent(this, &TVorGutterLineNumber::LineCountChanged));
        linked->AddNotifyHandler(nrTextBufferChanged, TNotifyEvent(this, &TVorGutterLineNumber::TextBufferChanged));
    }
    if (textDrawer_ != nullptr)
        textDrawer_->AddFontChangeHandler(
            TVorNotifyEvent(this, &kFontChangedTag, [this](TVorObject* s) { FontChanged(s); }));
    // The handlers report only later changes, so the digit count for the text already present is
    // worked out here.
    LineCountChanged(nullptr, 0, 0);
}

std::unique_ptr<TVorEditMouseInternalActions> TVorGutterLineNumber::CreateMouseActions() {
    return std::make_unique<TVorEditMouseActionsLineNum>(this);
}

// Copies the fields directly instead of through the setters, so no DoChange or width computation
// runs between them. A source of another type skips the copy and still reaches the base class. The
// format callback is not copied.
void TVorGutterLineNumber::Assign(const TVorObject* source) {
    if (const auto* src = dynamic_cast<const TVorGutterLineNumber*>(source)) {
        leadingZeros_ = src->leadingZeros_;
        zeroStart_ = src->zeroStart_;
        digitCount_ = src->digitCount_;
        shownDigitCount_ = src->shownDigitCount_;
        showOnlyLineNumbersMultiplesOf_ = src->showOnlyLineNumbersMultiplesOf_;
    }
    TVorGutterPartBase::Assign(source);
}

void TVorGutterLineNumber::RecomputeWidth() {
    if (AutoSize()) AutoSizeNow();
}

void TVorGutterLineNumber::SetDigitCount(int32_t value) {
    // Clamping comes before the comparison, so asking for 1 while the count is already 2 changes
    // nothing and notifies nobody.
    value = std::clamp(value, 2, 99);
    if (value == digitCount_) return;
    digitCount_ = value;
    if (AutoSize()) {
        // With auto size the set value is a minimum, so a larger count already shown is kept;
        // without it the value is the exact number of digits.
        shownDigitCount_ = std::max(digitCount_, shownDigitCount_);
        RecomputeWidth();
    } else {
        shownDigitCount_ = digitCount_;
    }
    DoChange();
}

void TVorGutterLineNumber::SetShowOnlyLineNumbersMultiplesOf(int32_t value) {
    // At least 1, as PaintContent uses the value as a divisor.
    value = std::max(value, 1);
    if (value == showOnlyLineNumbersMultiplesOf_) return;
    showOnlyLineNumbersMultiplesOf_ = value;
    DoChange();
}

void TVorGutterLineNumber::SetLeadingZeros(bool value) {
    if (value == leadingZeros_) return;
    leadingZeros_ = value;
    DoChange();
}

void TVorGutterLineNumber::SetZeroStart(bool value) {
    if (value == zeroStart_) return;
    zeroStart_ = value;
    // Counting from 0 may take a digit less (or more when switched off).
    if (AutoSize()) LineCountChanged(nullptr, 0, 0);
    DoChange();
}

void TVorGutterLineNumber::SetAutoSize(bool value) {
    TVorGutterPartBase::SetAutoSize(value);
    // Must follow the base call: LineCountChanged returns early while AutoSize() is false.
    if (value) LineCountChanged(nullptr, 0, 0);
}

void TVorGutterLineNumber::SetVisible(bool value) {
    TVorGutterPartBase::SetVisible(value);
    // Line count changes are ignored while the column is hidden, so the digit count is brought up
    // to date when it is shown again.
    if (value) LineCountChanged(nullptr, 0, 0);
}

// One character cell per digit plus one pixel: 4 digits of 8 pixels give 33. Without a text drawer
// the width is 1.
int32_t TVorGutterLineNumber::PreferedWidthAtCurrentPPI() {
    const int32_t cell = textDrawer_ != nullptr ? textDrawer_->GetCharWidth() : 0;
    return shownDigitCount_ * cell + 1;
}

void TVorGutterLineNumber::TextBufferChanged(TVorObject*) { LineCountChanged(nullptr, 0, 0); }

void TVorGutterLineNumber::FontChanged(TVorObject*) { RecomputeWidth(); }

// The arguments are unused, which lets other methods call this with null and zeros; the count is
// always read afresh from the store.
void TVorGutterLineNumber::LineCountChanged(TVorEditStrings*, int32_t, int32_t) {
    if (!Visible() || !AutoSize()) return;
    TVorEditStringList* store = GetTextBuffer();
    int32_t n = store != nullptr ? store->GetCount() : 0;
    // The highest number shown is one less when counting from 0: 1000 lines end at 999 and need 3
    // digits, not 4.
    if (zeroStart_ && n > 0) --n;
    const int32_t d = std::max(DecimalDigits(n), digitCount_);
    if (d == shownDigitCount_) return;
    shownDigitCount_ = d;
    RecomputeWidth();
}

std::string TVorGutterLineNumber::LineNumberText(int32_t line, bool numberHidden) const {
    const size_t cells = static_cast<size_t>(std::max(shownDigitCount_, 1));
    if (numberHidden) return std::string(cells - 1, ' ') + (line % 5 == 0 ? "-" : ".");
    if (zeroStart_) --line;
    std::string digits = std::to_string(line);
    std::string text = digits.size() < cells ? std::string(cells - digits.size(), ' ') + digits : digits;
    if (leadingZeros_) {
        for (size_t i = 0; i + 1 < cells && i < text.size() && text[i] == ' '; ++i) text[i] = '0';
    }
    return text;
}

void TVorGutterLineNumber::PaintContent(TVorCanvas& canvas, const TRect& clip, int32_t firstLine, int32_t lastLine) {
    if (!Visible() || textDrawer_ == nullptr || VorEdit() == nullptr) return;
    TVorEditBase* editor = VorEdit();
    const int32_t h = EditorLineHeight();
    const int32_t count = TextLineCount();
    const int32_t top = TopViewLine();
    const int32_t caretLine = editor->GetCaretY();
    const int32_t currentRow = Gutter() != nullptr ? Gutter()->CurrentLineRow() : -1;
    TVorDisplayView* view = ViewedDisplayView();

    auto takeColours = [&](const TVorSelectedColor& c) {
        textDrawer_->SetBackColor(c.Background());
        textDrawer_->SetForeColor(c.Foreground());
        textDrawer_->SetFrameColor(c.FrameColor());
        textDrawer_->SetStyle(static_cast<uint8_t>(c.Style().Bits()));
    };

    textDrawer_->BeginDrawing(&canvas);
    try {
        takeColours(MarkupInfoFilled());
        const int32_t k = std::max(showOnlyLineNumbersMultiplesOf_, 1);
        TRect row{clip.left, clip.top, clip.right, clip.top};
        bool curLineColours = false;
        // v is a 0-based view row while top is 1-based: with top 11, screen row 0 is v 10. A null
        // view skips the loop, and the fill below then covers the whole clip.
        for (int32_t v = top - 1 + firstLine; v <= top - 1 + lastLine && view != nullptr; ++v) {
            TVorLineRange range{};
            const int32_t t = view->ViewToTextIndexEx(v, range);
            const int32_t line = t + 1;
            if (line < 1 || line > count) break;
            const bool hidden = !(line % k == 0 || line == caretLine || line == 1 || line == count);
            std::string text;
            if (onFormatLineNumber_)
                onFormatLineNumber_(this, line, text, TVorEditGutterLineInfo{hidden, v, range});
            else
                text = LineNumberText(line, hidden);
            // Rows stack down from clip.top, so row.bottom ends up where the fill after the loop
            // has to start.
            row.top = row.bottom;
            row.bottom = row.top + h;
            // Further rows of a wrapped line carry no number, even one from the callback, but are
            // still drawn to paint their background.
            if (range.Top != v) text.clear();
            const int32_t screenRow = v - (top - 1);
            // Colours are switched only on entering and leaving the current row, so the flag has
            // to follow what the drawer holds.
            if (screenRow == currentRow) {
                takeColours(MarkupInfoCurLineMerged());
                curLineColours = true;
            } else if (curLineColours) {
                takeColours(MarkupInfoFilled());
                curLineColours = false;
            }
            textDrawer_->ExtTextOut(row.left, row.top, ETO_OPAQUE | ETO_CLIPPED, row, text);
        }
        if (row.bottom < clip.bottom) {
            takeColours(MarkupInfoFilled());
            textDrawer_->ExtTextOut(row.left, row.bottom, ETO_OPAQUE, TRect{clip.left, row.bottom, clip.right, clip.bottom},
                                    {});
        }
    } catch (...) {
        // BeginDrawing needs its EndDrawing also when the format callback or a drawing call
        // throws.
        textDrawer_->EndDrawing();
        throw;
    }
    textDrawer_->EndDrawing();
}

}  // namespace vor
