#pragma once
// Encoding guess and conversion of whole texts. Document text is UTF-8 bytes
// that may hold NUL bytes and ill-formed sequences (from damaged files or
// files whose encoding is unknown); such bytes survive loading and an
// unchanged save.
//
// Encoding names are compared without regard to case:
// - "" , "utf8", "utf-8": UTF-8;
// - "utf8bom": UTF-8 with the byte-order mark EF BB BF;
// - "ucs2le", "ucs2be": two-byte units, read as UTF-16 (surrogate pairs
//   combine) and written with a byte-order mark so that the files read back;
// - "ansi", "cp1252", "windows-1252": our own Windows-1252 table, whose five
//   undefined bytes 81, 8D, 8F, 90 and 9D stand for U+0081, U+008D, U+008F,
//   U+0090 and U+009D so that every byte round-trips;
// - any other name goes to iconv, never with transliteration; a name iconv
//   does not know (or one with characters no encoding name has) leaves the
//   bytes unchanged.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vor {

// A character of the text that the target encoding cannot represent. Nothing
// was converted. Offset is the byte offset of the character in the UTF-8
// input; CodePoint the character. An ill-formed byte that the target cannot
// take (the two-byte encodings) is reported with IllFormed set and CodePoint
// 0xDC00 plus the byte's value.
class EEncodingLoss : public std::runtime_error {
public:
    EEncodingLoss(size_t offset, char32_t codePoint, bool illFormed, std::string_view encoding);

    size_t Offset;
    char32_t CodePoint;
    bool IllFormed;
};

// The encoding of file content: "" for empty content; "utf8bom", "ucs2le" or
// "ucs2be" by byte-order mark; the name after a leading "{%encoding " (up to
// "}" or the line end, when it is a plausible encoding name and the tag reads
// as itself in that encoding, which no two-byte encoding's tag does); "utf8"
// for valid UTF-8 (NUL bytes included); else "cp1252".
std::string GuessEncoding(std::string_view content);

// Bytes in encoding `from` to UTF-8, without a byte-order mark (a UTF-8
// mark goes for every UTF-8 name, a two-byte mark for its own byte order;
// bytes in an unknown encoding stay as they are). Never fails:
// a lone surrogate or odd final byte of two-byte text reads as U+FFFD; a byte
// sequence that iconv rejects is kept as it is (ill-formed bytes that an
// unchanged save writes back).
std::string ConvertEncodingToUTF8(std::string_view bytes, std::string_view from);

// UTF-8 text to `to`: "UTF8" as it is, "UTF8BOM" with EF BB BF in front,
// "UCS2LE"/"UCS2BE" as UTF-16 with byte-order mark, "ANSI" and code pages
// through their tables. Ill-formed bytes of the text go out byte for byte to
// every target that writes ASCII as single bytes. A character the target
// cannot represent (and an ill-formed byte for the other targets, such as
// UCS-2) throws EEncodingLoss, and so does one that would read back as
// another (an encoding that maps it one way only).
std::string ConvertEncodingFromUTF8(std::string_view utf8, std::string_view to);

// Where writing `text` (read from `bytes` in `encoding`) back in the same
// encoding would give other bytes than `bytes`: the offset of the first byte
// that would differ (bytes.size() when only more would follow), or nothing
// when every byte comes back. A text the encoding cannot write counts as
// differing where the conversion stops. Stateless encodings are checked piece
// by piece, so that the check needs little memory beyond the text.
std::optional<size_t> FirstChangedByte(std::string_view bytes, std::string_view text, std::string_view encoding);

// The conversion to `to` may be done piece by piece on a text cut after its
// line feeds: each piece converted on its own, less the byte-order mark
// that every piece but the first repeats, gives the whole text's
// conversion. True for UTF-8, our own tables and unknown names; false for
// the names that go to iconv, whose encodings may carry a state from one
// piece to the next or write a mark of their own.
bool ConvertsPiecewise(std::string_view to);

// The whole text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). NUL bytes are allowed.
bool IsValidUTF8(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace vor
