// What comes while a save or an opening waits for its file (for another program's lease, for another instance's
// save): a file dragged onto the window from another program, sent to the window as the toolkit sends a drop. The
// window handles no events during the wait, so nothing opens, closes or switches documents in the middle of the save:
// the save writes its document's text with its own line ends. The drop came while the window waited: it is refused,
// whether the wait ends in the save going on or in a failure, and nothing opens afterwards.
// The drop comes a little into the wait, and the holder lets the file go a little later (both from the waiting hook,
// so that nothing depends on timing); the list of documents is full at the drop (one document), so that a document
// added during the save would move the one being written.

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>
#include <QUrl>

#include <unistd.h>

#include <optional>
#include <string>

#include "app/frame/tab_row.h"
#include "support/holding_child.h"
#include "support/lease_holder.h"
#include "tests/app/app_test_support.h"
#include "text/saving/file_io.h"
#include "text/saving/save_lock.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_wait_events {

enum class TWaitFor { Lease, OtherSave };
enum class TDoing { Save, Opening };
// Whether the holder lets the file go (1 s into the wait) or keeps it past the save's 10 s.
enum class THolder { LetsGo, Keeps };

struct TRow {
    const char* Name;
    TWaitFor WaitFor;
    TDoing Doing;
    THolder Holder;
};

void PrintTo(const TRow& row, std::ostream* out) { *out << row.Name; }

// A drop the toolkit delivers after its drag entered the window; says on its end whether it was taken.
class TRecordedDrop : public QDropEvent {
public:
    TRecordedDrop(const QMimeData* data, bool& taken)
        : QDropEvent(QPointF(40, 60), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier), taken_(taken) {}
    ~TRecordedDrop() override { taken_ = isAccepted(); }
    TRecordedDrop(const TRecordedDrop&) = delete;
    TRecordedDrop& operator=(const TRecordedDrop&) = delete;

private:
    bool& taken_;
};

class SaveWaitEventsTest : public AppTest, public ::testing::WithParamInterface<TRow> {
protected:
    void TearDown() override {
        // The program's own hooks again, whatever became of the test.
        if (leaseHookTaken_) SetLeaseWaiting(programsLeaseHook_);
        if (lockHookTaken_) SetSaveLockWaiting(programsLockHook_);
        AppTest::TearDown();
    }

    // While the save or opening waits: the file dropped at 300 ms, the holder let go at 1 s where it lets go.
    void Meanwhile(int64_t waited) {
        if (!dropped_ && waited >= 300) {
            dropped_ = true;
            dropData_.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropFile_))});
            QCoreApplication::postEvent(&W(), new QDragEnterEvent(QPoint(40, 60), Qt::CopyAction, &dropData_,
                                                                  Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(&W(), new TRecordedDrop(&dropData_, dropTaken_));
        }
        if (GetParam().Holder == THolder::LetsGo && !letGo_ && waited >= 1000) {
            letGo_ = true;
            holderHeldAtTheEnd_ = static_cast<bool>(holder_->StillHolds());
            holder_->Go();
        }
    }

    // Both waiting hooks of the program pass through Meanwhile first.
    void WatchTheWaits() {
        programsLeaseHook_ = SetLeaseWaiting(nullptr);
        leaseHookTaken_ = true;
        SetLeaseWaiting([this](const std::string& name, int64_t waited) {
            Meanwhile(waited);
            return programsLeaseHook_(name, waited);
        });
        programsLockHook_ = SetSaveLockWaiting(nullptr);
        lockHookTaken_ = true;
        SetSaveLockWaiting([this](const std::string& name, int64_t waited, const std::string& blockedBy) {
            Meanwhile(waited);
            return programsLockHook_(name, waited, blockedBy);
        });
    }

    std::string dropFile_;
    QMimeData dropData_;
    bool dropped_ = false;
    bool dropTaken_ = false;
    bool letGo_ = false;
    bool holderHeldAtTheEnd_ = false;
    std::optional<test::THoldingChild> holder_;
    TVorLeaseWaiting programsLeaseHook_;
    TVorSaveLockWaiting programsLockHook_;
    bool leaseHookTaken_ = false;
    bool lockHookTaken_ = false;
};

TEST_P(SaveWaitEventsTest, AFileDroppedDuringTheWaitOpensAfterwardsOrIsRefusedAndTheSaveWritesItsOwnText) {
    const TRow row = GetParam();
    const bool opening = row.Doing == TDoing::Opening;
    // LF; the dropped file is CR, so that a save that wrote with another document's line ends shows.
    const std::string file = MakeFile("doc.txt", "alt\nzwei\n");
    dropFile_ = MakeFile("gezogen.txt", "fremd\rtext\r");
    StartToOpenOrSave(file, opening);
    ASSERT_EQ(W().DocumentCount(), 1);

    if (row.WaitFor == TWaitFor::Lease) {
        // Another program keeps a write lease on the file until it is let go (it then ends).
        holder_.emplace(test::WriteLeaseHolder(file));
    } else {
        // Another instance saves the file: it holds the file's save lock.
        holder_.emplace([file](const test::THoldingChild::TPause& pause) {
            const fileio::TCheckedFile checked(file);
            const std::unique_ptr<TVorSaveLock> lock =
                TVorSaveLock::Take(checked.Key, checked.Access, fileio::FolderOf(checked.Target), file, 0);
            if (!lock) return 1;
            return pause() ? 0 : 2;
        });
    }
    ASSERT_TRUE(holder_->StillHolds());
    WatchTheWaits();

    Trigger(opening ? "actDateiOeffnen" : "actDateiSpeichern");
    ASSERT_TRUE(dropped_) << "set-up: the save or opening never waited";
    if (row.Holder == THolder::LetsGo) {
        ASSERT_TRUE(letGo_) << "set-up: the wait ended before the holder was let go";
        ASSERT_TRUE(holderHeldAtTheEnd_) << "set-up: the holder died during the wait";
    } else {
        ASSERT_TRUE(holder_->StillHolds());
    }
    // What came during the wait and was held: handled now, as the window's events are.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    holder_->LetGo();

    if (row.Holder == THolder::Keeps) {
        // The save failed after its wait; the drop was refused before its message came.
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_NE(ui_.TaskDialogs[0].Text.toStdString().find("Die Datei wird gerade verwendet"), std::string::npos)
            << ui_.TaskDialogs[0].Text.toStdString();
        EXPECT_FALSE(dropTaken_);
        ASSERT_EQ(W().DocumentCount(), 1);
        EXPECT_EQ(W().Document(0).FileName, file);
        EXPECT_TRUE(W().CountsAsModified(0));
        EXPECT_EQ(W().Editor(0)->Lines()->GetString(0), "neu alt");
        EXPECT_EQ(ReadBytes(file), "alt\nzwei\n");
        return;
    }
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_FALSE(dropTaken_);
    // Only the file the save or opening was about, unchanged since.
    ASSERT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().Document(0).FileName, file);
    EXPECT_FALSE(W().CountsAsModified(0));
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("doc.txt"));
    EXPECT_EQ(W().Editor(0)->Lines()->GetString(0), opening ? "alt" : "neu alt");
    EXPECT_EQ(ReadBytes(file), opening ? "alt\nzwei\n" : "neu alt\nzwei\n");
    EXPECT_EQ(S().AktTextfenster, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SaveWaitEventsTest,
    ::testing::Values(TRow{"SavesLeaseWait", TWaitFor::Lease, TDoing::Save, THolder::LetsGo},
                      TRow{"SavesLockWait", TWaitFor::OtherSave, TDoing::Save, THolder::LetsGo},
                      TRow{"OpeningsLeaseWait", TWaitFor::Lease, TDoing::Opening, THolder::LetsGo},
                      TRow{"SavesLeaseWaitThatFails", TWaitFor::Lease, TDoing::Save, THolder::Keeps}),
    [](const ::testing::TestParamInfo<TRow>& info) { return std::string(info.param.Name); });

}  // namespace save_wait_events
}  // namespace
}  // namespace vor::app::testing
