/*
 * Supplies the character map with its blocks, its code pages and the characters of each. Both
 * character lists hold one entry per code, empty where there is nothing to insert, because the
 * grid works out a cell's code from its position.
 */
#include "app/commands/character_sets.h"

#include <string>

#include "text/encoding.h"

namespace vor::app {

// Built on the first call and kept until the program ends, so references to its entries stay
// valid.
const std::vector<TUnicodeBlock>& UnicodeBlocks() {
    static const std::vector<TUnicodeBlock> blocks = {
#include "app/commands/unicode_blocks_table.inc"
    };
    return blocks;
}

namespace {

bool Insertable(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;  // control characters
    if (c >= 0xD800 && c <= 0xDFFF) return false;           // surrogates
    return c <= 0x10FFFF;
}

}  // namespace

QStringList BlockCharacters(const TUnicodeBlock& block) {
    QStringList characters;
    // A reversed range would wrap around in the unsigned subtraction below and ask for a huge
    // reservation.
    if (block.Last < block.First) return characters;
    characters.reserve(static_cast<qsizetype>(block.Last - block.First + 1));
    for (char32_t c = block.First; c <= block.Last; ++c)
        characters.append(Insertable(c) ? QString::fromUcs4(&c, 1) : QString());
    return characters;
}

const std::vector<TCodePage>& CodePages() {
    static const std::vector<TCodePage> pages = {
        {"cp1252", "1252 (Westeuropäisch)"},    {"CP1250", "1250 (Mitteleuropäisch)"},
        {"CP1251", "1251 (Kyrillisch)"},        {"CP1253", "1253 (Griechisch)"},
        {"CP1254", "1254 (Türkisch)"},          {"CP1255", "1255 (Hebräisch)"},
        {"CP1256", "1256 (Arabisch)"},          {"CP1257", "1257 (Baltisch)"},
        {"CP1258", "1258 (Vietnamesisch)"},     {"CP874", "874 (Thai)"},
        {"CP437", "437 (DOS Englisch)"},        {"CP850", "850 (DOS Westeuropäisch)"},
        {"ISO-8859-1", "ISO 8859-1 (Latin-1)"}, {"ISO-8859-2", "ISO 8859-2 (Latin-2)"},
        {"ISO-8859-5", "ISO 8859-5 (Kyrillisch)"}, {"ISO-8859-7", "ISO 8859-7 (Griechisch)"},
        {"ISO-8859-15", "ISO 8859-15 (Latin-9)"}, {"KOI8-R", "KOI8-R (Russisch)"},
    };
    return pages;
}

QStringList CodePageCharacters(const char* encodingName) {
    QStringList characters;
    // An int counter, since an 8-bit one could never exceed 0xFF and the loop would not end.
    for (int byte = kFirstAnsiChar; byte <= 0xFF; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        // A byte the code page does not define comes back unchanged (not
        // UTF-8 above 0x7F) or as one of the C1 controls: no character.
        const std::string utf8 = ConvertEncodingToUTF8(one, encodingName);
        QString text;
        // Below 0x80 an unchanged byte is a normal result: 0x41 stays "A". Only above that does it
        // mean undefined.
        if (IsValidUTF8(utf8) && !utf8.empty() && (byte < 0x80 || utf8 != one)) {
            text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            // An empty text yields 0 here and is dropped by the next test.
            const char32_t first = text.toUcs4().value(0);
            if (first < 0x20 || (first >= 0x7F && first < 0xA0) || first == 0xFFFD) text.clear();
        }
        // Appended even when empty; skipping it would shift all later codes.
        characters.append(text);
    }
    return characters;
}

}  // namespace vor::app
