// Queries about the text around a point: the bracket or quote matching the
// one at a point, the highlighter token at a point, the word at a point and
// the end of the token under the caret.
//
// A bracket counts only inside a token of the same kind as the one it
// started from, so that a bracket in a string or comment never pairs with
// one in code. Each line crossed by a search is tokenised once.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/int_helpers.h"
#include "editor/edit.h"
#include "highlight/highlighter_base.h"
#include "model/word_breaker.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// ( ) [ ] { } ' " : an even index opens, its partner is the index with the
// lowest bit flipped; 6 and 7 are quotes.
constexpr char kBrackets[8] = {'(', ')', '[', ']', '{', '}', '\'', '"'};

// Gives the character's index in kBrackets, or -1 when it is neither bracket nor quote. Callers
// read direction, partner and the quote case from that index, so the order of the table must not
// change.
int32_t BracketIndex(char c) {
    for (int32_t i = 0; i < 8; ++i)
        if (kBrackets[i] == c) return i;
    return -1;
}

// The kinds of the tokens of one line, by start column; refilled for each
// line a search enters.
class TTokenCache {
public:
    TTokenCache(TVorCustomHighlighter* highlighter, TVorEditStrings* lines, int32_t initialCapacity)
        : highlighter_(highlighter), lines_(lines) {
        starts_.reserve(static_cast<size_t>(initialCapacity));
        kinds_.reserve(static_cast<size_t>(initialCapacity));
        lengths_.reserve(static_cast<size_t>(initialCapacity));
    }

    // The kind of the token holding byte column x of line y (from 1); -1
    // without a highlighter or where no token covers the column.
    int32_t KindAt(int32_t y, int32_t x) {
        if (highlighter_ == nullptr) return -1;
        // line_ starts at 0 while lines count from 1, so the first call fills the cache; later
        // calls on the same line reuse it.
        if (y != line_) Fill(y);
        // Picks the last token starting at or before x. With starts 1, 5, 9 and lengths 4, 4, 3,
        // column 6 makes upper_bound stop at 9, so i is 1; column 12 picks the third token but
        // lies past its end and gives -1.
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), x);
        if (it == starts_.begin()) return -1;
        const size_t i = static_cast<size_t>(it - starts_.begin()) - 1;
        if (x >= starts_[i] + lengths_[i]) return -1;
        return kinds_[i];
    }

private:
    // Copies the token data of the line, so the highlighter can be moved elsewhere afterwards
    // without spoiling the cache. The binary search in KindAt needs starts_ in ascending order,
    // which holds as long as the highlighter yields its tokens from left to right.
    void Fill(int32_t y) {
        line_ = y;
        starts_.clear();
        kinds_.clear();
        lengths_.clear();
        highlighter_->SetCurrentLines(lines_);
        highlighter_->StartAtLine(y - 1);
        while (!highlighter_->GetEol()) {
            if (starts_.size() == starts_.capacity()) {
                // Grows to four times its size when full.
                const size_t grown = std::max<size_t>(starts_.capacity() * 4, 32);
                starts_.reserve(grown);
                kinds_.reserve(grown);
                lengths_.reserve(grown);
            }
            const char* start = nullptr;
            int32_t len = 0;
            highlighter_->GetTokenRef(start, len);
            starts_.push_back(highlighter_->GetTokenPos() + 1);
            lengths_.push_back(len);
            kinds_.push_back(highlighter_->GetTokenKind());
            highlighter_->Next();
        }
    }

    TVorCustomHighlighter* highlighter_;
    TVorEditStrings* lines_;
    int32_t line_ = 0;
    std::vector<int32_t> starts_;
    std::vector<int32_t> lengths_;
    std::vector<int32_t> kinds_;
};

}  // namespace

TPoint TCustomVorEdit::FindMatchingBracket() {
    return FindMatchingBracketPhys(caret_->LineCharPos(), false, true, false, false);
}

// Converts the physical start to a byte column, runs FindMatchingBracketLogical and converts the
// hit back. A requested caret move or selection has already been made by then.
TPoint TCustomVorEdit::FindMatchingBracketPhys(TPoint physStart, bool startIncludeNeighborChars, bool moveCaret,
                                               bool selectBrackets, bool onlyVisible) {
    if (physStart.y < 1 || physStart.y > topView_->GetCount()) return TPoint{-1, -1};
    const TPoint logical = PhysicalToLogicalPos(physStart);
    const TPoint found =
        FindMatchingBracketLogical(logical, startIncludeNeighborChars, moveCaret, selectBrackets, onlyVisible);
    if (found.y > 0) return LogicalToPhysicalPos(found);
    return TPoint{-1, -1};
}

// Tries the start column and then, if asked, its neighbours, all in byte columns. Without a match
// it returns {-1, -1} and changes neither caret nor selection, so callers test y.
TPoint TCustomVorEdit::FindMatchingBracketLogical(TPoint logicalStart, bool startIncludeNeighborChars,
                                                  bool moveCaret, bool selectBrackets, bool onlyVisible,
                                                  int32_t maxLineDistance) {
    const TPoint none{-1, -1};
    const int32_t y0 = logicalStart.y;
    const int32_t lineCount = topView_->GetCount();
    if (y0 < 1 || y0 > lineCount) return none;

    // Visibility: without a text area every line counts as shown.
    const bool haveWindow = onlyVisible && GetLinesInWindow() >= 0;
    int32_t firstVisible = 1;
    int32_t belowWindow = lineCount + 1;
    if (haveWindow) {
        firstVisible = GetTopLine();
        belowWindow = ScreenRowToRow(GetLinesInWindow(), false);
    }
    const auto visible = [&](int32_t y) { return !haveWindow || (y >= firstVisible && y < belowWindow); };
    const auto nearEnough = [&](int32_t y) { return maxLineDistance <= 0 || std::abs(y - y0) <= maxLineDistance; };
    if (!visible(y0)) return none;

    TTokenCache cache(highlighter_, topView_, std::max(2 * std::max(GetCharsInWindow(), 0), 32));
    const std::string startLine = topView_->Strings(y0 - 1);
    const int32_t startLen = static_cast<int32_t>(startLine.size());

    // Pair rule: scan for the partner, counting nested brackets of the same
    // token kind.
    const auto pairRule = [&](int32_t x, int32_t index) -> TPoint {
        const char bracket = kBrackets[index];
        const char partner = kBrackets[index ^ 1];
        const int32_t startKind = cache.KindAt(y0, x);
        const auto counts = [&](int32_t y, int32_t col) {
            return highlighter_ == nullptr || cache.KindAt(y, col) == startKind;
        };
        // The level counts the start bracket itself. On "a(b(c)d)" from column 2 it rises to 2 at
        // column 4, drops to 1 at column 6 and reaches 0 at column 8, the partner.
        int32_t level = 1;
        int32_t y = y0;
        std::string line = startLine;
        if ((index & 1) == 0) {
            int32_t col = x + 1;
            for (;;) {
                const int32_t len = static_cast<int32_t>(line.size());
                for (; col <= len; ++col) {
                    const char c = line[static_cast<size_t>(col - 1)];
                    if (c != bracket && c != partner) continue;
                    // The character test runs first, so a line holding neither bracket is not
                    // tokenised. With a highlighter that gives strings their own kind, (")")
                    // started at column 1 skips column 3 and matches column 5.
                    if (!counts(y, col)) continue;
                    level += c == bracket ? 1 : -1;
                    if (level == 0) return TPoint{col, y};
                }
                if (y >= lineCount) return none;
                ++y;
                // The first line outside the window or the distance limit ends the search with no
                // match, even if a partner lies further on.
                if (!visible(y) || !nearEnough(y)) return none;
                line = topView_->Strings(y - 1);
                col = 1;
            }
        }
        int32_t col = x - 1;
        for (;;) {
            for (; col >= 1; --col) {
                const char c = line[static_cast<size_t>(col - 1)];
                if (c != bracket && c != partner) continue;
                if (!counts(y, col)) continue;
                level += c == bracket ? 1 : -1;
                if (level == 0) return TPoint{col, y};
            }
            if (y <= 1) return none;
            --y;
            if (!visible(y) || !nearEnough(y)) return none;
            line = topView_->Strings(y - 1);
            // An empty line gives column 0, so the inner loop is passed over and the search goes
            // on to the line above.
            col = static_cast<int32_t>(line.size());
        }
    };

    // Quote rule: only the start line is searched.
    const auto quoteRule = [&](int32_t x, int32_t index) -> TPoint {
        const char quote = kBrackets[index];
        std::string token;
        int32_t kind = -1;
        int32_t tokenStart = 0;
        TVorHighlighterAttributes* attri = nullptr;
        // Where the highlighter reports a quoted string as one token, the two ends of the token
        // are the pair: length 4 from column 5 links 5 and 8 in both directions.
        if (GetTokenAtPoint(TPoint{x, y0}, token, kind, tokenStart, attri)) {
            const int32_t tokenLen = static_cast<int32_t>(token.size());
            // A token of one character would have both ends at x and match the quote with itself.
            if (tokenLen > 1) {
                if (tokenStart == x && token.back() == quote) return TPoint{tokenStart + tokenLen - 1, y0};
                if (tokenStart + tokenLen - 1 == x && token.front() == quote) return TPoint{tokenStart, y0};
            }
        }
        const int32_t startKind = cache.KindAt(y0, x);
        const auto counts = [&](int32_t col) {
            return startLine[static_cast<size_t>(col - 1)] == quote &&
                   (highlighter_ == nullptr || cache.KindAt(y0, col) == startKind);
        };
        int32_t leftCount = 0;
        int32_t nearestLeft = 0;
        for (int32_t col = 1; col < x; ++col) {
            if (!counts(col)) continue;
            ++leftCount;
            nearestLeft = col;
        }
        // An odd number of quotes to the left means this one closes the nearest of them. In 'a'
        // 'b' without a highlighter, column 7 has three to its left and pairs with 5, while column
        // 5 has two and looks right to 7.
        if (nearestLeft > 0 && leftCount % 2 == 1) return TPoint{nearestLeft, y0};
        for (int32_t col = x + 1; col <= startLen; ++col)
            if (counts(col)) return TPoint{col, y0};
        if (nearestLeft > 0) return TPoint{nearestLeft, y0};
        return none;
    };

    TPoint startBracket = none;
    // Sets startBracket as soon as a bracket is seen, before its partner is known, so startBracket
    // may be read only once the result is valid.
    const auto check = [&](int32_t x) -> TPoint {
        if (x < 1 || x > startLen) return none;
        const int32_t index = BracketIndex(startLine[static_cast<size_t>(x - 1)]);
        if (index < 0) return none;
        startBracket = TPoint{x, y0};
        return index < 6 ? pairRule(x, index) : quoteRule(x, index);
    };

    TPoint result = check(logicalStart.x);
    // The left neighbour goes before the right one. Both are also tried when the start column does
    // hold a bracket but that bracket has no partner.
    if (result.y < 1 && startIncludeNeighborChars) {
        if (logicalStart.x > 1) result = check(logicalStart.x - 1);
        if (result.y < 1 && logicalStart.x < startLen) result = check(logicalStart.x + 1);
    }
    if (result.y < 1) return none;

    if (!selectBrackets) {
        if (moveCaret) {
            caret_->MarkTouched();
            caret_->SetLineBytePos(result);
        }
    } else {
        TPoint first = startBracket;
        TPoint last = result;
        if (ComparePoints(last, first) > 0) std::swap(first, last);  // last lies before first
        // The end column is one past the later bracket, so that both are covered: brackets at 2
        // and 8 give 2 to 9.
        PlaceCaretAndSelection(caret_->LineCharPos(), first, TPoint{last.x + 1, last.y}, smCurrent, false);
    }
    return result;
}

// Walks the tokens of the line to the one covering byte column xy.x and leaves the highlighter
// standing on it, which is what lets a later call with continueScan resume there. On failure the
// outputs keep their reset values.
bool TCustomVorEdit::GetTokenAtPoint(TPoint xy, std::string& token, int32_t& tokenKind, int32_t& start,
                                     TVorHighlighterAttributes*& attri, bool continueScan) {
    token.clear();
    tokenKind = -1;
    start = 0;
    attri = nullptr;
    if (highlighter_ == nullptr || xy.y < 1 || xy.y > topView_->GetCount()) return false;
    const int32_t lineLen = static_cast<int32_t>(topView_->Strings(xy.y - 1).size());
    if (xy.x < 1 || xy.x > lineLen) return false;
    // Carry on from where the highlighter stands when it is still on this
    // line of this view, before the point.
    const bool canContinue = continueScan && highlighter_->CurrentLines() == topView_ &&
                             highlighter_->LineIndex() == xy.y - 1 && !highlighter_->GetEol() &&
                             highlighter_->GetTokenPos() + 1 <= xy.x;
    if (!canContinue) {
        highlighter_->SetCurrentLines(topView_);
        highlighter_->StartAtLine(xy.y - 1);
    }
    while (!highlighter_->GetEol()) {
        const char* text = nullptr;
        int32_t len = 0;
        highlighter_->GetTokenRef(text, len);
        const int32_t s = highlighter_->GetTokenPos() + 1;
        if (s <= xy.x && xy.x < s + len) {
            token.assign(text != nullptr ? text : "", static_cast<size_t>(std::max(len, 0)));
            tokenKind = highlighter_->GetTokenKind();
            start = s;
            attri = highlighter_->GetTokenAttribute();
            return true;
        }
        highlighter_->Next();
    }
    return false;
}

// The bounds are byte columns, the end exclusive. Equal bounds mean no word, as for a line out of
// range or a column outside a word.
void TCustomVorEdit::GetWordBoundsAt(TPoint xy, int32_t& startX, int32_t& endX) {
    startX = xy.x;
    endX = xy.x;
    if (xy.y < 1 || xy.y > topView_->GetCount()) return;
    const std::string line = topView_->Strings(xy.y - 1);
    if (!wordBreaker_->IsInWord(line, xy.x)) return;
    const int32_t s = wordBreaker_->PrevWordStart(line, xy.x, true);
    const int32_t e = wordBreaker_->NextWordEnd(line, xy.x, true);
    if (s > 0) startX = s;
    if (e > 0) endX = e;
}

std::string TCustomVorEdit::GetWordAt(TPoint xy) {
    int32_t startX = 0;
    int32_t endX = 0;
    GetWordBoundsAt(xy, startX, endX);
    // This also catches a line out of range, for which GetWordBoundsAt leaves both bounds equal,
    // before Strings is called with it.
    if (endX <= startX || startX < 1) return {};
    const std::string line = topView_->Strings(xy.y - 1);
    const auto from = static_cast<size_t>(startX - 1);
    if (from >= line.size()) return {};
    // On "foo bar" the bounds 5 and 8 give substr(4, 3), which is "bar".
    return line.substr(from, static_cast<size_t>(endX - startX));
}

// Works in byte columns but returns a physical position, and leaves the caret where it is. With a
// highlighter its tokens decide the end; without one, runs of identifier characters and blanks do.
TPoint TCustomVorEdit::TokenEndAtCaret() {
    TPoint p = caret_->LineBytePos();
    const int32_t lineCount = topView_->GetCount();
    if (p.y < 1 || p.y > lineCount) return caret_->LineCharPos();
    const TVorWordCharSet& white = wordBreaker_->WhiteChars();
    std::string line = topView_->Strings(p.y - 1);
    const auto isWhite = [&](int32_t x) {
        return x >= 1 && x <= static_cast<int32_t>(line.size()) &&
               white.test(static_cast<unsigned char>(line[static_cast<size_t>(x - 1)]));
    };
    // Beyond the line end: the first non-blank of the next line.
    const auto nextLine = [&]() -> bool {
        if (p.y >= lineCount) return false;
        ++p.y;
        line = topView_->Strings(p.y - 1);
        p.x = 1;
        while (p.x <= static_cast<int32_t>(line.size()) && isWhite(p.x)) ++p.x;
        if (p.x > static_cast<int32_t>(line.size())) p.x = 1;
        return true;
    };
    if (p.x > static_cast<int32_t>(line.size())) {
        if (nextLine()) return LogicalToPhysicalPos(p);
        return LogicalToPhysicalPos(p);
    }
    if (highlighter_ == nullptr) {
        const TVorWordCharSet& ident = wordBreaker_->IdentChars();
        const auto isIdent = [&](int32_t x) {
            return x >= 1 && x <= static_cast<int32_t>(line.size()) &&
                   ident.test(static_cast<unsigned char>(line[static_cast<size_t>(x - 1)]));
        };
        const int32_t caretPhysX = caret_->CharPos();
        if (isIdent(p.x))
            while (isIdent(p.x)) ++p.x;
        if (isWhite(p.x))
            while (isWhite(p.x)) ++p.x;
        // A character that is neither identifier nor blank leaves both loops idle, so one byte is
        // stepped over to make progress. On "ab  +c" column 1 goes to 5 and column 5 goes to 6.
        if (LogicalToPhysicalPos(p).x == caretPhysX) ++p.x;
        return LogicalToPhysicalPos(p);
    }
    highlighter_->SetCurrentLines(topView_);
    highlighter_->StartAtLine(p.y - 1);
    while (!highlighter_->GetEol()) {
        const char* text = nullptr;
        int32_t n = 0;
        highlighter_->GetTokenRef(text, n);
        const int32_t pos = highlighter_->GetTokenPos();
        // pos counts from 0 and p.x from 1: pos 4 with length 3 covers columns 5 to 7, and the
        // result is column 8.
        if (pos < p.x && p.x <= pos + n) {
            p.x = pos + n + 1;
            return LogicalToPhysicalPos(p);
        }
        highlighter_->Next();
    }
    nextLine();
    return LogicalToPhysicalPos(p);
}

}  // namespace vor
