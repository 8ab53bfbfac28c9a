/*
 * Translates editor command numbers into their identifier names and back, and turns a key shortcut
 * into readable text. A lookup in either direction tries up to three sources: the numbered
 * user-defined range, whose names are computed; the fixed table of built-in commands; and then
 * converters that other code has registered. The first source that answers ends the search. The
 * converter lists are the only state that changes at run time, shared by the lookups and the
 * functions that register and clear converters. The shortcut text is built on its own and uses
 * none of this.
 */
#include "model/editor_commands.h"

#include <array>
#include <charconv>
#include <limits>
#include <vector>

namespace vor {

namespace {

// The # operator takes the name from the identifier itself, so number and text cannot drift apart.
// It also means that renaming a command constant changes the name that EditorCommandFromName
// accepts and EditorCommandToName returns.
#define VOR_COMMAND_NAME(c) TVorEditorCommandName{c, #c}

// Both lookups scan this table from the top and stop at the first match, so if two entries ever
// shared a number, the earlier one would supply the name. The spelling returned is exactly the one
// here, including the entries that start with "Ec" instead of "ec".
constexpr std::array CommandNames{
    VOR_COMMAND_NAME(ecNone),
    VOR_COMMAND_NAME(ecLeft), VOR_COMMAND_NAME(ecRight), VOR_COMMAND_NAME(ecUp), VOR_COMMAND_NAME(ecDown),
    VOR_COMMAND_NAME(ecWordLeft), VOR_COMMAND_NAME(ecWordRight), VOR_COMMAND_NAME(ecLineStart),
    VOR_COMMAND_NAME(ecLineEnd), VOR_COMMAND_NAME(ecPageUp), VOR_COMMAND_NAME(ecPageDown),
    VOR_COMMAND_NAME(ecPageLeft), VOR_COMMAND_NAME(ecPageRight), VOR_COMMAND_NAME(ecPageTop),
    VOR_COMMAND_NAME(ecPageBottom), VOR_COMMAND_NAME(ecEditorTop), VOR_COMMAND_NAME(ecEditorBottom),
    VOR_COMMAND_NAME(ecGotoXY), VOR_COMMAND_NAME(ecLineTextStart), VOR_COMMAND_NAME(ecWordEndLeft),
    VOR_COMMAND_NAME(ecWordEndRight), VOR_COMMAND_NAME(ecHalfWordLeft), VOR_COMMAND_NAME(ecHalfWordRight),
    VOR_COMMAND_NAME(ecSmartWordLeft), VOR_COMMAND_NAME(ecSmartWordRight),

    VOR_COMMAND_NAME(ecStickySelection), VOR_COMMAND_NAME(ecStickySelectionCol),
    VOR_COMMAND_NAME(ecStickySelectionLine), VOR_COMMAND_NAME(ecStickySelectionStop),

    VOR_COMMAND_NAME(ecSelLeft), VOR_COMMAND_NAME(ecSelRight), VOR_COMMAND_NAME(ecSelUp),
    VOR_COMMAND_NAME(ecSelDown), VOR_COMMAND_NAME(ecSelWordLeft), VOR_COMMAND_NAME(ecSelWordRight),
    VOR_COMMAND_NAME(ecSelLineStart), VOR_COMMAND_NAME(ecSelLineEnd), VOR_COMMAND_NAME(ecSelPageUp),
    VOR_COMMAND_NAME(ecSelPageDown), VOR_COMMAND_NAME(ecSelPageLeft), VOR_COMMAND_NAME(ecSelPageRight),
    VOR_COMMAND_NAME(ecSelPageTop), VOR_COMMAND_NAME(ecSelPageBottom), VOR_COMMAND_NAME(ecSelEditorTop),
    VOR_COMMAND_NAME(ecSelEditorBottom), VOR_COMMAND_NAME(ecSelGotoXY), VOR_COMMAND_NAME(ecSelLineTextStart),
    VOR_COMMAND_NAME(ecSelWordEndLeft), VOR_COMMAND_NAME(ecSelWordEndRight),
    VOR_COMMAND_NAME(ecSelHalfWordLeft), VOR_COMMAND_NAME(ecSelHalfWordRight),
    VOR_COMMAND_NAME(ecSelSmartWordLeft), VOR_COMMAND_NAME(ecSelSmartWordRight),

    VOR_COMMAND_NAME(ecColSelLeft), VOR_COMMAND_NAME(ecColSelRight), VOR_COMMAND_NAME(ecColSelUp),
    VOR_COMMAND_NAME(ecColSelDown), VOR_COMMAND_NAME(ecColSelWordLeft), VOR_COMMAND_NAME(ecColSelWordRight),
    VOR_COMMAND_NAME(ecColSelLineStart), VOR_COMMAND_NAME(ecColSelLineEnd), VOR_COMMAND_NAME(ecColSelPageUp),
    VOR_COMMAND_NAME(ecColSelPageDown), VOR_COMMAND_NAME(ecColSelPageLeft),
    VOR_COMMAND_NAME(ecColSelPageRight), VOR_COMMAND_NAME(ecColSelPageTop),
    VOR_COMMAND_NAME(ecColSelPageBottom), VOR_COMMAND_NAME(ecColSelEditorTop),
    VOR_COMMAND_NAME(ecColSelEditorBottom), VOR_COMMAND_NAME(ecColSelLineTextStart),

    VOR_COMMAND_NAME(ecSelectAll), VOR_COMMAND_NAME(ecCopy), VOR_COMMAND_NAME(ecScrollUp),
    VOR_COMMAND_NAME(ecScrollDown), VOR_COMMAND_NAME(ecScrollLeft), VOR_COMMAND_NAME(ecScrollRight),
    VOR_COMMAND_NAME(ecInsertMode), VOR_COMMAND_NAME(ecOverwriteMode), VOR_COMMAND_NAME(ecToggleMode),
    VOR_COMMAND_NAME(ecNormalSelect), VOR_COMMAND_NAME(ecColumnSelect), VOR_COMMAND_NAME(ecLineSelect),
    VOR_COMMAND_NAME(ecBlockSetBegin), VOR_COMMAND_NAME(ecBlockSetEnd), VOR_COMMAND_NAME(ecBlockToggleHide),
    VOR_COMMAND_NAME(ecBlockHide), VOR_COMMAND_NAME(ecBlockShow), VOR_COMMAND_NAME(ecBlockMove),
    VOR_COMMAND_NAME(ecBlockCopy), VOR_COMMAND_NAME(ecBlockDelete), VOR_COMMAND_NAME(ecBlockGotoBegin),
    VOR_COMMAND_NAME(ecBlockGotoEnd), VOR_COMMAND_NAME(ecMatchBracket),

    VOR_COMMAND_NAME(ecGotoMarker0), VOR_COMMAND_NAME(ecGotoMarker1), VOR_COMMAND_NAME(ecGotoMarker2),
    VOR_COMMAND_NAME(ecGotoMarker3), VOR_COMMAND_NAME(ecGotoMarker4), VOR_COMMAND_NAME(ecGotoMarker5),
    VOR_COMMAND_NAME(ecGotoMarker6), VOR_COMMAND_NAME(ecGotoMarker7), VOR_COMMAND_NAME(ecGotoMarker8),
    VOR_COMMAND_NAME(ecGotoMarker9),
    VOR_COMMAND_NAME(ecSetMarker0), VOR_COMMAND_NAME(ecSetMarker1), VOR_COMMAND_NAME(ecSetMarker2),
    VOR_COMMAND_NAME(ecSetMarker3), VOR_COMMAND_NAME(ecSetMarker4), VOR_COMMAND_NAME(ecSetMarker5),
    VOR_COMMAND_NAME(ecSetMarker6), VOR_COMMAND_NAME(ecSetMarker7), VOR_COMMAND_NAME(ecSetMarker8),
    VOR_COMMAND_NAME(ecSetMarker9),
    VOR_COMMAND_NAME(ecToggleMarker0), VOR_COMMAND_NAME(ecToggleMarker1), VOR_COMMAND_NAME(ecToggleMarker2),
    VOR_COMMAND_NAME(ecToggleMarker3), VOR_COMMAND_NAME(ecToggleMarker4), VOR_COMMAND_NAME(ecToggleMarker5),
    VOR_COMMAND_NAME(ecToggleMarker6), VOR_COMMAND_NAME(ecToggleMarker7), VOR_COMMAND_NAME(ecToggleMarker8),
    VOR_COMMAND_NAME(ecToggleMarker9),

    VOR_COMMAND_NAME(EcFoldLevel1), VOR_COMMAND_NAME(EcFoldLevel2), VOR_COMMAND_NAME(EcFoldLevel3),
    VOR_COMMAND_NAME(EcFoldLevel4), VOR_COMMAND_NAME(EcFoldLevel5), VOR_COMMAND_NAME(EcFoldLevel6),
    VOR_COMMAND_NAME(EcFoldLevel7), VOR_COMMAND_NAME(EcFoldLevel8), VOR_COMMAND_NAME(EcFoldLevel9),
    VOR_COMMAND_NAME(EcFoldLevel0), VOR_COMMAND_NAME(EcFoldCurrent), VOR_COMMAND_NAME(EcUnFoldCurrent),
    VOR_COMMAND_NAME(EcToggleMarkupWord),

    VOR_COMMAND_NAME(ecDeleteLastChar), VOR_COMMAND_NAME(ecDeleteChar), VOR_COMMAND_NAME(ecDeleteWord),
    VOR_COMMAND_NAME(ecDeleteLastWord), VOR_COMMAND_NAME(ecDeleteBOL), VOR_COMMAND_NAME(ecDeleteEOL),
    VOR_COMMAND_NAME(ecDeleteLine), VOR_COMMAND_NAME(ecClearAll), VOR_COMMAND_NAME(ecLineBreak),
    VOR_COMMAND_NAME(ecInsertLine), VOR_COMMAND_NAME(ecChar), VOR_COMMAND_NAME(ecDeleteCharNoCrLf),
    VOR_COMMAND_NAME(ecImeStr),

    VOR_COMMAND_NAME(ecUndo), VOR_COMMAND_NAME(ecRedo), VOR_COMMAND_NAME(ecCut), VOR_COMMAND_NAME(ecPaste),
    VOR_COMMAND_NAME(ecCopyAdd), VOR_COMMAND_NAME(ecCutAdd), VOR_COMMAND_NAME(ecCopyCurrentLine),
    VOR_COMMAND_NAME(ecCopyAddCurrentLine), VOR_COMMAND_NAME(ecCutCurrentLine),
    VOR_COMMAND_NAME(ecCutAddCurrentLine), VOR_COMMAND_NAME(ecBlockIndent), VOR_COMMAND_NAME(ecBlockUnindent),
    VOR_COMMAND_NAME(ecTab), VOR_COMMAND_NAME(ecShiftTab), VOR_COMMAND_NAME(ecMoveLineUp),
    VOR_COMMAND_NAME(ecMoveLineDown), VOR_COMMAND_NAME(ecDuplicateLine), VOR_COMMAND_NAME(ecMoveSelectUp),
    VOR_COMMAND_NAME(ecMoveSelectDown), VOR_COMMAND_NAME(ecMoveSelectLeft),
    VOR_COMMAND_NAME(ecMoveSelectRight), VOR_COMMAND_NAME(ecDuplicateSelection),
    VOR_COMMAND_NAME(ecAutoCompletion), VOR_COMMAND_NAME(ecBlockIndentMove),
    VOR_COMMAND_NAME(ecBlockUnindentMove),

    VOR_COMMAND_NAME(ecUserFirst),
};

#undef VOR_COMMAND_NAME

// Adding or removing an entry stops the build until this count is changed with it, which catches
// an entry dropped by accident.
static_assert(CommandNames.size() == 175);

// Compared with exact case in EditorCommandFromName, unlike the table names, which match in any
// case.
constexpr std::string_view UserDefinedPrefix = "ecUserDefined";

// Folds only A to Z and does not depend on the locale; all other bytes pass unchanged.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
    // Equal lengths are needed before the loop, which indexes b by the size of a.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The run-time library's integer conversion: optional leading blanks, a sign,
// then decimal digits, or hexadecimal digits after "$" or "0x". Anything else,
// or a value outside 32 bits, is no number.
bool TextToInt(std::string_view text, int32_t& value) {
    // The parse runs in a fixed order: blanks, one sign, base prefix, digits. So " -$1F" gives
    // -31, while "$-1F" is refused because the sign must come before the prefix. On failure value
    // keeps what the caller put there.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty text, a lone sign and a bare "$" or "0x", and must come before first is
    // dereferenced below.
    if (i >= text.size()) return false;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (*first == '+' || *first == '-') return false;  // from_chars would take a second sign
    // Held in 64 bits because the sign is applied afterwards: "-2147483648" has the magnitude
    // 2147483648, which does not fit in 32 bits although the negated value does. Likewise
    // "$FFFFFFFF" is read as 4294967295 and refused by the range test, not wrapped to -1.
    int64_t magnitude = 0;
    auto [end, error] = std::from_chars(first, last, magnitude, base);
    // The end check refuses trailing characters: "12a" parses as 12 but stops before the "a".
    if (error != std::errc{} || end != last) return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<int32_t>::min() || signedValue > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

// The two directions are kept in separate lists because a registration may supply just one of
// them, so equal indexes need not belong together.
struct TConverters {
    std::vector<TVorEditorCommandFromNameConverter> FromName;
    std::vector<TVorEditorCommandToNameConverter> ToName;
};

// The lists are created on the first call, so code that registers a converter during static
// initialization finds them ready.
TConverters& Converters() {
    static TConverters converters;
    return converters;
}

// Asks the converters in turn until one answers. Indexed access, and a copy of
// each converter: one may register further converters while it runs.
template <typename TList, typename TIn, typename TOut>
bool AskConverters(const TList& converters, TIn in, TOut& out) {
    // The size is read again on each turn, so a converter added by a running one is still asked in
    // the same pass, and clearing the lists from inside a converter ends the loop.
    for (size_t i = 0; i < converters.size(); ++i) {
        // An append may reallocate the vector and destroy the element being called; the copy stays
        // alive until its call returns.
        auto converter = converters[i];
        if (converter(in, out)) return true;
    }
    return false;
}

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run. Names of the
// user-defined range and those known only to converters are not in it.
std::span<const TVorEditorCommandName> EditorCommandNameTable() { return CommandNames; }

bool EditorCommandFromName(std::string_view name, int32_t& command) {
    if (name.substr(0, UserDefinedPrefix.size()) == UserDefinedPrefix) {
        int32_t n = 0;
        // A missing or malformed number becomes -1, which lands just below the range and fails the
        // test after it. The name then still goes on to the table and the converters instead of
        // being rejected here.
        if (!TextToInt(name.substr(UserDefinedPrefix.size()), n)) n = -1;
        // Added in 64 bits because n may be as large as 2147483647, and the sum could overflow 32
        // bits before the range test. "ecUserDefined3" gives ecUserDefinedFirst + 3, and
        // "ecUserDefined$10" gives ecUserDefinedFirst + 16.
        const int64_t number = int64_t{ecUserDefinedFirst} + n;
        if (number >= ecUserDefinedFirst && number <= ecUserDefinedLast) {
            command = static_cast<int32_t>(number);
            return true;
        }
    }
    for (const TVorEditorCommandName& entry : CommandNames) {
        if (SameTextAscii(entry.Name, name)) {
            command = entry.Command;
            return true;
        }
    }
    return AskConverters(Converters().FromName, name, command);
}

bool EditorCommandToName(int32_t command, std::string& name) {
    if (command >= ecUserDefinedFirst && command <= ecUserDefinedLast) {
        // Writes the decimal offset from the start of the range, which EditorCommandFromName reads
        // back to the same number.
        name = std::string(UserDefinedPrefix) + std::to_string(command - ecUserDefinedFirst);
        return true;
    }
    for (const TVorEditorCommandName& entry : CommandNames) {
        if (entry.Command == command) {
            name = entry.Name;
            return true;
        }
    }
    return AskConverters(Converters().ToName, command, name);
}

std::string EditorCommandToText(TVorEditorCommand command) {
    std::string text;
    // A command without a name is shown as its decimal number, which also replaces anything a
    // declining converter left in text. The built-in lookups do not read such a number back.
    if (!EditorCommandToName(command, text)) text = std::to_string(command);
    return text;
}

// Either argument may be empty and is then not stored, so AskConverters finds only callable
// entries. Converters are asked in the order of registration, and registering one twice stores it
// twice.
void RegisterEditorCommandNameConverters(TVorEditorCommandFromNameConverter fromName,
                                         TVorEditorCommandToNameConverter toName) {
    if (fromName) Converters().FromName.push_back(std::move(fromName));
    if (toName) Converters().ToName.push_back(std::move(toName));
}

// Empties both lists at once; there is no removal of a single converter. Table names and
// user-defined names keep working.
void ClearEditorCommandNameConverters() {
    Converters().FromName.clear();
    Converters().ToName.clear();
}

// The low byte selects the key caption and the modifier flags add prefixes in the fixed order
// Shift, Ctrl, Alt. Key 65 with scShift and scCtrl gives "Shift+Ctrl+A".
std::string KeyShortcutToText(TShortCut shortcut) {
    const unsigned key = shortcut & 0xFFu;
    std::string caption;
    switch (key) {
        case 8: caption = "BkSp"; break;
        case 9: caption = "Tab"; break;
        case 13: caption = "Enter"; break;
        case 27: caption = "Esc"; break;
        case 32: caption = "Space"; break;
        case 33: caption = "PgUp"; break;
        case 34: caption = "PgDn"; break;
        case 35: caption = "End"; break;
        case 36: caption = "Home"; break;
        case 37: caption = "Left"; break;
        case 38: caption = "Up"; break;
        case 39: caption = "Right"; break;
        case 40: caption = "Down"; break;
        case 45: caption = "Ins"; break;
        case 46: caption = "Del"; break;
        default:
            // Digits and capital letters have key codes equal to their characters. Codes 96 to 105
            // also give plain digits, so 48 and 96 both read "0" and the text cannot always be
            // turned back into the key. For function keys 112 gives "F1" and 135 gives "F24".
            if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
                caption = std::string(1, static_cast<char>(key));
            else if (key >= 96 && key <= 105)
                caption = std::string(1, static_cast<char>('0' + (key - 96)));
            else if (key >= 112 && key <= 135)
                caption = "F" + std::to_string(key - 111);
            break;
    }
    // A key without a caption yields an empty text even when modifiers are set, so no dangling
    // "Ctrl+" is returned.
    if (caption.empty()) return {};
    std::string text;
    if (shortcut & scShift) text += "Shift+";
    if (shortcut & scCtrl) text += "Ctrl+";
    if (shortcut & scAlt) text += "Alt+";
    return text + caption;
}

}  // namespace vor
