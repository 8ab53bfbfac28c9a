#pragma once
// Types the editor control shares with the parts built on it: its run-time
// state flags, the replace core's flags and caret modes, and the kinds of
// stop of the word scanners.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "base/flag_set.h"

namespace vor {

// The control's run-time state flags (34 of them: more than a TFlagSet holds).
enum class TVorStateFlag : uint8_t {
    sfCaretChanged, sfHideCursor, sfEnsureCursorPos, sfEnsureCursorPosAtResize, sfEnsureCursorPosForEditRight,
    sfEnsureCursorPosForEditLeft, sfExplicitTopLine, sfExplicitLeftChar, sfPreventScrollAfterSelect,
    sfMouseSelecting, sfMouseDoneSelecting, sfWaitForMouseSelecting, sfIsDragging, sfWaitForDragging,
    sfWaitForDraggingNoCaret, sfDraggingOver, sfIgnoreNextChar, sfIgnoreUpClick, sfInClick, sfDblClicked,
    sfTripleClicked, sfQuadClicked, sfLeftGutterClick, sfRightGutterClick, sfScrollbarChanged,
    sfHorizScrollbarVisible, sfVertScrollbarVisible, sfHasScrolled, sfHasPainted, sfPainting,
    sfAfterLoadFromFileNeeded, sfAfterHandleCreatedNeeded, sfGutterResized, sfSelChanged
};
using enum TVorStateFlag;
inline constexpr int kVorStateFlagCount = 34;

class TVorStateFlags {
public:
    constexpr TVorStateFlags() = default;
    constexpr TVorStateFlags(std::initializer_list<TVorStateFlag> values) {
        for (TVorStateFlag v : values) Include(v);
    }
    constexpr bool Contains(TVorStateFlag v) const { return (bits_ & Bit(v)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr TVorStateFlags& Include(TVorStateFlag v) {
        bits_ |= Bit(v);
        return *this;
    }
    constexpr TVorStateFlags& Exclude(TVorStateFlag v) {
        bits_ &= ~Bit(v);
        return *this;
    }
    constexpr uint64_t Bits() const { return bits_; }
    friend constexpr bool operator==(TVorStateFlags, TVorStateFlags) = default;

private:
    static constexpr uint64_t Bit(TVorStateFlag v) { return uint64_t{1} << static_cast<unsigned>(v); }
    uint64_t bits_ = 0;
};

// How the replace core treats the block selection.
enum class TVorReplaceFlag : uint8_t { rfSelect, rfSelectionLock0, rfSelectionLock1, rfSelectionLock2 };
using enum TVorReplaceFlag;
using TVorReplaceFlags = TFlagSet<TVorReplaceFlag>;

// Where the replace core leaves the caret.
enum class TVorReplaceCaretMode : uint8_t { rcmIgnore, rcmAdjust, rcmFollow, rcmAfterInsert, rcmBeforeInsert };
using enum TVorReplaceCaretMode;

// Where a word scan stops.
enum class WordStopKind : uint8_t {
    wskWordStart,   // the start of a word
    wskWordEnd,     // just after the end of a word
    wskDeleteStop,  // the end of the run at the caret and of the blanks after it
    wskHalfWord,    // a change of letter case or the column after an underscore
    wskSmart        // the nearer of word start and word end
};
using enum WordStopKind;


}  // namespace vor
