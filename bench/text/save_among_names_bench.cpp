// One save of a small file, by the program's own writer as a document's save uses it, in a sticky folder everyone may
// write (as /tmp): the file (0660) is root's, which its group may write, so that its lock lies beside it as well. The
// folder holds 100,000 names (3,000 with VOR_BENCH_SMALL=1) of a user who may not write the file (65534): a third are
// lock files' names of the file (its key, under names no one foresees), a third the temporary names of its saves
// carrying its key, a third those carrying its folder's key, which a save by renaming leaves standing. The names
// carrying the file's key are renamed to the new file's key before each save, as their planter would. Beside it, the
// same save in a folder of as many files of other names, of the same user and the same lengths (a listing costs by
// the bytes of its names), renamed the same way. A stranger's names should cost a save no more than the folder's
// listing does: the first at most 1.5 times the second. As root (the names are given to another user); skipped
// otherwise.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "text/saving/file_io.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor {
namespace {

bool SmallRun() {
    const char* v = std::getenv("VOR_BENCH_SMALL");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

constexpr uid_t kStranger = 65534;

// Six letters or digits that number `i`.
std::string Suffix(int i) {
    std::string suffix;
    for (int d = 0; d < 6; ++d, i /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36];
    return suffix;
}

// The `i`th planted name: a lock file's (the file's key), or a save's temporary file's (the file's or the folder's
// key). Not `ours`: the same name, of the same length, with another tag, which no save takes for one of its own.
std::string Planted(const std::string& folder, int i, const TVorFileKey& file, const TVorFileKey& own, bool ours) {
    std::string name = i % 3 == 0 ? journal::LockFileName(folder, file) + "-" + Suffix(i)
                                  : journal::NameFor(folder, "doc.txt", journal::TKind::Temporary,
                                                     {4242, i % 3 == 1 ? file : own, Suffix(i)});
    if (!ours) name.replace(name.rfind(".vor-"), 5, ".xyz-");
    return name;
}

bool MakeEmpty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::fchown(fd, kStranger, kStranger) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

void BM_SaveAmongAStrangersNames(benchmark::State& state) {
    const bool strangers = state.range(0) == 1;
    const int count = SmallRun() ? 3000 : 100000;
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the names are another user's");
        return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "vor-bench-names-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr || ::chmod(folder.c_str(), 01777) != 0) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string file = folder + "/doc.txt";
    const std::string text(4096, 'x');
    {
        TVorEditFileWriter writer(file);
        writer.WriteBytes(text);
        writer.Commit();
    }
    bool made = ::chmod(file.c_str(), 0660) == 0;
    TVorFileKey key = fileio::TCheckedFile(file).Key;
    const TVorFileKey own = journal::KeyOfPath(folder).value_or(TVorFileKey{});
    for (int i = 0; made && i < count; ++i) made = MakeEmpty(Planted(folder, i, key, own, strangers));
    if (!made) state.SkipWithError("the names could not be made");
    for (auto _ : state) {
        if (!made) break;
        state.PauseTiming();
        // The planter's names follow the file: the key of the new file a save by renaming made.
        const TVorFileKey now = fileio::TCheckedFile(file).Key;
        for (int i = 0; now != key && i < count; ++i)
            if (i % 3 != 2)
                std::filesystem::rename(Planted(folder, i, key, own, strangers), Planted(folder, i, now, own, strangers));
        key = now;
        state.ResumeTiming();
        TVorEditFileWriter writer(file);
        writer.WriteBytes(text);
        writer.Commit();
    }
    state.counters["names"] = count;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_SaveAmongAStrangersNames)
    ->ArgName("strangers")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(SmallRun() ? 2 : 10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
