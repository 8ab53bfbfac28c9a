#pragma once
// A text view layer over another line list. It passes down every operation
// that it does not change itself. To keep the frequent calls short it
// remembers, for six groups of operations, the nearest layer at or below the
// one under it that really implements the group, and sends those calls there
// directly instead of through every layer in between.
//
// Which groups a layer implements is declared by the layer class itself
// (OwnGroups): C++ has no portable way to ask at run time whether a class
// overrides a virtual operation. LinkedGroupsOverriddenBy<T>() tells at
// compile time which groups a class redeclares, so a layer can check its
// declaration with a static_assert.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/editor_types.h"
#include "base/flag_set.h"
#include "text/edit_strings.h"

namespace vor {

class TVorTextViewsManager;

// The groups of operations that are forwarded to a remembered target.
enum class TVorLinkedGroup : uint8_t {
    lgEdit,            // EditInsert .. EditRedo, EditReplaceRuns, the line runs, EditReplaceLines
    lgState,           // edit action, stamps, undo lists and flags, update state, ranges (decided also by Count)
    lgCharStepping,    // DoBytePosAddChars, DoBytePosIsAtChar, DoBytePosAdjustToChar
    lgWidths,          // DoGetPhysicalCharWidths, PlainAsciiHasUnitWidths
    lgViewMapping,     // TextToViewIndex, ViewToTextIndex, ViewXYToTextXY, TextXYToViewXY
    lgNotifications,   // IgnoreSendNotification, SendNotification, SendEditNotification,
                       // SendSimpleNotification, FlushNotificationCache
};
using enum TVorLinkedGroup;
using TVorLinkedGroups = TFlagSet<TVorLinkedGroup>;

constexpr int32_t kLinkedGroupCount = 6;
constexpr TVorLinkedGroups kAllLinkedGroups{lgEdit,         lgState,         lgCharStepping,
                                            lgWidths,       lgViewMapping,   lgNotifications};

// Raised when a layer that is not linked (or not in a manager) is used.
class EVorTextViewError : public EVorEditError {
public:
    explicit EVorTextViewError(const std::string& message) : EVorEditError(message) {}
};

class TVorEditStringsLinked : public TVorEditStrings {
public:
    TVorEditStringsLinked() = default;
    ~TVorEditStringsLinked() override = default;

    // The groups that this layer class implements itself. A class that
    // overrides any operation of a group must include that group here (and
    // keep what its base class declares).
    virtual TVorLinkedGroups OwnGroups() const { return {}; }

    // Sets the layer below and recomputes the group targets. The lower layer
    // must already have its own targets: link from the bottom up. Layers with
    // per-line state call this first and then attach their state.
    virtual void SetLowerLines(TVorEditStrings* lines);
    // Layers that listen to notifications move their handlers from the old
    // manager to the new one here.
    virtual void SetManager(TVorTextViewsManager* manager);

    TVorEditStrings* LowerLines() const { return lowerLines_; }
    TVorTextViewsManager* Manager() const { return manager_; }
    // The line list that serves `group` for this layer; nullptr while unlinked.
    TVorEditStrings* GroupTarget(TVorLinkedGroup group) const;

    // Handler registration passes through the manager to the line store; the
    // layer keeps nothing. The reason is the caller's to match with the kind.
    void AddLinesModifiedHandler(TVorEditNotifyReason reason, const TLinesModifiedEvent& handler);
    void RemoveLinesModifiedHandler(TVorEditNotifyReason reason, const TLinesModifiedEvent& handler);
    void AddChangeHandler(TVorEditNotifyReason reason, const TLineRangeEvent& handler);
    void RemoveChangeHandler(TVorEditNotifyReason reason, const TLineRangeEvent& handler);
    void AddNotifyHandler(TVorEditNotifyReason reason, const TNotifyEvent& handler);
    void RemoveNotifyHandler(TVorEditNotifyReason reason, const TNotifyEvent& handler);
    void AddEditHandler(const TLineEditEvent& handler);
    void RemoveEditHandler(const TLineEditEvent& handler);
    void AddGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler);
    void RemoveGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler);
    void RemoveHandlers(const void* owner);

    // --- forwarders ------------------------------------------------------------
    // TVorStrings
    std::string GetString(int32_t index) const override;
    void PutString(int32_t index, const std::string& text) override;
    TVorObject* GetObject(int32_t index) const override;
    void PutObject(int32_t index, TVorObject* object) override;
    int32_t GetCount() const override;
    int32_t GetCapacity() const override;
    void SetCapacity(int32_t capacity) override;
    int32_t Add(const std::string& text) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void AddStrings(const TVorStrings& list) override;
    void Clear() override;
    std::string GetText() const override;

    // TVorEditStringsBase
    TVorManagedStorageMem* GetRange(const void* key) override;
    void PutRange(const void* key, TVorManagedStorageMem* storage) override;
    const char* GetPChar(int32_t lineIndex, int32_t& len) override;

    // TVorEditStrings
    bool GetIsUtf8() override;
    void SetIsUtf8(bool value) override;
    std::string GetExpandedString(int32_t lineIndex) override;
    int32_t GetLengthOfLongestLine() override;
    int64_t GetTextChangeStamp() override;
    int64_t GetViewChangeStamp() override;
    int32_t GetViewedCount() override;
    std::string GetViewedLine(int32_t viewIndex) override;
    bool GetIsInEditAction() override;
    void IncIsInEditAction() override;
    void DecIsInEditAction() override;
    TVorEditUndoList* GetUndoList() override;
    TVorEditUndoList* GetRedoList() override;
    TVorEditUndoList* GetCurUndoList() override;
    void SetIsUndoing(bool value) override;
    bool GetIsUndoing() override;
    void SetIsRedoing(bool value) override;
    bool GetIsRedoing() override;
    void IgnoreSendNotification(TVorEditNotifyReason reason, bool increase) override;
    // Becomes the state target's own BeginUpdate / EndUpdate (sender): every
    // layer keeps its own counter, and only its outermost bracket goes down.
    void SetUpdateState(bool updating, TVorObject* sender) override;
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override;
    // The widths target's answer; false in a layer that changes widths
    // without answering it itself.
    bool PlainAsciiHasUnitWidths() override;
    void DoGetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info,
                            TVorLogicalPhysicalConvertor& convertor) override;
    TVorDisplayView* GetDisplayView() override;
    void DeleteLines(int32_t lineIndex, int32_t numLines) override;
    void InsertLines(int32_t lineIndex, int32_t numLines) override;
    void InsertStrings(int32_t lineIndex, const TVorStrings& newStrings) override;
    void SendNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t lineIndex,
                          int32_t count) override;
    void SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t lineNo,
                              int32_t lineBreakCount, int32_t bytePos, int32_t count,
                              const std::string& text) override;
    void FlushNotificationCache() override;
    int32_t DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags) override;
    bool DoBytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) override;
    int32_t DoBytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) override;
    int32_t TextToViewIndex(int32_t textIndex) override;
    int32_t ViewToTextIndex(int32_t viewIndex) override;
    int32_t TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset) override;
    bool IsTextLineVisible(int32_t textIndex) override;
    TPoint ViewXYToTextXY(TPoint viewXY) override;
    TPoint TextXYToViewXY(TPoint textXY) override;
    void EditInsert(int32_t bytePos, int32_t lineNo, const std::string& text) override;
    std::string EditDelete(int32_t bytePos, int32_t lineNo, int32_t byteLen) override;
    std::string EditReplace(int32_t bytePos, int32_t lineNo, int32_t byteLen, const std::string& text) override;
    void EditReplaceRuns(const TVorReplaceRuns& runs) override;
    void EditLineBreak(int32_t bytePos, int32_t lineNo) override;
    void EditLineJoin(int32_t lineNo, const std::string& fillText) override;
    void EditLinesInsert(int32_t lineNo, int32_t numLines, const std::string& text) override;
    void EditLinesDelete(int32_t lineNo, int32_t numLines) override;
    void EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts) override;
    void EditLinesDeleteTexts(int32_t lineNo, int32_t numLines) override;
    void EditReplaceLines(int32_t lineNo, TVorLineTexts&& texts) override;
    void EditUndo(TVorEditUndoItem* item) override;
    void EditRedo(TVorEditUndoItem* item) override;

    // SendHighlightChanged, LogicalToPhysicalCol, PhysicalToLogicalCol, the
    // whole-text write and the string-list update hook keep the code of
    // TVorEditStrings: they run on this layer and reach the groups above.

protected:
    void DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) override;

    // The layer below; throws EVorTextViewError while unlinked.
    TVorEditStrings& Lower() const;
    // The target of `group`; throws EVorTextViewError while unlinked.
    TVorEditStrings& Target(TVorLinkedGroup group) const;
    // PlainAsciiHasUnitWidths of the layers below, for a widths layer that
    // leaves such texts as they come.
    bool LowerPlainAsciiHasUnitWidths() const { return Target(lgWidths).PlainAsciiHasUnitWidths(); }

private:
    TVorTextViewsManager& CheckedManager() const;

    TVorTextViewsManager* manager_ = nullptr;
    TVorEditStrings* lowerLines_ = nullptr;
    TVorEditStrings* targets_[kLinkedGroupCount] = {};
};

// --- compile-time check of a layer's declaration ----------------------------------

namespace linked_detail {

// A pointer to a member that is still the forwarder of TVorEditStringsLinked
// has that class as its class type; a redeclaration in T or in a class
// between gives the pointer that class instead.
template <class C, class R, class... A>
constexpr bool Redeclared(R (C::*)(A...)) {
    return !std::is_same_v<C, TVorEditStringsLinked>;
}
template <class C, class R, class... A>
constexpr bool Redeclared(R (C::*)(A...) const) {
    return !std::is_same_v<C, TVorEditStringsLinked>;
}
// SetUpdateState is overloaded (the string-list hook takes one argument).
template <class C>
constexpr bool RedeclaredUpdateState(void (C::*)(bool, TVorObject*)) {
    return !std::is_same_v<C, TVorEditStringsLinked>;
}

}  // namespace linked_detail

// The groups of which T redeclares at least one deciding operation. Covers
// the public operations; DoSendSimpleNotification is protected and a layer
// that overrides it must declare lgNotifications by hand.
template <class T>
constexpr TVorLinkedGroups LinkedGroupsOverriddenBy() {
    using namespace linked_detail;
    static_assert(std::is_base_of_v<TVorEditStringsLinked, T>);
    TVorLinkedGroups g;
    if (Redeclared(&T::EditInsert) || Redeclared(&T::EditDelete) || Redeclared(&T::EditReplace) ||
        Redeclared(&T::EditLineBreak) || Redeclared(&T::EditLineJoin) || Redeclared(&T::EditLinesInsert) ||
        Redeclared(&T::EditLinesDelete) || Redeclared(&T::EditLinesInsertTexts) ||
        Redeclared(&T::EditLinesDeleteTexts) || Redeclared(&T::EditUndo) || Redeclared(&T::EditRedo) ||
        Redeclared(&T::EditReplaceRuns) || Redeclared(&T::EditReplaceLines))
        g.Include(lgEdit);
    if (Redeclared(&T::GetIsInEditAction) || Redeclared(&T::IncIsInEditAction) ||
        Redeclared(&T::DecIsInEditAction) || Redeclared(&T::GetTextChangeStamp) || Redeclared(&T::GetUndoList) ||
        Redeclared(&T::GetRedoList) || Redeclared(&T::GetCurUndoList) || Redeclared(&T::SetIsUndoing) ||
        Redeclared(&T::GetIsUndoing) || Redeclared(&T::SetIsRedoing) || Redeclared(&T::GetIsRedoing) ||
        RedeclaredUpdateState(&T::SetUpdateState) || Redeclared(&T::GetRange) || Redeclared(&T::PutRange) ||
        Redeclared(&T::GetCount))
        g.Include(lgState);
    if (Redeclared(&T::DoBytePosAddChars) || Redeclared(&T::DoBytePosIsAtChar) ||
        Redeclared(&T::DoBytePosAdjustToChar))
        g.Include(lgCharStepping);
    if (Redeclared(&T::DoGetPhysicalCharWidths) || Redeclared(&T::PlainAsciiHasUnitWidths)) g.Include(lgWidths);
    if (Redeclared(&T::TextToViewIndex) || Redeclared(&T::ViewToTextIndex) || Redeclared(&T::ViewXYToTextXY) ||
        Redeclared(&T::TextXYToViewXY))
        g.Include(lgViewMapping);
    if (Redeclared(&T::IgnoreSendNotification) || Redeclared(&T::SendNotification) ||
        Redeclared(&T::SendEditNotification) || Redeclared(&T::FlushNotificationCache))
        g.Include(lgNotifications);
    return g;
}

}  // namespace vor
