/*
 * Holds the list of generated language inputs and the two token walks that time a highlighter over
 * them. Registrar objects in the input sources fill the list during static initialization, and
 * callers then look up an entry and ask it for text of a given size. Both walks read every token
 * of every line and return the token count; they differ in whether the ranges are scanned
 * beforehand or stored along the way.
 */
#include "bench/languages/language_inputs.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vor::bench {

namespace {

// A function-local static is built on first use. Registrars in other source files may run before
// this file's own globals are initialized, so a plain global vector might not exist yet.
std::vector<TLanguageInput>& Inputs() {
    static std::vector<TLanguageInput> inputs;
    return inputs;
}

void Register(TLanguageInput input) { Inputs().push_back(std::move(input)); }

}  // namespace

const std::vector<TLanguageInput>& LanguageInputs() { return Inputs(); }

// The pointer leads into the vector, so a later registration can make it invalid. The first of
// several equal names wins.
const TLanguageInput* FindLanguageInput(std::string_view language) {
    for (const TLanguageInput& input : Inputs())
        if (input.Language == language) return &input;
    return nullptr;
}

// Repeats whole copies until the text has at least the given size, so it can overshoot; 0 gives an
// empty string. The template must not be empty, or the text would never grow.
std::string RepeatTemplate(std::string_view sourceTemplate, size_t bytes) {
    std::string text;
    text.reserve(bytes + sourceTemplate.size() + 64);
    for (int64_t n = 0; text.size() < bytes; ++n) {
        const std::string number = std::to_string(n);
        size_t from = 0;
        for (;;) {
            const size_t at = sourceTemplate.find("{N}", from);
            // With "a{N}b" and n = 12, this appends "a", then the number follows and from becomes
            // 4; the next search finds nothing, "b" is appended and the copy is done.
            text.append(sourceTemplate.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
            if (at == std::string_view::npos) break;
            text += number;
            from = at + 3;
        }
    }
    return text;
}

TBenchInputRegistrar::TBenchInputRegistrar(std::string language, std::function<std::string(size_t)> generate) {
    Register({std::move(language), std::move(generate)});
}

// The lambda copies only the view, so the template's characters must outlive the registered input,
// as string literals do.
TBenchInputRegistrar::TBenchInputRegistrar(std::string language, std::string_view sourceTemplate)
    : TBenchInputRegistrar(std::move(language),
                           [sourceTemplate](size_t bytes) { return RepeatTemplate(sourceTemplate, bytes); }) {}

namespace {

// Keeps the compiler from dropping a value it does not see used (the whole
// process tool runs without the benchmark library, whose loading would be
// counted in its start-up).
template <class T>
void KeepValue(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// The tokens of the current line, each with its text and attribute taken.
int64_t WalkTokens(TVorCustomHighlighter& h) {
    int64_t tokens = 0;
    while (!h.GetEol()) {
        const char* start = nullptr;
        int32_t len = 0;
        h.GetTokenRef(start, len);
        KeepValue(start);
        KeepValue(h.GetTokenAttribute());
        ++tokens;
        h.Next();
    }
    return tokens;
}

}  // namespace

int64_t ScanAndWalk(TVorCustomHighlighter& h, TVorEditStringList& lines) {
    h.SetCurrentLines(&lines);
    h.ScanAllRanges();
    const int32_t count = lines.GetCount();
    int64_t tokens = 0;
    for (int32_t i = 0; i < count; ++i) {
        h.StartAtLine(i);
        tokens += WalkTokens(h);
    }
    return tokens;
}

int64_t ScanWalkingTokens(TVorCustomHighlighter& h, TVorEditStringList& lines) {
    h.SetCurrentLines(&lines);
    const int32_t count = lines.GetCount();
    int64_t tokens = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0) h.StartAtLine(0);
        else h.ContinueNextLine();
        tokens += WalkTokens(h);
        h.StoreRangeAtLine(i);
    }
    return tokens;
}

size_t BenchInputBytes() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0 ? 100 * 1024 : 5 * 1024 * 1024;
}

}  // namespace vor::bench
