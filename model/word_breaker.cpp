/*
 * Answers word questions by walking a line byte by byte from a column. The word searches ask only
 * IsWord; the boundary searches compare the finer classes of ClassAt. Both rest on wordChars_,
 * which SetWordBreakChars derives from the break and white sets, while identChars_ takes no part.
 * Columns outside the line test as non-word, so the loops may step to 0 or length + 1.
 */
#include "model/word_breaker.h"

namespace vor {
namespace {

int64_t Len(std::string_view line) { return static_cast<int64_t>(line.size()); }

// The caller must have checked that x lies in 1 to length. The unsigned cast maps UTF-8 bytes to
// 128 to 255, valid bitset indexes, instead of negative values.
uint8_t ByteAt(std::string_view line, int64_t x) { return static_cast<uint8_t>(line[static_cast<size_t>(x - 1)]); }

int32_t Answer(int64_t x) { return static_cast<int32_t>(x); }

}  // namespace

TVorWordCharSet TVorWordBreaker::DefaultIdentChars() {
    TVorWordCharSet s;
    for (int c = '0'; c <= '9'; ++c) s.set(static_cast<size_t>(c));
    for (int c = 'A'; c <= 'Z'; ++c) s.set(static_cast<size_t>(c));
    for (int c = 'a'; c <= 'z'; ++c) s.set(static_cast<size_t>(c));
    s.set('_');
    return s;
}

TVorWordCharSet TVorWordBreaker::DefaultWhiteChars() {
    TVorWordCharSet s;
    s.set(9);
    s.set(32);
    return s;
}

TVorWordCharSet TVorWordBreaker::DefaultWordBreakChars() {
    TVorWordCharSet s;
    s.set(33);
    s.set(34);
    for (int c = 37; c <= 47; ++c) s.set(static_cast<size_t>(c));
    for (int c = 58; c <= 64; ++c) s.set(static_cast<size_t>(c));
    for (int c = 91; c <= 94; ++c) s.set(static_cast<size_t>(c));
    s.set(96);
    for (int c = 123; c <= 126; ++c) s.set(static_cast<size_t>(c));
    return s;
}

void TVorWordBreaker::Reset() {
    identChars_ = DefaultIdentChars();
    whiteChars_ = DefaultWhiteChars();
    // Emptying the set makes the next call differ from it, so the word characters are computed
    // again. The white set must already be in place, because that computation reads it.
    wordBreakChars_.reset();
    SetWordBreakChars(DefaultWordBreakChars());
}

void TVorWordBreaker::SetIdentChars(const TVorWordCharSet& chars) {
    if (chars != identChars_) identChars_ = chars;
}

void TVorWordBreaker::SetWordBreakChars(const TVorWordCharSet& chars) {
    // The any() test lets an empty break set through while the word characters have not been
    // computed yet.
    if (chars == wordBreakChars_ && wordChars_.any()) return;
    wordBreakChars_ = chars;
    wordChars_.set();
    wordChars_.reset(0);
    wordChars_ &= ~(wordBreakChars_ | whiteChars_);
}

bool TVorWordBreaker::IsWord(std::string_view line, int64_t x) const {
    return x >= 1 && x <= Len(line) && wordChars_.test(ByteAt(line, x));
}

TVorWordBreaker::TClass TVorWordBreaker::ClassAt(std::string_view line, int64_t x) const {
    if (x < 1 || x > Len(line)) return TClass::White;
    const uint8_t b = ByteAt(line, x);
    // The order of the tests does not matter for words, since wordChars_ excludes breaks and white
    // space. A zero byte in neither set ends as Other.
    if (wordChars_.test(b)) return TClass::Word;
    if (wordBreakChars_.test(b)) return TClass::Break;
    if (whiteChars_.test(b)) return TClass::White;
    return TClass::Other;
}

bool TVorWordBreaker::IsInWord(std::string_view line, int32_t x) const {
    // Length + 1 is allowed, so a caret right after the last letter is still in the word: in "ab",
    // x = 3 looks back at column 2.
    if (x < 1 || x > Len(line) + 1) return false;
    return IsWord(line, x) || (x >= 2 && IsWord(line, x - 1));
}

bool TVorWordBreaker::IsAtWordStart(std::string_view line, int32_t x) const {
    if (x < 1 || x > Len(line)) return false;
    return IsWord(line, x) && (x == 1 || !IsWord(line, x - 1));
}

bool TVorWordBreaker::IsAtWordEnd(std::string_view line, int32_t x) const {
    const int64_t len = Len(line);
    if (x < 2 || x > len + 1 || len == 0) return false;
    // A word's end is the column after its last character: 3 in "ab cd".
    if (x <= len && IsWord(line, x)) return false;
    return IsWord(line, x - 1);
}

int32_t TVorWordBreaker::NextWordStart(std::string_view line, int32_t from, bool includeCurrent) const {
    const int64_t len = Len(line);
    // 64 bits keep the step from overflowing at the largest int32_t.
    int64_t x = from;
    if (!includeCurrent) ++x;
    if (x <= 0 || x > len + 1) return -1;
    // A word character before x means x is inside or just after a word, whose rest is skipped
    // first. In "ab cd" from 1, x becomes 2, runs to 3 and then over the blank to 4.
    if (x > 1 && IsWord(line, x - 1))
        while (x <= len && IsWord(line, x)) ++x;
    while (x <= len && !IsWord(line, x)) ++x;
    return x <= len ? Answer(x) : -1;
}

int32_t TVorWordBreaker::NextWordEnd(std::string_view line, int32_t from, bool includeCurrent) const {
    const int64_t len = Len(line);
    int64_t x = from;
    if (!includeCurrent) ++x;
    if (x <= 0 || x > len + 1) return -1;
    // With a word character just before x, the search is already in or at the end of a word. In
    // "ab cd", 3 with includeCurrent answers 3; without it x becomes 4 and the answer is 6, length
    // + 1.
    if (x == 1 || !IsWord(line, x - 1)) {
        while (x <= len && !IsWord(line, x)) ++x;
        if (x > len) return -1;
    }
    while (x <= len && IsWord(line, x)) ++x;
    return Answer(x);
}

int32_t TVorWordBreaker::PrevWordStart(std::string_view line, int32_t from, bool includeCurrent) const {
    const int64_t len = Len(line);
    int64_t x = from;
    if (x < 1 || x > len + 1) return -1;
    if (!includeCurrent) --x;
    while (x >= 1 && !IsWord(line, x)) --x;
    // No word character was found to the left. Otherwise x stands on a word's last byte and the
    // next loop passes its first, hence x + 1: in "ab cd" from 4 the answer is 1.
    if (x <= 0) return -1;
    while (x >= 1 && IsWord(line, x)) --x;
    return Answer(x + 1);
}

int32_t TVorWordBreaker::PrevWordEnd(std::string_view line, int32_t from, bool includeCurrent) const {
    const int64_t len = Len(line);
    int64_t x = from;
    if (x < 1 || x > len + 1) return -1;
    if (!includeCurrent) --x;
    // Leaves the word at x, then crosses the gap to the previous one. In "ab cd", 6 steps to 5 and
    // answers 3; with includeCurrent it stays past the line and answers 6.
    if (x <= len)
        while (x >= 1 && IsWord(line, x)) --x;
    while (x >= 1 && !IsWord(line, x)) --x;
    if (x <= 0) return -1;
    return Answer(x + 1);
}

int32_t TVorWordBreaker::NextBoundary(std::string_view line, int32_t from, bool includeCurrent) const {
    const int64_t len = Len(line);
    int64_t x = from;
    if (x <= 0) return -1;
    if (includeCurrent) --x;
    if (x > len) return -1;
    const TClass c = ClassAt(line, x);
    while (x <= len && ClassAt(line, x) == c) ++x;
    // Blanks that reach the line end have no boundary after them, but a word there ends at length
    // + 1. So "ab" from 1 answers 3, and "ab " from 3 answers -1.
    if (c == TClass::White) return x <= len ? Answer(x) : -1;
    return Answer(x);
}

int32_t TVorWordBreaker::PrevBoundary(std::string_view line, int32_t from, bool includeCurrent) const {
    const int64_t len = Len(line);
    int64_t x = from;
    if (x > len + 1) return -1;
    if (!includeCurrent) --x;
    if (x <= 0) return -1;
    // The position just after the line counts as white space, so that a
    // query at the line end answers the start of the blanks before it (or
    // the line end itself), never a column past the line.
    const TClass c = ClassAt(line, x);
    while (x >= 1 && ClassAt(line, x) == c) --x;
    // Blanks at the start of the line give no answer, whereas a word there answers 1.
    if (c == TClass::White && x == 0) return -1;
    return Answer(x + 1);
}

}  // namespace vor
