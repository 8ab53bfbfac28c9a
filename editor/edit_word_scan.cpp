// Word scanners: where a word movement or word deletion from the caret
// stops, rightward and leftward, in byte columns of the top view's lines.
// The classes of characters come from the editor's word breaker, so a
// change of its character sets changes the stops. A scan steps over at most
// one line end; folded lines are the commands' business.

#include <QChar>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit.h"
#include "model/word_breaker.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// Turns the caret and a kind of stop into the point where a word command should stop; the text and
// the caret stay as they are. Each search asks the word breaker for a byte column in one line,
// reads an answer below 1 as none found, and falls back to the line's end or a neighbouring line.
// Half-word stops are found here instead, by stepping over whole characters and comparing their
// case. NextWordPos and PrevWordPos convert the result to physical columns.
int32_t ByteLength(const std::string& text) { return static_cast<int32_t>(text.size()); }

// Decodes the code points of bytes [begin, end) of text; a byte that does
// not start a valid sequence stands for itself and has no case.
template <class F>
void ForEachCodePoint(std::string_view text, size_t begin, size_t end, F&& visit) {
    size_t i = begin;
    while (i < end) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            n = 1;
            cp = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            n = 2;
            cp = b0 & 0x1Fu;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            n = 3;
            cp = b0 & 0x0Fu;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            n = 4;
            cp = b0 & 0x07u;
        }
        // A sequence cut off by end is invalid too. The scan then advances by one byte, so the
        // bytes after it are tried as starts of their own.
        bool valid = n > 0 && i + n <= end;
        for (size_t k = 1; valid && k < n; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0u) != 0x80u) valid = false;
            else cp = (cp << 6) | (b & 0x3Fu);
        }
        if (!valid) {
            visit(U'\0', false);
            i += 1;
            continue;
        }
        visit(cp, true);
        i += n;
    }
}

// Whether the character occupying bytes [begin, end) equals its upper-case
// (toUpper) or lower-case form, code point by code point.
bool CharEqualsCase(std::string_view text, size_t begin, size_t end, bool upper) {
    // Invalid bytes and caseless characters such as digits pass both the upper and the lower test,
    // so the rightward half-word scan steps over them in either pass.
    bool equal = true;
    ForEachCodePoint(text, begin, end, [&](char32_t cp, bool valid) {
        if (!valid) return;
        const char32_t mapped = upper ? QChar::toUpper(cp) : QChar::toLower(cp);
        if (mapped != cp) equal = false;
    });
    return equal;
}

// The byte column just after the character that starts at byte column x
// (its first byte and the following bytes of width 0).
int32_t CharEnd(const std::vector<uint8_t>& widths, int32_t x, int32_t len) {
    // There is one width per byte. With widths 1, 1, 0, 1 and x = 2, the zero at column 3 belongs
    // to the same character and the result is 4.
    int32_t e = x + 1;
    while (e <= len && (widths[static_cast<size_t>(e - 1)] & 0x7Fu) == 0) ++e;
    return e;
}

// The byte column where the character that ends just before byte column x
// starts.
int32_t CharStartBefore(const std::vector<uint8_t>& widths, int32_t x) {
    int32_t s = x - 1;
    while (s > 1 && (widths[static_cast<size_t>(s - 1)] & 0x7Fu) == 0) --s;
    return s;
}

}  // namespace

TPoint TCustomVorEdit::FindNextWordStop(WordStopKind kind) {
    const TPoint caret = caret_->LineBytePos();
    int32_t x = caret.x;
    int32_t y = caret.y;
    if (y < 1) return TPoint{1, 1};
    const int32_t lineCount = topView_->GetCount();
    if (y > lineCount || (y == lineCount && x > ByteLength(topView_->GetString(lineCount - 1)))) {
        if (lineCount <= 0) return TPoint{1, 1};
        return TPoint{ByteLength(topView_->GetString(lineCount - 1)) + 1, lineCount};
    }
    std::string line = topView_->GetString(y - 1);
    int32_t len = ByteLength(line);
    bool wrapped = false;
    // Past the end of a line that is not the last: index y is the following line, as indexes start
    // at 0 and y at 1.
    if (x > len) {
        line = topView_->GetString(y);
        len = ByteLength(line);
        ++y;
        x = 1;
        wrapped = true;
    }
    x = std::max(x, 1);
    const TVorWordBreaker& breaker = *wordBreaker_;
    auto wordStart = [&] {
        const int32_t r = breaker.NextWordStart(line, x, wrapped);
        // No start found means the line's end, but after a wrap column 1, so the scan does not run
        // through a second line.
        return r >= 1 ? r : (wrapped ? 1 : len + 1);
    };
    switch (kind) {
        case wskWordStart:
            x = wordStart();
            break;
        case wskWordEnd: {
            const int32_t r = breaker.NextWordEnd(line, x);
            x = r >= 1 ? r : len + 1;
            break;
        }
        case wskSmart: {
            int32_t e = breaker.NextWordEnd(line, x);
            if (e < 1) e = len + 1;
            const int32_t s = wordStart();
            // The word end wins if more than one column lies between the two: e = 4 and s = 6 give
            // 4, but e = 4 and s = 5 give 5.
            x = s - 1 > e ? e : s;
            break;
        }
        case wskDeleteStop: {
            const auto isWhite = [&](int32_t col) {
                return breaker.WhiteChars().test(static_cast<unsigned char>(line[static_cast<size_t>(col - 1)]));
            };
            // After a wrap to an empty line or one that does not start with a blank, the stop
            // stays at column 1, so a deletion takes the line break alone.
            const bool keepLineStart = wrapped && (len == 0 || !isWhite(1));
            if (!keepLineStart) {
                int32_t r = breaker.NextBoundary(line, x);
                // In "foo  bar" from column 1, r is 4, a blank, and the second call moves it to 6.
                if (r >= 1 && r <= len && isWhite(r)) r = breaker.NextBoundary(line, r);
                x = r >= 1 ? r : len + 1;
            }
            break;
        }
        case wskHalfWord: {
            const int32_t stop = wordStart();
            const int32_t start = x;
            std::vector<uint8_t> widths;
            topView_->GetPhysicalCharWidthsOfLine(widths, y - 1);
            // CharEnd indexes by byte column, so there must be an entry for each byte.
            widths.resize(line.size(), 1);
            // Capitals first, then small letters: "FooBar" from column 1 passes F, then oo, and
            // stops at 4.
            for (const bool upper : {true, false}) {
                while (x < stop && x <= len) {
                    // False at the column after an underscore, so "a_b" from 1 stops at 3. The
                    // starting column is exempt, or the scan could not leave it, and so is a
                    // further underscore.
                    const bool underscoreRule = x == start || x < 2 || line[static_cast<size_t>(x - 2)] != '_' ||
                                                line[static_cast<size_t>(x - 1)] == '_';
                    const int32_t end = CharEnd(widths, x, len);
                    if (!underscoreRule ||
                        !CharEqualsCase(line, static_cast<size_t>(x - 1), static_cast<size_t>(end - 1), upper))
                        break;
                    x = end;
                }
            }
            break;
        }
    }
    return TPoint{x, y};
}

TPoint TCustomVorEdit::FindPrevWordStop(WordStopKind kind) {
    const TPoint caret = caret_->LineBytePos();
    int32_t x = caret.x;
    int32_t y = caret.y;
    if (y < 1) return TPoint{1, 1};
    const int32_t lineCount = topView_->GetCount();
    if (y > lineCount) {
        if (lineCount <= 0) return TPoint{1, 1};
        return TPoint{ByteLength(topView_->GetString(lineCount - 1)) + 1, lineCount};
    }
    const std::string line = topView_->GetString(y - 1);
    const int32_t len = ByteLength(line);
    const int32_t c = std::min(x, len + 1);
    const TVorWordBreaker& breaker = *wordBreaker_;
    switch (kind) {
        case wskWordStart:
        case wskDeleteStop:
            x = breaker.PrevWordStart(line, c);
            break;
        case wskWordEnd:
            x = breaker.PrevWordEnd(line, c);
            break;
        case wskSmart: {
            x = x - 1;
            const int32_t from = std::min(x, len + 1);
            const int32_t s = breaker.IsAtWordStart(line, x) ? x : breaker.PrevWordStart(line, from);
            const int32_t e = breaker.PrevWordEnd(line, from);
            // The nearer stop on the left wins: s = 5 and e = 4 give 5, while s = 1 and e = 4 give
            // 4.
            x = e - 1 < s ? s : e;
            break;
        }
        case wskHalfWord: {
            const int32_t stop = breaker.PrevWordStart(line, c);
            const int32_t start = x;
            x = std::min(x, len + 1);
            std::vector<uint8_t> widths;
            topView_->GetPhysicalCharWidthsOfLine(widths, y - 1);
            widths.resize(line.size(), 1);
            // Lower pass: small letters and caseless characters.
            while (x > stop && x > 1) {
                // At x = len + 1 there is no character under the caret, hence the test against len
                // before the second read.
                const bool underscoreRule = x == start || line[static_cast<size_t>(x - 2)] != '_' ||
                                            (x <= len && line[static_cast<size_t>(x - 1)] == '_');
                const int32_t s = CharStartBefore(widths, x);
                if (!underscoreRule ||
                    !CharEqualsCase(line, static_cast<size_t>(s - 1), static_cast<size_t>(x - 1), false))
                    break;
                x = s;
            }
            // Upper pass: capitals.
            while (x > stop && x > 1) {
                // With "fooBar" from column 7 the lower pass stops at 5, after the B; this pass
                // takes in the B and stops at 4, as the o is small.
                const int32_t s = CharStartBefore(widths, x);
                if (CharEqualsCase(line, static_cast<size_t>(s - 1), static_cast<size_t>(x - 1), false)) break;
                x = s;
            }
            // At the line's start the breaker's answer counts: a stop below 1 leads on to the
            // previous line's end.
            if (x <= 1) x = stop;
            break;
        }
    }
    if (x <= 0) {
        if (y > 1) {
            --y;
            x = ByteLength(topView_->GetString(y - 1)) + 1;
        } else {
            x = 1;
        }
    }
    return TPoint{x, y};
}

TPoint TCustomVorEdit::NextWordPos() { return LogicalToPhysicalPos(FindNextWordStop(wskWordStart)); }

TPoint TCustomVorEdit::PrevWordPos() { return LogicalToPhysicalPos(FindPrevWordStop(wskWordStart)); }

}  // namespace vor
