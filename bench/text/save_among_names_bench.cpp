// One save of a small file, by the program's own writer as a document's save uses it, among 100,000 names (3,000 with
// VOR_BENCH_SMALL=1) of a user who may not write the file (65534), against the same save among as many other names of
// the same user and the same lengths (a listing costs by the bytes of its names): a stranger's names should cost a save
// no more than the folder's listing does, at most 1.5 times. As root (the names are given to another user); skipped
// otherwise.
// - In a sticky folder everyone may write (as /tmp), the file (0660) root's, which its group may write, so that its
//   lock lies beside it as well. Names: a third lock files' names of the file (its key, under names no one foresees), a
//   third the temporary names of its saves carrying its key, a third those carrying its folder's key, which a save by
//   renaming leaves standing; or (`BM_SaveAmongAStrangersCopies`) the names of its saves' copies (backup, new content
//   and record of one save each three; `strangers:2` backups only, each of a save of its own) carrying its key; and
//   (`BM_SaveAmongAStrangersCopiesInAnOpenFolder`) the same in a folder everyone may write without the sticky bit, where
//   in-place saves keep their copies beside the file; there also backups' names given to FIFOs (`strangers:3`),
//   folders (`strangers:4`) and symbolic links (`strangers:5`) instead of empty files.
// - In the meeting folder (`BM_SaveAmongAStrangersLocks`, in /dev/shm), the file root's 0644 in a folder of root's, the
//   names lock files' names of the file under names no one foresees: one empty file the stranger write-locks, linked
//   under every one of them (`plant:1`), or as many files, 19 in every 100 write-locked by the stranger (`plant:2`),
//   the first of them under the file's own lock name (`plant:3`: every save takes a name no one foresees), or as
//   `plant:2` while the stranger, who may read the file, keeps a read lock on its last byte, the mark of a save that
//   holds a name no one foresees (`plant:4`); `plant:0` as many files under other names, none locked.
// - As an attacker plants (`BM_SaveAsAnAttackerPlants`): every kind of those names at once, each as what costs a save
//   most (`files:1`) or as every kind of thing in turn (`files:0`), in the open folder (`limit:0`) and in the meeting
//   folder under a reader's mark (`limit:1`); described there.
// The names carrying the file's key are renamed to the new file's key before each save, as their planter would.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/locks_elsewhere.h"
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
    for (int d = 0; d < 6; ++d) {
        suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[i % 36];
        i /= 36;
    }
    return suffix;
}

// The `i`th planted name in the sticky folder: with `copies`, a backup's, a new content's or a record's of the file's
// saves (three to a save; only backups, a save each, with `backups`); else a lock file's (the file's key), or a save's temporary file's (the file's or the
// folder's key). Not `ours`: the same name, of the same length, with another tag, which no save takes for one of its
// own.
std::string Planted(const std::string& folder, int i, const TVorFileKey& file, const TVorFileKey& own, bool ours,
                    bool copies, bool backups = false) {
    using journal::TKind;
    constexpr TKind kCopies[] = {TKind::Backup, TKind::NewContent, TKind::Record};
    std::string name =
        backups      ? journal::NameFor(folder, "doc.txt", TKind::Backup, {4242, file, Suffix(i)})
        : copies     ? journal::NameFor(folder, "doc.txt", kCopies[i % 3], {4242, file, Suffix(i / 3)})
        : i % 3 == 0 ? journal::LockFileName(folder, file) + "-" + Suffix(i)
                     : journal::NameFor(folder, "doc.txt", TKind::Temporary, {4242, i % 3 == 1 ? file : own, Suffix(i)});
    if (!ours) name.replace(name.rfind(".vor-"), 5, ".xyz-");
    return name;
}

bool MakeEmpty(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::fchown(fd, kStranger, kStranger) == 0;
    if (fd >= 0) ::close(fd);
    return made;
}

// What the stranger plants under each name.
enum class TThing { EmptyFile, Fifo, Folder, SymbolicLink };

// Makes `thing` at `path`, the stranger's.
bool MakeThing(const std::string& path, TThing thing) {
    switch (thing) {
    case TThing::EmptyFile: return MakeEmpty(path);
    case TThing::Fifo: return ::mkfifo(path.c_str(), 0644) == 0 && ::lchown(path.c_str(), kStranger, kStranger) == 0;
    case TThing::Folder: return ::mkdir(path.c_str(), 0755) == 0 && ::lchown(path.c_str(), kStranger, kStranger) == 0;
    case TThing::SymbolicLink:
        return ::symlink("doc.txt", path.c_str()) == 0 && ::lchown(path.c_str(), kStranger, kStranger) == 0;
    }
    return false;
}

// A new folder of root's in `in` (the temporary folder where "") with that mode; "" where none could be made.
std::string NewFolder(mode_t mode, const std::filesystem::path& in = {}) {
    std::string folder = ((in.empty() ? std::filesystem::temp_directory_path() : in) / "vor-bench-names-XXXXXX").string();
    return ::mkdtemp(folder.data()) != nullptr && ::chmod(folder.c_str(), mode) == 0 ? folder : std::string();
}

void Save(const std::string& file, const std::string& text) {
    TVorEditFileWriter writer(file);
    writer.WriteBytes(text);
    writer.Commit();
}

// Times saves of `file` (of `text`) among `count` planted names, `named(i, key)` the `i`th for the file of that key,
// renamed to the new file's key before each save where `follows(i)`; `before` (where given) runs before each save too,
// untimed.
void TimeSaves(benchmark::State& state, const std::string& file, const std::string& text, int count,
               const std::function<std::string(int, const TVorFileKey&)>& named,
               const std::function<bool(int)>& follows, const std::function<void()>& before = {}) {
    TVorFileKey key = fileio::TCheckedFile(file).Key;
    for (auto _ : state) {
        state.PauseTiming();
        const TVorFileKey now = fileio::TCheckedFile(file).Key;
        for (int i = 0; now != key && i < count; ++i)
            if (follows(i)) std::filesystem::rename(named(i, key), named(i, now));
        key = now;
        if (before) before();
        state.ResumeTiming();
        Save(file, text);
    }
    state.counters["names"] = count;
}

void SaveAmong(benchmark::State& state, bool copies, mode_t mode = 01777) {
    const bool strangers = state.range(0) >= 1, backups = state.range(0) >= 2;
    // strangers:3-5 plant backups' names as FIFOs, folders and symbolic links.
    constexpr TThing kThings[] = {TThing::EmptyFile, TThing::EmptyFile, TThing::EmptyFile,
                                  TThing::Fifo,      TThing::Folder,    TThing::SymbolicLink};
    const TThing thing = kThings[state.range(0)];
    const int count = SmallRun() ? 3000 : 100000;
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the names are another user's");
        return;
    }
    const std::string folder = NewFolder(mode);
    if (folder.empty()) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string file = folder + "/doc.txt";
    const std::string text(4096, 'x');
    Save(file, text);
    bool made = ::chmod(file.c_str(), 0660) == 0;
    const TVorFileKey key = fileio::TCheckedFile(file).Key;
    const TVorFileKey own = journal::KeyOfPath(folder).value_or(TVorFileKey{});
    const auto named = [&](int i, const TVorFileKey& k) { return Planted(folder, i, k, own, strangers, copies, backups); };
    for (int i = 0; made && i < count; ++i) made = MakeThing(named(i, key), thing);
    if (!made) state.SkipWithError("the names could not be made");
    else TimeSaves(state, file, text, count, named, [&](int i) { return copies || i % 3 != 2; });
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_SaveAmongAStrangersNames(benchmark::State& state) { SaveAmong(state, false); }
BENCHMARK(BM_SaveAmongAStrangersNames)
    ->ArgName("strangers")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(SmallRun() ? 2 : 10)
    ->Unit(benchmark::kMillisecond);

void BM_SaveAmongAStrangersCopies(benchmark::State& state) { SaveAmong(state, true); }
BENCHMARK(BM_SaveAmongAStrangersCopies)
    ->ArgName("strangers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(SmallRun() ? 2 : 10)
    ->Unit(benchmark::kMillisecond);

void BM_SaveAmongAStrangersCopiesInAnOpenFolder(benchmark::State& state) { SaveAmong(state, true, 0777); }
BENCHMARK(BM_SaveAmongAStrangersCopiesInAnOpenFolder)
    ->ArgName("strangers")
    ->Arg(0)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Iterations(SmallRun() ? 2 : 10)
    ->Unit(benchmark::kMillisecond);

void ClosePipe(const int (&ends)[2]) {
    ::close(ends[0]);
    ::close(ends[1]);
}

// A process of the stranger's that write-locks the files at `paths`, and `elsewhere` bytes of files of its own, until
// it is stopped; pid 0 where it could not. Asked (`Mark`), it read-locks the last byte a lock can name of the file at
// `marked` anew, as a reader of the file can.
struct TStrangersLocks {
    pid_t Pid = 0;
    int Hold = -1;
    int Ready = -1;
    explicit TStrangersLocks(const std::vector<std::string>& paths, const std::string& marked = {}, int elsewhere = 0) {
        int ready[2], hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(hold, O_CLOEXEC) != 0) {
            ClosePipe(ready);
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const rlim_t open = paths.size() + static_cast<rlim_t>(elsewhere / test::kLocksPerFile) + 64;
            const struct rlimit files {open, open};
            bool locked = ::setrlimit(RLIMIT_NOFILE, &files) == 0 && ::setgroups(0, nullptr) == 0 &&
                          ::setresgid(kStranger, kStranger, kStranger) == 0 &&
                          ::setresuid(kStranger, kStranger, kStranger) == 0;
            for (size_t i = 0; locked && i < paths.size(); ++i) {
                const int fd = ::open(paths[i].c_str(), O_RDWR | O_NOFOLLOW);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
            }
            locked = locked && test::LockBytesElsewhere(elsewhere);
            if (locked && ::write(ready[1], "1", 1) == 1) {
                int mark = -1;
                for (char c; ::read(hold[0], &c, 1) == 1;) {
                    // The file of the moment (a save by renaming put a new one in its place): its last byte.
                    if (mark >= 0) ::close(mark);
                    mark = ::open(marked.c_str(), O_RDONLY | O_NOFOLLOW);
                    struct flock lock {};
                    lock.l_type = F_RDLCK;
                    lock.l_whence = SEEK_SET;
                    lock.l_start = std::numeric_limits<off_t>::max();
                    lock.l_len = 1;
                    const bool marking = mark >= 0 && ::fcntl(mark, F_OFD_SETLK, &lock) == 0;
                    if (::write(ready[1], marking ? "1" : "0", 1) != 1) break;
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char c = 0;
        if (pid > 0 && ::read(ready[0], &c, 1) == 1) {
            Pid = pid;
            Hold = hold[1];
            Ready = ready[0];
        } else {
            ::close(hold[1]);
            ::close(ready[0]);
        }
        if (pid > 0 && Pid == 0) ::waitpid(pid, nullptr, 0);
    }
    // Marks the file anew; false where the stranger could not.
    bool Mark() const {
        char c = 0;
        return Pid > 0 && ::write(Hold, "m", 1) == 1 && ::read(Ready, &c, 1) == 1 && c == '1';
    }
    ~TStrangersLocks() {
        if (Pid <= 0) return;
        ::close(Hold);
        ::waitpid(Pid, nullptr, 0);
        ::close(Ready);
    }
};

// What the stranger plants in the meeting folder (`plant:N`, N in this order): other names (as many empty files); one
// write-locked file linked under the file's lock files' names; as many files under those names, 19 in every 100
// write-locked; the same with the first under the file's own lock name; the same as many files with the stranger's read
// lock on the file's last byte, taken anew on each new file.
enum class TLockPlant { OtherNames, OneLinkedFile, ManyFiles, FirstUnderOwnName, ManyFilesMarked };

void BM_SaveAmongAStrangersLocks(benchmark::State& state) {
    const auto plant = static_cast<TLockPlant>(state.range(0));
    const int count = SmallRun() ? 3000 : 100000;
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the names are another user's");
        return;
    }
    // On a memory file system, as the machine's meeting folder mostly is: it links a file as often as asked.
    const std::string meeting = NewFolder(01777, "/dev/shm"), folder = NewFolder(0755);
    const std::string file = folder + "/doc.txt";
    const std::string text(4096, 'x');
    bool made = !meeting.empty() && !folder.empty();
    if (made) {
        SetSaveLockFolder(meeting);
        Save(file, text);
        made = ::chmod(file.c_str(), 0644) == 0;
    }
    const auto named = [&](int i, const TVorFileKey& key) {
        std::string name = journal::LockFileName(meeting, key);
        if (plant != TLockPlant::FirstUnderOwnName || i > 0) name += "-" + Suffix(i);
        if (plant == TLockPlant::OtherNames) name.replace(name.rfind(".vor-"), 5, ".xyz-");
        return name;
    };
    const TVorFileKey key = made ? fileio::TCheckedFile(file).Key : TVorFileKey{};
    std::vector<std::string> locked;
    for (int i = 0; made && i < count; ++i) {
        const std::string name = named(i, key);
        const bool linked = plant == TLockPlant::OneLinkedFile && i > 0;
        made = linked ? ::link(named(0, key).c_str(), name.c_str()) == 0 : MakeEmpty(name);
        const bool everyFile = plant != TLockPlant::OtherNames && plant != TLockPlant::OneLinkedFile;
        const bool lockedFile = plant == TLockPlant::OneLinkedFile ? i == 0 : everyFile && i % 100 < 19;
        if (lockedFile) locked.push_back(name);
    }
    const TStrangersLocks locks(made ? locked : std::vector<std::string>{}, file);
    const bool marks = plant == TLockPlant::ManyFilesMarked;
    if (!made || (!locked.empty() && locks.Pid <= 0) || (marks && !locks.Mark()))
        state.SkipWithError("the names could not be made");
    else if (marks)
        TimeSaves(state, file, text, count, named, [](int) { return true; }, [&] {
            if (!locks.Mark()) state.SkipWithError("the stranger could not mark the file");
        });
    else TimeSaves(state, file, text, count, named, [](int) { return true; });
    SetSaveLockFolder("");
    std::error_code ec;
    for (const std::string& dir : {meeting, folder})
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveAmongAStrangersLocks)
    ->ArgName("plant")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Iterations(SmallRun() ? 2 : 10)
    ->Unit(benchmark::kMillisecond);

// As an attacker plants: 100,000 names (3,000 with VOR_BENCH_SMALL=1) of every kind a save's names take, given to
// every kind of thing at once, against the very same names and things under another tag (`planted:0`). `limit:0`, a
// folder everyone may write without the sticky bit (who may add names there may remove the file): the file's lock
// name and, in turn, its saves' backups', new contents', records', temporary files' (its key and its folder's) and
// its other lock names, each in turn an empty file, a hard link of the last one, a FIFO, a folder, a symbolic link to
// the file. `limit:1`, the meeting folder, while a reader of the file keeps a read lock on its last byte (the mark of
// a save holding a lock name no one foresees): the file's lock name and its other lock names, in turn a file, a hard
// link of it, a FIFO, a folder and a symbolic link, every file write-locked by the stranger, who also holds 300,000
// byte-range locks on files of its own (each a line of the system's table of locks). Neutral and planted rows hold the
// same locks and the same mark; only their names differ. With `files:1` every name is a file or a hard link, what an
// attacker who wants a save slow plants: each costs a look, where the other things cost the listing alone.
struct TAttackersPlant {
    // The kinds of name planted in the open folder, in turn after the file's lock name.
    enum class TName { Backup, NewContent, Record, Temporary, FoldersTemporary, OtherLock };
    static constexpr int kNames = 6;
    // What lies under a name.
    enum class TThing { EmptyFile, HardLink, Fifo, Folder, SymbolicLink };
    static constexpr int kThings = 5;

    std::string Folder;  // where the names lie
    std::string File;
    TVorFileKey Own;     // the folder's key, which the temporary names of a save by renaming carry
    bool Meeting = false;
    bool Planted = false;
    // Every name is what costs a save most: a regular file (an empty file or a hard link of the last one, in turn),
    // each of which a save looks at, where a FIFO, a folder or a link costs it the listing alone. Else the kinds of
    // thing turn, in the open folder once a round of the kinds of name.
    bool Costly = false;

    // The kind of the `i`th name in the open folder (after the lock name, the first).
    static TName NameKind(int i) { return static_cast<TName>(i % kNames); }

    // The `i`th name for the file of key `file`, and whether it carries that key (so follows it to a new file).
    std::string Name(int i, const TVorFileKey& file) const {
        using journal::TKind;
        const std::string lock = journal::LockFileName(Folder, file);
        std::string name;
        if (i == 0) {
            name = lock;
        } else if (Meeting || NameKind(i) == TName::OtherLock) {
            name = lock + "-" + Suffix(i);
        } else {
            TKind kind = TKind::Temporary;
            if (NameKind(i) == TName::Backup) kind = TKind::Backup;
            if (NameKind(i) == TName::NewContent) kind = TKind::NewContent;
            if (NameKind(i) == TName::Record) kind = TKind::Record;
            const TVorFileKey& carried = NameKind(i) == TName::FoldersTemporary ? Own : file;
            name = journal::NameFor(Folder, "doc.txt", kind, {4242, carried, Suffix(i)});
        }
        if (!Planted) name.replace(name.rfind(".vor-"), 5, ".xyz-");
        return name;
    }
    bool FollowsKey(int i) const { return Meeting || NameKind(i) != TName::FoldersTemporary; }
    // What the `i`th name is.
    TThing Thing(int i) const {
        if (i == 0) return TThing::EmptyFile;
        if (Costly) return i % 2 == 0 ? TThing::EmptyFile : TThing::HardLink;
        return static_cast<TThing>(Meeting ? i % kThings : (i / kNames) % kThings);
    }
};

void BM_SaveAsAnAttackerPlants(benchmark::State& state) {
    using TThing = TAttackersPlant::TThing;
    const int count = SmallRun() ? 3000 : 100000;
    if (::geteuid() != 0) {
        state.SkipWithError("needs root: the names are another user's");
        return;
    }
    TAttackersPlant plant;
    plant.Meeting = state.range(0) == 1;
    plant.Planted = state.range(1) == 1;
    plant.Costly = state.range(2) == 1;
    // The meeting folder on a memory file system, as the machine's mostly is: it links a file as often as asked.
    const std::string folder = plant.Meeting ? NewFolder(0755) : NewFolder(0777);
    plant.Folder = plant.Meeting ? NewFolder(01777, "/dev/shm") : folder;
    plant.File = folder + "/doc.txt";
    const std::string text(4096, 'x');
    bool made = !folder.empty() && !plant.Folder.empty();
    if (made) {
        if (plant.Meeting) SetSaveLockFolder(plant.Folder);
        Save(plant.File, text);
        // Root's, that its group may write in the open folder (so that its lock lies beside it too), that anyone may
        // read beside the meeting folder (so that the stranger may mark it).
        made = ::chmod(plant.File.c_str(), plant.Meeting ? 0644 : 0660) == 0;
        plant.Own = journal::KeyOfPath(folder).value_or(TVorFileKey{});
    }
    const TVorFileKey key = made ? fileio::TCheckedFile(plant.File).Key : TVorFileKey{};
    std::vector<std::string> files;
    std::string last;
    for (int i = 0; made && i < count; ++i) {
        const std::string name = plant.Name(i, key);
        switch (plant.Thing(i)) {
        case TThing::EmptyFile:
            made = MakeEmpty(name);
            last = name;
            files.push_back(name);
            break;
        case TThing::HardLink: made = ::link(last.c_str(), name.c_str()) == 0; break;
        case TThing::Fifo: made = MakeThing(name, vor::TThing::Fifo); break;
        case TThing::Folder: made = MakeThing(name, vor::TThing::Folder); break;
        case TThing::SymbolicLink:
            made = ::symlink(plant.File.c_str(), name.c_str()) == 0 && ::lchown(name.c_str(), kStranger, kStranger) == 0;
            break;
        }
    }
    // The stranger's processes, each holding the write locks of 10,000 files (a process may hold no more files open
    // than its limit lets it); the first also marks the file and holds the locks on files of its own.
    std::vector<std::unique_ptr<TStrangersLocks>> locks;
    for (size_t from = 0; made && plant.Meeting && from < files.size(); from += 10000) {
        const std::vector<std::string> some(files.begin() + static_cast<std::ptrdiff_t>(from),
                                            files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), from + 10000)));
        const bool first = locks.empty();
        locks.push_back(std::make_unique<TStrangersLocks>(some, first ? plant.File : std::string(),
                                                          first ? test::kManyLocks : 0));
        made = locks.back()->Pid > 0;
    }
    const auto mark = [&] { return locks.empty() || locks.front()->Mark(); };
    if (!made || !mark())
        state.SkipWithError("the names could not be made");
    else
        TimeSaves(state, plant.File, text, count, [&](int i, const TVorFileKey& k) { return plant.Name(i, k); },
                  [&](int i) { return plant.FollowsKey(i); }, [&] {
                      if (!mark()) state.SkipWithError("the stranger could not mark the file");
                  });
    // The last first: each later process holds, from its fork, the ends of the earlier ones' pipes, which keep an
    // earlier one waiting until the later ones are gone.
    while (!locks.empty()) locks.pop_back();
    SetSaveLockFolder("");
    std::error_code ec;
    for (const std::string& dir : {plant.Folder, folder})
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SaveAsAnAttackerPlants)
    ->ArgNames({"limit", "planted", "files"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Iterations(SmallRun() ? 2 : 10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vor
