/*
 * Holds mouse bindings, the names and captions of their commands, and the search that picks a
 * binding for a click. A change to a binding goes through its Changed to CheckNoConflict of the
 * collection, while a change to the list goes through Update, which checks the bindings against
 * each other. updateCount_ and checkLock_ suspend these checks, so a batch has to be checked when
 * it ends. A derived class keeps a list of defaults made from options beside a separate user list
 * and hands out one of the two. The handler lists offer an event to their handlers until one takes
 * it.
 */
#include "model/mouse_actions.h"

#include <array>

#include "base/assign_error.h"
#include "base/range_error.h"

namespace vor {
namespace {

struct TCommandEntry {
    int32_t Command;
    std::string_view Name;
    std::string_view Caption;
};

// The one source for the lookups below and for kNameTable. Name is what MouseCommandFromName
// accepts, so renaming an entry makes text with the old name unreadable; Caption is for display
// only.
constexpr std::array<TCommandEntry, 31> kCommands{{
    {emcNone, "emcNone", "No Action"},
    {emcStartSelections, "emcStartSelections", "Selection"},
    {emcStartColumnSelections, "emcStartColumnSelections", "Column Selection"},
    {emcStartLineSelections, "emcStartLineSelections", "Line Selection"},
    {emcStartLineSelectionsNoneEmpty, "emcStartLineSelectionsNoneEmpty", "Line Selection (select immediate)"},
    {emcSelectWord, "emcSelectWord", "Select Word"},
    {emcSelectLine, "emcSelectLine", "Select Line"},
    {emcSelectPara, "emcSelectPara", "Select Paragraph"},
    {emcStartDragMove, "emcStartDragMove", "Drag Selection"},
    {emcPasteSelection, "emcPasteSelection", "Quick Paste Selection"},
    {emcMouseLink, "emcMouseLink", "Source Link"},
    {emcContextMenu, "emcContextMenu", "Popup Menu"},
    {emcOnMainGutterClick, "emcOnMainGutterClick", "Toggle Breakpoint"},
    {emcCodeFoldCollaps, "emcCodeFoldCollaps", "Fold Code"},
    {emcCodeFoldExpand, "emcCodeFoldExpand", "Unfold Code"},
    {emcCodeFoldContextMenu, "emcCodeFoldContextMenu", "Fold Menu"},
    {emcVorEditCommand, "emcVorEditCommand", "IDE Command"},
    {emcWheelScrollDown, "emcWheelScrollDown", "Wheel scroll down"},
    {emcWheelScrollUp, "emcWheelScrollUp", "Wheel scroll up"},
    {emcWheelVertScrollDown, "emcWheelVertScrollDown", "Wheel scroll down (Vertical)"},
    {emcWheelVertScrollUp, "emcWheelVertScrollUp", "Wheel scroll up (Vertical)"},
    {emcWheelHorizScrollDown, "emcWheelHorizScrollDown", "Wheel scroll down (Horizontal)"},
    {emcWheelHorizScrollUp, "emcWheelHorizScrollUp", "Wheel scroll up (Horizontal)"},
    {emcWheelZoomOut, "emcWheelZoomOut", "Wheel zoom out"},
    {emcWheelZoomIn, "emcWheelZoomIn", "Wheel zoom in"},
    {emcWheelZoomNorm, "emcWheelZoomNorm", "Wheel zoom default"},
    {emcStartSelectTokens, "emcStartSelectTokens", "Selection (tokens) "},
    {emcStartSelectWords, "emcStartSelectWords", "Selection (words)"},
    {emcStartSelectLines, "emcStartSelectLines", "Selection (lines)"},
    {emcOverViewGutterGotoMark, "emcOverViewGutterGotoMark", "Jump to Mark (Overview Gutter)"},
    {emcOverViewGutterScrollTo, "emcOverViewGutterScrollTo", "Scroll (Overview Gutter)"},
}};

// The size is repeated here and must follow the number of rows: too large a size would leave
// entries with command 0 and an empty name.
constexpr std::array<TVorEditorMouseCommandName, 31> MakeNameTable() {
    std::array<TVorEditorMouseCommandName, 31> t{};
    for (size_t i = 0; i < kCommands.size(); ++i) t[i] = {kCommands[i].Command, kCommands[i].Name};
    return t;
}
constexpr std::array<TVorEditorMouseCommandName, 31> kNameTable = MakeNameTable();

// Folds only A to Z, whatever the locale: 'S' - 'A' + 'a' gives 's'. Other bytes must be equal as
// they are.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Opens and closes the collection's check lock around one AddCommand.
class TCheckLockScope {
public:
    explicit TCheckLockScope(int32_t& lock) : lock_(lock) { ++lock_; }
    // Runs even when a call inside the scope throws, so the lock cannot stay raised. A copied
    // scope would lower it twice, hence the deleted copies.
    ~TCheckLockScope() { --lock_; }
    TCheckLockScope(const TCheckLockScope&) = delete;
    TCheckLockScope& operator=(const TCheckLockScope&) = delete;

private:
    int32_t& lock_;
};

}  // namespace

std::span<const TVorEditorMouseCommandName> MouseCommandNameTable() { return kNameTable; }

bool MouseCommandToName(int32_t command, std::string& name) {
    for (const TCommandEntry& e : kCommands) {
        if (e.Command == command) {
            name = std::string(e.Name);
            return true;
        }
    }
    name.clear();
    return false;
}

bool MouseCommandFromName(std::string_view name, int32_t& command) {
    // Set first, so an unknown name leaves 0 and not the caller's old value.
    command = 0;
    for (const TCommandEntry& e : kCommands) {
        if (SameIgnoringAsciiCase(e.Name, name)) {
            command = e.Command;
            return true;
        }
    }
    return false;
}

std::string MouseCommandCaption(int32_t command) {
    for (const TCommandEntry& e : kCommands)
        if (e.Command == command) return std::string(e.Caption);
    return std::string();
}

// --- TVorEditMouseAction -------------------------------------------------------

void TVorEditMouseAction::Changed() {
    // The setters store the value before they come here, so after an EVorMouseCmdError the new
    // value is still in the binding. A binding without a collection is not checked.
    if (collection_ != nullptr) collection_->CheckNoConflict(*this);
}

void TVorEditMouseAction::SetButtonUpRestrictions(TVorMAUpRestrictions value) {
    if (value == buttonUpRestrictions_) return;
    buttonUpRestrictions_ = value;
    Changed();
}

void TVorEditMouseAction::SetClickDir(TVorMAClickDir value) {
    // Wheel bindings hold cdDown whatever is asked for. The value is adjusted before the
    // comparison, so a different direction on a wheel binding counts as no change.
    if (IsWheelButton(button_)) value = cdDown;
    if (value == clickDir_) return;
    clickDir_ = value;
    Changed();
}

void TVorEditMouseAction::SetIgnoreUpClick(bool value) {
    if (value == ignoreUpClick_) return;
    ignoreUpClick_ = value;
    Changed();
}

void TVorEditMouseAction::SetOption(TVorEditorMouseCommandOpt value) {
    if (value == option_) return;
    option_ = value;
    Changed();
}

void TVorEditMouseAction::SetOption2(int32_t value) {
    if (value == option2_) return;
    option2_ = value;
    Changed();
}

void TVorEditMouseAction::SetPriority(TVorEditorMouseCommandOpt value) {
    if (value == priority_) return;
    priority_ = value;
    Changed();
}

void TVorEditMouseAction::SetShift(TShiftState value) {
    if (value == shift_) return;
    shift_ = value;
    Changed();
}

void TVorEditMouseAction::SetShiftMask(TShiftState value) {
    if (value == shiftMask_) return;
    shiftMask_ = value;
    Changed();
}

void TVorEditMouseAction::SetButton(TVorMouseButton value) {
    if (value == button_) return;
    button_ = value;
    // Keeps the rule of SetClickDir from the other side, before the conflict check compares
    // directions.
    if (IsWheelButton(button_)) clickDir_ = cdDown;
    Changed();
}

void TVorEditMouseAction::SetClickCount(TVorMAClickCount value) {
    if (value == clickCount_) return;
    clickCount_ = value;
    Changed();
}

void TVorEditMouseAction::SetCommand(TVorEditorMouseCommand value) {
    if (value == command_) return;
    command_ = value;
    Changed();
}

void TVorEditMouseAction::SetMoveCaret(bool value) {
    if (value == moveCaret_) return;
    moveCaret_ = value;
    Changed();
}

void TVorEditMouseAction::Assign(const TVorObject* source) {
    const auto* src = dynamic_cast<const TVorEditMouseAction*>(source);
    if (src == nullptr)
        throw EVorAssignError(source == nullptr ? "" : "TObject", "TVorEditMouseAction");
    // The fields are copied directly, not through the setters, so only the finished copy is
    // checked; a half-copied mix could collide with a sibling and throw. collection_ keeps its
    // value.
    command_ = src->command_;
    clickCount_ = src->clickCount_;
    clickDir_ = src->clickDir_;
    buttonUpRestrictions_ = src->buttonUpRestrictions_;
    button_ = src->button_;
    shift_ = src->shift_;
    shiftMask_ = src->shiftMask_;
    moveCaret_ = src->moveCaret_;
    ignoreUpClick_ = src->ignoreUpClick_;
    option_ = src->option_;
    option2_ = src->option2_;
    priority_ = src->priority_;
    Changed();
}

std::string TVorEditMouseAction::GetDisplayName() const { return MouseCommandCaption(command_); }

// Bindings conflict when they overlap at equal priority but act differently; exact duplicates
// pass, and buttonUpRestrictions_ is not compared. ccAny overlaps every click count. Each shift
// state is cut to the other's mask: Ctrl with mask {Ctrl} against no shift with mask {Shift}
// leaves {} on both sides, an overlap; if the second mask is {Shift, Ctrl}, the sides are {} and
// {Ctrl}, so there is none. The answer is the same from either side, which Update relies on.
bool TVorEditMouseAction::ConflictsWith(const TVorEditMouseAction* other) const {
    if (other == nullptr || other == this) return false;
    const TVorEditMouseAction& b = *other;
    return button_ == b.button_ &&
           (clickCount_ == b.clickCount_ || clickCount_ == ccAny || b.clickCount_ == ccAny) &&
           clickDir_ == b.clickDir_ && (b.shift_ & shiftMask_) == (shift_ & b.shiftMask_) &&
           (command_ != b.command_ || moveCaret_ != b.moveCaret_ || ignoreUpClick_ != b.ignoreUpClick_ ||
            option_ != b.option_ || option2_ != b.option2_) &&
           IsFallbackBinding() == b.IsFallbackBinding() && priority_ == b.priority_;
}

// --- TVorEditMouseActions --------------------------------------------------------

TVorEditMouseAction& TVorEditMouseActions::Items(int32_t index) const {
    CheckIndex(index, items_.size());
    return *items_[static_cast<size_t>(index)];
}

TVorEditMouseAction& TVorEditMouseActions::Add() {
    items_.push_back(std::make_unique<TVorEditMouseAction>());
    TVorEditMouseAction& a = *items_.back();
    a.collection_ = this;
    // Checks the list while the new binding still has its initial values; AddCommand and Assign
    // hold this check back until the fields are set.
    Changed();
    return a;
}

void TVorEditMouseActions::Delete(int32_t index) {
    CheckIndex(index, items_.size());
    items_.erase(items_.begin() + index);
    Changed();
}

void TVorEditMouseActions::Clear() {
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

int32_t TVorEditMouseActions::IndexOf(const TVorEditMouseAction* action) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == action) return static_cast<int32_t>(i);
    return -1;
}

void TVorEditMouseActions::EndUpdate() {
    // A call without an open block is ignored, so the count does not fall below 0. The check held
    // back during the block runs when the count reaches 0, and it may throw.
    if (updateCount_ <= 0) return;
    --updateCount_;
    if (updateCount_ == 0) Update(nullptr);
}

void TVorEditMouseActions::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

TVorEditMouseAction& TVorEditMouseActions::AddCommand(TVorEditorMouseCommand command, bool moveCaret,
                                                      TVorMouseButton button, TVorMAClickCount clickCount,
                                                      TVorMAClickDir clickDir, TShiftState shift,
                                                      TShiftState shiftMask, int32_t option, int32_t priority,
                                                      int32_t option2, bool ignoreUpClick) {
    // Checked before anything is added, so that a bad value leaves no
    // half-built binding behind.
    const auto checkedOption = CheckedNarrow<TVorEditorMouseCommandOpt>(option);
    const auto checkedPriority = CheckedNarrow<TVorEditorMouseCommandOpt>(priority);
    TVorEditMouseAction* added = nullptr;
    {
        // Add and each setter would otherwise check a binding that is only partly filled.
        const TCheckLockScope lock(checkLock_);
        added = &Add();
        added->SetCommand(command);
        added->SetMoveCaret(moveCaret);
        added->SetButton(button);
        added->SetClickCount(clickCount);
        added->SetClickDir(clickDir);
        added->SetButtonUpRestrictions({});
        added->SetShift(shift);
        added->SetShiftMask(shiftMask);
        added->SetOption(checkedOption);
        added->SetPriority(checkedPriority);
        added->SetOption2(option2);
        added->SetIgnoreUpClick(ignoreUpClick);
    }
    try {
        // Does nothing inside an update block; a conflict then shows only when the block ends, and
        // the binding is not taken back here.
        CheckNoConflict(*added);
    } catch (const EVorMouseCmdError&) {
        // The new binding is still the last one, as Add appends and the setters do not change the
        // list.
        Delete(Count() - 1);
        throw;
    }
    return *added;
}

// Returns the match with the lowest priority number above that of previous, so passing each result
// back in walks on to higher numbers until null comes. Bindings that share the priority of
// previous are passed over too: of two equals only one is ever offered.
TVorEditMouseAction* TVorEditMouseActions::FindCommand(const TVorMouseEventInfo& info,
                                                       const TVorEditMouseAction* previous) const {
    // In 32 bits: after a binding of priority 65535 nothing is left (a 16-bit
    // sum would wrap to 0 and offer every binding again).
    const int32_t lowest = previous != nullptr ? int32_t{previous->Priority()} + 1 : 0;
    TVorEditMouseAction* fallback = nullptr;
    TVorEditMouseAction* conditioned = nullptr;
    for (const auto& item : items_) {
        TVorEditMouseAction* a = item.get();
        if (a->Priority() < lowest) continue;
        if (!a->MatchesClick(info.Button, info.ClickCount, info.ClickDir)) continue;
        if (!a->IsMatchingShiftState(info.Shift)) continue;
        // A reference to one of the two pointers, so the assignment below updates the right one.
        // The strict comparison keeps the earlier binding when priorities are equal.
        TVorEditMouseAction*& best = a->IsFallbackBinding() ? fallback : conditioned;
        if (best == nullptr || a->Priority() < best->Priority()) best = a;
    }
    // A fallback wins only with a strictly lower number: conditioned 2 against fallback 2 returns
    // the conditioned binding, against fallback 1 the fallback.
    if (conditioned != nullptr && (fallback == nullptr || fallback->Priority() >= conditioned->Priority()))
        return conditioned;
    return fallback;
}

void TVorEditMouseActions::CheckNoConflict(const TVorEditMouseAction& action) const {
    // Either counter silences the check, so code that raises one must see to a check afterwards.
    // The loop below also meets the action itself, for which ConflictsWith answers false.
    if (checkLock_ > 0 || updateCount_ > 0) return;
    for (const auto& item : items_)
        if (action.ConflictsWith(item.get())) throw EVorMouseCmdError(std::string(VorMouseShortcutExists));
}

void TVorEditMouseActions::Assign(const TVorObject* source) {
    const auto* src = dynamic_cast<const TVorEditMouseActions*>(source);
    if (src == nullptr) throw EVorAssignError(source == nullptr ? "" : "TObject", "TVorEditMouseActions");
    if (src == this) return;
    Clear();
    // Copies are compared only when all of them are in. A conflict is then thrown as the outermost
    // block ends, with the copied bindings still in the list.
    BeginUpdate();
    try {
        for (const auto& item : src->items_) Add().Assign(item.get());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TVorEditMouseActions::Update(TVorEditMouseAction*) {
    bool conflict = false;
    // Index 0 can be left out: each pair is met from its higher index, and ConflictsWith gives the
    // same answer both ways.
    for (int32_t i = Count() - 1; i >= 1; --i) {
        try {
            CheckNoConflict(*items_[static_cast<size_t>(i)]);
        } catch (const EVorMouseCmdError&) {
            conflict = true;
        }
    }
    if (conflict) throw EVorMouseCmdError(std::string(VorMouseShortcutExists));
}

void TVorEditMouseActions::ResetDefaults() { Clear(); }

// --- TVorEditMouseInternalActions -------------------------------------------------

TVorEditMouseInternalActions::TVorEditMouseInternalActions(TVorObject* owner)
    : TVorEditMouseActions(owner), userActions_(std::make_unique<TVorEditMouseActions>(owner)) {}

void TVorEditMouseInternalActions::RefillIfNeeded(TVorEditorMouseOptions options) {
    // emUseMouseActions selects the active list and is left out of the comparison, so toggling it
    // alone causes no refill. An empty list is filled even when the options are unchanged, which
    // covers a first call with options equal to the stored ones.
    const TVorEditorMouseOptions o = options - TVorEditorMouseOptions{emUseMouseActions};
    if (o == lastFillOptions_ && Count() > 0) return;
    lastFillOptions_ = o;
    FillDefaultsForOptions(o);
}

void TVorEditMouseInternalActions::SetOptions(TVorEditorMouseOptions options) {
    options_ = options;
    // While the user list is active, this list keeps its old content; ResetUserActions brings it
    // up to date before it copies.
    if (options.Contains(emUseMouseActions)) return;
    RefillIfNeeded(options);
}

void TVorEditMouseInternalActions::ResetUserActions() {
    if (!options_.Contains(emUseMouseActions)) {
        userActions_->Clear();
        return;
    }
    RefillIfNeeded(options_);
    userActions_->Assign(this);
}

// More than a query: it stores the options and may refill this list. The result refers to a list
// that belongs to this object.
TVorEditMouseActions& TVorEditMouseInternalActions::GetActiveActions(TVorEditorMouseOptions options) {
    SetOptions(options);
    if (options_.Contains(emUseMouseActions)) return *userActions_;
    return *this;
}

// Copies the bindings, so later changes to the caller's list have no effect here.
void TVorEditMouseInternalActions::SetUserActions(const TVorEditMouseActions* actions) {
    if (actions == nullptr)
        userActions_->Clear();
    else
        userActions_->Assign(actions);
}

void TVorEditMouseInternalActions::ResetDefaults() { FillDefaultsForOptions(options_); }

// Leaves the list empty. Code that fills in defaults has to clear first as done here, because
// RefillIfNeeded does not.
void TVorEditMouseInternalActions::FillDefaultsForOptions(TVorEditorMouseOptions) { Clear(); }

// --- handler lists ------------------------------------------------------------------

bool TVorEditMouseActionSearchList::CallSearchHandlers(TVorMouseEventInfo& info,
                                                       const TVorMouseActionHandler& handle) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        const Method m = (*this)[i];  // the handler may remove itself
        // The first handler to return true ends the search. info is passed on by reference, so a
        // handler that declines may still have changed what the next one sees.
        if (m(info, handle)) return true;
    }
    return false;
}

bool TVorEditMouseActionExecList::CallExecHandlers(TVorEditMouseAction& action, TVorMouseEventInfo& info) const {
    int32_t i = Count();
    while (NextDownIndex(i)) {
        // Copied for the same reason as in CallSearchHandlers: the callable must outlive its own
        // removal from the list.
        const Method m = (*this)[i];
        if (m(action, info)) return true;
    }
    return false;
}

}  // namespace vor
