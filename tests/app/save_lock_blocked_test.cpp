// Something that is no lock file under the name of a file's lock file (a
// pipe or a folder another user of the group made beside a file shared by
// group): the file is not in use, that thing is in the way of every save.
// A save waits as for another's save, then fails, and its German message
// names the thing, its owner and who may remove it; once it is gone, the
// save goes on. An opening that could finish a stopped save leaves it as it
// is and says the same in the status bar, never that a save runs; an answer
// to the question about a stopped save says it too.
//
// In a plain folder whoever may write the folder may remove it; in a sticky
// folder shared by a group (mode 1775, made as root, with two other users:
// the folder's owner and the thing's, who may write the file) only its
// owner, the folder's owner and root. A folder that holds something goes only with its content, which
// needs write permission on the folder that holds each entry: in a sticky
// folder everyone may write (mode 1777, another user's), a folder of another
// user that holds a file of the folder's owner, or a subfolder of the
// folder's owner with a file in it, can be removed by its own owner, or by
// root alone; the folder's owner cannot (checked as those users).

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>


#include "app/files/file_error_text.h"
#include "app/files/save_recovery.h"
#include "support/child_process.h"
#include "support/test_users.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/file_io.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace lock_blocked {

using SaveLockBlockedTest = SaveRecoveryTest;

struct TPerson {
    uid_t Uid = 0;
    std::string Name;
};

// A user the system knows by that name, else a number it has no name for.
TPerson PersonNamed(const char* name, uid_t fallback) {
    if (const struct passwd* entry = ::getpwnam(name)) return {entry->pw_uid, name};
    return {fallback, "Benutzer " + std::to_string(fallback)};
}

constexpr gid_t kGroup = 4713;  // the group the sticky folder and its file are shared with

// Another user, who may write the file (a member of its group): a thing of a user who may not is passed by.
TPerson Writer() {
    if (::geteuid() == 0) {
        EXPECT_TRUE(test::EnsureTestUser(4712, kGroup));
    }
    return PersonNamed("vortest4712", 4712);
}

TPerson Me() {
    const uid_t me = ::geteuid();
    if (const struct passwd* entry = ::getpwuid(me)) return {me, entry->pw_name};
    return {me, "Benutzer " + std::to_string(me)};
}

enum class TPlace { Plain, Sticky, OpenSticky };
enum class TThing { Pipe, Folder, FolderWithFile, FolderWithFolder };

// The test's folder, or a sticky folder in it shared by group, owned by
// another user. "" where that cannot be had (not root).
std::string MakePlace(const std::string& dir, TPlace place, const TPerson& folderOwner) {
    if (place == TPlace::Plain) return dir;
    if (::geteuid() != 0) return std::string();
    const std::string folder = dir + "/shared";
    std::filesystem::create_directories(folder);
    // The test's own folder must let the other users pass.
    if (::chmod(dir.c_str(), 0755) != 0 || ::chown(folder.c_str(), folderOwner.Uid, kGroup) != 0 ||
        ::chmod(folder.c_str(), place == TPlace::Sticky ? 01775 : 01777) != 0)
        return std::string();
    return folder;
}

// The file's lock file beside it, with `thing` under its name instead,
// owned by `owner` where that is not this user; what a folder holds belongs
// to `inner` (a file, or a folder with a file in it).
std::string Plant(const std::string& file, TThing thing, const TPerson& owner, const TPerson& inner = Me()) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    ::close(fd);
    EXPECT_TRUE(key.has_value());
    if (!key) return std::string();
    const std::string planted = journal::LockFileName(fileio::FolderOf(file), *key);
    // An idle lock file a killed save left goes first.
    ::unlink(planted.c_str());
    const int made = thing == TThing::Pipe ? ::mkfifo(planted.c_str(), 0660) : ::mkdir(planted.c_str(), 0770);
    EXPECT_EQ(made, 0) << planted;
    if (owner.Uid != ::geteuid()) {
        EXPECT_EQ(::lchown(planted.c_str(), owner.Uid, kGroup), 0);
    }
    if (thing == TThing::FolderWithFile || thing == TThing::FolderWithFolder) {
        std::string held = planted + "/held";
        if (thing == TThing::FolderWithFolder) {
            EXPECT_EQ(::mkdir(held.c_str(), 0755), 0);
            EXPECT_EQ(::lchown(held.c_str(), inner.Uid, kGroup), 0);
            held += "/inner";
        }
        WriteBytes(held, "x");
        EXPECT_EQ(::lchown(held.c_str(), inner.Uid, kGroup), 0);
    }
    return planted;
}

void Unplant(const std::string& planted) {
    std::error_code ignored;
    std::filesystem::remove_all(planted, ignored);
}

// What the program says of the thing, from its kind on.
std::string Told(TThing thing, const std::string& planted, TPlace place, const TPerson& owner,
                 const TPerson& folderOwner) {
    std::string text = thing == TThing::Pipe ? " (eine Pipe): " : " (ein Ordner): ";
    text += planted + ". Es gehört " + owner.Name;
    if (thing == TThing::FolderWithFile)
        text += " und ist nicht leer; mit allem, was darin liegt, können es " + owner.Name + " und root entfernen. ";
    else if (thing == TThing::FolderWithFolder)
        text += " und ist nicht leer; mit allem, was darin liegt, kann es root entfernen. ";
    else if (place == TPlace::Plain)
        text += "; entfernen kann es jeder, der in den Ordner schreiben darf. ";
    else
        text += "; in diesem Ordner können es nur " + owner.Name + ", der Besitzer des Ordners (" + folderOwner.Name +
                ") und root entfernen. ";
    return text + "Bis es entfernt ist, versperrt es jedes Speichern der Datei";
}

// Whether `user` can remove `path` with all it holds: rm -r as that user
// (with the user's own group and no other).
bool RemovesAs(const TPerson& user, const std::string& path) {
    const std::string uid = "--reuid=" + std::to_string(user.Uid), gid = "--regid=" + std::to_string(user.Uid);
    const pid_t child = test::Fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) ::dup2(quiet, 2);
        ::execlp("setpriv", "setpriv", uid.c_str(), gid.c_str(), "--clear-groups", "rm", "-rf", "--", path.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    struct stat st {};
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && ::lstat(path.c_str(), &st) != 0;
}

bool HaveSetpriv() {
    const pid_t child = test::Fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) ::dup2(quiet, 1);
        ::execlp("setpriv", "setpriv", "--version", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct TRow {
    const char* Name;
    TPlace Place;
    TThing Thing;
};

TEST_F(SaveLockBlockedTest, AThingUnderTheLockFilesNameFailsTheSaveNamingItAndWhoMayRemoveItUntilItIsGone) {
    const TPerson me = Me(), folderOwner = PersonNamed("daemon", 4711), other = Writer();
    const TRow rows[] = {
        {"a pipe in a plain folder", TPlace::Plain, TThing::Pipe},
        {"a folder in a plain folder", TPlace::Plain, TThing::Folder},
        {"a folder of another user in a sticky group folder", TPlace::Sticky, TThing::Folder},
        {"a folder of another user holding a file of the folder's owner, in a sticky open folder",
         TPlace::OpenSticky, TThing::FolderWithFile},
        {"a folder of another user holding a folder of the folder's owner with a file, in a sticky open folder",
         TPlace::OpenSticky, TThing::FolderWithFolder},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string folder = MakePlace(dir_.path().toStdString(), row.Place, folderOwner);
        if (folder.empty()) {
            std::cout << "[  SKIPPED ] " << row.Name << ": needs root\n";
            continue;
        }
        const std::string file = folder + "/doc.txt";
        WriteBytes(file, "alt\n");
        // Shared by group: its save takes the lock file beside it too.
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        if (row.Place != TPlace::Plain) {
            ASSERT_EQ(::chown(file.c_str(), me.Uid, kGroup), 0);
        }
        const TPerson& owner = row.Place != TPlace::Plain ? other : me;
        const std::string planted = Plant(file, row.Thing, owner, folderOwner);
        ASSERT_FALSE(planted.empty());

        Start({QString::fromStdString(file)}, false);
        Type(QStringLiteral("neu "));
        // The person gives up waiting at once (the program itself waits its
        // full time); then the thing is still there.
        std::vector<std::string> waits = SaveGivingUpWaits();
        EXPECT_EQ(waits, std::vector<std::string>{file}) << "it waited as for another's save";
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Speichern blockiert"));
        EXPECT_EQ(ui_.TaskDialogs[0].Text.toStdString(),
                  "Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. " + kSaveAsWay +
                      " Damit sich die Datei wieder unter ihrem Namen speichern lässt, muss entfernt werden, was unter "
                      "dem Namen ihrer Sperrdatei liegt; wer es entfernen kann, steht unten.\r\n\r\nUnter dem Namen ihrer "
                  "Sperrdatei liegt etwas anderes als eine Sperrdatei" + Told(row.Thing, planted, row.Place, owner, folderOwner) + ".");
        EXPECT_EQ(ReadBytes(file), "alt\n");
        EXPECT_TRUE(Current()->GetModified());
        struct stat st {};
        ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(row.Thing == TThing::Pipe ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        ui_.TaskDialogs.clear();
        if (row.Thing == TThing::FolderWithFile || row.Thing == TThing::FolderWithFolder) {
            // As said: the folder's owner cannot remove it with its content,
            // and its own owner can only where everything in it is his to
            // remove.
            if (HaveSetpriv()) {
                EXPECT_FALSE(RemovesAs(folderOwner, planted));
                EXPECT_EQ(RemovesAs(owner, planted), row.Thing == TThing::FolderWithFile);
                Unplant(planted);
                ASSERT_EQ(Plant(file, row.Thing, owner, folderOwner), planted);
            } else {
                std::cout << "[  SKIPPED ] " << row.Name << ": the check as those users needs setpriv\n";
            }
        }

        // Removed while the save waits: the save goes on.
        waits.clear();
        {
            const TWaiting waiting([&waits, &planted](const std::string& fileName, int64_t, const std::string&) {
                waits.push_back(fileName);
                Unplant(planted);
                return true;
            });
            Trigger("actDateiSpeichern");
        }
        EXPECT_EQ(waits, std::vector<std::string>{file});
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(ReadBytes(file), "neu alt\n");
        EXPECT_FALSE(Current()->GetModified());

        // With the program's own wait: the status bar says what holds the
        // save up (no other save does), and the save goes on once the thing
        // is gone.
        Type(QStringLiteral("mehr "));
        // (The save before renamed a new file over the name: its lock file
        // has the new file's name.)
        const std::string replanted = Plant(file, row.Thing, owner, folderOwner);
        ASSERT_FALSE(replanted.empty());
        // Read each time the wait asks the program's hook (the window handles no events while it waits).
        QString shown;
        const TVorSaveLockWaiting program = SetSaveLockWaiting(nullptr);
        SetSaveLockWaiting(program);
        const TWaiting waiting([&](const std::string& fileName, int64_t waited, const std::string& blockedBy) {
            const bool goesOn = program(fileName, waited, blockedBy);
            const QString now = W().TabControl1()->StatusLabel(6)->text();
            if (shown.isEmpty() && now.startsWith(QStringLiteral("Unter dem Namen der Sperrdatei"))) {
                shown = now;
                Unplant(replanted);
            }
            return goesOn;
        });
        Trigger("actDateiSpeichern");
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Unter dem Namen der Sperrdatei liegt etwas anderes; das Speichern "
                                                    "wartet") +
                                     kInputNotTaken + QStringLiteral(": ")))
            << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("/doc.txt"))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("anderes Speichern"))) << shown.toStdString();
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(ReadBytes(file), "neu mehr alt\n");
        EXPECT_NE(W().TabControl1()->StatusLabel(6)->text(), shown) << "the notice ends with the wait";
        Unplant(planted);
        Unplant(replanted);
        Clean();
    }
}

// A save killed while it copied over the file (finishable), or whose new
// content was damaged since (asked about, Restore pressed), and then the
// thing under the lock file's name. The opening finishes nothing and says
// why in the status bar, not that a save runs; the answer says why it
// cannot restore; the file and the save's copies stay. Once the thing is
// gone, the next opening finishes the save.
TEST_F(SaveLockBlockedTest, AnOpeningThatMeetsAThingUnderTheLockFilesNameNamesItAndCallsNoSaveRunning) {
    const TPerson me = Me(), folderOwner = PersonNamed("daemon", 4711), other = Writer();
    struct TOpeningRow {
        const char* Name;
        TPlace Place;
        bool Damaged;  // else finishable
    };
    const TOpeningRow rows[] = {
        {"finishable, a folder in a plain folder", TPlace::Plain, false},
        {"finishable, a folder of another user in a sticky group folder", TPlace::Sticky, false},
        {"damaged, a folder in a plain folder", TPlace::Plain, true},
        {"damaged, a folder of another user in a sticky group folder", TPlace::Sticky, true},
    };
    for (const TOpeningRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const bool damaged = row.Damaged;
        const std::string folder = MakePlace(dir_.path().toStdString(), row.Place, folderOwner);
        if (folder.empty()) {
            std::cout << "[  SKIPPED ] " << row.Name << ": needs root\n";
            continue;
        }
        // Saved in place (a second link), shared by group.
        const std::string file = folder + "/doc.txt";
        WriteBytes(file, old_);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        if (row.Place == TPlace::Sticky) {
            ASSERT_EQ(::chown(file.c_str(), me.Uid, kGroup), 0);
        }
        ASSERT_EQ(::link(file.c_str(), (folder + "/link.txt").c_str()), 0);
        if (damaged) {
            MakeDamaged(file);
        } else {
            KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
        }
        const std::string stopped = ReadBytes(file);
        ASSERT_FALSE(stopped == old_ || stopped == new_);
        const std::vector<std::string> copies = SaveFiles();
        ASSERT_EQ(Backups().size(), 1u);
        const TPerson& owner = row.Place == TPlace::Sticky ? other : me;
        const std::string planted = Plant(file, TThing::Folder, owner);
        ASSERT_FALSE(planted.empty());
        const std::string told = Told(TThing::Folder, planted, row.Place, owner, folderOwner);

        Start();
        {
            const TWaiting waiting([](const std::string&, int64_t, const std::string&) { return false; });
            if (damaged) ui_.TaskAnswers = {mrRestoreBackup};
            Open(file);
        }
        if (damaged) {
            // The question, then why its answer could not be carried out.
            ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
            EXPECT_EQ(ui_.TaskDialogs[1].Title, QStringLiteral("Speichern blockiert"));
            const std::string text = ui_.TaskDialogs[1].Text.toStdString();
            EXPECT_EQ(text.rfind("Die Datei " + file + " kann nicht wiederhergestellt werden.\r\n\r\nUnter dem Namen "
                                 "ihrer Sperrdatei liegt etwas anderes als eine Sperrdatei" + told + ".\r\n\r\nSie wird "
                                 "geöffnet, wie sie ist",
                                 0),
                      0u)
                << text;
        } else {
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
            const QString notice = StatusLabel(6);
            EXPECT_EQ(notice.toStdString(), "Ein unterbrochenes Speichern wurde beim Öffnen nicht abgeschlossen: Unter "
                                            "dem Namen der Sperrdatei liegt etwas anderes als eine Sperrdatei" +
                                                told + ": " + file);
            EXPECT_FALSE(notice.contains(QStringLiteral("läuft"))) << notice.toStdString();
        }
        EXPECT_TRUE(ReadBytes(file) == stopped);
        EXPECT_EQ(SaveFiles(), copies);
        struct stat st {};
        EXPECT_EQ(::lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));

        if (!damaged) {
            // Gone: the next opening finishes the save.
            Unplant(planted);
            window_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Start();
            Open(file);
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
            EXPECT_TRUE(StatusLabel(6).startsWith(QStringLiteral("Das unterbrochene Speichern wurde abgeschlossen")))
                << StatusLabel(6).toStdString();
            EXPECT_TRUE(ReadBytes(file) == new_);
            EXPECT_TRUE(Backups().empty());
        }
        Unplant(planted);
        Clean();
    }
}

}  // namespace lock_blocked
}  // namespace
}  // namespace vor::app::testing
