// Folding the blocks of the JavaScript and HTML highlighters in the editor
// control: the fold commands hide the block's lines and unfolding shows them
// again, and neither changes the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "edit_test_support.h"
#include "highlight/languages/html_highlighter.h"
#include "highlight/languages/jscript_highlighter.h"

namespace vor::test {
namespace {

struct TLanguageFoldCase {
    const char* Name;
    std::function<std::unique_ptr<TVorCustomFoldHighlighter>()> Make;
    std::vector<std::string> Lines;
    // A caret (1-based x, y) inside a block, the 0-based line where that
    // block's fold opens and its index among the folds opening there, and
    // the 0-based lines it hides.
    TPoint Caret;
    int32_t FoldLine;
    int32_t FoldIndex;
    std::vector<int32_t> Hidden;
};

void PrintTo(const TLanguageFoldCase& c, std::ostream* os) { *os << c.Name; }

const TLanguageFoldCase kCases[] = {
    {"a JavaScript function folds from its word to its brace",
     [] { return std::make_unique<TVorJScriptHighlighter>(); },
     {"var a = 1;", "function f(x) {", "  if (x) {", "    return 2;", "  }", "  return 3;", "}", "a = f(a);"},
     TPoint{3, 6},
     1,
     1,  // the body's brace block inside the function's block
     {2, 3, 4, 5, 6}},
    {"an inner JavaScript brace block",
     [] { return std::make_unique<TVorJScriptHighlighter>(); },
     {"function f(x) {", "  if (x) {", "    return 2;", "  }", "}"},
     TPoint{5, 3},
     1,
     0,
     {2, 3}},
    {"an HTML tag",
     [] { return std::make_unique<TVorHTMLHighlighter>(); },
     {"<html>", "<body>", "<ul>", "<li>a<br></li>", "<li>b</li>", "</ul>", "</body>", "</html>"},
     TPoint{2, 4},
     2,
     0,
     {3, 4, 5}},
    {"an HTML comment",
     [] { return std::make_unique<TVorHTMLHighlighter>(); },
     {"<p>", "<!-- a", "b", "c -->", "</p>"},
     TPoint{1, 3},
     1,
     0,
     {2, 3}},
};

class EditLanguageFolds : public ::testing::TestWithParam<TLanguageFoldCase> {};

TEST_P(EditLanguageFolds, FoldAndUnfoldKeepTheText) {
    const TLanguageFoldCase& c = GetParam();
    std::unique_ptr<TVorCustomFoldHighlighter> h = c.Make();
    TVorEdit edit;
    SetLinesText(edit, c.Lines);
    edit.SetHighlighter(h.get());
    h->SetCurrentLines(edit.GetTextBuffer());
    h->ScanRanges();
    TVorEditFoldedView* view = edit.GetFoldedTextBuffer();
    ASSERT_NE(view, nullptr);
    const auto count = static_cast<int32_t>(c.Lines.size());

    edit.SetCaretXY(c.Caret);
    edit.ProcessCommand(EcFoldCurrent);
    EXPECT_TRUE(view->IsNodeFolded(c.FoldLine, c.FoldIndex));
    EXPECT_EQ(view->GetViewedCount(), count - static_cast<int32_t>(c.Hidden.size()));
    for (int32_t line = 0; line < count; ++line) {
        const bool hidden = std::find(c.Hidden.begin(), c.Hidden.end(), line) != c.Hidden.end();
        EXPECT_EQ(view->IsLineHidden(line), hidden) << "line " << line;
    }
    EXPECT_EQ(LinesText(edit), c.Lines);

    edit.ProcessCommand(EcUnFoldCurrent);
    EXPECT_FALSE(view->IsNodeFolded(c.FoldLine, c.FoldIndex));
    EXPECT_EQ(view->GetViewedCount(), count);
    EXPECT_EQ(LinesText(edit), c.Lines);

    // All folds at once, and back.
    edit.ProcessCommand(EcFoldLevel1);
    EXPECT_LT(view->GetViewedCount(), count);
    edit.ProcessCommand(EcFoldLevel0);
    EXPECT_EQ(view->GetViewedCount(), count);
    EXPECT_EQ(LinesText(edit), c.Lines);
    edit.SetHighlighter(nullptr);
}

// A JavaScript function is two fold levels, its word and its braces: level 2
// still folds an outermost function, level 3 only what lies in it.
TEST(EditLanguageFoldLevels, AJavaScriptFunctionIsTwoLevels) {
    const std::vector<std::string> lines{"function f(x) {", "  if (x) {", "    return 2;", "  }", "  return 3;", "}"};
    struct Case {
        decltype(EcFoldLevel1) Command;
        std::vector<int32_t> Hidden;
    };
    const Case cases[] = {{EcFoldLevel2, {1, 2, 3, 4, 5}}, {EcFoldLevel3, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command - EcFoldLevel1 + 1);
        TVorJScriptHighlighter h;
        TVorEdit edit;
        SetLinesText(edit, lines);
        edit.SetHighlighter(&h);
        h.SetCurrentLines(edit.GetTextBuffer());
        h.ScanRanges();
        edit.ProcessCommand(c.Command);
        TVorEditFoldedView* view = edit.GetFoldedTextBuffer();
        ASSERT_NE(view, nullptr);
        std::vector<int32_t> hidden;
        for (int32_t line = 0; line < static_cast<int32_t>(lines.size()); ++line)
            if (view->IsLineHidden(line)) hidden.push_back(line);
        EXPECT_EQ(hidden, c.Hidden);
        edit.SetHighlighter(nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EditLanguageFolds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TLanguageFoldCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace vor::test
