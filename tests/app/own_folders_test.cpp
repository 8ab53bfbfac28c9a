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
#include "tests/support/kernel_access.h"
#include "tests/support/save_faults.h"
#include "tests/support/test_users.h"
#include "text/saving/file_io.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace own_folders {

constexpr uid_t kOther = 4830;
constexpr gid_t kOthers = 4831;
// The person of the cache folder's rows, whose home in the user database is missing; and one whose home there is its own.
constexpr uid_t kHomeless = 4832, kHomed = 4834;
constexpr gid_t kHomelessGroup = 4833, kHomedGroup = 4835;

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
    // The cache folder's rows: the person's home in the user database is one's own, where the row's is not.
    bool DatabaseHome = false;
};

class OwnFoldersTest : public AppTest {
protected:
    // Builds the row's folders below Path("home"), for the cache folder or the settings folder, as `me`'s (root's
    // where a parent's stickiness is the point); `base` gets the folder that holds QMV, `own` the folder the program's
    // files are to land in (where the link leads).
    void Build(const TRow& row, bool cache, uid_t me, std::string& base, std::string& own) {
        const std::string home = Path("home"), c = cache ? "/.cache" : "/.config";
        const auto made = [me](const std::string& path) {
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
            ASSERT_EQ(::chown(path.c_str(), me, static_cast<gid_t>(-1)), 0);
        };
        base = home + c;
        own = base + "/QMV";
        if (row.Setup == TSetup::HomeMissing) return;
        made(home);
        if (row.Setup == TSetup::OthersHome) {
            ASSERT_EQ(::chown(home.c_str(), kOther, kOthers), 0);
            return;
        }
        const bool racing = row.Setup == TSetup::OpenParent || row.Setup == TSetup::StickyParent;
        ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
        if (!racing) {
            ASSERT_EQ(::chown(base.c_str(), me, static_cast<gid_t>(-1)), 0);
        }
        if (row.Setup == TSetup::Link) {
            // As GNU stow makes it: a relative link to the person's dotfiles.
            made(home + "/dotfiles");
            made(home + "/dotfiles/QMV");
            ASSERT_EQ(::symlink("../dotfiles/QMV", own.c_str()), 0);
            ASSERT_EQ(::lchown(own.c_str(), me, static_cast<gid_t>(-1)), 0);
            own = home + "/dotfiles/QMV";
        } else {
            made(own);
        }
        if (row.Setup == TSetup::OthersFolder) {
            ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
            ASSERT_EQ(::chown(own.c_str(), kOther, kOthers), 0);
        }
        if (racing) {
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

    // Runs `act` as `me`, the program finding its cache folder as it does for a person; this user's own saves (the
    // settings file's) keep meanwhile to a cache folder of the test's, never to this user's real home.
    template <class F>
    void As(uid_t me, F&& act) {
        {
            std::optional<test::TAsUser> as;
            if (me != ::geteuid()) as.emplace(me);
            ASSERT_TRUE(!as || as->Made);
            SetFallbackBackupFolder("");
            act();
        }
        SetFallbackBackupFolder(Path("root-cache"));
    }

    // The document's save after typing, opened and saved as `me`; the dialogs it showed.
    std::vector<std::string> SaveEdited(const std::string& file, uid_t me) {
        ui_.TaskDialogs.clear();
        SetFallbackBackupFolder(Path("root-cache"));
        Start();
        As(me, [&] {
            Open(file);
            Type(QStringLiteral("neu "));
            Trigger("actDateiSpeichern");
        });
        std::vector<std::string> texts;
        for (const auto& dialog : ui_.TaskDialogs) texts.push_back(dialog.Text.toStdString());
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFallbackBackupFolder("");
        return texts;
    }

    void Open(const std::string& file) {
        ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
        Trigger("actDateiOeffnen");
    }

    // The cache folder's rows are saved by a user of the tests whose home in the user database is missing (or, for
    // DatabaseHome, one's own), so that nothing falls back on this user's real home.
    void RunRow(const TRow& row, bool cache) {
        SCOPED_TRACE(std::string(row.Name) + (cache ? ", the cache folder" : ", the settings folder"));
        const uid_t me = !cache ? ::geteuid() : row.DatabaseHome ? kHomed : kHomeless;
        const std::string databaseHome = cache ? test::HomeOf(me) : std::string();
        if (cache && !row.DatabaseHome) {
            ASSERT_NE(::access(databaseHome.c_str(), F_OK), 0) << databaseHome;
        }
        // Each row finds that home as made, so that what the program makes there is this row's.
        if (cache && row.DatabaseHome) {
            ASSERT_TRUE(homed_ && homed_->Renew());
        }
        std::string base, own;
        Build(row, cache, me, base, own);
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
            // else in the cache folder; either way its note in the cache folder first, or the save does not start.
            for (const char* folder : {"free", "locked"}) {
                ASSERT_EQ(::mkdir(Path(folder).c_str(), 0755), 0);
                const std::string file = MakeFile(std::string(folder) + "/doc.txt", "alt\n");
                ASSERT_EQ(::link(file.c_str(), (Path(folder) + "/link.txt").c_str()), 0);
                for (const std::string& path : {Path(folder), file}) ASSERT_EQ(::chown(path.c_str(), me, static_cast<gid_t>(-1)), 0);
            }
            told = SaveEdited(Path("free/doc.txt"), me);
            EXPECT_EQ(ReadBytes(Path("free/doc.txt")), works ? "neu alt\n" : "alt\n");
            const TImmutableFolder locked(Path("locked"));
            ASSERT_TRUE(locked.Made) << "the file system keeps no immutable flag";
            const std::vector<std::string> more = SaveEdited(Path("locked/doc.txt"), me);
            told.insert(told.end(), more.begin(), more.end());
            EXPECT_EQ(ReadBytes(Path("locked/doc.txt")), works ? "neu alt\n" : "alt\n");
        } else {
            Start({}, false);
            W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/geheim/plan.txt"));
            W().close();
            for (const auto& dialog : ui_.TaskDialogs) told.push_back(dialog.Text.toStdString());
            window_.reset();
        }
        racer.reset();
        if (works && row.DatabaseHome) {
            EXPECT_EQ(told, std::vector<std::string>{});
            // The cache folder below the home the user database gives, made as it is made anywhere; nothing in HOME.
            struct stat st {};
            ASSERT_EQ(::lstat((databaseHome + "/.cache/QMV/Vorlindo").c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == me && (st.st_mode & 07777) == 0700);
            EXPECT_EQ(Entries(home), before);
        } else if (works) {
            EXPECT_EQ(told, std::vector<std::string>{});
            struct stat st {};
            ASSERT_EQ(::lstat(own.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == me && (st.st_mode & 07777) == 0700);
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
            // Told: for the cache folder by each in-place save that needed its note there, for settings once at
            // start-up and not at quit.
            ASSERT_EQ(told.size(), cache ? 2u : 1u);
            for (const std::string& text : told) {
                const std::string asked = cache ? base + "/QMV/Vorlindo" : base + "/QMV";
                EXPECT_NE(text.find("Der eigene Ordner des Programms " + asked + " kann nicht verwendet werden: "),
                          std::string::npos)
                    << text;
                EXPECT_NE(text.find(row.Told), std::string::npos) << text;
                EXPECT_NE(text.find(cache ? "XDG_CACHE_HOME auf einen Ordner, der nur Ihnen gehört."
                                          : "XDG_CONFIG_HOME auf einen Ordner, der nur Ihnen gehört."),
                          std::string::npos)
                    << text;
                EXPECT_NE(text.find(cache ? "Ein solches Speichern beginnt erst, wenn es im eigenen Ordner des "
                                            "Programms eine Notiz ablegen kann"
                                          : "Die Einstellungen werden nicht gespeichert"),
                          std::string::npos)
                    << text;
                EXPECT_EQ(text.find("Entfernen Sie"), std::string::npos) << text;
            }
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
        if (::geteuid() != 0 || !test::EnsureTestUser(kOther, kOthers) ||
            !test::EnsureTestUser(kHomeless, kHomelessGroup) || !test::EnsureTestUser(kHomed, kHomedGroup)) {
            std::cout << "[  SKIPPED ] needs root to act as another user\n";
            return false;
        }
        // kHomed's home in the user database, this test's alone until the fixture goes (whatever the outcome): made
        // anew now, and removed then.
        homed_.emplace(kHomed);
        if (homed_->Home().empty()) {
            std::cout << "[  SKIPPED ] the home the user database gives " << kHomed << " cannot be made\n";
            return false;
        }
        // The other users pass through the test's folder to theirs.
        return ::chmod(dir_.path().toStdString().c_str(), 0711) == 0;
    }

    std::optional<test::THomeTurn> homed_;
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
    // Only an in-place save needs the cache folder: where HOME's cannot be had, the home the user database gives.
    const TRow homes[] = {
        {"another user's HOME, the user database's home one's own", TSetup::OthersHome, "", true},
        {"HOME missing, the user database's home one's own", TSetup::HomeMissing, "", true},
    };
    for (const TRow& row : homes) RunRow(row, true);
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

// An in-place save starts only where its note can be written in a folder of the person's own, so that an opening
// through any of the file's links finds it: with HOME missing, the home the user database gives. A save of a file with a
// second link in another folder, killed while it writes the file over, is found and finished by the opening of that
// link; without any folder of one's own the save does not start, says why and what to do, and changes nothing.
TEST_F(OwnFoldersTest, AnInPlaceSaveStartsOnlyWhereItsNoteCanBeWritten) {
    if (!Users()) GTEST_SKIP() << "needs root";
    const std::string home = Path("home");
    const TEnvironment missing("HOME", home.c_str()), xdg("XDG_CACHE_HOME", nullptr);
    const std::string old = std::string(300000, 'a') + "\n", fresh = std::string(700000, 'b') + "\n";
    // The file in one folder of the person's, a second link to it in another.
    const auto prepare = [&](uid_t me, const std::string& name) {
        for (const std::string& folder : {name, name + "-far"}) {
            EXPECT_EQ(::mkdir(Path(folder).c_str(), 0755), 0);
            EXPECT_EQ(::chown(Path(folder).c_str(), me, static_cast<gid_t>(-1)), 0);
        }
        const std::string file = MakeFile(name + "/doc.txt", old);
        EXPECT_EQ(::chown(file.c_str(), me, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::link(file.c_str(), Path(name + "-far/far.txt").c_str()), 0);
        return file;
    };
    // (None where the folder is missing.)
    const auto saveFiles = [&](const std::string& folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != decltype(it)();
             it.increment(error))
            if (const std::string leaf = it->path().filename().string();
                leaf.find(".vor-") != std::string::npos && leaf.find(".vor-lock-") == std::string::npos)
                names.push_back(leaf);
        return names;
    };
    SetFallbackBackupFolder(Path("root-cache"));

    // The home the user database gives is one's own: the note lies there (a home this test has to itself).
    const std::string notes = homed_->Home() + "/.cache/QMV/Vorlindo";
    ASSERT_EQ(saveFiles(notes), std::vector<std::string>{}) << "the home was not made anew";
    const std::string file = prepare(kHomed, "found");
    ASSERT_TRUE(test::SaveKilledAt(test::TSaveStep::stTargetWriting, 262144, [&] {
        test::BecomeUser(kHomed);
        SetFallbackBackupFolder("");
        WriteDocumentFile(file, fresh, "UTF8");
    }));
    EXPECT_NE(ReadBytes(file), old);
    EXPECT_EQ(saveFiles(Path("found")).size(), 3u) << "backup, new content and record beside the file";
    ASSERT_EQ(saveFiles(notes).size(), 1u) << "its note";
    EXPECT_NE(::access(home.c_str(), F_OK), 0) << "HOME is not made";
    Start();
    As(kHomed, [&] { Open(Path("found-far/far.txt")); });
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
    EXPECT_TRUE(W().TabControl1()->StatusLabel(6)->text().startsWith(
        QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen")))
        << W().TabControl1()->StatusLabel(6)->text().toStdString();
    EXPECT_TRUE(ReadBytes(Path("found-far/far.txt")) == fresh);
    EXPECT_EQ(saveFiles(Path("found")), std::vector<std::string>{});
    EXPECT_EQ(saveFiles(notes), std::vector<std::string>{});
    window_.reset();

    // No folder of one's own: nothing is made or changed, and the person is told why and what to do.
    const std::string lost = prepare(kHomeless, "lost");
    struct stat before {}, after {};
    ASSERT_EQ(::stat(lost.c_str(), &before), 0);
    const std::vector<std::string> told = SaveEdited(lost, kHomeless);
    ASSERT_EQ(told.size(), 1u);
    // What it means for the person first, then what to do, then why.
    const std::string expected =
        "Die Datei „" + lost + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn zu behalten, wählen Sie "
        "„Speichern unter“ und einen anderen Namen. Damit sich die Datei wieder unter ihrem Namen speichern "
        "lässt: Legen Sie den Ordner " + home + " an, oder setzen Sie HOME oder XDG_CACHE_HOME auf einen Ordner, der "
        "nur Ihnen gehört.\r\n\r\nDie Datei hat weitere Namen (harte Verknüpfungen), deshalb müsste sie an Ort und "
        "Stelle überschrieben werden. Ein solches Speichern beginnt erst, wenn es im eigenen Ordner des Programms eine "
        "Notiz ablegen kann, über die ein unterbrochenes Speichern von jedem Namen der Datei aus gefunden wird. Der "
        "eigene Ordner des Programms " + home + "/.cache/QMV/Vorlindo kann nicht verwendet werden: Der Ordner " + home +
        " ist nicht vorhanden, und das Programm legt ihn nicht an.";
    EXPECT_EQ(told[0], expected);
    EXPECT_TRUE(ReadBytes(lost) == old);
    ASSERT_EQ(::stat(lost.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(saveFiles(Path("lost")), std::vector<std::string>{});
    EXPECT_NE(::access(home.c_str(), F_OK), 0);
    SetFallbackBackupFolder("");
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
