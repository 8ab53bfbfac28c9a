#pragma once
// Mouse bindings: which mouse command a button, click count, direction and
// shift condition run, found by priority.
//
// A TVorEditMouseActions collection finds the binding for an event with
// FindCommand (lowest priority first; among equal priorities a binding with
// a shift condition wins over a fallback binding whose empty mask accepts any
// shift state) and refuses bindings that would compete with an existing one.
// TVorEditMouseInternalActions is a collection of built-in bindings that
// refills itself for the editor's mouse options and keeps a user copy that
// takes over while emUseMouseActions is set.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/flag_set.h"
#include "base/method_list.h"
#include "base/object.h"
#include "model/shift_state.h"

namespace vor {

class TVorEditCaret;
class TVorEditMouseActions;

// --- commands ----------------------------------------------------------------

using TVorEditorMouseCommand = uint16_t;

inline constexpr TVorEditorMouseCommand emcNone = 0;
inline constexpr TVorEditorMouseCommand emcStartSelections = 1;
inline constexpr TVorEditorMouseCommand emcStartColumnSelections = 3;
inline constexpr TVorEditorMouseCommand emcStartLineSelections = 4;
inline constexpr TVorEditorMouseCommand emcStartLineSelectionsNoneEmpty = 5;
inline constexpr TVorEditorMouseCommand emcSelectWord = 6;
inline constexpr TVorEditorMouseCommand emcSelectLine = 7;
inline constexpr TVorEditorMouseCommand emcSelectPara = 8;
inline constexpr TVorEditorMouseCommand emcStartDragMove = 9;
inline constexpr TVorEditorMouseCommand emcPasteSelection = 10;
inline constexpr TVorEditorMouseCommand emcMouseLink = 11;
inline constexpr TVorEditorMouseCommand emcContextMenu = 12;
inline constexpr TVorEditorMouseCommand emcOnMainGutterClick = 13;
inline constexpr TVorEditorMouseCommand emcCodeFoldCollaps = 14;
inline constexpr TVorEditorMouseCommand emcCodeFoldExpand = 15;
inline constexpr TVorEditorMouseCommand emcCodeFoldContextMenu = 16;
inline constexpr TVorEditorMouseCommand emcVorEditCommand = 17;
inline constexpr TVorEditorMouseCommand emcWheelScrollDown = 18;
inline constexpr TVorEditorMouseCommand emcWheelScrollUp = 19;
inline constexpr TVorEditorMouseCommand emcWheelVertScrollDown = 20;
inline constexpr TVorEditorMouseCommand emcWheelVertScrollUp = 21;
inline constexpr TVorEditorMouseCommand emcWheelHorizScrollDown = 22;
inline constexpr TVorEditorMouseCommand emcWheelHorizScrollUp = 23;
inline constexpr TVorEditorMouseCommand emcWheelZoomOut = 24;
inline constexpr TVorEditorMouseCommand emcWheelZoomIn = 25;
inline constexpr TVorEditorMouseCommand emcWheelZoomNorm = 26;
inline constexpr TVorEditorMouseCommand emcStartSelectTokens = 27;
inline constexpr TVorEditorMouseCommand emcStartSelectWords = 28;
inline constexpr TVorEditorMouseCommand emcStartSelectLines = 29;
inline constexpr TVorEditorMouseCommand emcOverViewGutterGotoMark = 30;
inline constexpr TVorEditorMouseCommand emcOverViewGutterScrollTo = 31;

// The type of a binding's Option and Priority.
using TVorEditorMouseCommandOpt = uint16_t;

struct TVorEditorMouseCommandName {
    int32_t Command;
    std::string_view Name;
};

// The 31 named commands (2 has no name).
std::span<const TVorEditorMouseCommandName> MouseCommandNameTable();
// The name from the table; false and an empty name when the number has none.
bool MouseCommandToName(int32_t command, std::string& name);
// command := 0, then the table is searched ignoring the case of ASCII
// letters; false when no name matches.
bool MouseCommandFromName(std::string_view name, int32_t& command);
// The caption shown in lists; empty for 2 and every number above 31.
std::string MouseCommandCaption(int32_t command);

// --- enumerations ------------------------------------------------------------

enum class TVorMouseButton : uint8_t {
    mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2, mbWheelUp, mbWheelDown, mbWheelLeft, mbWheelRight
};
using enum TVorMouseButton;
constexpr bool IsWheelButton(TVorMouseButton b) { return b >= mbWheelUp; }

enum class TVorMAClickCount : uint8_t { ccSingle, ccDouble, ccTriple, ccQuad, ccAny };
using enum TVorMAClickCount;

enum class TVorMAClickDir : uint8_t { cdUp, cdDown };
using enum TVorMAClickDir;

enum class TVorMAUpRestriction : uint8_t {
    crLastDownPos, crLastDownPosSameLine, crLastDownPosSearchAll, crLastDownButton, crLastDownShift, crAllowFallback
};
using enum TVorMAUpRestriction;
using TVorMAUpRestrictions = TFlagSet<TVorMAUpRestriction>;

enum class TVorEditorMouseOption : uint8_t {
    emUseMouseActions, emAltSetsColumnMode, emDragDropEditing, emRightMouseMovesCursor,
    emDoubleClickSelectsLine, emShowCtrlMouseLinks, emCtrlWheelZoom
};
using enum TVorEditorMouseOption;
using TVorEditorMouseOptions = TFlagSet<TVorEditorMouseOption>;

// A binding that competes with another one of its collection.
class EVorMouseCmdError : public std::runtime_error {
public:
    explicit EVorMouseCmdError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr std::string_view VorMouseShortcutExists = "Mouse-Shortcut already exists";

// One mouse event as the editor control describes it to the bindings.
struct TVorMouseEventInfo {
    TVorEditCaret* Caret = nullptr;  // placed at the text position under the mouse
    TVorMouseButton Button = mbLeft;
    TShiftState Shift;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t WheelDelta = 0;
    TVorMAClickCount ClickCount = ccSingle;
    TVorMAClickDir ClickDir = cdUp;
    // Written and read by the editor control only.
    bool CaretDone = false;
    bool IgnoreUpClick = false;
    bool ShowPopup = false;
    int32_t PopupX = 0;
    int32_t PopupY = 0;
    TVorObject* PopupMenu = nullptr;
};

// --- one binding -------------------------------------------------------------

class TVorEditMouseAction : public TVorObject {
public:
    // A binding outside any collection: no restrictions, cdUp, option 0,
    // priority 0, no shift, empty mask, mbLeft, ccSingle, emcNone.
    TVorEditMouseAction() = default;

    TVorEditMouseActions* Collection() const { return collection_; }

    TVorMAUpRestrictions ButtonUpRestrictions() const { return buttonUpRestrictions_; }
    TVorMAClickDir ClickDir() const { return clickDir_; }
    bool IgnoreUpClick() const { return ignoreUpClick_; }
    TVorEditorMouseCommandOpt Option() const { return option_; }
    int32_t Option2() const { return option2_; }
    TVorEditorMouseCommandOpt Priority() const { return priority_; }
    TShiftState Shift() const { return shift_; }
    TShiftState ShiftMask() const { return shiftMask_; }
    TVorMouseButton Button() const { return button_; }
    TVorMAClickCount ClickCount() const { return clickCount_; }
    TVorEditorMouseCommand Command() const { return command_; }
    bool MoveCaret() const { return moveCaret_; }

    // Each setter stores a differing value and then has the collection check
    // the binding (EVorMouseCmdError on a conflict; the value stays set). A
    // wheel button always fires on cdDown.
    void SetButtonUpRestrictions(TVorMAUpRestrictions value);
    void SetClickDir(TVorMAClickDir value);
    void SetIgnoreUpClick(bool value);
    void SetOption(TVorEditorMouseCommandOpt value);
    void SetOption2(int32_t value);
    void SetPriority(TVorEditorMouseCommandOpt value);
    void SetShift(TShiftState value);
    void SetShiftMask(TShiftState value);
    void SetButton(TVorMouseButton value);
    void SetClickCount(TVorMAClickCount value);
    void SetCommand(TVorEditorMouseCommand value);
    void SetMoveCaret(bool value);

    // Copies every field of another binding directly, then has the
    // collection check this one. Any other source throws EVorAssignError.
    virtual void Assign(const TVorObject* source);
    // The caption of Command.
    virtual std::string GetDisplayName() const;

    // (shift restricted to ShiftMask) = Shift.
    bool IsMatchingShiftState(TShiftState shift) const { return (shift & shiftMask_) == shift_; }
    bool MatchesClick(TVorMouseButton button, TVorMAClickCount clickCount, TVorMAClickDir dir) const {
        return button_ == button && (clickCount_ == clickCount || clickCount_ == ccAny) && clickDir_ == dir;
    }
    // An empty mask accepts any shift state.
    bool IsFallbackBinding() const { return shiftMask_.Empty(); }
    // Whether the two would compete for the same events at the same priority
    // while doing different things.
    bool ConflictsWith(const TVorEditMouseAction* other) const;

private:
    friend class TVorEditMouseActions;
    void Changed();

    TVorEditMouseActions* collection_ = nullptr;
    TVorMAUpRestrictions buttonUpRestrictions_;
    TVorMAClickDir clickDir_ = cdUp;
    bool ignoreUpClick_ = false;
    TVorEditorMouseCommandOpt option_ = 0;
    int32_t option2_ = 0;
    TVorEditorMouseCommandOpt priority_ = 0;
    TShiftState shift_;
    TShiftState shiftMask_;
    TVorMouseButton button_ = mbLeft;
    TVorMAClickCount clickCount_ = ccSingle;
    TVorEditorMouseCommand command_ = emcNone;
    bool moveCaret_ = false;
};

// --- a collection of bindings --------------------------------------------------

class TVorEditMouseActions : public TVorObject {
public:
    // owner: the object that owns the collection (not owned).
    explicit TVorEditMouseActions(TVorObject* owner = nullptr) : owner_(owner) {}
    ~TVorEditMouseActions() override = default;

    virtual TVorObject* GetOwner() const { return owner_; }

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // ERangeError outside 0 .. Count - 1.
    TVorEditMouseAction& Items(int32_t index) const;
    TVorEditMouseAction* GetItem(int32_t index) const { return &Items(index); }
    // Appends a new binding (all fields zero).
    TVorEditMouseAction& Add();
    // Removes (and frees) the binding at index.
    void Delete(int32_t index);
    void Clear();
    int32_t IndexOf(const TVorEditMouseAction* action) const;

    // Changes inside the bracket run no conflict check; the outermost end
    // checks the whole collection (Update).
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }
    int32_t CheckLock() const { return checkLock_; }

    // Appends one binding with these values and no up restrictions. A
    // priority or option outside 0..65535 throws ERangeError and adds
    // nothing; a binding that competes with an existing one is removed again
    // and EVorMouseCmdError passes on.
    TVorEditMouseAction& AddCommand(TVorEditorMouseCommand command, bool moveCaret, TVorMouseButton button,
                                    TVorMAClickCount clickCount, TVorMAClickDir clickDir, TShiftState shift,
                                    TShiftState shiftMask, int32_t option = 0, int32_t priority = 0,
                                    int32_t option2 = 0, bool ignoreUpClick = false);

    // The binding with the lowest priority above previous's (from 0 without
    // previous) that matches the event; nullptr when none is left.
    TVorEditMouseAction* FindCommand(const TVorMouseEventInfo& info, const TVorEditMouseAction* previous) const;

    // Throws EVorMouseCmdError when the binding competes with one of the
    // collection; nothing while CheckLock is above 0 or an update is open.
    void CheckNoConflict(const TVorEditMouseAction& action) const;

    // Replaces the bindings by copies of another collection's (checked once
    // at the end); any other source throws EVorAssignError.
    virtual void Assign(const TVorObject* source);
    // After a change outside an update: checks every binding from the last
    // to the second and throws EVorMouseCmdError when any competes.
    virtual void Update(TVorEditMouseAction* item);
    // Here: clears the collection.
    virtual void ResetDefaults();

protected:
    void Changed();

private:
    friend class TVorEditMouseAction;

    TVorObject* owner_ = nullptr;
    std::vector<std::unique_ptr<TVorEditMouseAction>> items_;
    int32_t checkLock_ = 0;
    int32_t updateCount_ = 0;
};

// --- the built-in bindings with a user copy -------------------------------------

class TVorEditMouseInternalActions : public TVorEditMouseActions {
public:
    explicit TVorEditMouseInternalActions(TVorObject* owner = nullptr);

    TVorEditorMouseOptions Options() const { return options_; }
    TVorEditorMouseOptions LastFillOptions() const { return lastFillOptions_; }
    TVorEditMouseActions& UserActions() const { return *userActions_; }

    // Stores the options; unless emUseMouseActions is among them, refills the
    // built-in bindings when the other options changed or the collection is
    // empty.
    void SetOptions(TVorEditorMouseOptions options);
    // Without emUseMouseActions: clears the user copy. With it: refills the
    // built-in bindings where needed and copies them to the user copy.
    void ResetUserActions();
    // SetOptions, then the user copy with emUseMouseActions, else this.
    TVorEditMouseActions& GetActiveActions(TVorEditorMouseOptions options);
    // The user copy becomes a copy of actions; nullptr clears it.
    void SetUserActions(const TVorEditMouseActions* actions);

    // Fills the defaults for Options.
    void ResetDefaults() override;
    // Here: clears the collection. Descendants clear it and add their
    // bindings for the options.
    virtual void FillDefaultsForOptions(TVorEditorMouseOptions options);

private:
    void RefillIfNeeded(TVorEditorMouseOptions options);

    TVorEditorMouseOptions options_;
    TVorEditorMouseOptions lastFillOptions_;
    std::unique_ptr<TVorEditMouseActions> userActions_;
};

// --- handler lists ---------------------------------------------------------------

// Runs a collection of bindings against an event (the editor's handling).
using TVorMouseActionHandler = std::function<bool(TVorEditMouseActions& actions, TVorMouseEventInfo& info)>;
using TVorMouseActionSearchProc = TVorMethod<bool(TVorMouseEventInfo& info, const TVorMouseActionHandler& handle)>;
using TVorMouseActionExecProc = TVorMethod<bool(TVorEditMouseAction& action, TVorMouseEventInfo& info)>;

class TVorEditMouseActionSearchList
    : public TVorMethodList<bool(TVorMouseEventInfo& info, const TVorMouseActionHandler& handle)> {
public:
    // Calls the handlers from the last registered to the first; true at the
    // first that answers true.
    bool CallSearchHandlers(TVorMouseEventInfo& info, const TVorMouseActionHandler& handle) const;
};

class TVorEditMouseActionExecList
    : public TVorMethodList<bool(TVorEditMouseAction& action, TVorMouseEventInfo& info)> {
public:
    // Calls the handlers from the last registered to the first; true at the
    // first that answers true (the binding then counts as executed).
    bool CallExecHandlers(TVorEditMouseAction& action, TVorMouseEventInfo& info) const;
};

}  // namespace vor
