/*
 * Cuts UTF-8 text into one view per code point, decoding each sequence to reject wrong values. The
 * views point into the given text, which must outlive them; joined, they give it back whole.
 */
#include "platform/canvas.h"

namespace vor {

std::vector<std::string_view> SplitCharacters(std::string_view text) {
    std::vector<std::string_view> result;
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        uint32_t cp = 0;
        // C0 and C1 could only begin overlong forms, so two-byte values need no range check later.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2;
            cp = b0 & 0x1Fu;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3;
            cp = b0 & 0x0Fu;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4;
            cp = b0 & 0x07u;
        }
        bool valid = len > 1 && i + len <= text.size();
        for (size_t k = 1; valid && k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0u) != 0x80u) {
                valid = false;
            } else {
                // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
                cp = (cp << 6) | (b & 0x3Fu);
            }
        }
        // Overlong forms, surrogates and values above U+10FFFF are not
        // characters: their first byte stands alone.
        if (valid && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                      (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
            valid = false;
        }
        if (!valid) {
            // Only the first byte is consumed, so decoding resumes at the next one.
            len = 1;
        }
        result.push_back(text.substr(i, len));
        i += len;
    }
    return result;
}

}  // namespace vor
