#pragma once
// ASCII case folding for the highlighters' keyword and directive checks.
// Bytes outside 'A'..'Z' (UTF-8 sequences included) are left as they are.

#include <string_view>

namespace vor {

constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// True when text equals lowerWord (given in lower case) once its ASCII
// capitals are lowered.
constexpr bool MatchesLowerWord(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != lowerWord[i]) return false;
    return true;
}

}  // namespace vor
