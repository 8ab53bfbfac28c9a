#pragma once
// Enumerations, option sets and the exception class that the editor control
// shares with its parts.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/flag_set.h"

namespace vor {

// Raised for corrupt editor data (clipboard payload, fold records).
class EVorEditError : public std::runtime_error {
public:
    explicit EVorEditError(const std::string& message) : std::runtime_error(message) {}
};

// smCurrent is an argument value only ("keep the active mode"); it is never
// stored as a selection's mode.
enum class TVorSelectionMode : uint8_t { smNormal, smLine, smColumn, smCurrent };
using enum TVorSelectionMode;

enum class TVorStatusChange : uint8_t {
    scCaretX, scCaretY, scLeftChar, scTopLine, scLinesInWindow, scCharsInWindow,
    scInsertMode, scModified, scSelection, scReadOnly, scFocus, scOptions
};
using enum TVorStatusChange;
using TVorStatusChanges = TFlagSet<TVorStatusChange>;

enum class TVorEditorOption : uint8_t {
    eoAutoIndent, eoBracketHighlight, eoEnhanceHomeKey, eoGroupUndo, eoHalfPageScroll,
    eoHideRightMargin, eoKeepCaretX, eoNoCaret, eoNoSelection, eoPersistentCaret,
    eoScrollByOneLess, eoScrollPastEof, eoScrollPastEol, eoScrollHintFollows, eoShowScrollHint,
    eoShowSpecialChars, eoSmartTabs, eoTabIndent, eoTabsToSpaces, eoTrimTrailingSpaces,
    eoAutoSizeMaxScrollWidth, eoDisableScrollArrows, eoHideShowScrollbars, eoDropFiles,
    eoSmartTabDelete, eoSpacesToTabs, eoAutoIndentOnPaste, eoAltSetsColumnMode,
    eoDragDropEditing, eoRightMouseMovesCursor, eoDoubleClickSelectsLine, eoShowCtrlMouseLinks
};
using enum TVorEditorOption;
using TVorEditorOptions = TFlagSet<TVorEditorOption>;

enum class TVorEditorOption2 : uint8_t {
    eoCaretSkipsSelection, eoCaretMoveEndsSelection, eoCaretSkipTab, eoAlwaysVisibleCaret,
    eoEnhanceEndKey, eoFoldedCopyPaste, eoPersistentBlock, eoOverwriteBlock, eoAutoHideCursor,
    eoColorSelectionTillEol, eoPersistentCaretStopBlink, eoNoScrollOnSelectRange,
    eoAcceptDragDropEditing, eoScrollPastEolAddPage, eoScrollPastEolAutoCaret,
    eoBookmarkRestoresScroll
};
using enum TVorEditorOption2;
using TVorEditorOptions2 = TFlagSet<TVorEditorOption2>;

// Bits 20 to 26 of the options are never stored: the options setter clears
// them.
inline constexpr TVorEditorOptions VorEditorOptionsNeverStored = TVorEditorOptions::FromBits(0x07F00000u);

inline constexpr TVorEditorOptions VorEditDefaultOptions = {
    eoAutoIndent, eoBracketHighlight, eoGroupUndo, eoScrollPastEol,
    eoSmartTabs, eoTabsToSpaces, eoTrimTrailingSpaces};
inline constexpr TVorEditorOptions2 VorEditDefaultOptions2 = {
    eoFoldedCopyPaste, eoOverwriteBlock, eoAcceptDragDropEditing};

// What the options setter stores for a requested set.
constexpr TVorEditorOptions SanitizeEditorOptions(TVorEditorOptions requested) {
    return requested - VorEditorOptionsNeverStored;
}

enum class TVorVisibleSpecialChar : uint8_t { vscSpace, vscTabAtFirst, vscTabAtLast };
using enum TVorVisibleSpecialChar;
using TVorVisibleSpecialChars = TFlagSet<TVorVisibleSpecialChar>;

enum class TVorLineStyle : uint8_t { slsSolid, slsDashed, slsDotted, slsWaved };
using enum TVorLineStyle;

enum class TVorFrameEdges : uint8_t { sfeNone, sfeAround, sfeBottom, sfeLeft };
using enum TVorFrameEdges;

}  // namespace vor
