// Encoding guess and conversion: what a file reads as, and that saving it
// unchanged writes the same bytes.

#include "text/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vor {
namespace {

using namespace std::string_literals;

// Reference encoders, one character at a time.
std::string Utf8Of(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

std::string Units(const std::vector<uint16_t>& units, bool big) {
    std::string out;
    for (uint16_t u : units) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += big ? hi : lo;
        out += big ? lo : hi;
    }
    return out;
}

std::string Utf16Of(const std::u32string& text, bool big) {
    std::vector<uint16_t> units;
    for (char32_t c : text) {
        if (c >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    return Units(units, big);
}

std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

TEST(EncodingGuess, ByContent) {
    struct Case {
        std::string content;
        std::string guess;
    };
    const Case cases[] = {
        {"", ""},
        {"\xEF\xBB\xBF" "abc", "utf8bom"},
        {"\xEF\xBB\xBF", "utf8bom"},
        {"\xEF\xBB\xBF\xFF", "utf8bom"},  // the mark decides, not the rest
        {"\xFF\xFE" "a\0"s, "ucs2le"},
        {"\xFE\xFF", "ucs2be"},
        {"{%encoding ISO-8859-15}\r\nx", "ISO-8859-15"},
        {"{%encoding  koi8-r }", "koi8-r"},
        {"{%encoding cp1251\r\n", "cp1251"},
        {"{%encoding utf-8//TRANSLIT}\xE4", "cp1252"},  // not a name: the usual guess
        {"{%encoding utf8bom}\r\nx", "utf8bom"},
        {"{%encoding utf8}\r\nGr\xC3\xBC\xC3\x9F" "e \xE4", "utf8"},  // the tag's name, whatever follows
        {"{%encoding UTF-8}\r\n\xE4", "UTF-8"},
        // A tag of single bytes cannot name an encoding of two-byte units
        // (or any other that writes it otherwise): the usual guess.
        {"{%encoding ucs2le}\r\nabc", "utf8"},
        {"{%encoding ucs2be}\r\n\xE4", "cp1252"},
        {"{%encoding UTF-16}\r\nab", "utf8"},
        {"{%encoding UTF-32LE}\r\n", "utf8"},
        {"{%encoding IBM037}", "utf8"},
        {"{%encoding ISO-2022-JP}\r\n", "ISO-2022-JP"},
        {"{%encoding }abc", "utf8"},
        {"plain ascii\r\n", "utf8"},
        {"nul\0bytes\0"s, "utf8"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", "utf8"},
        {"gr\xFC\xDF", "cp1252"},
        {"\xC0\xAF", "cp1252"},              // overlong
        {"\xED\xA0\x80", "cp1252"},          // encoded surrogate
        {"\xF4\x90\x80\x80", "cp1252"},      // above U+10FFFF
        {"abc\xE2\x82", "cp1252"},           // truncated at the end
        {"\x80", "cp1252"},                  // stray continuation byte
        {"\xFE", "cp1252"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuessEncoding(c.content), c.guess) << testing::PrintToString(c.content);
    }
}

TEST(EncodingGuess, ValidUtf8AcrossTheFastPath) {
    // A bad byte at every position of a text longer than the eight-byte steps.
    const std::string good(40, 'a');
    EXPECT_TRUE(IsValidUTF8(good));
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = '\x80';
        EXPECT_FALSE(IsValidUTF8(bad)) << i;
        bad[i] = '\xC3';
        EXPECT_FALSE(IsValidUTF8(bad)) << i;
    }
    EXPECT_TRUE(IsValidUTF8(std::string(17, 'x') + "\xC3\xA4" + std::string(9, 'y')));
}

// Every kind of file the guess recognises reads and saves back to the same
// bytes when the document keeps the guessed encoding.
TEST(EncodingRoundTrip, GuessReadWriteGivesTheSameBytes) {
    const std::u32string sample = U"Gr\u00FC\u00DFe \u20AC \u4E2D \U0001F600 \u00E9\r\n\tend";
    struct Case {
        const char* what;
        std::string bytes;
        std::string guess;
        std::string text;  // expected UTF-8 after reading
    };
    const Case cases[] = {
        {"utf8", Utf8Of(sample), "utf8", Utf8Of(sample)},
        {"utf8 with mark", "\xEF\xBB\xBF" + Utf8Of(sample), "utf8bom", Utf8Of(sample)},
        {"ucs2le with mark", "\xFF\xFE" + Utf16Of(sample, false), "ucs2le", Utf8Of(sample)},
        {"ucs2be with mark", "\xFE\xFF" + Utf16Of(sample, true), "ucs2be", Utf8Of(sample)},
        {"cp1252 all bytes", AllBytes(), "cp1252", ""},
        {"iso-8859-15 by tag", "{%encoding ISO-8859-15}\r\n\xA4 \xBD \xE4", "ISO-8859-15",
         "{%encoding ISO-8859-15}\r\n\xE2\x82\xAC \xC5\x93 \xC3\xA4"},
        {"unknown tag name", "{%encoding no-such-encoding}\r\n\xFF\x80", "no-such-encoding",
         "{%encoding no-such-encoding}\r\n\xFF\x80"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string guess = GuessEncoding(c.bytes);
        EXPECT_EQ(guess, c.guess);
        const std::string text = ConvertEncodingToUTF8(c.bytes, guess);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(ConvertEncodingFromUTF8(text, guess), c.bytes);
    }
}

// Where an unchanged save of a read text gives other bytes than the file's.
TEST(EncodingRoundTrip, FirstChangedByteFindsWhereASaveDiffers) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string encoding;
        std::optional<size_t> changedAt;
    };
    // A change after the first piece of a large stateless text is found at
    // its own offset.
    std::string large = "\xFF\xFE" + Utf16Of(U"x" + std::u32string(700000, U'\u00E4'), false);
    large[1200005] = '\xDC';  // a lone low surrogate: written back as U+FFFD
    const Case cases[] = {
        {"utf8", "a\0b\xFFz", "utf8", std::nullopt},
        {"unknown name", "\xFF\x80", "no-such-encoding", std::nullopt},
        {"utf8 mark", "\xEF\xBB\xBFx", "utf8bom", std::nullopt},
        {"cp1252 every byte", AllBytes(), "cp1252", std::nullopt},
        {"ucs2le", "\xFF\xFE" + Utf16Of(U"A\u00E4\U0001F600", false), "ucs2le", std::nullopt},
        {"ucs2be", "\xFE\xFF" + Utf16Of(U"A\u00E4", true), "ucs2be", std::nullopt},
        {"ucs2le odd length", "\xFF\xFE" "a\0b"s, "ucs2le", 4},
        {"ucs2le lone surrogate", "\xFF\xFE" + Units({0x41, 0xD800, 0x42}, false), "ucs2le", 4},
        {"ucs2le without mark", "a\0"s, "ucs2le", 0},
        {"ucs2le large", large, "ucs2le", 1200004},
        {"iso-8859-15", "{%encoding ISO-8859-15}\r\n\xA4", "ISO-8859-15", std::nullopt},
        {"shift_jis", "\\~\x82\xA0\x81\x5F", "SHIFT_JIS", std::nullopt},
        {"iso-2022-jp", "a\x1B$B0!\x1B(Bb", "ISO-2022-JP", std::nullopt},
        {"iso-2022-jp needless escape", "\x1B(Babc", "ISO-2022-JP", 0},
        {"iso-2022-jp open at the end", "a\x1B$B0!", "ISO-2022-JP", 6},
        {"iso-2022-kr without header", "abc", "ISO-2022-KR", 0},
        {"empty", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = ConvertEncodingToUTF8(c.bytes, c.encoding);
        EXPECT_EQ(FirstChangedByte(c.bytes, text, c.encoding), c.changedAt);
    }
    // A text the encoding cannot write differs where the conversion stops;
    // one longer or shorter than the file where the file ends.
    EXPECT_EQ(FirstChangedByte("ab", "a\xE2\x82\xAC", "ISO-8859-1"), 1u);
    EXPECT_EQ(FirstChangedByte("abc", "ab\xE4\xB8\xAD", "cp1252"), 2u);
    EXPECT_EQ(FirstChangedByte("\xFF\xFE" "a\0b\0"s, "ab\xFF", "ucs2le"), 6u);
    EXPECT_EQ(FirstChangedByte("ab", "abc", "cp1252"), 2u);
    EXPECT_EQ(FirstChangedByte("abc", "ab", "ucs2le"), 0u);
    EXPECT_EQ(FirstChangedByte("abc", "ab", "utf8"), 2u);
}

TEST(EncodingRoundTrip, Cp1252TableCoversEveryByte) {
    const std::string text = ConvertEncodingToUTF8(AllBytes(), "ansi");
    EXPECT_TRUE(IsValidUTF8(text));
    // The euro sign and the five undefined bytes.
    const std::string expected = Utf8Of(U"\u20AC\u0081\u201A");
    EXPECT_EQ(ConvertEncodingToUTF8("\x80\x81\x82", "cp1252"), expected);
    EXPECT_EQ(ConvertEncodingToUTF8("\x8D\x8F\x90\x9D", "Windows-1252"), Utf8Of(U"\u008D\u008F\u0090\u009D"));
    for (const char* name : {"ANSI", "ansi", "CP1252", "windows-1252"}) {
        EXPECT_EQ(ConvertEncodingFromUTF8(text, name), AllBytes()) << name;
    }
}

TEST(EncodingRoundTrip, InvalidUtf8AndNulBytesSurvive) {
    const std::string damaged = "a\0b\xC3(\xE2\x82\xFF\xED\xA0\x80z\xF0\x9F\x98"s;
    // In a file with a UTF-8 mark, or with a name no converter knows, the
    // bytes stay bytes and go back out unchanged.
    EXPECT_EQ(ConvertEncodingFromUTF8(ConvertEncodingToUTF8("\xEF\xBB\xBF" + damaged, "utf8bom"), "UTF8BOM"),
              "\xEF\xBB\xBF" + damaged);
    EXPECT_EQ(ConvertEncodingToUTF8(damaged, "utf8"), damaged);
    EXPECT_EQ(ConvertEncodingFromUTF8(damaged, "UTF8"), damaged);
    EXPECT_EQ(ConvertEncodingFromUTF8(damaged, ""), damaged);
    // Guessed as cp1252, the same file reads as valid text and writes back.
    ASSERT_EQ(GuessEncoding(damaged), "cp1252");
    const std::string text = ConvertEncodingToUTF8(damaged, "cp1252");
    EXPECT_TRUE(IsValidUTF8(text));
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "cp1252"), damaged);
    // NUL characters in two-byte files.
    const std::string nuls = "\xFF\xFE" "a\0\0\0b\0"s;
    EXPECT_EQ(ConvertEncodingToUTF8(nuls, "ucs2le"), "a\0b"s);
    EXPECT_EQ(ConvertEncodingFromUTF8("a\0b"s, "UCS2LE"), nuls);
}

TEST(EncodingRoundTrip, IllFormedBytesGoOutByteForByteToByteTargets) {
    const std::string text = "x\xFF" "y\xC3";
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "ANSI"), text);
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "ISO-8859-15"), text);
    EXPECT_EQ(ConvertEncodingFromUTF8("\xC3\xA4\xFF\xC3\xA4", "ISO-8859-1"), "\xE4\xFF\xE4");
}

TEST(EncodingRoundTrip, IconvBytesItCannotReadAreKept) {
    // 0x80 is no character of Shift_JIS's single bytes; A0 neither in
    // ASCII-only encodings.
    const std::string bytes = "ab\x80\x81" "c";
    const std::string text = ConvertEncodingToUTF8(bytes, "US-ASCII");
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "US-ASCII"), bytes);
}

TEST(EncodingConvert, NamesAreCaseInsensitiveAndNeverTransliterate) {
    const std::string text = Utf8Of(U"\u00E4\u20AC");
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "iso-8859-15"), "\xE4\xA4");
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "ISO-8859-15"), "\xE4\xA4");
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "Ucs2Be"), "\xFE\xFF\x00\xE4\x20\xAC"s);
    // A suffix that would make the converter approximate or drop characters
    // is no name: the bytes stay as they are.
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "ASCII//TRANSLIT"), text);
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "ASCII//IGNORE"), text);
    EXPECT_EQ(ConvertEncodingToUTF8("\xE4", "latin1//TRANSLIT"), "\xE4");
    EXPECT_EQ(ConvertEncodingFromUTF8(text, "no-such-encoding"), text);
    EXPECT_EQ(ConvertEncodingToUTF8("\xE4", "no-such-encoding"), "\xE4");
}

TEST(EncodingConvert, MarksAreRemovedOnReadingAndWrittenOnSaving) {
    EXPECT_EQ(ConvertEncodingToUTF8("\xEF\xBB\xBFx", "UTF8BOM"), "x");
    EXPECT_EQ(ConvertEncodingToUTF8("x", "utf8bom"), "x");
    EXPECT_EQ(ConvertEncodingToUTF8("\xEF\xBB\xBFx", "utf8"), "x");
    EXPECT_EQ(ConvertEncodingToUTF8("\xEF\xBB\xBFx", ""), "x");
    EXPECT_EQ(ConvertEncodingToUTF8("\xEF\xBB\xBFx", "no-such-encoding"), "\xEF\xBB\xBFx");
    EXPECT_EQ(ConvertEncodingToUTF8("\xFE\xFF" "x\0"s, "ucs2le"), "\xEF\xBF\xBE" "x");  // the other order's mark is a character
    EXPECT_EQ(ConvertEncodingFromUTF8("x", "utf8bom"), "\xEF\xBB\xBFx");
    EXPECT_EQ(ConvertEncodingFromUTF8("", "UTF8BOM"), "\xEF\xBB\xBF");
    EXPECT_EQ(ConvertEncodingFromUTF8("", "UCS2LE"), "\xFF\xFE");
    EXPECT_EQ(ConvertEncodingFromUTF8("", "UCS2BE"), "\xFE\xFF");
    // Two-byte text without a mark reads as well.
    EXPECT_EQ(ConvertEncodingToUTF8("x\0"s, "ucs2le"), "x");
    EXPECT_EQ(ConvertEncodingToUTF8("\0x"s, "ucs2be"), "x");
    EXPECT_EQ(ConvertEncodingFromUTF8("\xC3\xA4", ""), "\xC3\xA4");
}

TEST(EncodingConvert, MalformedTwoByteText) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::vector<uint16_t> units;
        std::string tail;  // raw bytes after the units
        std::string text;
    };
    const Case cases[] = {
        {"pair", {0xD83D, 0xDE00}, "", "\xF0\x9F\x98\x80"},
        {"lone high at the end", {0x0041, 0xD83D}, "", "A" + fffd},
        {"lone high before a letter", {0xD83D, 0x0041}, "", fffd + "A"},
        {"lone low", {0xDE00, 0x0041}, "", fffd + "A"},
        {"two highs then low", {0xD800, 0xD83D, 0xDE00}, "", fffd + "\xF0\x9F\x98\x80"},
        {"odd final byte", {0x0041}, "B", "A" + fffd},
        {"single byte", {}, "B", fffd},
        {"nothing", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ConvertEncodingToUTF8(Units(c.units, false) + c.tail, "ucs2le"), c.text);
        EXPECT_EQ(ConvertEncodingToUTF8(Units(c.units, true) + c.tail, "ucs2be"), c.text);
    }
}

TEST(EncodingConvert, TwoByteTextAgreesWithAReferenceAtEveryLength) {
    // Mixed runs of ASCII and other characters, so that the eight-byte steps
    // start and stop at every offset.
    std::mt19937 rng(42);
    const char32_t pool[] = {U'a', U'Z', U'0', U'\0', U'\r', U'\u00E4', U'\u20AC', U'\uFFFF', U'\U0001F600',
                             U'\U0010FFFF', U'\uD7FF', U'\uE000'};
    for (int round = 0; round < 300; ++round) {
        std::u32string text;
        const int length = static_cast<int>(rng() % 70);
        for (int i = 0; i < length; ++i) {
            text += rng() % (round % 2 == 0 ? 3 : 23) == 0 ? pool[rng() % std::size(pool)] : static_cast<char32_t>('a' + rng() % 26);
        }
        for (bool big : {false, true}) {
            const std::string name = big ? "UCS2BE" : "UCS2LE";
            const std::string mark = big ? "\xFE\xFF" : "\xFF\xFE";
            const std::string units = ConvertEncodingFromUTF8(Utf8Of(text), name);
            ASSERT_EQ(units, mark + Utf16Of(text, big));
            ASSERT_EQ(ConvertEncodingToUTF8(units, name), Utf8Of(text));
        }
    }
}

TEST(EncodingLoss, RefusedWithOffsetAndCharacter) {
    struct Case {
        const char* what;
        std::string text;
        std::string to;
        size_t offset;
        char32_t codePoint;
        bool illFormed;
    };
    const Case cases[] = {
        {"emoji to ANSI", "ab\xC3\xA4\xF0\x9F\x98\x80", "ANSI", 4, 0x1F600, false},
        {"C1 control the table lacks", "x\xC2\x80", "cp1252", 1, 0x80, false},
        {"euro to Latin-1", "a\xE2\x82\xAC", "ISO-8859-1", 1, 0x20AC, false},
        {"after a long ASCII run", std::string(21, 'a') + "\xE4\xB8\xAD", "ansi", 21, 0x4E2D, false},
        {"ill-formed byte to UCS-2", "abc\xFF", "UCS2LE", 3, 0xDCFF, true},
        {"truncated character to UCS-2", std::string(9, 'a') + "\xE2\x82", "ucs2be", 9, 0xDCE2, true},
        {"ill-formed byte to UTF-16 by iconv", "ab\x80", "UTF-16LE", 2, 0xDC80, true},
        {"ill-formed byte to EBCDIC", "\xC3\xA4\xFE", "IBM037", 2, 0xDCFE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            (void)ConvertEncodingFromUTF8(c.text, c.to);
            ADD_FAILURE() << "no loss reported";
        } catch (const EEncodingLoss& e) {
            EXPECT_EQ(e.Offset, c.offset);
            EXPECT_EQ(e.CodePoint, c.codePoint);
            EXPECT_EQ(e.IllFormed, c.illFormed);
            EXPECT_NE(std::string(e.what()).find(c.to), std::string::npos) << e.what();
        }
    }
    // The exception is a runtime error to callers that catch those.
    EXPECT_THROW((void)ConvertEncodingFromUTF8("\xE2\x82\xAC", "ISO-8859-1"), std::runtime_error);
}

// Random bytes through every reader and writer: nothing crashes, readers
// give valid UTF-8 where they decode, and the table encodings round-trip.
TEST(EncodingFuzz, RandomBytesNeverCrash) {
    std::mt19937 rng(20261213);
    const char* names[] = {"", "utf8", "UTF8BOM", "ucs2le", "UCS2BE", "ansi", "ISO-8859-15", "SHIFT_JIS",
                           "UTF-16", "ISO-2022-JP", "no-such", "{%bad name"};
    for (int round = 0; round < 150; ++round) {
        // Short texts of any bytes, and longer ones of long ASCII runs with
        // a few other bytes, which the block-wise paths see.
        const bool longText = round % 4 == 0;
        std::string bytes(rng() % (longText ? 300 : 64), '\0');
        for (char& c : bytes) {
            c = static_cast<char>(longText ? (rng() % 40 == 0 ? rng() % 256 : 'a' + rng() % 26)
                                           : (rng() % 4 == 0 ? rng() % 128 : rng() % 256));
        }
        if (round % 5 == 0) bytes = "{%encoding " + bytes;
        (void)GuessEncoding(bytes);
        for (const char* name : names) {
            const std::string text = ConvertEncodingToUTF8(bytes, name);
            const std::string lower = name;
            if (lower == "ucs2le" || lower == "UCS2BE" || lower == "ansi") {
                ASSERT_TRUE(IsValidUTF8(text)) << name;
            }
            try {
                (void)ConvertEncodingFromUTF8(bytes, name);
                (void)ConvertEncodingFromUTF8(text, name);
            } catch (const EEncodingLoss& e) {
                EXPECT_LE(e.Offset, std::max(bytes.size(), text.size()));
            }
        }
        ASSERT_EQ(ConvertEncodingFromUTF8(ConvertEncodingToUTF8(bytes, "ansi"), "ansi"), bytes);
        ASSERT_EQ(ConvertEncodingFromUTF8(bytes, "utf8"), bytes);
    }
}

}  // namespace
}  // namespace vor
