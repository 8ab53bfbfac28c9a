#pragma once
// The search engine: finds the next (or, backwards, the previous) occurrence
// of a search text inside a range of lines, as plain text (with or without
// case folding, whole words, patterns over several lines) or as a regular
// expression (single-line both ways, multi-line forwards), expands the
// replacement template of a regular-expression match, and offers the point
// arithmetic of the replace loop.
//
// Points are (x = byte column from 1, y = line from 1); FoundEnd is the point
// just after a match's last byte. A range includes its start and end points:
// a match may begin at the start and end at the end, never extend beyond.
//
// Results, forwards and backwards, come from one set of matches: forwards the
// leftmost, backwards the rightmost match (by start) that lies wholly inside
// the range; a regular expression sees the whole line (or, multi-line, the
// whole text) around the range, so a match never depends on where the range
// was cut, and a backward search finds exactly the match a forward search
// from that match's start finds.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/int_helpers.h"
#include "editor/regex_engine.h"
#include "model/word_breaker.h"

namespace vor {

class TVorEditStrings;

// A search the engine cannot carry out (backwards multi-line regular
// expressions).
class EVorSearchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How the last FindNextMatch ended.
enum class TVorSearchStatus : uint8_t {
    ssOk,     // it ran to its answer (found or not)
    ssLimit,  // a regular expression exhausted the engine's limits: reported as no match
};

class TVorEditSearch {
public:
    TVorEditSearch();
    virtual ~TVorEditSearch();
    TVorEditSearch(const TVorEditSearch&) = delete;
    TVorEditSearch& operator=(const TVorEditSearch&) = delete;

    const std::string& GetPattern() const { return pattern_; }
    void SetPattern(const std::string& value);
    bool GetSensitive() const { return sensitive_; }
    void SetSensitive(bool value);
    bool GetWhole() const { return whole_; }
    void SetWhole(bool value) { whole_ = value; }
    bool GetRegularExpressions() const { return regularExpressions_; }
    void SetRegularExpressions(bool value) { regularExpressions_ = value; }
    bool GetRegExprMultiLine() const { return regExprMultiLine_; }
    void SetRegExprMultiLine(bool value) { regExprMultiLine_ = value; }
    const std::string& GetReplacement() const { return replacement_; }
    void SetReplacement(const std::string& value) { replacement_ = value; }
    bool GetBackwards() const { return backwards_; }
    void SetBackwards(bool value) { backwards_ = value; }
    // The replacement expanded for the last regular-expression match inside
    // a range.
    const std::string& GetRegExprReplace() const { return regExprReplace_; }

    // Word characters for whole-word searches; by default A-Z, a-z and 0-9.
    const TVorWordCharSet& GetIdentChars() const { return identChars_; }
    void SetIdentChars(const TVorWordCharSet& value) { identChars_ = value; }
    void ResetIdentChars();
    static TVorWordCharSet DefaultIdentChars();

    // Searches `lines` from aStart to aEnd in the direction of Backwards.
    // True with the match's bounds; false when there is none (outputs then
    // unchanged). With supportUnicodeCase and not Sensitive, plain text is
    // compared lower-cased by Unicode rules. Throws EVorRegExprError for a
    // pattern that does not compile and EVorSearchError for a backwards
    // multi-line regular expression. A regular expression that exhausts the
    // engine's limits answers false with status ssLimit.
    bool FindNextMatch(TVorEditStrings& lines, TPoint aStart, TPoint aEnd, TPoint& foundStart, TPoint& foundEnd,
                       bool supportUnicodeCase = false);

    TVorSearchStatus GetLastStatus() const { return lastStatus_; }
    // A sentence for the user about the last status ("" for ssOk).
    std::string GetLastStatusText() const;

    // Whether a match of matchLen bytes at byte offset matchStart of `text`
    // stands alone: neither the byte before it nor the byte after it is a word
    // character (bytes outside the text count as non-word).
    virtual bool IsWholeWordAt(std::string_view text, int32_t matchStart, int32_t matchLen) const;

    // The regular-expression engine (for its limits in tests).
    TVorRegExpr& RegExpr() { return regExpr_; }

private:
    struct TRange;
    struct TLineBuf;
    bool IsWordByte(unsigned char b) const { return identChars_.test(b); }
    bool WordStartOk(std::string_view text, int32_t start) const;
    bool WordEndOk(std::string_view text, int32_t end) const;
    // Plain single-line search in one line: [lo, hi] bounds of start and end.
    bool FindPlainInLine(TLineBuf& buf, int32_t lo, int32_t hi, int32_t& matchStart, int32_t& matchEnd);
    bool FindPlainSingle(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe);
    bool FindPlainMulti(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe);
    bool MatchPlainMultiAt(TVorEditStrings& lines, const TRange& r, int32_t y, TPoint& fs, TPoint& fe);
    bool FindRegexSingle(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe);
    bool FindRegexInLine(std::string_view line, int32_t lo, int32_t hi, int32_t& matchStart, int32_t& matchEnd);
    bool FindRegexMulti(TVorEditStrings& lines, const TRange& r, TPoint& fs, TPoint& fe);
    void CompileRegex(bool multiLine);
    bool Limit();

    std::string pattern_;
    int32_t patternLength_ = 0;
    bool sensitive_ = false;
    bool whole_ = false;
    const uint8_t* caseTable_;
    TVorWordCharSet identChars_;
    TVorRegExpr regExpr_;
    bool regularExpressions_ = false;
    bool regExprMultiLine_ = false;
    std::string regExprReplace_;
    std::string replacement_;
    bool backwards_ = false;
    TVorSearchStatus lastStatus_ = TVorSearchStatus::ssOk;
    // Per search: the parts of the pattern between its line breaks, as
    // compared (lower-cased for Unicode folding).
    std::vector<std::string> parts_;
    bool unicodeFold_ = false;
    bool asciiParts_ = true;
    // Whether parts_ belong to the pattern (and unicodeFold_).
    bool partsReady_ = false;
    bool patternHasBreak_ = false;
    // The line being compared, kept between searches.
    std::unique_ptr<TLineBuf> lineBuf_;
    // The last pattern (and options) found to compile on its own.
    std::string checkedPattern_;
    uint32_t checkedOptions_ = 0;
};

// Where point p lies after foundStart..foundEnd was replaced by `replacement`.
TPoint AdjustPointAfterReplace(TPoint p, TPoint foundStart, TPoint foundEnd, std::string_view replacement);
// The same when the inserted text ended at newEnd (the point after it).
TPoint AdjustPointAfterReplaceTo(TPoint p, TPoint foundStart, TPoint foundEnd, TPoint newEnd);
// Line breaks in text: every CR and every LF, a CR LF or LF CR pair once.
int32_t CountLineBreaks(std::string_view text);
// Bytes after the last CR or LF (the whole length without one).
int32_t LengthOfLastLine(std::string_view text);

}  // namespace vor
