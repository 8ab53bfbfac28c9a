/*
 * Runs small unified and context diffs through the diff highlighter and compares tokens, line
 * kinds and fold blocks. What a line means depends on the lines before it, so a text is first
 * loaded and scanned as a whole by TDiffText, and each line is then read again from the state
 * stored for it. DiffFixture does this for the table of cases, while the folding tests turn the
 * fold nodes into short strings with FoldNodes and compare those. The last test fixes the
 * attribute defaults.
 */
#include "highlight/languages/diff_highlighter.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "highlight/languages/register_languages.h"
#include "tests/languages/language_test_support.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TLanguageCase;

// Nine kinds of line content come as a pair, one kind for the marker at the line's head and one
// for the rest: "-old" gives RmM for "-" and Rm for "old". Tx, Lb and Sep have no partner. A line
// with nothing after its marker, such as a lone "+" in a context diff, yields the marker token
// alone.
constexpr int32_t Tx = dftkText, Lb = dftkLineBreak, OfM = dftkOrigFileMarker, NfM = dftkNewFileMarker,
                  Of = dftkOrigFile, Nf = dftkNewFile, Sep = dftkChunkSeparator, MxM = dftkChunkMixedMarker,
                  OlM = dftkChunkOldMarker, NwM = dftkChunkNewMarker, Mx = dftkChunkMixed, Ol = dftkChunkOld,
                  Nw = dftkChunkNew, RmM = dftkRemovedMarker, AdM = dftkAddedMarker, ChM = dftkChangedMarker,
                  CxM = dftkContextMarker, Rm = dftkRemoved, Ad = dftkAdded, Ch = dftkChanged, Cx = dftkContext;
// Marker and rest share one attribute, so the 21 kinds come down to 12 names and only the kind
// tells the two halves of a line apart. The fixture looks names up with at(), which throws for a
// kind without an entry, so a new kind needs a row here before a case can use it.
const std::map<int32_t, std::string> kKindAttribute = {
    {Tx, "Unknown word"}, {Lb, "Space"}, {OfM, "Diff Original File"}, {NfM, "Diff New File"},
    {Of, "Diff Original File"}, {Nf, "Diff New File"}, {Sep, "Diff Chunk Marker"},
    {MxM, "Diff Chunk Line Counts"}, {OlM, "Diff Chunk Original Line Count"}, {NwM, "Diff Chunk New Line Count"},
    {Mx, "Diff Chunk Line Counts"}, {Ol, "Diff Chunk Original Line Count"}, {Nw, "Diff Chunk New Line Count"},
    {RmM, "Diff Removed Line"}, {AdM, "Diff Added line"}, {ChM, "Diff Changed Line"}, {CxM, "Diff Context Line"},
    {Rm, "Diff Removed Line"}, {Ad, "Diff Added line"}, {Ch, "Diff Changed Line"}, {Cx, "Diff Context Line"}};

// Every case starts outside a diff; a case about a state inside one leads
// into it with its first lines.
const TLanguageCase kCases[] = {
    {"empty line", {""}, dflkPlain, {{}}, {dflkPlain}},
    {"an empty line keeps the line kind", {"@@ -1 +1 @@", ""}, dflkPlain,
     {{{"@@", MxM}, {" -1 +1 @@", Mx}}, {}}, {dflkUnifiedChunk, dflkUnifiedChunk}},
    {"unified diff",
     {"--- a/f.c", "+++ b/f.c", "@@ -1,2 +1,2 @@", " same", "-old", "+new", "Only in x", "\\ No newline"},
     dflkPlain,
     {{{"---", OfM}, {" a/f.c", Of}},
      {{"+++", NfM}, {" b/f.c", Nf}},
      {{"@@", MxM}, {" -1,2 +1,2 @@", Mx}},
      {{" ", CxM}, {"same", Cx}},
      {{"-", RmM}, {"old", Rm}},
      {{"+", AdM}, {"new", Ad}},
      {{"Only in x", Tx}},
      {{"\\ No newline", Tx}}},
     {dflkUnifiedOldFile, dflkUnifiedNewFile, dflkUnifiedChunk, dflkUnifiedLine, dflkUnifiedRemoved,
      dflkUnifiedAdded, dflkUnifiedOther, dflkUnifiedOther}},
    {"context diff",
     {"*** a.c", "--- b.c", "***************", "*** 1,3 ****", "  same", "- gone", "! was", "--- 1,3 ----",
      "+ added", "! is", " "},
     dflkPlain,
     {{{"***", OfM}, {" a.c", Of}},
      {{"---", NfM}, {" b.c", Nf}},
      {{"***************", Sep}},
      {{"***", OlM}, {" 1,3 ****", Ol}},
      {{"  ", CxM}, {"same", Cx}},
      {{"- ", RmM}, {"gone", Rm}},
      {{"! ", ChM}, {"was", Ch}},
      {{"---", NwM}, {" 1,3 ----", Nw}},
      {{"+ ", AdM}, {"added", Ad}},
      {{"! ", ChM}, {"is", Ch}},
      {{" ", CxM}}},
     {dflkContextOldFile, dflkContextNewFile, dflkContextSeparator, dflkContextOldRange, dflkContextLine,
      dflkContextRemoved, dflkContextChanged, dflkContextNewRange, dflkContextAdded, dflkContextChanged,
      dflkContextLine}},
    {"outside a diff every line is plain text", {"-x", "+y", "! z", " w", "text", "***"}, dflkPlain,
     {{{"-x", Tx}}, {{"+y", Tx}}, {{"! z", Tx}}, {{" w", Tx}}, {{"text", Tx}}, {{"***", Tx}}},
     {0, 0, 0, 0, 0, 0}},
    {"three asterisks and a blank alone are a header", {"*** "}, dflkPlain, {{{"***", OfM}, {" ", Of}}},
     {dflkContextOldFile}},
    {"minus and plus headers need five bytes", {"--- ", "+++ "}, dflkPlain, {{{"--- ", Tx}}, {{"+++ ", Tx}}},
     {0, 0}},
    {"inside a unified diff asterisks and '!' are other text", {"@@ -1 +1 @@", "****", "! x", "--- a", "+++ b"},
     dflkPlain,
     {{{"@@", MxM}, {" -1 +1 @@", Mx}}, {{"****", Tx}}, {{"! x", Tx}}, {{"---", OfM}, {" a", Of}},
      {{"+++", NfM}, {" b", Nf}}},
     {dflkUnifiedChunk, dflkUnifiedOther, dflkUnifiedOther, dflkUnifiedOldFile, dflkUnifiedNewFile}},
    {"inside a context diff '@@ ' is other text", {"*** a", "@@ x", "+", "-"}, dflkPlain,
     {{{"***", OfM}, {" a", Of}}, {{"@@ x", Tx}}, {{"+", AdM}}, {{"-", RmM}}},
     {dflkContextOldFile, dflkContextOther, dflkContextAdded, dflkContextRemoved}},
    {"a removed or added line may look like a header", {"@@ -1 +1 @@", "--- x", "@@ -1 +1 @@", "+++ y"},
     dflkPlain,
     {{{"@@", MxM}, {" -1 +1 @@", Mx}}, {{"---", OfM}, {" x", Of}}, {{"@@", MxM}, {" -1 +1 @@", Mx}},
      {{"+++", NfM}, {" y", Nf}}},
     {dflkUnifiedChunk, dflkUnifiedOldFile, dflkUnifiedChunk, dflkUnifiedNewFile}},
    {"three asterisks after a removed line start a new file", {"*** a", "- x", "*** b"}, dflkPlain,
     {{{"***", OfM}, {" a", Of}}, {{"- ", RmM}, {"x", Rm}}, {{"***", OfM}, {" b", Of}}},
     {dflkContextOldFile, dflkContextRemoved, dflkContextOldFile}},
    {"line breaks inside a line", {"@@ -1 +1 @@", "\r\nab", "-a\rb"}, dflkPlain,
     {{{"@@", MxM}, {" -1 +1 @@", Mx}}, {{"\r\n", Lb}, {"ab", Mx}}, {{"-", RmM}, {"a\rb", Rm}}},
     {dflkUnifiedChunk, dflkUnifiedChunk, dflkUnifiedRemoved}},
};

// A text attached to a diff highlighter and scanned.
struct TDiffText {
    TVorDiffHighlighter H;
    // The highlighter is handed the address of this member, so a TDiffText has to stay where it
    // was built for as long as the highlighter is used.
    TVorEditStringList Lines;
    explicit TDiffText(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) Lines.Add(line);
        // The lines are all in place before this point, so the single scan at the end covers the
        // whole text. The scan has to come last, because it works on the list that the two calls
        // before it have set.
        H.AttachToLines(&Lines);
        H.SetCurrentLines(&Lines);
        H.ScanRanges();
    }
    // The body of a destructor runs before the members are destroyed, so both are still alive
    // here. Without the detach, Lines, declared second and therefore destroyed first, would go
    // while the highlighter is still attached to it.
    ~TDiffText() { H.DetachFromLines(&Lines); }
};

class DiffFixture : public ::testing::TestWithParam<TLanguageCase> {};

// The line kind travels in the fold range beside the blocks, so each case
// is scanned as a text from its stored states.
TEST_P(DiffFixture, TokensKindsAttributesAndLineKinds) {
    const TLanguageCase& c = GetParam();
    // The loop below never passes StartRange on to the highlighter, so a case with another start
    // value would be run as if it began outside a diff. This stops such a case instead.
    ASSERT_EQ(c.StartRange, dflkPlain);
    TDiffText text(c.Lines);
    for (size_t i = 0; i < c.Lines.size(); ++i) {
        SCOPED_TRACE(c.Name + std::string(", line ") + std::to_string(i));
        // Starts from the state that the scan stored for this line, so a wrong state left by an
        // earlier line shows up here as wrong tokens.
        text.H.StartAtLine(static_cast<int32_t>(i));
        size_t n = 0;
        for (; !text.H.GetEol(); text.H.Next(), ++n) {
            // Must be an ASSERT: the next lines index the expected tokens with n, and one token
            // too many would read past their end. It also ends the loop if Next should fail to
            // move on.
            ASSERT_LT(n, c.Tokens[i].size()) << text.H.GetToken();
            EXPECT_EQ(text.H.GetToken(), c.Tokens[i][n].Text);
            EXPECT_EQ(text.H.GetTokenKind(), c.Tokens[i][n].Kind) << text.H.GetToken();
            EXPECT_EQ(text.H.GetTokenAttribute()->StoredName(), kKindAttribute.at(c.Tokens[i][n].Kind));
        }
        // Catches a line that ended too early, which the loop cannot notice. For an empty line
        // both sides are 0.
        EXPECT_EQ(n, c.Tokens[i].size());
        // Read only after the loop, when the line has been walked to its end, since the expected
        // value is the line kind at that point.
        EXPECT_EQ(text.H.RangeValue(), c.EndRanges[i]);
        // The end token carries the unknown-word attribute.
        EXPECT_EQ(text.H.GetTokenAttribute(), text.H.UnknownAttri());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiffFixture, ::testing::ValuesIn(kCases), test::CaseName);

// The fold nodes of every line: "+File" opens a file block, "-Chunk" closes
// a chunk block, and so on; a quiet block (its type switched off) shows
// with a '~'.
std::vector<std::vector<std::string>> FoldNodes(TVorDiffHighlighter& h, int32_t lineCount) {
    std::vector<std::vector<std::string>> out;
    for (int32_t line = 0; line < lineCount; ++line) {
        std::vector<std::string> nodes;
        TVorFoldNodeInfoList* list = h.FoldNodeInfo(line);
        for (int32_t i = 0; i < list->CountAll(); ++i) {
            const TVorFoldNode& n = *list->ItemPointer(i);
            // Indexed by block type, so the order of the names has to follow the numbering of the
            // fold block types.
            const char* const names[] = {"File", "Chunk", "Half", "Root"};
            // A switched-off type is reported with kDiffQuietOffset added, and the remainder takes
            // that off again. A quiet chunk, dfbChunk + kDiffQuietOffset, thus still finds the
            // name "Chunk", and the test below adds the mark: "+~Chunk".
            const TVorFoldBlockType type = n.BlockType % kDiffQuietOffset;
            std::string text = n.Actions.Contains(fnaOpen) ? "+" : "-";
            if (n.BlockType >= kDiffQuietOffset) text += "~";
            nodes.push_back(text + names[type]);
        }
        out.push_back(nodes);
    }
    return out;
}

using TNodes = std::vector<std::vector<std::string>>;

TEST(DiffHighlighterFolding, UnifiedFilesAndChunks) {
    const std::vector<std::string> lines = {"diff -u a b", "--- a/x", "+++ b/x", "@@ -1 +1 @@", "-a", "+b",
                                            "@@ -5 +5 @@", " c", "Only in y", "--- a/z", "+++ b/z", "@@ -1 +1 @@",
                                            "-d"};
    TDiffText text(lines);
    // A block closes only when a header of its own level or a higher one arrives. The second "@@"
    // line gives "-Chunk", "+Chunk", and the next "---" line first closes the chunk and then the
    // file before it opens a new file. The leading "diff -u" line belongs to no block.
    EXPECT_EQ(FoldNodes(text.H, static_cast<int32_t>(lines.size())),
              (TNodes{{}, {"+File"}, {}, {"+Chunk"}, {}, {}, {"-Chunk", "+Chunk"}, {}, {},
                      {"-Chunk", "-File", "+File"}, {}, {"+Chunk"}, {}}));
    EXPECT_EQ(text.H.FoldBlockEndLevel(11), 2);
    EXPECT_EQ(text.H.FoldBlockEndLevel(8), 2);
}

TEST(DiffHighlighterFolding, ContextFilesChunksAndHalves) {
    const std::vector<std::string> lines = {"*** a", "--- b", "***************", "*** 1,2 ****", "- x", "  y",
                                            "--- 1,2 ----", "+ z", "  y", "***************", "*** 9 ****", "! q",
                                            "--- 9 ----", "! r", "*** c", "--- d"};
    TDiffText text(lines);
    // Context diffs have a third level, as each chunk holds an old and a new half. The order
    // inside a line matters: blocks close from the inside out, so "*** c" gives "-Half", "-Chunk",
    // "-File" and only then "+File".
    EXPECT_EQ(FoldNodes(text.H, static_cast<int32_t>(lines.size())),
              (TNodes{{"+File"}, {}, {"+Chunk"}, {"+Half"}, {}, {}, {"-Half", "+Half"}, {}, {},
                      {"-Half", "-Chunk", "+Chunk"}, {"+Half"}, {}, {"-Half", "+Half"}, {},
                      {"-Half", "-Chunk", "-File", "+File"}, {}}));
    // "! r" lies in a file, a chunk and its new half, which makes 3.
    EXPECT_EQ(text.H.FoldBlockEndLevel(13), 3);
}

TEST(DiffHighlighterFolding, AnEmptyLineAfterAChunkHeaderRestartsTheChunk) {
    const std::vector<std::string> lines = {"--- a", "+++ b", "@@ -1 +1 @@", "", " x"};
    TDiffText text(lines);
    // The empty line keeps the line kind of the "@@" line before it, as a case in the table shows,
    // and so it folds like a second chunk header: one chunk closes and another opens.
    EXPECT_EQ(FoldNodes(text.H, 5), (TNodes{{"+File"}, {}, {"+Chunk"}, {"-Chunk", "+Chunk"}, {}}));
}

TEST(DiffHighlighterFolding, ADisabledChunkTypeRaisesNoLevel) {
    TVorDiffHighlighter probe;
    for (int32_t i = 0; i < probe.GetFoldConfigInstanceCount(); ++i) EXPECT_TRUE(probe.GetFoldConfig(i)->Enabled());
    const std::vector<std::string> lines = {"--- a", "+++ b", "@@ -1 +1 @@", "-x", "@@ -3 +3 @@", "+y"};
    TDiffText text(lines);
    // The constructor of TDiffText has already scanned with the type enabled, so the states are
    // scanned afresh after the switch.
    text.H.GetFoldConfig(dfbChunk)->SetEnabled(false);
    text.H.ScanAllRanges();
    // Quiet blocks still open and close in pairs and keep their place among the nodes; only their
    // type value differs from that of enabled ones.
    EXPECT_EQ(FoldNodes(text.H, 6), (TNodes{{"+File"}, {}, {"+~Chunk"}, {}, {"-~Chunk", "+~Chunk"}, {}}));
    EXPECT_EQ(text.H.FoldBlockEndLevel(3), 1);
    // The highlighting stays.
    text.H.StartAtLine(2);
    EXPECT_EQ(text.H.GetTokenKind(), MxM);
}

TEST(DiffHighlighter, AttributesAndSample) {
    TVorDiffHighlighter h;
    EXPECT_EQ(h.GetFoldConfigCount(), 3);
    // The two counts are not the same: a loop over the configurations, like the one in the test
    // above, has to run to the instance count of 4.
    EXPECT_EQ(h.GetFoldConfigInstanceCount(), 4);
    EXPECT_FALSE(h.GetSampleSource().empty());
    const TFontStyles bold{fsBold};
    test::ExpectAttributes(
        h, {{h.UnknownAttri(), "Unknown word", &vors_attrunknownword, TFontStyles{fsItalic}, clNone},
            {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
            {h.OrigFileAttri(), "Diff Original File", &vors_attrorigfile, bold, clNone, clRed},
            {h.NewFileAttri(), "Diff New File", &vors_attrnewfile, bold, clNone, clGreen},
            {h.ChunkMarkerAttri(), "Diff Chunk Marker", &vors_attrchunkmarker, bold, clNone},
            {h.ChunkNewAttri(), "Diff Chunk New Line Count", &vors_attrchunknew, bold, clGreen},
            {h.ChunkOldAttri(), "Diff Chunk Original Line Count", &vors_attrchunkorig, bold, clRed},
            {h.ChunkMixedAttri(), "Diff Chunk Line Counts", &vors_attrchunkmixed, bold, clPurple},
            {h.LineAddedAttri(), "Diff Added line", &vors_attrlineadded, {}, clGreen},
            {h.LineRemovedAttri(), "Diff Removed Line", &vors_attrlineremoved, {}, clRed},
            {h.LineChangedAttri(), "Diff Changed Line", &vors_attrlinechanged, {}, clPurple},
            {h.LineContextAttri(), "Diff Context Line", &vors_attrlinecontext, {}, clNone}});
    // A diff has no counterpart to general kinds such as comment or keyword, so the answer is null
    // for each value from 0 to 9, and a caller must be ready for that.
    for (int k = 0; k <= 9; ++k) EXPECT_EQ(h.GetDefaultAttribute(static_cast<TVorDefaultAttributeKind>(k)), nullptr);
}

}  // namespace
}  // namespace vor
