#include "text/saving/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "text/saving/file_access.h"
#include "text/saving/file_io.h"
#include "text/saving/interrupted_save.h"
#include "text/large_pages.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/text_form.h"

namespace vor {

namespace {

using namespace fileio;

// Closes the descriptor (when open) and removes the named file (when named) from the folder open as `dir`, where it was
// made, where the name still leads to that file (open as `fd`); false where someone renamed it away or put another file
// under it, which stays.
bool CloseAndRemove(int& fd, std::string& name, int dir) {
    const bool own = name.empty() || fd < 0 || NamesOwn(dir, LeafOf(name), fd);
    if (!name.empty() && own) detail::SaveCalls().Unlink(dir, LeafOf(name).c_str());
    if (fd >= 0) ::close(fd);
    fd = -1;
    name.clear();
    return own;
}

}  // namespace

bool IsFileReadOnly(const std::string& fileName) { return TCheckedFile::LookOnly(fileName).ReadOnly(); }

mode_t ProcessUmask() {
    constexpr mode_t kFallback = 022;
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (f == nullptr) return kFallback;
    mode_t mask = kFallback;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "Umask:", 6) != 0) continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line + 6, &end, 8);
        if (end != line + 6 && value <= 0777) mask = static_cast<mode_t>(value);
        break;
    }
    std::fclose(f);
    return mask;
}

void detail::WriteFully(int fd, const char* data, size_t size, const std::string& fileName, TWriteFunction write) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot write file", fileName, errno);
        }
        // A write that takes nothing would be retried for ever.
        if (put == 0 || static_cast<size_t>(put) > size)
            ThrowFileError("Cannot write file", fileName, ffNoProgress);
        data += put;
        size -= static_cast<size_t>(put);
    }
}

// --- TVorEditFiler ----------------------------------------------------------------------

TVorEditFiler::TVorEditFiler() : lineBreak_("\r\n"), lineBreakKind_(lbkNone) { buffer_.reserve(kInitialBufferSize); }

void TVorEditFiler::SetLineBreakStyle(TVorLineBreakKind kind) {
    lineBreakKind_ = kind;
    lineBreak_.assign(LineBreakText(kind));
}

// --- TVorEditFileReader ---------------------------------------------------------------

namespace {

// The room for a file's bytes: the size and the terminating zero, and for a file of megabytes rounded up so that the
// allocation is whole large pages (the allocator's header included), which the system maps on a large-page boundary.
// Its pages are then filled large page by large page.
size_t ReadBufferCapacity(size_t expected) {
    constexpr size_t kAllocatorHeader = 32;
    if (expected < kLargePageBytes) return expected;
    return LargePageRounded(expected + kAllocatorHeader) - kAllocatorHeader;
}

constexpr size_t kReadBlockBytes = 65536;

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// Whether the file, read on from offset `from`, has a line break before offset `until` or ends before it. Reads through
// a block of its own and keeps nothing; ranges that the file system reports as holes (zero bytes, no breaks) are
// skipped. The descriptor's position stays where it was.
bool LineEndsBefore(int fd, int64_t from, int64_t until, const std::string& fileName) {
    const off_t resume = ::lseek(fd, 0, SEEK_CUR);
    std::vector<char> block(size_t{1} << 20);
    bool ends = false;
    int64_t at = from;
    while (!ends && at < until) {
        const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            // Nothing but a hole from here to the end, or the end itself.
            struct stat st {};
            if (::fstat(fd, &st) != 0) ThrowFileError("Cannot read file", fileName, errno);
            ends = st.st_size < until;
            break;
        }
        if (data > at) {
            at = data;
            continue;
        }
        // At data (or holes are not reported): read.
        const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), until - at));
        const ssize_t got = ::pread(fd, block.data(), want, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("Cannot read file", fileName, errno);
        }
        if (got == 0) {
            ends = true;
            break;
        }
        const auto n = static_cast<size_t>(got);
        ends = std::memchr(block.data(), '\n', n) != nullptr || std::memchr(block.data(), '\r', n) != nullptr;
        at += got;
    }
    if (resume >= 0) ::lseek(fd, resume, SEEK_SET);
    return ends;
}

// Follows the length of the line being read, block by block, and refuses the
// file as soon as a line is longer than the limit.
class TLineFollower {
public:
    TLineFollower(int fd, const std::string& fileName, int64_t limit, int64_t sizeHint)
        : fd_(fd), fileName_(fileName), limit_(std::max<int64_t>(limit, 0)), sizeHint_(sizeHint),
          lookAheadFrom_(std::clamp<int64_t>(limit_ / 4, 1, kLookAheadFrom)) {}

    // Before the file is read: whether its lines can be followed in its bytes, where the first line starts, and for a
    // file large enough to hold a line that is too long, whether the first line is one (before any memory is taken for
    // the file).
    void Start() {
        char head[16] = {};
        const ssize_t got = ReadAt(fd_, head, sizeof head, 0);
        if (got < 0) ThrowFileError("Cannot read file", fileName_, errno);
        const std::string_view bytes(head, static_cast<size_t>(got));
        const auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
        on_ = !starts("\xFF\xFE") && !starts("\xFE\xFF") && !starts("{%encoding ");
        // The byte-order mark of UTF-8 is no part of the first line.
        if (starts("\xEF\xBB\xBF")) lineStart_ = 3;
        if (on_) LookAhead(lineStart_);
    }

    // The block just read, which ends at file offset `end`.
    void Saw(std::string_view block, int64_t end) {
        if (!on_) return;
        const int64_t at = end - static_cast<int64_t>(block.size());
        if (limit_ < static_cast<int64_t>(kReadBlockBytes)) {
            // A limit smaller than a block: every line of the block counts.
            for (size_t i = 0; i < block.size(); ++i) {
                if (!IsLineBreak(block[i])) continue;
                Check(at + static_cast<int64_t>(i));
                NewLine(at + static_cast<int64_t>(i) + 1);
            }
        } else {
            // A line inside one block is shorter than the limit: only the line that runs on into the block and the one
            // that goes on past it count. The first is looked at only where it may be too long.
            if (end - lineStart_ > limit_) {
                const auto* lf = static_cast<const char*>(std::memchr(block.data(), '\n', block.size()));
                const size_t before = lf == nullptr ? block.size() : static_cast<size_t>(lf - block.data());
                const auto* cr = static_cast<const char*>(std::memchr(block.data(), '\r', before));
                const char* first = cr != nullptr ? cr : lf;
                if (first != nullptr) Check(at + (first - block.data()));
            }
            const char* lf = static_cast<const char*>(::memrchr(block.data(), '\n', block.size()));
            const size_t after = lf == nullptr ? 0 : static_cast<size_t>(lf - block.data()) + 1;
            const char* cr = static_cast<const char*>(::memrchr(block.data() + after, '\r', block.size() - after));
            const char* last = cr != nullptr ? cr : lf;
            if (last != nullptr) NewLine(at + (last - block.data()) + 1);
        }
        Check(end);
        // A line that has grown long is looked at ahead, in the file, before its bytes are kept: a file of one huge
        // line is refused without taking its size in memory.
        if (end - lineStart_ >= lookAheadFrom_) LookAhead(end);
    }

private:
    static constexpr int64_t kLookAheadFrom = int64_t{16} << 20;

    // Refuses the file unless the current line ends within the limit, read
    // on from `from`; once per line, and only where the file is large enough.
    void LookAhead(int64_t from) {
        if (endSeen_ || sizeHint_ <= lineStart_ + limit_) return;
        if (!LineEndsBefore(fd_, from, lineStart_ + limit_ + 1, fileName_)) Refuse();
        endSeen_ = true;
    }
    void NewLine(int64_t start) {
        lineStart_ = start;
        endSeen_ = false;
    }
    // The current line reaches offset `end` (exclusive).
    void Check(int64_t end) const {
        if (end - lineStart_ > limit_) Refuse();
    }
    [[noreturn]] void Refuse() const { ThrowFileError("Cannot read file", fileName_, ffLineTooLong); }

    int fd_;
    const std::string& fileName_;
    int64_t limit_;
    int64_t sizeHint_;
    int64_t lookAheadFrom_;
    bool on_ = true;
    int64_t lineStart_ = 0;  // file offset of the current line's first byte
    bool endSeen_ = false;   // the look-ahead found the current line's end
};

}  // namespace

TVorEditFileReader::TVorEditFileReader(const std::string& fileName, int64_t maxLineBytes) {
    // The file and its folder as the next save will check them: looked up once, the file opened in the folder found (a
    // link put in between is not followed), so that what is read is what the document knows.
    const TCheckedFile checked(fileName);
    if (!checked.Valid) {
        if (checked.Refused) ThrowFileError("Cannot open file", fileName, ffForeign, checked.Refused);
        if (checked.Error != 0) ThrowOpenError("Cannot open file", fileName, checked.Error);
        ThrowFileError("Cannot open file", fileName, ffNotRegular);
    }
    const int handle = checked.Fd();
    const struct stat& st = checked.St;
    // Opened without waiting (in case the name had become a pipe); reads wait as usual.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowFileError("Cannot open file", fileName, errno);
    stamp_ = FileStampOfOpen(handle);
    file_ = checked.Known();
    file_->Access = fileaccess::AccessOf(handle);
    TLineFollower lines(handle, fileName, maxLineBytes, static_cast<int64_t>(st.st_size));
    lines.Start();
    // The size is only a hint: the file may change, and some (those of /proc) report none. Read until the end.
    try {
        // Read through a small block that stays in the cache, appended to the buffer: a buffer sized up front would be
        // zero-filled first, a whole extra pass over fresh memory. It grows when the file does.
        const size_t expected = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
        buffer_.reserve(ReadBufferCapacity(expected));
        AskForLargePages(buffer_.data(), buffer_.capacity());
        // The buffer is filled whole right away; unless the file is large enough to hold a line that is too long: then
        // its pages come as it is read, and a file that is refused half-way has not taken them.
        if (st.st_size <= maxLineBytes) MakePagesPresent(buffer_.data(), buffer_.capacity());
        std::array<char, kReadBlockBytes> block;
        for (;;) {
            const ssize_t got = ::read(handle, block.data(), block.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowFileError("Cannot read file", fileName, errno);
            }
            if (got == 0) break;
            const std::string_view bytes(block.data(), static_cast<size_t>(got));
            lines.Saw(bytes, static_cast<int64_t>(buffer_.size()) + got);
            buffer_.append(bytes);
        }
    } catch (const std::bad_alloc&) {
        // A file larger than the memory: an error that names it.
        std::string().swap(buffer_);
        ThrowFileError("Cannot read file", fileName, ENOMEM);
    } catch (const std::length_error&) {
        std::string().swap(buffer_);
        ThrowFileError("Cannot read file", fileName, EFBIG);
    }
    size_ = static_cast<int64_t>(buffer_.size());
}

std::string TVorEditFileReader::TakeText() {
    std::string rest;
    if (position_ == 0)
        rest.swap(buffer_);
    else if (position_ < size_)
        rest = buffer_.substr(static_cast<size_t>(position_));
    position_ = size_;
    return rest;
}

std::string TVorEditFileReader::ReadLine() {
    if (Eof()) return std::string();
    const size_t start = static_cast<size_t>(position_);
    size_t end = buffer_.find_first_of("\r\n", start);
    if (end == std::string::npos) end = buffer_.size();
    std::string line = buffer_.substr(start, end - start);
    if (end < buffer_.size()) {
        const bool crLf = buffer_.compare(end, 2, "\r\n") == 0;
        if (crLf)
            lineBreakKind_ = lbkCrLf;
        else if (buffer_[end] == '\r')
            lineBreakKind_ = lbkCr;
        else
            lineBreakKind_ = lbkLf;
        end += crLf ? 2 : 1;
    }
    position_ = static_cast<int64_t>(end);
    return line;
}

// --- TVorEditFileWriter ---------------------------------------------------------------

namespace {

// What lies under the name now; `placed`: its folder's links followed too, so that the path names where the person
// finds it. A link or file the rule of shared folders refuses, as refused.
TVorFoundFile FoundAt(const std::string& fileName, bool placed) {
    TVorFoundFile found;
    try {
        found.Target = ResolveWriteTarget(fileName);
    } catch (const EVorFileError& e) {
        return e.Found.value_or(found);
    }
    const int dir = OpenFolder(FolderOf(found.Target));
    if (dir < 0) return found;
    TFdGuard folder(dir);
    if (const std::optional<TVorFileKey> key = FileKeyOf(dir)) found.FolderKey = *key;
    const std::string leaf = LeafOf(found.Target);
    if (placed) {
        // Where the folder really is, its own links followed ("" where that cannot be told).
        const std::string real = PathOf(dir);
        if (!real.empty()) found.Target = Joined(real, leaf);
    }
    // O_PATH opens nothing for reading or writing: a FIFO or a device is only looked at.
    const int fd = ::openat(dir, leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return found;
    TFdGuard guard(fd);
    struct stat st {}, shared {};
    if (::fstat(fd, &st) != 0) return found;
    found.Type = st.st_mode & S_IFMT;
    found.Links = st.st_nlink;
    found.Owner = st.st_uid;
    if (::fstat(dir, &shared) == 0 && ForeignInSharedFolder(shared, st)) found.SharedFolderOwner = shared.st_uid;
    if (S_ISREG(st.st_mode)) {
        if (const std::optional<TVorFileKey> key = FileKeyOf(fd)) found.Key = *key;
        found.Stamp = FileStampOfOpen(fd);
    }
    return found;
}

// A regular file looked up, as found.
TVorFoundFile FoundIn(const TCheckedFile& file) {
    TVorFoundFile found;
    found.Target = file.Target;
    found.Type = file.St.st_mode & S_IFMT;
    found.Links = file.St.st_nlink;
    found.Owner = file.St.st_uid;
    found.Key = file.Key;
    found.FolderKey = file.FolderKey;
    found.Stamp = FileStampOfOpen(file.Fd());
    return found;
}

// What lies under `name` in the folder open as `dir`, looked at and not followed: its path as named, its type, links
// and owner (type 0 where nothing lies there now).
TVorFoundFile FoundBeside(int dir, const std::string& name) {
    TVorFoundFile found;
    found.Target = name;
    struct stat st {};
    if (::fstatat(dir, LeafOf(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return found;
    found.Type = st.st_mode & S_IFMT;
    found.Links = st.st_nlink;
    found.Owner = st.st_uid;
    return found;
}

// How a file (`key`, `access`) other than the one the document knew would open the text wider than that one: to someone
// who could not read it (`readers`), or to someone who could not write it (`writers`). No save writes such a file, and
// no question is asked about it.
struct TWider {
    bool Readers = false, Writers = false;
    explicit operator bool() const { return Readers || Writers; }
};
TWider WiderThanKnown(const TVorFileKey& key, const TVorFileAccess& access, const std::optional<TVorKnownFile>& known) {
    if (!known || !known->Access || key == known->Access->File) return {};
    return {!fileaccess::ReadersWithin(access, *known->Access), !fileaccess::WritersWithin(access, *known->Access)};
}

// Gives a file a save made the owner and group of `like` where they can be given, else the group alone, whatever error
// the file system gives (what came out is compared after).
void GiveOwnerAndGroup(int fd, const TVorFileAccess& like) {
    const auto chown = detail::SaveCalls().FChown;
    if (chown(fd, like.Owner, like.Group) != 0) chown(fd, static_cast<uid_t>(-1), like.Group);
}

// Why a file made (`made`) cannot stand for the file (both open), as the file system shows them: ipAccess where owner,
// group, mode or ACL differ, ipKept where inode flags or an extended attribute this process may read do; else ipNot.
TVorInPlace Unlike(int made, int file) {
    std::optional<TVorFileAccess> access = fileaccess::AccessOf(made), others = fileaccess::AccessOf(file);
    if (access && others) access->File = others->File;
    if (!access || access != others) return ipAccess;
    const auto kept = fileaccess::KeptOf(made);
    return kept && kept == fileaccess::KeptOf(file) ? ipNot : ipKept;
}

}  // namespace

TVorFoundFile FoundUnder(const std::string& fileName) { return FoundAt(fileName, false); }

// The one lookup of the name: from here on the folder and the file found are taken, through their descriptors.
TVorEditFileWriter::TVorEditFileWriter(const std::string& fileName, TVorWriteOptions options)
    : TVorEditFileWriter(TCheckedFile(fileName), fileName, std::move(options)) {}

TVorEditFileWriter::TVorEditFileWriter(const TCheckedFile& file, const std::string& fileName, TVorWriteOptions options)
    : options_(std::move(options)), fileName_(fileName) {
    // Another user's link or file in a shared folder: not even asked about.
    if (file.Refused) ThrowFound(ffForeign, *file.Refused);
    if (options_.Known) CheckKnown(file);
    if (file.FolderFd() < 0) ThrowFileError("Cannot save file", fileName, file.Error != 0 ? file.Error : ENOENT);
    if (!file.Valid && file.Error != ENOENT) {
        // A link put in the target's place after the name was followed.
        if (file.Error == ELOOP) ThrowFileError("Cannot save file", fileName, ffReplaced);
        if (file.Error != 0) ThrowOpenError("Cannot save file", fileName, file.Error);
        ThrowFileError("Cannot save file", fileName, ffNotRegular);
    }
    Open(file, file.Valid);
}

TVorEditFileWriter::TVorEditFileWriter(const std::string& fileName, const TCheckedFile& file, TVorWriteOptions options)
    : options_(std::move(options)), fileName_(fileName) {
    if (!file.Valid) ThrowOpenError("Cannot save file", fileName, file.Error != 0 ? file.Error : ENOENT);
    if (file.Refused) ThrowFound(ffForeign, *file.Refused);
    Open(file, true);
}

void TVorEditFileWriter::Open(const TCheckedFile& file, bool exists) {
    buffer_.reserve(kWriteBufferSize);
    // The file, or where it is to be made: its folder, opened once.
    checked_ = std::make_unique<TCheckedFile>(file);
    target_ = file.Target;
    stem_ = LeafOf(target_);
    struct stat st {};
    if (!exists && options_.Way == wwInPlace) ThrowFileError("Cannot save file", fileName_, ENOENT);
    // Renaming would replace even a file marked read-only; refuse it: the file checked, never what the name leads to.
    if (exists && file.ReadOnly()) ThrowFileError("Cannot save file", fileName_, ffReadOnly);
    targetExists_ = exists;
    if (exists) {
        // A file of an overlay's lower layer that may be written in place (another user's, one of several links, one in
        // a folder this user may not make a file in) becomes its upper copy, a new file, when first opened for writing:
        // that happens now, before its key names the lock and its stamp is compared. The copy keeps size and time, so a
        // stamp taken of the lower file stands for it.
        if (!options_.Lock) {
            const bool mayGoInPlace = file.St.st_uid != ::geteuid() || options_.Way == wwInPlace ||
                                      file.St.st_nlink > 1 ||
                                      ::faccessat(file.FolderFd(), ".", W_OK | X_OK, AT_EACCESS) != 0;
            if (mayGoInPlace) {
                const TVorFileStamp lower = FileStampOfOpen(checked_->Fd());
                if (checked_->CopyUp()) {
                    const TVorFileStamp upper = FileStampOfOpen(checked_->Fd());
                    if (options_.Expected == lower && upper.SameSizeAndTime(lower)) options_.Expected = upper;
                }
            }
        }
        st = checked_->St;
        // One save of the file at a time, from here to its end: what it checks now still holds when it writes.
        if (!options_.Lock) {
            std::string blocker;
            const TCheckedFile& checked = *checked_;
            options_.Lock = TVorSaveLock::Take(checked.Key, checked.Access, checked.FolderFd(), checked.Fd(),
                                               checked.Folder, fileName_, TVorSaveLock::kWaitMilliseconds, &blocker);
            if (!options_.Lock && !blocker.empty()) throw EVorSaveLockBlocked(fileName_, blocker);
            if (!options_.Lock) ThrowFileError("Cannot save file", fileName_, EBUSY);
            // The save whose lock this one waited for may have renamed its new file over the name meanwhile.
            if (!checked_->StillNamed()) ThrowNameTaken(checked_->Again());
        }
        lockedStamp_ = FileStampOfOpen(checked_->Fd());
        CheckTarget(options_.Expected.value_or(lockedStamp_));
    } else {
        st.st_uid = ::geteuid();
        st.st_gid = ::getegid();
    }
    trust_ = exists ? checked_->Trust : journal::TTrust{};
    ownBeside_ = !exists || journal::BesideFile(checked_->FolderFd(), st, FallbackBackupFolder());
    // On Ja the text goes to another file than the one the document knew: one that took the name keeps all it has, as
    // any file saved, unless it lets someone read or write it who could not read or write the known file; one made
    // anew where the known one went gets no wider access than that had. (The key as looked up: an overlay's copy is the
    // same file.)
    if (exists && WiderThanKnown(file.Key, checked_->Access, options_.Known)) ThrowNameTaken(*checked_);
    if (!exists && options_.Known) bound_ = options_.Known->Access;

    // A hard-linked file is written through, so that every link sees the new content; so is one whose folder takes no
    // temporary file, or whose owner, group, mode, ACL, flags or attributes a new file would not come out with.
    why_ = options_.Way == wwInPlace ? ipAsked : exists && st.st_nlink > 1 ? ipLinks : ipNot;
    if (why_ != ipNot || !OpenReplacement(exists ? &st : nullptr)) OpenInPlace();
}

void TVorEditFileWriter::CheckKnown(const TCheckedFile& file) const {
    const TVorKnownFile& known = *options_.Known;
    // The name leads the same way, into the folder the caller knew (by its key: a folder renamed away, a link put in
    // its place or a disk mounted anew is another).
    if (file.Target != known.Target ||
        (known.FolderKey != TVorFileKey{} && (file.FolderFd() < 0 || file.FolderKey != known.FolderKey)))
        ThrowFound(ffReplaced, FoundAt(fileName_, true));
    const bool wasFree = known.Key == TVorFileKey{};
    // Free, or gone (written anew, as a file deleted on disk is); an error of the lookup is told as such.
    if (!file.Valid && file.Error != 0 && file.Error != ELOOP) return;
    if (!wasFree && file.Valid && file.Key == known.Key) return;
    ThrowNameTaken(file);
}

void TVorEditFileWriter::ThrowNameTaken(const TCheckedFile& now) const {
    // A regular file of one link is what a save by renaming leaves, and writing it by renaming touches no other name: a
    // change on disk, to be asked about. Anything else is no save's doing (a file with other links is another file's,
    // which a save must not write), and what the rule of shared folders refuses is not asked about; nor is a file that
    // no answer lets the save write: one that would let someone read the text who could not read the known file
    // (WiderThanKnown: more readers or more writers), or one this user may not write (the read-only test a save on Ja
    // would meet, asked of the file found, through its descriptor, as the kernel decides; append only or immutable
    // included, which is told as such).
    if (now.Refused) ThrowFound(ffForeign, *now.Refused);
    TVorFoundFile found = now.Valid ? FoundIn(now) : FoundAt(fileName_, true);
    if (now.Valid) {
        const TWider wider = WiderThanKnown(now.Key, now.Access, options_.Known);
        found.MoreReaders = wider.Readers;
        found.MoreWriters = wider.Writers;
    }
    const bool wider = found.MoreReaders || found.MoreWriters;
    const bool oneLink = now.Valid && S_ISREG(now.St.st_mode) && now.St.st_nlink == 1;
    // Said only of a file that would have been asked about: anything else is told as what it is.
    found.ReadOnly = oneLink && !wider && now.ReadOnly();
    found.Sealed = found.ReadOnly && fileaccess::Sealed(now.Fd());
    const bool changeOnDisk = oneLink && !wider && !found.ReadOnly;
    ThrowFound(changeOnDisk ? ffChanged : ffReplaced, std::move(found));
}

void TVorEditFileWriter::ThrowFound(TVorFileFailure failure, TVorFoundFile found) const {
    ThrowFileError("Cannot save file", fileName_, failure, std::move(found));
}

void TVorEditFileWriter::CheckTarget(const TVorFileStamp& expected) {
    if (!targetExists_) return;
    // The name in the checked folder still leads to the file looked up; and a name that is a symbolic link still leads
    // there (a link re-pointed is no change of the file but another way).
    if (!checked_->StillNamed()) ThrowNameTaken(checked_->Again());
    if (target_ != fileName_ && FoundAt(fileName_, false).Target != target_)
        ThrowFound(ffReplaced, FoundAt(fileName_, true));
    const TVorFileStamp now = FileStampOfOpen(checked_->Fd());
    if (now != expected) {
        // The same file, changed since: where this user may no longer write it, no question is asked (its Ja could
        // only fail so); the save is refused as read-only at once.
        if (checked_->ReadOnly()) ThrowFileError("Cannot save file", fileName_, ffReadOnly);
        TVorFoundFile found = FoundIn(*checked_);
        found.Stamp = now;
        ThrowFound(ffChanged, found);
    }
}

TVorEditFileWriter::~TVorEditFileWriter() {
    if (!committed_) Discard();
    EndSaves();
}

void TVorEditFileWriter::EndSaves() noexcept {
    for (const std::string& suffix : suffixes_) journal::SaveEnded(suffix);
    suffixes_.clear();
}

void TVorEditFileWriter::HoldLock(int& fd, int dir, const std::string& name) {
    // Other openings only ask whether the lock is held, so it is mostly free at once; another opening putting a backup
    // back holds its own files, never ours. A file system without locks leaves the process check to tell a running
    // save.
    if (journal::LockForSave(fd, kLockWaitMilliseconds) != journal::TLock::Busy) return;
    DropMadeFile(fd, dir, name);
    ThrowFileError("Cannot lock the temporary file for", fileName_, EBUSY);
}

void TVorEditFileWriter::DropMadeFile(int& fd, int dir, const std::string& name) noexcept {
    ::close(fd);
    fd = -1;
    detail::SaveCalls().Unlink(dir, LeafOf(name).c_str());
}

std::string TVorEditFileWriter::TryMakeTempIn(int dirfd, const std::string& dir, bool beside, int& fd) {
    // Temporary files carry the key of what they belong to: the file, or for a file not made yet its folder (any of
    // whose new files may have left one). Only those are ever removed.
    std::optional<TVorFileKey> key = inPlace_ ? std::optional<TVorFileKey>(key_) : std::nullopt;
    if (!key && targetExists_) key = checked_->Key;
    const std::optional<TVorFileKey> folderKey = FileKeyOf(dirfd);
    std::vector<TVorFileKey> keys;
    if (key) keys.push_back(*key);
    if (folderKey && !inPlace_) keys.push_back(*folderKey);
    if (keys.empty()) {
        errno = ENOENT;
        return std::string();
    }
    // The folder's own entries lie on its file system: a new file's folder key matches them whatever device number they
    // carry, and so does the file's key beside the file; the cache folder keeps other disks' saves too, and only the
    // full key matches there.
    journal::RemoveEndedTemporaries(dirfd, keys, trust_, beside);
    std::string leaf = LeafOf(journal::TempPattern(dir, stem_, keys.front()));
    // The file of a name that was free is made as every program makes one, its access the kernel's alone: 0666 through
    // the umask, or the folder's default ACL; a set-gid folder's group. It has that access while it is written.
    fd = MakeUniqueFile(dirfd, leaf, !inPlace_ && !targetExists_ && !bound_ ? 0666 : 0600);
    if (fd < 0) return std::string();
    const std::string name = Joined(dir, leaf);
    // Known as running in this process before anything else can look at it.
    suffixes_.push_back(journal::SuffixOf(name));
    journal::SaveStarted(suffixes_.back());
    HoldLock(fd, dirfd, name);
    if (inPlace_) ShareLikeTarget(fd, dirfd, name);
    return name;
}

void TVorEditFileWriter::ShareLikeTarget(int& fd, int dir, const std::string& name) {
    if (fileaccess::ShareLike(fd, checked_->Access)) return;
    const int err = errno;
    DropMadeFile(fd, dir, name);
    ThrowFileError("Cannot save file", fileName_, err);
}

int TVorEditFileWriter::NoteFolderFd() const { return cache_ ? cache_->Get() : -1; }

int TVorEditFileWriter::CacheFolderFd(TVorFoundFile* why) {
    if (cache_) return cache_->Get();
    const int fd = OpenCacheFolder(true, why, &cacheDir_);
    if (fd < 0) return -1;
    cache_ = std::make_shared<TFdGuard>(fd);
    return fd;
}

bool TVorEditFileWriter::OpenReplacement(const struct stat* old) {
    tempName_ = TryMakeTempIn(checked_->FolderFd(), checked_->Folder, ownBeside_, fd_);
    if (tempName_.empty()) {
        const int err = errno;
        if (old != nullptr && FolderRefusesNewFiles(err)) {
            why_ = ipFolder;
            return false;
        }
        ThrowFileError("Cannot create a temporary file for", fileName_, err);
    }
    try {
        // A file that stands for another loses whatever a folder's default ACL gave it: it takes exactly the access it is
        // to have. The file's owner, group, mode, flags, attributes and ACL, read from the file looked up, whichever it
        // is; a file made anew where the known one went takes the known file's owner and no wider access than it had; a
        // new name keeps what it was made with.
        const TVorFileAccess* like = nullptr;
        if (bound_)
            like = &*bound_;
        else if (old != nullptr)
            like = &checked_->Access;
        if (like != nullptr) GiveOwnerAndGroup(fd_, *like);
        // The mode after the owner: a change of owner may clear set-id bits.
        std::string acl;
        mode_t mode = 0666 & ~ProcessUmask();
        if (bound_) {
            struct stat made {};
            if (::fstat(fd_, &made) != 0) ThrowFileError("Cannot save file", fileName_, errno);
            const TVorFileAccess access = fileaccess::Bounded(*bound_, mode, made.st_gid);
            acl = access.Acl;
            mode = access.Mode;
        } else if (old != nullptr) {
            const std::optional<std::string> own = fileaccess::AclOf(checked_->Fd());
            if (!own) ThrowFileError("Cannot read the extended attributes of file", fileName_, errno);
            if (const int err = fileaccess::CopyAttributes(checked_->Fd(), fd_); err != 0)
                ThrowFileError("Cannot keep the extended attributes of file", fileName_, err);
            acl = *own;
            mode = old->st_mode & 07777;
        }
        // Nothing is set on the file of a new name.
        bool set = true;
        if (like != nullptr) set = fileaccess::SetAclAndMode(fd_, acl, mode);
        const int err = errno;
        // A file is replaced only by one that came out with its owner, group, mode, ACL, flags and attributes exactly;
        // else it is written in place and keeps them all (a colleague's save never takes it over).
        if (old != nullptr) {
            why_ = Unlike(fd_, checked_->Fd());
            if (why_ != ipNot) {
                CloseAndRemove(fd_, tempName_, checked_->FolderFd());
                EndSaves();
                return false;
            }
        }
        if (!set) ThrowFileError("Cannot save file", fileName_, err);
        TakeStatBefore();
    } catch (...) {
        Discard();
        throw;
    }
    Reach(detail::TSaveStep::stTempCreated, 0);
    return true;
}

int TVorEditFileWriter::WriteNote(int folderOfFiles, TVorFoundFile& why) {
    const int cacheFd = CacheFolderFd(&why);
    if (cacheFd < 0) return errno != 0 ? errno : ENOENT;
    const std::string folder = PathOf(folderOfFiles);
    if (folder.empty()) return ENOENT;
    // The file as this save found it (its folder where it is now): what finds it again where its device number changes
    // before the next opening and the save's files lie on another file system, and where the file system keeps no birth
    // time what tells whose save it is after its inode numbers changed.
    const std::string fileFolder = PathOf(checked_->FolderFd());
    std::string file = fileFolder.empty() ? std::string() : Joined(fileFolder, checked_->Leaf);
    // A note must read back: a name it cannot hold on one line is left out
    // (the folder alone still finds the save from the file's own links).
    if (file.find('\n') != std::string::npos) file.clear();
    if (file.empty() && key_.Birth == 0) return EINVAL;
    const auto pid = static_cast<uint64_t>(::getpid());
    std::string leaf = LeafOf(journal::NameFor(cacheDir_, stem_, journal::TKind::Note, {pid, key_, "XXXXXX"}));
    int fd = MakeUniqueFile(cacheFd, leaf);
    if (fd < 0) return errno;
    const std::string name = Joined(cacheDir_, leaf);
    // Nothing a default ACL of the cache folder's would give it.
    if (!fileaccess::OnlyItsMode(fd, S_IRUSR | S_IWUSR)) {
        const int err = errno;
        DropMadeFile(fd, cacheFd, name);
        return err;
    }
    noteFd_ = fd;
    noteName_ = name;
    suffixes_.push_back(journal::SuffixOf(name));
    journal::SaveStarted(suffixes_.back());
    const std::string text = journal::FormatNote({folder, file});
    try {
        detail::WriteFully(fd, text.data(), text.size(), name, ::write);
    } catch (const EVorFileError& e) {
        CloseAndRemove(noteFd_, noteName_, cacheFd);
        return e.ErrorNumber != 0 ? e.ErrorNumber : EIO;
    }
    // Held while the save runs, then synced: an opening must find it whole, and know the save runs.
    int err = 0;
    if (journal::LockForSave(fd, kLockWaitMilliseconds) == journal::TLock::Busy)
        err = EBUSY;
    else if (::fsync(fd) != 0)
        err = errno;
    if (err != 0) {
        CloseAndRemove(noteFd_, noteName_, cacheFd);
        return err;
    }
    // Directly, not through the replaceable calls: the note is no step the save's outcome depends on.
    const int synced = ::openat(cacheFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        ::fsync(synced);
        ::close(synced);
    }
    // Its suffix is the save's: every other file of the save carries it.
    id_ = {pid, key_, journal::SuffixOf(name)};
    return 0;
}

bool TVorEditFileWriter::TryBackUpIn(int dirfd, const std::string& dir, bool beside) {
    using detail::TSaveStep;
    // The note comes first, in the program's own folder: it leads an opening through any link to the save's files, and
    // where the file system keeps no birth time (inode numbers may change at a remount) it says whose save it is.
    // Without it no save is made, and nothing is changed.
    TVorFoundFile why;
    const int noted = WriteNote(dirfd, why);
    if (noted != 0) {
        if (why.OwnFolder.empty()) why.OwnFolder = cacheDir_;
        errno = noted;
        ThrowFileError("Cannot leave the note of an in-place save of", fileName_, ffNoNote, why);
    }
    journal::RemoveEndedTemporaries(dirfd, {key_}, trust_, beside);
    const std::string name = journal::NameFor(dir, stem_, journal::TKind::Temporary, id_);
    backupFd_ = ::openat(dirfd, LeafOf(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (backupFd_ < 0) {
        const int err = errno;
        CloseAndRemove(noteFd_, noteName_, NoteFolderFd());
        errno = err;
        return false;
    }
    HoldLock(backupFd_, dirfd, name);
    ShareLikeTarget(backupFd_, dirfd, name);
    backupName_ = name;
    backupDir_ = dir;
    backupDirFd_ = dirfd;
    backupBeside_ = beside;
    Reach(TSaveStep::stBackupCreated, 0);
    // Whole and synced under the temporary name first: a save stopped half-way through the copy leaves a leftover,
    // never a backup that lacks a part.
    TVorContentHash hash;
    backupPiece_ = PieceOf(backupFd_, false);
    if (!backupPiece_) ThrowFileError("Cannot back up file", fileName_, errno);
    if (!CopyFileContent(fd_, backupFd_, oldSize_, TSaveStep::stBackupWriting, &hash))
        ThrowFileError("Cannot back up file", fileName_, errno);
    if (detail::SaveCalls().FSync(backupFd_) != 0) ThrowFileError("Cannot back up file", fileName_, errno);
    backupPiece_->Size = oldSize_;
    backupPiece_->Sha256 = hash.Finish();
    Reach(TSaveStep::stBackupSynced, oldSize_);
    GiveMadeItsName(backupName_, journal::TKind::Backup, backupFd_);
    backupNamed_ = true;
    // The backup's name must survive a crash as well as its bytes; a folder that cannot be opened for syncing (no read
    // permission) still holds a synced backup file.
    const int err = SyncFolder(dirfd);
    if (err != 0 && err != EACCES) ThrowFileError("Cannot back up file", fileName_, err);
    Reach(TSaveStep::stBackupNamed, oldSize_);
    return true;
}

void TVorEditFileWriter::OpenInPlace() {
    inPlace_ = true;
    try {
        // Through the file looked up, whatever its name leads to now.
        fd_ = checked_->OpenForWriting(fileName_);
        key_ = checked_->Key;
        // The old content stays safe in a backup until the new one is complete: beside the file, or where the file's
        // folder takes no new file in the cache folder, which holds the note already (and saves of every disk).
        // In a sticky folder no one but its owner could remove what a stranger puts under the names of the copies,
        // which the first of them tells: they go to the cache folder there too.
        struct stat folder {};
        const bool sticky = ::fstat(checked_->FolderFd(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0;
        bool beside = false;
        if (!sticky) {
            beside = TryBackUpIn(checked_->FolderFd(), checked_->Folder, ownBeside_);
            // Only a folder that takes no new file from this user sends the copies to the cache folder.
            if (!beside && !FolderRefusesNewFiles(errno)) ThrowFileError("Cannot create a backup for", fileName_, errno);
        }
        if (!beside && !TryBackUpIn(CacheFolderFd(), cacheDir_, false))
            ThrowFileError("Cannot create a backup in " + Quoted(cacheDir_) + " for", fileName_, errno);
        // The new content is gathered whole beside the backup, under the save's name: what the file will hold must be
        // known, and recorded, before it is touched, and an opening that finds it complete finishes the save.
        std::string name;
        const auto make = [&] {
            return ::openat(backupDirFd_, LeafOf(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        };
        // A thing under the name that cannot go makes the save take another suffix.
        for (;;) {
            name = journal::NameFor(backupDir_, stem_, journal::TKind::NewContent, id_);
            const int err = TakeName(name, [&] {
                tempFd_ = make();
                return tempFd_ >= 0 ? 0 : errno;
            });
            if (err == 0) break;
            if (err != EEXIST) ThrowFileError("Cannot create a temporary file for", fileName_, err);
            TakeNewSuffix();
        }
        HoldLock(tempFd_, backupDirFd_, name);
        ShareLikeTarget(tempFd_, backupDirFd_, name);
        tempName_ = name;
    } catch (...) {
        FailAndRethrow();
    }
}

void TVorEditFileWriter::WriteRecord() {
    const detail::TSaveCalls& calls = detail::SaveCalls();
    recordName_ = TryMakeTempIn(backupDirFd_, backupDir_, backupBeside_, recordFd_);
    if (recordName_.empty()) ThrowFileError("Cannot record the new content of", fileName_, errno);
    // Read by whoever may write the file, written by its maker alone (a later mark replaces it whole).
    if (!fileaccess::ShareLike(recordFd_, checked_->Access, false))
        ThrowFileError("Cannot record the new content of", fileName_, errno);
    // It names the backup and the new content by identity: nothing else put under their names is taken for them.
    TVorSaveRecord record{written_, hash_.Finish()};
    record.Restore = options_.Restore;
    record.Backup = backupPiece_;
    record.New = PieceOf(tempFd_, false);
    const std::string text = FormatSaveRecord(record);
    detail::WriteFully(recordFd_, text.data(), text.size(), fileName_, calls.Write);
    if (calls.FSync(recordFd_) != 0) ThrowFileError("Cannot record the new content of", fileName_, errno);
    GiveMadeItsName(recordName_, journal::TKind::Record, recordFd_);
    const int err = SyncFolder(backupDirFd_);
    if (err != 0 && err != EACCES) ThrowFileError("Cannot record the new content of", fileName_, err);
    Reach(detail::TSaveStep::stRecordNamed, written_);
}

bool TVorEditFileWriter::ClearedForUs(int dir, const std::string& name) const {
    // What someone whom the file's saves do not trust put under a name of the save's (or a file with other names, which
    // anyone who may write it may have linked there) goes, where the folder lets it go.
    struct stat st {};
    const std::string leaf = LeafOf(name);
    if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || (trust_.Accepts(st) && st.st_nlink == 1))
        return false;
    return ::unlinkat(dir, leaf.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0;
}

template <typename TTake>
int TVorEditFileWriter::TakeName(const std::string& name, TTake take) {
    int err = take();
    // A stranger's thing under the name goes where it may, and the name is tried once more.
    if (err == EEXIST && ClearedForUs(backupDirFd_, name)) err = take();
    if (err == EEXIST) takenName_ = name;
    return err;
}

int TVorEditFileWriter::TryRenameMade(const std::string& name, const std::string& to, int fd) {
    return TakeName(to, [&] { return RenameOwn(backupDirFd_, LeafOf(name), LeafOf(to), fd, true); });
}

void TVorEditFileWriter::GiveMadeItsName(std::string& name, journal::TKind kind, int fd) {
    for (;;) {
        const std::string to = journal::NameFor(backupDir_, stem_, kind, id_);
        const int err = TryRenameMade(name, to, fd);
        // One that cannot go (a folder with entries) makes the save take another suffix.
        if (err == EEXIST) {
            TakeNewSuffix();
            continue;
        }
        if (err == kNotOursBefore || err == kNotOursAfter) ThrowFileError("Cannot save file", fileName_, ffMovedAway);
        if (err != 0) ThrowFileError("Cannot save file", fileName_, err);
        name = to;
        return;
    }
}

void TVorEditFileWriter::TakeNewSuffix() {
    while (newSuffixes_ + 1 < kMaxSuffixes) {
        ++newSuffixes_;
        // The new note first, then the old one goes: a stop in between leaves pieces under either suffix, before
        // the file was touched, which an opening removes as those of a save that changed nothing.
        int oldNoteFd = noteFd_;
        std::string oldNote = noteName_;
        noteFd_ = -1;
        noteName_.clear();
        TVorFoundFile why;
        if (const int err = WriteNote(backupDirFd_, why); err != 0) {
            CloseAndRemove(oldNoteFd, oldNote, NoteFolderFd());
            if (why.OwnFolder.empty()) why.OwnFolder = cacheDir_;
            errno = err;
            ThrowFileError("Cannot leave the note of an in-place save of", fileName_, ffNoNote, why);
        }
        CloseAndRemove(oldNoteFd, oldNote, NoteFolderFd());
        // Each file made so far takes its name under the new suffix; one met by such a thing again starts another.
        bool all = true;
        const auto move = [&](std::string& name, int fd, journal::TKind kind) {
            if (!all || fd < 0 || name.empty()) return;
            const std::string to = journal::NameFor(backupDir_, stem_, kind, id_);
            const int err = TryRenameMade(name, to, fd);
            if (err == EEXIST) {
                all = false;
                return;
            }
            if (err == kNotOursBefore || err == kNotOursAfter) ThrowFileError("Cannot save file", fileName_, ffMovedAway);
            if (err != 0) ThrowFileError("Cannot save file", fileName_, err);
            name = to;
        };
        move(backupName_, backupFd_, backupNamed_ ? journal::TKind::Backup : journal::TKind::Temporary);
        move(tempName_, tempFd_, journal::TKind::NewContent);
        if (all) return;
    }
    ThrowFound(ffNamesTaken, FoundBeside(backupDirFd_, takenName_));
}

TVorSaveDurability TVorEditFileWriter::CommitInPlace() {
    using detail::TSaveStep;
    const detail::TSaveCalls& calls = detail::SaveCalls();
    if (calls.FSync(tempFd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    Reach(TSaveStep::stContentSynced, written_);
    WriteRecord();
    // Right before the file is written: still the file looked up, and as it was when the lock was taken; and the save's
    // own files still under their names (else a stop could leave the file with none to finish it).
    CheckTarget(lockedStamp_);
    for (const auto& [fd, name] : {std::pair{backupFd_, &backupName_}, {tempFd_, &tempName_}, {recordFd_, &recordName_}})
        if (!NamesOwn(backupDirFd_, LeafOf(*name), fd)) ThrowFileError("Cannot save file", fileName_, ffMovedAway);
    // What its first change may clear is noted right before it (the room's reservation counts as a write).
    TakeStatBefore();
    // Room for the new length first: a full disk fails the save here, before a byte of the file has changed.
    if (calls.Allocate(fd_, static_cast<off_t>(written_)) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    // From here on a stop leaves the file between the backup's content and
    // the recorded one, and the next opening finishes the save.
    touched_ = true;
    int64_t copied = 0;
    if (!CopyFileContent(tempFd_, fd_, copied, TSaveStep::stTargetWriting))
        ThrowFileError("Cannot write file", fileName_, errno);
    if (copied != written_) ThrowFileError("Cannot write file", fileName_, EIO);
    if (calls.FTruncate(fd_, static_cast<off_t>(written_)) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    Reach(TSaveStep::stTargetTruncated, written_);
    KeepMode();
    if (calls.FSync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
    Reach(TSaveStep::stTargetSynced, written_);
    touched_ = false;
    committed_ = true;
    writtenStamp_ = FileStampOfOpen(fd_);
    if (const std::optional<TVorFileKey> key = FileKeyOf(fd_))
        writtenFile_ = TVorKnownFile{target_, *key, checked_->FolderKey, fileaccess::AccessOf(fd_)};
    detail::EndSavesAfterSave(*checked_, id_.Suffix, options_.KnownSaves, options_.Restores);
    ::close(fd_);
    fd_ = -1;
    // The new content is complete: the helpers go, the backup before its record (a record without its backup is a mere
    // leftover; a backup without its record would be taken for a save that never touched the file), the note last. One
    // that someone renamed away is told.
    bool own = CloseAndRemove(tempFd_, tempName_, backupDirFd_);
    own = CloseAndRemove(backupFd_, backupName_, backupDirFd_) && own;
    Reach(TSaveStep::stBackupRemoved, written_);
    own = CloseAndRemove(recordFd_, recordName_, backupDirFd_) && own;
    Reach(TSaveStep::stRecordRemoved, written_);
    CloseAndRemove(noteFd_, noteName_, NoteFolderFd());
    EndSaves();
    options_.Lock.reset();
    return own ? TVorSaveDurability::sdSynced : TVorSaveDurability::sdCopiesMovedAway;
}

void TVorEditFileWriter::TakeStatBefore() {
    if (::fstat(fd_, &statBefore_) != 0) ThrowFileError("Cannot save file", fileName_, errno);
}

void TVorEditFileWriter::KeepMode() {
    if (!fileaccess::KeepSetIdBits(fd_, statBefore_)) ThrowFileError("Cannot keep the mode of file", fileName_, errno);
}

void TVorEditFileWriter::GiveTargetAccessToReplacement() {
    // The file's access now, read through its descriptor; the new file's as it came out.
    std::optional<TVorFileAccess> now = fileaccess::AccessOf(checked_->Fd());
    std::optional<TVorFileAccess> made = fileaccess::AccessOf(fd_);
    if (!now || !made) ThrowFileError("Cannot keep the mode of file", fileName_, errno);
    made->File = now->File;
    if (made == now) return;
    // Its owner, root or the owner changed it while the save ran: the new file takes the change, the owner and group
    // first (a change of owner clears set-id bits).
    if (made->Owner != now->Owner || made->Group != now->Group) GiveOwnerAndGroup(fd_, *now);
    const bool set = fileaccess::SetAclAndMode(fd_, now->Acl, now->Mode);
    made = fileaccess::AccessOf(fd_);
    if (made) made->File = now->File;
    // What it cannot take is a change of the file to be asked about, as one made by another program.
    if (!set || made != now) ThrowFound(ffChanged, FoundIn(*checked_));
    if (detail::SaveCalls().FSync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
}

bool TVorEditFileWriter::RestoreInPlace() noexcept {
    if (!touched_) return true;
    if (!PutBackContent(backupFd_, fd_, oldSize_)) return false;
    (void)fileaccess::KeepSetIdBits(fd_, statBefore_);
    touched_ = false;
    return true;
}

bool TVorEditFileWriter::Discard() noexcept {
    // Once only: a backup kept by a failed restore must survive later calls.
    if (discarded_) return backupName_.empty();
    discarded_ = true;
    bool backupGone = true;
    if (inPlace_) {
        // Nothing of the file was opened for writing, or the old content is back.
        bool restored = true;
        if (fd_ >= 0) restored = RestoreInPlace();
        if (restored) {
            // The backup before its record, as on success.
            CloseAndRemove(backupFd_, backupName_, backupDirFd_);
            CloseAndRemove(recordFd_, recordName_, backupDirFd_);
            CloseAndRemove(noteFd_, noteName_, NoteFolderFd());
        } else {
            // They stay for the next opening, which tells from them what the file holds now: with the complete new
            // content beside the old one, each block of a stopped copy is known, and the save is finished.
            for (int* fd : {&backupFd_, &recordFd_, &noteFd_, &tempFd_}) {
                if (*fd >= 0) ::close(*fd);
                *fd = -1;
            }
        }
        backupGone = restored;
    }
    // In place the new content lies beside the backup; otherwise the replacement beside the file.
    if (backupGone && inPlace_) CloseAndRemove(tempFd_, tempName_, backupDirFd_);
    if (backupGone && !inPlace_) CloseAndRemove(fd_, tempName_, checked_->FolderFd());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    EndSaves();
    options_.Lock.reset();
    return backupGone;
}

void TVorEditFileWriter::FailAndRethrow() {
    const std::string backup = backupName_;
    const std::string fresh = tempName_;
    const bool gone = Discard();
    const std::string kept =
        "; the old content is kept in " + Quoted(backup) + " and the new content in " + Quoted(fresh);
    try {
        throw;
    } catch (EVorFileError& e) {
        e.InPlace = why_;
        if (gone) throw;
        EVorFileError named(e.what() + kept, e.Failure, e.ErrorNumber, backup, fresh);
        named.Found = e.Found;
        named.InPlace = why_;
        throw named;
    } catch (const std::exception& e) {
        if (gone) throw;
        throw EVorFileError(e.what() + kept, ffSystem, 0, backup, fresh);
    }
}

void TVorEditFileWriter::WriteLine(std::string_view text) {
    const size_t need = text.size() + lineBreak_.size();
    if (buffer_.size() + need > buffer_.capacity()) {
        Flush();
        if (need > buffer_.capacity()) {
            size_t size = std::max<size_t>(buffer_.capacity(), kInitialBufferSize);
            while (size < need) size *= 2;
            buffer_.reserve(size);
        }
    }
    buffer_.append(text);
    buffer_.append(lineBreak_);
}

void TVorEditFileWriter::WriteBytes(std::string_view bytes) {
    const size_t room = std::max<size_t>(buffer_.capacity(), kInitialBufferSize);
    if (buffer_.size() + bytes.size() <= room) {
        buffer_.append(bytes);
        return;
    }
    // A block larger than the buffer goes out as it stands instead of being copied through the buffer piece by piece.
    Flush();
    if (bytes.size() >= room) WriteOut(bytes.data(), bytes.size());
    else buffer_.append(bytes);
}

void TVorEditFileWriter::Flush() {
    if (buffer_.empty()) return;
    WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void TVorEditFileWriter::WriteOut(const char* data, size_t size) {
    const int fd = inPlace_ ? tempFd_ : fd_;
    if (fd < 0) ThrowFileError("Cannot write file", fileName_, ffClosed);
    try {
        detail::WriteFully(fd, data, size, fileName_, detail::SaveCalls().Write);
    } catch (...) {
        FailAndRethrow();
    }
    if (inPlace_) hash_.Add(data, size);
    // The commit waits until every byte is on the disk: the disk starts on a large file's pieces while the next ones
    // are made, so that little is left for that wait. Only a hint; a system without it writes them then.
    if (size >= kEarlyWriteBytes)
        (void)::sync_file_range(fd, static_cast<off_t>(written_), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    written_ += static_cast<int64_t>(size);
    Reach(inPlace_ ? detail::TSaveStep::stContentWriting : detail::TSaveStep::stTempWriting, written_);
}

TVorSaveDurability TVorEditFileWriter::Commit() {
    using detail::TSaveStep;
    if (committed_) return TVorSaveDurability::sdSynced;
    if (fd_ < 0) ThrowFileError("Cannot write file", fileName_, ffClosed);
    Flush();
    const detail::TSaveCalls& calls = detail::SaveCalls();
    try {
        if (inPlace_) return CommitInPlace();
        KeepMode();
        if (calls.FSync(fd_) != 0) ThrowFileError("Cannot write file", fileName_, errno);
        Reach(TSaveStep::stTempSynced, written_);
        const TVorFileStamp written = FileStampOfOpen(fd_);
        const std::optional<TVorFileKey> writtenKey = FileKeyOf(fd_);
        // Right before the name is given to the new content: it still leads to the file looked up, and that is as it
        // was when the lock was taken. The temporary name must still lead to the file written (held open, so that its
        // inode is no other's), and the file's name to it afterwards: else someone exchanged one, and the save fails as
        // moved away, or as replaced once the name has another file.
        CheckTarget(lockedStamp_);
        if (targetExists_) GiveTargetAccessToReplacement();
        std::optional<TVorFileAccess> writtenAccess = fileaccess::AccessOf(fd_);
        // A name that was free is taken only while it still is.
        const int err = RenameOwn(checked_->FolderFd(), LeafOf(tempName_), checked_->Leaf, fd_, !targetExists_);
        if (err == kNotOursBefore) ThrowFileError("Cannot replace file", fileName_, ffMovedAway);
        if (err == kNotOursAfter) ThrowFound(ffReplaced, FoundAt(fileName_, true));
        if (err != 0) {
            if (!targetExists_ && err == EEXIST) ThrowNameTaken(checked_->Again());
            ThrowFileError("Cannot replace file", fileName_, err);
        }
        tempName_.clear();
        // Synced: its close has nothing left to fail on.
        ::close(fd_);
        fd_ = -1;
        committed_ = true;
        writtenStamp_ = written;
        if (writtenKey) writtenFile_ = TVorKnownFile{target_, *writtenKey, checked_->FolderKey, std::move(writtenAccess)};
        if (targetExists_)
            detail::EndSavesAfterSave(*checked_, std::string(), options_.KnownSaves, options_.Restores,
                                      writtenKey ? &*writtenKey : nullptr);
        EndSaves();
        options_.Lock.reset();
        Reach(TSaveStep::stRenamed, written_);
    } catch (...) {
        if (committed_) throw;
        FailAndRethrow();
    }
    // The new content has its place; only its lasting through a power loss depends on the folder's sync.
    if (SyncFolder(checked_->FolderFd()) != 0) return TVorSaveDurability::sdFolderNotSynced;
    Reach(TSaveStep::stFolderSynced, written_);
    return TVorSaveDurability::sdSynced;
}

}  // namespace vor
