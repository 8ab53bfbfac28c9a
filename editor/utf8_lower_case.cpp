#include "editor/utf8_lower_case.h"

#include <QChar>

#include <cstring>

#include "base/range_error.h"

namespace vor {

namespace {

// Decodes the well-formed sequence at text[i]; returns its length, or 0 when
// the bytes there are not one (overlong forms, surrogates and values beyond
// U+10FFFF are not well formed).
size_t DecodeAt(std::string_view text, size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t LowerOf(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    // The toolkit's table leaves U+0130 alone because its full lower case
    // has two code points; the simple mapping is 'i'.
    if (cp == 0x130) return 'i';
    const char32_t lower = QChar::toLower(cp);
    // Never produce a surrogate or a value outside Unicode.
    if (lower > 0x10FFFF || (lower >= 0xD800 && lower <= 0xDFFF)) return cp;
    return lower;
}

template <class OnChar>
void LowerEach(std::string_view text, std::string& out, OnChar onChar) {
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = 0;
        size_t len = DecodeAt(text, i, cp);
        const size_t before = out.size();
        if (len == 0) {
            out += text[i];
            len = 1;
        } else {
            Encode(LowerOf(cp), out);
        }
        onChar(i, out.size() - before);
        i += len;
    }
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

std::string Utf8LowerCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    LowerEach(text, out, [](size_t, size_t) {});
    return out;
}

void Utf8LowerCaseMapped(std::string_view text, std::string& out, std::vector<int32_t>& origin) {
    out.clear();
    origin.clear();
    out.reserve(text.size());
    origin.reserve(text.size() + 1);
    LowerEach(text, out, [&](size_t start, size_t produced) {
        const int32_t s = CheckedNarrow<int32_t>(start);
        for (size_t k = 0; k < produced; ++k) origin.push_back(s);
    });
    origin.push_back(CheckedNarrow<int32_t>(text.size()));
}

}  // namespace vor
