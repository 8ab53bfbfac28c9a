// Binary fold records: describing the folds of a range and folding the
// described blocks again elsewhere, and records that do not fit the text.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "tests/display/fold_test_support.h"

namespace vor {
namespace {

using test::TFoldTestEdit;

const char* const kProc =
    "procedure A;\n"       // +0
    "begin\n"              // +1
    "  if X then\n"        // +2
    "  begin\n"            // +3
    "    Y;\n"             // +4
    "  end;\n"             // +5
    "end;\n";              // +6

// unit header, two copies of the procedure (one indented on its first line), end.
std::string Source() {
    return std::string("unit U;\ninterface\nimplementation\n") + kProc + "\n" + "xx " + kProc + "end.";
}
constexpr int32_t kFirst = 3;    // first copy's header index
constexpr int32_t kSecond = 11;  // second copy's header index

std::vector<int32_t> Records(const std::string& d) {
    std::vector<int32_t> out(d.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(d[i * 4 + static_cast<size_t>(b)]);
        out[i] = static_cast<int32_t>(v);
    }
    return out;
}

std::string Pack(const std::vector<int32_t>& r) {
    std::string out;
    for (int32_t v : r)
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> s) & 0xFF));
    return out;
}

TEST(FoldDescription, DescribesAFoldedProcedureAndItsNestedBlock) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    v.FoldLine(kFirst + 3, 0);  // the inner begin
    v.FoldLine(kFirst, 0);
    const std::string d = v.GetFoldDescription(kFirst, 1, kFirst + 6, -1, false);
    ASSERT_EQ(d.size(), 64u);
    const std::vector<int32_t> r = Records(d);
    EXPECT_EQ(std::vector<int32_t>(r.begin(), r.begin() + 4), (std::vector<int32_t>{0, 0, 9, 6}));
    EXPECT_EQ(r[7], 6);
    EXPECT_EQ(std::vector<int32_t>(r.begin() + 8, r.begin() + 12), (std::vector<int32_t>{3, 2, 7, 5}));
    EXPECT_EQ(r[15], 2);
}

TEST(FoldDescription, PastedTextGetsItsFoldsBackAtTheColumn) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    v.FoldLine(kFirst + 3, 0);
    v.FoldLine(kFirst, 0);
    const std::string d = v.GetFoldDescription(kFirst, 1, kFirst + 6, -1, false);
    v.ApplyFoldDescription(kSecond, 4, -1, -1, d.data(), d.size(), false);
    EXPECT_TRUE(v.IsNodeFolded(kSecond, 0));
    EXPECT_TRUE(v.IsNodeFolded(kSecond + 3, 0));
    // At the wrong column the header's fold does not fit; the nested one,
    // on a later line, still does.
    TFoldTestEdit g;
    g.SetSource(Source());
    g.View().ApplyFoldDescription(kSecond, 1, -1, -1, d.data(), d.size(), false);
    EXPECT_FALSE(g.View().IsNodeFolded(kSecond, 0));
    EXPECT_TRUE(g.View().IsNodeFolded(kSecond + 3, 0));
}

TEST(FoldDescription, RangeStartingAfterTheKeywordLeavesTheHeaderFoldOut) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    v.FoldLine(kSecond + 3, 0);
    v.FoldLine(kSecond, 0);
    const std::vector<int32_t> r = Records(v.GetFoldDescription(kSecond, 6, kSecond + 6, -1, false));
    ASSERT_EQ(r.size(), 8u);  // only the nested fold, with absolute columns
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], 2);
}

TEST(FoldDescription, RangeStartingAtTheKeywordKeepsTheHeaderFold) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    v.FoldLine(kSecond + 3, 0);
    v.FoldLine(kSecond, 0);
    // "xx procedure A;": the keyword starts at byte column 4.
    const std::vector<int32_t> r = Records(v.GetFoldDescription(kSecond, 4, kSecond + 6, -1, false));
    ASSERT_EQ(r.size(), 16u);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 0);  // relative to the range's first byte
    EXPECT_EQ(r[2], 9);
    EXPECT_EQ(r[8], 3);
    EXPECT_EQ(r[9], 2);  // later lines keep their own columns
    // One byte later the keyword is cut: its fold stays out.
    EXPECT_EQ(Records(v.GetFoldDescription(kSecond, 5, kSecond + 6, -1, false)).size(), 8u);
}

TEST(FoldDescription, BlocksEndingOutsideTheRangeAreNotDescribed) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    v.FoldLine(kFirst, 0);
    EXPECT_TRUE(v.GetFoldDescription(kFirst, 1, kFirst + 5, -1, false).empty());
    EXPECT_TRUE(v.GetFoldDescription(kFirst, 1, kFirst + 6, 2, false).empty());  // before "end;" ends
    EXPECT_EQ(v.GetFoldDescription(kFirst, 1, kFirst + 6, 4, false).size(), 32u);
}

TEST(FoldDescription, RecordsThatDoNotFitTheTextFoldNothing) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    v.FoldLine(kFirst, 0);
    const std::vector<int32_t> good = Records(v.GetFoldDescription(kFirst, 1, kFirst + 6, -1, false));
    v.UnfoldAll();
    struct Case {
        const char* name;
        int field;
        int32_t value;
    };
    const Case cases[] = {
        {"line count one short", 7, 5},      {"line count one more (no hide here)", 7, 7},
        {"keyword moved", 1, 1},             {"keyword end", 2, 8},
        {"closing keyword", 4, 1},           {"line beyond the text", 0, 1000},
        {"line before the range", 0, -1},    {"huge line", 0, INT32_MAX},
        {"huge column", 1, INT32_MAX},       {"negative column", 1, INT32_MIN},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> r = good;
        r[static_cast<size_t>(c.field)] = c.value;
        const std::string d = Pack(r);
        v.ApplyFoldDescription(kFirst, 1, -1, -1, d.data(), d.size(), false);
        EXPECT_EQ(v.GetViewedCount(), e.GetTextBuffer()->GetCount()) << c.name;
    }
    // A trailing partial record is ignored; the whole one before it applies.
    const std::string d = Pack(good) + std::string("\x01\x02\x03", 3);
    v.ApplyFoldDescription(kFirst, 1, -1, -1, d.data(), d.size(), false);
    EXPECT_TRUE(v.IsNodeFolded(kFirst, 0));
}

TEST(FoldDescription, EmptyOrRandomDataNeverChangesTheText) {
    TFoldTestEdit e;
    e.SetSource(Source());
    TVorEditFoldedView& v = e.View();
    const std::vector<std::string> before = e.Text();
    v.ApplyFoldDescription(0, 1, -1, -1, nullptr, 0, false);
    EXPECT_EQ(v.GetViewedCount(), e.GetTextBuffer()->GetCount());
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) {
        std::string d(static_cast<size_t>(rng() % 200), '\0');
        for (char& c : d) c = static_cast<char>(rng() % 256);
        if (i % 3 == 0)  // small numbers, closer to real records
            for (size_t k = 0; k + 4 <= d.size(); k += 4) d[k] = static_cast<char>(rng() % 12), d[k + 1] = d[k + 2] = d[k + 3] = 0;
        v.ApplyFoldDescription(static_cast<int32_t>(rng() % 20), static_cast<int32_t>(rng() % 5), -1, -1, d.data(),
                               d.size(), false);
        ASSERT_EQ(test::CheckFoldTree(v.FoldTree()), "");
    }
    EXPECT_EQ(e.Text(), before);
}

TEST(FoldDescription, WithoutHighlighterNothingIsDescribed) {
    TFoldTestEdit e(false);
    e.SetSource(Source());
    EXPECT_TRUE(e.View().GetFoldDescription(0, 1, -1, -1, false).empty());
}

}  // namespace
}  // namespace vor
