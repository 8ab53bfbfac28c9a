#pragma once
// Generated benchmark inputs, one per language, and the scan benchmark that
// runs on each. A language's input file registers a source template with a
// TBenchInputRegistrar; "{N}" in the template becomes a running number, so
// the generated text is the template repeated with fresh names until it
// reaches the size asked for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/highlighter_base.h"
#include "text/edit_string_list.h"

namespace vor::bench {

struct TLanguageInput {
    // The highlighter's language name.
    std::string Language;
    std::function<std::string(size_t bytes)> Generate;
};

// Every registered input, in the order of registration.
const std::vector<TLanguageInput>& LanguageInputs();
// The input of a language, or nullptr.
const TLanguageInput* FindLanguageInput(std::string_view language);

// The template repeated, "{N}" numbered, until the text holds at least
// bytes bytes (whole repetitions).
std::string RepeatTemplate(std::string_view sourceTemplate, size_t bytes);

// Registers the input and the scan benchmark of the language.
struct TBenchInputRegistrar {
    TBenchInputRegistrar(std::string language, std::function<std::string(size_t)> generate);
    TBenchInputRegistrar(std::string language, std::string_view sourceTemplate);
};

// What the display does with a whole text: every line scanned (the full
// rescan of the range states) and then walked token by token, as painting
// asks for tokens and attributes. Returns the number of tokens.
int64_t ScanAndWalk(TVorCustomHighlighter& h, TVorEditStringList& lines);

// The same in one pass: each line scanned once, from the state the line
// before left, its tokens walked and its end state stored.
int64_t ScanWalkingTokens(TVorCustomHighlighter& h, TVorEditStringList& lines);

// The size of the benchmarks' inputs: 5 MB, or 100 KB when VOR_BENCH_SMALL=1.
size_t BenchInputBytes();

}  // namespace vor::bench
