// Which rows an edit repaints on a shown editor with the Pascal
// highlighter: the rows of the changed lines, the rows whose highlighting
// the rescan changed, and the row where the rescan stopped, whose start
// state changed.

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "display/text_area.h"
#include "edit_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "platform/recording_canvas.h"

namespace vor::test {
namespace {

class EditRepaint : public ::testing::Test {
protected:
    void Show(const std::vector<std::string>& text) {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        edit_ = new TPaintableEdit(window_.get());
        edit_->setGeometry(0, 0, 400, 300);
        window_->show();
        QApplication::processEvents();
        SetLinesText(*edit_, text);
        edit_->SetHighlighter(&pascal_);
        Settle();
    }
    void TearDown() override {
        if (edit_ != nullptr) edit_->SetHighlighter(nullptr);
        window_.reset();
        QApplication::processEvents();
    }
    void Settle() {
        edit_->Update();
        QApplication::processEvents();
    }
    // Moves the caret and paints what that invalidated, so that what an
    // edit invalidates stands alone.
    void PlaceCaret(TPoint logical) {
        edit_->SetLogicalCaretXY(logical);
        Settle();
    }
    // The 1-based lines whose text rows wait to be painted.
    std::set<int32_t> InvalidRows() const {
        std::set<int32_t> rows;
        const QRegion region = edit_->InvalidRegion();
        const int32_t lh = edit_->GetLineHeight();
        const TRect bounds = edit_->TextArea()->TextBounds();
        for (int32_t row = 0; row < edit_->GetLinesInWindow(); ++row) {
            const QRect r(bounds.left, bounds.top + row * lh, bounds.right - bounds.left, lh);
            if (region.intersects(r)) rows.insert(edit_->ScreenRowToRow(row, false));
        }
        return rows;
    }

    TVorPasHighlighter pascal_;
    std::unique_ptr<QWidget> window_;
    TPaintableEdit* edit_ = nullptr;
};

// Twenty lines; the first four are the ones the cases edit.
std::vector<std::string> Text(std::vector<std::string> head) {
    for (int i = static_cast<int>(head.size()); i < 20; ++i) head.push_back("l" + std::to_string(i + 1) + ";");
    return head;
}

TEST_F(EditRepaint, OpeningACommentRepaintsEveryChangedRow) {
    Show(Text({"b", "x", "y", "w"}));
    ASSERT_GE(edit_->GetLinesInWindow(), 12);
    PlaceCaret({1, 2});
    edit_->ProcessCommand(ecChar, "{");
    const std::set<int32_t> rows = InvalidRows();
    // Every line from the edited one on is comment now.
    for (int32_t line = 2; line <= edit_->GetLinesInWindow(); ++line) EXPECT_TRUE(rows.count(line)) << line;
}

struct TScanEndCase {
    const char* name;
    std::vector<std::string> head;
    int32_t scanEnd;  // the line whose start state changed but not its end state
};

void PrintTo(const TScanEndCase& c, std::ostream* os) { *os << c.name; }

class EditRepaintScanEnd : public EditRepaint, public ::testing::WithParamInterface<TScanEndCase> {};

TEST_P(EditRepaintScanEnd, TheRowWhereTheScanEndedIsRepainted) {
    const TScanEndCase& c = GetParam();
    Show(Text(c.head));
    PlaceCaret({1, 2});
    edit_->ProcessCommand(ecChar, "{");
    const std::set<int32_t> rows = InvalidRows();
    for (int32_t line = 2; line <= c.scanEnd; ++line) EXPECT_TRUE(rows.count(line)) << line;
    // Nothing after the scan's end changed: the rows below it stay (the
    // reports of the gutter parts reach a line or two further at most).
    EXPECT_LE(*rows.rbegin(), c.scanEnd + 2);

    // Painted with a recording canvas: the scan-end line starts in the
    // comment colour and ends in the identifier colour.
    pascal_.CommentAttri()->SetForeground(clRed);
    pascal_.IdentifierAttri()->SetForeground(clBlue);
    TVorRecordingCanvas canvas;
    const QRect bounds = edit_->InvalidRegion().boundingRect();
    edit_->Paint(canvas, TRect{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1});
    const int32_t lh = edit_->GetLineHeight();
    const int32_t rowTop = edit_->TextArea()->TextBounds().top + (c.scanEnd - 1) * lh;
    std::string comment;
    std::string identifiers;
    for (const TVorCanvasCall& call : canvas.Calls) {
        if (call.Op != TVorCanvasOp::ExtTextOut || call.From.y < rowTop || call.From.y >= rowTop + lh) continue;
        if (call.Font.Color == clRed) comment += call.Text;
        if (call.Font.Color == clBlue) identifiers += call.Text;
    }
    EXPECT_NE(comment.find('y'), std::string::npos) << comment;
    EXPECT_NE(comment.find('}'), std::string::npos) << comment;
    EXPECT_EQ(identifiers.find('y'), std::string::npos) << identifiers;
    EXPECT_NE(identifiers.find('z'), std::string::npos) << identifiers;
}

// In the second case the line where the scan ended lies beyond the lines
// the edit itself touched: only the highlighter's report covers it.
INSTANTIATE_TEST_SUITE_P(Cases, EditRepaintScanEnd,
                         ::testing::Values(TScanEndCase{"next line", {"b", "x", "y } z;", "w"}, 3},
                                           TScanEndCase{"two lines on", {"b", "x", "q", "y } z;", "w"}, 4}),
                         [](const ::testing::TestParamInfo<TScanEndCase>& info) {
                             return std::string(info.param.name == std::string("next line") ? "NextLine"
                                                                                             : "TwoLinesOn");
                         });

TEST_F(EditRepaint, AnEditThatKeepsTheEndStatesRepaintsOnlyAroundItsLine) {
    Show(Text({"b", "x", "y", "w"}));
    PlaceCaret({2, 4});
    edit_->ProcessCommand(ecChar, "a");
    const std::set<int32_t> rows = InvalidRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.count(4));
    // The highlighter reports from the line before the edit to the line
    // where its scan stopped (two lines on): nothing further down.
    EXPECT_GE(*rows.begin(), 3);
    EXPECT_LE(*rows.rbegin(), 6);
}

TEST_F(EditRepaint, LinesChangedInsideAnUpdateAreRepaintedAtItsEnd) {
    Show(Text({"b", "x", "y", "w"}));
    // Without a highlighter no rescan reports the lines: only the update's
    // own record of the changed lines can repaint them.
    edit_->SetHighlighter(nullptr);
    Settle();
    // Changed through the lines, as the application's line commands do.
    edit_->BeginUpdate();
    edit_->Lines()->SetStrings(5, "l6b;");
    edit_->Lines()->SetStrings(11, "l12b;");
    EXPECT_TRUE(InvalidRows().empty()) << "nothing is painted while the update lasts";
    edit_->EndUpdate();
    const std::set<int32_t> rows = InvalidRows();
    EXPECT_TRUE(rows.count(6));
    EXPECT_TRUE(rows.count(12));
}

}  // namespace
}  // namespace vor::test
