// The form of a text file beside its characters: the line break its lines
// end with, the break after the last line, and whether a save gives every
// byte back.

#include "text/text_form.h"

#include <gtest/gtest.h>

#include <string>

#include "text/line_split.h"

namespace vor {
namespace {

using namespace std::string_literals;

TEST(LineBreakScan, FirstBreakDecidesAndAnyOtherIsMixed) {
    struct Case {
        std::string text;
        TVorLineBreakKind kind;
        TVorFinalBreak final;
        bool mixed;
    };
    const Case cases[] = {
        {"", lbkLf, fbUnlessEmpty, false},
        {"no break", lbkLf, fbNo, false},
        {"a\nb\n", lbkLf, fbYes, false},
        {"a\nb", lbkLf, fbNo, false},
        {"a\r\nb\r\n", lbkCrLf, fbYes, false},
        {"a\r\n\r\nb", lbkCrLf, fbNo, false},
        {"a\rb\r", lbkCr, fbYes, false},
        {"\r", lbkCr, fbYes, false},
        {"\n", lbkLf, fbYes, false},
        {"a\nb\r\n", lbkLf, fbYes, true},
        {"a\r\nb\n", lbkCrLf, fbYes, true},
        {"a\r\nb\rc", lbkCrLf, fbNo, true},
        {"a\r\nb\r", lbkCrLf, fbYes, true},  // the last CR stands alone
        {"a\r\r\n", lbkCr, fbYes, true},
        {"a\rb\n", lbkCr, fbYes, true},
        {"a\n\rb", lbkLf, fbNo, true},       // LF CR: two breaks of two kinds
        {"\n\r\n", lbkLf, fbYes, true},
        {"a\0b\r\n"s, lbkCrLf, fbYes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const TVorLineBreakScan scan = ScanLineBreaks(c.text);
        EXPECT_EQ(scan.Kind, c.kind);
        EXPECT_EQ(scan.Final, c.final);
        EXPECT_EQ(scan.Mixed, c.mixed);
    }
}

// A text of one kind of break is its lines joined with that break, plus one
// after the last line as the scan says: what a save writes.
TEST(LineBreakScan, UnmixedTextIsItsLinesWithTheBreakFound) {
    for (const std::string text : {"a\nb\n", "a\nb", "\n\n", "x\r\ny\r\n", "\r\n", "p\rq", "a", "", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const TVorLineBreakScan scan = ScanLineBreaks(text);
        ASSERT_FALSE(scan.Mixed);
        const std::vector<std::string> lines = SplitLinesLfCrAsTwoBreaks(text);
        const auto count = static_cast<int32_t>(lines.size());
        std::string written;
        for (int32_t i = 0; i < count; ++i) {
            written += lines[static_cast<size_t>(i)];
            if (i + 1 < count || BreakAfterLastLine(scan.Final, count, lines.back().empty()))
                written += LineBreakText(scan.Kind);
        }
        EXPECT_EQ(written, text);
    }
}

TEST(LineBreakScan, FinalBreakOfANewDocumentFollowsAnyText) {
    EXPECT_FALSE(BreakAfterLastLine(fbUnlessEmpty, 0, true));
    EXPECT_FALSE(BreakAfterLastLine(fbUnlessEmpty, 1, true));
    EXPECT_TRUE(BreakAfterLastLine(fbUnlessEmpty, 1, false));
    EXPECT_TRUE(BreakAfterLastLine(fbUnlessEmpty, 2, true));
    EXPECT_TRUE(BreakAfterLastLine(fbYes, 1, true));
    EXPECT_FALSE(BreakAfterLastLine(fbYes, 0, true));
    EXPECT_FALSE(BreakAfterLastLine(fbNo, 3, false));
}

TEST(DecodeText, TextFormAndWhereASaveWouldDiffer) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        std::string encoding;
        bool roundTrips;
    };
    const Case cases[] = {
        {"utf8", "a\r\nb", "a\r\nb", "utf8", true},
        {"utf8 with NUL", "a\0b\n"s, "a\0b\n"s, "utf8", true},
        {"mark", "\xEF\xBB\xBFx\n", "x\n", "utf8bom", true},
        // A tag without a mark keeps every character; the save would put a
        // mark in front.
        {"tag without mark", "{%encoding utf8bom}\nx", "{%encoding utf8bom}\nx", "utf8bom", false},
        {"mark not at the start", "a\xEF\xBB\xBF" "b\n", "a\xEF\xBB\xBF" "b\n", "utf8", true},
        {"cp1252", "gr\xFC\xDF\r\n", "gr\xC3\xBC\xC3\x9F\r\n", "cp1252", true},
        {"ucs2le", "\xFF\xFE" "a\0\n\0"s, "a\n", "ucs2le", true},
        {"ucs2le odd length", "\xFF\xFE" "a\0\n\0b"s, "a\n\xEF\xBF\xBD", "ucs2le", false},
        {"mixed", "a\nb\r\n", "a\nb\r\n", "utf8", false},
        {"empty", "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TVorDecodedText decoded = DecodeText(std::string(c.bytes));
        EXPECT_EQ(decoded.Text, c.text);
        EXPECT_EQ(decoded.Encoding, c.encoding);
        EXPECT_EQ(decoded.RoundTrips(), c.roundTrips);
    }
    EXPECT_EQ(DecodeText("{%encoding utf8bom}\n"s).EncodingChangesAt, 0u);
    EXPECT_EQ(DecodeText("a\nb\r\n"s).EncodingChangesAt, std::nullopt);
    EXPECT_EQ(DecodeText("\xFF\xFE" "a\0\n\0b"s).EncodingChangesAt, 6u);
}

}  // namespace
}  // namespace vor
