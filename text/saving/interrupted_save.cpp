#include "text/saving/interrupted_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "text/saving/file_io.h"
#include "text/file_stamp.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/save_record.h"
#include "text/saving/text_file.h"

namespace vor {

// The files of one save, wherever they were found (in a named namespace: the held save of the header keeps one).
namespace recovery {

// A folder as it was found: opened once (O_PATH), its path as it was found by and its key. Every later step in it goes
// through the descriptor, whatever the path leads to by then.
struct TFolder {
    std::string Path;
    std::shared_ptr<fileio::TFdGuard> Fd;
    TVorFileKey Key;
    int Get() const { return Fd ? Fd->Get() : -1; }
    // Opens the folder at `path`; no descriptor when it cannot be had.
    static TFolder Open(const std::string& path, int fd = -2) {
        TFolder folder{path, nullptr, {}};
        if (fd == -2) fd = fileio::OpenFolder(path);
        if (fd < 0) return folder;
        folder.Fd = std::make_shared<fileio::TFdGuard>(fd);
        // A folder whose key cannot be told is none to go by.
        const std::optional<TVorFileKey> key = FileKeyOf(fd);
        if (key)
            folder.Key = *key;
        else
            folder.Fd.reset();
        return folder;
    }
    // The cache folder where it is this user's own; never made here.
    static TFolder Cache() {
        std::string path;
        const int fd = fileio::OpenCacheFolder(false, nullptr, &path);
        return Open(path, fd);
    }
    // The folder the checked file was found in, shared with it.
    static TFolder Of(const fileio::TCheckedFile& file) {
        return Open(file.Folder, ::fcntl(file.FolderFd(), F_DUPFD_CLOEXEC, 0));
    }
    // Whether its path still leads to it (the folder of that key).
    bool StillAt() const {
        const TFolder now = Open(Path);
        return now.Fd && now.Key == Key;
    }
};

struct TSaveFiles {
    journal::TSaveId Id;
    // Paths, for the person's eye and for comparing; the files are reached through their folders: the backup, new
    // content and record lie in `Folder` (the backup's, as a save makes them), the note in `NoteFolder`.
    std::string Backup, NewContent, Record, Note;
    TFolder Folder, NoteFolder;
    struct timespec Made {};  // the backup's
    // Its record names its backup (or, without one, its new content) by
    // identity (TakeNamed): only then do its size and digest count.
    bool Named = false;
    // Takes an entry of this save, found in `folder`, as its file of that kind (the first one found, and for the new
    // content and record one beside the backup); temporary files belong to no save.
    void Take(const journal::TEntry& entry, const TFolder& folder) {
        std::string* slot = nullptr;
        TFolder* in = &Folder;
        switch (entry.Kind) {
        case journal::TKind::Temporary: return;
        case journal::TKind::Backup: slot = &Backup; break;
        case journal::TKind::NewContent: slot = &NewContent; break;
        case journal::TKind::Record: slot = &Record; break;
        case journal::TKind::Note:
            slot = &Note;
            in = &NoteFolder;
            break;
        }
        if (slot == nullptr || !slot->empty()) return;
        if (in->Fd && in->Fd != folder.Fd) {
            if (entry.Kind != journal::TKind::Backup) return;
            // What was found before in another folder than the backup's is no file of this save.
            NewContent.clear();
            Record.clear();
        }
        *in = folder;
        *slot = entry.Path;
    }
    // A file of the save: its folder's descriptor and its name there.
    struct TAt {
        std::string Path;
        int Dir = -1;
        std::string Leaf() const { return fileio::LeafOf(Path); }
    };
    // In the order a save removes them.
    std::vector<TAt> All() const {
        std::vector<TAt> all;
        for (const std::string* name : {&NewContent, &Backup, &Record})
            if (!name->empty()) all.push_back({*name, Folder.Get()});
        if (!Note.empty()) all.push_back({Note, NoteFolder.Get()});
        return all;
    }
};

}  // namespace recovery

// What a question saw, held until its answer: the file as looked up for it, the cache folder, and the save with its
// backup locked against other instances, each folder by the descriptor it was found by.
struct TVorHeldSave {
    fileio::TCheckedFile File;
    recovery::TFolder Cache;
    recovery::TSaveFiles Save;
    std::unique_ptr<fileio::TFdGuard> Backup;
    struct stat BackupSt {};
    TVorFileStamp FileStamp;
    std::string RecordText;
    TVorFileHolds Holds = fhNeither;
    std::string NewContent, SpoiledNewContent;  // as the question named them
};

namespace {

using namespace fileio;
using journal::TEntry;
using journal::TKind;
using journal::TMaker;
using journal::TSaveId;
using journal::TTrust;
using recovery::TSaveFiles;

// Longer is no record or note of ours.
constexpr size_t kMaxSmallFile = 8192;
// The unit in which a stopped copy, or a power loss, leaves old and new content side by side.
constexpr int64_t kBlock = 4096;
constexpr size_t kChunk = size_t{1} << 20;
// A new content longer than this that takes less than this share of its
// length on the disk is mostly hole (see OpenNewContent).
constexpr int64_t kMostlyHoleFrom = int64_t{1} << 20;
constexpr int64_t kMostlyHoleRatio = 64;

// A file of ours in the folder open as `dir` (`path` ends with its name),
// and whether it is there (whatever it is: not followed; `st` gets what).
bool Exists(int dir, const std::string& path, struct stat* st = nullptr) {
    struct stat own {};
    return !path.empty() && ::fstatat(dir, LeafOf(path).c_str(), st != nullptr ? st : &own, AT_SYMLINK_NOFOLLOW) == 0;
}

// The bytes of a small file of ours in the folder open as `dir`; nothing when it is not one.
std::optional<std::string> ReadSmall(int dir, const std::string& path, const TTrust& trust, struct stat* seen = nullptr,
                                     std::optional<TVorFileAccess>* access = nullptr) {
    struct stat own {};
    struct stat& st = seen != nullptr ? *seen : own;
    const int fd = journal::OpenOurFile(dir, LeafOf(path), trust, st, O_RDONLY);
    if (fd < 0) return std::nullopt;
    TFdGuard guard(fd);
    if (access != nullptr) *access = fileaccess::AccessOf(fd);
    if (st.st_size < 0 || static_cast<size_t>(st.st_size) > kMaxSmallFile) return std::nullopt;
    std::string text(kMaxSmallFile + 1, '\0');
    const ssize_t got = ReadAt(fd, text.data(), text.size(), 0);
    if (got < 0 || static_cast<size_t>(got) > kMaxSmallFile) return std::nullopt;
    text.resize(static_cast<size_t>(got));
    return text;
}

// A save's record, and whether it is this user's own (made by this user and writable by no one else: only then do its
// marks speak for this user's choices).
struct TRecordRead {
    std::optional<TVorSaveRecord> Record;
    std::string Text;
    bool OwnedHere = false;
};
TRecordRead ReadRecordOf(const TSaveFiles& save, const TTrust& trust) {
    TRecordRead read;
    struct stat st {};
    std::optional<TVorFileAccess> access;
    std::optional<std::string> text =
        save.Record.empty() ? std::nullopt : ReadSmall(save.Folder.Get(), save.Record, trust, &st, &access);
    if (!text) return read;
    // A record that cannot be read says nothing: never "finished". One that does not name the save's files makes
    // nothing complete, finished or damaged, and no choice its maker's.
    read.Record = ParseSaveRecord(*text);
    if (read.Record && !save.Named) read.Record->Size = -1;
    read.Text = std::move(*text);
    read.OwnedHere = save.Named && st.st_uid == ::geteuid() && access && !fileaccess::OthersMayWrite(*access);
    return read;
}

// Takes for the save's only what its record names: the record counts where it names the backup (or, without one, the
// new content), a new content is the save's where the record names it (one without a size names none: that new content
// was never whole). Other saves' pieces under their names stay.
void TakeNamed(TSaveFiles& save, const TTrust& trust) {
    std::optional<std::string> text;
    if (!save.Record.empty()) text = ReadSmall(save.Folder.Get(), save.Record, trust);
    const std::optional<TVorSaveRecord> record = text ? ParseSaveRecord(*text) : std::nullopt;
    if (!record || record->Size < 0) return;
    const auto is = [&](const std::string& path, const std::optional<TVorSavePiece>& piece) {
        struct stat st {};
        const TFdGuard fd(path.empty() ? -1 : journal::OpenOurFile(save.Folder.Get(), LeafOf(path), trust, st, O_RDONLY));
        return fd.Get() >= 0 && IsPiece(fd.Get(), piece);
    };
    save.Named = save.Backup.empty() ? is(save.NewContent, record->New) : is(save.Backup, record->Backup);
    if (!save.Named || !is(save.NewContent, record->New)) save.NewContent.clear();
}

std::optional<TVorSaveRecord> ReadRecord(const TSaveFiles& save, const TTrust& trust) {
    return ReadRecordOf(save, trust).Record;
}

// A folder where saves of the file may keep their files, opened once.
struct TSaveFolder : recovery::TFolder {
    // The file's own folder (journal::BesideFile): a save's files here lie beside the file and match it by inode and
    // birth time, whatever device number they carry.
    bool BesideFile = false;
    bool NamedByNote = false;  // by a note of the file's saves in the cache folder
};
struct TSaveFolders {
    std::vector<TSaveFolder> Folders;
    // The cache folder as found (no descriptor where there is none).
    recovery::TFolder Cache;
    // The saves whose note leads to the file: their files match it by inode and birth time in any folder, so that they
    // are found again after the file's device number changed; where the file system keeps no birth time, whatever inode
    // number they carry, since such a disk may give its files new numbers at a remount.
    std::vector<TSaveId> Noted;
    // The saves whose note leads to another file of the file's inode and birth time (a block copy's, or another disk's
    // without birth times), or without birth time to any other file: that file's, never this one's, whatever their key
    // says.
    std::vector<TSaveId> Disowned;
};

// Where a note's file leads now, against the file.
enum class TNoteLeads { Here, Twin, Elsewhere, Nowhere };
TNoteLeads NoteLeads(const journal::TNote& note, const TCheckedFile& file) {
    if (note.File.empty()) return TNoteLeads::Nowhere;
    const std::optional<TVorFileKey> key = journal::KeyOfPath(note.File);
    if (!key) return TNoteLeads::Nowhere;
    if (*key == file.Key) return TNoteLeads::Here;
    if (key->Inode == file.Key.Inode && key->Birth == file.Key.Birth) return TNoteLeads::Twin;
    return TNoteLeads::Elsewhere;
}

// The folders where saves of the file may keep their files: its own, the
// cache folder, and those that notes of the file there name; each once.
TSaveFolders SaveFolders(const TCheckedFile& file) {
    TSaveFolders found;
    std::vector<recovery::TFolder> candidates{recovery::TFolder::Of(file)};
    // Without birth time the inode number says little: a disk may give its files other numbers at each mount (numbers
    // given out as files are looked up), so that the file has a new one and another file its old one. The note says
    // whose save it is then.
    const bool noBirth = file.Key.Birth == 0;
    found.Cache = recovery::TFolder::Cache();
    if (found.Cache.Fd) {
        candidates.push_back(found.Cache);
        for (const TEntry& entry : journal::EntriesIn(found.Cache.Get(), found.Cache.Path)) {
            if (entry.Kind != TKind::Note || !entry.Key) continue;
            const bool sameNumber = KeyNamesFile(*entry.Key, file.Key, true);
            if (!sameNumber && !(noBirth && entry.Key->Birth == 0)) continue;
            const std::optional<std::string> text = ReadSmall(found.Cache.Get(), entry.Path, file.Trust);
            if (!text) continue;
            const std::optional<journal::TNote> note = journal::ParseNote(*text);
            if (!note) continue;
            const TNoteLeads leads = NoteLeads(*note, file);
            if (leads == TNoteLeads::Here) {
                found.Noted.push_back(entry.Id());
                candidates.push_back(recovery::TFolder::Open(note->Folder));
                continue;
            }
            if (!sameNumber) continue;
            // The same inode (and birth time) is another file's where the note leads to that file: a block copy's, or
            // without birth time any file that now holds the save's file's path.
            if (leads == TNoteLeads::Twin || (noBirth && leads == TNoteLeads::Elsewhere)) {
                found.Disowned.push_back(entry.Id());
                continue;
            }
            // The cache folder keeps saves of files on every disk: only the full key matches there.
            if (!KeyNamesFile(*entry.Key, file.Key, false)) continue;
            candidates.push_back(recovery::TFolder::Open(note->Folder));
        }
    }
    struct stat own {}, cached {};
    const bool haveOwn = ::fstat(file.FolderFd(), &own) == 0;
    const bool haveCache = ::fstat(found.Cache.Get(), &cached) == 0;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (size_t i = 0; i < candidates.size(); ++i) {
        struct stat st {};
        if (::fstat(candidates[i].Get(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const auto at = std::find(seen.begin(), seen.end(), std::pair<dev_t, ino_t>{st.st_dev, st.st_ino});
        if (at != seen.end()) {
            found.Folders[at - seen.begin()].NamedByNote |= i >= 2;  // past the file's own folder and the cache folder
            continue;
        }
        seen.emplace_back(st.st_dev, st.st_ino);
        const bool beside = haveOwn && journal::BesideFile(st, own, file.St, haveCache ? &cached : nullptr);
        found.Folders.push_back({std::move(candidates[i]), beside, i >= 2});
    }
    return found;
}

// Whether a save's file found in `folder` is the file's: through a note that leads to the file, by its full key, or by
// inode and birth time where the folder is the file's own; never where the save's note leads to another file.
bool BelongsToFile(const TEntry& entry, const TSaveFolder& folder, const TSaveFolders& folders,
                   const TVorFileKey& file) {
    if (!entry.Key) return false;
    const auto among = [&](const std::vector<TSaveId>& ids) {
        return std::find(ids.begin(), ids.end(), entry.Id()) != ids.end();
    };
    if (among(folders.Disowned)) return false;
    if (among(folders.Noted)) return true;
    return KeyNamesFile(*entry.Key, file, true) && (folder.BesideFile || KeyNamesFile(*entry.Key, file, false));
}

// The file's saves in those folders (temporary files aside; only the files `also` takes, where given), newest backup
// first, saves without a backup last.
std::vector<TSaveFiles> SavesOf(const TCheckedFile& file, const TSaveFolders& folders,
                                const std::function<bool(const TEntry&)>& also = {}) {
    std::map<std::pair<uint64_t, std::string>, TSaveFiles> saves;
    for (const TSaveFolder& folder : folders.Folders) {
        // Only the entries of users whose saves of the file count: a stranger's names build no save, whatever they say.
        const auto belongs = [&](const TEntry& entry) {
            return BelongsToFile(entry, folder, folders, file.Key) && (!also || also(entry));
        };
        for (const TEntry& entry : journal::EntriesIn(folder.Get(), folder.Path, belongs, &file.Trust)) {
            TSaveFiles& save = saves[{entry.Pid, entry.Suffix}];
            save.Id = entry.Id();
            save.Take(entry, folder);
        }
    }
    // A save's files share its process and suffix: where one of them is the file's (a record that a later save by
    // renaming gave the key of the file it put in the old one's place), the others, under an earlier file's key, are
    // that save's too (TakeNamed still takes only what its record names).
    const auto sibling = [&](const TEntry& entry) {
        const auto save = saves.find({entry.Pid, entry.Suffix});
        return save != saves.end() && entry.Key && *entry.Key != save->second.Id.Key &&
               std::find(folders.Disowned.begin(), folders.Disowned.end(), entry.Id()) == folders.Disowned.end();
    };
    for (size_t i = 0; i < folders.Folders.size() && !saves.empty(); ++i) {
        const TSaveFolder& folder = folders.Folders[i];
        for (const TEntry& entry : journal::EntriesIn(folder.Get(), folder.Path, sibling, &file.Trust))
            saves[{entry.Pid, entry.Suffix}].Take(entry, folder);
    }
    std::vector<TSaveFiles> list;
    for (auto& [id, save] : saves) {
        TakeNamed(save, file.Trust);
        struct stat st {};
        if (Exists(save.Folder.Get(), save.Backup, &st)) save.Made = st.st_mtim;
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

// Whether the save's process has ended and holds none of its files; a save none of whose files can be examined is
// unreadable, one with a file of a user its file's saves do not trust is foreign. `byLock`: where the file system keeps
// locks, a lock alone tells that it runs, and one on its backup tells nothing (a question about it holds that).
TMaker MakerOfSave(const TSaveFiles& save, const TTrust& trust, bool byLock = false) {
    const std::vector<TSaveFiles::TAt> all = save.All();
    if (all.empty()) return TMaker::Unreadable;
    TMaker maker = TMaker::Ended;
    bool foreign = false;
    for (const TSaveFiles::TAt& file : all) {
        const TMaker one = journal::MakerOf(file.Dir, file.Leaf(), save.Id.Pid, save.Id.Suffix, trust, byLock);
        if (one == TMaker::Running && !(byLock && file.Path == save.Backup)) return TMaker::Running;
        foreign = foreign || one == TMaker::Foreign;
        if (one == TMaker::Unreadable && Exists(file.Dir, file.Path)) maker = TMaker::Unreadable;
    }
    return foreign ? TMaker::Foreign : maker;
}

// The state of a save an opening leaves alone for its maker.
TVorInterruptedSaveState LeftAloneAs(TMaker maker) {
    switch (maker) {
    case TMaker::Running: return isRunning;
    case TMaker::Foreign: return isForeign;
    case TMaker::Ended:
    case TMaker::Unreadable: break;
    }
    return isUnreadable;
}

// Removes the save's files in the order a save does (the new content only `withNewContent`), and syncs their folders;
// false when one that was to go is still there. Where the backup is held open (`backup`), a name that leads to another
// file is left; `movedAway` tells whether one was gone or another's (someone renamed it away).
bool RemoveSave(const TSaveFiles& save, bool withNewContent = true, int backup = -1, bool* movedAway = nullptr) {
    bool allGone = true;
    for (const TSaveFiles::TAt& file : save.All()) {
        if (file.Path == save.NewContent && !withNewContent) continue;
        // Another file under the held backup's name stays.
        const bool other = backup >= 0 && file.Path == save.Backup && !NamesOwn(file.Dir, file.Leaf(), backup);
        if (!other) {
            if (detail::SaveCalls().Unlink(file.Dir, file.Leaf().c_str()) == 0) continue;
            if (errno != ENOENT) {
                allGone = false;
                continue;
            }
        }
        // Gone, or another file under its name: someone moved it away.
        if (movedAway != nullptr) *movedAway = true;
    }
    SyncFolder(save.Folder.Get());
    if (!save.Note.empty() && save.NoteFolder.Key != save.Folder.Key) SyncFolder(save.NoteFolder.Get());
    return allGone;
}

// The buffer for comparing files of up to `size` bytes: whole blocks, and
// no more than a chunk (a small file needs no megabyte).
size_t ChunkFor(int64_t size) {
    if (size >= static_cast<int64_t>(kChunk)) return kChunk;
    return static_cast<size_t>(std::max<int64_t>((size + kBlock - 1) / kBlock * kBlock, kBlock));
}

int64_t SizeOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Reads what lies of [at, at + want) within the first `size` bytes of the file into `buffer`: its length, or -1.
int64_t ReadPart(int fd, std::vector<char>& buffer, int64_t at, int64_t want, int64_t size) {
    const int64_t part = std::clamp<int64_t>(size - at, 0, want);
    if (part == 0) return 0;
    const ssize_t got = ReadAt(fd, buffer.data(), static_cast<size_t>(part), at);
    return got == part ? part : -1;
}

// Whether one block of the file is what a copy of one content over the other leaves where it stopped: the one's bytes,
// then the other's (either may be empty). `old` and `fresh` hold `oldValid` and `freshValid` bytes of the block (less
// past their ends).
bool BlockOfAStoppedCopy(const char* file, size_t size, const char* old, size_t oldValid, const char* fresh,
                         size_t freshValid) {
    const auto prefix = [&](const char* other, size_t valid) {
        size_t n = 0;
        while (n < size && n < valid && file[n] == other[n]) ++n;
        return n;
    };
    const auto suffixStart = [&](const char* other, size_t valid) {
        size_t s = size;
        while (s > 0 && s - 1 < valid && file[s - 1] == other[s - 1]) --s;
        return s;
    };
    return prefix(fresh, freshValid) >= suffixStart(old, oldValid) ||
           prefix(old, oldValid) >= suffixStart(fresh, freshValid);
}

// Whether the file holds, block by block, the old or the new content at the same offset: what a copy of either over the
// other leaves wherever it stopped (a block the copy stopped inside holds the one, then the other), also when a failed
// save's putting back stopped as well. Its length must lie between the two. False as well when a file cannot be read.
bool HoldsOldOrNew(int file, int old, int fresh) {
    const int64_t fileSize = SizeOf(file), oldSize = SizeOf(old), freshSize = SizeOf(fresh);
    if (fileSize < 0 || oldSize < 0 || freshSize < 0) return false;
    if (fileSize < std::min(oldSize, freshSize) || fileSize > std::max(oldSize, freshSize)) return false;
    const size_t chunk = ChunkFor(fileSize);
    std::vector<char> f(chunk), o(chunk), n(chunk);
    const auto want = static_cast<int64_t>(chunk);
    for (int64_t at = 0; at < fileSize; at += want) {
        const int64_t nf = ReadPart(file, f, at, want, fileSize);
        const int64_t no = ReadPart(old, o, at, want, oldSize);
        const int64_t nn = ReadPart(fresh, n, at, want, freshSize);
        if (nf <= 0 || no < 0 || nn < 0) return false;
        for (int64_t b = 0; b < nf; b += kBlock) {
            const int64_t e = std::min(b + kBlock, nf);
            const auto valid = [&](int64_t count) { return static_cast<size_t>(std::clamp<int64_t>(count - b, 0, e - b)); };
            const auto i = static_cast<size_t>(b);
            if (!BlockOfAStoppedCopy(&f[i], static_cast<size_t>(e - b), &o[i], valid(no), &n[i], valid(nn)))
                return false;
        }
    }
    return true;
}

bool SameContent(int a, int b) {
    const int64_t size = SizeOf(a);
    if (size < 0 || size != SizeOf(b)) return false;
    const size_t chunk = ChunkFor(size);
    std::vector<char> x(chunk), y(chunk);
    for (int64_t at = 0; at < size; at += static_cast<int64_t>(chunk)) {
        const auto want = static_cast<size_t>(std::min<int64_t>(size - at, static_cast<int64_t>(chunk)));
        if (ReadAt(a, x.data(), want, at) != static_cast<ssize_t>(want)) return false;
        if (ReadAt(b, y.data(), want, at) != static_cast<ssize_t>(want)) return false;
        if (std::memcmp(x.data(), y.data(), want) != 0) return false;
    }
    return true;
}

// The save's new content, open for reading; null when there is none or it cannot be opened (errno set). `mostlyHole`
// (when given) tells a new content refused for being nearly all hole: it is there, and answers that remove it name it.
std::unique_ptr<TFdGuard> OpenNewContent(const TSaveFiles& save, const TTrust& trust, bool* mostlyHole = nullptr) {
    if (mostlyHole != nullptr) *mostlyHole = false;
    if (save.NewContent.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    struct stat st {};
    const int fd = journal::OpenOurFile(save.Folder.Get(), LeafOf(save.NewContent), trust, st, O_RDONLY);
    if (fd < 0) return nullptr;
    auto guard = std::make_unique<TFdGuard>(fd);
    // A save writes every byte of its new content, so the file takes room on the disk for most of its length
    // (compressed at most). One that is nearly all hole was made otherwise (by someone else who may write the folder):
    // it is no new content, and is never read, since hashing a length that costs nothing to claim could take an opening
    // minutes.
    const auto size = static_cast<int64_t>(st.st_size);
    const int64_t taken = static_cast<int64_t>(st.st_blocks) * 512;
    if (size > kMostlyHoleFrom && taken < size / kMostlyHoleRatio) {
        if (mostlyHole != nullptr) *mostlyHole = true;
        errno = EPERM;
        return nullptr;
    }
    return guard;
}

// Whether the file is what a copy of one content over the other leaves where it stopped, with bytes appended since or
// not, and neither content. The copy writes from offset 0 and cuts to length only at its end, so it leaves the one's
// bytes, then the other's up to the other's end (the new then the old while saving, the reverse while putting back), at
// least as long as the shorter content; a line another program appended follows that, and may lie within the longer
// content's length.
//
// So the blocks are walked from the start while each is what a stopped copy leaves (the old bytes or the new, or one
// then the other): that region is what the copy left, the first block that is neither begins what came after. It is a
// stopped copy when the file is at least as long as the shorter content, the region reaches the block that holds the
// shorter content's end, the region shows new bytes unlike the old somewhere, and it shows old bytes unlike the new
// somewhere as well, or it reaches the block that holds the old content's end (the copy went over all of the old) while
// the file does not begin with the whole new content. Nothing else is: the old content, whole or cut short, with bytes
// after it shows no new bytes (an ordinary edit), and the whole new content with bytes after it begins with that.
// Evidence is counted in whole blocks, as a stopped copy leaves it, so a few bytes appended that happen to match cannot
// make a file damaged. One pass, a chunk at a time, never past either content's length. False as well when a file
// cannot be read.
bool MixedCopy(int file, int old, int fresh) {
    const int64_t fileSize = SizeOf(file), oldSize = SizeOf(old), freshSize = SizeOf(fresh);
    if (fileSize < 0 || oldSize < 0 || freshSize < 0) return false;
    const int64_t shorter = std::min(oldSize, freshSize);
    if (fileSize < shorter) return false;
    const int64_t length = std::min(fileSize, std::max(oldSize, freshSize));
    int64_t region = 0;      // the blocks a stopped copy left, from the start
    int64_t likeNew = 0;     // how many leading bytes are the new content's
    bool unlikeOld = false;  // in the region: new bytes unlike the old ones
    bool unlikeNew = false;  // in the region: old bytes unlike the new ones
    bool regionEnded = false;
    const size_t chunk = ChunkFor(length);
    std::vector<char> f(chunk), o(chunk), n(chunk);
    for (int64_t at = 0; at < length && !regionEnded; at += static_cast<int64_t>(chunk)) {
        const int64_t want = std::min<int64_t>(length - at, static_cast<int64_t>(chunk));
        const int64_t nf = ReadPart(file, f, at, want, fileSize);
        const int64_t no = ReadPart(old, o, at, want, oldSize);
        const int64_t nn = ReadPart(fresh, n, at, want, freshSize);
        if (nf != want || no < 0 || nn < 0) return false;
        for (int64_t b = 0; b < nf && !regionEnded; b += kBlock) {
            const int64_t e = std::min(b + kBlock, nf);
            const auto valid = [&](int64_t count) { return static_cast<size_t>(std::clamp<int64_t>(count - b, 0, e - b)); };
            const auto i = static_cast<size_t>(b);
            const auto size = static_cast<size_t>(e - b);
            const size_t oldValid = valid(no), freshValid = valid(nn);
            // Counted in the block that ends the region too: the whole new
            // content may end there, with the appended bytes after it.
            if (likeNew == at + b) {
                size_t same = 0;
                while (same < freshValid && f[i + same] == n[i + same]) ++same;
                likeNew += static_cast<int64_t>(same);
            }
            if (!BlockOfAStoppedCopy(&f[i], size, &o[i], oldValid, &n[i], freshValid)) {
                regionEnded = true;
                break;
            }
            region = at + e;
            unlikeOld = unlikeOld || oldValid < size || std::memcmp(&f[i], &o[i], size) != 0;
            unlikeNew = unlikeNew || freshValid < size || std::memcmp(&f[i], &n[i], size) != 0;
        }
    }
    const auto blockOf = [](int64_t offset) { return offset / kBlock * kBlock; };
    if (region < blockOf(shorter) || !unlikeOld) return false;
    if (unlikeNew) return true;
    const bool beginsWithNew = likeNew == freshSize;
    return region >= blockOf(oldSize) && !beginsWithNew;
}

// What an opening finds of one ended save.
struct TFinding {
    TVorInterruptedSaveState State = isChanged;
    std::optional<TVorSaveRecord> Record;
    bool ChosenHere = false;   // restoring, by this user's own record
    bool NewComplete = false;  // the new content matches the record
    bool HaveNew = false;      // a new content is there, complete or not
    bool Superseded = false;   // a later save that knew nothing of it wrote the file
};

// Where the file (open as `file`) stands against one ended save, whose backup is open as `backup`.
TFinding Classify(int file, const TSaveFiles& save, int backup, const TTrust& trust) {
    TFinding found;
    const TRecordRead read = ReadRecordOf(save, trust);
    found.Record = read.Record;
    const std::optional<TVorSaveRecord>& record = found.Record;
    if (record && record->Kept) {
        found.State = isKept;
        return found;
    }
    bool mostlyHole = false;
    const std::unique_ptr<TFdGuard> fresh = OpenNewContent(save, trust, &mostlyHole);
    found.HaveNew = fresh != nullptr || mostlyHole;
    found.NewComplete = record && fresh && FileMatchesSaveRecord(fresh->Get(), *record);
    const auto is = [&](TVorInterruptedSaveState state) {
        found.State = state;
        return found;
    };
    // A restore of the backup was begun: done once the file holds it, and never finished over it.
    if (record && record->Restoring) {
        found.ChosenHere = read.OwnedHere;
        return is(SameContent(file, backup) ? isUnchanged : isRestoreStopped);
    }
    // What the file holds is a later save's: never finished over, never removed unasked, whatever its bytes look like.
    if (record && record->Superseded) {
        found.Superseded = true;
        return is(isChanged);
    }
    if (record && FileMatchesSaveRecord(file, *record)) return is(isFinished);
    if (found.NewComplete && HoldsOldOrNew(file, backup, fresh->Get())) return is(isFinishable);
    if (SameContent(file, backup)) return is(isUnchanged);
    // Damaged only from evidence: the bytes of the new content, even where
    // they no longer match their record, and the old ones.
    if (record && fresh && !found.NewComplete && HoldsOldOrNew(file, backup, fresh->Get())) return is(isDamaged);
    return is(isChanged);
}

// What a question tells of a save: what the file holds, and which copies there are.
TVorInterruptedSave Described(const TCheckedFile& checked, const TSaveFiles& save, int backup, const TFinding& finding) {
    const int file = checked.Fd();
    TVorInterruptedSave told;
    told.Backup = save.Backup;
    told.State = finding.State;
    told.ChosenHere = finding.ChosenHere;
    told.Superseded = finding.Superseded;
    told.Uncertain = checked.Key.Birth == 0;
    if (finding.NewComplete) told.NewContent = save.NewContent;
    else if (finding.HaveNew) told.SpoiledNewContent = save.NewContent;
    told.NewContentRecorded = finding.Record && finding.Record->Size >= 0;
    if (SameContent(file, backup)) told.Holds = fhOld;
    else if (finding.Record && FileMatchesSaveRecord(file, *finding.Record)) told.Holds = fhNew;
    // A later save wrote the whole file: whatever its bytes, they are that save's, not a stopped copy's.
    if (told.Holds != fhNeither || finding.Superseded) return told;
    const std::unique_ptr<TFdGuard> fresh = OpenNewContent(save, checked.Trust);
    told.StoppedCopy = finding.State == isDamaged || finding.State == isUnfinished || finding.State == isFinishable ||
                       (fresh && MixedCopy(file, backup, fresh->Get()));
    return told;
}

// Opens a save's backup to settle it, holding it against other openings: writable where that is allowed, since only a
// writable file takes the lock. -1 when it cannot be opened (errno set), another opening holds it (errno EBUSY), or
// another opening settled it meanwhile (errno ENOENT).
int OpenBackupToSettle(const TSaveFiles& save, const TTrust& trust, struct stat& st) {
    const int dir = save.Folder.Get();
    const std::string leaf = LeafOf(save.Backup);
    int fd = journal::OpenOurFile(dir, leaf, trust, st, O_RDWR);
    if (fd < 0) fd = journal::OpenOurFile(dir, leaf, trust, st, O_RDONLY);
    if (fd < 0) return -1;
    if (journal::TryLock(fd) == journal::TLock::Busy) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    // Locked, but perhaps only after another opening removed it: the name must still lead to the file that is held.
    struct stat now {};
    if (::fstatat(dir, leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino) {
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// Finish's answers besides 0 and the system's errors: another writes the file now, or wrote it since it was looked at,
// or something other than a lock file lies under its lock file's name.
constexpr int kFileBusy = -1, kFileChanged = -2, kLockBlocked = -3;

// Copies the new content over the file looked up (through a descriptor of that file) under the file's save lock, cuts
// it to length and syncs it: 0, the system's error, kFileBusy, kFileChanged or kLockBlocked (then `blockedBy` names
// what blocks the lock). Never waits: another instance's save holding the lock leaves the save to a later opening. Room
// for the new length is made first; a copy that fails part-way all the same puts the old content back where it can.
int Finish(const TCheckedFile& file, const TSaveFiles& save, int backup, std::string& blockedBy) {
    const std::optional<TVorSaveRecord> record = ReadRecord(save, file.Trust);
    if (!record) return errno != 0 ? errno : EIO;
    const std::unique_ptr<TFdGuard> fresh = OpenNewContent(save, file.Trust);
    if (!fresh) return errno != 0 ? errno : EIO;
    try {
        const std::unique_ptr<TVorSaveLock> lock =
            TVorSaveLock::Take(file.Key, file.Access, file.FolderFd(), file.Fd(), file.Folder, file.Target, 0, &blockedBy);
        if (!lock) return blockedBy.empty() ? kFileBusy : kLockBlocked;
        if (!file.StillNamed()) return kFileChanged;
        TFdGuard to(file.OpenForWriting(file.Target));
        // Told again under the lock: a save that wrote the file meanwhile is not written over.
        if (Classify(to.Get(), save, backup, file.Trust).State != isFinishable) return kFileChanged;
        errno = 0;
        if (detail::SaveCalls().Allocate(to.Get(), static_cast<off_t>(record->Size)) != 0) {
            const int err = errno != 0 ? errno : ENOSPC;
            // No room for the new content: a file that an earlier copy left stopped gets its old content back all the
            // same where it can (it needs no more room than the file has, or little).
            if (!SameContent(to.Get(), backup)) PutBackContent(backup, to.Get(), SizeOf(backup));
            return err;
        }
        if (!PutBackContent(fresh->Get(), to.Get(), record->Size, detail::TSaveStep::stFinishing)) {
            const int err = errno != 0 ? errno : EIO;
            // Stopped part-way: the old content goes back where it can, so
            // that the file holds one content whole until the next try.
            PutBackContent(backup, to.Get(), SizeOf(backup));
            return err;
        }
        if (::close(to.Release()) != 0) return errno;
        return 0;
    } catch (const EVorFileError& e) {
        return e.ErrorNumber != 0 ? e.ErrorNumber : EIO;
    }
}

// Whose files the save of a backup (`leaf` in the folder open as `dir`) may have made: those the backup itself would
// accept as its peers.
TTrust TrustOfBackup(int dir, const std::string& leaf) {
    const std::optional<TVorFileAccess> backup = fileaccess::AccessAt(dir, leaf);
    return backup ? TTrust::Of(*backup) : TTrust{};
}

// The save whose backup is `backup`, found beside it and (its note) in the cache folder, each folder opened once.
std::optional<TSaveFiles> SaveOfBackup(const std::string& backup) {
    const std::optional<TEntry> entry = journal::ParseLeaf(LeafOf(backup));
    if (!entry || entry->Kind != TKind::Backup || !entry->Key) return std::nullopt;
    TSaveFiles save;
    save.Id = entry->Id();
    std::vector<recovery::TFolder> folders{recovery::TFolder::Open(FolderOf(backup))};
    if (recovery::TFolder cache = recovery::TFolder::Cache(); cache.Fd) folders.push_back(std::move(cache));
    // No one else's name takes the place of one of the save's files.
    const TTrust trust = TrustOfBackup(folders.front().Get(), entry->Path);
    const auto ofSave = [&](const TEntry& o) { return o.Key && o.Pid == save.Id.Pid && o.Suffix == save.Id.Suffix; };
    for (const recovery::TFolder& folder : folders) {
        for (const TEntry& other : journal::EntriesIn(folder.Get(), folder.Path, ofSave, &trust)) {
            // The backup is the one named, not another of the save's.
            if (other.Kind == TKind::Backup && (&folder != &folders.front() || LeafOf(other.Path) != entry->Path))
                continue;
            save.Take(other, folder);
        }
    }
    if (save.Backup.empty()) return std::nullopt;
    TakeNamed(save, trust);
    return save;
}

// Six letters or digits, for a name no other has.
std::string RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string suffix;
    for (size_t i = 0; i < journal::kSuffixSize; ++i) suffix += kLetters[device() % (sizeof kLetters - 1)];
    return suffix;
}

// A file name cut to at most `bytes` bytes, never inside a UTF-8 character.
std::string CutName(const std::string& leaf, size_t bytes) {
    if (leaf.size() <= bytes) return leaf;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(leaf[end]) & 0xC0) == 0x80) --end;
    return leaf.substr(0, end);
}

constexpr std::string_view kReplacedTag = ".vor-replaced-";

// A copy of what the file holds that an earlier restore made in `dir`
// (named as KeepCopy names them, this user's or the file's sharers'), or "".
std::string SameCopyIn(const recovery::TFolder& dir, const std::string& stem, const TCheckedFile& file) {
    const std::string prefix = stem + std::string(kReplacedTag);
    const int64_t size = SizeOf(file.Fd());
    for (const std::string& leaf : LeavesIn(dir.Get())) {
        if (leaf.size() != prefix.size() + journal::kSuffixSize || leaf.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st {};
        const int fd = journal::OpenOurFile(dir.Get(), leaf, file.Trust, st, O_RDONLY);
        if (fd < 0) continue;
        TFdGuard guard(fd);
        // A copy is a file of one link that is not the file: a link of the
        // file renamed to a copy's name changes with it.
        if (st.st_nlink != 1 || (st.st_dev == file.St.st_dev && st.st_ino == file.St.st_ino)) continue;
        if (static_cast<int64_t>(st.st_size) == size && SameContent(file.Fd(), fd)) return Joined(dir.Path, leaf);
    }
    return std::string();
}

// Keeps what the file holds in a new file beside it (or in the cache folder `cache`, when its folder takes no new
// file), synced: under a temporary name of the file's key until complete, so that a stop leaves only a temporary file
// that the next opening removes. Answers its name. A copy of the same content that an earlier attempt made is used
// again. Every step goes through the folders' descriptors.
std::string KeepCopy(const TCheckedFile& file, const recovery::TFolder& cache, const std::string& fileName) {
    // Room for the tag in any folder.
    const std::string stem = CutName(file.Leaf, 200);
    const recovery::TFolder own = recovery::TFolder::Of(file);
    for (const recovery::TFolder* dir : {&own, &cache}) {
        if (!dir->Fd) continue;
        std::string same = SameCopyIn(*dir, stem, file);
        if (!same.empty()) return same;
    }
    const recovery::TFolder* dir = &own;
    std::string temp = LeafOf(journal::TempPattern(own.Path, file.Leaf, file.Key));
    int fd = MakeUniqueFile(own.Get(), temp);
    if (fd < 0 && FolderRefusesNewFiles(errno) && cache.Fd) {
        dir = &cache;
        temp = LeafOf(journal::TempPattern(cache.Path, file.Leaf, file.Key));
        fd = MakeUniqueFile(cache.Get(), temp);
    }
    if (fd < 0) ThrowFileError("Cannot keep a copy of", fileName, errno);
    TFdGuard guard(fd);
    // Running, for this process and (its lock) for others, until named.
    const std::string suffix = journal::SuffixOf(temp);
    journal::SaveStarted(suffix);
    struct TEnd {
        std::string Suffix;
        ~TEnd() { journal::SaveEnded(Suffix); }
    } end{suffix};
    journal::TryLock(fd);
    const auto fail = [&](int err) {
        if (NamesOwn(dir->Get(), temp, fd)) detail::SaveCalls().Unlink(dir->Get(), temp.c_str());
        if (err < 0) ThrowFileError("Cannot keep a copy of", fileName, ffMovedAway);
        ThrowFileError("Cannot keep a copy of", fileName, err);
    };
    int64_t copied = 0;
    if (!fileaccess::ShareLike(fd, file.Access)) fail(errno);
    if (!CopyFileContent(file.Fd(), fd, copied, detail::TSaveStep::stRestoring)) fail(errno);
    if (detail::SaveCalls().FSync(fd) != 0) fail(errno);
    for (int attempt = 0;; ++attempt) {
        const std::string name = stem + std::string(kReplacedTag) + RandomSuffix();
        const int err = RenameOwn(dir->Get(), temp, name, fd, true);
        if (err == 0) {
            SyncFolder(dir->Get());
            return Joined(dir->Path, name);
        }
        if (err != EEXIST || attempt == 16) fail(err);
    }
}

// The save's record, or where one is to go: under the key its files were found by, which may be a later file's.
std::string RecordOf(const TSaveFiles& save) { return save.Record.empty() ? SaveRecordOf(save.Backup) : save.Record; }

// Rewrites the record beside a save's backup (under a temporary name of this process first, so that a stop leaves the
// old record or the new one), through the descriptor of their folder; false when that failed. Its group may read it,
// not write it: its marks are this user's.
bool WriteRecordText(const TSaveFiles& save, const std::string& text) {
    const int dir = save.Folder.Get();
    const std::string backupLeaf = LeafOf(save.Backup);
    const std::optional<TEntry> entry = journal::ParseLeaf(backupLeaf);
    if (!entry) return false;
    std::string temp = LeafOf(journal::TempPattern(save.Folder.Path, entry->Stem, save.Id.Key));
    const int fd = MakeUniqueFile(dir, temp);
    if (fd < 0) return false;
    const std::string suffix = journal::SuffixOf(temp);
    journal::SaveStarted(suffix);
    bool written = false;
    {
        TFdGuard guard(fd);
        try {
            detail::WriteFully(fd, text.data(), text.size(), temp, detail::SaveCalls().Write);
            // Shared as the backup is, synced, then under the record's name: each step only where the one before
            // it went.
            const std::optional<TVorFileAccess> backup = fileaccess::AccessAt(dir, backupLeaf);
            bool ready = false;
            if (backup) ready = fileaccess::ShareLike(fd, *backup, false);
            if (ready) ready = detail::SaveCalls().FSync(fd) == 0;
            if (ready) written = RenameOwn(dir, temp, LeafOf(RecordOf(save)), fd, false) == 0;
        } catch (const EVorFileError&) {
            written = false;
        }
        if (!written && NamesOwn(dir, temp, fd)) detail::SaveCalls().Unlink(dir, temp.c_str());
    }
    journal::SaveEnded(suffix);
    if (!written) return false;
    SyncFolder(dir);
    return true;
}

// Marks a save as asked about no more (its size and digest kept, so that its new content is still known complete); the
// note goes, the copies stay.
bool MarkKept(const TSaveFiles& save, const std::optional<TVorSaveRecord>& record) {
    TVorSaveRecord kept = record.value_or(TVorSaveRecord{-1, {}, false, false, false});
    kept.Kept = true;
    kept.Restoring = false;
    if (!WriteRecordText(save, FormatSaveRecord(kept))) return false;
    if (!save.Note.empty()) detail::SaveCalls().Unlink(save.NoteFolder.Get(), LeafOf(save.Note).c_str());
    return true;
}

// Streams the content of `from` into a writer.
void WriteContentOf(int from, TVorEditFileWriter& writer, const std::string& fileName) {
    std::vector<char> chunk(kChunk);
    int64_t at = 0;
    for (;;) {
        const ssize_t got = ReadAt(from, chunk.data(), chunk.size(), at);
        if (got < 0) ThrowFileError("Cannot read the backup of", fileName, errno);
        if (got == 0) return;
        writer.WriteBytes(std::string_view(chunk.data(), static_cast<size_t>(got)));
        at += got;
    }
}

// The save's ended files, held against other openings, or why not.
struct THeld {
    std::unique_ptr<TFdGuard> Backup;
    struct stat St {};
    TVorInterruptedSaveState Why = isRunning;  // when not held: running, unreadable or foreign
    bool Gone = false;                          // settled by another meanwhile
};
THeld Hold(const TSaveFiles& save, const TTrust& trust) {
    THeld held;
    const TMaker maker = MakerOfSave(save, trust);
    if (maker != TMaker::Ended) {
        held.Why = LeftAloneAs(maker);
        return held;
    }
    const int fd = OpenBackupToSettle(save, trust, held.St);
    if (fd >= 0) held.Backup = std::make_unique<TFdGuard>(fd);
    else if (errno == ENOENT) held.Gone = true;
    else held.Why = errno == EBUSY ? isRunning : isUnreadable;
    return held;
}

TVorInterruptedSave Told(const std::string& backup, TVorInterruptedSaveState state) {
    TVorInterruptedSave told;
    told.Backup = backup;
    told.State = state;
    return told;
}

// Keeps the save held, with what the question tells of it, for the answer: the file, the cache folder and the save's
// folders by the descriptors the question found them by.
void HoldFor(TVorInterruptedSave& asked, const TCheckedFile& file, const recovery::TFolder& cache,
             const TSaveFiles& save, THeld& held) {
    auto kept = std::make_shared<TVorHeldSave>(TVorHeldSave{file, cache, save, std::move(held.Backup), held.St,
                                                            FileStampOfOpen(file.Fd()),
                                                            ReadRecordOf(save, file.Trust).Text, asked.Holds,
                                                            asked.NewContent, asked.SpoiledNewContent});
    asked.Held = std::move(kept);
}

// Every folder the question saw is still where its path leads (the file's, the cache folder, the save's); else throws
// ffReplaced: an answer writes and removes only in the folders the question was about.
void CheckFolders(const TVorHeldSave& held, const std::string& fileName) {
    const recovery::TFolder own{held.File.Folder, nullptr, held.File.FolderKey};
    for (const recovery::TFolder* folder : {&own, &held.Cache, &held.Save.Folder, &held.Save.NoteFolder}) {
        if (folder != &own && !folder->Fd) continue;
        if (!folder->StillAt()) ThrowFileError("Cannot answer for file", fileName, ffReplaced);
    }
}

// Under the file's save lock: the folders, the file and the save are as the question saw them, looked at through the
// descriptors it found them by; else throws ffReplaced or ffChanged.
void CheckAsAsked(const TVorHeldSave& held, const std::string& fileName) {
    CheckFolders(held, fileName);
    if (!held.File.StillNamed()) ThrowFileError("Cannot answer for file", fileName, ffReplaced);
    const int dir = held.Save.Folder.Get();
    struct stat backup {};
    const bool same = FileStampOfOpen(held.File.Fd()) == held.FileStamp && Exists(dir, held.Save.Backup, &backup) &&
                      backup.st_dev == held.BackupSt.st_dev && backup.st_ino == held.BackupSt.st_ino &&
                      ReadRecordOf(held.Save, held.File.Trust).Text == held.RecordText &&
                      (held.NewContent.empty() || Exists(dir, held.NewContent)) &&
                      (held.SpoiledNewContent.empty() || Exists(dir, held.SpoiledNewContent));
    if (!same) ThrowFileError("Cannot answer for file", fileName, ffChanged);
}

// The file's save lock for an answer, waiting as a save does; not taken
// where a folder the question saw is no longer where its path leads.
std::shared_ptr<TVorSaveLock> LockForAnswer(const TVorHeldSave& held, const std::string& fileName) {
    CheckFolders(held, fileName);
    std::string blocker;
    const TCheckedFile& file = held.File;
    std::shared_ptr<TVorSaveLock> lock = TVorSaveLock::Take(file.Key, file.Access, file.FolderFd(), file.Fd(), file.Folder,
                                                            fileName, TVorSaveLock::kWaitMilliseconds, &blocker);
    if (!lock && !blocker.empty()) throw EVorSaveLockBlocked(fileName, blocker);
    if (!lock) ThrowFileError("Cannot answer for file", fileName, EBUSY);
    return lock;
}

}  // namespace

TVorInterruptedSave InterruptedSaveNow(const std::string& fileName, const std::string& backup) {
    const TCheckedFile file(fileName);
    if (!file.Valid && file.Error != 0) ThrowOpenError("Cannot restore file", fileName, file.Error);
    if (!file.Valid) ThrowFileError("Cannot restore file", fileName, ffNotRegular);
    // Only a save of this file, as an opening finds them: the one whose backup that is.
    const TSaveFolders folders = SaveFolders(file);
    const std::vector<TSaveFiles> saves = SavesOf(file, folders);
    struct stat named {};
    if (::lstat(backup.c_str(), &named) != 0) ThrowFileError("Cannot restore file", fileName, ffReplaced);
    const auto save = std::find_if(saves.begin(), saves.end(), [&](const TSaveFiles& one) {
        struct stat st {};
        return Exists(one.Folder.Get(), one.Backup, &st) && st.st_dev == named.st_dev && st.st_ino == named.st_ino;
    });
    if (save == saves.end()) ThrowFileError("Cannot restore file", fileName, ffReplaced);
    // Another opening settling the same backup, or a save still running,
    // holds it; where the file system keeps no locks, the process tells.
    THeld held = Hold(*save, file.Trust);
    if (held.Gone) ThrowFileError("Cannot read the backup", backup, ENOENT);
    if (!held.Backup) return Told(backup, held.Why);
    const TFinding finding = Classify(file.Fd(), *save, held.Backup->Get(), file.Trust);
    TVorInterruptedSave asked = Described(file, *save, held.Backup->Get(), finding);
    HoldFor(asked, file, folders.Cache, *save, held);
    return asked;
}

std::string SaveRecordOf(const std::string& backup) { return journal::Sibling(backup, TKind::Record); }

std::string KeepCopyOfFile(const std::string& fileName, TVorFileStamp* copied) {
    const TCheckedFile file(fileName);
    if (!file.Valid && file.Error != 0) ThrowOpenError("Cannot keep a copy of", fileName, file.Error);
    if (!file.Valid) ThrowFileError("Cannot keep a copy of", fileName, ffNotRegular);
    const TVorFileStamp before = FileStampOfOpen(file.Fd());
    std::string copy = KeepCopy(file, recovery::TFolder::Cache(), fileName);
    if (FileStampOfOpen(file.Fd()) != before) ThrowFileError("Cannot keep a copy of", fileName, ffChanged);
    if (copied != nullptr) *copied = before;
    return copy;
}

std::vector<TVorInterruptedSave> FindInterruptedSaves(const std::string& fileName) {
    std::vector<TVorInterruptedSave> found;
    try {
        const TCheckedFile file(fileName);
        if (!file.Valid) return found;
        for (const TSaveFiles& save : SavesOf(file, SaveFolders(file))) {
            if (save.Backup.empty()) continue;
            const TMaker maker = MakerOfSave(save, file.Trust);
            if (maker != TMaker::Ended) {
                found.push_back(Told(save.Backup, LeftAloneAs(maker)));
                continue;
            }
            struct stat st {};
            const int fd = journal::OpenOurFile(save.Folder.Get(), LeafOf(save.Backup), file.Trust, st, O_RDONLY);
            if (fd < 0) continue;
            TFdGuard backup(fd);
            const TFinding finding = Classify(file.Fd(), save, fd, file.Trust);
            found.push_back(Described(file, save, fd, finding));
        }
    } catch (const std::exception&) {
        // Nothing more can be told.
    }
    std::reverse(found.begin(), found.end());
    return found;
}

namespace {

// Removes what ended saves of the file left and nothing needs, in the folders found for it. Never throws.
void RemoveLeftovers(const TCheckedFile& file, const TSaveFolders& folders) {
    try {
        for (const TSaveFolder& folder : folders.Folders)
            journal::RemoveEndedTemporaries(
                folder.Get(), [&](const TEntry& entry) { return BelongsToFile(entry, folder, folders, file.Key); },
                file.Trust);
        // The lock files killed saves left, of this file or of one that replaced it; in the meeting folder, this file's and
        // some of this user's of any file (a save by renaming killed before it let go leaves one under a gone file's key).
        for (const TSaveFolder& folder : folders.Folders)
            journal::RemoveIdleLockFiles(folder.Get(), folders.Cache.Fd && folder.Key == folders.Cache.Key
                                                          ? TTrust{}
                                                          : file.Trust);
        std::string machine;
        journal::RemoveIdleLockFiles(TFdGuard(journal::OpenLockFolder(machine)).Get(), file.Trust,
                                     LeafOf(journal::LockFileName(".", file.Key)));
        for (const TSaveFiles& save : SavesOf(file, folders)) {
            if (!save.Backup.empty() || MakerOfSave(save, file.Trust) != TMaker::Ended) continue;
            // A complete new content is a copy the person had, unless the file holds it (synced).
            const std::optional<TVorSaveRecord> record = ReadRecord(save, file.Trust);
            bool keepNew = false;
            if (record) {
                const std::unique_ptr<TFdGuard> fresh = OpenNewContent(save, file.Trust);
                if (fresh && FileMatchesSaveRecord(fresh->Get(), *record)) {
                    keepNew = true;
                    // The file holds it too: once that is on the disk, the copy may go.
                    if (FileMatchesSaveRecord(file.Fd(), *record)) keepNew = detail::SaveCalls().FSync(file.Fd()) != 0;
                }
            }
            if (!keepNew) RemoveSave(save);
            else if (!save.Note.empty()) detail::SaveCalls().Unlink(save.NoteFolder.Get(), LeafOf(save.Note).c_str());
        }
    } catch (const std::exception&) {
        // What could not be looked at stays for the next opening.
    }
}

}  // namespace

void RemoveEndedSaveLeftovers(const std::string& fileName) {
    try {
        const TCheckedFile file(fileName);
        if (file.Valid) RemoveLeftovers(file, SaveFolders(file));
    } catch (const std::exception&) {
        // A folder that cannot be looked at has no leftovers to remove.
    }
}

TVorSettledSaves SettleInterruptedSaves(const std::string& fileName) {
    TVorSettledSaves settled;
    try {
        const TCheckedFile file(fileName);
        if (!file.Valid) return settled;
        const TSaveFolders folders = SaveFolders(file);
        RemoveLeftovers(file, folders);
        // Newest first: the file reflects the last save that touched it;
        // once that one is settled, older ones are told against the result.
        for (const TSaveFiles& save : SavesOf(file, folders)) {
            if (save.Backup.empty()) continue;
            THeld held = Hold(save, file.Trust);
            if (held.Gone) continue;
            if (!held.Backup) {
                settled.LeftAlone.push_back(Told(save.Backup, held.Why));
                continue;
            }
            const int backup = held.Backup->Get();
            const TFinding finding = Classify(file.Fd(), save, backup, file.Trust);
            const auto ask = [&](TVorInterruptedSaveState state, int err = 0) {
                TFinding as = finding;
                as.State = state;
                TVorInterruptedSave asked = Described(file, save, backup, as);
                asked.Reason = err != 0 ? std::strerror(err) : "";
                asked.ErrorNumber = err;
                HoldFor(asked, file, folders.Cache, save, held);
                settled.Asked.push_back(std::move(asked));
            };
            // Where the file system keeps no birth time, the save may be an earlier file's that had the same inode
            // number: nothing is finished or removed without a question then.
            if (file.Key.Birth == 0 &&
                (finding.State == isFinishable || finding.State == isFinished || finding.State == isUnchanged)) {
                ask(finding.State);
                continue;
            }
            switch (finding.State) {
            case isFinishable: {
                // A newer save is asked about, its question telling what the file holds now: an older one is not
                // finished over that (the next opening settles it).
                if (!settled.Asked.empty()) break;
                std::string blockedBy;
                const int err = Finish(file, save, backup, blockedBy);
                if (err == 0) {
                    RemoveSave(save);
                    ++settled.Finished;
                    if (finding.Record && finding.Record->Restore) ++settled.FinishedRestores;
                } else if (err == kLockBlocked) {
                    // No save of the file can take its lock until that thing is gone, so none runs: the person is told
                    // what is in the way.
                    TVorInterruptedSave blocked = Told(save.Backup, isBlocked);
                    blocked.BlockedBy = blockedBy;
                    settled.LeftAlone.push_back(std::move(blocked));
                } else if (err == kFileBusy || err == kFileChanged) {
                    // Another writes the file now: its turn first.
                    settled.LeftAlone.push_back(Told(save.Backup, isRunning));
                } else {
                    // The save stays as it was: the next opening tries again.
                    ask(isUnfinished, err);
                }
                break;
            }
            case isFinished:
                // The new content goes only once the file's bytes are on the disk.
                if (detail::SaveCalls().FSync(file.Fd()) == 0)
                    RemoveSave(save);
                else
                    ask(isUnfinished, errno);
                break;
            case isUnchanged: RemoveSave(save); break;
            case isDamaged:
            case isRestoreStopped:
            case isChanged: ask(finding.State); break;
            case isKept:
            case isRunning:
            case isUnreadable:
            case isForeign:
            case isBlocked:
            case isUnfinished: break;
            }
        }
    } catch (const std::exception&) {
        // What could not be looked at stays for the next opening.
    }
    std::reverse(settled.Asked.begin(), settled.Asked.end());
    return settled;
}

namespace {

// Restore, keeping a copy of what the file held first where `keepCopy`.
std::string Restore(const std::string& fileName, const TVorInterruptedSave& asked, std::string* copyMade,
                    bool keepCopy, bool* movedAway = nullptr, TVorFileStamp* restored = nullptr) {
    if (!asked.Held || !asked.Held->Backup) ThrowFileError("Cannot restore file", fileName, ffChanged);
    const TVorHeldSave& held = *asked.Held;
    const TCheckedFile& file = held.File;
    const TSaveFiles& save = held.Save;
    const int from = held.Backup->Get();
    const std::shared_ptr<TVorSaveLock> lock = LockForAnswer(held, fileName);
    CheckAsAsked(held, fileName);
    if (file.ReadOnly()) ThrowFileError("Cannot restore file", fileName, ffReadOnly);
    if (SameContent(file.Fd(), from)) {
        if (restored != nullptr) *restored = FileStampOfOpen(file.Fd());
        RemoveSave(save);
        return std::string();
    }
    const std::string copy = keepCopy ? KeepCopy(file, held.Cache, fileName) : std::string();
    if (copyMade != nullptr) *copyMade = copy;
    // Never finished over the restored content, should this restore stop.
    std::optional<TVorSaveRecord> record = ParseSaveRecord(held.RecordText);
    if (record && !record->Restoring) {
        record->Restoring = true;
        if (!WriteRecordText(save, FormatSaveRecord(*record)))
            ThrowFileError("Cannot restore file", fileName, errno != 0 ? errno : EIO);
    }
    try {
        // Written through in place, to the file the question was about, as a save: every hard link sees the old content
        // again, and a stop half-way is finished by the next opening.
        TVorWriteOptions options;
        options.Way = wwInPlace;
        options.Expected = held.FileStamp;
        options.Restore = true;
        options.Restores = save.Backup;
        options.Lock = lock;
        TVorEditFileWriter writer(fileName, file, options);
        WriteContentOf(from, writer, fileName);
        const TVorSaveDurability durability = writer.Commit();
        if (durability == TVorSaveDurability::sdCopiesMovedAway && movedAway != nullptr) *movedAway = true;
        if (restored != nullptr) *restored = writer.WrittenStamp();
    } catch (const EVorFileError& e) {
        // The file is as it was: the save is asked about again.
        if (e.KeptBackup.empty() && !held.RecordText.empty()) WriteRecordText(save, held.RecordText);
        throw;
    }
    RemoveSave(save, true, from, movedAway);
    return copy;
}

}  // namespace

std::string RestoreSaveBackup(const std::string& fileName, const TVorInterruptedSave& asked, std::string* copyMade,
                              bool* movedAway, TVorFileStamp* restored) {
    return Restore(fileName, asked, copyMade, true, movedAway, restored);
}

std::string RestoreSaveBackup(const std::string& fileName, const std::string& backup, std::string* copyMade) {
    const TVorInterruptedSave asked = InterruptedSaveNow(fileName, backup);
    if (!asked.Held) ThrowFileError("Cannot restore file", fileName, asked.State == isRunning ? EBUSY : EACCES);
    return RestoreSaveBackup(fileName, asked, copyMade);
}

void RemoveSaveBackup(const std::string& fileName, const TVorInterruptedSave& asked, TVorFileStamp* left) {
    if (!asked.Held || !asked.Held->Backup) ThrowFileError("Cannot remove the backup of", fileName, ffChanged);
    const TVorHeldSave& held = *asked.Held;
    const std::shared_ptr<TVorSaveLock> lock = LockForAnswer(held, fileName);
    CheckAsAsked(held, fileName);
    // The copies are all that is left of either content.
    if (held.Holds == fhNeither) ThrowFileError("Cannot remove the backup of", fileName, EPERM);
    if (!RemoveSave(held.Save)) ThrowFileError("Cannot remove the backup of", fileName, EIO);
    if (left != nullptr) *left = FileStampOfOpen(held.File.Fd());
}

bool RemoveSaveBackup(const std::string& backup) {
    const std::optional<TSaveFiles> save = SaveOfBackup(backup);
    if (!save) return false;
    const THeld held = Hold(*save, TrustOfBackup(save->Folder.Get(), LeafOf(save->Backup)));
    // Not held: done where another settled it meanwhile.
    if (!held.Backup) return held.Gone;
    return RemoveSave(*save);
}

bool KeepSaveBackup(const std::string& backup) {
    const std::optional<TSaveFiles> save = SaveOfBackup(backup);
    if (!save) return false;
    const TTrust trust = TrustOfBackup(save->Folder.Get(), LeafOf(save->Backup));
    const THeld held = Hold(*save, trust);
    if (!held.Backup) return false;
    return MarkKept(*save, ReadRecord(*save, trust));
}

namespace detail {

void EndSavesAfterSave(const TCheckedFile& file, const std::string& ownSuffix, const std::vector<std::string>& known,
                       const std::string& restored, const TVorFileKey* renamedTo) noexcept {
    try {
        if (!file.Valid) return;
        // Only saves with a backup: found first by it or their record (a save by renaming may have given it this key).
        TSaveFolders folders = SaveFolders(file);
        // In a sticky folder saves keep their copies in the cache folder (TVorEditFileWriter::OpenInPlace): what lies beside
        // the file under their names is a stranger's and costs no look, but for a save made there before the folder was
        // sticky that the document knew of or this user's note names.
        struct stat own {};
        const bool sticky = ::fstat(file.FolderFd(), &own) == 0 && (own.st_mode & S_ISVTX) != 0;
        const auto knownIn = [&](const TSaveFolder& f) {
            return std::any_of(known.begin(), known.end(), [&](const std::string& k) { return Exists(f.Get(), k); });
        };
        std::erase_if(folders.Folders,
                      [&](const TSaveFolder& f) { return sticky && f.BesideFile && !f.NamedByNote && !knownIn(f); });
        std::vector<TSaveId> ids;
        // A save makes only regular files: a name its folder's listing tells is a FIFO, a folder or a link is none of
        // a save's, and costs no look at its owner. (A save whose backup and record are no regular file, a trusted
        // user's planting, was never marked: its files cannot be read, MakerOfSave.)
        const auto backupOrRecord = [](const TEntry& e) {
            return (e.Kind == TKind::Backup || e.Kind == TKind::Record) && !e.NotRegular;
        };
        for (const TSaveFiles& save : SavesOf(file, folders, backupOrRecord))
            ids.push_back(save.Id);
        const auto backed = [&](const TEntry& e) { return std::find(ids.begin(), ids.end(), e.Id()) != ids.end(); };
        std::vector<TSaveFiles> ended;
        if (!ids.empty()) ended = SavesOf(file, folders, backed);
        for (const TSaveFiles& save : ended) {
            if (save.Backup.empty() || save.Id.Suffix == ownSuffix || save.Backup == restored) continue;
            // A save still running (one the lock cannot see: in another mount namespace, on another machine) is left
            // alone, as are files not ours to read, as an opening leaves them. One whose backup a question holds is
            // marked: its answer finds the record changed and asks again.
            if (MakerOfSave(save, file.Trust, true) != TMaker::Ended) continue;
            const std::optional<TVorSaveRecord> record = ReadRecord(save, file.Trust);
            // A record that does not read finishes nothing: it stays as it is.
            if (!save.Record.empty() && !record) continue;
            bool marked = true;
            if (std::find(known.begin(), known.end(), save.Backup) != known.end() && !(record && record->Kept)) {
                marked = MarkKept(save, record);
            } else if (!record) {
                // Stopped before its record, the file untouched by it: the short form says enough.
                marked = WriteRecordText(save, FormatSupersededSaveRecord());
            } else if (!record->Kept && !record->Superseded) {
                TVorSaveRecord superseded = *record;
                superseded.Superseded = true;
                marked = WriteRecordText(save, FormatSaveRecord(superseded));
            }
            // The name leads to another file now: the marked record takes its key (one rename: no opening finds it
            // unmarked), and the file's openings find the save by it, its other files by process and suffix.
            const std::string from = LeafOf(RecordOf(save));
            const std::optional<TEntry> entry = journal::ParseLeaf(from);
            struct stat st {};
            if (!marked || renamedTo == nullptr || !entry) continue;
            const TFdGuard fd(journal::OpenOurFile(save.Folder.Get(), from, file.Trust, st, O_RDONLY));
            const std::string to = journal::NameFor(save.Folder.Path, entry->Stem, TKind::Record,
                                                    {save.Id.Pid, *renamedTo, save.Id.Suffix});
            if (fd.Get() < 0) continue;
            if (RenameOwn(save.Folder.Get(), from, LeafOf(to), fd.Get(), true) == 0) SyncFolder(save.Folder.Get());
        }
    } catch (const std::exception&) {
        // A save that could not be marked is told by its blocks, as before.
    }
}

}  // namespace detail

TVorQuietlySettled SettleWithoutQuestion(const std::string& fileName) {
    TVorQuietlySettled result;
    try {
        TVorSettledSaves settled = SettleInterruptedSaves(fileName);
        result.Finished = settled.Finished;
        // Newest first, as they touched the file.
        for (auto asked = settled.Asked.rbegin(); asked != settled.Asked.rend(); ++asked) {
            // Only what the save itself left is given up: a file changed since (by hand, say, or by a later save, which
            // makes it "changed" too) keeps that change, and the save's copies stay, named; so do those that may be an
            // earlier file's.
            const bool changedSince = asked->State == isChanged || asked->Uncertain;
            try {
                if (!changedSince && asked->Holds == fhOld) {
                    RemoveSaveBackup(fileName, *asked);
                    ++result.KeptOld;
                    continue;
                }
                if (!changedSince && asked->Holds == fhNeither && asked->StoppedCopy) {
                    // What the program's own file held half-written is no one's text: no copy of it is kept.
                    Restore(fileName, *asked, nullptr, false);
                    ++result.KeptOld;
                    continue;
                }
            } catch (const std::exception&) {
                result.Failed = true;
            }
            if (!changedSince) result.Failed = true;
            const int dir = asked->Held ? asked->Held->Save.Folder.Get() : -1;
            for (const std::string* copy : {&asked->Backup, &asked->NewContent, &asked->SpoiledNewContent})
                if (Exists(dir, *copy)) result.KeptCopies.push_back(*copy);
            if (changedSince) ++result.KeptChanged;
        }
    } catch (const std::exception&) {
        result.Failed = true;
    }
    return result;
}

std::vector<TVorKeptCopy> KeptCopiesOf(const std::string& fileName) {
    std::vector<TVorKeptCopy> copies;
    try {
        const TCheckedFile file(fileName);
        if (!file.Valid) return copies;
        for (const TSaveFiles& save : SavesOf(file, SaveFolders(file))) {
            if (MakerOfSave(save, file.Trust) != TMaker::Ended) continue;
            for (const std::string* path : {&save.Backup, &save.NewContent}) {
                struct stat st {};
                if (!Exists(save.Folder.Get(), *path, &st) || !S_ISREG(st.st_mode)) continue;
                // st_blocks counts units of 512 bytes, whatever the file system's block size.
                constexpr int64_t kUnit = 512;
                const int64_t blocks = std::clamp<int64_t>(st.st_blocks, 0, INT64_MAX / kUnit);
                copies.push_back({*path, blocks * kUnit});
            }
        }
    } catch (const std::exception&) {
        // What was found so far is all that can be told.
    }
    return copies;
}

}  // namespace vor
