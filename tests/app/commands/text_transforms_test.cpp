// The line and text transforms on plain lists of lines: the text form of a
// list, sorting by the locale's collation, comment markers, letter case,
// tabs to spaces and wrapping.

#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands/text_transforms.h"

namespace vor {
namespace {

// ---------------------------------------------------------------- text form

struct TSplitCase {
    const char* Name;
    std::string Text;
    // The breaks are not kept, so "a\r\nb\r\n" and "a\r\nb" give the same two entries.
    TLineList Lines;
};

// CR LF counts as one break only in that order. In "a\n\rb" the LF ends "a" and the CR then ends
// an empty line, which gives three entries.
TEST(TextTransformsTextForm, SplitsAtEveryKindOfLineBreak) {
    const TSplitCase cases[] = {
        {"empty text has no entry", "", {}},
        {"one line", "abc", {"abc"}},
        {"final break adds no entry", "a\r\nb\r\n", {"a", "b"}},
        {"a lone break is one empty entry", "\r\n", {""}},
        {"CR, LF and CR LF", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"LF then CR ends two lines", "a\n\rb", {"a", "", "b"}},
        {"empty lines inside", "a\r\n\r\nb", {"a", "", "b"}},
    };
    for (const TSplitCase& c : cases) EXPECT_EQ(SplitLines(c.Text), c.Lines) << c.Name;
}

// The last entry gets its break too. That is why the round trip through SplitLines gives the same
// list: the final break adds no entry. The other direction is not exact, since "a\rb" would come
// back as "a\r\nb\r\n".
TEST(TextTransformsTextForm, JoinPutsCrLfAfterEveryEntry) {
    EXPECT_EQ(JoinLinesCrLf({}), "");
    EXPECT_EQ(JoinLinesCrLf({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(SplitLines(JoinLinesCrLf({"x", "", "y"})), (TLineList{"x", "", "y"}));
}

// ---------------------------------------------------------------- sorting

struct TSortCase {
    const char* Name;
    QLocale Locale;
    TLineList Lines;
    bool Descending;
    TLineList Sorted;
};

// The locales are named outright so that the expected order does not depend on the machine's
// settings. The same three words show the difference: German collation puts "Äpfel" beside
// "Apfel", while the C locale goes by code point and puts it after "Zebra".
TEST(TextTransformsSort, SortsWithoutRegardToCaseByTheLocale) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale c = QLocale::c();
    const TSortCase cases[] = {
        {"umlaut beside its letter (de)", de, {"Zebra", "Äpfel", "birne", "Apfel"}, false,
         {"Apfel", "Äpfel", "birne", "Zebra"}},
        {"umlaut after z by code point (C)", c, {"Zebra", "Äpfel", "birne"}, false, {"birne", "Zebra", "Äpfel"}},
        {"empty lines first ascending", de, {"b", "", "a", ""}, false, {"", "", "a", "b"}},
        {"empty lines last descending", de, {"b", "", "a"}, true, {"b", "a", ""}},
        {"no numeric order", de, {"9", "10", "1"}, false, {"1", "10", "9"}},
        {"case ignored in C too", c, {"b", "A", "c", "B"}, false, {"A", "b", "B", "c"}},
        {"descending in C", c, {"a", "C", "b"}, true, {"C", "b", "a"}},
        {"one line", de, {"x"}, false, {"x"}},
        {"no lines", de, {}, true, {}},
    };
    for (const TSortCase& sc : cases) {
        // SortLines works in place, so each case sorts a copy of its constant input.
        TLineList lines = sc.Lines;
        SortLines(lines, sc.Descending, sc.Locale);
        EXPECT_EQ(lines, sc.Sorted) << sc.Name;
    }
}

// Lines that differ only in letter case compare equal: either order is right.
TEST(TextTransformsSort, SortsLowerBUpperBAndA) {
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        TLineList up{"b", "B", "a"};
        SortLines(up, false, locale);
        EXPECT_EQ(up[0], "a");
        // The equal pair fills places 1 and 2 when ascending, and places 0 and 1 when descending.
        // Only "a" has a fixed place. The three-iterator form of is_permutation reads as many
        // entries from the second list as the first range has, here two.
        EXPECT_TRUE(std::is_permutation(up.begin() + 1, up.end(), TLineList{"b", "B"}.begin()));
        TLineList down{"b", "B", "a"};
        SortLines(down, true, locale);
        EXPECT_EQ(down[2], "a");
        EXPECT_TRUE(std::is_permutation(down.begin(), down.begin() + 2, TLineList{"b", "B"}.begin()));
    }
}

// The first letters a, m and z already settle the order, so the test is about the bytes. Decoding
// broken UTF-8 loses what was there, so the sort has to move the original strings and must not
// write back re-encoded text.
TEST(TextTransformsSort, MovesInvalidUtf8LinesUnchanged) {
    TLineList lines{"z\xff\xfe", "a\xc3", "m\xe2\x82\xac"};
    SortLines(lines, false, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(lines, (TLineList{"a\xc3", "m\xe2\x82\xac", "z\xff\xfe"}));
}

TEST(TextTransformsSort, DefaultLocaleIsTheUsers) {
    // A QLocale built without arguments copies the current default, so this has to run before
    // setDefault.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TLineList lines{"Zebra", "Äpfel", "birne"};
    SortLines(lines, false);
    // The default locale is shared by the whole process. Without this step, later tests that rely
    // on it would run in German.
    QLocale::setDefault(saved);
    // "Äpfel" in first place shows that the German default was used. The C locale would put it
    // last.
    EXPECT_EQ(lines, (TLineList{"Äpfel", "birne", "Zebra"}));
}

// The sort as the collator's own comparison of two lines defines it, in a
// stable sort: lines that compare equal keep their order.
TLineList CollatorSorted(TLineList lines, bool descending, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // For the C locale the collator is left out: the texts are case folded once and then compared
    // by code unit. For other locales the collator itself ignores case, so their texts stay as
    // decoded.
    const bool c = locale.language() == QLocale::C;
    std::vector<QString> texts;
    for (const std::string& line : lines) {
        // The decoded text serves only as a sort key, because fromUtf8 replaces invalid bytes.
        // Passing the size keeps a NUL inside a line from cutting it short.
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        texts.push_back(c ? text.toCaseFolded() : text);
    }
    const auto compare = [&](size_t a, size_t b) { return c ? texts[a].compare(texts[b]) : collator.compare(texts[a], texts[b]); };
    // Indices are sorted instead of the lines, so keys and lines stay paired without being moved.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Descending swaps the arguments and does not reverse an ascending result, so equal lines keep
    // their input order both ways. From "b", "B", "a" it gives "b", "B", "a"; reversing the
    // ascending "a", "b", "B" would give "B", "b", "a".
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return descending ? compare(b, a) < 0 : compare(a, b) < 0; });
    TLineList sorted;
    for (const size_t index : order) sorted.push_back(lines[index]);
    return sorted;
}

// Enough lines for the sort to share its work among threads: mixed case,
// umlauts, lines equal but for their case (whose order must stay), empty
// lines and bytes that are not UTF-8.
TEST(TextTransformsSort, ManyRandomLinesSortAsTheCollatorComparesThem) {
    // In "stra\xC3\x9F\x65" the final e is written as an escape because a plain e after \x9F would
    // be read as one more hex digit.
    static const char* const kPieces[] = {"apfel", "Apfel", "\xC3\x84pfel", "\xC3\xA4PFEL", "Zebra", "zebra",
                                          "stra\xC3\x9F\x65", "STRASSE", "\xC3\x96l", "ol", "10", "9", " ",
                                          "\xE2\x82\xAC", "\xEF\xAC\x81", "\xff", "a\xc3", "\xe2\x82", "-", ""};
    constexpr size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);
    // The seed is fixed and the standard defines the sequence of mt19937, so each run sorts the
    // same lines and a failure can be repeated.
    std::mt19937 rng(47);
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        for (const bool descending : {false, true}) {
            TLineList lines(20000);
            // A line gets zero to three pieces. About a quarter of the 20000 lines draw none and
            // stay empty, and another quarter hold a single piece out of 20, so pairs such as
            // "apfel" and "Apfel" turn up many times.
            for (std::string& line : lines)
                for (size_t n = rng() % 4; n > 0; --n) line += kPieces[rng() % kPieceCount];
            TLineList sorted = lines;
            SortLines(sorted, descending, locale);
            // Here the whole list must match, so the order of equal lines counts too, and
            // SortLines must be as stable as the reference.
            EXPECT_EQ(sorted, CollatorSorted(lines, descending, locale))
                << locale.name().toStdString() << (descending ? " descending" : " ascending");
        }
    }
}

// ---------------------------------------------------------------- comments

struct TCommentCase {
    const char* Component;
    TLineList Lines;
    // The expected result of the operation under test: the commented lines in the first test, the
    // uncommented ones in the second.
    TLineList Commented;
};

// The start marker goes before any indentation, and empty lines get one too. The blank in "REM
// echo" belongs to the marker itself. The last three cases have no markers and leave the lines as
// they are; the lower-case name among them shows that the lookup minds letter case.
TEST(TextTransformsComments, CommentsEveryLineWithoutAddingBlanks) {
    const TCommentCase cases[] = {
        {"VorPasHighlighter", {"x := 1;", "", "  y"}, {"//x := 1;", "//", "//  y"}},
        {"VorCppHighlighter", {"x;"}, {"//x;"}},
        {"VorJavaHighlighter", {"x;"}, {"//x;"}},
        {"VorJScriptHighlighter", {"x;"}, {"//x;"}},
        {"VorPHPHighlighter", {"x;"}, {"//x;"}},
        {"VorCssHighlighter", {"a { }"}, {"/*a { }*/"}},
        {"VorSQLHighlighter", {"select"}, {"/*select*/"}},
        {"VorHTMLHighlighter", {"<p>"}, {"<!--<p>-->"}},
        {"VorXMLHighlighter", {"<a/>"}, {"<!--<a/>-->"}},
        {"VorBatHighlighter", {"echo"}, {"REM echo"}},
        {"VorIniHighlighter", {"a=1"}, {";a=1"}},
        {"VorPerlHighlighter", {"1;"}, {"#1;"}},
        {"VorPoHighlighter", {"msgid"}, {"#msgid"}},
        {"VorPythonHighlighter", {"pass"}, {"#pass"}},
        {"VorVBHighlighter", {"Dim a"}, {"'Dim a"}},
        {"VorDiffHighlighter", {"+a", "-b"}, {"+a", "-b"}},
        {"", {"a"}, {"a"}},
        {"vorcpphighlighter", {"a"}, {"a"}},
    };
    for (const TCommentCase& c : cases) {
        TLineList lines = c.Lines;
        CommentLines(lines, KommentarZeichen(c.Component));
        EXPECT_EQ(lines, c.Commented) << c.Component;
    }
}

TEST(TextTransformsComments, UncommentsTheFirstStartMarkerAndAFinalEndMarker) {
    const TCommentCase cases[] = {
        {"VorPasHighlighter", {"  // word"}, {"   word"}},
        {"VorPasHighlighter", {"code // remark"}, {"code  remark"}},
        {"VorPasHighlighter", {"////twice", "none"}, {"//twice", "none"}},
        {"VorCssHighlighter", {"/*a*/", "  /* a */", "/*a*/ b", "a */"}, {"a", "   a ", "a*/ b", "a "}},
        {"VorHTMLHighlighter", {"<!--<p>-->", "<p>-->"}, {"<p>", "<p>"}},
        {"VorBatHighlighter", {"REM echo", "rem echo", "REMecho"}, {"echo", "rem echo", "REMecho"}},
        {"VorIniHighlighter", {";a=1;"}, {"a=1;"}},
        {"VorDiffHighlighter", {"// a", "#b"}, {"// a", "#b"}},
    };
    for (const TCommentCase& c : cases) {
        TLineList lines = c.Lines;
        UncommentLines(lines, KommentarZeichen(c.Component));
        EXPECT_EQ(lines, c.Commented) << c.Component;
    }
}

TEST(TextTransformsComments, UncommentRestoresWhatCommentMade) {
    for (const char* component : {"VorCssHighlighter", "VorHTMLHighlighter", "VorBatHighlighter", "VorPasHighlighter"}) {
        const TLineList original{"alpha", "", "  beta */"};
        TLineList lines = original;
        CommentLines(lines, KommentarZeichen(component));
        UncommentLines(lines, KommentarZeichen(component));
        EXPECT_EQ(lines, original) << component;
    }
}

// ---------------------------------------------------------------- letter case

struct TCaseCase {
    const char* Name;
    std::string Text;
    std::string Upper;
    std::string Lower;
};

// Each code point maps to exactly one other, so "ß" stays although its usual capital form has two
// letters. The byte length can still change: "ı" takes two bytes and its capital "I" one. Bytes
// that are not valid UTF-8 pass through, while the letters around them are still mapped.
TEST(TextTransformsCase, SimpleMappingPerCodePoint) {
    const TCaseCase cases[] = {
        {"ASCII", "Hello, World 42!", "HELLO, WORLD 42!", "hello, world 42!"},
        {"umlauts", "Grüße ÄÖÜ", "GRÜßE ÄÖÜ", "grüße äöü"},
        {"sharp s stays (no SS)", "ß", "ß", "ß"},
        {"capital sharp s", "ẞ", "ẞ", "ß"},
        {"dotless and dotted i", "ı İ", "I İ", "ı i"},
        {"Greek final sigma", "ΣΟΦΟΣ ς", "ΣΟΦΟΣ Σ", "σοφοσ ς"},
        {"ypogegrammeni to prosgegrammeni", "ᾳ ᾀ", "ᾼ ᾈ", "ᾳ ᾀ"},
        {"four-byte letters", "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},
        {"invalid bytes kept", "a\xff" "b\xfe", "A\xff" "B\xfe", "a\xff" "b\xfe"},
        {"cut sequence at the end kept", "x\xc3", "X\xc3", "x\xc3"},
        {"stray continuation byte kept", "\x80q\xbfZ", "\x80Q\xbfZ", "\x80q\xbfz"},
        {"overlong form kept", "\xc0\xaf" "a", "\xc0\xaf" "A", "\xc0\xaf" "a"},
        {"surrogate encoding kept", "\xed\xa0\x80z", "\xed\xa0\x80Z", "\xed\xa0\x80z"},
        {"NUL and controls", std::string("a\0b\t", 4), std::string("A\0B\t", 4), std::string("a\0b\t", 4)},
        {"empty", "", "", ""},
    };
    for (const TCaseCase& c : cases) {
        EXPECT_EQ(ToUpperCase(c.Text), c.Upper) << c.Name;
        EXPECT_EQ(ToLowerCase(c.Text), c.Lower) << c.Name;
    }
}

TEST(TextTransformsCase, LongMixedTextKeepsItsStructure) {
    std::string text;
    std::string upper;
    for (int i = 0; i < 1000; ++i) {
        text += "abc äö \xff" " xyz\r\n";
        upper += "ABC ÄÖ \xff" " XYZ\r\n";
    }
    EXPECT_EQ(ToUpperCase(text), upper);
    // Going back works only because each letter used here has a one-to-one partner. It would fail
    // for "ı", which becomes "I" and then "i".
    EXPECT_EQ(ToLowerCase(upper), text);
}

// ---------------------------------------------------------------- tabs

TEST(TextTransformsTabs, EveryTabBecomesTheSameNumberOfBlanks) {
    // The count does not depend on the column. With tab stops of 4, "a\tb" would get three blanks;
    // here it gets four.
    EXPECT_EQ(ExpandTabs("a\tb", 4), "a    b");
    EXPECT_EQ(ExpandTabs("abc\td", 4), "abc    d");  // whatever the tab stop
    EXPECT_EQ(ExpandTabs("\t\t", 2), "    ");
    EXPECT_EQ(ExpandTabs("none", 8), "none");
    EXPECT_EQ(ExpandTabs("\t", 1), " ");
    // A width of zero or less removes the tab.
    EXPECT_EQ(ExpandTabs("a\tb", 0), "ab");
    EXPECT_EQ(ExpandTabs("a\tb", -3), "ab");
    TLineList lines{"\tx", "y", "ä\tü"};
    // The overload for a list changes its lines in place, while the one for a string returns the
    // result.
    ExpandTabs(lines, 2);
    EXPECT_EQ(lines, (TLineList{"  x", "y", "ä  ü"}));
}

// ---------------------------------------------------------------- wrapping

TEST(TextTransformsWrap, CountsCharactersNotBytes) {
    EXPECT_EQ(Utf8CharCount(""), 0);
    EXPECT_EQ(Utf8CharCount("abc"), 3);
    EXPECT_EQ(Utf8CharCount("äöüß"), 4);
    EXPECT_EQ(Utf8CharCount("a\tb"), 3);
    // Each byte that cannot be decoded counts as one character: two for \xff and \xfe, and one for
    // the letter.
    EXPECT_EQ(Utf8CharCount("\xff\xfe" "a"), 3);
    EXPECT_EQ(Utf8CharCount("\xe2\x82"), 2);  // a cut sequence: each byte one
    EXPECT_EQ(Utf8CharCount("\xf0\x9f\x98\x80"), 1);
}

struct TWrapCase {
    const char* Name;
    TLineList Lines;
    int32_t Width;
    TWrapNeed Need;
    // The lines joined by CR LF with none after the last, unlike JoinLinesCrLf.
    std::string Wrapped;
};

// The break is sought in the first Width characters of what is left. The last blank there is
// dropped and the line ends before it; without one, the word is cut at Width. For "abcd efgh" at
// 4, the head "abcd" has no blank and is cut off whole. The rest " efgh" starts with a blank,
// which gives an empty line, and then "efgh" fits.
TEST(TextTransformsWrap, WrapsAtTheLastBlankOrInsideTheWord) {
    const TWrapCase cases[] = {
        {"three words of four letters", {"aaaa bbbb cccc"}, 10, TWrapNeed::wnNeeded, "aaaa bbbb\r\ncccc"},
        {"a word of sixteen letters", {"abcdefghijklmnop"}, 10, TWrapNeed::wnNeeded, "abcdefghij\r\nklmnop"},
        {"a line of exactly the width", {"abcdefghij"}, 10, TWrapNeed::wnNone, "abcdefghij"},
        {"tabs count as one", {"a\tb\tc\td\te\t", "x"}, 10, TWrapNeed::wnNone, "a\tb\tc\td\te\t\r\nx"},
        {"other blanks stay", {"aaaa  bbbbbbbb"}, 10, TWrapNeed::wnNeeded, "aaaa \r\nbbbbbbbb"},
        {"a blank first gives an empty line", {"abcd efgh"}, 4, TWrapNeed::wnNeeded, "abcd\r\n\r\nefgh"},
        {"characters, not bytes", {"äöüß"}, 3, TWrapNeed::wnNeeded, "äöü\r\nß"},
        {"invalid bytes count as one each", {"\xff\xfe" "a"}, 2, TWrapNeed::wnNeeded, "\xff\xfe\r\na"},
        {"a long word broken many times", {"abcdefg"}, 2, TWrapNeed::wnNeeded, "ab\r\ncd\r\nef\r\ng"},
        {"empty lines and short lines stay", {"", "ab  ", "aaaa bbbb cccc", ""}, 10, TWrapNeed::wnNeeded,
         "\r\nab  \r\naaaa bbbb\r\ncccc\r\n"},
        {"width one", {"a b"}, 1, TWrapNeed::wnNeeded, "a\r\n\r\nb"},
        {"a blank just past the head is not used", {"aaaa bbbbbb cc"}, 11, TWrapNeed::wnNeeded,
         "aaaa\r\nbbbbbb cc"},
    };
    for (const TWrapCase& c : cases) {
        EXPECT_EQ(WrapNeed(c.Lines, c.Width), c.Need) << c.Name;
        // This is called for the wnNone cases too, where the lines must come back joined but
        // otherwise unchanged.
        EXPECT_EQ(ZeilenUmbrechen(c.Lines, c.Width), c.Wrapped) << c.Name;
    }
}

TEST(TextTransformsWrap, WidthBelowOneIsAnErrorNeverALoop) {
    EXPECT_EQ(WrapNeed({"a"}, 0), TWrapNeed::wnInvalidWidth);
    EXPECT_EQ(WrapNeed({"abc"}, -5), TWrapNeed::wnInvalidWidth);
    // Empty lines are not longer than zero, so nothing needs wrapping and the width is not
    // reported as invalid.
    EXPECT_EQ(WrapNeed({"", ""}, 0), TWrapNeed::wnNone);
    EXPECT_THROW(ZeilenUmbrechen({"a"}, 0), std::invalid_argument);
    EXPECT_THROW(ZeilenUmbrechen({"a"}, -1), std::invalid_argument);
}

TEST(TextTransformsWrap, EveryPieceFitsAndNothingButBreakBlanksIsLost) {
    std::string line;
    // Blanks stand seven characters apart with six letters between them. Widths 1 and 3 therefore
    // have to cut words, while at 10 and 80 a full head always holds a blank. The two-byte "ä"
    // would expose a width counted in bytes.
    for (int i = 0; i < 300; ++i) line += (i % 7 == 3) ? " " : (i % 5 == 0 ? "ä" : "x");
    for (int32_t width : {1, 3, 10, 80}) {
        // The input has no line breaks of its own, so splitting the result gives just the pieces
        // made by wrapping.
        const TLineList pieces = SplitLines(ZeilenUmbrechen({line}, width));
        std::string joined;
        for (const std::string& piece : pieces) {
            EXPECT_LE(Utf8CharCount(piece), width);
            joined += piece;
        }
        std::string withoutBlanks = line;
        // Which blanks are dropped depends on the width, so all blanks are taken out of both
        // texts. What remains must match letter for letter and in order.
        std::erase(withoutBlanks, ' ');
        std::erase(joined, ' ');
        EXPECT_EQ(joined, withoutBlanks) << width;
    }
}

}  // namespace
}  // namespace vor
