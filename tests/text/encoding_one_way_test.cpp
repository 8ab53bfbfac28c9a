// Characters an encoding maps one way only: written, they would read back as
// other characters, so a save reports them as lost instead.

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace vor {
namespace {

TEST(EncodingOneWay, ACharacterThatReadsBackAsAnotherIsALoss) {
    struct Case {
        const char* encoding;
        std::string text;
        size_t offset;        // where the loss is reported (npos: none)
        char32_t codePoint;
    };
    const Case cases[] = {
        {"SHIFT_JIS", "a~b", 1, U'~'},            // reads back as U+203E
        {"SHIFT_JIS", "x\\y", 1, U'\\'},          // reads back as U+00A5
        {"SHIFT_JIS", "\xE6\x97\xA5~", 3, U'~'},  // after a two-byte character
        {"SHIFT_JIS", "abc", std::string::npos, 0},
        {"CP932", "a~b\\c", std::string::npos, 0},
        {"EUC-JP", "a~b\\c", std::string::npos, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.text);
        if (c.offset == std::string::npos) {
            const std::string written = ConvertEncodingFromUTF8(c.text, c.encoding);
            EXPECT_EQ(ConvertEncodingToUTF8(written, c.encoding), c.text);
            continue;
        }
        try {
            ConvertEncodingFromUTF8(c.text, c.encoding);
            ADD_FAILURE() << "no loss reported";
        } catch (const EEncodingLoss& e) {
            EXPECT_EQ(e.Offset, c.offset);
            EXPECT_EQ(e.CodePoint, c.codePoint);
            EXPECT_FALSE(e.IllFormed);
        }
    }
}

}  // namespace
}  // namespace vor
