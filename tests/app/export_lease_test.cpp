// "Als HTML exportieren" and printing into a PDF file onto an existing file that another program keeps a write lease
// on (as a file server does for its clients' cached copies), through the main window as a person does it. The
// overwrite question comes at once: looking at the file to ask breaks no lease and waits for none. The writing then
// waits for the file as a save does, 10 s in all, telling in the status bar which file it waits for, and fails as in
// use, the file unchanged.

#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/frame/tab_row.h"
#include "app/print/print_window.h"
#include "support/lease_holder.h"
#include "tests/app/print/print_test_support.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace export_lease {

enum class TExport { Html, Pdf };

class ExportLeaseTest : public GermanAppTest, public ::testing::WithParamInterface<TExport> {
protected:
    void TearDown() override {
        if (leaseHookTaken_) SetLeaseWaiting(programsLeaseHook_);
        holder_.reset();
        GermanAppTest::TearDown();
    }

    std::optional<test::THoldingChild> holder_;
    TVorLeaseWaiting programsLeaseHook_;
    bool leaseHookTaken_ = false;
};

TEST_P(ExportLeaseTest, TheQuestionComesAtOnceAndTheWritingWaitsTenSecondsInAllNamingTheFile) {
    const bool html = GetParam() == TExport::Html;
    // A highlighted document: the HTML export is offered for it.
    Start({QString::fromStdString(MakeFile("doc.cpp", "int a;\n"))});
    const std::string target = MakeFile(html ? "doc.html" : "doc.pdf", "alt");
    TfrmDrucken* print = nullptr;
    if (!html) {
        print = ShowPdfPrintWindow();
        ASSERT_NE(print, nullptr);
    }

    // Another program keeps a write lease on the file: it never gives it up.
    holder_.emplace(test::WriteLeaseHolder(target));
    ASSERT_TRUE(holder_->StillHolds());

    // What the status bar says while the writing waits, read each time the wait asks the program's hook.
    const QString told = QStringLiteral("Wartet auf ein anderes Programm, das die Datei hält (") +
                         QString::fromStdString(target) + QStringLiteral(")") + kInputNotTaken;
    bool waitShown = false;
    // From the wait's first call of the hook: what the printing or the export did before the writing is no wait.
    std::optional<std::chrono::steady_clock::time_point> waitStarted;
    programsLeaseHook_ = SetLeaseWaiting(nullptr);
    leaseHookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        if (!waitStarted) waitStarted = std::chrono::steady_clock::now() - std::chrono::milliseconds(waited);
        const bool goesOn = programsLeaseHook_(name, waited);
        waitShown = waitShown || W().TabControl1()->StatusLabel(6)->text().startsWith(told);
        return goesOn;
    });
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::duration> asked;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        if (!asked) asked = std::chrono::steady_clock::now() - start;
    };
    ExportOver(target, print);
    const auto end = std::chrono::steady_clock::now();
    ASSERT_TRUE(holder_->StillHolds());
    // Let go before the file is read: a read would wait for the lease.
    holder_->LetGo();

    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Überschreiben"));
    ASSERT_TRUE(asked);
    EXPECT_LT(*asked, std::chrono::seconds(2)) << "the look at the file waited for the lease";
    // The writing's wait: 10 s in all, at least and at most (the look took none of them).
    ASSERT_TRUE(waitStarted) << "the writing never waited";
    EXPECT_GE(end - *waitStarted, std::chrono::milliseconds(9500));
    EXPECT_LT(end - *waitStarted, std::chrono::seconds(12));
    EXPECT_TRUE(waitShown) << "the status bar never said: " << told.toStdString();
    EXPECT_EQ(ui_.TaskDialogs[1].Title, QStringLiteral("Datei belegt"));
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QStringLiteral("Die Datei wird gerade verwendet")))
        << ui_.TaskDialogs[1].Text.toStdString();
    EXPECT_EQ(ReadBytes(target), "alt");
    // The notice of the wait is gone.
    EXPECT_FALSE(W().TabControl1()->StatusLabel(6)->text().startsWith(told));
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportLeaseTest, ::testing::Values(TExport::Html, TExport::Pdf),
                         [](const ::testing::TestParamInfo<TExport>& info) {
                             return std::string(info.param == TExport::Html ? "HtmlExport" : "PrintToPdf");
                         });

}  // namespace export_lease
}  // namespace
}  // namespace vor::app::testing
