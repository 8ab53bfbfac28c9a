// Copy, cut and paste keep the folds of the copied text: the copied range's
// fold records travel in the tagged payload and fold the same blocks where
// the text is pasted. Fold records from elsewhere are checked: corrupt
// lengths raise before the text changes, records that match nothing (short,
// oversized, out of range, another line count) fold nothing.

#include <gtest/gtest.h>

#include <climits>


#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/fold/folded_view.h"
#include "edit_command_test_support.h"
#include "highlight/pascal_highlighter.h"
#include "model/clipboard_stream.h"
#include "platform/clipboard.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

const TLines kSource = {
    "procedure A;",  // 0
    "begin",         // 1
    "  if X then",   // 2
    "  begin",       // 3
    "    Y;",        // 4
    "  end;",        // 5
    "end;",          // 6
    "",              // 7
    "procedure B;",  // 8
    "begin",         // 9
    "  Z;",          // 10
    "end;",          // 11
    "// end",        // 12
};

std::optional<std::string> PayloadTag(int16_t tag) {
    const TVorClipboard clipboard;
    std::optional<std::string> payload = clipboard.GetFormat(TVorClipboardStream::ClipboardFormatId());
    if (!payload) return std::nullopt;
    TVorClipboardStream stream;
    stream.SetMemory(*payload);
    std::optional<std::string_view> data = stream.GetTag(tag);
    if (!data) return std::nullopt;
    return std::string(*data);
}

std::string Int32s(std::initializer_list<int32_t> values) {
    std::string out;
    for (const int32_t v : values)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF));
    return out;
}

std::string Joined(const TLines& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\r\n" : "") + lines[i];
    return text;
}

// Puts text with a payload of our own making on the clipboard, as another
// program (or a damaged copy) would: plain length, mode and the fold tag.
void PutWithFoldTag(const std::string& text, const std::string& foldTag, std::optional<int32_t> foldTagLength = {}) {
    TVorClipboardStream stream;
    stream.SetInternalText(text);
    stream.SetSelectionMode(smNormal);
    std::string payload = stream.GetMemory();
    payload += std::string("\x04\x00", 2);
    payload += Int32s({foldTagLength.value_or(static_cast<int32_t>(foldTag.size()))});
    payload += foldTag;
    TVorClipboard clipboard;
    clipboard.Open();
    clipboard.SetAsText(text);
    clipboard.AddFormat(TVorClipboardStream::ClipboardFormatId(), payload);
    clipboard.Close();
}

class EditClipboardFolds : public ::testing::Test {
protected:
    void SetUp() override {
        TVorClipboard().Clear();
        for (TCommandEdit* e : {&a_, &b_}) {
            SetOption(*e, eoTrimTrailingSpaces, false);
            SetOption(*e, eoAutoIndent, false);
            SetOption2(*e, eoFoldedCopyPaste, true);
        }
        a_.SetHighlighter(&pascalA_);
        b_.SetHighlighter(&pascalB_);
        SetText(a_, kSource);
    }
    void TearDown() override {
        a_.SetHighlighter(nullptr);
        b_.SetHighlighter(nullptr);
    }
    static void SetText(TCommandEdit& e, const TLines& lines) {
        SetLinesText(e, lines);
        TVorCustomHighlighter* h = e.GetHighlighter();
        h->SetCurrentLines(e.GetTextBuffer());
        h->ScanRanges();
        e.GetFoldedTextBuffer()->UnfoldAll();
    }
    // The caret stays at the start: a caret in hidden lines would unfold
    // them.
    static void Select(TCustomVorEdit& e, TPoint start, TPoint end, TVorSelectionMode mode = smNormal) {
        e.PlaceCaretAndSelection(e.LogicalToPhysicalPos(start), start, end, mode, false);
    }
    // What a shown editor does after the rescan that follows an edit.
    static void Recheck(TCustomVorEdit& e) {
        e.GetFoldedTextBuffer()->RecheckFoldsInRange(0, e.GetTextBuffer()->GetCount());
    }
    // The header lines (0-based) of the folds of an editor, with 'h' for a
    // hide, in text order.
    static std::vector<std::string> Folds(TCustomVorEdit& e) {
        std::vector<std::string> out;
        TVorEditFoldedView* view = e.GetFoldedTextBuffer();
        for (int32_t i = 0; i < e.GetTextBuffer()->GetCount(); ++i)
            for (int32_t n = 0; n < 3; ++n) {
                const TVorTextFoldAVLNode f = view->FoldOfNode(i, n);
                if (f.Node != nullptr) out.push_back(std::to_string(i) + (f.IsHide() ? "h" : ""));
            }
        return out;
    }

    TVorPasHighlighter pascalA_;
    TVorPasHighlighter pascalB_;
    TCommandEdit a_;
    TCommandEdit b_;
};

TEST_F(EditClipboardFolds, CopiedFoldsAreFoldedWherePasted) {
    TVorEditFoldedView* view = a_.GetFoldedTextBuffer();
    view->FoldLine(3, 0);  // the inner begin .. end
    view->FoldLine(9, 0);  // the begin .. end of B
    ASSERT_EQ(Folds(a_), (std::vector<std::string>{"3", "9"}));
    // Twelve lines and the line break after them: the caret lands after
    // the pasted folds, not inside them (which would unfold them).
    Select(a_, {1, 1}, {1, 13});
    a_.ProcessCommand(ecCopy);
    const std::optional<std::string> records = PayloadTag(VorClipTagFolds);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 2u * 32u);

    SetText(b_, {"// first", "// last"});
    b_.SetLogicalCaretXY({1, 2});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(b_).size(), 14u);
    EXPECT_EQ(LinesText(b_).back(), "// last");
    EXPECT_EQ(Folds(b_), (std::vector<std::string>{"4", "10"}));
    EXPECT_TRUE(b_.GetFoldedTextBuffer()->IsLineHidden(5));
    EXPECT_FALSE(b_.GetFoldedTextBuffer()->IsLineHidden(3));
    // Undo takes the text back.
    b_.Undo();
    EXPECT_EQ(LinesText(b_), (TLines{"// first", "// last"}));
}

TEST_F(EditClipboardFolds, FirstLineFoldsMoveWithThePasteColumn) {
    a_.GetFoldedTextBuffer()->FoldLine(8, 0);  // procedure B
    a_.GetFoldedTextBuffer()->FoldLine(9, 0);  // its begin, nested
    ASSERT_EQ(Folds(a_), (std::vector<std::string>{"8", "9"}));
    Select(a_, {1, 9}, {1, 13});
    a_.ProcessCommand(ecCopy);
    SetText(b_, {"implementation", "  "});
    b_.SetLogicalCaretXY({3, 2});
    b_.ProcessCommand(ecPaste);
    ASSERT_EQ(LinesText(b_)[1], "  procedure B;");
    EXPECT_EQ(Folds(b_), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(b_.GetFoldedTextBuffer()->GetViewedCount(), 3);
}

TEST_F(EditClipboardFolds, CopyStartingAtAnIndentedKeywordKeepsItsFold) {
    a_.GetFoldedTextBuffer()->FoldLine(3, 0);
    Select(a_, {3, 4}, {1, 7});  // from the b of "  begin" to the next line after "  end;"
    a_.ProcessCommand(ecCopy);
    ASSERT_EQ(TVorClipboard().AsText(), "begin\r\n    Y;\r\n  end;\r\n");
    SetText(b_, {""});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(Folds(b_), (std::vector<std::string>{"0"}));
}

TEST_F(EditClipboardFolds, CopyStartingInsideAKeywordLeavesItsFoldOut) {
    a_.GetFoldedTextBuffer()->FoldLine(3, 0);
    a_.GetFoldedTextBuffer()->FoldLine(9, 0);
    Select(a_, {4, 4}, {1, 13});  // from the e of "  begin"
    a_.ProcessCommand(ecCopy);
    SetText(b_, {"  b"});
    b_.SetLogicalCaretXY({4, 1});
    b_.ProcessCommand(ecPaste);
    ASSERT_EQ(LinesText(b_)[0], "  begin");
    // The inner block is not described; B's block is, with its own columns.
    EXPECT_EQ(Folds(b_), (std::vector<std::string>{"6"}));
}

TEST_F(EditClipboardFolds, BlockEndingAfterTheRangeIsNotCopied) {
    a_.GetFoldedTextBuffer()->FoldLine(1, 0);  // begin of A, ends on line 6
    Select(a_, {1, 2}, {2, 7});  // stops inside "end;"
    a_.ProcessCommand(ecCopy);
    EXPECT_FALSE(PayloadTag(VorClipTagFolds));
}

TEST_F(EditClipboardFolds, CutAndPasteInTheSameEditorKeepsTheFold) {
    a_.GetFoldedTextBuffer()->FoldLine(9, 0);
    Select(a_, {1, 9}, {1, 13});
    a_.ProcessCommand(ecCut);
    EXPECT_EQ(LinesText(a_).size(), 9u);
    // The fold of the deleted lines goes at the next recheck.
    Recheck(a_);
    EXPECT_TRUE(Folds(a_).empty());
    a_.SetLogicalCaretXY({1, 1});
    a_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(a_)[0], "procedure B;");
    EXPECT_EQ(Folds(a_), (std::vector<std::string>{"1"}));
}

TEST_F(EditClipboardFolds, NoFoldRecordsForAColumnBlockOrWithoutTheOption) {
    a_.GetFoldedTextBuffer()->FoldLine(3, 0);
    Select(a_, {1, 3}, {6, 7}, smColumn);
    a_.ProcessCommand(ecCopy);
    EXPECT_FALSE(PayloadTag(VorClipTagFolds));

    SetOption2(a_, eoFoldedCopyPaste, false);
    Select(a_, {1, 1}, {5, 7});
    a_.ProcessCommand(ecCopy);
    EXPECT_FALSE(PayloadTag(VorClipTagFolds));

    // A payload with folds pasted where the option is off: text only.
    SetOption2(a_, eoFoldedCopyPaste, true);
    a_.ProcessCommand(ecCopy);
    ASSERT_TRUE(PayloadTag(VorClipTagFolds));
    SetOption2(b_, eoFoldedCopyPaste, false);
    SetText(b_, {""});
    b_.ProcessCommand(ecPaste);
    EXPECT_EQ(LinesText(b_).size(), 7u);
    EXPECT_TRUE(Folds(b_).empty());
    // Pasted as a column block: text only.
    SetOption2(b_, eoFoldedCopyPaste, true);
    SetText(b_, {""});
    b_.ProcessCommand(611);
    EXPECT_TRUE(Folds(b_).empty());
}

TEST_F(EditClipboardFolds, PrimarySelectionCarriesTheFolds) {
    a_.GetFoldedTextBuffer()->FoldLine(3, 0);
    Select(a_, {1, 1}, {5, 7});
    const std::string payload = a_.AnswerPrimarySelectionRequest(TVorClipboardStream::ClipboardFormatId());
    TVorClipboardStream stream;
    stream.SetMemory(payload);
    const std::optional<std::string_view> folds = stream.GetTag(VorClipTagFolds);
    ASSERT_TRUE(folds);
    EXPECT_EQ(folds->size(), 32u);
    EXPECT_EQ(folds->substr(0, 4), Int32s({3}));
}

TEST_F(EditClipboardFolds, RecordsFromElsewhereFoldOnlyWhatMatches) {
    TLines copied(kSource.begin(), kSource.begin() + 7);
    const std::string text = Joined(copied);
    // What the copy itself writes, to build the other cases on.
    a_.GetFoldedTextBuffer()->FoldLine(3, 0);
    Select(a_, {1, 1}, {5, 7});
    a_.ProcessCommand(ecCopy);
    std::string good = *PayloadTag(VorClipTagFolds);
    ASSERT_EQ(good.size(), 32u);
    const int32_t lines = static_cast<int32_t>(static_cast<unsigned char>(good[28]));
    const std::string record = good;
    auto with = [&](size_t field, int32_t value) {
        std::string r = record;
        return r.replace(field * 4, 4, Int32s({value}));
    };

    struct TCase {
        const char* name;
        std::string folds;
        std::vector<std::string> expected;
    };
    const TCase cases[] = {
        {"the record as copied", record, {"3"}},
        {"a partial record after it is ignored", record + std::string(31, '\x01'), {"3"}},
        {"one byte short of a record", record.substr(0, 31), {}},
        {"empty", "", {}},
        {"another line count", with(7, lines + 1), {}},
        {"line count zero", with(7, 0), {}},
        {"keyword moved", with(1, 3), {}},
        {"keyword end differs", with(2, 8), {}},
        {"closing keyword differs", with(4, 3), {}},
        {"line beyond the text", with(0, 7), {}},
        {"line at the top of Int32", with(0, INT32_MAX), {}},
        {"negative line", with(0, -1), {}},
        {"lowest line", with(0, INT32_MIN), {}},
        {"keyword at the top of Int32", with(1, INT32_MAX), {}},
        {"keyword at the bottom of Int32", with(1, INT32_MIN), {}},
        {"fold type and end line are not compared", with(6, 77).replace(12, 4, Int32s({99})), {"3"}},
        {"the same record twice", record + record, {"3"}},
        {"many records of noise", std::string(32 * 500, '\xff'), {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutWithFoldTag(text, c.folds);
        SetText(b_, {""});
        EXPECT_NO_THROW(b_.ProcessCommand(ecPaste));
        EXPECT_EQ(LinesText(b_), copied);
        EXPECT_EQ(Folds(b_), c.expected);
    }
}

TEST_F(EditClipboardFolds, CorruptFoldTagRaisesBeforeTheTextChanges) {
    const std::string text = "begin\r\nend;";
    struct TCase {
        const char* name;
        std::string folds;
        int32_t length;
    };
    const TCase cases[] = {
        {"length runs past the end", std::string(32, '\0'), 33},
        {"length far past the end", std::string(8, '\0'), INT32_MAX},
        {"negative length", std::string(32, '\0'), -32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutWithFoldTag(text, c.folds, c.length);
        SetText(b_, {"keep"});
        b_.SetLogicalCaretXY({5, 1});
        try {
            b_.PasteFromClipboard();
            ADD_FAILURE() << "no error";
        } catch (const EVorEditError& e) {
            EXPECT_EQ(std::string(e.what()), VorClipboardCorrupt);
        }
        EXPECT_EQ(LinesText(b_), (TLines{"keep"}));
        EXPECT_EQ(b_.GetTextBuffer()->GetUndoList()->BlockCount(), 0);
        EXPECT_FALSE(b_.GetCanUndo());
        // The editor stays usable.
        b_.ProcessCommand(ecChar, "!");
        EXPECT_EQ(LinesText(b_), (TLines{"keep!"}));
    }
}

}  // namespace
}  // namespace vor::test
