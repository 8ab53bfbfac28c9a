#pragma once
// Small view layers for the tests of the linked views: each overrides the
// operations of a few groups, as the real layers of the editor do, and counts
// the calls that reach it.

#include <string>
#include <string_view>
#include <vector>

#include "text/display_view.h"
#include "text/edit_strings_linked.h"

namespace vor::test {

// A display view of a layer of its own; it only needs to be linkable.
class TTestDisplayView : public TVorDisplayView {};

// Like the trimmer: changes edits and shows a display view of its own.
class TEditLayer : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgEdit};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    int32_t Inserts = 0;
    void EditInsert(int32_t logX, int32_t logY, const std::string& text) override {
        ++Inserts;
        TVorEditStringsLinked::EditInsert(logX, logY, text);
    }
    TVorDisplayView* GetDisplayView() override { return &View; }
    TTestDisplayView View;
};

// Like the double-width layer: refines the widths below it.
class TWidthLayer : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    int32_t WidthCalls = 0;
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override {
        ++WidthCalls;
        TVorEditStringsLinked::DoGetPhysicalCharWidths(text, len, lineIndex, widths);
        for (int32_t i = 0; i < len; ++i)
            if (widths[i] != 0) widths[i] = static_cast<uint8_t>(widths[i] + 1);
    }
};

// Like the right-to-left layer: widths and character stepping.
class TWidthStepLayer : public TWidthLayer {
public:
    static constexpr TVorLinkedGroups kGroups = TWidthLayer::kGroups | TVorLinkedGroups{lgCharStepping};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    int32_t StepCalls = 0;
    int32_t DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags) override {
        ++StepCalls;
        return TVorEditStringsLinked::DoBytePosAddChars(line, logPos, charCount, flags);
    }
};

// Overrides only Count, which decides the state group without being
// forwarded to its target, and the view mapping.
class TCountMapLayer : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgState, lgViewMapping};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }
    int32_t GetCount() const override { return TVorEditStringsLinked::GetCount(); }
    int32_t TextToViewIndex(int32_t textIndex) override { return textIndex + 100; }
};

// A layer that changes nothing.
class TPlainLayer : public TVorEditStringsLinked {};

// The declarations agree with what the classes redeclare.
static_assert(LinkedGroupsOverriddenBy<TEditLayer>() == TEditLayer::kGroups);
static_assert(LinkedGroupsOverriddenBy<TWidthLayer>() == TWidthLayer::kGroups);
static_assert(LinkedGroupsOverriddenBy<TWidthStepLayer>() == TWidthStepLayer::kGroups);
static_assert(LinkedGroupsOverriddenBy<TCountMapLayer>() == TCountMapLayer::kGroups);
static_assert(LinkedGroupsOverriddenBy<TPlainLayer>().Empty());
// A class below an implementing one inherits its groups.
class TBelowEditLayer : public TEditLayer {};
static_assert(LinkedGroupsOverriddenBy<TBelowEditLayer>() == TVorLinkedGroups{lgEdit});

// Counts the handlers of one owner that a line list calls.
class THandlerOwner : public TVorObject {
public:
    int32_t LineChanges = 0;
    int32_t Edits = 0;
    int32_t Updates = 0;
    std::vector<int32_t> Modified;
    TLineRangeEvent ChangeHandler() {
        return TLineRangeEvent(this, &tagChange_, [this](TVorEditStrings*, int32_t, int32_t) { ++LineChanges; });
    }
    TLineEditEvent EditHandler() {
        return TLineEditEvent(this, &tagEdit_, [this](TVorEditStrings*, int32_t, int32_t, int32_t, int32_t,
                                                      const std::string&) { ++Edits; });
    }
    TNotifyEvent UpdateHandler() { return TNotifyEvent(this, &tagUpdate_, [this](TVorObject*) { ++Updates; }); }
    TLinesModifiedEvent ModifiedHandler() {
        return TLinesModifiedEvent(this, &tagModified_, [this](TVorEditStrings*, int32_t f, int32_t, int32_t) {
            Modified.push_back(f);
        });
    }

private:
    char tagChange_ = 0, tagEdit_ = 0, tagUpdate_ = 0, tagModified_ = 0;
};

}  // namespace vor::test
