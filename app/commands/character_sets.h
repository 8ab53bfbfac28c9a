#pragma once
// What the character map shows: the Unicode blocks (a table generated from
// the Unicode data and checked in) and the characters of single-byte code
// pages, Windows-1252 from our own table and the others through iconv.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vor::app {

struct TUnicodeBlock {
    char32_t First;
    char32_t Last;
    const char* Name;  // the English block name of the Unicode data
};

// Every block, in code-point order.
const std::vector<TUnicodeBlock>& UnicodeBlocks();

// The characters of a block, one entry per code point from First to Last;
// an entry is empty where there is no character to insert (surrogates,
// control characters).
QStringList BlockCharacters(const TUnicodeBlock& block);

struct TCodePage {
    const char* Name;     // the encoding name the conversion takes
    const char* Caption;  // what the list shows
};

// The code pages of the ANSI page; Windows-1252 first.
const std::vector<TCodePage>& CodePages();

// The characters of the bytes 0x20 to 0xFF of a code page (224 entries);
// an entry is empty where the byte is no character of that code page.
QStringList CodePageCharacters(const char* encodingName);

// First byte shown on the ANSI page.
inline constexpr int kFirstAnsiChar = 0x20;

}  // namespace vor::app
