#pragma once
// The bench of the tests about interrupted saves through the main window:
// a file with hard links (so that it is saved in place), saves killed at a
// step, the writer's files found in the test's folder, and the opening and
// saving a person does.

#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/files/document_file.h"
#include "app/frame/tab_row.h"
#include "support/child_process.h"
#include "support/save_faults.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {

// A file system that tells no file's birth time (for the save calls' BirthOf).
inline uint64_t NoBirthTime(int) { return 0; }

// The other user of these tests, and whether the tests may act as them.
struct TOther {
    uid_t Uid = 0;
    gid_t Gid = 0;
    bool Usable = false;
};
inline TOther OtherUser() {
    if (::geteuid() != 0) return {};
    const struct passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) return {};
    return {pw->pw_uid, pw->pw_gid, pw->pw_uid != 0};
}

// Makes a folder immutable while it lives, so that it takes no new file
// even from root (a save then goes in place); Made tells whether it could.
class TImmutableFolder {
public:
    explicit TImmutableFolder(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
        int on = flags_ | FS_IMMUTABLE_FL;
        Made = ::ioctl(fd_, FS_IOC_SETFLAGS, &on) == 0;
    }
    ~TImmutableFolder() {
        if (Made) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    TImmutableFolder(const TImmutableFolder&) = delete;
    TImmutableFolder& operator=(const TImmutableFolder&) = delete;
    bool Made = false;

private:
    int fd_ = -1;
    int flags_ = 0;
};

// Makes a file append only (chattr +a) while it lives: nothing may write it over, root included, though access(2)
// lets a write pass. Made tells whether it could; Error why not.
class TAppendOnly {
public:
    explicit TAppendOnly(const std::string& file) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) {
            Error = std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
            return;
        }
        int on = flags_ | FS_APPEND_FL;
        Made = ::ioctl(fd_, FS_IOC_SETFLAGS, &on) == 0;
        if (!Made) Error = std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
    }
    ~TAppendOnly() {
        if (Made) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    TAppendOnly(const TAppendOnly&) = delete;
    TAppendOnly& operator=(const TAppendOnly&) = delete;
    bool Made = false;
    std::string Error;

private:
    int fd_ = -1;
    int flags_ = 0;
};

// The hook every wait for the save lock calls, for the time of a scope; then the program's own again.
class TWaiting {
public:
    explicit TWaiting(TVorSaveLockWaiting waiting) : program_(SetSaveLockWaiting(std::move(waiting))) {}
    ~TWaiting() { SetSaveLockWaiting(std::move(program_)); }
    TWaiting(const TWaiting&) = delete;
    TWaiting& operator=(const TWaiting&) = delete;

private:
    TVorSaveLockWaiting program_;
};

class SaveRecoveryTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The cache folder inside the test's folder, so that every file of
        // ours is seen.
        SetFallbackBackupFolder(Path("cache"));
        // And the save locks' meeting folder, open to every user as the machine's is.
        ASSERT_EQ(::mkdir(Path("locks").c_str(), 0700), 0);
        ASSERT_EQ(::chmod(Path("locks").c_str(), 01777), 0);
        SetSaveLockFolder(Path("locks"));
    }
    void TearDown() override {
        SetFallbackBackupFolder("");
        SetSaveLockFolder("");
        AppTest::TearDown();
    }
    // A cache folder `name` of `owner`'s (made anew) outside the test's folder, which tests about other users open to
    // them, so that no folder below it is one's own; from now on the program's cache folder.
    std::string CacheOutside(uid_t owner, const std::string& name = "cache") {
        const std::string cache = outside_.path().toStdString() + "/" + name;
        std::error_code ec;
        std::filesystem::remove_all(cache, ec);
        EXPECT_EQ(::chmod(outside_.path().toStdString().c_str(), 0711), 0);
        EXPECT_EQ(::mkdir(cache.c_str(), 0700), 0);
        const struct passwd* pw = ::getpwuid(owner);
        EXPECT_EQ(::chown(cache.c_str(), owner, pw != nullptr ? pw->pw_gid : owner), 0);
        SetFallbackBackupFolder(cache);
        return cache;
    }
    // The document's save, the person giving up at once any wait for the save lock; the files it waited for.
    std::vector<std::string> SaveGivingUpWaits() {
        std::vector<std::string> waits;
        const TWaiting waiting([&waits](const std::string& fileName, int64_t, const std::string&) {
            waits.push_back(fileName);
            return false;
        });
        Trigger("actDateiSpeichern");
        return waits;
    }
    // The file, with a second hard link beside it (so that it is saved in
    // place) and a third in another folder.
    std::string Prepare() {
        QDir(dir_.path()).mkpath(QStringLiteral("elsewhere"));
        const std::string file = MakeFile("doc.txt", old_);
        EXPECT_EQ(link(file.c_str(), Path("link.txt").c_str()), 0);
        EXPECT_EQ(link(file.c_str(), Path("elsewhere/far.txt").c_str()), 0);
        return file;
    }
    void Clean() {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers.clear();
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString()))
            if (e.is_regular_file() || e.is_fifo()) std::filesystem::remove(e.path(), ec);
    }
    // The application's save of the content, killed at `step`.
    void KillSaveAt(const std::string& file, test::TSaveStep step, int64_t bytes, const std::string& content) {
        ASSERT_TRUE(test::SaveKilledAt(step, bytes, [&] { WriteDocumentFile(file, content, "UTF8"); }));
    }
    // Another instance, which had the file open and knew nothing of a
    // stopped save, saves the file.
    static void SaveInAnotherInstance(const std::string& file, const std::string& content) {
        const pid_t child = test::Fork();
        if (child == 0) {
            try {
                WriteDocumentFile(file, content, "UTF8");
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    void Open(const std::string& file) {
        ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
        Trigger("actDateiOeffnen");
    }
    // Files of our writer anywhere in the test's folder whose names hold
    // `tag` (all of them by default: temporary files, backups, new content,
    // records, notes and copies), sorted.
    std::vector<std::string> Ours(const char* tag = ".vor-") const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString()))
            if (e.is_regular_file() && e.path().filename().string().find(tag) != std::string::npos)
                names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Backups() const { return Ours(".vor-backup-"); }
    // Opens the prepared file, types and saves in place while the disk fails for good once the new content has gone
    // some way over the file: putting the old content back fails too, and the save keeps its copies.
    std::string FailASaveThatKeepsItsCopies() {
        const std::string file = Prepare();
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("x"));
        test::TFaultySaveCalls fault({test::fcWrite | test::fcPWrite, 2 * static_cast<int64_t>(old_.size()) + 70000, true});
        Trigger("actDateiSpeichern");
        return file;
    }
    // The writer's files but the lock files (a killed save leaves its own,
    // which the next opening removes).
    std::vector<std::string> SaveFiles() const {
        std::vector<std::string> names = Ours();
        std::erase_if(names, [](const std::string& name) { return name.find(".vor-lock-") != std::string::npos; });
        return names;
    }
    static std::string Lines(char fill, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += std::string(99, static_cast<char>(fill + i % 5)) + "\n";
        return text;
    }
    // The text as the document gives it back (GetText): each line ending in CR LF.
    static std::string AsLoaded(const std::string& text) {
        std::string loaded;
        loaded.reserve(text.size() + text.size() / 50);
        size_t from = 0;
        for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
            loaded.append(text, from, end - from);
            loaded += "\r\n";
        }
        loaded.append(text, from);
        return loaded;
    }
    QString StatusLabel(int n) { return W().TabControl1()->StatusLabel(n)->text(); }
    // Ctrl+S, once the command states are what the idle update makes them.
    void Save() {
        W().CommandStatesUpdate();
        Key(Qt::Key_S, Qt::ControlModifier);
    }
    // A save of the new content killed while it copies over the file,
    // whose new content is then lost (as a failed save leaves it): only a
    // question can settle it.
    // A stopped copy whose new content is no longer complete: one byte of
    // it changed since.
    std::string MakeDamaged(const std::string& file) {
        KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        for (const std::string& name : Ours(".vor-new-")) {
            std::string bytes = ReadBytes(name);
            bytes[bytes.size() - 10] ^= 1;
            WriteBytes(name, bytes);
        }
        return ReadBytes(file);
    }

    QTemporaryDir outside_;
    const std::string old_ = Lines('a', 3000);
    const std::string new_ = Lines('A', 7000);
};

}  // namespace vor::app::testing
