#pragma once
// Where words begin and end in a line, from three sets of byte values:
// word-break characters, white space, and the word characters that are all
// other bytes from 1 to 255 (so every byte of a UTF-8 letter belongs to
// words). The editor's word movement and word selection ask it.
//
// Positions are byte columns from 1 in the given line; length is the line's
// length in bytes. A search answers -1 when it finds nothing, and never a
// column beyond length + 1 (the position just after the line).

#include <bitset>
#include <cstdint>
#include <string_view>

#include "base/object.h"

namespace vor {

using TVorWordCharSet = std::bitset<256>;

class TVorWordBreaker : public TVorObject {
public:
    TVorWordBreaker() { Reset(); }

    // The four default sets.
    void Reset();

    const TVorWordCharSet& IdentChars() const { return identChars_; }
    const TVorWordCharSet& WhiteChars() const { return whiteChars_; }
    const TVorWordCharSet& WordBreakChars() const { return wordBreakChars_; }
    const TVorWordCharSet& WordChars() const { return wordChars_; }
    void SetIdentChars(const TVorWordCharSet& chars);
    // Word characters become every byte 1 to 255 that is neither a break nor
    // a white character.
    void SetWordBreakChars(const TVorWordCharSet& chars);

    // The defaults: digits, letters, underscore / TAB and space / the
    // printable ASCII punctuation without '#', '$' and '_'.
    static TVorWordCharSet DefaultIdentChars();
    static TVorWordCharSet DefaultWhiteChars();
    static TVorWordCharSet DefaultWordBreakChars();

    bool IsInWord(std::string_view line, int32_t x) const;
    bool IsAtWordStart(std::string_view line, int32_t x) const;
    bool IsAtWordEnd(std::string_view line, int32_t x) const;
    // With includeCurrent x stays where it is; without, it first moves one
    // step in the search's direction.
    int32_t NextWordStart(std::string_view line, int32_t x, bool includeCurrent = false) const;
    int32_t NextWordEnd(std::string_view line, int32_t x, bool includeCurrent = false) const;
    int32_t PrevWordStart(std::string_view line, int32_t x, bool includeCurrent = false) const;
    int32_t PrevWordEnd(std::string_view line, int32_t x, bool includeCurrent = false) const;
    // The end (next) or start (previous) of the run of word, break or white
    // characters at x. Here includeCurrent moves x one step back first.
    int32_t NextBoundary(std::string_view line, int32_t x, bool includeCurrent = false) const;
    int32_t PrevBoundary(std::string_view line, int32_t x, bool includeCurrent = false) const;

private:
    enum class TClass : uint8_t { Word, Break, White, Other };
    bool IsWord(std::string_view line, int64_t x) const;
    // The class of the character at x; positions outside the line count as
    // white space.
    TClass ClassAt(std::string_view line, int64_t x) const;

    TVorWordCharSet identChars_;
    TVorWordCharSet whiteChars_;
    TVorWordCharSet wordBreakChars_;
    TVorWordCharSet wordChars_;
};

}  // namespace vor
