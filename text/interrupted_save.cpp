#include "text/interrupted_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "text/file_io.h"
#include "text/save_journal.h"
#include "text/save_record.h"
#include "text/text_file.h"

namespace vor {

namespace {

using namespace fileio;
using journal::TEntry;
using journal::TKind;
using journal::TSaveId;

// Longer is no record or note of ours.
constexpr size_t kMaxSmallFile = 8192;
// The unit in which a stopped copy, or a power loss, leaves old and new
// content side by side.
constexpr int64_t kBlock = 4096;
constexpr size_t kChunk = size_t{1} << 20;

// The file being opened: the regular file its name leads to, open for
// reading, and its key.
class TTarget {
public:
    explicit TTarget(const std::string& fileName) {
        try {
            Target = ResolveWriteTarget(fileName);
        } catch (const EVorFileError& e) {
            Error = e.ErrorNumber;
            return;
        }
        const int fd = ::open(Target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            Error = errno;
            return;
        }
        fd_ = std::make_unique<TFdGuard>(fd);
        if (::fstat(fd, &St) != 0 || !S_ISREG(St.st_mode)) return;
        const std::optional<TVorFileKey> key = FileKeyOf(fd);
        if (!key) {
            Error = errno;
            return;
        }
        Key = *key;
        Valid = true;
    }
    int Fd() const { return fd_ ? fd_->Get() : -1; }
    uid_t Owner() const { return St.st_uid; }

    bool Valid = false;
    int Error = 0;  // why it is not valid, where the system said (else not a regular file)
    std::string Target;
    struct stat St {};
    TVorFileKey Key;

private:
    std::unique_ptr<TFdGuard> fd_;
};

// The files of one save, wherever they were found.
struct TSaveFiles {
    TSaveId Id;
    std::string Backup, NewContent, Record, Note;
    struct timespec Made {};  // the backup's
    // In the order a save removes them.
    std::vector<std::string> All() const {
        std::vector<std::string> all;
        for (const std::string* name : {&NewContent, &Backup, &Record, &Note})
            if (!name->empty()) all.push_back(*name);
        return all;
    }
};

// The bytes of a small file of ours; nothing when it is not one.
std::optional<std::string> ReadSmall(const std::string& path, uid_t owner) {
    struct stat st {};
    const int fd = journal::OpenOurFile(path, owner, st, O_RDONLY);
    if (fd < 0) return std::nullopt;
    TFdGuard guard(fd);
    if (st.st_size < 0 || static_cast<size_t>(st.st_size) > kMaxSmallFile) return std::nullopt;
    std::string text(kMaxSmallFile + 1, '\0');
    const ssize_t got = ReadAt(fd, text.data(), text.size(), 0);
    if (got < 0 || static_cast<size_t>(got) > kMaxSmallFile) return std::nullopt;
    text.resize(static_cast<size_t>(got));
    return text;
}

std::optional<TVorSaveRecord> ReadRecord(const std::string& path, uid_t owner) {
    if (path.empty()) return std::nullopt;
    const std::optional<std::string> text = ReadSmall(path, owner);
    // A record that cannot be read says nothing: never "finished".
    return text ? ParseSaveRecord(*text) : std::nullopt;
}

// The folders where saves of the file may keep their files: its own, the
// cache folder, and those that notes of its key there name; each once.
std::vector<std::string> SaveFolders(const TTarget& file) {
    std::vector<std::string> candidates{FolderOf(file.Target)};
    const std::string cache = FallbackBackupFolder();
    if (!cache.empty()) {
        candidates.push_back(cache);
        for (const TEntry& entry : journal::EntriesIn(cache)) {
            if (entry.Kind != TKind::Note || entry.Key != file.Key) continue;
            const std::optional<std::string> text = ReadSmall(entry.Path, file.Owner());
            if (!text) continue;
            if (std::optional<std::string> folder = journal::ParseNote(*text)) candidates.push_back(*folder);
        }
    }
    std::vector<std::string> folders;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const std::string& folder : candidates) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        folders.push_back(folder);
    }
    return folders;
}

// The file's saves in those folders (temporary files aside), newest backup
// first, saves without a backup last.
std::vector<TSaveFiles> SavesOf(const TTarget& file, const std::vector<std::string>& folders) {
    std::map<std::pair<uint64_t, std::string>, TSaveFiles> saves;
    for (const std::string& folder : folders) {
        for (const TEntry& entry : journal::EntriesIn(folder)) {
            if (!entry.Key || *entry.Key != file.Key || entry.Kind == TKind::Temporary) continue;
            TSaveFiles& save = saves[{entry.Pid, entry.Suffix}];
            save.Id = entry.Id();
            std::string* slot = entry.Kind == TKind::Backup       ? &save.Backup
                                : entry.Kind == TKind::NewContent ? &save.NewContent
                                : entry.Kind == TKind::Record     ? &save.Record
                                                                  : &save.Note;
            if (slot->empty()) *slot = entry.Path;
        }
    }
    std::vector<TSaveFiles> list;
    for (auto& [id, save] : saves) {
        struct stat st {};
        if (!save.Backup.empty() && ::lstat(save.Backup.c_str(), &st) == 0) save.Made = st.st_mtim;
        list.push_back(std::move(save));
    }
    std::sort(list.begin(), list.end(), [](const TSaveFiles& a, const TSaveFiles& b) {
        if (a.Backup.empty() != b.Backup.empty()) return b.Backup.empty();
        if (a.Made.tv_sec != b.Made.tv_sec) return a.Made.tv_sec > b.Made.tv_sec;
        if (a.Made.tv_nsec != b.Made.tv_nsec) return a.Made.tv_nsec > b.Made.tv_nsec;
        return a.Backup > b.Backup;
    });
    return list;
}

// The save's process has ended and holds none of its files; false as well
// when none of them can be examined.
bool Ended(const TSaveFiles& save, uid_t owner) {
    const std::vector<std::string> all = save.All();
    return !all.empty() && std::all_of(all.begin(), all.end(), [&](const std::string& path) {
        return journal::MadeByEndedSave(path, save.Id.Pid, save.Id.Suffix, owner);
    });
}

// Removes the save's files in the order a save does, and syncs their
// folders; false when the backup could not be removed.
bool RemoveSave(const TSaveFiles& save) {
    bool backupGone = true;
    std::vector<std::string> folders;
    for (const std::string& path : save.All()) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT && path == save.Backup) backupGone = false;
        const std::string folder = FolderOf(path);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    for (const std::string& folder : folders) SyncFolder(folder);
    return backupGone;
}

int64_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Whether the file holds, block by block, the old or the new content at
// the same offset: what a copy of the new content over the old one leaves
// wherever it stopped (a block the copy stopped inside holds new bytes,
// then old ones). With `fresh` -1 the new content is gone, and only its
// size is known: any block within it may be new. Its length must be one a
// copy passes through. False as well when a file cannot be read.
bool HoldsOldOrNew(int file, int old, int fresh, int64_t freshSize) {
    const int64_t fileSize = SizeOf(file), oldSize = SizeOf(old);
    if (fileSize < 0 || oldSize < 0 || (fresh >= 0 && SizeOf(fresh) != freshSize)) return false;
    if (fileSize != oldSize && fileSize != freshSize && !(oldSize < fileSize && fileSize <= freshSize)) return false;
    std::vector<char> f(kChunk), o(kChunk), n(fresh >= 0 ? kChunk : 0);
    const auto fill = [](int fd, std::vector<char>& buffer, int64_t at, int64_t size) -> int64_t {
        const int64_t want = std::clamp<int64_t>(size - at, 0, static_cast<int64_t>(buffer.size()));
        if (want == 0) return 0;
        const ssize_t got = ReadAt(fd, buffer.data(), static_cast<size_t>(want), at);
        return got == want ? want : -1;
    };
    for (int64_t at = 0; at < fileSize; at += static_cast<int64_t>(kChunk)) {
        const int64_t nf = fill(file, f, at, fileSize);
        const int64_t no = fill(old, o, at, oldSize);
        const int64_t nn = fresh >= 0 ? fill(fresh, n, at, freshSize) : 0;
        if (nf <= 0 || no < 0 || nn < 0) return false;
        for (int64_t b = 0; b < nf; b += kBlock) {
            const int64_t e = std::min(b + kBlock, nf);
            const auto len = static_cast<size_t>(e - b);
            const bool inOld = e <= no;
            const bool inNew = at + e <= freshSize;
            if (inOld && std::memcmp(&f[static_cast<size_t>(b)], &o[static_cast<size_t>(b)], len) == 0) continue;
            if (fresh < 0) {
                if (inNew) continue;
                return false;
            }
            if (inNew && std::memcmp(&f[static_cast<size_t>(b)], &n[static_cast<size_t>(b)], len) == 0) continue;
            if (!inOld) return false;
            int64_t split = b;
            while (split < std::min(e, nn) && f[static_cast<size_t>(split)] == n[static_cast<size_t>(split)]) ++split;
            if (std::memcmp(&f[static_cast<size_t>(split)], &o[static_cast<size_t>(split)],
                            static_cast<size_t>(e - split)) != 0)
                return false;
        }
    }
    return true;
}

bool SameContent(int a, int b) {
    const int64_t size = SizeOf(a);
    if (size < 0 || size != SizeOf(b)) return false;
    std::vector<char> x(kChunk), y(kChunk);
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(kChunk)) {
        const auto want = static_cast<size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(kChunk)));
        if (ReadAt(a, x.data(), want, at) != static_cast<ssize_t>(want) ||
            ReadAt(b, y.data(), want, at) != static_cast<ssize_t>(want) || std::memcmp(x.data(), y.data(), want) != 0)
            return false;
    }
    return true;
}

// Where the file stands against one ended save, whose backup is open as
// `backup`.
TVorInterruptedSaveState Classify(const TTarget& file, const TSaveFiles& save, int backup) {
    const std::optional<TVorSaveRecord> record = ReadRecord(save.Record, file.Owner());
    if (record && record->Kept) return isKept;
    // The new content, when it is complete.
    std::unique_ptr<TFdGuard> fresh;
    if (record && !save.NewContent.empty()) {
        struct stat st {};
        const int fd = journal::OpenOurFile(save.NewContent, file.Owner(), st, O_RDONLY);
        if (fd >= 0) fresh = std::make_unique<TFdGuard>(fd);
        if (fresh && !FileMatchesSaveRecord(fd, *record)) fresh.reset();
    }
    if (record && FileMatchesSaveRecord(file.Fd(), *record)) return isFinished;
    if (fresh && HoldsOldOrNew(file.Fd(), backup, fresh->Get(), record->Size)) return isFinishable;
    if (SameContent(file.Fd(), backup)) return isUnchanged;
    if (record && !fresh && HoldsOldOrNew(file.Fd(), backup, -1, record->Size)) return isDamaged;
    return isChanged;
}

// Opens a save's backup to settle it, holding it against other openings:
// writable where that is allowed, since only a writable file takes the
// lock. -1 when it cannot be opened (errno set) or another opening holds it
// (errno EBUSY).
int OpenBackupToSettle(const std::string& backup, uid_t owner, struct stat& st) {
    int fd = journal::OpenOurFile(backup, owner, st, O_RDWR);
    if (fd < 0) fd = journal::OpenOurFile(backup, owner, st, O_RDONLY);
    if (fd < 0) return -1;
    if (journal::TryLock(fd) == journal::TLock::Busy) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    return fd;
}

// Copies the new content over the file through its inode, cuts it to
// length and syncs it; false when that failed.
bool Finish(const TTarget& file, const TSaveFiles& save) {
    const std::optional<TVorSaveRecord> record = ReadRecord(save.Record, file.Owner());
    struct stat st {};
    const int fresh = journal::OpenOurFile(save.NewContent, file.Owner(), st, O_RDONLY);
    if (!record || fresh < 0) return false;
    TFdGuard freshGuard(fresh);
    try {
        TFdGuard to(OpenForUpdate(file.Target, file.Target, &file.St));
        if (!PutBackContent(fresh, to.Get(), record->Size, detail::TSaveStep::stFinishing)) return false;
        return ::close(to.Release()) == 0;
    } catch (const EVorFileError&) {
        return false;
    }
}

// The save whose backup is `backup`, found beside it and (its note) in the
// cache folder.
std::optional<TSaveFiles> SaveOfBackup(const std::string& backup) {
    const std::optional<TEntry> entry = journal::ParseLeaf(LeafOf(backup));
    if (!entry || entry->Kind != TKind::Backup || !entry->Key) return std::nullopt;
    TSaveFiles save;
    save.Id = entry->Id();
    save.Backup = backup;
    std::vector<std::string> folders{FolderOf(backup)};
    const std::string cache = FallbackBackupFolder();
    if (!cache.empty()) folders.push_back(cache);
    for (const std::string& folder : folders) {
        for (const TEntry& other : journal::EntriesIn(folder)) {
            if (!other.Key || other.Id() != save.Id) continue;
            if (other.Kind == TKind::NewContent && save.NewContent.empty()) save.NewContent = other.Path;
            if (other.Kind == TKind::Record && save.Record.empty()) save.Record = other.Path;
            if (other.Kind == TKind::Note && save.Note.empty()) save.Note = other.Path;
        }
    }
    return save;
}

uid_t OwnerOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : ::geteuid();
}

// Keeps what the file holds in a new file beside it (or in the cache
// folder, when its folder takes no new file), synced; answers its name.
std::string KeepCopy(const TTarget& file, const std::string& fileName) {
    std::string leaf = LeafOf(file.Target);
    // Room for the tag in any folder.
    if (leaf.size() > 200) leaf.resize(200);
    const std::string tail = leaf + ".vor-replaced-XXXXXX";
    std::string dir = FolderOf(file.Target);
    std::string name = Joined(dir, tail);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0 && FolderRefusesNewFiles(errno) && !FallbackBackupFolder().empty()) {
        dir = FallbackBackupFolder();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        name = Joined(dir, tail);
        fd = ::mkostemp(name.data(), O_CLOEXEC);
    }
    if (fd < 0) ThrowFileError("Cannot keep a copy of", fileName, errno);
    TFdGuard guard(fd);
    int64_t copied = 0;
    if (!CopyFileContent(file.Fd(), fd, copied, detail::TSaveStep::stRestoring) || detail::SaveCalls().FSync(fd) != 0) {
        const int err = errno;
        ::unlink(name.c_str());
        ThrowFileError("Cannot keep a copy of", fileName, err);
    }
    SyncFolder(dir);
    return name;
}

}  // namespace

std::string SaveRecordOf(const std::string& backup) { return journal::Sibling(backup, TKind::Record); }

std::vector<TVorInterruptedSave> FindInterruptedSaves(const std::string& fileName) {
    std::vector<TVorInterruptedSave> found;
    try {
        const TTarget file(fileName);
        if (!file.Valid) return found;
        for (const TSaveFiles& save : SavesOf(file, SaveFolders(file))) {
            if (save.Backup.empty()) continue;
            if (!Ended(save, file.Owner())) {
                found.push_back({save.Backup, isRunning});
                continue;
            }
            struct stat st {};
            const int fd = journal::OpenOurFile(save.Backup, file.Owner(), st, O_RDONLY);
            if (fd < 0) continue;
            TFdGuard backup(fd);
            found.push_back({save.Backup, Classify(file, save, fd)});
        }
    } catch (const std::exception&) {
        // Nothing more can be told.
    }
    std::reverse(found.begin(), found.end());
    return found;
}

void RemoveEndedSaveLeftovers(const std::string& fileName) {
    try {
        const TTarget file(fileName);
        if (!file.Valid) return;
        const std::string home = FolderOf(file.Target);
        const std::vector<std::string> folders = SaveFolders(file);
        for (const std::string& folder : folders)
            journal::RemoveEndedTemporaries(folder, folder == home ? LeafOf(file.Target) : std::string(), file.Key,
                                            file.Owner());
        for (const TSaveFiles& save : SavesOf(file, folders))
            if (save.Backup.empty() && Ended(save, file.Owner())) RemoveSave(save);
    } catch (const std::exception&) {
        // A name that cannot be resolved has no leftovers to remove.
    }
}

TVorSettledSaves SettleInterruptedSaves(const std::string& fileName) {
    TVorSettledSaves settled;
    try {
        RemoveEndedSaveLeftovers(fileName);
        const TTarget file(fileName);
        if (!file.Valid) return settled;
        // Newest first: the file reflects the last save that touched it;
        // once that one is settled, older ones are told against the result.
        for (const TSaveFiles& save : SavesOf(file, SaveFolders(file))) {
            if (save.Backup.empty() || !Ended(save, file.Owner())) continue;
            struct stat st {};
            const int fd = OpenBackupToSettle(save.Backup, file.Owner(), st);
            if (fd < 0) continue;
            TFdGuard backup(fd);
            switch (Classify(file, save, fd)) {
            case isFinishable:
                if (Finish(file, save)) {
                    RemoveSave(save);
                    ++settled.Finished;
                } else {
                    // The disk refused: the file is as a stopped copy left it.
                    settled.Asked.push_back({save.Backup, isDamaged});
                }
                break;
            case isFinished:
            case isUnchanged: RemoveSave(save); break;
            case isDamaged: settled.Asked.push_back({save.Backup, isDamaged}); break;
            case isChanged: settled.Asked.push_back({save.Backup, isChanged}); break;
            case isKept:
            case isRunning: break;
            }
        }
    } catch (const std::exception&) {
        // What could not be looked at stays for the next opening.
    }
    std::reverse(settled.Asked.begin(), settled.Asked.end());
    return settled;
}

std::string RestoreSaveBackup(const std::string& fileName, const std::string& backup) {
    const TTarget file(fileName);
    if (!file.Valid && file.Error != 0) ThrowFileError("Cannot restore file", fileName, file.Error);
    if (!file.Valid) ThrowFileError("Cannot restore file", fileName, ffNotRegular);
    const std::optional<TEntry> entry = journal::ParseLeaf(LeafOf(backup));
    if (!entry || entry->Kind != TKind::Backup || entry->Key != file.Key)
        ThrowFileError("Cannot restore file", fileName, ffReplaced);
    const std::optional<TSaveFiles> save = SaveOfBackup(backup);
    if (!save) ThrowFileError("Cannot restore file", fileName, ffReplaced);
    // Another opening putting the same backup back, or a save still
    // running, holds it; where the file system keeps no locks, the
    // process tells.
    if (!Ended(*save, file.Owner())) ThrowFileError("Cannot restore file", fileName, EBUSY);
    struct stat st {};
    const int fd = OpenBackupToSettle(backup, file.Owner(), st);
    if (fd < 0 && errno == EBUSY) ThrowFileError("Cannot restore file", fileName, EBUSY);
    if (fd < 0) ThrowFileError("Cannot read the backup", backup, errno);
    TFdGuard from(fd);
    if (IsFileReadOnly(file.Target)) ThrowFileError("Cannot restore file", fileName, ffReadOnly);
    std::string copy;
    if (!SameContent(file.Fd(), fd)) {
        const std::optional<TVorSaveRecord> record = ReadRecord(save->Record, file.Owner());
        if (!(record && FileMatchesSaveRecord(file.Fd(), *record))) copy = KeepCopy(file, fileName);
        // Written through in place: every hard link sees the old content
        // again. Stopped half-way, the backup is still there to be offered
        // again.
        TFdGuard to(OpenForUpdate(file.Target, fileName, &file.St));
        if (!PutBackContent(fd, to.Get(), st.st_size)) ThrowFileError("Cannot restore file", fileName, errno);
        if (::close(to.Release()) != 0) ThrowFileError("Cannot restore file", fileName, errno);
    }
    RemoveSave(*save);
    return copy;
}

bool RemoveSaveBackup(const std::string& backup) {
    const std::optional<TSaveFiles> save = SaveOfBackup(backup);
    if (!save || !Ended(*save, OwnerOf(backup))) return false;
    return RemoveSave(*save);
}

bool KeepSaveBackup(const std::string& backup) {
    const std::optional<TSaveFiles> save = SaveOfBackup(backup);
    if (!save || !Ended(*save, OwnerOf(backup))) return false;
    const std::string dir = FolderOf(backup);
    const std::optional<TEntry> entry = journal::ParseLeaf(LeafOf(backup));
    // Under a temporary name of this process first, so that a stop leaves
    // the old record or the new one.
    std::string temp = journal::NameFor(dir, entry->Stem, TKind::Temporary, {static_cast<uint64_t>(::getpid()),
                                                                              save->Id.Key, "XXXXXX"});
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const std::string suffix = journal::SuffixOf(temp);
    journal::SaveStarted(suffix);
    bool marked = false;
    {
        TFdGuard guard(fd);
        const std::string text = FormatKeptSaveRecord();
        try {
            detail::WriteFully(fd, text.data(), text.size(), temp, detail::SaveCalls().Write);
            marked = detail::SaveCalls().FSync(fd) == 0 &&
                     detail::SaveCalls().Rename(temp.c_str(), SaveRecordOf(backup).c_str(), false) == 0;
        } catch (const EVorFileError&) {
            marked = false;
        }
    }
    journal::SaveEnded(suffix);
    if (!marked) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new content of a save that could not be finished, and the note
    // that finds the save from other folders, are needed no more.
    for (const std::string* name : {&save->NewContent, &save->Note})
        if (!name->empty()) ::unlink(name->c_str());
    SyncFolder(dir);
    return true;
}

}  // namespace vor
