#pragma once
// Checks that hold for every registered highlighter, used by the property
// tests and by the fuzz entry (no test framework here: each check returns an
// empty text when it holds, else what went wrong).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "highlight/highlighter_base.h"
#include "text/edit_string_list.h"

namespace vor::test {

struct TScannedToken {
    int32_t Pos = 0;
    std::string Text;
    int32_t Kind = 0;
    // The attribute's stored name ("" for none), comparable across instances.
    std::string Attribute;
    friend bool operator==(const TScannedToken&, const TScannedToken&) = default;
};

struct TScannedLine {
    std::vector<TScannedToken> Tokens;
    // Where the line's scan ended (the position of its end token).
    int32_t EndPos = 0;
    friend bool operator==(const TScannedLine&, const TScannedLine&) = default;
};

std::string DescribeLine(const TScannedLine& line);

// A new highlighter of the class; the caller owns it.
std::unique_ptr<TVorCustomHighlighter> CreateHighlighter(const TVorHighlighterClassInfo& info);

// The token walk of line index of h's current lines (ranges scanned), with
// the per-line invariants checked: tokens start at 0, follow each other
// without gap, never two empty ones in a row, the walk ends at the line's
// end (a NUL byte inside the line is a token like any other byte), and the stored
// end state is one of the language's.
std::string WalkLine(TVorCustomHighlighter& h, TVorEditStrings& lines, int32_t index, TScannedLine& out);

// WalkLine over every line.
std::string CheckEveryLine(TVorCustomHighlighter& h, TVorEditStrings& lines, std::vector<TScannedLine>* out = nullptr);

// After edits of lines and h.ScanRanges(): the stored states equal those of
// a full rescan, and every line's tokens equal those of a fresh highlighter
// of the same class over a copy of the lines.
std::string CheckRescanEqualsFresh(TVorCustomHighlighter& h, TVorEditStringList& lines);

// The whole property run over one text: lines attached and scanned, every
// line checked, then `edits` random edits (pieces cut from pieceSource), each
// followed by the rescan and the comparison with a fresh scan.
std::string CheckLanguageOnText(const TVorHighlighterClassInfo& info, const std::vector<std::string>& lineTexts,
                                uint32_t seed, int edits, const std::string& pieceSource);

}  // namespace vor::test
