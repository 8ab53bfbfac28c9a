#include "editor/utf8_case.h"

#include <QChar>

#include <array>
#include <cstring>

#include "base/range_error.h"
#include "base/utf8.h"
#include "text/encoding.h"

namespace vor {

namespace {

// The well-formed character at text[i] (its length, or 0 when the bytes
// there are not one).
size_t DecodeAt(std::string_view text, size_t i, char32_t& cp) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    return static_cast<size_t>(DecodeUtf8(p + i, p + text.size(), cp));
}

// Writes the UTF-8 form of cp into `to`; returns its length.
size_t EncodeTo(char32_t cp, char* to) {
    uint8_t bytes[4];
    const int n = EncodeUtf8(cp, bytes);
    std::memcpy(to, bytes, static_cast<size_t>(n));
    return static_cast<size_t>(n);
}

char32_t Checked(char32_t mapped, char32_t cp) {
    // Never produce a surrogate or a value outside Unicode.
    if (mapped > 0x10FFFF || (mapped >= 0xD800 && mapped <= 0xDFFF)) return cp;
    return mapped;
}

char32_t LowerOf(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    // The toolkit's table leaves U+0130 alone because its full lower case
    // has two code points; the simple mapping is 'i'.
    if (cp == 0x130) return 'i';
    return Checked(QChar::toLower(cp), cp);
}

char32_t UpperOf(char32_t cp) {
    if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    // Likewise the Greek letters with ypogegrammeni, whose full upper case
    // has two code points: their simple mapping is the letter with
    // prosgegrammeni.
    if ((cp >= 0x1F80 && cp <= 0x1F87) || (cp >= 0x1F90 && cp <= 0x1F97) || (cp >= 0x1FA0 && cp <= 0x1FA7))
        return cp + 8;
    if (cp == 0x1FB3 || cp == 0x1FC3 || cp == 0x1FF3) return cp + 9;
    return Checked(QChar::toUpper(cp), cp);
}

// Converts every character with Map; onChar(start, produced) is told where
// each character of the text starts and how many bytes it became.
template <class Map, class OnChar>
void ConvertEach(std::string_view text, std::string& out, Map map, OnChar onChar) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        size_t len = DecodeAt(text, i, cp);
        const size_t before = out.size();
        if (len == 0) {
            out += text[i];
            len = 1;
        } else {
            AppendUtf8(out, map(cp));
        }
        onChar(i, out.size() - before);
        i += len;
    }
}

// The whole text converted and appended to `out`, written through an index
// into a buffer that grows only when a character could overflow it (a
// converted character has at most four bytes); ASCII bytes go through a byte
// table, made once per mapping.
template <char32_t (*map)(char32_t)>
void ConvertInto(std::string_view text, std::string& out) {
    static const std::array<char, 128> table = [] {
        std::array<char, 128> t{};
        for (char32_t c = 0; c < 128; ++c) t[c] = static_cast<char>(map(c));
        return t;
    }();
    size_t o = out.size();
    out.resize(o + text.size() + 8);
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out[o++] = table[b];
            ++i;
            continue;
        }
        if (o + 4 > out.size()) out.resize(out.size() + out.size() / 2 + 8);
        char32_t cp = 0;
        const size_t len = DecodeAt(text, i, cp);
        if (len == 0) {
            out[o++] = text[i++];
            continue;
        }
        char encoded[4];
        const size_t produced = EncodeTo(map(cp), encoded);
        for (size_t k = 0; k < produced; ++k) out[o + k] = encoded[k];
        o += produced;
        i += len;
        // Room for the ASCII bytes that may follow: never fewer left than
        // the text has left.
        if (out.size() - o < n - i) out.resize(o + (n - i) + (n - i) / 8 + 8);
    }
    out.resize(o);
}

}  // namespace

bool IsAscii(std::string_view text) {
    // Eight bytes at a time; the high bit of any byte makes the word non-ASCII.
    size_t i = 0;
    uint64_t acc = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        acc |= w;
    }
    for (; i < text.size(); ++i) acc |= static_cast<unsigned char>(text[i]);
    return (acc & 0x8080808080808080ULL) == 0;
}

bool HasNonAsciiWithAsciiLowerCase(std::string_view text) {
    // U+0130 (lower case 'i') and U+212A KELVIN SIGN (lower case 'k').
    return text.find("\xC4\xB0") != std::string_view::npos || text.find("\xE2\x84\xAA") != std::string_view::npos;
}

std::string Utf8LowerCase(std::string_view text) {
    std::string out;
    ConvertInto<LowerOf>(text, out);
    return out;
}

std::string Utf8UpperCase(std::string_view text) {
    std::string out;
    ConvertInto<UpperOf>(text, out);
    return out;
}

void AppendUtf8LowerCase(std::string_view text, std::string& out) { ConvertInto<LowerOf>(text, out); }

void AppendUtf8UpperCase(std::string_view text, std::string& out) { ConvertInto<UpperOf>(text, out); }

void Utf8LowerCaseMapped(std::string_view text, std::string& out, std::vector<int32_t>& origin) {
    out.clear();
    origin.clear();
    out.reserve(text.size());
    origin.reserve(text.size() + 1);
    ConvertEach(text, out, LowerOf, [&](size_t start, size_t produced) {
        const int32_t s = CheckedNarrow<int32_t>(start);
        for (size_t k = 0; k < produced; ++k) origin.push_back(s);
    });
    origin.push_back(CheckedNarrow<int32_t>(text.size()));
}

}  // namespace vor
