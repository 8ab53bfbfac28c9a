// Ctrl+S where the meeting folder of the save locks takes no new name (a small tmpfs, filled): the save changes nothing,
// and its message says first that the file is unchanged and the text still in the window, what to do ("Speichern
// unter", or asking the administrator for room in that folder, where no one else may remove others' files), then why. As root, which may mount a tmpfs in a mount namespace of the test's main
// thread alone (skipped otherwise). Where the file system of the folder the saves meet in keeps no modes, no lock file
// can lie there at all, and the message says so and what would cure it.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/app/app_test_support.h"
#include "text/saving/save_calls.h"
#include "text/saving/save_lock.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace lock_folder_full {

using SaveLockFolderFullTest = AppTest;

TEST_F(SaveLockFolderFullTest, ASaveWhoseMeetingFolderTakesNoLockFileChangesNothingAndSaysWhatToDoFirst) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounts a tmpfs";
    const std::string file = MakeFile("doc.txt", "alt\n"), locks = Path("locks");
    ASSERT_EQ(::mkdir(locks.c_str(), 01777), 0);
    // Only this thread, which saves, sees the tmpfs; the machine's mounts still reach it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0 ||
        ::mount("vor-test-locks", locks.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=16,mode=1777") != 0)
        GTEST_SKIP() << "no mount namespace of its own";
    int filled = 0;
    for (int fd; (fd = ::open((locks + "/filled-" + std::to_string(filled)).c_str(), O_CREAT | O_EXCL | O_WRONLY,
                              0644)) >= 0;
         ++filled)
        ::close(fd);
    const int err = errno;
    SetSaveLockFolder(locks);
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));
    Trigger("actDateiSpeichern");
    SetSaveLockFolder("");
    ASSERT_EQ(::umount2(locks.c_str(), MNT_DETACH), 0);
    ASSERT_EQ(err, ENOSPC);
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Text.toStdString(),
              "Die Datei „" + file +
                  "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn zu behalten, wählen Sie "
                  "„Speichern unter“ und einen anderen Namen. Damit sich die Datei wieder unter ihrem Namen speichern "
                  "lässt, bitten Sie den Systemverwalter (root), im Ordner " + locks + " Platz zu schaffen: dort "
                  "darf nur er die Dateien anderer Benutzer entfernen.\r\n\r\nIm Ordner " + locks +
                  ", an dem sich jedes Speichern der Datei mit den anderen abstimmt, lässt sich keine Sperrdatei "
                  "anlegen oder sperren: Auf dem Datenträger ist kein Platz mehr frei.");
    EXPECT_EQ(ReadBytes(file), "alt\n");
    EXPECT_TRUE(Current()->GetModified());
    for (const auto& e : std::filesystem::directory_iterator(Path("")))
        EXPECT_EQ(e.path().filename().string().find(".vor-"), std::string::npos) << e.path();
}

// The folder whose file system refuses a lock file its mode.
std::string& RefusingFolder() {
    static std::string folder;
    return folder;
}
int& RefusedWith() {
    static int err = 0;
    return err;
}

// Ctrl+S where the saves of the file meet in a folder whose file system keeps no modes, as FAT and exFAT refuse them
// (the kernel's with EPERM, through FUSE with ENOSYS, others with EOPNOTSUPP or EINVAL): the machine's meeting folder,
// or beside the file where the machine has none. The message says that no lock file can lie there because that file
// system keeps no access rights, and what would let the file be saved again (the meeting folder on one that keeps
// them; where there is none, one made by root), never that access was denied or that a file can be made there again.
// Nothing changed; the text stays in the window.
TEST_F(SaveLockFolderFullTest, ASaveWhoseMeetingFolderKeepsNoModesSaysThatNoLockFileCanLieThere) {
    const std::string file = MakeFile("doc.txt", "alt\n"), locks = Path("locks"), beside = dir_.path().toStdString();
    ASSERT_EQ(::mkdir(locks.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(locks.c_str(), 01777), 0);
    // A lock file (named, or unnamed as yet) in that folder is refused its mode.
    detail::SaveCalls().FChmod = [](int fd, mode_t mode) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        std::string path(PATH_MAX, '\0');
        const ssize_t got = ::readlink(self.c_str(), path.data(), path.size());
        if (got > 0 && path.compare(0, RefusingFolder().size(), RefusingFolder()) == 0 &&
            path.find('/', RefusingFolder().size()) == std::string::npos)
            return errno = RefusedWith(), -1;
        return ::fchmod(fd, mode);
    };
    // Put back however the test ends.
    struct TPutBack {
        ~TPutBack() {
            detail::SaveCalls() = detail::SystemSaveCalls();
            SetSaveLockFolder("");
        }
    } putBack;
    const std::string lead = "Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn zu "
                             "behalten, wählen Sie „Speichern unter“ und einen anderen Namen. ";
    const std::string keepsNone = ", an dem sich jedes Speichern der Datei mit den anderen abstimmt, kann keine "
                                  "Sperrdatei liegen: Das Dateisystem dort bewahrt keine Zugriffsrechte (wie FAT oder "
                                  "exFAT), und eine Sperrdatei muss für jeden lesbar und nur für den beschreibbar sein, "
                                  "der sie angelegt hat.";
    const struct {
        const char* Name;
        std::string MeetingFolder;  // what the program takes for the machine's (none where it does not exist)
        std::string Refusing;
        std::string Text;
    } places[] = {
        {"the meeting folder", locks, locks,
         lead + "Unter ihrem Namen lässt sich die Datei erst wieder speichern, wenn der Ordner " + locks +
             " auf einem Dateisystem liegt, das Zugriffsrechte bewahrt; das kann nur der Systemverwalter (root) "
             "einrichten.\r\n\r\nIm Ordner " + locks + keepsNone},
        {"beside the file, the machine having no meeting folder", Path("no meeting folder"), beside,
         lead + "Damit sich die Datei wieder unter ihrem Namen speichern lässt, bitten Sie den Systemverwalter (root), "
                "einen gemeinsamen Ordner für Sperrdateien einzurichten: /run/lock, /dev/shm oder /tmp, im Besitz von "
                "root, für alle beschreibbar und mit Sticky-Bit (chmod 1777).\r\n\r\nIm Ordner " + beside +
             keepsNone + " Dieser Rechner hat keinen gemeinsamen Ordner, in dem die Speichervorgänge aller Benutzer "
                         "ihre Sperrdateien ablegen (/run/lock, /dev/shm oder /tmp), deshalb stimmen sie sich neben der "
                         "Datei ab."},
    };
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));
    const int refusals[] = {EPERM, ENOSYS, EOPNOTSUPP, EINVAL};
    for (const auto& place : places) {
        SCOPED_TRACE(place.Name);
        SetSaveLockFolder(place.MeetingFolder);
        RefusingFolder() = place.Refusing + "/";
        for (const int err : refusals) {
            SCOPED_TRACE(std::strerror(err));
            RefusedWith() = err;
            const size_t before = ui_.TaskDialogs.size();
            Trigger("actDateiSpeichern");
            ASSERT_EQ(ui_.TaskDialogs.size(), before + 1);
            EXPECT_EQ(ui_.TaskDialogs.back().Title.toStdString(), "Schreibfehler");
            EXPECT_EQ(ui_.TaskDialogs.back().Text.toStdString(), place.Text);
            EXPECT_EQ(ReadBytes(file), "alt\n");
            EXPECT_TRUE(Current()->GetModified());
        }
    }
    for (const std::string& folder : {Path(""), locks})
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".vor-"), std::string::npos) << e.path();
}

}  // namespace lock_folder_full
}  // namespace
}  // namespace vor::app::testing
