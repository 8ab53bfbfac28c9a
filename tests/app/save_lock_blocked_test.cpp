// A save whose lock file's name another has taken with something that is no
// lock file (here a pipe beside a file shared by group): the save waits as
// for another's save, then fails, and its German message names what blocks
// it; once that is gone, the save goes on.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "text/file_io.h"
#include "text/save_journal.h"
#include "text/save_lock.h"

namespace vor::app::testing {
namespace {

class SaveLockBlockedTest : public AppTest {};

TEST_F(SaveLockBlockedTest, AThingUnderTheLockFilesNameFailsTheSaveNamingItUntilItIsGone) {
    const std::string file = MakeFile("doc.txt", "alt\n");
    // Shared by group: its save takes the lock file beside it too.
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    ::close(fd);
    ASSERT_TRUE(key.has_value());
    const std::string planted = journal::LockFileName(fileio::FolderOf(file), *key);
    ASSERT_EQ(::mkfifo(planted.c_str(), 0660), 0);

    Start({QString::fromStdString(file)}, false);
    Type(QStringLiteral("neu "));
    // The person gives up waiting at once (the program itself waits its
    // full time); then the pipe is still there.
    std::vector<std::string> waits;
    SetSaveLockWaiting([&waits](const std::string& fileName, int64_t) {
        waits.push_back(fileName);
        return false;
    });
    Trigger("actDateiSpeichern");
    EXPECT_EQ(waits, std::vector<std::string>{file}) << "it waited as for another's save";
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Schreibfehler"));
    EXPECT_EQ(ui_.TaskDialogs[0].Text.toStdString(),
              "Die Datei " + file + " kann nicht geschrieben werden.\r\n\r\nDie Datei wird gerade verwendet. Unter dem "
              "Namen ihrer Sperrdatei liegt etwas anderes als eine Sperrdatei: " + planted);
    EXPECT_EQ(ReadBytes(file), "alt\n");
    EXPECT_TRUE(Current()->GetModified());
    struct stat st {};
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ui_.TaskDialogs.clear();

    // Removed while the save waits: the save goes on.
    waits.clear();
    SetSaveLockWaiting([&waits, &planted](const std::string& fileName, int64_t) {
        waits.push_back(fileName);
        ::unlink(planted.c_str());
        return true;
    });
    Trigger("actDateiSpeichern");
    EXPECT_EQ(waits, std::vector<std::string>{file});
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_EQ(ReadBytes(file), "neu alt\n");
    EXPECT_FALSE(Current()->GetModified());
    SetSaveLockWaiting(nullptr);
}

}  // namespace
}  // namespace vor::app::testing
