#include "editor/edit_search.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/range_error.h"
#include "editor/utf8_case.h"
#include "text/edit_strings.h"
#include "text/logical_physical_convertor.h"

namespace vor {

namespace {

struct TCaseTables {
    uint8_t identity[256];
    uint8_t upper[256];
    TCaseTables() {
        for (int b = 0; b < 256; ++b) {
            identity[b] = static_cast<uint8_t>(b);
            upper[b] = static_cast<uint8_t>((b >= 'a' && b <= 'z') ? b - 32 : b);
        }
    }
};

int32_t Len32(std::string_view s) { return CheckedNarrow<int32_t>(s.size()); }

// Built when the unit is initialised, before any engine exists.
const TCaseTables kCaseTables;

constexpr const char* kBackwardsMultiLineRegex =
    "not implemented yet: searching backwards multiple lines with regular expressions";

// The text of line `index` (0-based) without copying; valid until the next
// line access through `lines`.
std::string_view LineAt(TVorEditStrings& lines, int32_t index) {
    int32_t len = 0;
    const char* p = lines.GetPChar(index, len);
    if (p == nullptr || len <= 0) return {};
    return {p, static_cast<size_t>(len)};
}

int32_t LineLength(TVorEditStrings& lines, int32_t index) { return Len32(LineAt(lines, index)); }

// The pattern cut at its line breaks; CR LF, a lone CR and a lone LF each
// end one part (as pasting the pattern would break its lines).
std::vector<std::string> SplitParts(std::string_view pattern) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        size_t e = pos;
        while (e < pattern.size() && pattern[e] != '\r' && pattern[e] != '\n') ++e;
        parts.emplace_back(pattern.substr(pos, e - pos));
        if (e >= pattern.size()) break;
        if (pattern[e] == '\r') ++e;
        if (e < pattern.size() && pattern[e] == '\n') ++e;
        pos = e;
    }
    return parts;
}

bool EqualThrough(const uint8_t* table, const char* a, const char* b, size_t n) {
    if (n == 0) return true;
    if (table == kCaseTables.identity) return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (table[static_cast<unsigned char>(a[i])] != table[static_cast<unsigned char>(b[i])]) return false;
    return true;
}

}  // namespace

// The range of one search, normalised: start <= end, both inside the text.
struct TVorEditSearch::TRange {
    TPoint start;
    TPoint end;
    int32_t count = 0;
};

// One line as compared: the original bytes, or with Unicode folding (and a
// line that is not pure ASCII) its lower-cased form with a map back to the
// original offsets.
struct TVorEditSearch::TLineBuf {
    std::string_view raw;
    std::string_view text;
    std::string lowered;
    std::vector<int32_t> origin;
    bool mapped = false;
    // The line `lowered` was made of: the next matches of a search are
    // mostly in the same line, which is then not lowered again.
    std::string loweredFrom;
    bool haveLowered = false;

    // With Unicode folding, a pattern that is ASCII when lowered matches a
    // line compared as it is, without regard to ASCII case, unless the line
    // holds a character that is not ASCII but has an ASCII lower case; any
    // other pattern so only a line that is ASCII.
    void Set(std::string_view line, bool unicodeFold, bool asciiPattern) {
        raw = line;
        mapped = unicodeFold && (asciiPattern ? HasNonAsciiWithAsciiLowerCase(line) : !IsAscii(line));
        if (!mapped) {
            text = line;
            return;
        }
        if (!haveLowered || loweredFrom != line) {
            Utf8LowerCaseMapped(line, lowered, origin);
            loweredFrom.assign(line);
            haveLowered = true;
        }
        text = lowered;
    }
    int32_t Size() const { return Len32(text); }
    // Original offset of compared offset i (0..Size()).
    int32_t Orig(int32_t i) const { return mapped ? origin[static_cast<size_t>(i)] : i; }
    // Whether compared offset i lies on a character boundary of the compared
    // text (a match must begin and end on one).
    bool AtBoundary(int32_t i) const {
        if (!mapped || i <= 0 || i >= Size()) return true;
        return origin[static_cast<size_t>(i)] != origin[static_cast<size_t>(i) - 1];
    }
    // The first compared offset whose original offset is >= o.
    int32_t FirstAtOrAfter(int32_t o) const {
        if (!mapped) return o;
        return static_cast<int32_t>(std::lower_bound(origin.begin(), origin.end(), o) - origin.begin());
    }
    // The last compared offset whose original offset is <= o.
    int32_t LastAtOrBefore(int32_t o) const {
        if (!mapped) return o;
        return static_cast<int32_t>(std::upper_bound(origin.begin(), origin.end(), o) - origin.begin()) - 1;
    }
};

TVorEditSearch::TVorEditSearch()
    : caseTable_(kCaseTables.upper), identChars_(DefaultIdentChars()), lineBuf_(std::make_unique<TLineBuf>()) {}

TVorEditSearch::~TVorEditSearch() = default;

TVorWordCharSet TVorEditSearch::DefaultIdentChars() {
    TVorWordCharSet s;
    for (int b = 0; b < 256; ++b) {
        const bool word = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
        if (word) s.set(static_cast<size_t>(b));
    }
    return s;
}

void TVorEditSearch::ResetIdentChars() { identChars_ = DefaultIdentChars(); }

void TVorEditSearch::SetPattern(const std::string& value) {
    if (value == pattern_) return;
    pattern_ = value;
    patternLength_ = CheckedNarrow<int32_t>(value.size());
    patternHasBreak_ = value.find_first_of("\r\n") != std::string::npos;
    partsReady_ = false;
}

void TVorEditSearch::SetSensitive(bool value) {
    if (value == sensitive_) return;
    sensitive_ = value;
    caseTable_ = value ? kCaseTables.identity : kCaseTables.upper;
}

std::string TVorEditSearch::GetLastStatusText() const {
    switch (lastStatus_) {
        case TVorSearchStatus::ssOk:
            return {};
        case TVorSearchStatus::ssLimit:
            return "Die Suche wurde abgebrochen: der reguläre Ausdruck ist zu aufwendig.";
    }
    return {};
}

bool TVorEditSearch::IsWholeWordAt(std::string_view text, int32_t matchStart, int32_t matchLen) const {
    return WordStartOk(text, matchStart) && WordEndOk(text, matchStart + matchLen);
}

bool TVorEditSearch::WordStartOk(std::string_view text, int32_t start) const {
    if (start <= 0 || start > Len32(text)) return true;
    return !IsWordByte(static_cast<unsigned char>(text[static_cast<size_t>(start) - 1]));
}

bool TVorEditSearch::WordEndOk(std::string_view text, int32_t end) const {
    if (end < 0 || end >= Len32(text)) return true;
    return !IsWordByte(static_cast<unsigned char>(text[static_cast<size_t>(end)]));
}

bool TVorEditSearch::Limit() {
    lastStatus_ = TVorSearchStatus::ssLimit;
    return false;
}

bool TVorEditSearch::FindNextMatch(TVorEditStrings& lines, TPoint aStart, TPoint aEnd, TPoint& foundStart,
                                   TPoint& foundEnd, bool supportUnicodeCase) {
    lastStatus_ = TVorSearchStatus::ssOk;
    if (pattern_.empty()) return false;
    const int32_t count = lines.GetCount();
    if (count <= 0) return false;

    // The bounds, inside the text. A start or end past a line's end stands at
    // that end; nothing moves to the next line, so a match that begins at a
    // line's end (a pattern starting with a line break) is found there.
    TRange r;
    r.count = count;
    TPoint start = aStart;
    if (start.y < 1) {
        start = TPoint{1, 1};
    } else if (start.y > count) {
        return false;
    } else {
        start.x = IntClamp(start.x, 1, LineLength(lines, start.y - 1) + 1);
    }
    TPoint end = aEnd;
    if (ComparePoints(start, end) < 0) {  // the end lies before the start
        end = start;
    } else if (end.y > count) {
        end = TPoint{LineLength(lines, count - 1) + 1, count};
    } else {
        end.x = IntClamp(end.x, 1, LineLength(lines, end.y - 1) + 1);
    }
    r.start = start;
    r.end = end;

    const bool multiLine = patternHasBreak_ || (regularExpressions_ && regExprMultiLine_);

    TPoint fs;
    TPoint fe;
    bool found = false;
    if (regularExpressions_) {
        if (multiLine && backwards_) throw EVorSearchError(kBackwardsMultiLineRegex);
        CompileRegex(multiLine);
        found = multiLine ? FindRegexMulti(lines, r, fs, fe) : FindRegexSingle(lines, r, fs, fe);
    } else {
        const bool unicodeFold = supportUnicodeCase && !sensitive_;
        if (!partsReady_ || unicodeFold != unicodeFold_) {
            unicodeFold_ = unicodeFold;
            parts_ = SplitParts(pattern_);
            if (unicodeFold_)
                for (std::string& part : parts_) part = Utf8LowerCase(part);
            asciiParts_ = std::all_of(parts_.begin(), parts_.end(), [](const std::string& p) { return IsAscii(p); });
            partsReady_ = true;
        }
        found = parts_.size() == 1 ? FindPlainSingle(lines, r, fs, fe) : FindPlainMulti(lines, r, fs, fe);
    }
    if (found) {
        foundStart = fs;
        foundEnd = fe;
    }
    return found;
}

// --- plain text ------------------------------------------------------------------------

bool TVorEditSearch::FindPlainInLine(TLineBuf& buf, int32_t lo, int32_t hi, int32_t& matchStart,
                                     int32_t& matchEnd) {
    const std::string& part = parts_[0];
    const int32_t len = Len32(part);
    const std::string_view text = buf.text;
    // Bounds in the compared text: starts from cLo, ends up to cHi.
    const int32_t cLo = buf.FirstAtOrAfter(lo);
    const int32_t cHi = buf.LastAtOrBefore(hi);
    if (cHi - cLo < len) return false;
    const uint8_t* table = buf.mapped ? kCaseTables.identity : caseTable_;

    auto accept = [&](int32_t x) {
        if (!buf.AtBoundary(x) || !buf.AtBoundary(x + len)) return false;
        const int32_t s = buf.Orig(x);
        const int32_t e = buf.Orig(x + len);
        if (whole_ && !IsWholeWordAt(buf.raw, s, e - s)) return false;
        matchStart = s;
        matchEnd = e;
        return true;
    };

    const char* data = text.data();
    if (!backwards_) {
        const bool exact = table == kCaseTables.identity;
        const int32_t last = cHi - len;  // the last candidate start
        int32_t x = cLo;
#if defined(__SSE2__)
        // Sixteen candidates at a time: those whose first and last bytes both
        // fit (in either case, when folding) are compared whole.
        if (len >= 2) {
            auto otherCase = [&](char c) {
                const auto u = static_cast<unsigned char>(c);
                if (exact) return c;
                if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
                if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
                return c;
            };
            const char firstChar = part[0];
            const char lastChar = part[static_cast<size_t>(len) - 1];
            const __m128i first0 = _mm_set1_epi8(firstChar);
            const __m128i first1 = _mm_set1_epi8(otherCase(firstChar));
            const __m128i last0 = _mm_set1_epi8(lastChar);
            const __m128i last1 = _mm_set1_epi8(otherCase(lastChar));
            auto block = [&](int32_t at, int32_t from) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + len - 1));
                const __m128i firstFits = _mm_or_si128(_mm_cmpeq_epi8(a, first0), _mm_cmpeq_epi8(a, first1));
                const __m128i lastFits = _mm_or_si128(_mm_cmpeq_epi8(b, last0), _mm_cmpeq_epi8(b, last1));
                auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(firstFits, lastFits)));
                while (mask != 0) {
                    const int32_t c = at + __builtin_ctz(mask);
                    mask &= mask - 1;
                    if (c < from) continue;
                    if (EqualThrough(table, data + c + 1, part.data() + 1, part.size() - 2) && accept(c))
                        return true;
                }
                return false;
            };
            for (; x + 15 <= last; x += 16)
                if (block(x, x)) return true;
            // The rest in one block that overlaps the ones before.
            if (x <= last && last - 15 >= cLo) return block(last - 15, x);
        }
#endif
        const uint8_t first = table[static_cast<unsigned char>(part[0])];
        for (; x <= last; ++x) {
            if (table[static_cast<unsigned char>(data[x])] != first) continue;
            if (EqualThrough(table, data + x + 1, part.data() + 1, part.size() - 1) && accept(x)) return true;
        }
        return false;
    }
    const uint8_t first = table[static_cast<unsigned char>(part[0])];
    for (int32_t x = cHi - len; x >= cLo; --x) {
        if (table[static_cast<unsigned char>(data[x])] != first) continue;
        if (EqualThrough(table, data + x + 1, part.data() + 1, part.size() - 1) && accept(x)) return true;
    }
    return false;
}

bool TVorEditSearch::FindPlainSingle(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe) {
    TLineBuf& buf = *lineBuf_;
    const int32_t step = backwards_ ? -1 : 1;
    for (int32_t y = backwards_ ? r.end.y : r.start.y; y >= r.start.y && y <= r.end.y; y += step) {
        buf.Set(LineAt(lines, y - 1), unicodeFold_, asciiParts_);
        const int32_t lo = y == r.start.y ? r.start.x - 1 : 0;
        const int32_t hi = y == r.end.y ? r.end.x - 1 : Len32(buf.raw);
        int32_t s = 0;
        int32_t e = 0;
        if (FindPlainInLine(buf, lo, hi, s, e)) {
            fs = TPoint{s + 1, y};
            fe = TPoint{e + 1, y};
            return true;
        }
    }
    return false;
}

bool TVorEditSearch::FindPlainMulti(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe) {
    // A match that starts on line y ends on line y + k.
    const int32_t k = static_cast<int32_t>(parts_.size()) - 1;
    const int32_t firstY = r.start.y;
    const int32_t lastY = r.end.y - k;
    if (lastY < firstY) return false;
    const int32_t step = backwards_ ? -1 : 1;
    for (int32_t y = backwards_ ? lastY : firstY; y >= firstY && y <= lastY; y += step)
        if (MatchPlainMultiAt(lines, r, y, fs, fe)) return true;
    return false;
}

bool TVorEditSearch::MatchPlainMultiAt(TVorEditStrings& lines, const TRange& r, int32_t y, TPoint& fs,
                                       TPoint& fe) {
    const int32_t k = static_cast<int32_t>(parts_.size()) - 1;
    if (y + k > r.count || y + k > r.end.y) return false;
    TLineBuf& buf = *lineBuf_;
    // The first part ends the start line.
    buf.Set(LineAt(lines, y - 1), unicodeFold_, asciiParts_);
    const uint8_t* table = buf.mapped ? kCaseTables.identity : caseTable_;
    const std::string& first = parts_[0];
    const int32_t firstLen = Len32(first);
    if (firstLen > buf.Size()) return false;
    const int32_t x = buf.Size() - firstLen;
    if (!buf.AtBoundary(x) || !EqualThrough(table, buf.text.data() + x, first.data(), first.size())) return false;
    const int32_t start = buf.Orig(x);
    if (y == r.start.y && start < r.start.x - 1) return false;
    if (whole_ && !WordStartOk(buf.raw, start)) return false;
    // Whole lines between, then the last part begins the end line.
    for (int32_t i = 1; i <= k; ++i) {
        const int32_t line = y + i;
        buf.Set(LineAt(lines, line - 1), unicodeFold_, asciiParts_);
        table = buf.mapped ? kCaseTables.identity : caseTable_;
        const std::string& part = parts_[static_cast<size_t>(i)];
        const int32_t len = Len32(part);
        if (i < k) {
            if (len != buf.Size() || !EqualThrough(table, buf.text.data(), part.data(), part.size())) return false;
            continue;
        }
        if (len > buf.Size() || !buf.AtBoundary(len) ||
            !EqualThrough(table, buf.text.data(), part.data(), part.size()))
            return false;
        const int32_t endOffset = buf.Orig(len);
        if (line == r.end.y && endOffset > r.end.x - 1) return false;
        if (whole_ && !WordEndOk(buf.raw, endOffset)) return false;
        fs = TPoint{start + 1, y};
        fe = TPoint{endOffset + 1, line};
        return true;
    }
    return false;
}

// --- regular expressions ------------------------------------------------------------

void TVorEditSearch::CompileRegex(bool multiLine) {
    uint32_t options = 0;
    if (!sensitive_) options |= reoCaseless;
    if (multiLine) options |= reoMultiLine;
    if (!whole_) {
        regExpr_.Compile(pattern_, options);
        return;
    }
    // The pattern must stand on its own before it is wrapped: "a)|(b" would
    // otherwise compile wrapped with another meaning.
    const std::string wrapped = "\\b(?:" + pattern_ + ")\\b";
    if (checkedPattern_ != pattern_ || checkedOptions_ != options) {
        TVorRegExpr probe;
        probe.Compile(pattern_, options);
        checkedPattern_ = pattern_;
        checkedOptions_ = options;
    }
    regExpr_.Compile(wrapped, options);
}

bool TVorEditSearch::FindRegexInLine(std::string_view line, int32_t lo, int32_t hi, int32_t& matchStart,
                                     int32_t& matchEnd) {
    const auto n = static_cast<size_t>(line.size());
    const auto uHi = static_cast<size_t>(hi);
    if (!backwards_) {
        // The leftmost start whose match ends inside the range; a match that
        // runs past the end does not hide a later one that fits.
        size_t pos = static_cast<size_t>(lo);
        while (pos <= uHi) {
            const TVorRegExprResult rc = regExpr_.Match(line, pos, uHi);
            if (rc == TVorRegExprResult::rrLimit) return Limit();
            if (rc != TVorRegExprResult::rrMatch) return false;
            const size_t ms = regExpr_.MatchStart();
            const size_t me = regExpr_.MatchEnd();
            if (me <= uHi) {
                matchStart = static_cast<int32_t>(ms);
                matchEnd = static_cast<int32_t>(me);
                return true;
            }
            if (ms >= n) return false;
            pos = ms + static_cast<size_t>(Utf8CharLenAt(line, ms));
        }
        return false;
    }
    // Backwards: the rightmost start whose match ends inside the range. The
    // starts are enumerated block by block from the right (each run may not
    // start beyond its block), so the work stays near the end point.
    size_t blockHi = uHi;
    size_t width = 256;
    const auto uLo = static_cast<size_t>(lo);
    size_t blockLo = blockHi > uLo + width ? blockHi - width : uLo;
    while (true) {
        bool have = false;
        size_t bestStart = 0;
        size_t pos = blockLo;
        while (pos <= blockHi) {
            const TVorRegExprResult rc = regExpr_.Match(line, pos, blockHi);
            if (rc == TVorRegExprResult::rrLimit) return Limit();
            if (rc != TVorRegExprResult::rrMatch) break;
            const size_t ms = regExpr_.MatchStart();
            if (ms > blockHi) break;
            if (regExpr_.MatchEnd() <= uHi) {
                have = true;
                bestStart = ms;
            }
            if (ms >= n) break;
            pos = ms + static_cast<size_t>(Utf8CharLenAt(line, ms));
        }
        if (have) {
            // Run it once more so that the engine holds that match.
            const TVorRegExprResult rc = regExpr_.Match(line, bestStart, bestStart);
            if (rc == TVorRegExprResult::rrLimit) return Limit();
            if (rc != TVorRegExprResult::rrMatch || regExpr_.MatchStart() != bestStart)
                throw std::logic_error("regular expression: match not reproduced");
            matchStart = static_cast<int32_t>(bestStart);
            matchEnd = static_cast<int32_t>(regExpr_.MatchEnd());
            return true;
        }
        if (blockLo <= uLo) return false;
        blockHi = blockLo - 1;
        width *= 2;
        blockLo = blockHi > uLo + width ? blockHi - width : uLo;
    }
}

bool TVorEditSearch::FindRegexSingle(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe) {
    const int32_t step = backwards_ ? -1 : 1;
    for (int32_t y = backwards_ ? r.end.y : r.start.y; y >= r.start.y && y <= r.end.y; y += step) {
        const std::string_view line = LineAt(lines, y - 1);
        const int32_t lo = y == r.start.y ? r.start.x - 1 : 0;
        const int32_t hi = y == r.end.y ? r.end.x - 1 : Len32(line);
        int32_t s = 0;
        int32_t e = 0;
        if (FindRegexInLine(line, lo, hi, s, e)) {
            regExprReplace_ = regExpr_.Expand(replacement_);
            fs = TPoint{s + 1, y};
            fe = TPoint{e + 1, y};
            return true;
        }
        if (lastStatus_ != TVorSearchStatus::ssOk) return false;
    }
    return false;
}

namespace {

// A stretch of lines joined by CR LF (none after the text's last line), with
// where each line starts. It begins one line before the search's start line
// when there is one, so that look-behinds see across that break.
struct TTextWindow {
    std::string text;
    std::vector<size_t> starts;  // offset of each line in text
    int32_t first = 0;           // 0-based index of the window's first line
    int32_t count = 0;           // lines in the text

    int32_t Last() const { return first + static_cast<int32_t>(starts.size()) - 1; }
    bool AtTextEnd() const { return Last() >= count - 1; }

    void Append(TVorEditStrings& lines, int32_t index) {
        starts.push_back(text.size());
        text += LineAt(lines, index);
        if (index < count - 1) text += "\r\n";
    }
    // Appends lines until at least `bytes` more bytes were added or the text
    // ends.
    void Grow(TVorEditStrings& lines, size_t bytes) {
        const size_t target = text.size() + bytes;
        do {
            if (AtTextEnd()) return;
            Append(lines, Last() + 1);
        } while (text.size() < target);
    }
    void Reset(TVorEditStrings& lines, int32_t firstIndex, int32_t lineCount, size_t bytes) {
        text.clear();
        starts.clear();
        first = firstIndex;
        count = lineCount;
        Append(lines, firstIndex);
        Grow(lines, bytes);
    }
    size_t LineEndOffset(size_t i) const {
        const size_t next = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const int32_t index = first + static_cast<int32_t>(i);
        return index < count - 1 ? next - 2 : next;
    }
    // Offset of point p (whose line lies in the window).
    size_t OffsetOf(TPoint p) const {
        const auto i = static_cast<size_t>(p.y - 1 - first);
        return starts[i] + static_cast<size_t>(p.x - 1);
    }
    // Point of offset o; an offset inside or after a line's break is the
    // next line's start.
    TPoint PointOf(size_t o) const {
        const auto it = std::upper_bound(starts.begin(), starts.end(), o);
        const auto i = static_cast<size_t>(it - starts.begin()) - 1;
        const int32_t y = first + static_cast<int32_t>(i) + 1;
        if (o <= LineEndOffset(i)) return TPoint{static_cast<int32_t>(o - starts[i]) + 1, y};
        return TPoint{1, y + 1};
    }
};

constexpr size_t kWindowStart = 4096;
constexpr size_t kWindowSlideMax = 1 << 20;

}  // namespace

bool TVorEditSearch::FindRegexMulti(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe) {
    TTextWindow w;
    const int32_t startIndex = r.start.y - 1;
    w.Reset(lines, std::max(0, startIndex - 1), r.count, kWindowStart);
    while (w.Last() < startIndex) w.Append(lines, w.Last() + 1);
    size_t pos = w.OffsetOf(r.start);
    size_t slide = kWindowStart;
    while (true) {
        const bool endInWindow = r.end.y - 1 <= w.Last();
        const size_t endOffset = endInWindow ? w.OffsetOf(r.end) : std::string::npos;
        const TVorRegExprResult rc = regExpr_.Match(w.text, pos, endOffset, !w.AtTextEnd());
        if (rc == TVorRegExprResult::rrLimit) return Limit();
        if (rc == TVorRegExprResult::rrMatch) {
            const size_t ms = regExpr_.MatchStart();
            const size_t me = regExpr_.MatchEnd();
            if (!endInWindow || me <= endOffset) {
                regExprReplace_ = regExpr_.Expand(replacement_);
                fs = w.PointOf(ms);
                fe = w.PointOf(me);
                return true;
            }
            // It runs past the end: a later start may still fit.
            if (ms >= endOffset || ms >= w.text.size()) return false;
            pos = ms + static_cast<size_t>(Utf8CharLenAt(w.text, ms));
            continue;
        }
        if (rc == TVorRegExprResult::rrPartial) {
            // The match needs text beyond the window: take in more lines.
            const size_t ps = regExpr_.MatchStart();
            if (endInWindow && ps > endOffset) return false;
            pos = std::max(pos, std::min(ps, w.text.size()));
            w.Grow(lines, std::max(w.text.size(), kWindowStart));
            continue;
        }
        // No match starts in the window: go on after it.
        if (w.AtTextEnd() || endInWindow) return false;
        const int32_t next = w.Last() + 1;
        slide = std::min(slide * 2, kWindowSlideMax);
        w.Reset(lines, next - 1, r.count, slide);
        while (w.Last() < next) w.Append(lines, w.Last() + 1);
        pos = w.starts[1];
    }
}

// --- point arithmetic ---------------------------------------------------------------

int32_t CountLineBreaks(std::string_view text) {
    int32_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') continue;
        ++n;
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    }
    return n;
}

int32_t LengthOfLastLine(std::string_view text) {
    const size_t p = text.find_last_of("\r\n");
    if (p == std::string_view::npos) return Len32(text);
    return Len32(text.substr(p + 1));
}

TPoint AdjustPointAfterReplaceTo(TPoint p, TPoint foundStart, TPoint foundEnd, TPoint newEnd) {
    if (p.y > foundEnd.y) return TPoint{p.x, p.y + newEnd.y - foundEnd.y};
    if (p.y < foundEnd.y || p.x < foundEnd.x) return p;
    (void)foundStart;
    return TPoint{p.x - foundEnd.x + newEnd.x, newEnd.y};
}

TPoint AdjustPointAfterReplace(TPoint p, TPoint foundStart, TPoint foundEnd, std::string_view replacement) {
    const int32_t breaks = CountLineBreaks(replacement);
    TPoint newEnd;
    if (breaks > 0)
        newEnd = TPoint{LengthOfLastLine(replacement) + 1, foundStart.y + breaks};
    else
        newEnd = TPoint{foundStart.x + Len32(replacement), foundStart.y};
    return AdjustPointAfterReplaceTo(p, foundStart, foundEnd, newEnd);
}

}  // namespace vor
