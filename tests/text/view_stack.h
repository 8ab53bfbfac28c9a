#pragma once
// The editor's stack of text views over a real line store, for tests and
// benchmarks: trailing-space trimmer, double-width layer, right-to-left
// layer and tab expander, in the order the editor control adds them, and a
// small caret that the trimmer follows.

#include <memory>
#include <string>
#include <vector>

#include "base/notify_event.h"
#include "text/caret_link.h"
#include "text/edit_string_list.h"
#include "text/tab_expander.h"
#include "text/text_views_manager.h"
#include "text/trimming_list.h"
#include "text/width_layers.h"

namespace vor::test {

class TTestCaret : public TVorObject, public TVorCaretLink {
public:
    ~TTestCaret() override { freeHandlers_.CallNotifyEvents(this); }
    int32_t CaretLinePos() const override { return line_; }
    void CaretInvalidateBytePos() override { ++Invalidations; }
    void AddCaretChangeHandler(const TVorNotifyEvent& h) override { changeHandlers_.Add(h); }
    void RemoveCaretChangeHandler(const TVorNotifyEvent& h) override { changeHandlers_.Remove(h); }
    void AddCaretFreeHandler(const TVorNotifyEvent& h) override { freeHandlers_.Add(h); }
    void RemoveCaretFreeHandler(const TVorNotifyEvent& h) override { freeHandlers_.Remove(h); }

    // Puts the caret on a 1-based line and tells the handlers. It does not
    // follow edits: being put on the same number again tells them too, as the
    // editor's caret does after following lines inserted above it.
    void SetLine(int32_t line) {
        line_ = line;
        changeHandlers_.CallNotifyEvents(this);
    }
    int32_t Line() const { return line_; }
    int32_t Invalidations = 0;

private:
    int32_t line_ = 1;
    TVorNotifyEventList changeHandlers_;
    TVorNotifyEventList freeHandlers_;
};

struct TViewStack {
    TVorEditStringList store;
    TTestCaret caret;
    std::unique_ptr<TVorTextViewsManager> manager;
    TVorEditStringTrimmingList* trimmer = nullptr;
    VorEditStringDoubleWidthChars* wide = nullptr;
    TVorEditStringBidiChars* bidi = nullptr;
    TVorEditStringTabExpander* tabs = nullptr;

    explicit TViewStack(bool trimming = true, int32_t tabWidth = 8) {
        manager = std::make_unique<TVorTextViewsManager>(&store, nullptr);
        trimmer = static_cast<TVorEditStringTrimmingList*>(
            manager->AddTextView(std::make_unique<TVorEditStringTrimmingList>(&caret)));
        wide = static_cast<VorEditStringDoubleWidthChars*>(
            manager->AddTextView(std::make_unique<VorEditStringDoubleWidthChars>()));
        bidi = static_cast<TVorEditStringBidiChars*>(manager->AddTextView(std::make_unique<TVorEditStringBidiChars>()));
        auto expander = TVorEditStringTabExpanderBase::Create(&TVorEditStringTabExpander::CreateInstance);
        tabs = static_cast<TVorEditStringTabExpander*>(manager->AddTextView(
            std::unique_ptr<TVorEditStringsLinked>(static_cast<TVorEditStringsLinked*>(expander.release()))));
        tabs->SetTabWidth(tabWidth);
        trimmer->SetEnabled(trimming);
    }
    ~TViewStack() { manager.reset(); }
    TViewStack(const TViewStack&) = delete;
    TViewStack& operator=(const TViewStack&) = delete;

    TVorEditStrings& Top() { return *tabs; }
    void SetLines(const std::vector<std::string>& lines) {
        store.Clear();
        for (const auto& s : lines) store.Add(s);
    }
    std::vector<std::string> ViewLines() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Top().GetCount(); ++i) out.push_back(Top().GetString(i));
        return out;
    }
    std::vector<std::string> StoreLines() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < store.GetCount(); ++i) out.push_back(store.GetString(i));
        return out;
    }
};

}  // namespace vor::test
