// The fold-state text: number codings, the check character, compression,
// sections written and read back, and texts from outside that are damaged.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <time.h>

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

// Writes the fold state of `a` and reads it into a fresh editor with the
// same source; the folds there must be those of `a`.
void ExpectRoundTrip(TFoldTestEdit& a, const std::string& source, const std::string& what) {
    const std::string text = a.View().GetFoldDescription(0, 1, -1, -1, true);
    TFoldTestEdit b;
    b.SetSource(source);
    b.View().ApplyFoldDescription(0, 1, -1, -1, text.data(), text.size(), true);
    EXPECT_EQ(Folds(b.View()), Folds(a.View())) << what << "\ntext " << text;
}

TEST(FoldExport, AFoldAndAHideOnOneHeaderLineBothReadBack) {
    const std::string source = "program P;\nbegin\n  begin begin\nx;\n  end end;\nend.";
    TFoldTestEdit a;
    a.SetSource(source);
    a.View().FoldLine(2, 0, 1, false, 1);
    a.View().FoldLine(2, 1, 1, false, 0);
    ASSERT_EQ(Folds(a.View()).size(), 2u);
    ExpectRoundTrip(a, source, "fold and hide on line 3");
}

// Random Pascal in which lines hold several openers and closers, so that
// folds and hides share header lines and nest on one line.
std::string RandomNestedPascal(std::mt19937& rng) {
    std::vector<std::string> tokens;
    int depth = 0;
    std::vector<const char*> closers;
    const int steps = 20 + static_cast<int>(rng() % 60);
    for (int k = 0; k < steps; ++k) {
        const uint32_t pick = rng() % 10;
        if (pick < 4 && depth < 8) {
            const bool repeatBlock = rng() % 3 == 0;
            tokens.emplace_back(repeatBlock ? "repeat" : "begin");
            closers.push_back(repeatBlock ? "until x;" : "end;");
            ++depth;
        } else if (pick < 7 && depth > 0) {
            tokens.emplace_back(closers.back());
            closers.pop_back();
            --depth;
        } else {
            tokens.emplace_back("x;");
        }
    }
    while (!closers.empty()) {
        tokens.emplace_back(closers.back());
        closers.pop_back();
    }
    std::string text = "program P;\nbegin\n";
    std::string line;
    for (const std::string& t : tokens) {
        if (!line.empty()) line += ' ';
        line += t;
        if (rng() % 3 == 0) {
            text += line + "\n";
            line.clear();
        }
    }
    if (!line.empty()) text += line + "\n";
    return text + "end.";
}

TEST(FoldExport, RandomFoldsAndHidesReadBack) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        const std::string source = RandomNestedPascal(rng);
        TFoldTestEdit a;
        a.SetSource(source);
        TVorEditFoldedView& v = a.View();
        const int32_t count = a.GetTextBuffer()->GetCount();
        const int folds = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < folds; ++k) {
            const int32_t index = static_cast<int32_t>(rng() % static_cast<uint32_t>(count));
            const int32_t nodes = v.FoldProvider().OpenNodeCount(index, 0);
            if (nodes == 0) continue;
            v.FoldLine(index, static_cast<int32_t>(rng() % static_cast<uint32_t>(nodes)), 1, false,
                       static_cast<int32_t>(rng() % 2));
        }
        ExpectRoundTrip(a, source, "seed " + std::to_string(seed) + "\n" + source);
        if (HasFailure()) break;
    }
}

// A section of fold type 0 read back node by node: the answers of the
// reader for the nodes given.
struct TNodeAsk {
    int32_t Column, Line, Length;
};

std::vector<int32_t> ReadSection(const std::string& section, const std::vector<TNodeAsk>& nodes) {
    TVorEditFoldExportStream description(section);
    TVorEditFoldExportCoder reader(description);
    std::vector<int32_t> answers;
    for (const TNodeAsk& n : nodes) answers.push_back(reader.ReadFoldNode(n.Column, n.Line, n.Length));
    return answers;
}

TEST(FoldExport, GroupSumsAreChecked) {
    constexpr int32_t kOpen = TVorEditFoldExportCoder::kOpen;
    constexpr int32_t kFolded = TVorEditFoldExportCoder::kFolded;
    constexpr int32_t kUnusable = TVorEditFoldExportCoder::kUnusable;
    // Two groups (the third node lies more than 2500 lines after the first):
    // the first group's sum stands after " p".
    TVorEditFoldExportCoder twoGroups(0);
    twoGroups.AddFoldNode(2, 0, 3, kFolded);
    twoGroups.AddFoldNode(4, 10, 5, kFolded);
    twoGroups.AddFoldNode(6, 3000, 7, kFolded);
    const std::string p = twoGroups.CloseSection();
    const std::vector<TNodeAsk> pNodes = {{2, 0, 3}, {4, 10, 5}, {6, 3000, 7}};
    // One group whose runs sum to more than 10: the " P" trailer holds the
    // sum, the last covered line after the first node's and its column.
    TVorEditFoldExportCoder trailer(0);
    trailer.AddFoldNode(2, 0, 3, kFolded);
    trailer.AddFoldNode(4, 10, 11, kFolded);
    const std::string bigP = trailer.CloseSection();
    const std::vector<TNodeAsk> bigPNodes = {{2, 0, 3}, {4, 10, 11}, {8, 20, 1}};

    const size_t pAt = p.find(" p");
    ASSERT_NE(pAt, std::string::npos) << p;
    ASSERT_EQ(p.substr(pAt, 3), " p5");
    const size_t bigPAt = bigP.find(" P");
    ASSERT_NE(bigPAt, std::string::npos) << bigP;
    ASSERT_EQ(bigP.substr(bigPAt), " PBA4");  // sum 11, line 10 after line 0, column 4

    struct Case {
        const char* name;
        std::string section;
        const std::vector<TNodeAsk>* nodes;
        std::vector<int32_t> answers;
    };
    auto edited = [](std::string text, size_t at, char c) {
        text[at] = c;
        return text;
    };
    const Case cases[] = {
        {"two groups as written", p, &pNodes, {kFolded, kFolded, kFolded}},
        {"wrong sum after p", edited(p, pAt + 2, '6'), &pNodes, {kFolded, kFolded, kUnusable}},
        {"trailer as written", bigP, &bigPNodes, {kFolded, kFolded, kOpen}},
        {"wrong sum in the trailer", edited(bigP, bigPAt + 2, 'C'), &bigPNodes, {kFolded, kFolded, kUnusable}},
        {"wrong line in the trailer", edited(bigP, bigPAt + 3, '9'), &bigPNodes, {kFolded, kFolded, kUnusable}},
        {"wrong column in the trailer", edited(bigP, bigPAt + 4, '5'), &bigPNodes, {kFolded, kFolded, kUnusable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadSection(c.section, *c.nodes), c.answers) << c.section;
    }
}

// Sections that expand to millions ("[" doubling what came before) build no
// reader per section and search none for every node: the reading ends fast
// and within a memory bound.
extern "C" size_t __sanitizer_get_heap_size() __attribute__((weak));

int64_t HeapBytes() {
    if (__sanitizer_get_heap_size != nullptr) return static_cast<int64_t>(__sanitizer_get_heap_size());
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

double CpuSeconds() {
    struct timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST(FoldExport, SectionsBeyondTheNodesAreRefusedQuickly) {
    const std::string source = bench::GeneratePascalSource(100000);
    TFoldTestEdit b;
    b.SetSource(source);
    ASSERT_GT(b.GetTextBuffer()->GetCount(), 1000);
    // " T0" doubled 22 times: 12.6 MB of sections of fold type 0.
    std::string packed = " T0";
    int64_t size = 3;
    for (int i = 0; i < 22; ++i) {
        packed += "[" + Num(size) + Num(size);
        size *= 2;
    }
    TVorEditFoldExportStream expanded(packed);
    expanded.Expand();
    ASSERT_EQ(expanded.Length(), size);
    packed += FoldExportCheckChar(expanded.Text());
    EXPECT_LT(packed.size(), 250u);

    const int64_t heapBefore = HeapBytes();
    const double cpuBefore = CpuSeconds();
    b.View().ApplyFoldDescription(0, 1, -1, -1, packed.data(), packed.size(), true);
    // Reading the sections once takes about a second under the sanitizers;
    // searching the nodes for each of them would take many minutes. The
    // bound lies far from both, so that neither a slow machine nor another
    // compiler's instrumentation makes it fail by chance.
    EXPECT_LT(CpuSeconds() - cpuBefore, 20.0);
    EXPECT_LT(HeapBytes() - heapBefore, int64_t{400} << 20);
    EXPECT_TRUE(Folds(b.View()).empty());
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
