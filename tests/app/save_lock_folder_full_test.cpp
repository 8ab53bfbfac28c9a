// Ctrl+S where the meeting folder of the save locks takes no new name (a small tmpfs, filled): the save changes nothing,
// and its message says first that the file is unchanged and the text still in the window, what to do ("Speichern
// unter", or asking the administrator for room in that folder, where no one else may remove others' files), then why. As root, which may mount a tmpfs in a mount namespace of the test's main
// thread alone (skipped otherwise).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/app/app_test_support.h"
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

}  // namespace lock_folder_full
}  // namespace
}  // namespace vor::app::testing
