#pragma once
// Language-neutral lower- and upper-casing of UTF-8 text, one code point to
// one code point (the simple case mapping). A converted character can have
// another byte length than the original (U+0130 has two bytes, its lower
// case 'i' one), so lower-casing can also report, for every byte of the
// result, where the character it belongs to starts in the original. Bytes
// that do not form a valid UTF-8 sequence are copied unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

// The lower-cased and the upper-cased text.
std::string Utf8LowerCase(std::string_view text);
std::string Utf8UpperCase(std::string_view text);
// The same appended to `out`.
void AppendUtf8LowerCase(std::string_view text, std::string& out);
void AppendUtf8UpperCase(std::string_view text, std::string& out);

// The lower-cased text in `out`; `origin` receives out.size() + 1 offsets:
// origin[i] is the original offset of the character that byte i of `out`
// belongs to, and origin[out.size()] is text.size().
void Utf8LowerCaseMapped(std::string_view text, std::string& out, std::vector<int32_t>& origin);

// Whether every byte is below 0x80.
bool IsAscii(std::string_view text);

// Whether the text holds a character that is not ASCII but whose lower case
// is (U+0130 and U+212A are the only ones): without one, an ASCII text
// matches the lowered text exactly where it matches the text itself
// without regard to ASCII case.
bool HasNonAsciiWithAsciiLowerCase(std::string_view text);

}  // namespace vor
