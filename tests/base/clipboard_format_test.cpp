// Named clipboard formats: one number per name for the whole run.

#include <gtest/gtest.h>

#include "base/clipboard_format.h"

namespace vor {
namespace {

TEST(ClipboardFormat, OneNumberPerName) {
    const TVorClipboardFormat a = RegisterClipboardFormat("Test/Format-A");
    const TVorClipboardFormat b = RegisterClipboardFormat("Test/Format-B");
    EXPECT_GE(a, cfFirstNamedFormat);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterClipboardFormat("Test/Format-A"), a);
    EXPECT_NE(RegisterClipboardFormat("test/format-a"), a);  // names compare exactly
    EXPECT_EQ(ClipboardFormatName(a), "Test/Format-A");
    EXPECT_EQ(ClipboardFormatName(b), "Test/Format-B");
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(ClipboardFormatName(cfText), "");
    EXPECT_EQ(ClipboardFormatName(0), "");
    EXPECT_EQ(ClipboardFormatName(0xFFFFFFFF), "");
}

}  // namespace
}  // namespace vor
