// The file reader and writer: only regular files are read or replaced, a
// failed save leaves the old file byte for byte, and a save keeps what the
// old file carried (mode, owner, extended attributes, hard links).

#include "text/text_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/save_faults.h"
#include "text/edit_lines.h"
#include "text/temp_dir_test.h"
#include "text/vector_lines.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using test::TVectorLines;
using namespace test;  // the save faults

class TextFileTest : public test::TempDirTest {
protected:
    static struct stat StatOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st;
    }
    // The message of the EVorFileError that `f` throws ("" when none).
    template <class F>
    static std::string FileErrorOf(F&& f) {
        try {
            f();
        } catch (const EVorFileError& e) {
            return e.what();
        }
        return std::string();
    }

};

// Saves `lines` (each followed by CR LF) to `fileName` through the facade.
void SaveLines(const std::string& fileName, const std::vector<std::string>& lines) {
    TVectorLines store;
    for (const std::string& s : lines) store.Add(s);
    TVorEditLines facade(&store);
    facade.SaveToFile(fileName);
}

TEST_F(TextFileTest, LoadingRefusesAnythingButARegularFile) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink(Path("fifo"), Path("link-to-fifo"));
    // A pipe would block for ever, /dev/zero would never end.
    const std::vector<std::string> names = {Path("fifo"), Path("link-to-fifo"), "/dev/zero", "/dev/null", dir.string()};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TVectorLines store;
        store.Add("kept");
        TVorEditLines lines(&store);
        const std::string message = FileErrorOf([&] { lines.LoadFromFile(name); });
        EXPECT_NE(message.find("\"" + name + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
        EXPECT_EQ(store.GetCount(), 1);
        EXPECT_THROW(OpenRegularFileForReading(name), EVorFileError);
    }
    // A missing file names itself and the system's reason.
    const std::string message = FileErrorOf([&] { TVorEditFileReader reader(Path("missing")); });
    EXPECT_NE(message.find(Path("missing")), std::string::npos);
    EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos);
}

TEST(TextFileReader, ReadsRegularFilesThatReportNoSize) {
    // Files of /proc are regular but report the size 0: the reader reads to
    // their end all the same.
    struct stat st {};
    ASSERT_EQ(::stat("/proc/self/status", &st), 0);
    ASSERT_EQ(st.st_size, 0);
    TVorEditFileReader reader("/proc/self/status");
    EXPECT_GT(reader.FileSize(), 0);
    bool sawUmask = false;
    while (!reader.Eof())
        if (reader.ReadLine().rfind("Umask:", 0) == 0) sawUmask = true;
    EXPECT_TRUE(sawUmask);
}

// The reader takes a file in blocks and sizes its buffer by large pages:
// files around a block's and a large page's size come back byte for byte,
// NUL bytes and a missing final break included.
TEST_F(TextFileTest, TheReaderReturnsEveryByteWhateverTheSize) {
    for (const size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{65537},
                              (size_t{2} << 20) - 33, (size_t{2} << 20) + 1, (size_t{3} << 20) + 12345}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 7 == 6 ? '\n' : 'a' + i % 251);
        WriteBytes(Path("f"), bytes);
        TVorEditFileReader reader(Path("f"));
        EXPECT_EQ(reader.FileSize(), static_cast<int64_t>(size));
        EXPECT_TRUE(reader.TakeText() == bytes);
    }
}

TEST_F(TextFileTest, SavingRefusesAnythingButARegularFile) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", Path("link-to-fifo"));
    fs::create_directory(Path("folder"));
    for (const std::string name : {"fifo", "link-to-fifo", "folder"}) {
        SCOPED_TRACE(name);
        const std::string message = FileErrorOf([&] { SaveLines(Path(name), {"x"}); });
        EXPECT_NE(message.find(Path(name)), std::string::npos) << message;
    }
    EXPECT_TRUE(fs::is_fifo(Path("fifo")));
    EXPECT_TRUE(fs::is_symlink(Path("link-to-fifo")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_TRUE(fs::is_empty(Path("folder")));
    EXPECT_TRUE(Leftovers({"fifo", "link-to-fifo", "folder"}).empty());
}

TEST_F(TextFileTest, AFileWithoutWriteBitsIsReadOnlyAndNotReplaced) {
    // Tests run as root, which may write anyway: the mode bits decide.
    const std::string target = Path("doc.txt");
    WriteBytes(target, "old\n");
    struct Case {
        mode_t mode;
        bool readOnly;
    };
    for (const Case c : {Case{0644, false}, Case{0200, false}, Case{0444, true}, Case{0400, true}, Case{0, true}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        EXPECT_EQ(IsFileReadOnly(target), c.readOnly);
        if (!c.readOnly) continue;
        EXPECT_THROW(SaveLines(target, {"new"}), EVorFileError);
        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        EXPECT_EQ(ReadBytes(target), "old\n");
        EXPECT_TRUE(Leftovers({"doc.txt"}).empty());
    }
    EXPECT_FALSE(IsFileReadOnly(Path("not there")));
}

TEST_F(TextFileTest, ALongFileNameFallsBackToAShortTemporaryName) {
    const std::string name(245, 'n');
    const std::string target = Path(name);
    SaveLines(target, {"first"});  // a new file
    EXPECT_EQ(ReadBytes(target), "first\r\n");
    SaveLines(target, {"second"});  // replacing it
    EXPECT_EQ(ReadBytes(target), "second\r\n");
    // With a second link the old content is backed up under a short name.
    ASSERT_EQ(::link(target.c_str(), Path("other").c_str()), 0);
    SaveLines(target, {"third"});
    EXPECT_EQ(ReadBytes(Path("other")), "third\r\n");
    EXPECT_TRUE(Leftovers({name, "other"}).empty());
}

TEST_F(TextFileTest, HardLinksStayLinked) {
    const std::string target = Path("a.txt");
    WriteBytes(target, "a much longer old content\r\nthan the new one\r\n");
    ASSERT_EQ(::link(target.c_str(), Path("b.txt").c_str()), 0);
    const ino_t inode = StatOf(target).st_ino;
    {
        TVorEditFileWriter writer(target);
        EXPECT_TRUE(writer.WritesInPlace());
        writer.WriteLine("new");
        writer.Commit();
        EXPECT_TRUE(writer.TempName().empty());
    }
    EXPECT_EQ(ReadBytes(Path("b.txt")), "new\r\n");
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(StatOf(target).st_nlink, 2u);
    EXPECT_TRUE(Leftovers({"a.txt", "b.txt"}).empty());

    // A file with one link is replaced by a new one.
    WriteBytes(Path("single.txt"), "x");
    TVorEditFileWriter writer(Path("single.txt"));
    EXPECT_FALSE(writer.WritesInPlace());
}

TEST_F(TextFileTest, AnUnfinishedInPlaceWriteIsUndone) {
    const std::string target = Path("a.txt");
    const std::string old = "old line\r\nsecond old line\r\n";
    WriteBytes(target, old);
    ASSERT_EQ(::link(target.c_str(), Path("b.txt").c_str()), 0);
    {
        TVorEditFileWriter writer(target);
        // More than the buffer holds: most of it reaches the file.
        for (int i = 0; i < 10; ++i) writer.WriteLine(std::string(10000, 'z'));
        // no Commit: a failure elsewhere
    }
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(ReadBytes(Path("b.txt")), old);
    EXPECT_TRUE(Leftovers({"a.txt", "b.txt"}).empty());
}

// Limits the size of files this process writes, so that write fails with
// EFBIG; SIGXFSZ (which would end the process) is ignored meanwhile. Both
// are put back on destruction.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        if (!ok_) return;
        struct rlimit lower = old_;
        lower.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~TFileSizeLimit() {
        if (ok_) ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Ok() const { return ok_; }

private:
    struct rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST_F(TextFileTest, AWriteFailingHalfWayLeavesTheOldFile) {
    const std::string old = "precious\r\nold content\r\n";
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "single link");
        const std::string target = Path("doc.txt");
        WriteBytes(target, old);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        std::vector<std::string> known = {"doc.txt"};
        if (hardLinked) {
            ASSERT_EQ(::link(target.c_str(), Path("other.txt").c_str()), 0);
            known.push_back("other.txt");
        }
        const struct stat before = StatOf(target);
        const std::vector<std::string> lines(64, std::string(1000, 'n'));
        std::string message;
        bool limited = false;
        {
            TFileSizeLimit limit(8192);
            limited = limit.Ok();
            if (limited) message = FileErrorOf([&] { SaveLines(target, lines); });
        }
        ASSERT_TRUE(limited);
        EXPECT_NE(message.find("\"" + target + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(target), old);
        const struct stat after = StatOf(target);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (hardLinked) {
            EXPECT_EQ(ReadBytes(Path("other.txt")), old);
        }
        EXPECT_TRUE(Leftovers(known).empty());

        // Without the limit the same save succeeds.
        SaveLines(target, lines);
        EXPECT_EQ(fs::file_size(target), 64u * 1002u);
        if (hardLinked) {
            EXPECT_EQ(fs::file_size(Path("other.txt")), 64u * 1002u);
        }
        for (const std::string& name : known) fs::remove(Path(name));
    }
}

TEST_F(TextFileTest, AFailedRestoreKeepsTheBackupAndNamesIt) {
    // Once the new content is recorded, a file-size limit strikes that is
    // too small for the old content too: the file cannot be put back, so
    // the backup must stay, and its record with it.
    const std::string target = Path("a.txt");
    const std::string old(20000, 'o');
    WriteBytes(target, old);
    ASSERT_EQ(::link(target.c_str(), Path("b.txt").c_str()), 0);
    static std::optional<TFileSizeLimit> limit;
    detail::SaveCalls().Reached = [](TSaveStep step, int64_t) {
        if (step == TSaveStep::stRecordNamed) limit.emplace(8192);
    };
    std::string message;
    std::string backup;
    {
        TVorEditFileWriter writer(target);
        backup = writer.TempName();
        ASSERT_FALSE(backup.empty());
        message = FileErrorOf([&] {
            for (int i = 0; i < 4; ++i) writer.WriteLine(std::string(10000, 'n'));
            writer.Commit();
        });
    }
    detail::SaveCalls().Reached = nullptr;
    ASSERT_TRUE(limit && limit->Ok());
    limit.reset();
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + backup + "\""), std::string::npos) << message;
    ASSERT_TRUE(fs::exists(backup));
    EXPECT_EQ(ReadBytes(backup), old);
    EXPECT_TRUE(fs::exists(SaveRecordOf(backup)));
    // Putting back stopped where the new content had stopped: the file
    // holds its old bytes again, which the next opening finds out.
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(InterruptedSaveState(target, backup), isUnchanged);
}

TEST_F(TextFileTest, SavingKeepsExtendedAttributesAclAndOwner) {
    const std::string target = Path("doc.txt");
    WriteBytes(target, "old\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    using namespace std::string_literals;
    const std::string userValue = "kept\0value"s;
    if (::setxattr(target.c_str(), "user.vor-test", userValue.data(), userValue.size(), 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    // A POSIX ACL in its stored form: version 2, then (tag, permissions, id)
    // entries sorted by tag: the owner rw, user 4242 r, the group r, the mask
    // r, others nothing.
    const auto entry = [](uint16_t tag, uint16_t perm, uint32_t id) {
        std::string e(8, '\0');
        std::memcpy(e.data(), &tag, 2);
        std::memcpy(e.data() + 2, &perm, 2);
        std::memcpy(e.data() + 4, &id, 4);
        return e;
    };
    const uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    acl += entry(0x01, 6, 0xFFFFFFFF) + entry(0x02, 4, 4242) + entry(0x04, 4, 0xFFFFFFFF) +
           entry(0x10, 4, 0xFFFFFFFF) + entry(0x20, 0, 0xFFFFFFFF);
    const bool haveAcl = ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    // The owner can be given away only by root.
    const bool chowned = ::chown(target.c_str(), 4242, 4343) == 0;
    const struct stat before = StatOf(target);

    SaveLines(target, {"new"});
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    const struct stat after = StatOf(target);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file took its place
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (chowned) {
        EXPECT_EQ(after.st_uid, 4242u);
        EXPECT_EQ(after.st_gid, 4343u);
    }
    const auto valueOf = [&](const char* name) {
        std::string v(4096, '\0');
        const ssize_t n = ::getxattr(target.c_str(), name, v.data(), v.size());
        return n < 0 ? std::string("<missing>") : v.substr(0, static_cast<size_t>(n));
    };
    EXPECT_EQ(valueOf("user.vor-test"), userValue);
    if (haveAcl) {
            EXPECT_EQ(valueOf("system.posix_acl_access"), acl);
        }
    EXPECT_TRUE(Leftovers({"doc.txt"}).empty());
}

// What a save into a folder that takes no new files must do, checked by
// the user who may write the file but not the folder: the new content in the
// same file, no stray file in the folder, the backup in the cache folder
// while writing and gone after; a save that fails half-way puts the old
// content back. Answers what went wrong ("" when nothing did); it runs in a
// child process, so it reports instead of asserting.
std::string SaveIntoALockedFolder(const std::string& folder, const std::string& target, const std::string& cache) {
    std::string problems;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) problems += what + "; ";
    };
    auto listing = [](const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct stat before {};
    ::stat(target.c_str(), &before);
    SetFallbackBackupFolder(cache);
    try {
        {
            TVorEditFileWriter writer(target);
            check(writer.WritesInPlace(), "not written in place");
            check(writer.TempName().rfind(cache + "/", 0) == 0, "backup not in the cache folder: " + writer.TempName());
            check(read(writer.TempName()) == read(target), "backup differs from the old content");
            writer.WriteLine("new");
            writer.WriteLine("content");
            writer.Commit();
        }
        check(read(target) == "new\r\ncontent\r\n", "new content missing: " + read(target));
        struct stat after {};
        ::stat(target.c_str(), &after);
        check(after.st_ino == before.st_ino, "the file was replaced");
        check(listing(folder) == std::vector<std::string>{"doc.txt"}, "stray files in the folder");
        check(listing(cache).empty(), "backup left in the cache folder");

        // Half-way failure: the old content comes back from the backup.
        const std::string old = read(target);
        std::string message;
        {
            TFileSizeLimit limit(8192);
            check(limit.Ok(), "no file-size limit");
            try {
                SaveLines(target, std::vector<std::string>(64, std::string(1000, 'n')));
            } catch (const EVorFileError& e) {
                message = e.what();
            }
        }
        check(message.find(std::strerror(EFBIG)) != std::string::npos, "no EFBIG error: " + message);
        check(read(target) == old, "old content not restored");
        check(listing(cache).empty(), "backup left after restoring");
    } catch (const std::exception& e) {
        problems += std::string("exception: ") + e.what();
    }
    SetFallbackBackupFolder("");
    return problems;
}

TEST_F(TextFileTest, AWritableFileInALockedFolderIsSavedInPlace) {
    const std::string folder = Path("locked");
    const std::string target = Path("locked/doc.txt");
    const std::string cache = Path("cache");
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_TRUE(fs::create_directory(cache));
    WriteBytes(target, "old\r\n");
    if (::geteuid() != 0) {
        // An ordinary user: the folder's permissions apply to this process.
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        const std::string problems = SaveIntoALockedFolder(folder, target, cache);
        ::chmod(folder.c_str(), 0755);
        EXPECT_EQ(problems, "");
        return;
    }
    // Root writes anywhere: the save runs in a child as the user nobody, who
    // owns the file and the cache folder but may not write the folder.
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(cache.c_str(), kNobody, kNobody), 0);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 || ::geteuid() != kNobody)
            answer = std::string("SKIP cannot become the user nobody: ") + std::strerror(errno);
        else
            answer = SaveIntoALockedFolder(folder, target, cache);
        const ssize_t put = ::write(channel[1], answer.data(), answer.size());
        ::_exit(put == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char chunk[512];
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        answer.append(chunk, static_cast<size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    if (answer.rfind("SKIP", 0) == 0) GTEST_SKIP() << answer.substr(5);
    EXPECT_EQ(answer, "");
}

TEST_F(TextFileTest, UmaskIsReadWithoutChangingIt) {
    const mode_t saved = ::umask(027);
    const mode_t read = ProcessUmask();
    const mode_t now = ::umask(saved);
    EXPECT_EQ(read, 027u);
    EXPECT_EQ(now, 027u);  // still what was set: reading did not change it

    const mode_t before = ::umask(077);
    SaveLines(Path("new.txt"), {"x"});
    ::umask(before);
    EXPECT_EQ(StatOf(Path("new.txt")).st_mode & 07777, 0600u);
    const mode_t before2 = ::umask(022);
    SaveLines(Path("new2.txt"), {"x"});
    ::umask(before2);
    EXPECT_EQ(StatOf(Path("new2.txt")).st_mode & 07777, 0644u);
}

TEST(WriteFully, AWriteWithoutProgressIsAnError) {
    // A write that takes nothing must not be retried for ever.
    const auto none = [](int, const void*, size_t) -> ssize_t { return 0; };
    try {
        detail::WriteFully(3, "abc", 3, "/some/file", none);
        ADD_FAILURE() << "no error";
    } catch (const EVorFileError& e) {
        EXPECT_NE(std::string(e.what()).find("\"/some/file\""), std::string::npos) << e.what();
    }
    // Short writes and interruptions continue until everything is written.
    static std::string sink;
    static int calls = 0;
    sink.clear();
    calls = 0;
    const auto shortWrites = [](int, const void* data, size_t size) -> ssize_t {
        if (++calls % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        const size_t n = std::min<size_t>(size, 2);
        sink.append(static_cast<const char*>(data), n);
        return static_cast<ssize_t>(n);
    };
    detail::WriteFully(3, "abcdefg", 7, "f", shortWrites);
    EXPECT_EQ(sink, "abcdefg");
    // A failure carries the system's reason.
    const auto full = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_THROW(
        {
            try {
                detail::WriteFully(3, "abc", 3, "/x", full);
            } catch (const EVorFileError& e) {
                EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos);
                throw;
            }
        },
        EVorFileError);
}

// ---- saves stopped or failing half-way

// Old and new contents larger than the write buffer, so that a save writes
// several times, and of different lengths, so that a mix shows.
std::string Pattern(char fill, size_t size) {
    std::string text;
    for (size_t i = 0; text.size() < size; ++i) text += std::string(99, static_cast<char>(fill + i % 7)) + "\n";
    text.resize(size);
    return text;
}

class InterruptedSaveTest : public TextFileTest {
protected:
    // The file and, when linked, a second hard link to it, both with the
    // old content.
    std::string Prepare(bool linked) {
        const std::string target = Path("doc.txt");
        WriteBytes(target, old_);
        if (linked) {
            EXPECT_EQ(::link(target.c_str(), Path("link.txt").c_str()), 0);
        }
        return target;
    }
    std::vector<std::string> Known(bool linked) const {
        return linked ? std::vector<std::string>{"doc.txt", "link.txt"} : std::vector<std::string>{"doc.txt"};
    }
    // Saves the new content in pieces, as a document save does.
    void SaveNew(const std::string& target) const {
        TVorEditFileWriter writer(target);
        for (size_t at = 0; at < new_.size(); at += 65536) writer.WriteBytes(std::string_view(new_).substr(at, 65536));
        writer.Commit();
    }
    // The names of the folder's backups (".vor-backup-").
    std::vector<std::string> BackupsIn(const std::vector<std::string>& names) const {
        std::vector<std::string> backups;
        for (const std::string& name : names)
            if (name.find(".vor-backup-") != std::string::npos) backups.push_back(Path(name));
        return backups;
    }

    const std::string old_ = Pattern('a', 300000);
    const std::string new_ = Pattern('A', 700000);
};

TEST_F(InterruptedSaveTest, AKilledSaveLeavesTheOldOrTheNewContentOrAnnouncesTheDamage) {
    enum TContent { Old, New, Damaged };
    struct Case {
        bool Linked;
        TSaveStep Step;
        int64_t Bytes;
        TContent Content;
        bool Backup;  // a backup of the old content stays to be looked at
        bool Record;  // with the record of the new content beside it
        TVorInterruptedSave State;
    };
    const Case cases[] = {
        {false, TSaveStep::stTempCreated, 0, Old, false, false, isDamaged},
        {false, TSaveStep::stTempWriting, 300000, Old, false, false, isDamaged},
        {false, TSaveStep::stTempSynced, 0, Old, false, false, isDamaged},
        {false, TSaveStep::stRenamed, 0, New, false, false, isDamaged},
        {false, TSaveStep::stFolderSynced, 0, New, false, false, isDamaged},
        {true, TSaveStep::stBackupCreated, 0, Old, false, false, isDamaged},
        {true, TSaveStep::stBackupWriting, 65536, Old, false, false, isDamaged},
        {true, TSaveStep::stBackupSynced, 0, Old, false, false, isDamaged},
        {true, TSaveStep::stBackupNamed, 0, Old, true, false, isUnchanged},
        {true, TSaveStep::stContentWriting, 262144, Old, true, false, isUnchanged},
        {true, TSaveStep::stContentSynced, 0, Old, true, false, isUnchanged},
        {true, TSaveStep::stRecordNamed, 0, Old, true, true, isUnchanged},
        {true, TSaveStep::stTargetWriting, 262144, Damaged, true, true, isDamaged},
        {true, TSaveStep::stTargetTruncated, 0, New, true, true, isFinished},
        {true, TSaveStep::stTargetSynced, 0, New, true, true, isFinished},
        {true, TSaveStep::stBackupRemoved, 0, New, false, false, isDamaged},
        {true, TSaveStep::stRecordRemoved, 0, New, false, false, isDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Linked ? "hard-linked" : "plain") << ", step "
                                        << static_cast<int>(c.Step) << ", " << c.Bytes << " bytes");
        const std::string target = Prepare(c.Linked);
        EXPECT_TRUE(SaveKilledAt(c.Step, c.Bytes, [&] { SaveNew(target); }));
        const std::string now = ReadBytes(target);
        if (c.Content == Old) {
            EXPECT_TRUE(now == old_);
        }
        if (c.Content == New) {
            EXPECT_TRUE(now == new_);
        }
        if (c.Content == Damaged) {
            EXPECT_TRUE(now != old_ && now != new_);
        }
        if (c.Linked) {
            EXPECT_TRUE(ReadBytes(Path("link.txt")) == now);
        }

        // The next opening, through the other link where there is one:
        // what the killed save left goes, but its backup and record.
        const std::string opened = c.Linked ? Path("link.txt") : target;
        RemoveEndedSaveLeftovers(opened);
        const std::vector<std::string> offered = FindInterruptedSaveBackups(opened);
        ASSERT_EQ(offered.size(), c.Backup ? 1u : 0u);
        std::vector<std::string> kept = offered;
        if (c.Record) kept.push_back(SaveRecordOf(offered[0]));
        std::vector<std::string> rest = Leftovers(Known(c.Linked));
        for (std::string& name : rest) name = Path(name);
        std::sort(rest.begin(), rest.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(rest, kept);
        if (c.Backup) {
            EXPECT_TRUE(ReadBytes(offered[0]) == old_);
            EXPECT_EQ(BackupMatchesFile(target, offered[0]), c.Content == Old);
            EXPECT_EQ(InterruptedSaveState(opened, offered[0]), c.State);
            EXPECT_EQ(InterruptedSaveState(target, offered[0]), c.State);
            EXPECT_EQ(FindInterruptedSaveBackups(target), offered) << "found from either link";
        }
        // A further save leaves nothing of its own, and no backup goes.
        SaveNew(target);
        EXPECT_TRUE(ReadBytes(target) == new_);
        rest = Leftovers(Known(c.Linked));
        for (std::string& name : rest) name = Path(name);
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, kept);
        if (c.Backup) {
            // Putting it back writes the old content through every link
            // and removes the backup and its record.
            RestoreSaveBackup(target, offered[0]);
            EXPECT_TRUE(ReadBytes(target) == old_);
            EXPECT_TRUE(ReadBytes(Path("link.txt")) == old_);
            EXPECT_TRUE(Leftovers(Known(c.Linked)).empty());
        }
        for (const std::string& name : Known(c.Linked)) fs::remove(Path(name));
        for (const std::string& name : Leftovers({})) fs::remove(Path(name));
    }
}

TEST_F(InterruptedSaveTest, AFailingCallLeavesTheOldContentOrKeepsAndNamesTheBackup) {
    // In place the writes go: the backup (300000 bytes), the new content
    // to its temporary file (700000), the record (a line or three), the
    // new content over the file (700000).
    constexpr int64_t kBeforeRecord = 1000000;
    constexpr int64_t kBeforeTarget = 1000200;
    struct Case {
        bool Linked;
        unsigned Calls;
        int64_t After;
        bool Persistent;
        bool BackupKept;  // the old content could not be put back
        TVorInterruptedSave Kept;  // then what the next opening finds
    };
    const Case cases[] = {
        {false, fcWrite, 0, false, false, isDamaged},
        {false, fcWrite, 300000, true, false, isDamaged},
        {false, fcFSync, 0, false, false, isDamaged},
        {false, fcRename, 0, false, false, isDamaged},
        {true, fcPWrite, 100000, false, false, isDamaged},  // while backing up
        {true, fcFSync, 0, false, false, isDamaged},        // the backup's sync
        {true, fcRename, 0, false, false, isDamaged},       // the backup's name
        {true, fcFSyncFolder, 0, false, false, isDamaged},  // the backup's folder
        {true, fcWrite, 400000, true, false, isDamaged},    // the new content
        {true, fcFSync, 600000, false, false, isDamaged},   // its sync
        {true, fcWrite, kBeforeRecord, false, false, isDamaged},   // the record
        {true, fcFSync, kBeforeRecord + 1, false, false, isDamaged},
        {true, fcRename, kBeforeRecord, false, false, isDamaged},
        {true, fcPWrite, kBeforeTarget + 262144, false, false, isDamaged},  // the file: put back
        {true, fcFTruncate, 0, false, false, isDamaged},
        {true, fcFSync, kBeforeTarget + 600000, false, false, isDamaged},  // the file's sync
        // Errors that persist strike putting back as well.
        {true, fcWrite | fcPWrite, kBeforeTarget + 262144, true, true, isDamaged},
        {true, fcFTruncate, 0, true, true, isDamaged},
        // Only the sync failed: the old content is back all the same.
        {true, fcFSync, kBeforeTarget + 600000, true, true, isUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Linked ? "hard-linked" : "plain") << ", calls " << c.Calls << " after "
                                        << c.After << (c.Persistent ? ", persistent" : ""));
        const std::string target = Prepare(c.Linked);
        std::string message;
        {
            TFaultySaveCalls fault({c.Calls, c.After, c.Persistent});
            message = FileErrorOf([&] { SaveNew(target); });
            EXPECT_TRUE(TFaultySaveCalls::Fired());
        }
        EXPECT_NE(message.find(std::strerror(EIO)), std::string::npos) << message;
        const std::vector<std::string> offered = FindInterruptedSaveBackups(target);
        if (c.BackupKept) {
            ASSERT_EQ(offered.size(), 1u);
            EXPECT_NE(message.find("\"" + offered[0] + "\""), std::string::npos) << message;
            EXPECT_TRUE(ReadBytes(offered[0]) == old_);
            std::vector<std::string> rest = Leftovers(Known(c.Linked));
            std::sort(rest.begin(), rest.end());
            EXPECT_EQ(rest, (std::vector<std::string>{fs::path(offered[0]).filename().string(),
                                                      fs::path(SaveRecordOf(offered[0])).filename().string()}));
            EXPECT_EQ(InterruptedSaveState(target, offered[0]), c.Kept);
            RestoreSaveBackup(target, offered[0]);
        } else {
            EXPECT_TRUE(offered.empty());
        }
        EXPECT_TRUE(ReadBytes(target) == old_);
        if (c.Linked) {
            EXPECT_TRUE(ReadBytes(Path("link.txt")) == old_);
        }
        EXPECT_TRUE(Leftovers(Known(c.Linked)).empty());
        for (const std::string& name : Known(c.Linked)) fs::remove(Path(name));
    }
}

// What a killed in-place save recorded against what the file holds now:
// only exactly the recorded bytes count as finished, and a record that
// cannot be read never does.
TEST_F(InterruptedSaveTest, TheRecordTellsAFinishedSaveFromADamagedFile) {
    std::string sameSizeOtherBytes = new_;
    sameSizeOtherBytes[new_.size() / 2] ^= 1;
    const std::string record = FormatSaveRecord({static_cast<int64_t>(new_.size()), [&] {
                                                     TVorContentHash hash;
                                                     hash.Add(new_.data(), new_.size());
                                                     return hash.Finish();
                                                 }()});
    struct Case {
        const char* Name;
        std::string File;
        std::optional<std::string> Record;  // replaces the save's own; nullopt: removed
        TVorInterruptedSave State;
    };
    const Case cases[] = {
        {"the old content", old_, record, isUnchanged},
        {"the new content", new_, record, isFinished},
        {"the new content cut short", new_.substr(0, new_.size() - 1), record, isDamaged},
        {"the right size, one bit wrong", sameSizeOtherBytes, record, isDamaged},
        {"the new content and more", new_ + "x", record, isDamaged},
        {"the new content, no record", new_, std::nullopt, isDamaged},
        {"the old content, no record", old_, std::nullopt, isUnchanged},
        {"the new content, an empty record", new_, std::string(), isDamaged},
        {"the new content, a record cut short", new_, record.substr(0, record.size() - 1), isDamaged},
        {"the new content, a record with more", new_, record + "size 0\n", isDamaged},
        {"the new content, a record of another size", new_,
         FormatSaveRecord({static_cast<int64_t>(new_.size()) + 1, {}}), isDamaged},
        {"an empty file, a record of nothing", std::string(), FormatSaveRecord({0, [] {
                                                                  TVorContentHash hash;
                                                                  return hash.Finish();
                                                              }()}),
         isFinished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = Prepare(true);
        ASSERT_TRUE(SaveKilledAt(TSaveStep::stRecordNamed, 0, [&] { SaveNew(target); }));
        const std::vector<std::string> backups = FindInterruptedSaveBackups(target);
        ASSERT_EQ(backups.size(), 1u);
        ASSERT_TRUE(fs::exists(SaveRecordOf(backups[0])));
        EXPECT_EQ(ReadBytes(SaveRecordOf(backups[0])), record) << "the save's own record";
        if (c.Record) {
            WriteBytes(SaveRecordOf(backups[0]), *c.Record);
        } else {
            fs::remove(SaveRecordOf(backups[0]));
        }
        WriteBytes(target, c.File);
        EXPECT_EQ(InterruptedSaveState(target, backups[0]), c.State);
        EXPECT_EQ(InterruptedSaveState(Path("link.txt"), backups[0]), c.State);
        for (const std::string& name : Known(true)) fs::remove(Path(name));
        for (const std::string& name : Leftovers({})) fs::remove(Path(name));
    }
}

TEST(SaveRecord, OnlyTheExactFormReads) {
    TVorContentHash hash;
    hash.Add("ab", 2);
    hash.Add("c", 1);
    const TVorSha256 abc = hash.Finish();
    const std::string text = FormatSaveRecord({3, abc});
    EXPECT_EQ(text,
              "Vorlindo save record 1\nsize 3\n"
              "sha256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    const std::optional<TVorSaveRecord> read = ParseSaveRecord(text);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Size, 3);
    EXPECT_EQ(read->Sha256, abc);
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    for (const std::string& bad : {
             std::string(),
             text.substr(0, text.size() - 1),
             text + "\n",
             "Vorlindo save record 2\nsize 3\nsha256 " + hex + "\n",
             "Vorlindo save record 1\nsize -3\nsha256 " + hex + "\n",
             "Vorlindo save record 1\nsize +3\nsha256 " + hex + "\n",
             "Vorlindo save record 1\nsize \nsha256 " + hex + "\n",
             "Vorlindo save record 1\nsize 99999999999999999999\nsha256 " + hex + "\n",
             "Vorlindo save record 1\nsize 3\nsha256 " + hex.substr(1) + "\n",
             "Vorlindo save record 1\nsize 3\nsha256 " + hex + "0\n",
             "Vorlindo save record 1\nsize 3\nsha256 BA" + hex.substr(2) + "\n",
             "Vorlindo save record 1\r\nsize 3\r\nsha256 " + hex + "\r\n",
             "Vorlindo save record 1\nsha256 " + hex + "\nsize 3\n",
             std::string("Vorlindo save record 1\nsize 3\0\nsha256 ", 38) + hex + "\n",
         }) {
        EXPECT_FALSE(ParseSaveRecord(bad).has_value()) << bad;
    }
}

TEST_F(InterruptedSaveTest, AFolderThatCannotBeSyncedAfterTheRenameStillMeansSaved) {
    const std::string target = Prepare(false);
    TVorSaveDurability durability = TVorSaveDurability::sdSynced;
    {
        TFaultySaveCalls fault({fcFSyncFolder, 0, true});
        TVorEditFileWriter writer(target);
        writer.WriteBytes(new_);
        durability = writer.Commit();
        EXPECT_TRUE(TFaultySaveCalls::Fired());
    }
    EXPECT_EQ(durability, TVorSaveDurability::sdFolderNotSynced);
    EXPECT_TRUE(ReadBytes(target) == new_);
    EXPECT_TRUE(Leftovers(Known(false)).empty());
}

TEST_F(InterruptedSaveTest, OnlyLeftoversOfEndedSavesAreRemoved) {
    const std::string target = Prepare(false);
    // A process that has ended.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const auto leftover = [&](pid_t pid, const char* suffix) {
        const std::string name = ".doc.txt.vor-save-" + std::to_string(pid) + "-" + suffix;
        WriteBytes(Path(name), "half");
        return name;
    };
    const std::string gone = leftover(ended, "aB3dE5");
    const std::string alive = leftover(::getpid(), "Zz9yY8");  // started before the file: may still run
    // Process 1 started long after 1970: its id was reused since.
    const std::string reused = leftover(1, "qQ1wW2");
    const struct timespec longAgo[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(reused).c_str(), longAgo, 0), 0);
    const std::string shortName = leftover(ended, "sS2tT3").replace(1, 7, "vor");  // of a long file name
    WriteBytes(Path(shortName), "half");
    const std::string notOurs = ".doc.txt.vor-save-x-aB3dE5";
    WriteBytes(Path(notOurs), "half");
    // A running save holds its file: kept even with the id of an ended
    // process (another system's, say).
    const std::string held = leftover(ended, "hH4jJ5");
    const int holder = ::open(Path(held).c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    SaveLines(target, {"new"});
    std::vector<std::string> rest = Leftovers(Known(false));
    std::sort(rest.begin(), rest.end());
    std::vector<std::string> expected = {alive, notOurs, held};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rest, expected);
    ::close(holder);
}

TEST_F(InterruptedSaveTest, TheOpeningRemovesWhatEndedSavesLeftThroughEitherLink) {
    const std::string target = Prepare(true);
    const std::string cache = Path("cache");
    ASSERT_TRUE(fs::create_directory(cache));
    SetFallbackBackupFolder(cache);
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string inode = std::to_string(StatOf(target).st_ino);
    const std::string otherInode = std::to_string(StatOf(target).st_ino + 1);
    const std::string gone = std::to_string(ended);
    const auto make = [&](const std::string& name) {
        WriteBytes(Path(name), "half");
        return name;
    };
    // Removed: of ended saves of this file, found by its inode or (beside
    // the name it is opened by) by that name; a record whose backup went.
    const std::vector<std::string> removed = {
        make(".doc.txt.vor-save-" + gone + "-" + inode + "-aB3dE5"),
        make(".vor.vor-save-" + gone + "-" + inode + "-bB3dE5"),
        make(".link.txt.vor-save-" + gone + "-cB3dE5"),
        make(".doc.txt.vor-record-" + inode + "-dB3dE5"),
        make("cache/.doc.txt.vor-save-" + gone + "-" + inode + "-eB3dE5"),
        make("cache/.doc.txt.vor-record-" + inode + "-fB3dE5"),
    };
    // Kept: another file's, a save that may still run, one a running save
    // holds, a record with its backup, a cached one of another inode.
    const std::vector<std::string> kept = {
        make(".doc.txt.vor-save-" + gone + "-" + otherInode + "-gB3dE5"),
        make(".doc.txt.vor-save-" + std::to_string(::getpid()) + "-" + inode + "-hB3dE5"),
        make(".doc.txt.vor-save-" + gone + "-" + inode + "-iB3dE5"),
        make(".doc.txt.vor-record-" + inode + "-jB3dE5"),
        make(".doc.txt.vor-backup-" + inode + "-jB3dE5"),
        make(".other.txt.vor-record-" + otherInode + "-kB3dE5"),
        make("cache/.doc.txt.vor-save-" + gone + "-" + otherInode + "-lB3dE5"),
        make("cache/.link.txt.vor-save-" + gone + "-mB3dE5"),
        make("cache/.doc.txt.vor-record-" + otherInode + "-nB3dE5"),
    };
    const int holder = ::open(Path(kept[2]).c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    RemoveEndedSaveLeftovers(Path("link.txt"));
    ::close(holder);
    SetFallbackBackupFolder("");
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(Path(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(Path(name))) << name;
}

TEST_F(InterruptedSaveTest, ABackupOfARunningSaveOrOfAnotherFileIsNotOffered) {
    const std::string target = Prepare(true);
    {
        TVorEditFileWriter writer(target);
        ASSERT_TRUE(writer.WritesInPlace());
        EXPECT_TRUE(fs::exists(writer.TempName()));
        EXPECT_TRUE(FindInterruptedSaveBackups(target).empty());
    }
    WriteBytes(Path("other.txt"), "x");
    WriteBytes(Path(".other.txt.vor-backup-1-aB3dE5"), "y");
    WriteBytes(Path(".vor.vor-backup-1-aB3dE5"), "y");  // a long name's, of another inode
    EXPECT_TRUE(FindInterruptedSaveBackups(target).empty());
    const std::string mine = Path(".doc.txt.vor-backup-1-aB3dE5");
    WriteBytes(mine, "z");
    EXPECT_EQ(FindInterruptedSaveBackups(target), std::vector<std::string>{mine});
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// Raw bytes (an HTML export) go out as they are, large blocks in pieces,
// mixed with lines.
TEST(TextFileBytes, WriteBytesKeepsEveryByte) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vor-bytes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string target = (dir / "out.bin").string();
    std::string big(3 * TVorEditFiler::kInitialBufferSize + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
    {
        TVorEditFileWriter writer(target);
        writer.WriteBytes("head");
        writer.WriteLine("line");
        writer.WriteBytes(big);
        writer.WriteBytes("");
        writer.WriteBytes("tail");
        writer.Commit();
    }
    std::ifstream in(target, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "headline\r\n" + big + "tail");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vor
