// The question about a save killed while it copied a longer new content
// over the file, after another program appended a line: the file is
// damaged, and the question says so and offers to open it as damaged.

#include <fcntl.h>
#include <unistd.h>

#include "app/files/save_recovery.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

TEST_F(SaveRecoveryTest, AStoppedCopyOfALongerContentWithALineAppendedIsCalledDamaged) {
    ASSERT_GT(new_.size(), old_.size());
    const std::string file = Prepare();
    // Stopped inside the old content's length: new bytes, then old ones.
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 131072, new_);
    const std::string line = "eine Zeile, die ein anderes Programm anhängte\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fd);
    const std::string left = ReadBytes(file);
    ASSERT_LT(left.size(), new_.size()) << "the appended line lies within the new content's length";

    Start();
    ui_.TaskAnswers = {mrCancel};
    Open(file);
    EXPECT_TRUE(ui_.Drained());
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    const TTaskDialogRequest& question = ui_.TaskDialogs[0];
    const std::string text = question.Text.toStdString();
    EXPECT_EQ(question.Title, QStringLiteral("Beschädigte Datei"));
    EXPECT_FALSE(question.Text.contains(QStringLiteral("wahrscheinlich nicht beschädigt"))) << text;
    EXPECT_TRUE(question.Text.contains(QStringLiteral("sie ist wahrscheinlich beschädigt"))) << text;
    EXPECT_TRUE(question.Text.contains(QStringLiteral("und wurde danach geändert"))) << text;
    std::vector<std::pair<QString, int>> custom;
    for (const TTaskDialogButton& b : question.CustomButtons) custom.emplace_back(b.Caption, b.ModalResult);
    // Deleting the copies is not offered while the file holds neither.
    const std::vector<std::pair<QString, int>> offered{{QStringLiteral("Wiederherstellen"), mrRestoreBackup},
                                                       {QStringLiteral("Beschädigt öffnen"), mrOpenDamaged}};
    EXPECT_EQ(custom, offered);
    // Changed since: the default opens the file as it is.
    EXPECT_EQ(question.DefaultButton, mrOpenDamaged);
    // Cancelled: nothing changed.
    EXPECT_TRUE(ReadBytes(file) == left);
    EXPECT_EQ(Backups().size(), 1u);
}

}  // namespace
}  // namespace vor::app::testing
