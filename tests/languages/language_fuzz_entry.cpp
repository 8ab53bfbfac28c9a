/*
 * Turns raw bytes into a language, a list of lines, an edit seed and an extra text, then passes
 * them to CheckLanguageOnText and returns its message unchanged.
 */
#include "tests/languages/language_fuzz_entry.h"

#include <string>
#include <vector>

#include "highlight/highlighter_base.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_checks.h"

namespace vor::test {

std::string CheckLanguageFuzzInput(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    RegisterLanguageHighlighters();
    const TVorHighlighterList& list = HighlighterList();
    if (list.Count() == 0) return "no highlighter is registered";
    // The modulo keeps every byte in range, so the language an input reaches depends on how many
    // are registered.
    const TVorHighlighterClassInfo* info = list[static_cast<int32_t>(data[0] % static_cast<uint32_t>(list.Count()))];
    if (!info->Create) return {};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> lines;
    size_t from = 0;
    // A trailing LF adds an empty last line: "a\n" gives "a" and "".
    for (;;) {
        const size_t lf = text.find('\n', from);
        lines.push_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    return CheckLanguageOnText(*info, lines, seed, 4, text);
}

}  // namespace vor::test
