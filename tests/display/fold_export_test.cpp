// The fold-state text: number codings, the check character, compression,
// sections written and read back, and texts from outside that are damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/highlight/pascal_source_gen.h"
#include "display/fold/fold_export.h"
#include "tests/display/fold_test_support.h"

namespace vor {
namespace {

using test::TFoldTestEdit;

std::string Num(int64_t n) {
    TVorEditFoldExportStream s;
    s.AppendNumber(n);
    return s.Text();
}

TEST(FoldExport, NumbersAndBase43) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {80, "^"}, {81, "{0"}, {424, "_#"}, {425, "#0"}, {468, "#i0"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(Num(n), text) << n;
        TVorEditFoldExportStream s(text);
        EXPECT_EQ(s.ReadNum(), n) << text;
        EXPECT_TRUE(s.AtEnd());
    }
    for (int64_t n : {0LL, 1LL, 42LL, 43LL, 1849LL, 99999LL, 2147483647LL}) {
        TVorEditFoldExportStream s;
        s.AppendBase43(n);
        s.AppendNumber(n);
        EXPECT_EQ(s.ReadBase43(), n);
        EXPECT_EQ(s.ReadNum(), n);
        EXPECT_EQ(s.ReadNum(), -1);  // at the end
        EXPECT_EQ(s.ReadBase43(), -1);
    }
    // Beyond Int32, or outside the alphabet: -1.
    TVorEditFoldExportStream big("zzzzzzzzzzzz0");
    EXPECT_EQ(big.ReadBase43(), -1);
    TVorEditFoldExportStream bad(" 5");
    EXPECT_EQ(bad.ReadNum(), -1);
}

TEST(FoldExport, CheckCharacterDetectsDamage) {
    TVorEditFoldExportStream empty;
    EXPECT_TRUE(empty.CheckCharValid());
    TVorEditFoldExportStream s(" T1 h0a3");
    s.AppendCheckChar();
    std::string damaged = s.Text();
    EXPECT_TRUE(s.CheckCharValid());
    EXPECT_EQ(s.Text(), " T1 h0a3");
    damaged[4] = 'X';
    TVorEditFoldExportStream d(damaged);
    EXPECT_FALSE(d.CheckCharValid());
}

TEST(FoldExport, CompressAndExpandGiveTheTextBack) {
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        std::string text;
        const size_t len = rng() % 400;
        const std::string alphabet(kFoldExportChars.substr(0, 3 + rng() % 20));
        for (size_t k = 0; k < len; ++k) text += (rng() % 3 == 0) ? " p" : std::string(1, alphabet[rng() % alphabet.size()]);
        TVorEditFoldExportStream s(text);
        s.Compress();
        EXPECT_LE(s.Length(), static_cast<int32_t>(text.size()));
        s.Expand();
        ASSERT_EQ(s.Text(), text) << i;
    }
    TVorEditFoldExportStream rep(std::string(3000, 'a') + "bcd" + std::string(3000, 'a'));
    rep.Compress();
    EXPECT_LT(rep.Length(), 100);
}

TEST(FoldExport, MalformedBackReferencesAreFormatErrors) {
    const char* const cases[] = {"abc[23", "abc]2", "ab]3", "[00", "a[1", "abcd[#zzzzzzzzz0#zzzzz0"};
    for (const char* text : cases) {
        TVorEditFoldExportStream s(text);
        EXPECT_THROW(s.Expand(), EVorEditError) << text;
    }
    // Doubling again and again stops at the size limit.
    std::string bomb = "abcd";
    for (int i = 0; i < 40; ++i) bomb += "[" + Num(static_cast<int64_t>(4) << std::min(i, 30)) + Num(static_cast<int64_t>(4) << std::min(i, 30));
    TVorEditFoldExportStream b(bomb);
    EXPECT_THROW(b.Expand(), EVorEditError);
}

// (header, index in line, shown lines, own lines) of the highlighter's folds.
std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Folds(TVorEditFoldedView& v) {
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
    TVorTextFoldAVLNodeNestedIterator it(v.FoldTree().FirstFold());
    for (TVorTextFoldAVLNode f = it.Current(); f.Node != nullptr; f = it.Next())
        out.emplace_back(f.HeaderLine(), f.IndexInLine(), f.ShownLines(), f.OwnLineCount());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FoldExport, WrittenFoldStateReadsBackToTheSameFolds) {
    const std::string source = bench::GeneratePascalSource(6000);
    for (uint32_t seed = 1; seed <= 18; ++seed) {
        std::mt19937 rng(seed);
        TFoldTestEdit a;
        a.SetSource(source);
        TVorEditFoldedView& v = a.View();
        const int32_t count = a.GetTextBuffer()->GetCount();
        const int mode = static_cast<int>(seed % 3);  // folded only, hidden only, mixed
        // Many folds of one type (every level-0 block), some turned into hides,
        // then a few more at random.
        if (seed % 2 == 0) {
            v.FoldToLevel(static_cast<int32_t>(rng() % 3));
            if (mode != 0)
                for (int32_t index = 0; index < count; ++index)
                    if (v.IsNodeFolded(index, 0) && (mode == 1 || rng() % 3 == 0)) v.FoldLine(index, 0, 1, false, 0);
        }
        const int folds = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < folds; ++k) {
            const int32_t index = static_cast<int32_t>(rng() % static_cast<uint32_t>(count));
            const int32_t nodes = v.FoldProvider().OpenNodeCount(index, 0);
            if (nodes == 0) continue;
            const int32_t shown = mode == 0 ? 1 : mode == 1 ? 0 : static_cast<int32_t>(rng() % 2);
            v.FoldLine(index, static_cast<int32_t>(rng() % static_cast<uint32_t>(nodes)), 1, true, shown);
        }
        const std::string text = v.GetFoldDescription(0, 1, -1, -1, true);
        for (char c : text) ASSERT_TRUE(c == ' ' || c == '[' || c == ']' || FoldExportCharPos(c) >= 0) << text;
        TFoldTestEdit b;
        b.SetSource(source);
        b.View().ApplyFoldDescription(0, 1, -1, -1, text.data(), text.size(), true);
        EXPECT_EQ(Folds(b.View()), Folds(v)) << "seed " << seed << " text " << text;
    }
}

TEST(FoldExport, EmptyStateAndDamagedTexts) {
    const std::string source = bench::GeneratePascalSource(3000);
    TFoldTestEdit a;
    a.SetSource(source);
    EXPECT_EQ(a.View().GetFoldDescription(0, 1, -1, -1, true), "");
    a.View().FoldToLevel(1);
    const std::string good = a.View().GetFoldDescription(0, 1, -1, -1, true);
    ASSERT_FALSE(good.empty());
    const std::vector<std::string> before = a.Text();
    std::mt19937 rng(9);
    const std::string extra = " TpPhH[]#{0z";
    for (int i = 0; i < 400; ++i) {
        std::string t = good;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < edits && !t.empty(); ++k) {
            const size_t at = rng() % t.size();
            switch (rng() % 3) {
                case 0: t[at] = extra[rng() % extra.size()]; break;
                case 1: t.erase(at, 1 + rng() % 3); break;
                default: t.insert(at, 1, extra[rng() % extra.size()]); break;
            }
        }
        TFoldTestEdit b;
        b.SetSource(source);
        try {
            b.View().ApplyFoldDescription(0, 1, -1, -1, t.data(), t.size(), true);
        } catch (const EVorEditError& err) {
            EXPECT_STREQ(err.what(), "fold format error");
        }
        ASSERT_EQ(test::CheckFoldTree(b.View().FoldTree()), "");
        ASSERT_EQ(b.Text(), before);
    }
}

}  // namespace
}  // namespace vor
