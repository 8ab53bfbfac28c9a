// Opens a file in the editor window as the program does (the editor control
// with its gutters, the line overview in the right gutter, the Pascal
// highlighter attached) on the offscreen platform, and reports how long it
// took until the window had painted and until it was idle with the whole
// text scanned, and the peak memory; beside it, as a whole process on the
// same file in the same run, `vim -u NONE -i NONE -n -es -c q FILE`.
//
//   bench_open_window generate pascal FILE [MB]  a Pascal source of MB
//                                               megabytes (default 100)
//   bench_open_window generate text FILE [MB]    a plain text of words,
//                                               lines of 0 to 110 bytes
//   bench_open_window open FILE                  one window; prints one line
//   bench_open_window compare FILE [RUNS]        `open` and vim in turns as
//                                               whole processes (RUNS each,
//                                               default 5, after a warm-up)
//
// Without a mode (as the benchmark scripts run it) it generates both texts
// in the temporary folder (100 MB each; 1 MB with VOR_BENCH_SMALL=1) and
// compares each; vim is left out when it is not installed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/highlight/pascal_source_gen.h"
#include "bench/text/generated_lines.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_line_overview.h"
#include "editor/edit.h"
#include "highlight/highlighter_range_list.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ------------------------------------------------------------ generating

void WritePascal(const std::string& path, int64_t megabytes) {
    const std::string text = vor::bench::GeneratePascalSource(static_cast<size_t>(megabytes) * 1000 * 1000);
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Words of prose, lines of 0 to 110 bytes (about 55 on average, so that
// 100 MB hold about 1.8 million lines), LF breaks.
void WriteText(const std::string& path, int64_t megabytes) {
    static const char* const kWords[] = {"the",   "river", "stone", "of",    "and",     "a",     "window",
                                         "light", "quiet", "over",  "under", "wander",  "cloud", "evening",
                                         "tree",  "road",  "to",    "in",    "morning", "field", "house"};
    constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    std::mt19937 rng(1807);
    vor::bench::WriteGeneratedLines(path, megabytes, [&](std::string& chunk) {
        const size_t length = rng() % 111;
        const size_t start = chunk.size();
        while (chunk.size() - start < length) {
            if (chunk.size() > start) chunk += ' ';
            chunk += kWords[rng() % kWordCount];
        }
        chunk += '\n';
    });
}

// ------------------------------------------------------------ one window

int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// Counts the paint events that reach a widget.
class TPaintCounter : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

// The right gutter shows the overview of the whole text, as in the program.
void AddLineOverview(vor::TCustomVorEdit& edit) {
    using namespace vor;
    TVorGutter* gutter = edit.RightGutter();
    auto* overview = TVorObjectListItem::Create<TVorGutterLineOverview>(gutter->Parts());
    TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(overview->Providers())->SetPriority(9);
    TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(overview->Providers())->SetPriority(1);
    gutter->ResetMouseActions();
    gutter->GetMouseActions()->AddCommand(emcOverViewGutterScrollTo, true, mbLeft, ccSingle, cdUp, {}, {}, 0, 0, 0,
                                          false);
}

bool ScanPending(const vor::TVorPasHighlighter& highlighter) {
    const vor::TVorHighlighterRangeList* ranges = highlighter.CurrentRanges();
    return ranges == nullptr || ranges->HasInvalidLines();
}

int Open(const std::string& path, char* program) {
    const Clock::time_point start = Clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new vor::TVorEdit(&window);
    layout->addWidget(edit);
    AddLineOverview(*edit);
    vor::TVorPasHighlighter highlighter;
    TPaintCounter paints;
    edit->viewport()->installEventFilter(&paints);

    edit->Lines()->LoadFromFile(path);
    const double loadSeconds = SecondsSince(start);
    const int64_t loadPeakBytes = PeakResidentBytes();
    edit->ClearUndo();
    edit->SetModified(false);
    edit->SetHighlighter(&highlighter);
    window.resize(1000, 750);
    window.show();
    window.activateWindow();
    edit->setFocus();

    // Shown: the first paint has happened. Idle: besides, the whole text is
    // scanned and the event loop found nothing more to do.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    double shownSeconds = -1;
    for (;;) {
        const bool worked = dispatcher->processEvents(QEventLoop::AllEvents);
        if (shownSeconds < 0 && paints.Count > 0) shownSeconds = SecondsSince(start);
        if (shownSeconds >= 0 && !worked && !ScanPending(highlighter)) break;
        if (SecondsSince(start) > 600) {
            std::fprintf(stderr, "bench_open_window: not idle after 600 s\n");
            return 1;
        }
    }
    const double idleSeconds = SecondsSince(start);
    const auto fileBytes = static_cast<int64_t>(std::filesystem::file_size(path));
    const vor::TVorHighlighterRangeList* ranges = highlighter.CurrentRanges();
    std::printf("open   lines=%d file_MB=%.1f load_s=%.3f shown_s=%.3f idle_s=%.3f peak_rss_MiB=%.1f "
                "peak_per_file_byte=%.2f load_peak_MiB=%.1f range_bytes_per_line=%d range_table=%d\n",
                edit->Lines()->GetCount(), static_cast<double>(fileBytes) / 1e6, loadSeconds, shownSeconds,
                idleSeconds, static_cast<double>(PeakResidentBytes()) / (1024.0 * 1024.0),
                fileBytes > 0 ? static_cast<double>(PeakResidentBytes()) / static_cast<double>(fileBytes) : 0.0,
                static_cast<double>(loadPeakBytes) / (1024.0 * 1024.0), ranges != nullptr ? ranges->ItemSize() : 0, ranges != nullptr ? ranges->TableCount() : 0);
    std::fflush(stdout);
    edit->SetHighlighter(nullptr);
    return 0;
}

// ------------------------------------------------------------ whole processes

struct TRun {
    double WallSeconds = 0;
    double PeakMiB = 0;
    std::string Output;
};

// Runs a command as a whole process (its standard output kept, its input
// and errors discarded) and measures its wall time and peak memory.
TRun RunProcess(const std::vector<std::string>& command) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::FILE* devNull = std::fopen("/dev/null", "r+");
        if (devNull != nullptr) {
            dup2(fileno(devNull), 0);
            dup2(fileno(devNull), 2);
        }
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    TRun run;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.Output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
    run.WallSeconds = SecondsSince(start);
    run.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed (status " + std::to_string(status) + ")");
    return run;
}

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs(path);
    size_t pos = 0;
    while (pos <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', pos), dirs.size());
        const std::string candidate = dirs.substr(pos, end - pos) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        pos = end + 1;
    }
    return false;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The figure `name=` of a line that `Open` printed.
double Figure(const std::string& output, const std::string& name) {
    const size_t pos = output.find(" " + name + "=");
    return pos == std::string::npos ? -1 : std::atof(output.c_str() + pos + name.size() + 2);
}

void Compare(const std::string& path, int runs, const std::string& self) {
    const bool withVim = OnPath("vim");
    const std::vector<std::string> own = {self, "open", path};
    const std::vector<std::string> vim = {"vim", "-u", "NONE", "-i", "NONE", "-n", "-es", "-c", "q", path};
    std::printf("== %s (%.1f MB)%s\n", path.c_str(), static_cast<double>(std::filesystem::file_size(path)) / 1e6,
                withVim ? "" : ": vim not found, own figures only");
    // Warm-up: the file in the page cache, the libraries loaded.
    std::printf("%s", RunProcess(own).Output.c_str());
    if (withVim) RunProcess(vim);
    std::vector<double> ownWall, ownPeak, ownShown, ownIdle, vimWall, vimPeak, wallRatio, peakRatio;
    for (int r = 0; r < runs; ++r) {
        const TRun a = RunProcess(own);
        ownWall.push_back(a.WallSeconds);
        ownPeak.push_back(a.PeakMiB);
        ownShown.push_back(Figure(a.Output, "shown_s"));
        ownIdle.push_back(Figure(a.Output, "idle_s"));
        if (!withVim) continue;
        const TRun b = RunProcess(vim);
        vimWall.push_back(b.WallSeconds);
        vimPeak.push_back(b.PeakMiB);
        wallRatio.push_back(a.WallSeconds / b.WallSeconds);
        peakRatio.push_back(a.PeakMiB / b.PeakMiB);
    }
    const double fileMiB = static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
    std::printf("window (median of %d): process_s=%.3f shown_s=%.3f idle_s=%.3f peak_MiB=%.1f peak/file=%.2f\n", runs,
                Median(ownWall), Median(ownShown), Median(ownIdle), Median(ownPeak), Median(ownPeak) / fileMiB);
    if (withVim)
        std::printf("vim    (median of %d): process_s=%.3f peak_MiB=%.1f; window/vim pair by pair: time=%.2fx "
                    "peak=%.2fx\n",
                    runs, Median(vimWall), Median(vimPeak), Median(wallRatio), Median(peakRatio));
    std::fflush(stdout);
}

bool SmallRun() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

std::string SelfPath(const char* argv0) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(argv0) : self.string();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc >= 2 ? argv[1] : "";
        if (mode == "generate" && argc >= 4) {
            const int64_t megabytes = argc >= 5 ? std::atoll(argv[4]) : 100;
            if (std::strcmp(argv[2], "pascal") == 0)
                WritePascal(argv[3], megabytes);
            else
                WriteText(argv[3], megabytes);
            return 0;
        }
        if (mode == "open" && argc >= 3) return Open(argv[2], argv[0]);
        if (mode == "compare" && argc >= 3) {
            Compare(argv[2], argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5, SelfPath(argv[0]));
            return 0;
        }
        if (!mode.empty() && mode[0] != '-') {
            std::fprintf(stderr, "usage: bench_open_window generate pascal|text FILE [MB] | open FILE | "
                                 "compare FILE [RUNS]\n");
            return 2;
        }
        // The benchmark scripts' run: both texts, each beside vim.
        const bool small = SmallRun();
        const std::string base = (std::filesystem::temp_directory_path() /
                                  ("vor-open-window-" + std::to_string(static_cast<long>(::getpid()))))
                                     .string();
        const std::string pascal = base + ".pas";
        const std::string text = base + ".txt";
        WritePascal(pascal, small ? 1 : 100);
        WriteText(text, small ? 1 : 100);
        try {
            Compare(pascal, small ? 1 : 5, SelfPath(argv[0]));
            Compare(text, small ? 1 : 5, SelfPath(argv[0]));
        } catch (...) {
            std::filesystem::remove(pascal);
            std::filesystem::remove(text);
            throw;
        }
        std::filesystem::remove(pascal);
        std::filesystem::remove(text);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_open_window: %s\n", e.what());
        return 1;
    }
}
