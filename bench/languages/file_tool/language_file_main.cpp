// Whole-process runs of the language highlighters, for side-by-side timing
// with other highlighting programs:
//   bench_language_file generate LANGUAGE FILE [MB]   writes the language's
//       generated benchmark input (default 5 MB);
//   bench_language_file scan LANGUAGE FILE            reads the file, scans it
//       and walks every token, and prints the time and rate.
// The file is read as the program opens one: the file reader, the encoding
// guess and the line store's SetText.
// Without arguments (the build's benchmark run) it generates and scans a
// small input of every language.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/languages/language_inputs.h"
#include "highlight/languages/register_languages.h"
#include "text/text_file.h"
#include "text/text_form.h"

namespace vor::bench {
namespace {

const TLanguageInput& InputOf(const std::string& language) {
    const TLanguageInput* input = FindLanguageInput(language);
    if (input == nullptr) throw std::runtime_error("no generated input for language " + language);
    return *input;
}

void Generate(const std::string& language, const std::string& path, double megabytes) {
    const std::string text = InputOf(language).Generate(static_cast<size_t>(megabytes * 1024 * 1024));
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

int Scan(const std::string& language, const std::string& path) {
    const auto t0 = std::chrono::steady_clock::now();
    TVorDecodedText decoded = DecodeText(TVorEditFileReader(path).TakeText());
    const auto bytes = static_cast<double>(decoded.Text.size());
    RegisterLanguageHighlighters();
    const TVorHighlighterClassInfo* info = HighlighterList().FindByLanguageName(language);
    if (info == nullptr || !info->Create) throw std::runtime_error("no highlighter for " + language);
    TVorEditStringList lines;
    lines.SetText(std::move(decoded.Text));
    auto h = info->Create(nullptr);
    h->AttachToLines(&lines);
    const auto t1 = std::chrono::steady_clock::now();
    const int64_t tokens = ScanAndWalk(*h, lines);
    const auto t2 = std::chrono::steady_clock::now();
    h->DetachFromLines(&lines);
    const double scanSeconds = std::chrono::duration<double>(t2 - t1).count();
    const double totalSeconds = std::chrono::duration<double>(t2 - t0).count();
    std::printf("%s lines=%d tokens=%lld MB=%.2f scan_s=%.4f scan_MB_per_s=%.1f total_s=%.4f\n", language.c_str(),
                lines.GetCount(), static_cast<long long>(tokens), bytes / 1e6, scanSeconds,
                bytes / 1e6 / scanSeconds, totalSeconds);
    return 0;
}

}  // namespace
}  // namespace vor::bench

int main(int argc, char** argv) {
    using namespace vor::bench;
    try {
        if (argc >= 4 && std::strcmp(argv[1], "generate") == 0) {
            Generate(argv[2], argv[3], argc >= 5 ? std::atof(argv[4]) : 5.0);
            return 0;
        }
        if (argc >= 4 && std::strcmp(argv[1], "scan") == 0) return Scan(argv[2], argv[3]);
        // The build's benchmark run: a small input of every language, both ways.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("vor-language-file-" + std::to_string(static_cast<long>(::getpid())) + ".txt"))
                                     .string();
        int rc = 0;
        for (const TLanguageInput& input : LanguageInputs()) {
            Generate(input.Language, path, 0.1);
            rc |= Scan(input.Language, path);
        }
        std::filesystem::remove(path);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_language_file: %s\n", e.what());
        return 1;
    }
}
