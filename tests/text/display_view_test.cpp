// The display view chain over the line store, with a fake token source in
// place of a highlighter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/editor_types.h"
#include "text/display_view.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

// Splits each line into tokens of at most `width` bytes; each token carries
// attribute `tokenAttr`, the line end `eolAttr`.
class TFakeTokenSource : public TVorHighlighterTokenSource {
public:
    // Neither the lines nor the attributes are owned, so they must outlive the source.
    TFakeTokenSource(TVorEditStringList& lines, int32_t width, TVorHighlighterAttributes* tokenAttr,
                     TVorHighlighterAttributes* eolAttr)
        : lines_(lines), width_(width), tokenAttr_(tokenAttr), eolAttr_(eolAttr) {}

    // The lines are fixed at construction, so the request to switch them has no effect.
    void SetCurrentLines(TVorEditStrings*) override {}
    void StartAtLine(int32_t lineIndex) override {
        // Every start is logged, which lets tests see which rows reached the source and in what
        // order.
        Started.push_back(lineIndex);
        line_ = lines_.LineView(lineIndex);
        pos_ = 0;
    }
    // Next adds the full width, so the position can pass the end: with \"abcde\" and width 2 it
    // goes 0, 2, 4, 6. An equality test would miss that.
    bool GetEol() override { return pos_ >= line_.size(); }
    void GetTokenRef(const char*& start, int32_t& length) override {
        start = line_.data() + pos_;
        // The subtraction is unsigned, so this may be called only while GetEol is false.
        length = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(width_), line_.size() - pos_));
    }
    TVorHighlighterAttributes* GetTokenAttribute() override { return tokenAttr_; }
    TVorHighlighterAttributes* GetEndOfLineAttribute() override { return eolAttr_; }
    void Next() override { pos_ += static_cast<size_t>(width_); }
    TColor GetDividerAtLine(int32_t lineIndex) override { return lineIndex == 1 ? 0x0000FF : clNone; }

    std::vector<int32_t> Started;

private:
    TVorEditStringList& lines_;
    int32_t width_;
    TVorHighlighterAttributes* tokenAttr_;
    TVorHighlighterAttributes* eolAttr_;
    std::string_view line_;
    size_t pos_ = 0;
};

// A copy of a delivered token that can be compared. hasText keeps a null text start apart from an
// empty text, and attributes are compared by address.
struct TToken {
    std::string text;
    bool hasText;
    TVorHighlighterAttributes* attr;
    friend bool operator==(const TToken&, const TToken&) = default;
};

class DisplayViewTest : public ::testing::Test {
protected:
    // The three lines cover a text longer than the token widths of 2 and 3, an empty line and a
    // short last line.
    void SetUp() override { lines.SetText("abcde\n\nxy"); }
    // Prepares a row and pulls tokens until false (at most `limit`).
    std::vector<TToken> Row(TVorDisplayView& view, int32_t line, int limit = 10) {
        // The outputs start at -1, so the checks below fail if the view leaves one unwritten.
        int32_t real = -1;
        int32_t start = -1;
        int32_t len = -1;
        view.SetHighlighterTokensLine(line, real, start, len);
        EXPECT_EQ(real, line);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(len, static_cast<int32_t>(lines.Strings(line).size()));
        std::vector<TToken> out;
        TVorViewToken t;
        // The limit is needed because a view with an end-of-line attribute repeats its empty token
        // and would never return false.
        while (limit-- > 0 && view.GetNextHighlighterToken(t)) {
            out.push_back({t.TextStart == nullptr ? std::string() : std::string(t.TextStart, static_cast<size_t>(t.ByteLength)),
                           t.TextStart != nullptr, t.Attr});
            // Clearing the token keeps values of the previous one from hiding a field that the
            // next call fails to set.
            t = TVorViewToken{};
        }
        return out;
    }
    TVorEditStringList lines;
    // Attributes are only passed along, never looked into: two distinct
    // addresses stand for them.
    char attrs[2] = {};
    TVorHighlighterAttributes* const wordAttr = reinterpret_cast<TVorHighlighterAttributes*>(&attrs[0]);
    TVorHighlighterAttributes* const eolAttr = reinterpret_cast<TVorHighlighterAttributes*>(&attrs[1]);
};

TEST_F(DisplayViewTest, WithoutHighlighterEachLineIsOneToken) {
    TVorDisplayView& view = *lines.GetDisplayView();
    view.InitHighlighterTokens(nullptr);
    EXPECT_EQ(Row(view, 0), (std::vector<TToken>{{"abcde", true, nullptr}}));
    // An empty line also yields exactly one token, not none. A painter can therefore rely on
    // getting one token for each row here.
    const std::vector<TToken> empty = Row(view, 1);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].text, "");
    view.FinishHighlighterTokens();
}

TEST_F(DisplayViewTest, HighlighterTokensEndWithTheEndOfLineToken) {
    TFakeTokenSource source(lines, 2, wordAttr, eolAttr);
    TVorDisplayView& view = *lines.GetDisplayView();
    view.InitHighlighterTokens(&source);
    // Width 2 cuts \"abcde\" into three tokens. The source is then at its end, and the remaining
    // two of the five pulls return the end-of-line token with a null text start.
    const std::vector<TToken> expected = {
        {"ab", true, wordAttr}, {"cd", true, wordAttr}, {"e", true, wordAttr}, {"", false, eolAttr}, {"", false, eolAttr}};
    EXPECT_EQ(Row(view, 0, 5), expected);  // the empty token repeats
    EXPECT_EQ(Row(view, 1, 3), (std::vector<TToken>{{"", false, eolAttr}, {"", false, eolAttr}, {"", false, eolAttr}}));
    // One start for each prepared row: pulling tokens, even past the end, does not start the line
    // again.
    EXPECT_EQ(source.Started, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(view.GetDrawDividerInfo(), 0x0000FFu);
    Row(view, 2, 1);
    EXPECT_EQ(view.GetDrawDividerInfo(), clNone);
    view.FinishHighlighterTokens();
}

TEST_F(DisplayViewTest, WithoutEndOfLineAttributeTheEmptyTokenEndsTheLine) {
    TFakeTokenSource source(lines, 10, wordAttr, nullptr);
    TVorDisplayView& view = *lines.GetDisplayView();
    view.InitHighlighterTokens(&source);
    // Width 10 takes \"xy\" as one token. Row returns after it although its limit of 10 is not
    // used up, so the view itself ended the line.
    EXPECT_EQ(Row(view, 2), (std::vector<TToken>{{"xy", true, wordAttr}}));
    TVorViewToken t;
    // A leftover length shows that the failing call clears the token instead of leaving it as it
    // was.
    t.ByteLength = 7;
    EXPECT_FALSE(view.GetNextHighlighterToken(t));
    EXPECT_EQ(t.TextStart, nullptr);
    EXPECT_EQ(t.ByteLength, 0);
    view.FinishHighlighterTokens();
}

TEST_F(DisplayViewTest, NothingIsDeliveredOutsideTokenDelivery) {
    TVorDisplayView& view = *lines.GetDisplayView();
    EXPECT_EQ(view.GetDrawDividerInfo(), clNone);
    int32_t real = 0, start = 0, len = 0;
    // Preparing a row before InitHighlighterTokens is allowed, but it opens no token delivery.
    view.SetHighlighterTokensLine(0, real, start, len);
    TVorViewToken t;
    EXPECT_FALSE(view.GetNextHighlighterToken(t));
    TFakeTokenSource source(lines, 2, wordAttr, eolAttr);
    view.InitHighlighterTokens(&source);
    // Finishing at once leaves a source that was handed over but never used. The empty Started log
    // at the end proves that neither call nor the later row touched it.
    view.FinishHighlighterTokens();
    view.SetHighlighterTokensLine(0, real, start, len);
    EXPECT_FALSE(view.GetNextHighlighterToken(t));
    EXPECT_EQ(view.GetDrawDividerInfo(), clNone);
    EXPECT_TRUE(source.Started.empty());
}

TEST_F(DisplayViewTest, BottomViewMapsLinesToThemselves) {
    TVorDisplayView& view = *lines.GetDisplayView();
    EXPECT_EQ(view.GetLinesCount(), 3);
    // One text line gives a range whose first and last view line are the same.
    EXPECT_EQ(view.TextToViewIndex(2), (TVorLineRange{2, 2}));
    EXPECT_EQ(view.ViewToTextIndex(1), 1);
    TVorLineRange range;
    EXPECT_EQ(view.ViewToTextIndexEx(2, range), 2);
    EXPECT_EQ(range, (TVorLineRange{2, 2}));
}

// A view in the middle of the chain that passes everything down, as the base
// does, and counts the calls it saw.
class TCountingView : public TVorDisplayViewEx {
public:
    int Inits = 0;
    void InitHighlighterTokens(TVorHighlighterTokenSource* h) override {
        ++Inits;
        // The base call hands the source on to the lower view. Without it the counter would rise,
        // but the views below would get no source.
        TVorDisplayViewEx::InitHighlighterTokens(h);
    }
};

TEST_F(DisplayViewTest, UpperViewsPassCallsDownAndKeepTheirOwnState) {
    TFakeTokenSource source(lines, 3, wordAttr, eolAttr);
    TCountingView top;
    // The view has to be linked before tokens are initialised, because the call travels down this
    // chain.
    top.SetLowerView(lines.GetDisplayView());
    top.InitHighlighterTokens(&source);
    EXPECT_EQ(top.Inits, 1);
    EXPECT_TRUE(top.TokensActive());
    EXPECT_EQ(top.CurrentHighlighter(), &source);
    EXPECT_EQ(top.InitializedLine(), -1);
    EXPECT_EQ(Row(top, 0, 3), (std::vector<TToken>{{"abc", true, wordAttr}, {"de", true, wordAttr}, {"", false, eolAttr}}));
    EXPECT_EQ(top.GetLinesCount(), 3);
    EXPECT_EQ(top.TextToViewIndex(1), (TVorLineRange{1, 1}));
    top.FinishHighlighterTokens();
    EXPECT_FALSE(top.TokensActive());
    // The source pointer is dropped on finish, so the view does not hold on to a source that may
    // be gone afterwards.
    EXPECT_EQ(top.CurrentHighlighter(), nullptr);

    // A view with nothing below it answers queries with empty results, but mapping an index has no
    // sensible empty answer and throws.
    TVorDisplayView alone;
    TVorViewToken t;
    EXPECT_FALSE(alone.GetNextHighlighterToken(t));
    EXPECT_EQ(alone.GetLinesCount(), 0);
    EXPECT_EQ(alone.GetDrawDividerInfo(), clNone);
    EXPECT_THROW(alone.TextToViewIndex(0), EVorEditError);
    EXPECT_THROW(alone.ViewToTextIndex(0), EVorEditError);
}

}  // namespace
}  // namespace vor
