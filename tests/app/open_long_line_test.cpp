// A file with a line longer than a document can hold is refused when it is
// opened, with a German reason that names the limit, and leaves no document
// behind.

#include <fcntl.h>
#include <unistd.h>

#include <QTabBar>

#include "app/frame/tab_row.h"
#include "tests/app/app_test_support.h"
#include "text/line_limit.h"

namespace vor::app::testing {
namespace {

class OpenLongLineTest : public AppTest {};

TEST_F(OpenLongLineTest, ALineOfTwoGibibytesIsRefusedWithItsReason) {
    Start();
    // Made as `truncate -s 2G` makes it: one line of zero bytes, a hole on
    // the disk.
    const std::string huge = Path("huge.txt");
    const int fd = ::open(huge.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kVorMaxLineBytes + 1), 0);
    ::close(fd);
    ui_.OpenAnswers = {QStringList{QString::fromStdString(huge)}};
    Trigger("actDateiOeffnen");
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Lesefehler"});
    EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Datei öffnen"));
    EXPECT_EQ(ui_.TaskDialogs[0].Text,
              QStringLiteral("Die Datei ") + QString::fromStdString(huge) +
                  QStringLiteral(" kann nicht geöffnet werden.\r\n\r\nEine Zeile der Datei ist zu lang: Eine Zeile "
                                 "darf höchstens 2.147.483.647 Bytes enthalten."));
    // The start document stays untitled and empty.
    EXPECT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
    EXPECT_EQ(W().TabControl1()->Tabs()->count(), 1);
}

}  // namespace
}  // namespace vor::app::testing
