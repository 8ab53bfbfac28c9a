/*
 * Checks the two-way mapping between editor command numbers and names, the captions of key
 * shortcuts, the packing of a key and its modifiers into one word, and the bit values of shift
 * states. The command tests walk the table itself, then probe the names that are computed rather
 * than listed, such as ecUserDefined0 to ecUserDefined99. Registered converters outlast the call
 * that adds them, so the test that uses them clears them before it ends.
 */
#include "model/editor_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "model/shift_state.h"

namespace vor {
namespace {

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF; a byte such as 0xC3 has to arrive as 195.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Uses EXPECT_TRUE because the ASSERT macros only work in functions returning void. For a number
// without a name the test fails but carries on with whatever the converter left in the string.
std::string NameOf(int32_t command) {
    std::string name;
    EXPECT_TRUE(EditorCommandToName(command, name)) << command;
    return name;
}

TEST(EditorCommandNames, TableHoldsEveryNumberAndNameOnce) {
    const auto table = EditorCommandNameTable();
    // Of the 175 entries, 173 lie in 1..1000, which leaves two outside; ecNone, number 0, is one
    // of them. A command added to the table changes both counts.
    ASSERT_EQ(table.size(), 175u);
    std::set<int32_t> numbers;
    std::set<std::string> names;
    int editorRange = 0;
    for (const auto& entry : table) {
        EXPECT_TRUE(numbers.insert(entry.Command).second) << entry.Command;
        // Compared in lower case because table names are looked up without regard to case, so two
        // names differing only in case could not be told apart.
        EXPECT_TRUE(names.insert(Lower(std::string(entry.Name))).second) << entry.Name;
        if (entry.Command >= 1 && entry.Command <= 1000) ++editorRange;
    }
    EXPECT_EQ(editorRange, 173);
    EXPECT_TRUE(numbers.count(ecNone) && numbers.count(ecUserFirst));
}

TEST(EditorCommandNames, EveryTableNameRoundTripsInAnyCase) {
    for (const auto& entry : EditorCommandNameTable()) {
        const std::string name(entry.Name);
        for (const std::string& spelling : {name, Lower(name), Upper(name)}) {
            // Starts from a negative number so that a lookup returning true without storing its
            // result fails the next check.
            int32_t command = -5;
            EXPECT_TRUE(EditorCommandFromName(spelling, command)) << spelling;
            EXPECT_EQ(command, entry.Command) << spelling;
        }
        EXPECT_EQ(NameOf(entry.Command), name);
        EXPECT_EQ(EditorCommandToText(static_cast<TVorEditorCommand>(entry.Command)), name);
    }
}

// The number is 900 plus the suffix, written without padding: 907 gives "ecUserDefined7" and that
// name gives 907 back.
TEST(EditorCommandNames, UserDefinedNamesRoundTrip) {
    for (int n = 0; n <= 99; ++n) {
        const std::string name = "ecUserDefined" + std::to_string(n);
        EXPECT_EQ(NameOf(900 + n), name);
        int32_t command = 0;
        EXPECT_TRUE(EditorCommandFromName(name, command)) << name;
        EXPECT_EQ(command, 900 + n);
    }
}

TEST(EditorCommandNames, NumberingRulesHold) {
    // Selecting and column-selecting variants share the movement's name.
    for (int n = 1; n <= 24; ++n) {
        // Drops the leading "ec": command 1 is "ecLeft", so its selecting variant must be
        // "ecSelLeft".
        const std::string base = NameOf(n).substr(2);
        EXPECT_EQ(NameOf(n + ecSelection), "ecSel" + base);
        // Column variants are asserted for 1 to 16 and 18; for the other movements the test claims
        // nothing.
        if (n <= 16 || n == 18) {
            EXPECT_EQ(NameOf(n + ecColSelection), "ecColSel" + base);
        }
    }
    std::string unused;
    // Gaps in the numbering. A new command given one of these numbers has to leave this list.
    for (int32_t missing : {98, 167, 169, 170, 171, 172, 173, 174, 175})
        EXPECT_FALSE(EditorCommandToName(missing, unused)) << missing;
    // The last digit of the name is the offset from the family's first number: for 4 these are
    // 305, 355 and 365.
    for (int d = 0; d <= 9; ++d) {
        EXPECT_EQ(NameOf(301 + d), "ecGotoMarker" + std::to_string(d));
        EXPECT_EQ(NameOf(351 + d), "ecSetMarker" + std::to_string(d));
        EXPECT_EQ(NameOf(361 + d), "ecToggleMarker" + std::to_string(d));
    }
}

// The suffix of ecUserDefined is read as a number, so "05" gives 905 and hexadecimal "$A" gives
// 910, while anything outside 0..99 is refused, including digits too long for 32 bits. This prefix
// must match in case, unlike the table names, where "ECLEFT" and "ecleft" both work.
TEST(EditorCommandNames, FromNameCases) {
    struct Case {
        const char* name;
        bool found;
        int32_t command;
    };
    const Case cases[] = {
        {"ecUserDefined5", true, 905},   {"ecUserDefined05", true, 905},  {"ecUserDefined0", true, 900},
        {"ecUserDefined99", true, 999},  {"ecUserDefined$A", true, 910},  {"ecUserDefined", false, 0},
        {"ecUserDefined100", false, 0},  {"ecUserDefined-1", false, 0},   {"ecuserdefined5", false, 0},
        {"ECUSERDEFINED5", false, 0},    {"ecUserDefined5x", false, 0},   {"ecUserDefined--5", false, 0},
        {"ecUserDefined99999999999", false, 0},
        {"ECLEFT", true, ecLeft},        {"ecleft", true, ecLeft},        {"ecfoldlevel3", true, EcFoldLevel3},
        {"ecLeftX", false, 0},           {"", false, 0},                  {"ec\xC3\xA4", false, 0},
        {"ecNone", true, ecNone},        {"ecUserFirst", true, ecUserFirst},
    };
    for (const Case& c : cases) {
        int32_t command = -7;
        EXPECT_EQ(EditorCommandFromName(c.name, command), c.found) << c.name;
        // The number is compared on success only; what a failed lookup leaves in command is not
        // pinned.
        if (c.found) {
            EXPECT_EQ(command, c.command) << c.name;
        }
    }
}

// EditorCommandToName refuses these numbers, while EditorCommandToText falls back to the decimal
// digits. 899 sits just below the user-defined range.
TEST(EditorCommandNames, NumbersWithoutNames) {
    std::string name = "unchanged";
    for (int32_t command : {400, 401, 402, 611, 1000, 1002, 65535, -1, 899})
        EXPECT_FALSE(EditorCommandToName(command, name)) << command;
    EXPECT_EQ(NameOf(950), "ecUserDefined50");
    EXPECT_EQ(EditorCommandToText(400), "400");
    EXPECT_EQ(EditorCommandToText(65535), "65535");
    EXPECT_EQ(EditorCommandToText(0), "ecNone");
    EXPECT_EQ(EditorCommandToText(905), "ecUserDefined5");
}

TEST(EditorCommandNames, FurtherConvertersAreAskedAfterTheTable) {
    RegisterEditorCommandNameConverters(
        [](std::string_view name, int32_t& command) {
            // Claims "ecLeft" too, with a different number, so the checks below would see 2000 if
            // converters were asked before the table. The second converter does the same for
            // command 1.
            if (name == "ecLeft" || name == "plugInFormat") {
                command = 2000;
                return true;
            }
            return false;
        },
        [](int32_t command, std::string& name) {
            if (command != 1 && command != 2000) return false;
            name = "plugInFormat";
            return true;
        });
    int32_t command = 0;
    EXPECT_TRUE(EditorCommandFromName("ecLeft", command));
    EXPECT_EQ(command, ecLeft);
    EXPECT_TRUE(EditorCommandFromName("plugInFormat", command));
    EXPECT_EQ(command, 2000);
    EXPECT_EQ(EditorCommandToText(1), "ecLeft");
    EXPECT_EQ(EditorCommandToText(2000), "plugInFormat");
    ClearEditorCommandNameConverters();
    EXPECT_FALSE(EditorCommandFromName("plugInFormat", command));
    EXPECT_EQ(EditorCommandToText(2000), "2000");
}

TEST(KeyShortcutText, Captions) {
    struct Case {
        TShortCut shortcut;
        const char* text;
    };
    // Modifiers appear in the order Shift, Ctrl, Alt, and scMeta adds no text. A key without a
    // caption gives an empty string even with modifiers. Function keys count from 112, so 116 is
    // F5. Captions are not unique: 48 and 96 both read "0".
    const Case cases[] = {
        {scShift | scCtrl | 116, "Shift+Ctrl+F5"},
        {97, "1"},
        {96, "0"},
        {105, "9"},
        {8, "BkSp"},
        {scAlt | 9, "Alt+Tab"},
        {13, "Enter"},
        {27, "Esc"},
        {scCtrl | 32, "Ctrl+Space"},
        {33, "PgUp"},
        {34, "PgDn"},
        {35, "End"},
        {36, "Home"},
        {37, "Left"},
        {38, "Up"},
        {39, "Right"},
        {40, "Down"},
        {45, "Ins"},
        {46, "Del"},
        {48, "0"},
        {scShift | scCtrl | scAlt | 'Z', "Shift+Ctrl+Alt+Z"},
        {scMeta | 'A', "A"},
        {112, "F1"},
        {135, "F24"},
        {10, ""},
        {scCtrl | 10, ""},
        {200, ""},
        {scShift | 200, ""},
        {0, ""},
        {scShift | scCtrl, ""},
        {43, ""},
        {111, ""},
        {136, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyShortcutToText(c.shortcut), c.text) << c.shortcut;
}

TEST(ShortCutWord, EncodesKeyAndFourModifiers) {
    // 0xF041 is the key 0x41 (65) in the low byte with all four modifier bits in the top nibble.
    // Other shift states add nothing, a key above 255 turns the whole word into 0, and key 0 keeps
    // its modifiers.
    EXPECT_EQ(ShortCut(65, TShiftState{ssShift, ssCtrl, ssAlt, ssMeta}), 0xF041);
    EXPECT_EQ(ShortCut(65, TShiftState{ssLeft, ssCaps, ssSuper}), 65);
    EXPECT_EQ(ShortCut(256, TShiftState{ssShift}), 0);
    EXPECT_EQ(ShortCut(0, TShiftState{ssCtrl}), scCtrl);

    // Both outputs start out filled, so the checks prove that they are overwritten, not merged:
    // ssLeft must be gone afterwards.
    uint16_t key = 1;
    TShiftState shift{ssLeft};
    ShortCutToKey(0xF041, key, shift);
    EXPECT_EQ(key, 65);
    EXPECT_EQ(shift, (TShiftState{ssShift, ssCtrl, ssAlt, ssMeta}));
    ShortCutToKey(0, key, shift);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(shift.Empty());
}

TEST(ShiftStateBits, HaveTheFixedValues) {
    // Evaluated at compile time, so a changed bit value stops the build instead of failing a run.
    static_assert(TShiftState{ssShift}.Bits() == 1);
    static_assert(TShiftState{ssAlt}.Bits() == 2);
    static_assert(TShiftState{ssCtrl}.Bits() == 4);
    static_assert(TShiftState{ssLeft}.Bits() == 8);
    static_assert(TShiftState{ssRight}.Bits() == 16);
    static_assert(TShiftState{ssMiddle}.Bits() == 32);
    static_assert(TShiftState{ssDouble}.Bits() == 64);
    static_assert(TShiftState{ssMeta}.Bits() == 128);
    SUCCEED();
}

}  // namespace
}  // namespace vor
