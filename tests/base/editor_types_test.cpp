/*
 * Pins the numeric values of the editor's option and status sets, the set operations on them, the
 * message of the editor's exception and the resolving of colours. The option words are checked as
 * raw bits, so reordering an enumerator shows up here. The colour test swaps a resolver that is
 * shared state and puts the default back before it ends.
 */
#include "base/editor_types.h"

#include <gtest/gtest.h>

#include "base/color.h"

namespace vor {
namespace {

TEST(EditorTypes, DefaultOptionWordsHaveTheDocumentedValues) {
    static_assert(VorEditDefaultOptions.Bits() == 0xD100B);
    static_assert(VorEditDefaultOptions2.Bits() == 0x10A0);
    EXPECT_EQ(TVorEditorOptions{eoShowCtrlMouseLinks}.Bits(), 0x80000000u);
    EXPECT_EQ(TVorEditorOptions2{eoBookmarkRestoresScroll}.Bits(), 0x8000u);
    EXPECT_EQ(TVorStatusChanges{scOptions}.Bits(), 0x800u);
}

TEST(EditorTypes, OptionBits20To26AreNeverStored) {
    const auto requested = VorEditDefaultOptions | TVorEditorOptions{eoAutoSizeMaxScrollWidth, eoDropFiles,
                                                                     eoAutoIndentOnPaste, eoAltSetsColumnMode};
    // Clearing bits 20 to 26 is masking with 0xF80FFFFF, which is why the all-ones word below
    // comes back as exactly that value.
    const auto stored = SanitizeEditorOptions(requested);
    EXPECT_EQ(stored, VorEditDefaultOptions | TVorEditorOptions{eoAltSetsColumnMode});
    EXPECT_EQ(SanitizeEditorOptions(TVorEditorOptions::FromBits(0xFFFFFFFFu)).Bits(), 0xF80FFFFFu);
}

TEST(EditorTypes, FlagSetOperations) {
    TVorStatusChanges s{scCaretX, scCaretY};
    EXPECT_TRUE(s.Contains(scCaretY));
    s.Exclude(scCaretY);
    EXPECT_FALSE(s.Contains(scCaretY));
    // One common member is enough for Meets: scCaretX is still in the set, scFocus is not.
    EXPECT_TRUE(s.Meets({scCaretX, scFocus}));
    EXPECT_FALSE(s.Meets({scFocus}));
    EXPECT_EQ((s | TVorStatusChanges{scFocus}) - s, TVorStatusChanges{scFocus});
}

TEST(EditorTypes, EditErrorCarriesItsMessage) {
    try {
        throw EVorEditError("fold format error");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "fold format error");
    }
}

TEST(Color, SystemColoursResolveThroughTheInstalledResolver) {
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(clWindowText), 0x000000u);
    SetSystemColorResolver([](TColor c) { return c == clWindow ? TColor{0x123456} : TColor{0}; });
    EXPECT_EQ(ColorToRGB(clWindow), 0x123456u);
    // Null brings back the built-in colours; without it the replacement would stay in force for
    // later tests.
    SetSystemColorResolver(nullptr);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
    EXPECT_EQ(RedOf(RGBColor(1, 2, 3)), 1);
    EXPECT_EQ(GreenOf(RGBColor(1, 2, 3)), 2);
    EXPECT_EQ(BlueOf(RGBColor(1, 2, 3)), 3);
}

}  // namespace
}  // namespace vor
