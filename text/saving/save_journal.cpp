#include "text/saving/save_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "text/saving/file_access.h"
#include "text/saving/file_io.h"
#include "text/saving/save_calls.h"
#include "text/saving/wait_bound.h"

namespace vor {

std::optional<TVorFileKey> FileKeyOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return TVorFileKey{detail::SaveCalls().DeviceOf(st), static_cast<uint64_t>(st.st_ino), detail::SaveCalls().BirthOf(fd)};
}

bool KeyNamesFile(const TVorFileKey& named, const TVorFileKey& file, bool besideFile) {
    return named.Inode == file.Inode && named.Birth == file.Birth && (besideFile || named.Device == file.Device);
}

namespace journal {

namespace {

constexpr std::string_view kTag = ".vor-";
constexpr std::string_view kShortStem = "vor";

std::string_view KindName(TKind kind) {
    switch (kind) {
    case TKind::Temporary: return "save";
    case TKind::Backup: return "backup";
    case TKind::NewContent: return "new";
    case TKind::Record: return "record";
    case TKind::Note: return "note";
    }
    return "save";
}

// Whether a folder entry's name is that of a save's temporary file, as ParseLeaf would take it: told before any work.
bool TemporaryName(std::string_view leaf) {
    return leaf.substr(std::min(leaf.rfind(kTag), leaf.size())).starts_with(".vor-save-");
}

std::optional<TKind> KindNamed(std::string_view name) {
    for (const TKind kind : {TKind::Temporary, TKind::Backup, TKind::NewContent, TKind::Record, TKind::Note})
        if (KindName(kind) == name) return kind;
    return std::nullopt;
}

std::optional<uint64_t> ParseNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 20) return std::nullopt;
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string Leaf(const std::string& dir, const std::string& stem, const std::string& rest) {
    long nameMax = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    std::string leaf = "." + stem + rest;
    if (leaf.size() > static_cast<size_t>(nameMax)) leaf = "." + std::string(kShortStem) + rest;
    return leaf;
}

std::string Numbers(const TSaveId& id) {
    return std::to_string(id.Pid) + "-" + std::to_string(id.Key.Device) + "-" + std::to_string(id.Key.Inode) + "-" +
           std::to_string(id.Key.Birth);
}

}  // namespace

std::string NameFor(const std::string& dir, const std::string& stem, TKind kind, const TSaveId& id) {
    const std::string rest = std::string(kTag) + std::string(KindName(kind)) + "-" + Numbers(id) + "-" + id.Suffix;
    return fileio::Joined(dir, Leaf(dir, stem, rest));
}

std::string TempPattern(const std::string& dir, const std::string& stem, const TVorFileKey& key) {
    return NameFor(dir, stem, TKind::Temporary, {static_cast<uint64_t>(::getpid()), key, "XXXXXX"});
}

std::optional<TVorFileKey> KeyOfPath(const std::string& path) {
    // Only looked at, never opened for reading: a file this user may not
    // read has a key too, and a device or FIFO is not woken.
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    ::close(fd);
    return key;
}

std::optional<TEntry> ParseLeaf(std::string_view leaf) {
    const size_t at = leaf.rfind(kTag);
    if (leaf.size() < 2 || leaf[0] != '.' || at == std::string_view::npos || at < 2) return std::nullopt;
    std::string_view rest = leaf.substr(at + kTag.size());
    const size_t kindEnd = rest.find('-');
    if (kindEnd == std::string_view::npos) return std::nullopt;
    const std::optional<TKind> kind = KindNamed(rest.substr(0, kindEnd));
    if (!kind) return std::nullopt;
    rest.remove_prefix(kindEnd + 1);
    std::vector<uint64_t> numbers;
    for (;;) {
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos) break;
        const std::optional<uint64_t> number = ParseNumber(rest.substr(0, dash));
        if (!number) return std::nullopt;
        numbers.push_back(*number);
        rest.remove_prefix(dash + 1);
    }
    if (rest.size() != kSuffixSize) return std::nullopt;
    for (const char c : rest)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    // Every name of ours carries a key: a name with fewer numbers is some other program's, or the person's own.
    if (numbers.size() != 4) return std::nullopt;
    TEntry entry;
    entry.Path = std::string(leaf);
    entry.Kind = *kind;
    entry.Stem = std::string(leaf.substr(1, at - 1));
    entry.Suffix = std::string(rest);
    entry.Pid = numbers[0];
    entry.Key = TVorFileKey{numbers[1], numbers[2], numbers[3]};
    return entry;
}

std::vector<TEntry> EntriesIn(int dir, const std::string& path, const std::function<bool(const TEntry&)>& belongs,
                              const TTrust* trust) {
    std::vector<TEntry> found;
    // Told while the folder is read: a folder of many names costs no list of them.
    fileio::ForEachLeaf(dir, [&](const struct dirent& entry) {
        const char* leaf = entry.d_name;
        const unsigned char type = entry.d_type;
        // A name is told first (a look at an entry costs several times its parse), then its owner: a stranger's entry
        // costs that one look, whatever it is and however many there are.
        std::optional<TEntry> parsed = TemporaryName(leaf) ? std::nullopt : ParseLeaf(leaf);
        if (!parsed) return;
        // The kind the listing tells costs nothing: `belongs` may pass by what cannot be a save's file unlooked at.
        parsed->NotRegular = type != DT_REG && type != DT_UNKNOWN;
        if (belongs && !belongs(*parsed)) return;
        if (trust != nullptr) {
            struct stat st {};
            if (::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
            if (!trust->Accepts(st)) return;
        }
        parsed->Path = fileio::Joined(path, parsed->Path);
        found.push_back(std::move(*parsed));
    });
    return found;
}

std::vector<TEntry> EntriesIn(const std::string& path) {
    const int dir = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return {};
    const fileio::TFdGuard guard(dir);
    return EntriesIn(dir, path);
}

std::string Sibling(const std::string& path, TKind kind) {
    const std::string leaf = fileio::LeafOf(path);
    const size_t at = leaf.rfind(kTag);
    if (at == std::string::npos) return std::string();
    const size_t kindEnd = leaf.find('-', at + kTag.size());
    if (kindEnd == std::string::npos) return std::string();
    std::string other = leaf;
    other.replace(at + kTag.size(), kindEnd - at - kTag.size(), KindName(kind));
    return fileio::Joined(fileio::FolderOf(path), other);
}

namespace {
constexpr std::string_view kNoteHeader = "Vorlindo save note 1\n";
constexpr std::string_view kFolderKey = "folder ";
constexpr std::string_view kFileKey = "file ";

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path[0] == '/' && path.size() <= PATH_MAX && path.find('\0') == std::string_view::npos &&
           path.find('\n') == std::string_view::npos;
}
}  // namespace

std::string FormatNote(const TNote& note) {
    std::string text = std::string(kNoteHeader) + std::string(kFolderKey) + note.Folder + "\n";
    if (!note.File.empty()) text += std::string(kFileKey) + note.File + "\n";
    return text;
}

std::optional<TNote> ParseNote(std::string_view text) {
    if (text.substr(0, kNoteHeader.size()) != kNoteHeader) return std::nullopt;
    text.remove_prefix(kNoteHeader.size());
    TNote note;
    for (const auto& [key, value] : {std::pair{kFolderKey, &TNote::Folder}, std::pair{kFileKey, &TNote::File}}) {
        if (text.substr(0, key.size()) != key) {
            // Only the file may be missing (a note of an earlier version).
            if (value == &TNote::File) break;
            return std::nullopt;
        }
        const size_t end = text.find('\n', key.size());
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view path = text.substr(key.size(), end - key.size());
        if (!IsAbsolutePath(path)) return std::nullopt;
        note.*value = std::string(path);
        text.remove_prefix(end + 1);
    }
    if (!text.empty()) return std::nullopt;
    return note;
}

bool BesideFile(const struct stat& dir, const struct stat& fileFolder, const struct stat& file,
                const struct stat* cache) {
    if (dir.st_dev != fileFolder.st_dev || dir.st_ino != fileFolder.st_ino || dir.st_dev != file.st_dev) return false;
    return cache == nullptr || cache->st_dev != dir.st_dev || cache->st_ino != dir.st_ino;
}

bool BesideFile(int dirfd, const struct stat& file, const std::string& cache) {
    struct stat st {}, cached {};
    if (::fstat(dirfd, &st) != 0 || st.st_dev != file.st_dev) return false;
    return cache.empty() || ::stat(cache.c_str(), &cached) != 0 || cached.st_dev != st.st_dev ||
           cached.st_ino != st.st_ino;
}

TTrust TTrust::Of(const TVorFileAccess& file) { return {std::make_shared<const TVorFileAccess>(file), {}}; }

bool TTrust::Accepts(const struct stat& st) const {
    if (Self < 0) Self = ::geteuid();
    if (st.st_uid == Self || !File) return st.st_uid == Self;
    const auto [at, fresh] = Decided.try_emplace(st.st_uid, false);
    using fileaccess::Allows, fileaccess::kMayWrite;
    if (fresh) at->second = !Unmapped(st) && (st.st_uid == File->Owner || Allows(*File, st.st_uid, kMayWrite));
    return at->second;
}

bool TTrust::Unmapped(const struct stat& st) const {
    if (Overflow == -2) {
        // The machine's own namespace maps every id to itself: "0 0 4294967295".
        // Elsewhere, an owner outside the namespace shows as the overflow id.
        std::ifstream map("/proc/self/uid_map"), overflow("/proc/sys/kernel/overflowuid");
        std::string inside, outside, count;
        Overflow = -1;
        const bool mapRead = static_cast<bool>(map >> inside >> outside >> count);
        if (mapRead && inside + outside + count != "004294967295") {
            int64_t shown = -1;
            if (overflow >> shown) Overflow = shown;
        }
    }
    return static_cast<int64_t>(st.st_uid) == Overflow;
}

int OpenOurFile(int dir, const std::string& leaf, const TTrust& trust, struct stat& st, int flags) {
    // Judged by its owner first: anyone else's entry, of any kind, is never opened.
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISREG(st.st_mode) || !trust.Accepts(st)) {
        errno = EPERM;
        return -1;
    }
    const int fd = ::openat(dir, leaf.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !trust.Accepts(st)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

bool SetMadeFileMode(int fd, mode_t mode) {
    if (detail::SaveCalls().FChmod(fd, mode) == 0) return true;
    const int err = errno;
    struct stat st {};
    const bool stands = (err == ENOSYS || err == EOPNOTSUPP || err == EPERM) && ::fstat(fd, &st) == 0 &&
                        (st.st_mode & (S_ISUID | S_ISGID | S_IRWXG | S_IRWXO) & ~mode) == 0;
    errno = err;
    return stands;
}

namespace {

struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;  // from the start, to the end (a length of 0)
    return lock;
}

}  // namespace

TLock TryLock(int fd) {
    if (detail::SaveCalls().WriteLock(fd) == 0) return TLock::Held;
    if (errno == EAGAIN || errno == EACCES) return TLock::Busy;
    // A descriptor opened for reading cannot hold a write lock: the
    // process check must decide then, as where locks are refused.
    return TLock::Unsupported;
}

TLock LockForSave(int fd, int waitMilliseconds) {
    // Within what the save's other waits left of its allowance, from the first try that found the file locked.
    std::optional<TVorWait> wait;
    for (;;) {
        const TLock got = TryLock(fd);
        if (got != TLock::Busy) return got;
        if (!wait) wait.emplace(waitMilliseconds);
        if (wait->Over()) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

THolder LockHolder(int fd) {
    struct flock lock = WholeFile(F_WRLCK);
    // Refused (no locks on this file system) or failed: the process check must decide.
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return THolder::Unknown;
    return lock.l_type == F_UNLCK ? THolder::None : THolder::Someone;
}

namespace {

std::mutex gRunningMutex;
std::set<std::string>& Running() {
    static std::set<std::string> running;
    return running;
}

// The start of process `pid` in seconds since the epoch, from /proc, and
// whether it has ended and only waits to be reaped.
struct TProcess {
    double Start = 0;
    bool Zombie = false;
};
std::optional<TProcess> ProcessOf(pid_t pid) {
    const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* f = std::fopen(stat.c_str(), "re");
    if (f == nullptr) return std::nullopt;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return std::nullopt;
    // The command name in parentheses may hold blanks: count the fields after its closing parenthesis (the state is
    // field 3); the start time is field 22.
    const char* p = std::strrchr(line, ')');
    if (p == nullptr) return std::nullopt;
    std::istringstream fields(p + 1);
    std::string state;
    if (!(fields >> state)) return std::nullopt;
    if (state == "Z" || state == "X") return TProcess{0, true};
    std::string skipped;
    for (int field = 4; field < 22; ++field)
        if (!(fields >> skipped)) return std::nullopt;
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return std::nullopt;
    std::FILE* s = std::fopen("/proc/stat", "re");
    if (s == nullptr) return std::nullopt;
    unsigned long long boot = 0;
    bool haveBoot = false;
    while (std::fgets(line, sizeof line, s) != nullptr)
        if (std::sscanf(line, "btime %llu", &boot) == 1) haveBoot = true;
    std::fclose(s);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (!haveBoot || hz <= 0) return std::nullopt;
    return TProcess{static_cast<double>(boot) + static_cast<double>(ticks) / static_cast<double>(hz), false};
}

}  // namespace

void SaveStarted(const std::string& suffix) {
    const std::lock_guard<std::mutex> hold(gRunningMutex);
    Running().insert(suffix);
}

void SaveEnded(const std::string& suffix) {
    const std::lock_guard<std::mutex> hold(gRunningMutex);
    Running().erase(suffix);
}

bool SaveMayStillRun(uint64_t pid, const std::string& suffix, const struct timespec& changed) {
    if (pid == 0 || pid > static_cast<uint64_t>(std::numeric_limits<pid_t>::max())) return false;
    if (pid == static_cast<uint64_t>(::getpid())) {
        const std::lock_guard<std::mutex> hold(gRunningMutex);
        return Running().count(suffix) != 0;
    }
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    const std::optional<TProcess> process = ProcessOf(static_cast<pid_t>(pid));
    if (process && process->Zombie) return false;
    // The start time counts in clock ticks, the change in nanoseconds: a
    // margin keeps a process that started in the same moment.
    constexpr double kMargin = 2.0;
    return !process || process->Start <= static_cast<double>(changed.tv_sec) + kMargin;
}

TMaker MakerOf(int dir, const std::string& leaf, uint64_t pid, const std::string& suffix, const TTrust& trust,
              bool byLock) {
    struct stat st {};
    const int fd = OpenOurFile(dir, leaf, trust, st, O_RDONLY);
    if (fd < 0)
        return errno == EPERM && S_ISREG(st.st_mode) && !trust.Accepts(st) ? TMaker::Foreign : TMaker::Unreadable;
    fileio::TFdGuard guard(fd);
    const THolder holder = LockHolder(fd);
    const bool ended =
        holder != THolder::Someone && ((byLock && holder == THolder::None) || !SaveMayStillRun(pid, suffix, st.st_mtim));
    return ended ? TMaker::Ended : TMaker::Running;
}

void RemoveEndedTemporaries(int dirfd, const std::vector<TVorFileKey>& keys, const TTrust& trust, bool besideFile) {
    RemoveEndedTemporaries(
        dirfd,
        [&](const TEntry& entry) {
            return std::any_of(keys.begin(), keys.end(),
                               [&](const TVorFileKey& key) { return KeyNamesFile(*entry.Key, key, besideFile); });
        },
        trust, 16);
}

void RemoveEndedTemporaries(int dir, const std::function<bool(const TEntry&)>& belongs, const TTrust& trust,
                            size_t looks) {
    for (const std::string& leaf : fileio::LeavesIn(dir)) {
        const std::optional<TEntry> entry = TemporaryName(leaf) ? ParseLeaf(leaf) : std::nullopt;
        if (!entry || entry->Kind != TKind::Temporary || !entry->Key || !belongs(*entry)) continue;
        // At most `looks` of them are looked at in one call.
        if (looks == 0) return;
        --looks;
        if (MakerOf(dir, leaf, entry->Pid, entry->Suffix, trust) == TMaker::Ended)
            detail::SaveCalls().Unlink(dir, leaf.c_str());
    }
}

}  // namespace journal
}  // namespace vor
