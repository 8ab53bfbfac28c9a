// The search engine over a line store: plain, case-folded, whole-word,
// multi-line and regular-expression searches in both directions, replacement
// templates, limits and the point arithmetic of the replace loop.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "editor/edit_search.h"
#include "editor/regex_engine.h"
#include "editor/utf8_case.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

struct TLines {
    TVorEditStringList store;
    explicit TLines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) store.Add(line);
    }
};

// Whether a lies before b (lines first).
bool Before(TPoint a, TPoint b) { return a.y < b.y || (a.y == b.y && a.x < b.x); }

std::string Pt(TPoint p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// Options of one search, as letters: c = case-sensitive, w = whole word,
// b = backwards, u = Unicode case folding, r = regular expression,
// m = multi-line regular expression.
struct TSearchCase {
    std::vector<std::string> lines;
    std::string pattern;
    const char* opts;
    TPoint start;
    TPoint end;
    // "" when nothing is found, else "(x,y)-(x,y)".
    std::string expected;
};

std::string Search(TVorEditSearch& search, TVorEditStrings& lines, const std::string& pattern, const std::string& opts,
                TPoint start, TPoint end) {
    search.SetPattern(pattern);
    search.SetSensitive(opts.find('c') != std::string::npos);
    search.SetWhole(opts.find('w') != std::string::npos);
    search.SetBackwards(opts.find('b') != std::string::npos);
    search.SetRegularExpressions(opts.find('r') != std::string::npos);
    search.SetRegExprMultiLine(opts.find('m') != std::string::npos);
    TPoint fs{-7, -7};
    TPoint fe{-7, -7};
    const bool found = search.FindNextMatch(lines, start, end, fs, fe, opts.find('u') != std::string::npos);
    if (!found) {
        EXPECT_EQ(fs, (TPoint{-7, -7})) << "outputs set without a match";
        return "";
    }
    return Pt(fs) + "-" + Pt(fe);
}

void RunTable(const std::vector<TSearchCase>& cases) {
    for (const TSearchCase& c : cases) {
        TLines lines(c.lines);
        TVorEditSearch search;
        EXPECT_EQ(Search(search, lines.store, c.pattern, c.opts, c.start, c.end), c.expected)
            << "pattern '" << c.pattern << "' opts '" << c.opts << "' from " << Pt(c.start) << " to " << Pt(c.end);
    }
}

constexpr TPoint kFar{1 << 30, 1 << 30};
const std::string CRLF = "\r\n";

TEST(EditSearchPlain, SingleLineTable) {
    RunTable({
        // Forwards from a column: the match may start at the start point.
        {{"xxabcabc"}, "abc", "", {3, 1}, kFar, "(3,1)-(6,1)"},
        {{"xxabcabc"}, "abc", "", {4, 1}, kFar, "(6,1)-(9,1)"},
        {{"xxabcabc"}, "abc", "", {7, 1}, kFar, ""},
        // The end point bounds the match's end.
        {{"xxabcabc"}, "abc", "", {1, 1}, {5, 1}, ""},
        {{"xxabcabc"}, "abc", "", {1, 1}, {6, 1}, "(3,1)-(6,1)"},
        // Backwards: the rightmost match that ends at or before the end.
        {{"abcabc"}, "abc", "b", {1, 1}, {6, 1}, "(1,1)-(4,1)"},
        {{"abcabc"}, "abc", "b", {1, 1}, {7, 1}, "(4,1)-(7,1)"},
        {{"abcabc"}, "abc", "b", {1, 1}, {1, 2}, "(4,1)-(7,1)"},
        {{"abcabc"}, "abc", "b", {2, 1}, {7, 1}, "(4,1)-(7,1)"},
        {{"abcabc"}, "abc", "b", {5, 1}, {7, 1}, ""},
        // Backwards from column 1 of a line goes on to the lines before it.
        {{"abc", "xyz"}, "abc", "b", {1, 1}, {1, 2}, "(1,1)-(4,1)"},
        {{"abc", "", "abc"}, "abc", "b", {1, 1}, {3, 3}, "(1,1)-(4,1)"},
        // Over several lines.
        {{"no", "here abc", "abc"}, "abc", "", {1, 1}, kFar, "(6,2)-(9,2)"},
        {{"no", "here abc", "abc"}, "abc", "b", {1, 1}, kFar, "(1,3)-(4,3)"},
        // Overlapping occurrences: forwards the leftmost, backwards the rightmost.
        {{"aaa"}, "aa", "", {1, 1}, kFar, "(1,1)-(3,1)"},
        {{"aaa"}, "aa", "b", {1, 1}, kFar, "(2,1)-(4,1)"},
        // Bounds outside the text are brought inside it.
        {{"abc"}, "abc", "", {-5, -5}, kFar, "(1,1)-(4,1)"},
        {{"abc"}, "abc", "", {1, 5}, kFar, ""},
        {{"abc", "abc"}, "abc", "", {99, 1}, kFar, "(1,2)-(4,2)"},
        // An end before the start leaves only the start point.
        {{"abc"}, "abc", "", {2, 1}, {1, 1}, ""},
        // Case: the byte table folds ASCII only; Unicode folding the rest.
        {{"xabcx"}, "ABC", "", {1, 1}, kFar, "(2,1)-(5,1)"},
        {{"xabcx"}, "ABC", "c", {1, 1}, kFar, ""},
        {{"xäx"}, "Ä", "", {1, 1}, kFar, ""},
        {{"xäx"}, "Ä", "u", {1, 1}, kFar, "(2,1)-(4,1)"},
        {{"xäx"}, "Ä", "uc", {1, 1}, kFar, ""},
        {{"ÄBC"}, "äbc", "ub", {1, 1}, kFar, "(1,1)-(5,1)"},
        // Whole words: '_' and bytes from 128 up are not word characters.
        {{"ab_"}, "ab", "w", {1, 1}, kFar, "(1,1)-(3,1)"},
        {{"abc"}, "ab", "w", {1, 1}, kFar, ""},
        {{"xab"}, "ab", "w", {1, 1}, kFar, ""},
        {{"éabé"}, "ab", "w", {1, 1}, kFar, "(3,1)-(5,1)"},
        {{"abc ab"}, "ab", "w", {1, 1}, kFar, "(5,1)-(7,1)"},
        {{"ab abc"}, "ab", "wb", {1, 1}, kFar, "(1,1)-(3,1)"},
        // An empty text or pattern finds nothing.
        {{"abc"}, "", "", {1, 1}, kFar, ""},
    });
}

// U+212A KELVIN SIGN, escaped: an editor that normalises the source
// would turn it into the letter K.
const std::string kKelvin = "\xE2\x84\xAA";

TEST(EditSearchPlain, UnicodeFoldingMapsOffsetsBackToTheOriginalBytes) {
    // U+0130 (2 bytes) lower-cases to 'i' (1 byte), U+1E9E (3 bytes) to U+00DF
    // (2 bytes): the reported points must be those of the original line.
    RunTable({
        {{"İİabc"}, "ABC", "u", {1, 1}, kFar, "(5,1)-(8,1)"},
        {{"xİy"}, "i", "u", {1, 1}, kFar, "(2,1)-(4,1)"},
        {{"xİy"}, "iy", "u", {1, 1}, kFar, "(2,1)-(5,1)"},
        {{"ẞẞ straße"}, "STRAẞE", "u", {1, 1}, kFar, "(8,1)-(15,1)"},
        {{"aẞb"}, "ß", "u", {1, 1}, kFar, "(2,1)-(5,1)"},
        {{"ẞaẞa"}, "ßa", "ub", {1, 1}, kFar, "(5,1)-(9,1)"},
        // The start and end bounds are original columns too.
        {{"İİabc"}, "abc", "u", {5, 1}, kFar, "(5,1)-(8,1)"},
        {{"İİabc"}, "abc", "u", {6, 1}, kFar, ""},
        {{"İİabc"}, "abc", "ub", {1, 1}, {8, 1}, "(5,1)-(8,1)"},
        {{"İİabc"}, "abc", "ub", {1, 1}, {7, 1}, ""},
        // Whole-word tests look at the original bytes.
        {{"xİ İ"}, "i", "uw", {1, 1}, kFar, "(5,1)-(7,1)"},
        // An ASCII pattern in a line that is not ASCII; the Kelvin sign
        // (three bytes) lower-cases to 'k'.
        {{"äöABC"}, "abc", "u", {1, 1}, kFar, "(5,1)-(8,1)"},
        {{"ä " + kKelvin + " k"}, "k", "u", {1, 1}, kFar, "(4,1)-(7,1)"},
        {{"ä " + kKelvin + " k"}, kKelvin, "u", {5, 1}, kFar, "(8,1)-(9,1)"},
        {{"ä O" + kKelvin}, "ok", "uw", {1, 1}, kFar, "(4,1)-(8,1)"},
        {{"ä " + kKelvin}, "k", "", {1, 1}, kFar, ""},
    });
}

// Only two characters that are not ASCII have an ASCII lower case; the
// search compares every other line holding an ASCII pattern as it is.
TEST(EditSearchPlain, OnlyTwoCharactersLowerCaseIntoAscii) {
    std::vector<char32_t> found;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        uint8_t bytes[4];
        const int n = EncodeUtf8(cp, bytes);
        const std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        const bool lowersIntoAscii = IsAscii(Utf8LowerCase(text));
        if (lowersIntoAscii) found.push_back(cp);
        EXPECT_EQ(HasNonAsciiWithAsciiLowerCase("x" + text + "y"), lowersIntoAscii) << std::hex << static_cast<uint32_t>(cp);
    }
    EXPECT_EQ(found, (std::vector<char32_t>{0x130, 0x212A}));
}

// The engine keeps a lowered line between searches: a line changed in
// between is lowered anew.
TEST(EditSearchPlain, AChangedLineIsLoweredAnew) {
    TLines lines({"Äpfel ÄPFEL"});
    TVorEditSearch search;
    EXPECT_EQ(Search(search, lines.store, "äpfel", "u", {1, 1}, kFar), "(1,1)-(7,1)");
    EXPECT_EQ(Search(search, lines.store, "äpfel", "u", {7, 1}, kFar), "(8,1)-(14,1)");
    lines.store.PutString(0, "x\xC3\x84pfel \xC3\x84pfel");
    EXPECT_EQ(Search(search, lines.store, "äpfel", "u", {7, 1}, kFar), "(9,1)-(15,1)");
}

TEST(EditSearchPlain, LowerCaseMapIsMonotoneAndCoversTheText) {
    const std::string text = "AİẞÄ\xff\xc3z";
    std::string out;
    std::vector<int32_t> origin;
    Utf8LowerCaseMapped(text, out, origin);
    EXPECT_EQ(out, "aißä\xff\xc3z");
    ASSERT_EQ(origin.size(), out.size() + 1);
    EXPECT_EQ(origin.back(), static_cast<int32_t>(text.size()));
    for (size_t i = 1; i < origin.size(); ++i) EXPECT_LE(origin[i - 1], origin[i]);
    EXPECT_EQ(origin[1], 1);  // 'i' comes from the two bytes at 1
    EXPECT_EQ(origin[2], 3);  // 'ß' from the three bytes at 3
    EXPECT_EQ(origin[3], 3);
}

TEST(EditSearchPlain, MultiLineTable) {
    RunTable({
        {{"ab", "cd"}, "b" + CRLF + "c", "", {1, 1}, kFar, "(2,1)-(2,2)"},
        {{"abx", "cd"}, "b" + CRLF + "c", "", {1, 1}, kFar, ""},
        {{"xa", "b", "cy"}, "a" + CRLF + "b" + CRLF + "c", "", {1, 1}, kFar, "(2,1)-(2,3)"},
        {{"xa", "bb", "cy"}, "a" + CRLF + "b" + CRLF + "c", "", {1, 1}, kFar, ""},
        // A pattern that is only a line break matches at the line's end.
        {{"abc", "def"}, CRLF, "", {1, 1}, kFar, "(4,1)-(1,2)"},
        // ... also when the search starts exactly there, or on an empty line.
        {{"abc", "def"}, CRLF, "", {4, 1}, kFar, "(4,1)-(1,2)"},
        {{"", "", "x"}, CRLF, "", {1, 2}, kFar, "(1,2)-(1,3)"},
        // Never the break after the last line.
        {{"abc"}, CRLF, "", {1, 1}, kFar, ""},
        {{"abc", "def"}, CRLF, "", {1, 2}, kFar, ""},
        // A lone LF or CR in the pattern is a break too.
        {{"ab", "cd"}, "b\nc", "", {1, 1}, kFar, "(2,1)-(2,2)"},
        {{"ab", "cd"}, "b\rc", "", {1, 1}, kFar, "(2,1)-(2,2)"},
        // The end bounds the match's last line and column.
        {{"ab", "cd"}, "b" + CRLF + "c", "", {1, 1}, {1, 2}, ""},
        {{"ab", "cd"}, "b" + CRLF + "c", "", {1, 1}, {2, 2}, "(2,1)-(2,2)"},
        // The start bounds its first column.
        {{"ab", "cd"}, "b" + CRLF + "c", "", {3, 1}, kFar, ""},
        // Backwards: the match that starts last.
        {{"ab", "cb", "cd"}, "b" + CRLF + "c", "b", {1, 1}, kFar, "(2,2)-(2,3)"},
        {{"ab", "cb", "cd"}, "b" + CRLF + "c", "b", {1, 1}, {1, 3}, "(2,1)-(2,2)"},
        {{"ab", "cd"}, CRLF, "b", {1, 1}, kFar, "(3,1)-(1,2)"},
        // Case folding and whole words on the outer lines.
        {{"xAB", "CDx"}, "ab" + CRLF + "cd", "", {1, 1}, kFar, "(2,1)-(3,2)"},
        {{"xAB", "CDx"}, "ab" + CRLF + "cd", "c", {1, 1}, kFar, ""},
        {{"xAB", "CDx"}, "ab" + CRLF + "cd", "w", {1, 1}, kFar, ""},
        {{"x AB", "CD x"}, "ab" + CRLF + "cd", "w", {1, 1}, kFar, "(3,1)-(3,2)"},
        {{"xÄ", "Öx"}, "ä" + CRLF + "ö", "u", {1, 1}, kFar, "(2,1)-(3,2)"},
    });
}

TEST(EditSearchRegex, SingleLineTable) {
    RunTable({
        {{"foo bar baz"}, "ba.", "r", {1, 1}, kFar, "(5,1)-(8,1)"},
        {{"foo bar baz"}, "ba.", "rb", {1, 1}, kFar, "(9,1)-(12,1)"},
        {{"foo bar baz"}, "ba.", "rb", {1, 1}, {11, 1}, "(5,1)-(8,1)"},
        {{"Foo"}, "foo", "r", {1, 1}, kFar, "(1,1)-(4,1)"},
        {{"Foo"}, "foo", "rc", {1, 1}, kFar, ""},
        {{"ÄÖ"}, "äö", "r", {1, 1}, kFar, "(1,1)-(5,1)"},
        // '^' is an empty match.
        {{"abc"}, "^", "r", {1, 1}, kFar, "(1,1)-(1,1)"},
        {{"abc", "d"}, "^", "r", {2, 1}, kFar, "(1,2)-(1,2)"},
        {{"abc", "d"}, "$", "rb", {1, 1}, kFar, "(2,2)-(2,2)"},
        // '^$' on an empty line where the search starts.
        {{"a", "", "b"}, "^$", "r", {1, 2}, kFar, "(1,2)-(1,2)"},
        // A match that runs past the end does not hide a later one that fits.
        {{"abbb"}, "ab+|b", "r", {1, 1}, {4, 1}, "(2,1)-(3,1)"},
        {{"aaaa"}, "a+", "r", {1, 1}, {3, 1}, ""},
        // The engine sees the whole line: no '$' or look-ahead at the cut.
        {{"ab"}, "a$", "rb", {1, 1}, {2, 1}, ""},
        {{"foobar"}, "foo(?=bar)", "rb", {1, 1}, {4, 1}, "(1,1)-(4,1)"},
        {{"foobaz"}, "foo(?=bar)", "rb", {1, 1}, {4, 1}, ""},
        {{"xab"}, "(?<=a)b", "r", {3, 1}, kFar, "(3,1)-(4,1)"},
        // Backwards from column 1 goes on to the lines before.
        {{"abc", "abc"}, "b", "rb", {1, 1}, {1, 2}, "(2,1)-(3,1)"},
        // Backwards: the rightmost start, also far from the end of a long line.
        {{"a" + std::string(3000, 'x')}, "a", "rb", {1, 1}, kFar, "(1,1)-(2,1)"},
        {{std::string(3000, 'x') + "ab" + std::string(600, 'a')}, "b", "rb", {1, 1}, kFar, "(3002,1)-(3003,1)"},
        // Whole word wraps the whole pattern: an alternation keeps its meaning.
        {{"xa b"}, "a|b", "rw", {1, 1}, kFar, "(4,1)-(5,1)"},
        {{"ax b"}, "a|b", "rw", {1, 1}, kFar, "(4,1)-(5,1)"},
        {{"a bx"}, "a|b", "rwb", {1, 1}, kFar, "(1,1)-(2,1)"},
        // Invalid UTF-8 in a line is no error; it just never matches.
        {{"a\xff\xfe" "bc"}, "b.", "r", {1, 1}, kFar, "(4,1)-(6,1)"},
        {{"a\xff" "b"}, "a.b", "r", {1, 1}, kFar, ""},
        // A start inside a character.
        {{"ääx"}, "x|ä", "r", {2, 1}, kFar, "(3,1)-(5,1)"},
    });
}

TEST(EditSearchRegex, MultiLineTable) {
    RunTable({
        {{"ab", "cd"}, "b\\r\\nc", "rm", {1, 1}, kFar, "(2,1)-(2,2)"},
        {{"ab", "cd"}, "b\\Rc", "rm", {1, 1}, kFar, "(2,1)-(2,2)"},
        {{"ab", "cd"}, "^c", "rm", {1, 1}, kFar, "(1,2)-(2,2)"},
        {{"ab", "cd"}, "b$", "rm", {1, 1}, kFar, "(2,1)-(3,1)"},
        // A pattern with a line break of its own is multi-line too.
        {{"ab", "cd"}, "b" + CRLF + "c", "r", {1, 1}, kFar, "(2,1)-(2,2)"},
        // Never the break after the last line of the text ...
        {{"ab"}, "b\\R", "rm", {1, 1}, kFar, ""},
        {{"ab", "cd"}, "d\\R", "rm", {1, 1}, kFar, ""},
        // ... nor past the end point.
        {{"ab", "cd"}, "b\\R", "rm", {1, 1}, {3, 1}, ""},
        {{"ab", "cd"}, "b\\R", "rm", {1, 1}, {1, 2}, "(2,1)-(1,2)"},
        {{"ab", "cd"}, "b\\Rc", "rm", {1, 1}, {1, 2}, ""},
        // A start at a line's end or on an empty line stays there.
        {{"ab", "", "cd"}, "^$", "rm", {1, 2}, kFar, "(1,2)-(1,2)"},
        {{"ab", "cd"}, "\\R", "rm", {3, 1}, kFar, "(3,1)-(1,2)"},
        // '\A' is the text's start, not the start of the searched stretch.
        {{"ab", "ab"}, "\\Aab", "rm", {1, 2}, kFar, ""},
        // A look-behind sees the line before the start line.
        {{"ab", "cd"}, "(?<=b\\r\\n)c", "rm", {1, 2}, kFar, "(1,2)-(2,2)"},
        // A match that runs past the end does not hide a later one that fits.
        {{"abbb", "x"}, "ab+|b", "rm", {1, 1}, {4, 1}, "(2,1)-(3,1)"},
    });
}

TEST(EditSearchRegex, MultiLineMatchesFarApartAreFoundThroughGrowingWindows) {
    std::vector<std::string> text;
    text.push_back("begin here");
    for (int i = 0; i < 20000; ++i) text.push_back("filler line " + std::to_string(i));
    text.push_back("the end");
    text.push_back("needle");
    TLines lines(text);
    TVorEditSearch search;
    EXPECT_EQ(Search(search, lines.store, "(?s)begin.*?end", "rm", {1, 1}, kFar), "(1,1)-(8,20002)");
    EXPECT_EQ(search.GetLastStatus(), TVorSearchStatus::ssOk);
    EXPECT_EQ(Search(search, lines.store, "end\\Rneedle", "rm", {1, 1}, kFar), "(5,20002)-(7,20003)");
    EXPECT_EQ(Search(search, lines.store, "^needle$", "rm", {1, 2}, kFar), "(1,20003)-(7,20003)");
    EXPECT_EQ(Search(search, lines.store, "^needle$", "rm", {1, 2}, {1, 20003}), "");
    // A greedy run to the text's end ends at the last line's end.
    EXPECT_EQ(Search(search, lines.store, "(?s)the end.*", "rm", {1, 1}, kFar), "(1,20002)-(7,20003)");
}

TEST(EditSearchRegex, BackwardsMultiLineRaises) {
    TLines lines({"ab", "cd"});
    TVorEditSearch search;
    try {
        Search(search, lines.store, "b\\Rc", "rmb", {1, 1}, kFar);
        FAIL() << "no exception";
    } catch (const EVorSearchError& e) {
        EXPECT_STREQ(e.what(), "not implemented yet: searching backwards multiple lines with regular expressions");
    }
}

TEST(EditSearchRegex, PatternThatDoesNotCompileGivesTheEngineMessageAndOffset) {
    TLines lines({"ab"});
    TVorEditSearch search;
    for (const char* opts : {"r", "rw"}) {
        try {
            Search(search, lines.store, "ab(c", opts, {1, 1}, kFar);
            FAIL() << "no exception";
        } catch (const EVorRegExprError& e) {
            EXPECT_EQ(e.ErrorOffset(), 4u);
            EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
        }
    }
    // Wrapped for whole words, "a)|(b" would compile with another meaning.
    EXPECT_THROW(Search(search, lines.store, "a)|(b", "rw", {1, 1}, kFar), EVorRegExprError);
}

TEST(EditSearchRegex, PathologicalPatternHitsTheLimitAndReportsNoMatch) {
    TLines lines({std::string(30, 'a') + "b", "aaa"});
    TVorEditSearch search;
    EXPECT_EQ(Search(search, lines.store, "(a+)+$", "r", {1, 1}, kFar), "");
    EXPECT_EQ(search.GetLastStatus(), TVorSearchStatus::ssLimit);
    EXPECT_FALSE(search.GetLastStatusText().empty());
    // Backwards the same; and the next ordinary search clears the status.
    EXPECT_EQ(Search(search, lines.store, "(a+)+$", "rb", {1, 1}, {32, 1}), "");
    EXPECT_EQ(search.GetLastStatus(), TVorSearchStatus::ssLimit);
    EXPECT_EQ(Search(search, lines.store, "b", "r", {1, 1}, kFar), "(31,1)-(32,1)");
    EXPECT_EQ(search.GetLastStatus(), TVorSearchStatus::ssOk);
}

TEST(EditSearchRegex, ReplacementTemplates) {
    struct TCase {
        const char* pattern;
        const char* subject;
        const char* tmpl;
        const char* expected;
    };
    const TCase cases[] = {
        {"(\\w+)@(\\w+)", "x joe@host y", "$2 at $1", "host at joe"},
        {"(\\w+)@(\\w+)", "joe@host", "[$0|$&]", "[joe@host|joe@host]"},
        {"(a)", "a", "$$1 \\$1 \\\\ $", "$1 $1 \\ $"},
        {"(a)", "a", "x\\ny\\r\\tz\\q", "x\ny\r\tz\\q"},
        {"(a)(b)?", "a", "<$2>", "<>"},
        // Two digits only when that group exists; ${n} is explicit.
        {"(a)", "a", "$10", "a0"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "abcdefghijk", "$11-${1}1-$10", "k-a1-j"},
        {"(a)", "a", "${9}|${x}|$x", "|${x}|$x"},
    };
    for (const TCase& c : cases) {
        TLines lines({c.subject});
        TVorEditSearch search;
        search.SetReplacement(c.tmpl);
        EXPECT_NE(Search(search, lines.store, c.pattern, "rc", {1, 1}, kFar), "") << c.pattern;
        EXPECT_EQ(search.GetRegExprReplace(), c.expected) << c.tmpl;
    }
    // Backwards and multi-line searches expand for the match they return.
    TLines lines({"k1 k2 k3", "k4"});
    TVorEditSearch search;
    search.SetReplacement("<$1>");
    EXPECT_EQ(Search(search, lines.store, "k(\\d)", "rb", {1, 1}, {9, 1}), "(7,1)-(9,1)");
    EXPECT_EQ(search.GetRegExprReplace(), "<3>");
    EXPECT_EQ(Search(search, lines.store, "k(\\d)\\R", "rm", {1, 1}, kFar), "(7,1)-(1,2)");
    EXPECT_EQ(search.GetRegExprReplace(), "<3>");
    // A plain search leaves the last expansion alone.
    EXPECT_EQ(Search(search, lines.store, "k4", "", {1, 1}, kFar), "(1,2)-(3,2)");
    EXPECT_EQ(search.GetRegExprReplace(), "<3>");
}

TEST(EditSearch, IdentCharsDecideWholeWords) {
    TLines lines({"a_b ab"});
    TVorEditSearch search;
    EXPECT_EQ(Search(search, lines.store, "b", "w", {1, 1}, kFar), "(3,1)-(4,1)");
    TVorWordCharSet chars = TVorEditSearch::DefaultIdentChars();
    chars.set('_');
    search.SetIdentChars(chars);
    EXPECT_EQ(Search(search, lines.store, "b", "w", {1, 1}, kFar), "");
    search.ResetIdentChars();
    EXPECT_EQ(Search(search, lines.store, "b", "w", {1, 1}, kFar), "(3,1)-(4,1)");
}

TEST(EditSearch, PointArithmetic) {
    struct TCase {
        TPoint p;
        TPoint fs;
        TPoint fe;
        std::string replacement;
        TPoint expected;
    };
    const TCase cases[] = {
        {{10, 3}, {2, 3}, {5, 3}, "xy", {9, 3}},
        {{10, 3}, {2, 3}, {5, 3}, "x\r\nyz", {8, 4}},
        // Before the replaced range: unchanged.
        {{1, 3}, {2, 3}, {5, 3}, "x\r\nyz", {1, 3}},
        {{4, 3}, {2, 3}, {5, 3}, "", {4, 3}},
        {{9, 2}, {2, 3}, {5, 3}, "abc", {9, 2}},
        // On later lines only the line moves.
        {{7, 6}, {2, 3}, {5, 4}, "ab", {7, 5}},
        {{7, 6}, {2, 3}, {5, 3}, "a\nb\nc", {7, 8}},
        // At the end of a multi-line range.
        {{5, 4}, {2, 3}, {5, 4}, "ab", {4, 3}},
        {{5, 4}, {2, 3}, {5, 4}, "", {2, 3}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AdjustPointAfterReplace(c.p, c.fs, c.fe, c.replacement), c.expected)
            << Pt(c.p) << " '" << c.replacement << "'";
    struct TBreaks {
        const char* text;
        int32_t breaks;
        int32_t lastLength;
    };
    const TBreaks measures[] = {
        {"", 0, 0},        {"abc", 0, 3},       {"a\r\nbc", 1, 2}, {"a\n\rbc", 1, 2}, {"a\r\rb", 2, 1},
        {"a\n\nb", 2, 1},  {"a\r\n\r\nb", 2, 1}, {"ab\r", 1, 0},    {"\n", 1, 0},
    };
    for (const TBreaks& m : measures) {
        EXPECT_EQ(CountLineBreaks(m.text), m.breaks) << m.text;
        EXPECT_EQ(LengthOfLastLine(m.text), m.lastLength) << m.text;
    }
}

// --- forwards and backwards against simple models ------------------------------------

// Every match start in the range, in order, found by forward searches from
// each position after the previous start.
std::vector<std::pair<TPoint, TPoint>> ForwardAll(TVorEditSearch& search, TVorEditStrings& lines, TPoint from,
                                                  TPoint to, bool unicode) {
    std::vector<std::pair<TPoint, TPoint>> all;
    search.SetBackwards(false);
    TPoint pos = from;
    while (true) {
        TPoint fs;
        TPoint fe;
        if (!search.FindNextMatch(lines, pos, to, fs, fe, unicode)) break;
        if (!all.empty()) {
            EXPECT_TRUE(Before(all.back().first, fs)) << "a start taken twice";
        }
        all.emplace_back(fs, fe);
        const std::string line = lines.GetString(fs.y - 1);
        if (fs.x <= static_cast<int32_t>(line.size()))
            pos = TPoint{fs.x + Utf8CharLenAt(line, static_cast<size_t>(fs.x - 1)), fs.y};
        else
            pos = TPoint{1, fs.y + 1};
        if (pos.y > lines.GetCount() || Before(to, pos)) break;
    }
    return all;
}

// The simple model of a plain single-line search: every byte offset, compared
// through ASCII folding.
bool PlainAt(const std::string& line, size_t x, const std::string& pattern, bool sensitive) {
    if (x + pattern.size() > line.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char a = line[x + i];
        char b = pattern[i];
        if (!sensitive) {
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        }
        if (a != b) return false;
    }
    return true;
}

TEST(EditSearchRandom, BackwardsIsTheLastForwardMatchAndForwardsFollowsTheModel) {
    std::mt19937 rng(20260413);
    const std::vector<std::string> atoms = {"a", "b", "A", " ", "ä", "_", "ab", "ba"};
    const std::vector<std::string> regexes = {"a", "ab", "a+", "a*", "b|ab", "(?<=a)b", "b(?=a)", "^a", "a$",
                                              "\\bab", "a.?b", "ä", "[ab]{2}", "(a)\\1", "^$", "\\b", "ba*$"};
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (int round = 0; round < 600; ++round) {
        std::vector<std::string> text;
        const size_t lineCount = 1 + pick(5);
        for (size_t i = 0; i < lineCount; ++i) {
            std::string line;
            // Long lines now and then, for the scan that takes 16 bytes at a time.
            const size_t atomsInLine = pick(round % 3 == 0 ? 40 : 7);
            for (size_t k = 0; k < atomsInLine; ++k) line += atoms[pick(atoms.size())];
            text.push_back(line);
        }
        TLines lines(text);
        const bool regex = round % 2 == 1;
        std::string pattern;
        if (regex) {
            pattern = regexes[pick(regexes.size())];
        } else {
            const size_t n = 1 + pick(2);
            for (size_t k = 0; k < n; ++k) pattern += atoms[pick(atoms.size())];
            // Now and then a pattern over two or three lines.
            if (pick(4) == 0) pattern += "\r\n" + (pick(2) == 0 ? atoms[pick(atoms.size())] : "");
            if (pick(8) == 0) pattern = "\n" + pattern;
        }
        TVorEditSearch search;
        search.SetPattern(pattern);
        search.SetRegularExpressions(regex);
        search.SetSensitive(pick(2) == 0);
        search.SetWhole(pick(3) == 0);
        const bool unicode = pick(2) == 0;
        // A random range.
        const auto y1 = static_cast<int32_t>(1 + pick(lineCount));
        const auto y2 = static_cast<int32_t>(y1 + pick(lineCount - static_cast<size_t>(y1) + 1));
        const TPoint from{static_cast<int32_t>(1 + pick(text[y1 - 1].size() + 1)), y1};
        const TPoint to{static_cast<int32_t>(1 + pick(text[y2 - 1].size() + 1)), y2};
        if (Before(to, from)) continue;
        const std::string what = "pattern '" + pattern + "' sensitive " + std::to_string(search.GetSensitive()) +
                                 " whole " + std::to_string(search.GetWhole()) + " range " + Pt(from) + "-" + Pt(to);

        const auto all = ForwardAll(search, lines.store, from, to, unicode);
        for (const auto& [fs, fe] : all) {
            EXPECT_FALSE(Before(fs, from)) << what;
            EXPECT_FALSE(Before(to, fe)) << what;
            EXPECT_FALSE(Before(fe, fs)) << what;
        }
        // Backwards gives the match with the last start.
        search.SetBackwards(true);
        TPoint bs{-1, -1};
        TPoint be{-1, -1};
        const bool found = search.FindNextMatch(lines.store, from, to, bs, be, unicode);
        ASSERT_EQ(found, !all.empty()) << what;
        if (found) {
            EXPECT_EQ(bs, all.back().first) << what;
            EXPECT_EQ(be, all.back().second) << what;
        }

        // Forwards against simple models: plain text by brute force (ASCII
        // folding), regular expressions by the engine anchored at each start.
        // Unicode folding and multi-line patterns have their own tests.
        if (!regex && unicode && !search.GetSensitive()) continue;
        if (pattern.find_first_of("\r\n") != std::string::npos) continue;
        std::vector<std::pair<TPoint, TPoint>> model;
        TVorRegExpr anchored;
        if (regex) {
            const std::string p = search.GetWhole() ? "\\b(?:" + pattern + ")\\b" : pattern;
            anchored.Compile(p, search.GetSensitive() ? 0 : reoCaseless);
        }
        for (int32_t y = from.y; y <= to.y; ++y) {
            const std::string& line = text[static_cast<size_t>(y) - 1];
            const int32_t lo = y == from.y ? from.x - 1 : 0;
            const int32_t hi = y == to.y ? to.x - 1 : static_cast<int32_t>(line.size());
            for (int32_t x = lo; x <= hi; ++x) {
                if (x > 0 && x < static_cast<int32_t>(line.size()) &&
                    (static_cast<unsigned char>(line[static_cast<size_t>(x)]) & 0xC0) == 0x80)
                    continue;
                int32_t end = -1;
                if (regex) {
                    if (anchored.Match(line, static_cast<size_t>(x), static_cast<size_t>(x)) ==
                            TVorRegExprResult::rrMatch &&
                        anchored.MatchStart() == static_cast<size_t>(x))
                        end = static_cast<int32_t>(anchored.MatchEnd());
                } else {
                    if (PlainAt(line, static_cast<size_t>(x), pattern, search.GetSensitive())) {
                        end = x + static_cast<int32_t>(pattern.size());
                        const auto isWord = [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                        };
                        if (search.GetWhole() && ((x > 0 && isWord(line[static_cast<size_t>(x) - 1])) ||
                                                  (end < static_cast<int32_t>(line.size()) &&
                                                   isWord(line[static_cast<size_t>(end)]))))
                            end = -1;
                    }
                }
                if (end >= 0 && end <= hi) model.emplace_back(TPoint{x + 1, y}, TPoint{end + 1, y});
            }
        }
        EXPECT_EQ(all.size(), model.size()) << what;
        for (size_t i = 0; i < std::min(all.size(), model.size()); ++i) {
            EXPECT_EQ(all[i].first, model[i].first) << what;
            EXPECT_EQ(all[i].second, model[i].second) << what;
        }
    }
}

}  // namespace
}  // namespace vor
