// The Pascal scanner's whole output over generated texts, pinned as digests
// recorded from a scanner known to be right: every token (position, length,
// kind, the colours and style of its attribute, case-label and
// procedure-name marks), every line's end state and fold nodes, under
// several settings. A change to the token loop that alters any of it, on
// any of these texts, changes a digest.
//
// When a digest changes on purpose, print the new ones with
// VOR_PRINT_PAS_DIGESTS=1 and check the change with the golden and
// reaction tests first.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::SplitLines;
using test::TPasFixture;

// Builds pseudo-random, Pascal-like texts from a seed, scans them and folds the results into one
// 64-bit number that is compared with a recorded one. GeneratedText joins pieces of this table,
// random words, line breaks and stray bytes; ScanDigest splits the text into lines, walks the
// tokens and feeds them, the line states and the fold nodes to a TDigest. Pieces are picked by
// index modulo the table's size, so adding, removing or moving an entry changes the texts and with
// them the recorded digests.
const char* const kPieces[] = {
    "unit ", "program ", "library ", "interface", "implementation", "initialization", "finalization", "uses ",
    "type ", "var ", "const ", "resourcestring ", "threadvar ", "begin", "end", "end.", "end;", "procedure ",
    "function ", "constructor ", "destructor ", "operator ", "property ", "read ", "write ", "index ",
    "stored ", "class", "class of ", "record", "object", "interface;", "dispinterface", "helper ", "case ",
    "of ", "else ", "otherwise ", "if ", "then ", "for ", "to ", "downto ", "do ", "while ", "with ", "repeat ",
    "until ", "try ", "except ", "finally ", "on ", "raise ", "asm ", "@end", "@@l1", "nil", "not ", "and ",
    "or ", "xor ", "div ", "mod ", "shl ", "shr ", "in ", "is ", "as ", "(", ")", "(.", ".)", "[", "]", ";",
    ":", "=", ":=", "..", ".", ",", "^", "^M", "^{$x}", "<", "<=", "<>", ">", ">=", "+", "-", "*", "/", "#13",
    "#$0d", "#%101", "#&17", "#", "$ff", "$", "%101", "%", "&17", "&begin", "&", "1", "42", "1.5e3", "2e-7",
    "3.14", "1..9", "'str''ing'", "'open", "''", "\"dq\"\"x\"", "\"", "{", "}", "{ plain }", "{$ifdef X}",
    "{$ifndef Y}", "{$else}", "{$endif}", "{$ifend}", "{$region 'a' -fold}", "{$region}", "{$endregion}",
    "{%region}", "{%endregion}", "{%other}", "{$mode objfpc}", "{$mode delphi}", "{$mode fpc}", "{$mode tp}",
    "{$mode macpas}", "{$modeswitch nestedcomments-}", "{$modeswitch nestedcomments+}",
    "{$modeswitch typehelpers}", "{$H+}", "(*", "*)", "(* x (* y *) z *)", "{ a { b } c }", "//", "// @param x",
    "{ @param y @(x) @unknownword @@ }", "(* @returns z *)", "@", "@@", "@(", "private", "public", "protected",
    "published", "automated", "strict private", "strict protected", "virtual", "override", "dynamic",
    "abstract", "sealed", "final", "static", "reintroduce", "overload", "inline", "noinline", "assembler",
    "cdecl", "stdcall", "safecall", "register", "pascal", "varargs", "far", "near", "external ", "name ",
    "'lib'", "weakexternal", "alias ", "export", "forward", "deprecated", "platform", "experimental",
    "unimplemented", "absolute", "cvar", "generic ", "specialize ", "packed ", "bitpacked ", "label ", "goto ",
    "dispid ", "default ", "nodefault", "readonly", "writeonly", "implements ", "enumerator ", "constref ",
    "objcclass", "objcprotocol", "objccategory", "cppclass", "required", "optional", "message ", "package ",
    "contains ", "requires ", "string", "ansistring", "widestring", "shortstring", "unicodestring",
    "utf8string", "rawbytestring", "break", "continue", "exit", "array ", "set ", "file ", "inherited ", "self",
    "out ", "x", "Foo", "_y", "TWidget", "AValue", "Integer", "\t", " ", "  ", "    ", "\xC3\xA4", "\xFF\xFE",
    "\x80", "|", "~", "!", "\r", "\r\n", "\n", "\n", "\n", "\n",
};

// A small generator of its own, so the text never depends on how a
// library's distributions are implemented.
struct TRng {
    // Unsigned, so the multiplication in Next wraps modulo 2^64 by definition.
    uint64_t State;
    uint32_t Next() {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits. In a generator modulo 2^64 the low bits have short periods, the
        // lowest one just alternates, and the remainder in Below would expose that.
        return static_cast<uint32_t>(State >> 33);
    }
    // Gives 0 to n - 1; n must not be 0. A call uses up one step of the generator, so an added or
    // dropped call shifts whatever is drawn after it.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

constexpr int32_t kPieceCount = 5000;

// A word of 1 to 14 letters in either case, now and then with '_' or a
// digit: many share a keyword's hash and length without being one.
std::string RandomWord(TRng& rng) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    // Indexes 0 to 51 are the letters, so a word does not start with a digit or '_'.
    std::string w(1, kChars[rng.Below(52)]);
    const uint32_t len = rng.Below(14);
    // The inner Below(8) picks the alphabet: one time in eight the draw runs over 63 characters,
    // where 52 to 62 are '_' and the digits. The array's closing zero, at index 63, stays out of
    // reach.
    for (uint32_t i = 0; i < len; ++i) w.push_back(kChars[rng.Below(rng.Below(8) == 0 ? 63 : 52)]);
    // The blank keeps the word from merging with the next piece into one longer identifier.
    return w + " ";
}

std::string GeneratedText(uint64_t seed, int32_t pieces) {
    TRng rng{seed};
    std::string s;
    for (int32_t i = 0; i < pieces; ++i) {
        // Of the 40 values, 0 gives a random byte, 1 a zero byte, 2 to 4 a line break, 35 to 39 a
        // random word and the other 30 a table piece. The order of the tests matters: c < 5 stands
        // for 2 to 4 because 0 and 1 are taken earlier.
        const uint32_t c = rng.Below(40);
        if (c == 0)
            s.push_back(static_cast<char>(rng.Below(256)));
        else if (c == 1)
            s.push_back('\0');
        else if (c >= 35)
            s += RandomWord(rng);
        else if (c < 5)
            s.push_back('\n');
        else
            s += kPieces[rng.Below(static_cast<uint32_t>(std::size(kPieces)))];
    }
    return s;
}

// FNV-1a over everything written to it.
struct TDigest {
    uint64_t Value = 1469598103934665603ULL;
    void Add(uint64_t v) {
        // Shifting takes the eight bytes from the lowest up, so the result does not depend on the
        // machine's byte order.
        for (int i = 0; i < 8; ++i) {
            Value ^= (v >> (8 * i)) & 0xFF;
            Value *= 1099511628211ULL;
        }
    }
    void Add(const std::string& s) {
        // The length goes first so that neighbouring strings cannot trade characters: "ab" then
        // "c" differs from "a" then "bc".
        Add(s.size());
        // Without the cast to uint8_t a char such as 0xFF would be widened as -1 where char is
        // signed, and the digest would differ between platforms.
        for (char c : s) Add(static_cast<uint8_t>(c));
    }
};

void AddAttribute(TDigest& d, TVorHighlighterAttributes* a) {
    if (!a) {
        // A missing attribute writes a marker instead of nothing, so a token that loses its
        // attribute still changes the digest.
        d.Add(0xA77);
        return;
    }
    d.Add(a->StoredName());
    d.Add(a->Foreground());
    d.Add(a->Background());
    d.Add(a->FrameColor());
    d.Add(a->Style().Bits());
    d.Add(a->StyleMask().Bits());
}

void AddRange(TDigest& d, TVorRangeValue v) {
    // The cast is unchecked: v must come from a Pascal highlighter's range list. The fields are
    // written and not the pointer, whose value varies from run to run.
    const auto* r = static_cast<const TVorPasHighlighterRange*>(v);
    if (!r) {
        d.Add(0x0);
        return;
    }
    d.Add(static_cast<uint64_t>(r->RangeType()));
    d.Add(static_cast<uint64_t>(r->NestLevel()));
    d.Add(static_cast<uint64_t>(r->MinimumNestLevel()));
    d.Add(static_cast<uint64_t>(r->FoldLevel()));
    d.Add(static_cast<uint64_t>(r->MinimumFoldLevel()));
    d.Add(r->TokenState);
    d.Add(r->Mode);
    d.Add(r->NestedComments);
    d.Add(r->TypeHelpers);
    d.Add(static_cast<uint64_t>(r->BracketNestLevel));
    d.Add(static_cast<uint64_t>(r->LastLineNestFix));
    d.Add(static_cast<uint64_t>(r->LastLineFoldFix));
    // Goes from the innermost block outwards and stops at the block that has no parent, so that
    // root is not written.
    for (const TVorCustomCodeFoldBlock* b = r->TopBlock(); b && b->Parent(); b = b->Parent()) d.Add(b->BlockType());
}

uint64_t ScanDigest(uint64_t seed, void (*setup)(TVorPasHighlighter&)) {
    const std::vector<std::string> lines = SplitLines(GeneratedText(seed, kPieceCount));
    TPasFixture f(lines, setup);
    TVorPasHighlighter& h = f.Highlighter;
    TDigest d;
    const int32_t count = f.Lines.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        h.SetCurrentLines(&f.Lines);
        h.StartAtLine(i);
        while (!h.GetEol()) {
            d.Add(static_cast<uint64_t>(h.GetTokenPos()));
            d.Add(static_cast<uint64_t>(h.GetTokenLen()));
            d.Add(static_cast<uint64_t>(h.GetTokenKind()));
            d.Add(h.IsCaseLabelToken());
            d.Add(h.IsProcedureNameToken());
            AddAttribute(d, h.GetTokenAttribute());
            h.Next();
        }
        // The loop has left the highlighter at the end of line i, so these calls see the state the
        // line leaves behind, such as a comment still open.
        AddAttribute(d, h.GetEndOfLineAttribute());
        d.Add(h.RangeFlags().Bits());
        AddRange(d, f.Highlighter.CurrentRanges()->GetRangeAt(i));
        d.Add(static_cast<uint64_t>(h.IfDefLevel()));
        d.Add(static_cast<uint64_t>(h.RegionLevel()));
    }
    // The nodes follow in a pass of their own. Moving them into the loop above would reorder what
    // is written and change the digests although the scanner did the same.
    for (int32_t i = 0; i < count; ++i)
        for (const std::string& node : test::NodeTexts(h, i)) d.Add(node);
    return d.Value;
}

void Plain(TVorPasHighlighter&) {}
void ObjFpc(TVorPasHighlighter& h) { h.SetCompilerMode(pcmObjFPC); }
// The three attributes get different colours, so a token that loses its mark or takes the wrong
// attribute changes the colours in the digest too.
void WithExtras(TVorPasHighlighter& h) {
    h.SetExtendedKeywordsMode(true);
    h.SetStringKeywordMode(spsmStringOnly);
    h.SetStringMultilineMode(TVorPasMultilineStringModes{spmsmDoubleQuote});
    h.CaseLabelAttri()->SetForeground(0x112233);
    h.ProcedureHeaderName()->SetBackground(0x445566);
    h.IDEDirectiveAttri()->SetForeground(0x778899);
}
// A comment is split at PasDoc words when the matching modifier has a value, so the three
// modifiers each get one here.
void WithPasDoc(TVorPasHighlighter& h) {
    h.SetCompilerMode(pcmFPC);
    h.PasDocKeyWord()->SetForeground(0x123456);
    h.PasDocSymbol()->SetForeground(0x654321);
    h.PasDocUnknown()->SetStyle(TFontStyles{fsUnderline});
}

struct TDigestCase {
    const char* Name;
    void (*Setup)(TVorPasHighlighter&);
    uint64_t Seed;
    uint64_t Digest;
};

const TDigestCase kCases[] = {
    {"plain 1", Plain, 1, 13959937443525653410ULL},
    {"plain 2", Plain, 2, 2930745162515361238ULL},
    {"plain 3", Plain, 3, 924969577810168784ULL},
    {"objfpc 4", ObjFpc, 4, 10547669856463296715ULL},
    {"objfpc 5", ObjFpc, 5, 2656774554924518328ULL},
    {"extras 6", WithExtras, 6, 14062564267991429579ULL},
    {"extras 7", WithExtras, 7, 13192094882369444006ULL},
    {"pasdoc 8", WithPasDoc, 8, 17352206264579071474ULL},
    {"pasdoc 9", WithPasDoc, 9, 3669490587544829900ULL},
    {"extras 10", WithExtras, 10, 1131909500345247334ULL},
    {"pasdoc 11", WithPasDoc, 11, 8170799950075671096ULL},
    {"plain 12", Plain, 12, 7799609962219573760ULL},
};

TEST(PasDigest, TokensStatesAndFoldsStayAsRecorded) {
    const bool print = std::getenv("VOR_PRINT_PAS_DIGESTS") != nullptr;
    for (const TDigestCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const uint64_t digest = ScanDigest(c.Seed, c.Setup);
        // The printed row has "..." in place of setup and seed, which must be kept by hand.
        // Printing does not replace the check below: a run that prints changed digests still
        // fails.
        if (print) std::printf("    {\"%s\", ..., %lluULL},\n", c.Name, static_cast<unsigned long long>(digest));
        EXPECT_EQ(digest, c.Digest);
    }
}

// The generated texts reach what the digests are meant to cover.
TEST(PasDigest, GeneratedTextsReachEveryTokenKind) {
    std::set<int32_t> kinds;
    int32_t caseLabels = 0;
    int32_t procNames = 0;
    // Uses the digest test's own seeds and setups, because it speaks for those texts. Kinds and
    // counts are pooled over the cases, so one text is enough to supply a kind.
    for (const TDigestCase& c : kCases) {
        TPasFixture f(SplitLines(GeneratedText(c.Seed, kPieceCount)), c.Setup);
        for (int32_t i = 0; i < f.Lines.GetCount(); ++i) {
            f.Highlighter.StartAtLine(i);
            while (!f.Highlighter.GetEol()) {
                kinds.insert(f.Highlighter.GetTokenKind());
                caseLabels += f.Highlighter.IsCaseLabelToken();
                procNames += f.Highlighter.IsProcedureNameToken();
                f.Highlighter.Next();
            }
        }
    }
    for (int32_t k : {ptkAsm, ptkComment, ptkIdentifier, ptkKey, ptkModifier, ptkNumber, ptkSpace, ptkString,
                      ptkSymbol, ptkDirective, ptkUnknown, ptkIdeDirective})
        EXPECT_TRUE(kinds.count(k)) << k;
    EXPECT_GT(caseLabels, 0);
    EXPECT_GT(procNames, 0);
}

}  // namespace
}  // namespace vor
