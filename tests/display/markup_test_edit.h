#pragma once
// A test editor for the markups: the model's test editor with a markup
// manager wired as the editor control wires it (lines, caret, repaint
// method, top line and rows), a scroll position, word queries, a plain
// bracket matcher and a record of every repaint a markup asks for. Rows are
// painted through the real token breaker, one merged colour set per cell.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/markup/markup_manager.h"
#include "display/paint_token_breaker.h"
#include "model/mouse_actions.h"
#include "model/test_edit_base.h"
#include "text/width_layers.h"

namespace vor::test {

// What one screen cell of a painted row looks like.
struct TCellColors {
    TColor Back = clNone;
    TColor Fore = clNone;
    TColor Frame = clNone;  // the bottom or any side that is drawn, else clNone
    bool Bold = false;
    friend bool operator==(const TCellColors&, const TCellColors&) = default;
};

class TMarkupTestEdit : public TTestVorEdit {
public:
    static constexpr TColor kBack = 0xFFFFFF;
    static constexpr TColor kFore = 0x000000;

    TMarkupTestEdit() {
        // Wide characters take two cells (below the tab layer).
        GetTextViewsManager()->AddTextView(std::make_unique<VorEditStringDoubleWidthChars>(), true);
        manager_ = std::make_unique<TVorEditMarkupManager>(this);
        manager_->SetLines(Top());
        manager_->SetCaret(GetCaret());
        manager_->SetTopLine(topLine_);
        manager_->SetLinesInWindow(linesInWindow_);
        manager_->SetInvalidateLinesMethod(TVorInvalidateLinesMethod(this, &TMarkupTestEdit::RecordRepaint));
    }
    ~TMarkupTestEdit() override { manager_.reset(); }

    TVorEditMarkupManager& Manager() { return *manager_; }
    TVorEditMarkupManager* GetMarkupManager() override { return manager_.get(); }

    // Repaints asked for, as (first, last) line pairs.
    std::vector<std::pair<int32_t, int32_t>> Repaints;
    void RecordRepaint(int32_t first, int32_t last) { Repaints.emplace_back(first, last); }
    void InvalidateLines(int32_t first, int32_t last) override { RecordRepaint(first, last); }
    void InvalidateLine(int32_t line) override { RecordRepaint(line, line); }
    // The lines repainted (each line once, sorted); a range to the end of
    // the text counts up to the line count.
    std::vector<int32_t> RepaintedLines() const {
        std::vector<int32_t> out;
        for (auto [a, b] : Repaints) {
            if (a < 0 || b < 0) {
                a = 1;
                b = GetTextBufferCount();
            }
            for (int32_t l = a; l <= std::min(b, GetTextBufferCount() + 1); ++l) out.push_back(l);
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    int32_t GetTextBufferCount() const { return const_cast<TMarkupTestEdit*>(this)->Top()->GetCount(); }

    // ---- scroll position
    void Scroll(int32_t topLine, int32_t linesInWindow) {
        topLine_ = topLine;
        linesInWindow_ = linesInWindow;
        manager_->SetTopLine(topLine);
        manager_->SetLinesInWindow(linesInWindow);
    }
    int32_t GetTopLine() override { return topLine_; }
    int32_t GetLinesInWindow() override { return linesInWindow_; }
    int32_t ScreenRowToRow(int32_t screenRow, bool limit) override {
        const int32_t r = topLine_ + screenRow;
        return limit ? std::min(r, std::max(1, GetTextBufferCount())) : r;
    }
    int32_t RowToScreenRow(int32_t line) override {
        return std::clamp(line - topLine_, -1, linesInWindow_ + 1);
    }

    // ---- words
    std::string GetWordAt(TPoint xy) override {
        int32_t s = 0, e = 0;
        GetWordBoundsAt(xy, s, e);
        if (s >= e) return {};
        return Top()->GetString(xy.y - 1).substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s));
    }

    // ---- brackets: ( ) [ ] { } nest; a quote matches the next equal quote
    // on its line. Enough for the markup's tests; the editor's own matcher
    // knows strings and comments.
    TPoint FindMatchingBracketLogical(TPoint p, bool, bool, bool, bool, int32_t) override {
        ++bracketQueries;
        const TPoint none{-1, -1};
        if (p.y < 1 || p.y > GetTextBufferCount()) return none;
        const std::string line = Top()->GetString(p.y - 1);
        if (p.x < 1 || p.x > static_cast<int32_t>(line.size())) return none;
        const char c = line[static_cast<size_t>(p.x - 1)];
        static const std::string open = "([{", close = ")]}";
        if (c == '"' || c == '\'') {
            const size_t q = line.find(c, static_cast<size_t>(p.x));
            if (q != std::string::npos) return TPoint{static_cast<int32_t>(q) + 1, p.y};
            const size_t b = p.x >= 2 ? line.rfind(c, static_cast<size_t>(p.x - 2)) : std::string::npos;
            return b == std::string::npos ? none : TPoint{static_cast<int32_t>(b) + 1, p.y};
        }
        const size_t oi = open.find(c), ci = close.find(c);
        if (oi == std::string::npos && ci == std::string::npos) return none;
        const bool forward = oi != std::string::npos;
        const char self = c, partner = forward ? close[oi] : open[ci];
        int depth = 0;
        int32_t y = p.y, x = p.x;
        std::string text = line;
        while (true) {
            x += forward ? 1 : -1;
            while (x < 1 || x > static_cast<int32_t>(text.size())) {
                y += forward ? 1 : -1;
                if (y < 1 || y > GetTextBufferCount()) return none;
                text = Top()->GetString(y - 1);
                x = forward ? 1 : static_cast<int32_t>(text.size());
            }
            const char d = text[static_cast<size_t>(x - 1)];
            if (d == self) ++depth;
            if (d == partner) {
                if (depth == 0) return TPoint{x, y};
                --depth;
            }
        }
    }
    int bracketQueries = 0;

    // ---- links and the mouse cursor
    // Decides IsLinkAt (default: any word).
    std::function<bool(int32_t line, int32_t startX, int32_t endX)> LinkFilter;
    bool IsLinkAt(int32_t line, int32_t startX, int32_t endX) override {
        if (startX == endX) return false;
        return !LinkFilter || LinkFilter(line, startX, endX);
    }
    int cursorUpdates = 0;
    void UpdateMouseCursor() override { ++cursorUpdates; }
    std::vector<TVorQueryMouseCursorEvent> cursorHandlers;
    void RegisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) override {
        UnregisterQueryMouseCursorHandler(handler);
        cursorHandlers.push_back(handler);
    }
    void UnregisterQueryMouseCursorHandler(const TVorQueryMouseCursorEvent& handler) override {
        std::erase_if(cursorHandlers, [&](const TVorQueryMouseCursorEvent& h) { return h.SameAs(handler); });
    }
    // The cursor the handlers choose when offered `priority`.
    int32_t QueryCursor(int32_t priority) {
        int32_t cursor = 0;
        TVorObject* setBy = nullptr;
        for (size_t i = cursorHandlers.size(); i-- > 0;) cursorHandlers[i](this, TPoint{1, 1}, cursor, priority, setBy);
        return cursor;
    }
    // The general mouse bindings (the text and selection lists stay empty).
    TVorEditMouseActions Actions;
    TVorEditMouseActions TextActions;
    TVorEditMouseActions* GetMouseActions() override { return &Actions; }
    TVorEditMouseActions* GetMouseTextActions() override { return &TextActions; }

    // ---- painting: the cells 1 .. lastCol of text line `line` (1-based),
    // through the token breaker and the markup manager's row protocol.
    std::vector<TCellColors> PaintRow(int32_t line, int32_t lastCol = 20) {
        std::vector<TCellColors> cells(static_cast<size_t>(lastCol), TCellColors{});
        TVorPaintTokenBreaker breaker;
        breaker.ForegroundColor = kFore;
        breaker.BackgroundColor = kBack;
        TVorDisplayView* view = Top()->GetDisplayView();
        breaker.Prepare(view, Top(), manager_.get(), 1, lastCol + 1);
        view->InitHighlighterTokens(nullptr);
        manager_->BeginMarkup();
        int32_t textLine = -1;
        breaker.SetHighlighterTokensLine(line - 1, textLine);
        manager_->PrepareMarkupForRow(textLine + 1);
        TVorPaintPiece p;
        int guard = 0;
        while (breaker.GetNextHighlighterTokenEx(p) && ++guard < 1000) {
            TCellColors c;
            c.Back = p.Colors->Background();
            c.Fore = p.Colors->Foreground();
            for (int32_t side = 0; side < FrameSideCount; ++side) {
                if (p.Colors->GetFrameSideColors(side) != clNone) c.Frame = p.Colors->GetFrameSideColors(side);
            }
            c.Bold = p.Colors->Style().Contains(fsBold);
            for (int32_t x = p.ClipStart; x < p.ClipEnd; ++x)
                if (x >= 1 && x <= lastCol) cells[static_cast<size_t>(x - 1)] = c;
        }
        manager_->FinishMarkupForRow(textLine + 1);
        manager_->EndMarkup();
        view->FinishHighlighterTokens();
        breaker.Finish();
        return cells;
    }
    // The row as one letter per cell: '.' for the plain background, else
    // the letter `marks` gives for the cell's background (first match).
    std::string PaintRowBack(int32_t line, const std::vector<std::pair<TColor, char>>& marks, int32_t lastCol = 20) {
        std::string out;
        for (const TCellColors& c : PaintRow(line, lastCol)) {
            char ch = c.Back == kBack ? '.' : '?';
            for (const auto& [color, letter] : marks)
                if (c.Back == color) ch = letter;
            out += ch;
        }
        return out;
    }

private:
    std::unique_ptr<TVorEditMarkupManager> manager_;
    int32_t topLine_ = 1;
    int32_t linesInWindow_ = 20;
};

}  // namespace vor::test
