// Replace-all of a frequent word in a large text, as a whole process, beside
// vim's `:%s` on the same file in the same run: the time of the replacement
// alone (vim measures its own `:%s` with reltime) and the peak memory of each
// process (its maximum resident size, loading included).
//
//   bench_replace_all                 generates a 100 MB text (1 MB with
//                                     VOR_BENCH_SMALL=1) of about 1.8 M
//                                     lines in the temporary folder and runs
//                                     both; options starting with "--" (the
//                                     benchmark runner's) are ignored
//   bench_replace_all generate FILE   writes the 100 MB text (for profiling)
//   bench_replace_all run FILE TIMES  one replace-all in the editor control
//                                     (offscreen window); its times go to the
//                                     file TIMES
//
// vim is the peer only where it is installed (scripts/bench.sh installs it);
// without it the peer line says so.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor/edit.h"
#include "text/edit_lines.h"

extern char** environ;

namespace {

constexpr const char* kWord = "stone";
constexpr const char* kReplacement = "rock";

// Lines of six to eleven words (about 56 bytes), one in thirteen words the
// frequent one: 1.3 M of them in 100 MB.
void Generate(const std::string& path, int64_t bytes) {
    static const char* const kWords[] = {"alpha", "beta",  "gamma", "delta", "river", "cloud", "tree",
                                         "quiet", "sigma", "omega", "water", "light", "stone"};
    constexpr uint64_t kCount = sizeof(kWords) / sizeof(kWords[0]);
    std::ofstream out(path, std::ios::binary);
    std::string chunk;
    uint64_t seed = 88172645463325252ULL;
    int64_t written = 0;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            seed ^= seed << 13;
            seed ^= seed >> 7;
            seed ^= seed << 17;
            const int words = 6 + static_cast<int>(seed % 6);
            for (int w = 0; w < words; ++w) {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                if (w > 0) chunk += ' ';
                chunk += kWords[(seed >> 11) % kCount];
            }
            chunk += '\n';
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        written += static_cast<int64_t>(chunk.size());
    }
}

struct TProcessFigures {
    double peakMiB = -1;     // maximum resident size; -1: could not be run or failed
    double cpuSeconds = -1;  // user and system time
};

// Runs the command, waits for it and answers its peak memory and its CPU
// time: on a busy machine the CPU time is what stays comparable.
TProcessFigures RunMeasured(const std::vector<std::string>& args) {
    TProcessFigures f;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return f;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return f;
    f.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    f.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return f;
}

double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ReadSeconds(const std::string& path) {
    std::ifstream in(path);
    double s = -1;
    in >> s;
    return s;
}

int RunEditor(const std::string& file, const std::string& timeFile) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_replace_all";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto edit = std::make_unique<vor::TVorEdit>();
    edit->resize(1000, 800);
    edit->Lines()->LoadFromFile(file);
    edit->ClearUndo();
    edit->show();
    QApplication::processEvents();
    edit->Update();
    // For profiling the replacement alone: the process stops itself here
    // until a profiler has attached and sends SIGCONT.
    if (std::getenv("VOR_REPLACE_ALL_STOP") != nullptr) raise(SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuNow();
    const int32_t count =
        edit->SearchReplace(kWord, kReplacement, vor::TVorSearchReplaceOptions{vor::sroReplaceAll, vor::sroEntireScope,
                                                                             vor::sroMatchCase});
    edit->Update();
    const double cpu = CpuNow() - cpuStart;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ofstream(timeFile) << seconds << "\n" << cpu << "\n" << count << "\n";
    std::fflush(nullptr);
    // The teardown is not what is compared.
    _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0) return RunEditor(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0) {
        Generate(argv[2], int64_t{100} << 20);
        return 0;
    }

    const char* small = std::getenv("VOR_BENCH_SMALL");
    const bool isSmall = small != nullptr && std::strcmp(small, "1") == 0;
    const int64_t bytes = isSmall ? (int64_t{1} << 20) : int64_t{100} << 20;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string file = (dir / ("vor_replace_all_" + std::to_string(getpid()) + ".txt")).string();
    const std::string timeFile = file + ".time";
    Generate(file, bytes);
    std::printf("replace-all of \"%s\" by \"%s\" in %.1f MB\n", kWord, kReplacement,
                static_cast<double>(bytes) / (1 << 20));

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const TProcessFigures editor = RunMeasured({self, "run", file, timeFile});
    double editorSeconds = -1;
    double editorCpu = -1;
    int64_t count = -1;
    {
        std::ifstream in(timeFile);
        in >> editorSeconds >> editorCpu >> count;
    }
    std::printf("%-8s %10s %10s %10s %12s\n", "program", "replace_s", "cpu_s", "peak_MiB", "replacements");
    std::printf("%-8s %10.3f %10.3f %10.1f %12lld\n", "vorlindo", editorSeconds, editorCpu, editor.peakMiB,
                static_cast<long long>(count));

    // vim: its own clock around :%s, and its CPU time beyond a run that
    // only loads the file.
    const std::string vimTime = file + ".vim";
    const std::vector<std::string> vimBase = {"vim", "-u", "NONE", "-i", "NONE", "-n", "-es"};
    std::vector<std::string> vimReplace = vimBase;
    for (const std::string& a :
         {std::string("-c"), std::string("let g:t = reltime()"), std::string("-c"),
          std::string("%s/") + kWord + "/" + kReplacement + "/g", std::string("-c"),
          "call writefile([string(reltimefloat(reltime(g:t)))], '" + vimTime + "')", std::string("-c"),
          std::string("q!"), file})
        vimReplace.push_back(a);
    std::vector<std::string> vimLoad = vimBase;
    for (const std::string& a : {std::string("-c"), std::string("q!"), file}) vimLoad.push_back(a);
    const TProcessFigures vim = RunMeasured(vimReplace);
    const TProcessFigures vimOpen = RunMeasured(vimLoad);
    if (vim.peakMiB < 0 || vimOpen.peakMiB < 0) {
        std::printf("%-8s not installed or failed (scripts/bench.sh installs it)\n", "vim");
    } else {
        const double vimSeconds = ReadSeconds(vimTime);
        const double vimCpu = vim.cpuSeconds - vimOpen.cpuSeconds;
        std::printf("%-8s %10.3f %10.3f %10.1f\n", "vim", vimSeconds, vimCpu, vim.peakMiB);
        if (vimSeconds > 0 && editorSeconds >= 0)
            std::printf("time ratio %.2f, CPU time ratio %.2f (goal at most 0.5), memory ratio %.2f (goal at most 1.0)\n",
                        editorSeconds / vimSeconds, vimCpu > 0 ? editorCpu / vimCpu : 0.0,
                        vim.peakMiB > 0 ? editor.peakMiB / vim.peakMiB : 0.0);
    }
    std::remove(file.c_str());
    std::remove(timeFile.c_str());
    std::remove(vimTime.c_str());
    return editor.peakMiB < 0 ? 1 : 0;
}
