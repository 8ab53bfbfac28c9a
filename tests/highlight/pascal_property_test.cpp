// Properties of the Pascal scanner over random and mutated text: every scan
// reaches the line end, tokens are contiguous and cover the line, and
// scanning line by line from the stored states gives exactly the tokens and
// states of one continuous scan, also after edits.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::SplitLines;
using test::TPasFixture;
using test::TPasToken;

// Views, so that a piece may hold a NUL byte.
constexpr std::string_view kPieces[] = {
    "unit ", "interface", "implementation", "uses ", "type ", "var ", "const ", "begin", "end", "end.", "end;",
    "procedure ", "function ", "constructor ", "property ", "read ", "write ", "class", "record", "case ", "of ",
    "else ", "if ", "then ", "for ", "do ", "while ", "with ", "repeat ", "until ", "try ", "except ", "finally ",
    "asm ", "@end", "(", ")", "[", "]", ";", ":", "=", ":=", "..", ".", "^", "^M", "#13", "#$0d", "$ff", "%101",
    "&17", "&begin", "1.5e3", "'str''ing'", "'open", "\"dq\"", "\"", "{", "}", "{$ifdef X}", "{$else}", "{$endif}",
    "{$region 'a' -fold}", "{$endregion}", "{%region}", "{%endregion}", "{$mode objfpc}", "{$mode delphi}",
    "{$modeswitch nestedcomments-}", "(*", "*)", "//", "// @param x", "{ @param y }", "@", "@@", "@(", "private",
    "public", "strict private", "published", "virtual", "override", "cdecl", "external ", "name ", "'lib'",
    "forward", "deprecated", "absolute", "cvar", "generic ", "specialize ", "helper ", "for ", "object", "packed ",
    "label ", "goto ", "otherwise", "dispid ", "default ", "implements ", "operator ", "objcclass", "objcprotocol",
    "required", "optional", "x", "Foo", "_y", "\t", " ", "  ", "\xC3\xA4", "\xFF\xFE", "\x80", "|", "~", "!",
    std::string_view("\0", 1), "\r", "\n",
};

// Each step draws 0 to 19: 0 adds a random byte, 1 a NUL, 2 to 4 a line break and 5 to 19 a table
// piece. So about 15 steps in 100 break the line directly, and the "\n" piece and random bytes add
// a few more breaks.
std::string RandomText(std::mt19937& rng, int32_t pieces) {
    std::string s;
    std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
    // Drawn as int and narrowed afterwards, because uniform_int_distribution is not defined for
    // character types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> choice(0, 19);
    for (int32_t i = 0; i < pieces; ++i) {
        const int c = choice(rng);
        if (c == 0)
            s.push_back(static_cast<char>(byte(rng)));
        else if (c == 1)
            s.push_back('\0');
        else if (c < 5)
            s.push_back('\n');
        else
            s += kPieces[pick(rng)];
    }
    return s;
}

// What the continuous scan saw on one line: its tokens in order and the state at its end. Describe
// reads through End later, so the tests keep the scanning highlighter alive until the comparison
// is done.
struct LineScan {
    std::vector<TPasToken> Tokens;
    TVorRangeValue End;
};

// One continuous scan over all lines, checking each line's tokens as it goes.
std::vector<LineScan> ContinuousScan(TVorPasHighlighter& h, test::TPasTestLines& lines) {
    std::vector<LineScan> out;
    h.SetCurrentLines(&lines);
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        if (i == 0)
            h.StartAtLine(0);
        else
            h.ContinueNextLine();
        LineScan ls;
        const std::string text = lines.GetString(i);
        // The end of the token before, where the next one must start. A token at 0 with length 3
        // forces the next to 3; a gap or an overlap shows as a wrong position.
        int32_t expectedPos = 0;
        int32_t guard = 0;
        while (!h.GetEol()) {
            const int32_t pos = h.GetTokenPos();
            const int32_t len = h.GetTokenLen();
            EXPECT_EQ(pos, expectedPos) << "line " << i;
            EXPECT_GT(len, 0) << "line " << i << " at " << pos;
            const char* start = nullptr;
            int32_t refLen = 0;
            h.GetTokenRef(start, refLen);
            EXPECT_EQ(refLen, len);
            EXPECT_EQ(h.GetToken(), text.substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
            (void)h.GetTokenAttribute();
            ls.Tokens.push_back({h.GetToken(), h.GetTokenKind()});
            expectedPos = pos + len;
            h.Next();
            // With tokens of at least one byte, a line of n bytes has at most n of them. The
            // EXPECT checks do not stop the loop, so without this bound a token of length 0 would
            // keep the test running forever.
            if (++guard > static_cast<int32_t>(text.size()) + 2) {
                ADD_FAILURE() << "scan does not end on line " << i;
                break;
            }
        }
        // Contiguous tokens alone do not prove that the tail was scanned; the last end must also
        // be the line's length. An empty line skips the loop and passes with 0 on both sides.
        EXPECT_EQ(expectedPos, static_cast<int32_t>(text.size())) << "line " << i << " not covered";
        ls.End = h.GetRange();
        out.push_back(std::move(ls));
    }
    return out;
}

// The block types from the innermost open block down (addresses differ
// between highlighters, the stacks do not). Built with a stream: GCC 12
// warns falsely (-Wrestrict) on chains of string additions.
std::string Describe(TVorRangeValue v) {
    // The cast is unchecked, so the value must be null or come from a Pascal highlighter; an
    // integer wrapped as a range value must not get here.
    const auto* r = static_cast<const TVorPasHighlighterRange*>(v);
    if (!r) return "null";
    std::ostringstream os;
    os << "flags " << r->RangeType() << " nest " << r->NestLevel() << "/" << r->MinimumNestLevel() << " fold "
       << r->FoldLevel() << "/" << r->MinimumFoldLevel() << " state " << int(r->TokenState) << " mode "
       << int(r->Mode) << " nc " << r->NestedComments << " th " << r->TypeHelpers << " br " << r->BracketNestLevel
       << " fix " << r->LastLineNestFix << "," << r->LastLineFoldFix << " stack";
    // The walk stops at the block that has no parent and leaves it out, so a state without open
    // blocks ends in the bare word "stack".
    for (const TVorCustomCodeFoldBlock* b = r->TopBlock(); b && b->Parent(); b = b->Parent())
        os << " " << b->BlockType();
    return os.str();
}

// sameHighlighter: the continuous scan ran on f's highlighter, so equal
// states are the same interned object; otherwise states compare by content.
void CheckAgainstStored(TPasFixture& f, const std::vector<LineScan>& continuous, bool sameHighlighter = true) {
    auto* ranges = f.Highlighter.CurrentRanges();
    ASSERT_NE(ranges, nullptr);
    // Fatal, because the loop indexes the continuous scan by the stored count. An ASSERT leaves
    // only this function, so the callers ask HasFailure themselves.
    ASSERT_EQ(static_cast<size_t>(ranges->Count()), continuous.size());
    for (int32_t i = 0; i < ranges->Count(); ++i) {
        SCOPED_TRACE(i);
        if (sameHighlighter) {
            EXPECT_EQ(ranges->GetRangeAt(i), continuous[static_cast<size_t>(i)].End);
        }
        // Repeats the comparison by content even when the pointers were compared: on a mismatch
        // the two texts show which field or block differs.
        EXPECT_EQ(Describe(ranges->GetRangeAt(i)), Describe(continuous[static_cast<size_t>(i)].End));
        EXPECT_EQ(f.Tokens(i), continuous[static_cast<size_t>(i)].Tokens);
        // Fold nodes and queries never fail on any text.
        (void)test::NodeTexts(f.Highlighter, i);
        (void)f.Highlighter.GetDividerAtLine(i);
        (void)f.Highlighter.FoldEndLine(i, 0);
        (void)f.Highlighter.FoldLineLength(i, 0);
        TVorFoldBlockType type = 0;
        (void)f.Highlighter.FoldBlockTypeAtLevel(i, 0, type, 1, 0);
    }
}

// Both sides use one highlighter, so equal states must also be the same object. The test stops at
// the first failing round, whose number SCOPED_TRACE prints.
TEST(PasProperties, RandomTextScansConsistently) {
    std::mt19937 rng(20261212);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        TPasFixture f(SplitLines(RandomText(rng, 300)));
        const auto continuous = ContinuousScan(f.Highlighter, f.Lines);
        CheckAgainstStored(f, continuous);
        if (HasFailure()) return;
    }
}

// Keeps a plain copy of the lines beside the edited store. After one to six rescans the store's
// states must match those of a second fixture built from the copy.
TEST(PasProperties, EditsRescanToTheSameStatesAsAFreshScan) {
    std::mt19937 rng(77);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        auto text = SplitLines(RandomText(rng, 250));
        TPasFixture f(text);
        std::uniform_int_distribution<int> edits(1, 6);
        const int edits_made = edits(rng);
        for (int e = edits_made; e > 0; --e) {
            // Needs at least one line, since size() - 1 would wrap on an empty vector.
            std::uniform_int_distribution<size_t> line(0, text.size() - 1);
            const size_t at = line(rng);
            text[at] = RandomText(rng, 4);
            // The new text may hold line breaks. They become spaces so that the edit stays within
            // one line and both copies keep the same line count.
            for (char& c : text[at])
                if (c == '\n') c = ' ';
            // The scan follows each edit at once instead of after the last one, so every rescan
            // starts from states that an earlier rescan left.
            f.Lines.PutString(static_cast<int32_t>(at), text[at]);
            f.Highlighter.SetCurrentLines(&f.Lines);
            f.Highlighter.ScanRanges();
        }
        TPasFixture fresh(text);
        const auto continuous = ContinuousScan(fresh.Highlighter, fresh.Lines);
        CheckAgainstStored(f, continuous, false);
        // One report from building the fixture and one for each edit: 4 edits give 5. The
        // continuous scan ran on the other fixture and adds none here.
        EXPECT_EQ(f.Lines.Reports.size(), static_cast<size_t>(1 + edits_made));
        if (HasFailure()) return;
    }
}

// Random pieces seldom form a whole unit, so this test starts from a well-formed one and damages
// it in eight places per round.
TEST(PasProperties, MutatedSourceNeverFails) {
    const std::string base =
        "unit U;\ninterface\ntype\n  T = class(TObject)\n  private\n    F: Integer;\n  public\n"
        "    property P: Integer read F write F default 0;\n    procedure M(const a: string); virtual; abstract;\n"
        "  end;\nimplementation\n{$ifdef X}\nprocedure T.M(const a: string);\nvar i: Integer;\nbegin\n"
        "  (* c { *) asm mov eax, 1 end;\n  case i of 1: ; else ; end;\nend;\n{$endif}\nend.\n";
    std::mt19937 rng(5);
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        std::string text = base;
        std::uniform_int_distribution<size_t> pos(0, text.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int m = 0; m < 8; ++m) {
            const size_t at = pos(rng);
            // The remainder picks overwrite, erase or insert with nearly equal chance: of the 256
            // byte values 86 leave 0 and 85 each leave 1 and 2.
            switch (byte(rng) % 3) {
                case 0: text[at] = static_cast<char>(byte(rng)); break;
                case 1: text.erase(at, 1); break;
                default: {
                    // Built anew: GCC 12 warns falsely (-Wrestrict) on an in-place insert.
                    std::string grown;
                    grown.reserve(text.size() + 1);
                    // The new byte goes in front of position at: "abc" with at = 1 becomes "a",
                    // the byte, then "bc". As at is below the size, nothing is added behind the
                    // last byte.
                    grown.append(text, 0, at);
                    grown.push_back(static_cast<char>(byte(rng)));
                    grown.append(text, at, std::string::npos);
                    text.swap(grown);
                    break;
                }
            }
            // Keeps size() - 1 in the next statement from wrapping to the largest size_t.
            if (text.empty()) text.push_back('x');
            // The length may have changed by one, so the range is rebuilt; after an erase the old
            // one could still pick an index past the end.
            pos = std::uniform_int_distribution<size_t>(0, text.size() - 1);
        }
        TPasFixture f(SplitLines(text));
        const auto continuous = ContinuousScan(f.Highlighter, f.Lines);
        CheckAgainstStored(f, continuous);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// Tens of thousands of unmatched openers and closers: the 16-bit directive
// levels and the block stack saturate instead of overflowing.
TEST(PasProperties, UnmatchedDirectivesAndBlocksSaturate) {
    // Above INT16_MAX (32767), so a level that rises by one per line has to hit the 16-bit limit
    // before the text ends.
    constexpr int32_t kLines = 40000;
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {{"ifdef", "{$ifdef A}"}, {"endif", "{$endif}"}, {"region", "{$region}"},
                          {"end", "end"},          {"begin", "begin"},    {"if", "if x"},
                          {"nested", "{$mode objfpc}(* (*"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines(kLines, c.line);
        // The end of the text closes all open blocks on the last line. With this extra line the
        // last repeated line, index 39999, still shows its own levels.
        lines.push_back("x");
        TPasFixture f(lines);
        auto& h = f.Highlighter;
        const int32_t last = kLines - 1;
        // The lower bound matters for the closers without an opener, whose levels must not show as
        // negative.
        EXPECT_GE(h.FoldBlockEndLevel(last), 0);
        EXPECT_LE(h.FoldBlockEndLevel(last, PasFoldGroupIfDef), INT16_MAX);
        EXPECT_LE(h.FoldBlockEndLevel(last, PasFoldGroupRegion), INT16_MAX);
        // 100 is the MaxFoldLevel of the Pascal range, which limits the code blocks long before
        // the 16-bit bound.
        EXPECT_LE(h.FoldBlockEndLevel(last, PasFoldGroupCode), 100);
        EXPECT_FALSE(f.Tokens(last).empty());
        (void)test::NodeTexts(h, last);
        (void)test::NodeTexts(h, kLines);
    }
    std::vector<std::string> ifdefs(kLines, "{$ifdef A}");
    ifdefs.push_back("x");
    TPasFixture f(ifdefs);
    // The loop above checks only upper bounds, which a level of 0 would pass too. Here 40000
    // openers must give exactly 32767.
    EXPECT_EQ(f.Highlighter.FoldBlockEndLevel(kLines - 1, PasFoldGroupIfDef), INT16_MAX);
}

}  // namespace
}  // namespace vor
