// Loads a text file into a line store as a whole process does and reports
// the time and the peak memory, so that the figures can be compared with
// another program loading the same file (run both under /usr/bin/time -v,
// or read the figures this program prints); or saves one back as the main
// window does and reports the save's time.
//
//   bench_load_file generate FILE [MB]  writes a source-like text of MB
//                                      megabytes (default 100; about 33
//                                      bytes per line, CR LF breaks)
//   bench_load_file reader FILE        loads FILE through the facade's
//                                      file reader (LoadFromFile)
//   bench_load_file text FILE          reads FILE whole and hands it to the
//                                      facade's Text setter
//   bench_load_file document FILE      reads FILE as the program opens a
//                                      document: encoding guess, conversion,
//                                      line-break form and the check that a
//                                      save gives every byte back, then the
//                                      facade's Text setter
//   bench_load_file save FILE [rename|inplace]
//                                      opens FILE as the main window does
//                                      and saves it back through the same
//                                      call, by renaming (default) or in
//                                      place: FILE then has a second hard
//                                      link, FILE.link, made before the
//                                      opening and removed after the save
//
// Without a mode (as the benchmark run of the build does) it generates a
// small file in the temporary folder and loads it every way.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "app/files/document_file.h"
#include "bench/text/generated_lines.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"
#include "text/text_form.h"

namespace {

using vor::TVorEditLines;
using vor::TVorEditStringList;

// Lines of 0 to 12 words of Pascal, indented by 0 to 8 spaces, ended by
// CR LF: about 33 bytes per line.
void Generate(const std::string& path, int64_t megabytes) {
    static const char* const kWords[] = {
        "begin", "end;", "if", "then", "else", "while", "do", "procedure", "function", "var", "const",
        "Integer", "string", "Result", ":=", "Inc(I);", "WriteLn(S);", "Count", "Index", "Value", "for", "to",
        "repeat", "until", "case", "of", "nil", "Self", "inherited;", "try", "finally", "except", "(A, B)",
        "// note", "{ comment }", "'text'", "$FF", "42", "+", "-", "and", "or", "not", "TWidget.Create"};
    constexpr int kWordCount = static_cast<int>(sizeof(kWords) / sizeof(kWords[0]));
    std::mt19937 rng(2026);
    vor::bench::WriteGeneratedLines(path, megabytes, [&](std::string& chunk) {
        chunk.append(static_cast<size_t>(2 * (rng() % 5)), ' ');
        const int words = static_cast<int>(rng() % 10);
        for (int w = 0; w < words; ++w) {
            if (w > 0) chunk += ' ';
            chunk += kWords[rng() % kWordCount];
        }
        chunk += "\r\n";
    });
}

int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<size_t>(in.tellg());
    in.seekg(0);
    std::string text;
    text.resize(size);
    in.read(text.data(), static_cast<std::streamsize>(size));
    return text;
}

// Loads `path` one way; prints one line of figures.
int Load(const std::string& mode, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    TVorEditStringList store;
    TVorEditLines lines(&store);
    if (mode == "reader") {
        lines.LoadFromFile(path);
    } else if (mode == "text") {
        lines.SetText(ReadWhole(path));
    } else if (mode == "document") {
        vor::TVorDecodedText decoded = vor::DecodeText(ReadWhole(path));
        if (!decoded.RoundTrips()) std::printf("(a save would not give every byte back)\n");
        lines.SetText(std::move(decoded.Text));
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int32_t count = store.GetCount();
    const int64_t storeBytes = store.LineMemory().AllocatedBytes();
    const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(path));
    std::printf("%-6s lines=%d file_MB=%.1f load_s=%.3f peak_rss_MiB=%.1f store_MB=%.1f "
                "store_bytes_per_line_beyond_text=%.2f\n",
                mode.c_str(), count, static_cast<double>(fileBytes) / 1e6, loadSeconds,
                static_cast<double>(PeakResidentBytes()) / (1024.0 * 1024.0), static_cast<double>(storeBytes) / 1e6,
                count > 0 ? static_cast<double>(storeBytes - fileBytes) / count : 0.0);
    return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens `path` as the main window opens a document and saves it back as its
// Speichern does: the file must still be the one read, as it was read.
// Returns the seconds the save took.
double OpenAndSave(const std::string& path, int32_t& lineCount) {
    vor::app::TDocumentText document = vor::app::ReadDocumentFile(path);
    TVorEditStringList store;
    TVorEditLines lines(&store);
    lines.SetText(std::move(document.Text));
    lineCount = store.GetCount();
    vor::TVorWriteOptions options;
    if (document.Stamp.Exists) {
        options.Expected = document.Stamp;
        options.Known = document.File;
    }
    const auto start = std::chrono::steady_clock::now();
    vor::app::WriteDocumentFile(
        path,
        [&](const vor::app::TTextSink& sink) { lines.ForEachPiece(sink, document.LineBreak, document.FinalBreak); },
        document.Encoding, options);
    return SecondsSince(start);
}

// Saves `path` one way; prints one line of figures: the save alone, and the
// whole (link, opening, save). inode_kept tells whether it went in place.
int Save(const std::string& path, const std::string& way) {
    if (way != "rename" && way != "inplace") {
        std::fprintf(stderr, "unknown way %s (rename or inplace)\n", way.c_str());
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        std::fprintf(stderr, "cannot examine %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    // A file of two hard links is written in place: every link must see
    // the new content.
    const std::string link = path + ".link";
    const bool inPlace = way == "inplace";
    if (inPlace && ::link(path.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }
    int32_t lineCount = 0;
    double saveSeconds = 0;
    try {
        saveSeconds = OpenAndSave(path, lineCount);
    } catch (...) {
        if (inPlace) std::filesystem::remove(link);
        throw;
    }
    if (inPlace) std::filesystem::remove(link);
    const double totalSeconds = SecondsSince(start);
    struct stat after {};
    const bool inodeKept = ::stat(path.c_str(), &after) == 0 && after.st_ino == before.st_ino;
    std::printf("save-%s lines=%d file_MB=%.1f save_s=%.3f total_s=%.3f peak_rss_MiB=%.1f inode_kept=%s\n",
                way.c_str(), lineCount, static_cast<double>(after.st_size) / 1e6, saveSeconds, totalSeconds,
                static_cast<double>(PeakResidentBytes()) / (1024.0 * 1024.0), inodeKept ? "yes" : "no");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::strcmp(argv[1], "generate") == 0) {
            Generate(argv[2], argc >= 4 ? std::atoll(argv[3]) : 100);
            return 0;
        }
        if (argc >= 3 && std::strcmp(argv[1], "save") == 0) return Save(argv[2], argc >= 4 ? argv[3] : "rename");
        if (argc >= 3 && argv[1][0] != '-') return Load(argv[1], argv[2]);
        // The build's benchmark run: a small file, every way.
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("vor-load-file-" + std::to_string(static_cast<long>(::getpid())) + ".txt"))
                                     .string();
        Generate(path, 1);
        int rc = Load("reader", path);
        if (rc == 0) rc = Load("text", path);
        if (rc == 0) rc = Load("document", path);
        std::filesystem::remove(path);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_load_file: %s\n", e.what());
        return 1;
    }
}
