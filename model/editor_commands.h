/*
 * Assigns the numbers that identify editor commands and declares the lookups between numbers,
 * names and shortcut texts. Commands are grouped in number ranges, and the selecting and
 * column-selecting movements are computed from the plain ones by a fixed offset, so renumbering a
 * movement renumbers its variants with it. The lookups combine a fixed table, generated names for
 * the user-defined range, and converters that can be registered and cleared at run time. The
 * numbers also serve outside command execution: the input method code stores one of them as the
 * reason of its undo changes.
 */
#pragma once
// Editor command numbers, their names, and readable texts of shortcuts.
//
// 1..1000 is the editor's own range (900..999 of it are user-defined commands
// with generated names); from ecUserFirst on the application defines its own.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/shift_state.h"

namespace vor {

using TVorEditorCommand = uint16_t;

// Zero lies outside every command range below, so a zero-initialised command variable names no
// command.
inline constexpr TVorEditorCommand ecNone = 0;

// Caret movements. Adding ecSelection gives the selecting variant, adding
// ecColSelection the column-selecting one.
inline constexpr TVorEditorCommand ecLeft = 1;
// A new movement must take a number below 49. From 50 on, its selecting variant (50 + 100 = 150)
// would run into the column range, and 49 + 150 = 199 is already ecSelectAll.
inline constexpr TVorEditorCommand ecRight = 2;
inline constexpr TVorEditorCommand ecUp = 3;
inline constexpr TVorEditorCommand ecDown = 4;
inline constexpr TVorEditorCommand ecWordLeft = 5;
inline constexpr TVorEditorCommand ecWordRight = 6;
inline constexpr TVorEditorCommand ecLineStart = 7;
inline constexpr TVorEditorCommand ecLineEnd = 8;
inline constexpr TVorEditorCommand ecPageUp = 9;
inline constexpr TVorEditorCommand ecPageDown = 10;
inline constexpr TVorEditorCommand ecPageLeft = 11;
inline constexpr TVorEditorCommand ecPageRight = 12;
inline constexpr TVorEditorCommand ecPageTop = 13;
inline constexpr TVorEditorCommand ecPageBottom = 14;
inline constexpr TVorEditorCommand ecEditorTop = 15;
inline constexpr TVorEditorCommand ecEditorBottom = 16;
// Has a selecting variant (17 + 100 = 117) but no column-selecting constant; 167 stays unnamed in
// this list.
inline constexpr TVorEditorCommand ecGotoXY = 17;
inline constexpr TVorEditorCommand ecLineTextStart = 18;
// From here to ecSmartWordRight only the selecting variants are declared. Adding ecColSelection to
// one of these gives a number from 169 to 174 that has no constant here.
inline constexpr TVorEditorCommand ecWordEndLeft = 19;
inline constexpr TVorEditorCommand ecWordEndRight = 20;
inline constexpr TVorEditorCommand ecHalfWordLeft = 21;
inline constexpr TVorEditorCommand ecHalfWordRight = 22;
inline constexpr TVorEditorCommand ecSmartWordLeft = 23;
inline constexpr TVorEditorCommand ecSmartWordRight = 24;

// These four are plain numbers, not sums with an offset. They fill the top of the range below
// ecSelection, and 98 is left without a constant.
inline constexpr TVorEditorCommand ecStickySelection = 95;
inline constexpr TVorEditorCommand ecStickySelectionCol = 96;
inline constexpr TVorEditorCommand ecStickySelectionLine = 97;
inline constexpr TVorEditorCommand ecStickySelectionStop = 99;

// The offset itself, and also the lower bound of the selecting range: ecSelLeft is 1 + 100 = 101
// and ecSelSmartWordRight is 24 + 100 = 124. Changing it moves every constant of this group, so
// any number stored outside the program would then mean another command.
inline constexpr TVorEditorCommand ecSelection = 100;
// The sum is computed as int, and it may initialise a 16-bit constant because the compiler can see
// that the value fits.
inline constexpr TVorEditorCommand ecSelLeft = ecLeft + ecSelection;
inline constexpr TVorEditorCommand ecSelRight = ecRight + ecSelection;
inline constexpr TVorEditorCommand ecSelUp = ecUp + ecSelection;
inline constexpr TVorEditorCommand ecSelDown = ecDown + ecSelection;
inline constexpr TVorEditorCommand ecSelWordLeft = ecWordLeft + ecSelection;
inline constexpr TVorEditorCommand ecSelWordRight = ecWordRight + ecSelection;
inline constexpr TVorEditorCommand ecSelLineStart = ecLineStart + ecSelection;
inline constexpr TVorEditorCommand ecSelLineEnd = ecLineEnd + ecSelection;
inline constexpr TVorEditorCommand ecSelPageUp = ecPageUp + ecSelection;
inline constexpr TVorEditorCommand ecSelPageDown = ecPageDown + ecSelection;
inline constexpr TVorEditorCommand ecSelPageLeft = ecPageLeft + ecSelection;
inline constexpr TVorEditorCommand ecSelPageRight = ecPageRight + ecSelection;
inline constexpr TVorEditorCommand ecSelPageTop = ecPageTop + ecSelection;
inline constexpr TVorEditorCommand ecSelPageBottom = ecPageBottom + ecSelection;
inline constexpr TVorEditorCommand ecSelEditorTop = ecEditorTop + ecSelection;
inline constexpr TVorEditorCommand ecSelEditorBottom = ecEditorBottom + ecSelection;
// Selecting variant of a movement that needs a target position, so the number alone does not say
// where the caret goes.
inline constexpr TVorEditorCommand ecSelGotoXY = ecGotoXY + ecSelection;
inline constexpr TVorEditorCommand ecSelLineTextStart = ecLineTextStart + ecSelection;
inline constexpr TVorEditorCommand ecSelWordEndLeft = ecWordEndLeft + ecSelection;
inline constexpr TVorEditorCommand ecSelWordEndRight = ecWordEndRight + ecSelection;
inline constexpr TVorEditorCommand ecSelHalfWordLeft = ecHalfWordLeft + ecSelection;
inline constexpr TVorEditorCommand ecSelHalfWordRight = ecHalfWordRight + ecSelection;
inline constexpr TVorEditorCommand ecSelSmartWordLeft = ecSmartWordLeft + ecSelection;
inline constexpr TVorEditorCommand ecSelSmartWordRight = ecSmartWordRight + ecSelection;

// Second offset, 50 above ecSelection. The plain number comes back by subtracting the offset of
// the right range: 155 - 150 = 5 is ecWordLeft, while 155 - 100 = 55 is no movement. Code that
// maps a variant back must therefore test for the column range first.
inline constexpr TVorEditorCommand ecColSelection = 150;
inline constexpr TVorEditorCommand ecColSelLeft = ecLeft + ecColSelection;
inline constexpr TVorEditorCommand ecColSelRight = ecRight + ecColSelection;
inline constexpr TVorEditorCommand ecColSelUp = ecUp + ecColSelection;
inline constexpr TVorEditorCommand ecColSelDown = ecDown + ecColSelection;
inline constexpr TVorEditorCommand ecColSelWordLeft = ecWordLeft + ecColSelection;
inline constexpr TVorEditorCommand ecColSelWordRight = ecWordRight + ecColSelection;
inline constexpr TVorEditorCommand ecColSelLineStart = ecLineStart + ecColSelection;
inline constexpr TVorEditorCommand ecColSelLineEnd = ecLineEnd + ecColSelection;
inline constexpr TVorEditorCommand ecColSelPageUp = ecPageUp + ecColSelection;
inline constexpr TVorEditorCommand ecColSelPageDown = ecPageDown + ecColSelection;
inline constexpr TVorEditorCommand ecColSelPageLeft = ecPageLeft + ecColSelection;
inline constexpr TVorEditorCommand ecColSelPageRight = ecPageRight + ecColSelection;
inline constexpr TVorEditorCommand ecColSelPageTop = ecPageTop + ecColSelection;
inline constexpr TVorEditorCommand ecColSelPageBottom = ecPageBottom + ecColSelection;
inline constexpr TVorEditorCommand ecColSelEditorTop = ecEditorTop + ecColSelection;
inline constexpr TVorEditorCommand ecColSelEditorBottom = ecEditorBottom + ecColSelection;
// The highest column variant, 18 + 150 = 168. It follows 166 directly because ecGotoXY is skipped.
inline constexpr TVorEditorCommand ecColSelLineTextStart = ecLineTextStart + ecColSelection;

// Lies above both offsets without being a movement: 199 - 150 = 49, which no movement uses. A
// range test that takes everything from 150 to 199 for a column movement would catch it wrongly.
inline constexpr TVorEditorCommand ecSelectAll = 199;
// Copying sits in the 200 block while ecCut and ecPaste are 603 and 604, so one range test cannot
// cover the clipboard commands.
inline constexpr TVorEditorCommand ecCopy = 201;
inline constexpr TVorEditorCommand ecScrollUp = 211;
inline constexpr TVorEditorCommand ecScrollDown = 212;
inline constexpr TVorEditorCommand ecScrollLeft = 213;
inline constexpr TVorEditorCommand ecScrollRight = 214;
// Three separate commands, two that name a mode and one that toggles, so a caller that needs a
// known mode need not find out the current one first.
inline constexpr TVorEditorCommand ecInsertMode = 221;
inline constexpr TVorEditorCommand ecOverwriteMode = 222;
inline constexpr TVorEditorCommand ecToggleMode = 223;
inline constexpr TVorEditorCommand ecNormalSelect = 231;
inline constexpr TVorEditorCommand ecColumnSelect = 232;
inline constexpr TVorEditorCommand ecLineSelect = 233;
// The block commands run without a gap from 235 to 244; 234 is left free between them and the
// selection modes.
inline constexpr TVorEditorCommand ecBlockSetBegin = 235;
inline constexpr TVorEditorCommand ecBlockSetEnd = 236;
inline constexpr TVorEditorCommand ecBlockToggleHide = 237;
inline constexpr TVorEditorCommand ecBlockHide = 238;
inline constexpr TVorEditorCommand ecBlockShow = 239;
inline constexpr TVorEditorCommand ecBlockMove = 240;
inline constexpr TVorEditorCommand ecBlockCopy = 241;
inline constexpr TVorEditorCommand ecBlockDelete = 242;
inline constexpr TVorEditorCommand ecBlockGotoBegin = 243;
inline constexpr TVorEditorCommand ecBlockGotoEnd = 244;
inline constexpr TVorEditorCommand ecMatchBracket = 250;

// Bookmarks: the last digit is the bookmark number.
inline constexpr TVorEditorCommand ecGotoMarker0 = 301;
// Bookmark n is ecGotoMarker0 + n, with n from 0 to 9: bookmark 4 is 301 + 4 = 305. Compute n by
// subtracting the first constant, since the groups start at 1 and not at 0.
inline constexpr TVorEditorCommand ecGotoMarker1 = 302;
inline constexpr TVorEditorCommand ecGotoMarker2 = 303;
inline constexpr TVorEditorCommand ecGotoMarker3 = 304;
inline constexpr TVorEditorCommand ecGotoMarker4 = 305;
inline constexpr TVorEditorCommand ecGotoMarker5 = 306;
inline constexpr TVorEditorCommand ecGotoMarker6 = 307;
inline constexpr TVorEditorCommand ecGotoMarker7 = 308;
inline constexpr TVorEditorCommand ecGotoMarker8 = 309;
inline constexpr TVorEditorCommand ecGotoMarker9 = 310;
// Same layout as the goto group, 50 higher: bookmark n is set by 351 + n, so 357 sets bookmark 6.
inline constexpr TVorEditorCommand ecSetMarker0 = 351;
inline constexpr TVorEditorCommand ecSetMarker1 = 352;
inline constexpr TVorEditorCommand ecSetMarker2 = 353;
inline constexpr TVorEditorCommand ecSetMarker3 = 354;
inline constexpr TVorEditorCommand ecSetMarker4 = 355;
inline constexpr TVorEditorCommand ecSetMarker5 = 356;
inline constexpr TVorEditorCommand ecSetMarker6 = 357;
inline constexpr TVorEditorCommand ecSetMarker7 = 358;
inline constexpr TVorEditorCommand ecSetMarker8 = 359;
inline constexpr TVorEditorCommand ecSetMarker9 = 360;
// Follows ecSetMarker9 without a gap, so a test for the set group needs an upper bound of 360.
// Bookmark n is toggled by 361 + n.
inline constexpr TVorEditorCommand ecToggleMarker0 = 361;
inline constexpr TVorEditorCommand ecToggleMarker1 = 362;
inline constexpr TVorEditorCommand ecToggleMarker2 = 363;
inline constexpr TVorEditorCommand ecToggleMarker3 = 364;
inline constexpr TVorEditorCommand ecToggleMarker4 = 365;
inline constexpr TVorEditorCommand ecToggleMarker5 = 366;
inline constexpr TVorEditorCommand ecToggleMarker6 = 367;
inline constexpr TVorEditorCommand ecToggleMarker7 = 368;
inline constexpr TVorEditorCommand ecToggleMarker8 = 369;
inline constexpr TVorEditorCommand ecToggleMarker9 = 370;

// Folding and word markup (their names begin with a capital E).
inline constexpr TVorEditorCommand EcFoldLevel1 = 371;
// Levels 1 to 9 are 370 + level, so level 2 is 372. The group begins right after ecToggleMarker9,
// which is 370.
inline constexpr TVorEditorCommand EcFoldLevel2 = 372;
inline constexpr TVorEditorCommand EcFoldLevel3 = 373;
inline constexpr TVorEditorCommand EcFoldLevel4 = 374;
inline constexpr TVorEditorCommand EcFoldLevel5 = 375;
inline constexpr TVorEditorCommand EcFoldLevel6 = 376;
inline constexpr TVorEditorCommand EcFoldLevel7 = 377;
inline constexpr TVorEditorCommand EcFoldLevel8 = 378;
inline constexpr TVorEditorCommand EcFoldLevel9 = 379;
// Level 0 comes last, after level 9. The formula 370 + level would give 370 for it, which is
// ecToggleMarker9, so level 0 needs a case of its own.
inline constexpr TVorEditorCommand EcFoldLevel0 = 380;
inline constexpr TVorEditorCommand EcFoldCurrent = 381;
inline constexpr TVorEditorCommand EcUnFoldCurrent = 382;
inline constexpr TVorEditorCommand EcToggleMarkupWord = 383;

inline constexpr TVorEditorCommand ecDeleteLastChar = 501;
inline constexpr TVorEditorCommand ecDeleteChar = 502;
inline constexpr TVorEditorCommand ecDeleteWord = 503;
inline constexpr TVorEditorCommand ecDeleteLastWord = 504;
inline constexpr TVorEditorCommand ecDeleteBOL = 505;
inline constexpr TVorEditorCommand ecDeleteEOL = 506;
inline constexpr TVorEditorCommand ecDeleteLine = 507;
inline constexpr TVorEditorCommand ecClearAll = 508;
inline constexpr TVorEditorCommand ecLineBreak = 509;
inline constexpr TVorEditorCommand ecInsertLine = 510;
inline constexpr TVorEditorCommand ecChar = 511;
// 512 has no constant here, so the numbers from 501 to 513 are not a closed run.
inline constexpr TVorEditorCommand ecDeleteCharNoCrLf = 513;
// The input method support sets this number as the current undo reason, both when it deletes the
// selected text at the start of a composition and when it inserts the result.
inline constexpr TVorEditorCommand ecImeStr = 550;

inline constexpr TVorEditorCommand ecUndo = 601;
inline constexpr TVorEditorCommand ecRedo = 602;
inline constexpr TVorEditorCommand ecCut = 603;
inline constexpr TVorEditorCommand ecPaste = 604;
inline constexpr TVorEditorCommand ecCopyAdd = 605;
inline constexpr TVorEditorCommand ecCutAdd = 606;
inline constexpr TVorEditorCommand ecCopyCurrentLine = 607;
inline constexpr TVorEditorCommand ecCopyAddCurrentLine = 608;
inline constexpr TVorEditorCommand ecCutCurrentLine = 609;
inline constexpr TVorEditorCommand ecCutAddCurrentLine = 610;
inline constexpr TVorEditorCommand ecBlockIndent = 615;
inline constexpr TVorEditorCommand ecBlockUnindent = 616;
// Tab and its shifted counterpart have numbers of their own, apart from the block indent commands
// at 615 and 616.
inline constexpr TVorEditorCommand ecTab = 617;
inline constexpr TVorEditorCommand ecShiftTab = 618;
inline constexpr TVorEditorCommand ecMoveLineUp = 630;
inline constexpr TVorEditorCommand ecMoveLineDown = 631;
inline constexpr TVorEditorCommand ecDuplicateLine = 632;
inline constexpr TVorEditorCommand ecMoveSelectUp = 633;
inline constexpr TVorEditorCommand ecMoveSelectDown = 634;
inline constexpr TVorEditorCommand ecMoveSelectLeft = 635;
inline constexpr TVorEditorCommand ecMoveSelectRight = 636;
inline constexpr TVorEditorCommand ecDuplicateSelection = 637;
inline constexpr TVorEditorCommand ecAutoCompletion = 650;
inline constexpr TVorEditorCommand ecBlockIndentMove = 651;
inline constexpr TVorEditorCommand ecBlockUnindentMove = 652;

// User-defined commands: ecUserDefinedFirst + n is named "ecUserDefined" + n.
inline constexpr TVorEditorCommand ecUserDefinedFirst = 900;
// Inclusive, so the range holds 100 commands and n runs from 0 to 99: 942 is named
// "ecUserDefined42". 1000 belongs to neither this range nor the application's.
inline constexpr TVorEditorCommand ecUserDefinedLast = 999;

// The first of the application's own commands; the editor does not execute
// commands from here on.
inline constexpr TVorEditorCommand ecUserFirst = 1001;

// One record of the name table.
struct TVorEditorCommandName {
    // Wider than TVorEditorCommand, matching the int32_t that the name functions and converters
    // exchange; a caller must check the range before narrowing it to a command.
    int32_t Command;
    // A view that owns no characters: the text it refers to must live as long as the record is in
    // use.
    std::string_view Name;
};

// The 175 named commands, each number and each name (ignoring case) once.
std::span<const TVorEditorCommandName> EditorCommandNameTable();

// The command number of a name: a user-defined name ("ecUserDefined" in this
// exact case, then a number 0..99), else a table name ignoring ASCII case,
// else whatever a registered converter answers.
bool EditorCommandFromName(std::string_view name, int32_t& command);
// The name of a command number; false when it has none.
bool EditorCommandToName(int32_t command, std::string& name);
// The name, or the number in decimal when it has none.
std::string EditorCommandToText(TVorEditorCommand command);

// Further converters for names that the table does not know (commands of
// plug-ins, say). They are asked, in order of registration, after the table.
using TVorEditorCommandFromNameConverter = std::function<bool(std::string_view name, int32_t& command)>;
using TVorEditorCommandToNameConverter = std::function<bool(int32_t command, std::string& name)>;
// Takes the two directions together, so that a name accepted by the first function can be produced
// again by the second. Each function reports through its bool whether it knew the name or number.
void RegisterEditorCommandNameConverters(TVorEditorCommandFromNameConverter fromName,
                                         TVorEditorCommandToNameConverter toName);
// Has no parameter to pick out a single pair, so one user clearing its converters also affects
// those that others registered.
void ClearEditorCommandNameConverters();

// A readable text of a shortcut such as "Shift+Ctrl+F5"; empty when the key
// has no caption. The Meta flag is not shown.
std::string KeyShortcutToText(TShortCut shortcut);

}  // namespace vor
