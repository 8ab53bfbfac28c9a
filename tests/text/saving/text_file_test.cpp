// The file reader and writer: only regular files are read or replaced, a
// failed save leaves the old file byte for byte, and a save keeps what the
// old file carried (mode, owner, extended attributes, hard links).

#include "text/saving/text_file.h"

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
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/save_faults.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/save_journal.h"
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
    // The cache folder (where notes of saves in place go) apart from the
    // folder the tests look at.
    void SetUp() override {
        test::TempDirTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "vor-cache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        cache_ = pattern;
        SetFallbackBackupFolder(cache_);
    }
    void TearDown() override {
        SetFallbackBackupFolder("");
        std::error_code ec;
        fs::remove_all(cache_, ec);
        test::TempDirTest::TearDown();
    }
    std::string cache_;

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
    // The complete new content stays beside it, named as well: with both,
    // the next opening knows each block of the file.
    const std::string fresh = journal::Sibling(backup, journal::TKind::NewContent);
    EXPECT_NE(message.find("\"" + fresh + "\""), std::string::npos) << message;
    const std::string written = ReadBytes(fresh);
    EXPECT_EQ(std::count(written.begin(), written.end(), 'n'), 40000);
    // Putting back stopped where the new content had stopped: the file
    // holds its old bytes again, and the next opening finishes the save
    // the person made.
    EXPECT_EQ(ReadBytes(target), old);
    const std::vector<TVorInterruptedSave> found = FindInterruptedSaves(target);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Backup, backup);
    EXPECT_EQ(found[0].State, isFinishable);
    EXPECT_EQ(found[0].NewContent, fresh);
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
    auto read = [](const std::string& path) { return test::ReadFileBytes(path); };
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
    const pid_t child = test::Fork();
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
    EXPECT_EQ(test::ReadFileBytes(target), "headline\r\n" + big + "tail");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vor
