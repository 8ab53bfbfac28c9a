// The program's own folders, the cache folder (QMV/Vorlindo below XDG_CACHE_HOME or HOME/.cache) and the settings
// file's (QMV below XDG_CONFIG_HOME): the person's own, a link of theirs included, is used; nothing lands in a folder
// that is not the running user's, nor is a missing HOME made; a save of an existing file goes on without the folder,
// and what truly needs it fails with a message naming the folder, whose it is and what to do. Settings that cannot be
// kept are told once, at start-up. Another user (made as root) only as root.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "support/child_process.h"
#include "tests/app/save_recovery_fixture.h"
#include "tests/support/test_users.h"
#include "text/saving/file_io.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace own_folders {

constexpr uid_t kOther = 4830;
constexpr gid_t kOthers = 4831;

// An environment variable for a scope (nullptr: unset).
class TEnvironment {
public:
    TEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~TEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Every entry below `dir` (links not followed) with its kind, owner and mode as the kernel tells them; the names of
// the two folders a racer exchanges count as one.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != decltype(it)(); it.increment(ec)) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        std::string name = it->path().string();
        if (const size_t at = name.find("/theirs"); at != std::string::npos) name.replace(at, 7, "/QMV");
        entries.push_back(name + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_mode));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Another user exchanging the names QMV and theirs in `folder` as fast as it can, until stopped. A racer that cannot
// start throws (the test fails): it never goes on without its child, nor signals any other process.
class TRacer {
public:
    explicit TRacer(const std::string& folder) {
        // The folder is opened first: the other user may write it, not reach it through the test's folder.
        const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) throw std::system_error(errno, std::generic_category(), "open " + folder);
        try {
            pid_ = test::Fork();
        } catch (...) {
            ::close(dir);
            throw;
        }
        if (pid_ != 0) {
            ::close(dir);
            return;
        }
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kOthers, kOthers, kOthers) != 0 ||
            ::setresuid(kOther, kOther, kOther) != 0)
            ::_exit(3);
        for (;;) ::renameat2(dir, "QMV", dir, "theirs", RENAME_EXCHANGE);
    }
    // Stopped, and waited for: nothing is exchanged after this.
    ~TRacer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    TRacer(const TRacer&) = delete;
    TRacer& operator=(const TRacer&) = delete;

private:
    pid_t pid_ = -1;
};

// The settings file in `folder`, through one descriptor of each (never followed): its content, or nothing; its mode
// and owner.
std::optional<std::string> SettingsIn(const std::string& folder, mode_t& mode, uid_t& owner) {
    const fileio::TFdGuard dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const fileio::TFdGuard file(::openat(dir.Get(), "Vorlindo.ini", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir.Get() < 0 || file.Get() < 0 || ::fstat(file.Get(), &st) != 0) return std::nullopt;
    mode = st.st_mode & 07777;
    owner = st.st_uid;
    std::string content(static_cast<size_t>(st.st_size), '\0');
    if (::pread(file.Get(), content.data(), content.size(), 0) != static_cast<ssize_t>(content.size())) return std::nullopt;
    return content;
}

enum class TSetup { Link, OthersFolder, OthersHome, HomeMissing, OpenParent, StickyParent };

struct TRow {
    const char* Name;
    TSetup Setup;
    std::string Told;  // what the message says of the step found wanting; "": the person's own works
};

class OwnFoldersTest : public AppTest {
protected:
    // Builds the row's folders below Path("home"), for the cache folder or the settings folder; `base` gets the folder
    // that holds QMV, `own` the folder the program's files are to land in (where the link leads).
    void Build(const TRow& row, bool cache, std::string& base, std::string& own) {
        const std::string home = Path("home"), c = cache ? "/.cache" : "/.config";
        base = home + c;
        own = base + "/QMV";
        if (row.Setup == TSetup::HomeMissing) return;
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        if (row.Setup == TSetup::OthersHome) {
            ASSERT_EQ(::chown(home.c_str(), kOther, kOthers), 0);
            return;
        }
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        if (row.Setup == TSetup::Link) {
            // As GNU stow makes it: a relative link to the person's dotfiles.
            ASSERT_EQ(::mkdir((home + "/dotfiles").c_str(), 0700), 0);
            ASSERT_EQ(::mkdir((home + "/dotfiles/QMV").c_str(), 0700), 0);
            ASSERT_EQ(::symlink("../dotfiles/QMV", own.c_str()), 0);
            own = home + "/dotfiles/QMV";
        } else {
            ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
        }
        if (row.Setup == TSetup::OthersFolder) {
            ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
            ASSERT_EQ(::chown(own.c_str(), kOther, kOthers), 0);
        }
        if (row.Setup == TSetup::OpenParent || row.Setup == TSetup::StickyParent) {
            ASSERT_EQ(::chmod(base.c_str(), row.Setup == TSetup::OpenParent ? 0777 : 01777), 0);
            const std::string theirs = base + "/theirs";
            ASSERT_EQ(::mkdir(theirs.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
            ASSERT_EQ(::chown(theirs.c_str(), kOther, kOthers), 0);
        }
    }

    // The environment that points the program's folder of the column at the row's folders.
    struct TPlace {
        TPlace(const char* home, const char* xdg, const char* value) : Home("HOME", home), Xdg(xdg, value) {}
        TEnvironment Home, Xdg;
    };
    std::unique_ptr<TPlace> Place(const TRow& row, bool cache, const std::string& base) {
        const bool viaHome = row.Setup == TSetup::OthersHome || row.Setup == TSetup::HomeMissing;
        const std::string home = Path("home");
        // The cache folder follows HOME itself where XDG_CACHE_HOME is not set; the settings file's is set as the
        // toolkit reads it.
        return std::make_unique<TPlace>(viaHome ? home.c_str() : std::getenv("HOME"),
                                        cache ? "XDG_CACHE_HOME" : "XDG_CONFIG_HOME",
                                        viaHome && cache ? nullptr : base.c_str());
    }

    // The document's save after typing; the dialogs it showed.
    std::vector<std::string> SaveEdited(const std::string& file) {
        ui_.TaskDialogs.clear();
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("neu "));
        Trigger("actDateiSpeichern");
        std::vector<std::string> texts;
        for (const auto& dialog : ui_.TaskDialogs) texts.push_back(dialog.Text.toStdString());
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return texts;
    }

    void RunRow(const TRow& row, bool cache) {
        SCOPED_TRACE(std::string(row.Name) + (cache ? ", the cache folder" : ", the settings folder"));
        std::string base, own;
        Build(row, cache, base, own);
        if (HasFatalFailure()) return;
        const std::unique_ptr<TPlace> place = Place(row, cache, base);
        const bool works = row.Told.empty();
        const std::string home = Path("home");
        const std::vector<std::string> before = Entries(home);
        const bool racing = row.Setup == TSetup::OpenParent || row.Setup == TSetup::StickyParent;
        std::optional<TRacer> racer;
        if (racing) racer.emplace(base);
        std::vector<std::string> told;
        if (cache) {
            // A file with a second link: saved in place, with its backup beside it where its folder takes new files,
            // else in the cache folder.
            for (const char* folder : {"free", "locked"}) {
                ASSERT_TRUE(::mkdir(Path(folder).c_str(), 0755) == 0 || errno == EEXIST) << folder;
                const std::string file = MakeFile(std::string(folder) + "/doc.txt", "alt\n");
                ASSERT_EQ(::link(file.c_str(), (Path(folder) + "/link.txt").c_str()), 0);
            }
            EXPECT_EQ(SaveEdited(Path("free/doc.txt")), std::vector<std::string>{}) << "goes on without the folder";
            EXPECT_EQ(ReadBytes(Path("free/doc.txt")), "neu alt\n");
            const TImmutableFolder locked(Path("locked"));
            ASSERT_TRUE(locked.Made) << "the file system keeps no immutable flag";
            told = SaveEdited(Path("locked/doc.txt"));
            EXPECT_EQ(ReadBytes(Path("locked/doc.txt")), works ? "neu alt\n" : "alt\n");
        } else {
            Start({}, false);
            W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/geheim/plan.txt"));
            W().close();
            for (const auto& dialog : ui_.TaskDialogs) told.push_back(dialog.Text.toStdString());
            window_.reset();
        }
        racer.reset();
        if (works) {
            EXPECT_EQ(told, std::vector<std::string>{});
            struct stat st {};
            ASSERT_EQ(::lstat(own.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700);
            if (row.Setup == TSetup::Link) {
                ASSERT_EQ(::lstat((base + "/QMV").c_str(), &st), 0);
                EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the person's link stays";
            }
            if (cache) {
                ASSERT_EQ(::lstat((own + "/Vorlindo").c_str(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700);
            } else {
                mode_t mode = 0;
                uid_t owner = 0;
                const std::optional<std::string> content = SettingsIn(own, mode, owner);
                ASSERT_TRUE(content);
                EXPECT_NE(content->find("/geheim/plan.txt"), std::string::npos);
                EXPECT_EQ(mode, 0600u);
                EXPECT_EQ(owner, ::geteuid());
                // Kept across a restart.
                Start({}, false);
                EXPECT_EQ(ui_.TaskDialogs.size(), 0u);
                EXPECT_EQ(ReadSettings({1024, 768}).Global.ZuletztGeoeffnet.at(0), "/geheim/plan.txt");
                window_.reset();
            }
        } else {
            // Told once: for the cache folder by the save that needed it, for settings at start-up and not at quit.
            ASSERT_EQ(told.size(), 1u);
            const std::string& text = told[0];
            const std::string asked = cache ? base + "/QMV/Vorlindo" : base + "/QMV";
            EXPECT_NE(text.find("Der eigene Ordner des Programms " + asked + " kann nicht verwendet werden: "),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find(row.Told), std::string::npos) << text;
            EXPECT_NE(text.find(cache ? "XDG_CACHE_HOME auf einen Ordner, der nur Ihnen gehört."
                                      : "XDG_CONFIG_HOME auf einen Ordner, der nur Ihnen gehört."),
                      std::string::npos)
                << text;
            if (!cache) {
                EXPECT_NE(text.find("Die Einstellungen werden nicht gespeichert"), std::string::npos) << text;
            }
            EXPECT_EQ(text.find("Entfernen Sie"), std::string::npos) << text;
            // Nothing made or changed there, nor a missing HOME made.
            EXPECT_EQ(Entries(home), before);
            if (row.Setup == TSetup::HomeMissing) {
                EXPECT_NE(::access(home.c_str(), F_OK), 0);
            }
        }
        ui_.TaskDialogs.clear();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        std::filesystem::remove_all(Path("free"), ec);
        std::filesystem::remove_all(Path("locked"), ec);
    }

    void RunRaceRows(bool cache);

    bool Users() {
        if (::geteuid() != 0 || !test::EnsureTestUser(kOther, kOthers)) {
            std::cout << "[  SKIPPED ] needs root to act as another user\n";
            return false;
        }
        return true;
    }
};

TEST_F(OwnFoldersTest, ThePersonsOwnIsUsedAndNothingLandsInAnothersFolder) {
    if (!Users()) GTEST_SKIP() << "needs root";
    const std::string other = "vortest" + std::to_string(kOther);
    const TRow rows[] = {
        {"the person's link to their own folder", TSetup::Link, ""},
        {"another user's folder", TSetup::OthersFolder, "gehört einem anderen Benutzer (" + other + ")"},
        {"root's folders while HOME is another user's", TSetup::OthersHome,
         "Der Ordner " + Path("home") + " gehört einem anderen Benutzer (" + other + ")"},
        {"HOME missing", TSetup::HomeMissing,
         "Der Ordner " + Path("home") + " ist nicht vorhanden, und das Programm legt ihn nicht an."},
    };
    for (const bool cache : {true, false})
        for (const TRow& row : rows) RunRow(row, cache);
}

// A racer of another user's exchanges the folder the program makes with its own during every step: a folder above
// that others may write is no step of the person's own, and a sticky one of root's keeps their entry theirs.
void OwnFoldersTest::RunRaceRows(bool cache) {
    const TRow rows[] = {
        {"a parent writable by others", TSetup::OpenParent, "Auch andere Benutzer dürfen in den Ordner "},
        {"a sticky parent of root's", TSetup::StickyParent, ""},
    };
    for (const TRow& row : rows) RunRow(row, cache);
}

TEST_F(OwnFoldersTest, AnExchangeDuringTheSettingsCommitLandsNothingInAnothersFolder) {
    if (!Users()) GTEST_SKIP() << "needs root";
    RunRaceRows(false);
}

TEST_F(OwnFoldersTest, AnExchangeDuringTheCacheFoldersUseLandsNothingInAnothersFolder) {
    if (!Users()) GTEST_SKIP() << "needs root";
    RunRaceRows(true);
}

// A settings file made anew is the person's alone too.
TEST_F(OwnFoldersTest, ANewSettingsFileIsReadableByThePersonAlone) {
    Start();
    W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/geheim/plan.txt"));
    W().close();
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    struct stat st {};
    ASSERT_EQ(::lstat(SettingsFileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat(fileio::FolderOf(SettingsFileName()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

}  // namespace own_folders
}  // namespace
}  // namespace vor::app::testing
