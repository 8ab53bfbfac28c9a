/*
 * Builds in-memory lines with predictable cell widths, so that painting code can be checked
 * against exact columns. The constructor puts the width layer on the store, adds the texts and
 * then, if asked, attaches the highlighter and scans. Tests read cells through View() and bytes
 * through the store. The view manager and the highlighter work on a raw pointer to the store, so
 * it is created first and destroyed last.
 */
#pragma once
// Lines for painting tests: a line store under one width layer that expands
// tabs, gives CJK characters two cells and marks Hebrew letters right to
// left, with the store's display view on top. Optionally the Pascal
// highlighter scans the store.

#include <memory>
#include <string>
#include <vector>

#include "highlight/pascal_highlighter.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"
#include "text/logical_physical_convertor.h"
#include "text/text_views_manager.h"

namespace vor::test {

class TWidthLayer : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override {
        TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
        int32_t col = 1;
        for (int32_t i = 0; i < len; ++i) {
            // Bytes the base class gave width 0 keep it and do not move the column.
            if (widths[i] == 0) continue;
            const auto b = static_cast<uint8_t>(text[i]);
            // A tab reaches to the next tab stop: at column 2 it gets 4 - 1 % 4 = 3 cells, at
            // column 5 all 4.
            if (text[i] == '\t' && TabWidth > 0)
                widths[i] = static_cast<uint8_t>(TabWidth - (col - 1) % TabWidth);
            else if (b >= 0xE4 && b <= 0xE9)
                widths[i] = 2;
            else if (b == 0xD7)
                widths[i] = 1 | kWidthRtlBit;
            // The right-to-left flag shares the byte with the cell count, so it is masked off
            // before the column moves on.
            col += widths[i] & kWidthCellsMask;
        }
    }
    int32_t TabWidth = 4;
};

class TPaintLines {
public:
    explicit TPaintLines(const std::vector<std::string>& text, bool pascal = false) {
        store = std::make_unique<TVorEditStringList>();
        views = std::make_unique<TVorTextViewsManager>(store.get(), TVorTopViewChangedEvent());
        top = static_cast<TWidthLayer*>(views->AddTextView(std::make_unique<TWidthLayer>()));
        for (const std::string& s : text) store->Add(s);
        if (pascal) {
            highlighter = std::make_unique<TVorPasHighlighter>();
            highlighter->AttachToLines(store.get());
            highlighter->SetCurrentLines(store.get());
            highlighter->ScanRanges();
        }
    }
    ~TPaintLines() {
        // Detaching needs a live store, so it comes before any reset.
        if (highlighter) highlighter->DetachFromLines(store.get());
        highlighter.reset();
        views.reset();
        store.reset();
    }
    TVorDisplayView* View() { return top->GetDisplayView(); }

    std::unique_ptr<TVorEditStringList> store;
    std::unique_ptr<TVorTextViewsManager> views;
    TWidthLayer* top = nullptr;
    std::unique_ptr<TVorPasHighlighter> highlighter;
};

}  // namespace vor::test
