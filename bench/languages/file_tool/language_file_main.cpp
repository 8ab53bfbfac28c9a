// Whole-process runs of the language highlighters, for side-by-side timing
// with other highlighting programs:
//   bench_language_file generate LANGUAGE FILE [MB]   writes the language's
//       generated benchmark input (default 5 MB);
//   bench_language_file scan LANGUAGE FILE            reads the file, scans it
//       and walks every token, and prints the time and rate.
//   bench_language_file export LANGUAGE FILE OUT      reads the file, exports
//       it as HTML with the language's shipped colours and writes OUT, as the
//       program's HTML export does, and prints the times and rate.
// The file is read as the program opens one: the file reader, the encoding
// guess and the line store's SetText.
// Without arguments (the build's benchmark run) it generates, scans and
// exports a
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
#include "highlight/exporter_html.h"
#include "highlight/language_descriptor.h"
#include "highlight/languages/register_languages.h"
#include "text/saving/text_file.h"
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

using TClock = std::chrono::steady_clock;

double SecondsBetween(TClock::time_point from, TClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Reads the file into the lines as the program opens one; answers its size.
double LoadFile(const std::string& path, TVorEditStringList& lines) {
    TVorDecodedText decoded = DecodeText(TVorEditFileReader(path).TakeText());
    const auto bytes = static_cast<double>(decoded.Text.size());
    lines.SetText(std::move(decoded.Text));
    return bytes;
}

const TVorLanguageDescriptor& DescriptorOf(const std::string& language) {
    RegisterLanguageHighlighters();
    for (const TVorLanguageDescriptor* descriptor : LanguageDescriptors())
        if (descriptor->Class().LanguageName == language) return *descriptor;
    throw std::runtime_error("no highlighter for " + language);
}

int Scan(const std::string& language, const std::string& path) {
    const auto t0 = TClock::now();
    TVorEditStringList lines;
    const double bytes = LoadFile(path, lines);
    auto h = DescriptorOf(language).Class().Create(nullptr);
    h->AttachToLines(&lines);
    const auto t1 = TClock::now();
    const int64_t tokens = ScanAndWalk(*h, lines);
    const auto t2 = TClock::now();
    h->DetachFromLines(&lines);
    const double scanSeconds = SecondsBetween(t1, t2);
    std::printf("%s lines=%d tokens=%lld MB=%.2f scan_s=%.4f scan_MB_per_s=%.1f total_s=%.4f\n", language.c_str(),
                lines.GetCount(), static_cast<long long>(tokens), bytes / 1e6, scanSeconds,
                bytes / 1e6 / scanSeconds, SecondsBetween(t0, t2));
    return 0;
}

int Export(const std::string& language, const std::string& path, const std::string& out) {
    const auto t0 = TClock::now();
    TVorEditStringList lines;
    const double bytes = LoadFile(path, lines);
    const TVorLanguageDescriptor& descriptor = DescriptorOf(language);
    auto h = descriptor.Class().Create(nullptr);
    if (descriptor.Ship != nullptr) descriptor.Ship(*h);
    // The settings the program gives its exporter.
    TVorExporterHTML exporter;
    exporter.SetColor(clWindow);
    exporter.SetFont(TVorExportFont{"Courier New", 10, clBlack, {}});
    exporter.SetHTMLFontSize(fs03);
    exporter.SetUseBackground(false);
    exporter.SetTitle(std::filesystem::path(path).filename().string());
    exporter.SetHighlighter(h.get());
    exporter.SetExportAsText(true);
    const auto t1 = TClock::now();
    exporter.ExportAllToFile(&lines, out);
    const auto t2 = TClock::now();
    const double exportSeconds = SecondsBetween(t1, t2);
    std::printf("%s lines=%d MB=%.2f out_MB=%.2f export_and_write_s=%.4f MB_per_s=%.1f total_s=%.4f\n",
                language.c_str(), lines.GetCount(), bytes / 1e6,
                static_cast<double>(std::filesystem::file_size(out)) / 1e6, exportSeconds,
                bytes / 1e6 / exportSeconds, SecondsBetween(t0, t2));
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
        if (argc >= 5 && std::strcmp(argv[1], "export") == 0) return Export(argv[2], argv[3], argv[4]);
        // The build's benchmark run: a small input of every language, every
        // way.
        const std::string stem = (std::filesystem::temp_directory_path() /
                                  ("vor-language-file-" + std::to_string(static_cast<long>(::getpid()))))
                                     .string();
        const std::string path = stem + ".txt";
        const std::string html = stem + ".html";
        int rc = 0;
        for (const TLanguageInput& input : LanguageInputs()) {
            Generate(input.Language, path, 0.1);
            rc |= Scan(input.Language, path);
            rc |= Export(input.Language, path, html);
        }
        std::filesystem::remove(path);
        std::filesystem::remove(html);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_language_file: %s\n", e.what());
        return 1;
    }
}
