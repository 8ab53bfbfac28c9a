// The Pascal highlighter's settings, attributes and the edge cases of its
// scanner, fold blocks and keyword reactions.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "highlight/selected_color.h"
#include "tests/highlight/pascal_test_util.h"

namespace vor {
namespace {

using test::AfterLine;
using test::AtToken;
using test::TPasFixture;
using test::TPasToken;

// --- construction, attributes and settings --------------------------------

TEST(PasHighlighter, AttributesCaptionsStoredNamesAndStyles) {
    // Pins what users and saved settings see of a new highlighter. The stored name is part of the
    // key under which an attribute is saved, as in "Highlighter/VorPasHighlighter/Number", so
    // renaming one would cut it off from existing settings. The PasDoc attributes are the rows
    // where caption and stored name differ: a blank in one, a hyphen in the other.
    TVorPasHighlighter h;
    EXPECT_EQ(h.GetAttributeCount(), 16);
    struct Row {
        TVorHighlighterAttributes* attr;
        const char* caption;
        const char* stored;
        TFontStyles style;
    };
    const Row rows[] = {
        {h.AsmAttri(), "Assembler", "Assembler", {}},
        {h.CommentAttri(), "Comment", "Comment", {fsItalic}},
        {h.IDEDirectiveAttri(), "IDE Directive", "IDE Directive", {}},
        {h.IdentifierAttri(), "Identifier", "Identifier", {}},
        {h.KeyAttri(), "Reserved word", "Reserved word", {fsBold}},
        {h.ModifierAttri(), "Modifier", "Modifier", {fsBold}},
        {h.NumberAttri(), "Number", "Number", {}},
        {h.SpaceAttri(), "Space", "Space", {}},
        {h.StringAttri(), "String", "String", {}},
        {h.SymbolAttri(), "Symbol", "Symbol", {}},
        {h.ProcedureHeaderName(), "Procedure header name", "Procedure header name", {}},
        {h.CaseLabelAttri(), "Case label", "Case label", {}},
        {h.DirectiveAttri(), "Directive", "Directive", {fsItalic}},
        {h.PasDocKeyWord(), "PasDoc Keyword", "PasDoc-Keyword", {}},
        {h.PasDocSymbol(), "PasDoc Symbol", "PasDoc-Symbol", {}},
        {h.PasDocUnknown(), "PasDoc Unknown", "PasDoc-Unknown", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        // ASSERT and not EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(r.attr, nullptr);
        EXPECT_EQ(r.attr->Caption(), r.caption);
        EXPECT_EQ(r.attr->StoredName(), r.stored);
        EXPECT_EQ(r.attr->Style(), r.style);
        EXPECT_EQ(r.attr->Foreground(), clNone);
        EXPECT_EQ(r.attr->Background(), clNone);
    }
    // A PasDoc modifier starts without values; comments are not split at PasDoc words until it has
    // some.
    EXPECT_FALSE(h.PasDocKeyWord()->HasValues());
    EXPECT_EQ(h.GetDefaultAttributeByIndex(0), h.CommentAttri());
    EXPECT_EQ(h.GetDefaultAttributeByIndex(2), h.KeyAttri());
    // Index 5 lies between valid ones and still has no attribute, so callers must expect null
    // there as well as outside 0 to 8.
    EXPECT_EQ(h.GetDefaultAttributeByIndex(5), nullptr);
    EXPECT_EQ(h.GetDefaultAttributeByIndex(8), h.AsmAttri());
    EXPECT_EQ(h.GetDefaultAttributeByIndex(-1), nullptr);
    EXPECT_EQ(h.GetDefaultAttributeByIndex(9), nullptr);
    EXPECT_EQ(h.GetDefaultAttribute(dakDirective), h.DirectiveAttri());
}

TEST(PasHighlighter, ClassInformationAndRegistration) {
    TVorPasHighlighter h;
    EXPECT_EQ(h.GetInstanceLanguageName(), "ObjectPascal");
    EXPECT_EQ(h.Capabilities(), (TVorHighlighterCapabilities{hcForeignSettings, hcRegistrySettings, hcFoldBlocks}));
    // The lookup ignores case: the class calls itself "ObjectPascal".
    const TVorHighlighterClassInfo* info = HighlighterList().FindByLanguageName("objectpascal");
    ASSERT_NE(info, nullptr);
    // Compares addresses: the list must hold the very record the instance returns, not an equal
    // copy.
    EXPECT_EQ(info, &h.GetClassInfo());
    auto made = info->Create(nullptr);
    EXPECT_NE(dynamic_cast<TVorPasHighlighter*>(made.get()), nullptr);
    const TVorCharSet ids = h.GetIdentifierChars();
    EXPECT_TRUE(ids.test('&'));
    EXPECT_TRUE(ids.test('_'));
    EXPECT_FALSE(ids.test('$'));
    // 52 letters, 10 digits, '_' and '&' make 64. The '&' belongs to the set because an escaped
    // word such as "&begin" is one identifier.
    EXPECT_EQ(ids.count(), 64u);
    EXPECT_EQ(h.GetDefaultFilter(), "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc");
    // The filter counts as stored once it differs from the built-in one.
    EXPECT_FALSE(h.IsDefaultFilterStored());
    h.SetDefaultFilter("Pascal|*.pp");
    EXPECT_TRUE(h.IsDefaultFilterStored());
}

TEST(PasHighlighter, DefaultSettingsAndModeSideEffects) {
    TVorPasHighlighter h;
    EXPECT_EQ(h.CompilerMode(), pcmDelphi);
    EXPECT_FALSE(h.NestedComments());
    EXPECT_TRUE(h.TypeHelpers());
    EXPECT_TRUE(h.D4syntax());
    EXPECT_FALSE(h.ExtendedKeywordsMode());
    EXPECT_EQ(h.StringKeywordMode(), spsmDefault);
    EXPECT_TRUE(h.StringMultilineMode().Empty());
    struct Row {
        TPascalCompilerMode mode;
        bool nested, helpers;
    };
    // The rows run on one highlighter, so each mode also has to undo what the one before it set:
    // pcmDelphi must turn off the nested comments that pcmObjFPC turned on, and pcmTP those of
    // pcmFPC.
    for (const Row& r : {Row{pcmObjFPC, true, false}, Row{pcmDelphi, false, true}, Row{pcmFPC, true, false},
                         Row{pcmTP, false, false}, Row{pcmGPC, false, false}, Row{pcmMacPas, false, false}}) {
        h.SetCompilerMode(r.mode);
        EXPECT_EQ(h.NestedComments(), r.nested) << int(r.mode);
        EXPECT_EQ(h.TypeHelpers(), r.helpers) << int(r.mode);
    }
}

TEST(PasHighlighter, LoadingKeepsSwitchesUntilTheEnd) {
    // Between BeginLoading and EndLoading the properties arrive in whatever order a form lists
    // them, so a mode must not overwrite switches at once. EndLoading then applies the mode's
    // defaults to the switches that were not set while loading.
    TVorPasHighlighter h;
    h.BeginLoading();
    h.SetCompilerMode(pcmObjFPC);
    EXPECT_FALSE(h.NestedComments());  // the mode's side effects wait
    h.EndLoading();
    EXPECT_FALSE(h.TypeHelpers());  // not set by the form: follows pcmObjFPC
    EXPECT_FALSE(h.IsTypeHelpersStored());
    // pcmObjFPC implies false, so true is now a deviation that has to be stored; the value that
    // follows from the mode, checked above, is not.
    h.SetTypeHelpers(true);
    EXPECT_TRUE(h.IsTypeHelpersStored());

    TVorPasHighlighter g;
    g.BeginLoading();
    // Set before the mode on purpose: pcmDelphi implies true, and the mode's side effect at
    // EndLoading would undo the explicit false if the highlighter did not remember that it was
    // set.
    g.SetTypeHelpers(false);
    g.SetCompilerMode(pcmDelphi);
    g.EndLoading();
    EXPECT_FALSE(g.TypeHelpers());  // the form's value stays
}

TEST(PasHighlighter, SettingsThatNeedARescanNotify) {
    TVorPasHighlighter h;
    int32_t calls = 0;
    bool needScan = false;
    static int tag;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) {
        ++calls;
        // The flag has to be read inside the hook. It holds for the duration of the notification
        // and is false again once the setter has returned, as checked below.
        needScan = h.AttributeChangeNeedScan();
    }));
    h.SetExtendedKeywordsMode(true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(needScan);
    EXPECT_FALSE(h.AttributeChangeNeedScan());
    // None of these three calls may notify. The first repeats the present value; the other two do
    // change their settings, both true by default, but send no notification.
    h.SetExtendedKeywordsMode(true);
    h.SetD4syntax(false);
    h.SetTypeHelpers(false);
    EXPECT_EQ(calls, 1);
    h.SetStringKeywordMode(spsmNone);
    h.SetStringMultilineMode({spmsmDoubleQuote});
    EXPECT_EQ(calls, 3);
    // Attribute changes reach the same hook, so the count goes from 3 to 4.
    h.PasDocSymbol()->SetForeground(0x00FF00);
    EXPECT_EQ(calls, 4);
}

TEST(PasHighlighter, FoldConfigurationDefaults) {
    TVorPasHighlighter h;
    EXPECT_EQ(h.GetFoldConfigCount(), 32);
    EXPECT_EQ(h.GetFoldConfigInstanceCount(), 34);
    EXPECT_EQ(h.GetFoldTypeCount(), 3);
    struct Row {
        TPasBlockType type;
        bool enabled, essential;
        uint32_t actions;
    };
    // Enabled and essential are independent: pbtCaseElse has neither, pbtPackage is essential but
    // disabled, and pbtBeginEnd is enabled but not essential.
    const Row rows[] = {
        {pbtBeginEnd, true, false, 0x180C},  {pbtProcBeginEnd, true, true, 0x180C}, {pbtNestedComment, true, true, 0x1C},
        {pbtSection, true, true, 0x0C},      {pbtRegion, true, false, 0x81C},       {pbtIfThen, true, false, 0x1000},
        {pbtIfElse, true, true, 0x1000},     {pbtCaseElse, false, false, 0},        {pbtPackage, false, true, 0x1000},
        {pbtNone, false, true, 0x1000},      {pbtUses, true, false, 0x100C},        {pbtIfDef, true, false, 0x80C},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(test::BlockName(r.type));
        TVorCustomFoldConfig* c = h.GetFoldConfig(r.type);
        EXPECT_EQ(c->Enabled(), r.enabled);
        EXPECT_EQ(c->IsEssential(), r.essential);
        EXPECT_EQ(c->FoldActions().Bits(), r.actions);
    }
    EXPECT_EQ(h.GetDividerConfigCount(), 9);
    // Divider depths by config index. Index 6 is the one the procedure divider test below changes;
    // its depth of 2 is why a procedure's end draws a divider by default.
    const int32_t depths[] = {1, 0, 1, 0, 1, 0, 2, 0, 0};
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(h.GetDividerConfig(i)->GetMaxDrawDepth(), depths[i]);
    // Past the last index this throws, unlike GetDefaultAttributeByIndex, which returns null.
    EXPECT_THROW(h.GetDividerConfig(9), ERangeError);
}

TEST(PasHighlighter, IsKeywordPerMode) {
    TVorPasHighlighter h;
    struct Row {
        TPascalCompilerMode mode;
        const char* word;
        bool expected;
    };
    // The same word can be reserved in one mode and free in another: "class" is a keyword in
    // pcmDelphi but not in pcmTP. Case is ignored, as "BEGIN" and "Exit" show, and the empty word
    // is not a keyword.
    const Row rows[] = {
        {pcmObjFPC, "dispose", true}, {pcmDelphi, "dispose", false}, {pcmFPC, "Exit", true},
        {pcmDelphi, "class", true},   {pcmTP, "class", false},       {pcmTP, "BEGIN", true},
        {pcmGPC, "on", true},         {pcmMacPas, "try", false},     {pcmDelphi, "try", true},
        {pcmObjFPC, "foo", false},    {pcmDelphi, "", false},        {pcmDelphi, "self", true},
    };
    for (const Row& r : rows) {
        h.SetCompilerMode(r.mode);
        EXPECT_EQ(h.IsKeyword(r.word), r.expected) << r.word << " mode " << int(r.mode);
    }
}

// --- scanner edge cases ---------------------------------------------------

TEST(PasScanner, KeywordsIgnoreCaseButNotNeighbours) {
    // A keyword has to be the whole word: a digit after it or '_' before it makes an identifier.
    TPasFixture f(std::vector<std::string>{"BeGiN begin1 _begin End"});
    EXPECT_EQ(f.Tokens(0), (std::vector<TPasToken>{{"BeGiN", ptkKey},
                                                   {" ", ptkSpace},
                                                   {"begin1", ptkIdentifier},
                                                   {" ", ptkSpace},
                                                   {"_begin", ptkIdentifier},
                                                   {" ", ptkSpace},
                                                   {"End", ptkKey}}));
}

TEST(PasScanner, NullBytesAndLineBreaksInsideALine) {
    // The explicit lengths 6 and 2 are needed because a std::string made from the bare literal
    // would stop at the first zero byte. "\r\n" is one space token, and the '\r' left over is
    // another.
    TPasFixture f(std::vector<std::string>{std::string("a\0b\r\n\r", 6), std::string("x\0", 2)});
    EXPECT_EQ(f.Tokens(0), (std::vector<TPasToken>{{"a", ptkIdentifier},
                                                   {std::string(1, '\0'), ptkNull},
                                                   {"b", ptkIdentifier},
                                                   {"\r\n", ptkSpace},
                                                   {"\r", ptkSpace}}));
    // A 0 byte at the end of the line is still a token of the line.
    EXPECT_EQ(f.Tokens(1), (std::vector<TPasToken>{{"x", ptkIdentifier}, {std::string(1, '\0'), ptkNull}}));
}

TEST(PasScanner, StringSettingsDecideReservedWords) {
    const std::vector<std::string> text{"var s: String; a: Ansistring; e: Exit; b: Break;"};
    // Scans the line under one setup and returns the kind of the first token spelled exactly like
    // the word, or -1 if there is none. The setup is a plain function pointer, so the lambdas
    // passed below must not capture anything.
    auto kindOf = [&](void (*setup)(TVorPasHighlighter&), const std::string& word) {
        TPasFixture f(text, setup);
        for (const TPasToken& t : f.Tokens(0))
            if (t.Text == word) return t.Kind;
        return -1;
    };
    EXPECT_EQ(kindOf(nullptr, "String"), ptkKey);
    EXPECT_EQ(kindOf(nullptr, "Ansistring"), ptkKey);
    EXPECT_EQ(kindOf(nullptr, "Exit"), ptkIdentifier);
    EXPECT_EQ(kindOf(nullptr, "Break"), ptkIdentifier);
    auto stringOnly = [](TVorPasHighlighter& h) { h.SetStringKeywordMode(spsmStringOnly); };
    EXPECT_EQ(kindOf(stringOnly, "String"), ptkKey);
    // spsmStringOnly keeps the plain word reserved and frees the longer names such as
    // "Ansistring"; spsmNone below frees "String" too.
    EXPECT_EQ(kindOf(stringOnly, "Ansistring"), ptkIdentifier);
    auto none = [](TVorPasHighlighter& h) { h.SetStringKeywordMode(spsmNone); };
    EXPECT_EQ(kindOf(none, "String"), ptkIdentifier);
    auto extended = [](TVorPasHighlighter& h) { h.SetExtendedKeywordsMode(true); };
    EXPECT_EQ(kindOf(extended, "Exit"), ptkKey);
    EXPECT_EQ(kindOf(extended, "Break"), ptkKey);
}

TEST(PasScanner, ModeDirectivesSwitchCommentsAndHelpers) {
    TPasFixture f(std::vector<std::string>{"{$MODE ObjFPC}", "x", "{$mode delphi}", "y",
                                           "{$modeswitch typehelpers-}", "z", "{$mode foo}", "w"});
    auto& h = f.Highlighter;
    AfterLine(f, 0, [](TVorPasHighlighter& s) {
        EXPECT_EQ(s.CompilerMode(), pcmObjFPC);
        EXPECT_TRUE(s.NestedComments());
        EXPECT_FALSE(s.TypeHelpers());
        // The flag records that a mode directive has been met on the line, apart from which mode
        // it chose.
        EXPECT_TRUE(s.RangeFlags().Contains(prfModeDirective));
    });
    AfterLine(f, 3, [](TVorPasHighlighter& s) {
        EXPECT_EQ(s.CompilerMode(), pcmDelphi);
        EXPECT_FALSE(s.NestedComments());
        EXPECT_TRUE(s.TypeHelpers());
    });
    // A modeswitch changes its own switch and leaves the mode alone: still pcmDelphi, but without
    // the type helpers that mode turns on.
    AfterLine(f, 5, [](TVorPasHighlighter& s) {
        EXPECT_EQ(s.CompilerMode(), pcmDelphi);
        EXPECT_FALSE(s.TypeHelpers());
    });
    AfterLine(f, 7, [](TVorPasHighlighter& s) { EXPECT_FALSE(s.RangeFlags().Contains(prfModeDirective)); });
    EXPECT_FALSE(h.IsKeyword("dispose"));  // the state scanned last is in pcmDelphi
    // Every text starts in pcmDelphi, whatever the published mode says.
    TPasFixture g(std::vector<std::string>{"x", "y"});
    // The mode is set after the fixture's scan, and StartAtLine(0) puts the state back to
    // pcmDelphi. IsKeyword answers for that state, so "dispose", a keyword in pcmObjFPC, is not
    // one here.
    g.Highlighter.SetCompilerMode(pcmObjFPC);
    g.Highlighter.StartAtLine(0);
    EXPECT_EQ(g.Highlighter.CompilerMode(), pcmDelphi);
    EXPECT_TRUE(g.Highlighter.IsKeyword("try"));
    EXPECT_FALSE(g.Highlighter.IsKeyword("dispose"));
}

void PasDocKeyColoured(TVorPasHighlighter& h) { h.PasDocKeyWord()->SetForeground(0x0000FF); }
void PasDocAllColoured(TVorPasHighlighter& h) {
    h.PasDocKeyWord()->SetForeground(0x0000FF);
    h.PasDocSymbol()->SetForeground(0x00FF00);
    h.PasDocUnknown()->SetForeground(0xFF0000);
}

TEST(PasScanner, PasDocTokensOnlyWithTheirModifierSet) {
    // The same text is scanned with no modifier coloured, with the keyword one and with all three.
    // Uncoloured kinds must not split the comment, so the token count depends on the settings.
    const std::vector<std::string> text{"{ @param x }", "// @Returns y @@ @foo @(", "(* @seealso"};
    TPasFixture plain(text);
    EXPECT_EQ(plain.Tokens(0), (std::vector<TPasToken>{{"{ @param x }", ptkComment}}));
    TPasFixture key(text, PasDocKeyColoured);
    EXPECT_EQ(key.Tokens(0),
              (std::vector<TPasToken>{{"{ ", ptkComment}, {"@param", ptkComment}, {" x }", ptkComment}}));
    // The shown attribute is a blend: the foreground comes from the modifier, while the italic
    // style comes from the comment attribute below it.
    AtToken(key, 0, "@param", [](TVorPasHighlighter& h) {
        EXPECT_EQ(h.GetTokenAttribute()->Foreground(), 0x0000FF);
        EXPECT_EQ(h.GetTokenAttribute()->Style(), TFontStyles{fsItalic});
    });
    AtToken(key, 0, "{ ", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenAttribute(), h.CommentAttri()); });
    // "@Returns" is found regardless of case. The unknown "@foo" and the symbol "@(" stay in the
    // last token because their modifiers have no values.
    EXPECT_EQ(key.Tokens(1), (std::vector<TPasToken>{{"// ", ptkComment},
                                                     {"@Returns", ptkComment},
                                                     {" y @@ @foo @(", ptkComment}}));
    TPasFixture all(text, PasDocAllColoured);
    // Now "@foo" and "@(" become tokens of their own, but "@@" stays within the surrounding
    // comment text.
    EXPECT_EQ(all.Tokens(1), (std::vector<TPasToken>{{"// ", ptkComment},
                                                     {"@Returns", ptkComment},
                                                     {" y @@ ", ptkComment},
                                                     {"@foo", ptkComment},
                                                     {" ", ptkComment},
                                                     {"@(", ptkComment}}));
    EXPECT_EQ(all.Tokens(2), (std::vector<TPasToken>{{"(* ", ptkComment}, {"@seealso", ptkComment}}));
    AtToken(all, 1, "@foo", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenAttribute()->Foreground(), 0xFF0000); });
}

TEST(PasScanner, EndOfLineAttributeWhileACommentGoesOn) {
    TPasFixture f(std::vector<std::string>{"x (* open", "y", "*) z { b", "} w"});
    AfterLine(f, 0, [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetEndOfLineAttribute(), h.CommentAttri()); });
    AfterLine(f, 1, [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetEndOfLineAttribute(), h.CommentAttri()); });
    AfterLine(f, 2, [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetEndOfLineAttribute(), h.CommentAttri()); });
    AfterLine(f, 3, [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetEndOfLineAttribute(), nullptr); });
    EXPECT_EQ(f.Tokens(1), (std::vector<TPasToken>{{"y", ptkComment}}));
}

TEST(PasScanner, IdeDirectivesAndRegionFoldOption) {
    TPasFixture f(std::vector<std::string>{"{%region /fold}", "{%endregion}", "{$region -Fold 'x'}", "{$endregion}",
                                           "{$region 'a -fold'}", "{$endregion}", "{%Other}", "{$region",
                                           "  -fold}", "{$endregion}"});
    auto& h = f.Highlighter;
    EXPECT_EQ(f.Tokens(0), (std::vector<TPasToken>{{"{%region /fold}", ptkIdeDirective}}));
    EXPECT_EQ(test::NodeTexts(h, 0), (std::vector<std::string>{"open Region 1-8 f0>1 collapsed"}));
    EXPECT_EQ(test::NodeTexts(h, 2), (std::vector<std::string>{"open Region 1-8 f0>1 collapsed"}));
    EXPECT_EQ(test::NodeTexts(h, 4), (std::vector<std::string>{"open Region 1-8 f0>1"}));
    // An IDE directive that is not a region folds like an ordinary brace comment.
    EXPECT_EQ(test::NodeTexts(h, 6),
              (std::vector<std::string>{"open BraceComment 0-1 f0>1 one", "close BraceComment 7-8 f1>0 one"}));
    EXPECT_EQ(test::NodeTexts(h, 7), (std::vector<std::string>{"open Region 1-8 f0>1 collapsed"}));
    AtToken(f, 0, "{%region /fold}", [](TVorPasHighlighter& s) {
        EXPECT_EQ(s.GetTokenKind(), ptkIdeDirective);
        // Not the comment attribute itself but a blend over it: the directive's own style is
        // empty, so the italic comes from the comment.
        EXPECT_NE(s.GetTokenAttribute(), s.CommentAttri());
        EXPECT_EQ(s.GetTokenAttribute()->Style(), TFontStyles{fsItalic});
    });
}

TEST(PasScanner, EndifWithoutIfdefLeavesTheLevelAtZero) {
    TPasFixture f(std::vector<std::string>{"{$endif}", "{$ifdef A}", "x", "{$endif}{$endif}", "y"});
    auto& h = f.Highlighter;
    EXPECT_EQ(h.FoldBlockEndLevel(0, PasFoldGroupIfDef), 0);
    EXPECT_TRUE(test::NodeTexts(h, 0).empty());
    EXPECT_EQ(h.FoldBlockEndLevel(1, PasFoldGroupIfDef), 1);
    EXPECT_EQ(h.FoldBlockEndLevel(3, PasFoldGroupIfDef), 0);
    EXPECT_EQ(test::NodeTexts(h, 3), (std::vector<std::string>{"close IfDef 1-7 f1>0"}));
    EXPECT_EQ(h.FoldBlockEndLevel(1, PasFoldGroupCode), 0);  // code folds are unaffected
}

TEST(PasScanner, SlashCommentRunsFoldOverTheirLines) {
    // Two runs of comment lines, 0 to 1 and 3 to 5, split by an empty line. Indentation does not
    // break a run.
    TPasFixture f(std::vector<std::string>{"// a", "   // b", "", "// c", "// d", "// e", "x;"});
    auto& h = f.Highlighter;
    EXPECT_EQ(f.Tokens(1), (std::vector<TPasToken>{{"   ", ptkSpace}, {"// b", ptkComment}}));
    EXPECT_EQ(test::NodeTexts(h, 0), (std::vector<std::string>{"open SlashComment 0-2 f0>1"}));
    // The run closes at column 7, the end of its last line, because the next line does not go on
    // with it.
    EXPECT_EQ(test::NodeTexts(h, 1), (std::vector<std::string>{"close SlashComment 7-7 f1>0 next"}));
    EXPECT_TRUE(test::NodeTexts(h, 2).empty());
    EXPECT_EQ(h.FoldEndLine(0, 0), 1);
    EXPECT_EQ(h.FoldEndLine(3, 0), 5);
    EXPECT_EQ(h.FoldLineLength(3, 0), 2);
    EXPECT_EQ(test::NodeTexts(h, 5), (std::vector<std::string>{"close SlashComment 4-4 f1>0 next"}));
    EXPECT_EQ(f.Tokens(6), (std::vector<TPasToken>{{"x", ptkIdentifier}, {";", ptkSymbol}}));
}

// --- fold blocks and keyword reactions ---------------------------------------

const std::vector<std::string> kProcedureText{
    "implementation",      // 0
    "procedure T.P;",      // 1
    "var",                 // 2
    "  i: Integer;",       // 3
    "begin",               // 4
    "end;",                // 5
    "procedure Q; begin",  // 6
    "end;",                // 7
    "end.",                // 8
};

TEST(PasFolds, SectionClosesForTheLineBeforeABeginOfItsOwn) {
    TPasFixture f(kProcedureText);
    auto& h = f.Highlighter;
    EXPECT_EQ(test::NodeTexts(h, 3), (std::vector<std::string>{"close LocalSection 13-13 f3>2 next"}));
    EXPECT_EQ(test::NodeTexts(h, 4), (std::vector<std::string>{"open ProcBeginEnd 0-5 f2>3"}));
    EXPECT_EQ(h.FoldBlockEndLevel(3), 2);
    EXPECT_EQ(h.FoldBlockMinLevel(4), 2);
    EXPECT_EQ(h.FoldEndLine(2, 0), 3);
    EXPECT_EQ(h.FoldEndLine(1, 0), 5);
    TVorFoldBlockType type = 0;
    EXPECT_TRUE(h.FoldBlockTypeAtLevel(4, 1, type, PasFoldGroupCode, 0));
    EXPECT_EQ(type, pbtProcedure);
    EXPECT_FALSE(h.FoldBlockTypeAtLevel(4, 3, type, PasFoldGroupCode, 0));
    // The same level in the region group finds nothing, since the blocks here are code blocks.
    EXPECT_FALSE(h.FoldBlockTypeAtLevel(4, 1, type, PasFoldGroupRegion, 0));
}

TEST(PasFolds, ProcedureNameIsMarkedAsAWhole) {
    TPasFixture f(kProcedureText, [](TVorPasHighlighter& h) { h.ProcedureHeaderName()->SetForeground(0x112233); });
    // The whole qualified name carries the mark, the dot included; it ends at the ';'.
    for (const char* token : {"T", ".", "P"})
        AtToken(f, 1, token, [](TVorPasHighlighter& h) {
            EXPECT_TRUE(h.IsProcedureNameToken());
            EXPECT_EQ(h.GetTokenAttribute()->Foreground(), 0x112233);
        });
    AtToken(f, 1, ";", [](TVorPasHighlighter& h) { EXPECT_FALSE(h.IsProcedureNameToken()); });
    AtToken(f, 6, "Q", [](TVorPasHighlighter& h) { EXPECT_TRUE(h.IsProcedureNameToken()); });
}

TEST(PasFolds, DividerAtTheEndOfAProcedure) {
    TPasFixture f(kProcedureText);
    auto& h = f.Highlighter;
    h.GetDividerConfig(6)->SetTopColor(0x123456);
    h.GetDividerConfig(6)->SetNestColor(0x654321);
    EXPECT_EQ(h.GetDividerAtLine(5), 0x123456);
    EXPECT_EQ(h.GetDividerAtLine(0), clNone);
    EXPECT_EQ(h.GetDividerAtLine(3), clNone);  // a local section draws nothing at depth 0
    EXPECT_EQ(h.GetDividerAtLine(4), clNone);
    // Depth 0 turns the divider off without touching its colours.
    h.GetDividerConfig(6)->SetMaxDrawDepth(0);
    EXPECT_EQ(h.GetDividerAtLine(5), clNone);
}

TEST(PasFolds, NestedBeginIsForcedAsADisabledCopy) {
    const std::vector<std::string> text{"implementation", "procedure P;", "begin",   "  begin",
                                        "    x;",         "  end;",       "end;",    "end."};
    // pbtBeginEnd is disabled, but a routine's own block is pbtProcBeginEnd and stays enabled, so
    // the text has one counted and one uncounted "begin".
    TPasFixture f(text, [](TVorPasHighlighter& h) { h.GetFoldConfig(pbtBeginEnd)->SetEnabled(false); });
    auto& h = f.Highlighter;
    EXPECT_EQ(h.FoldBlockEndLevel(4), 3);
    EXPECT_EQ(h.FoldBlockEndLevel(4, PasFoldGroupCode, 1), 4);
    TVorFoldBlockType type = 0;
    EXPECT_TRUE(h.FoldBlockTypeAtLevel(4, 2, type, PasFoldGroupCode, 0));
    EXPECT_EQ(type, pbtProcBeginEnd);
    EXPECT_TRUE(h.FoldBlockTypeAtLevel(4, 3, type, PasFoldGroupCode, 1));
    EXPECT_EQ(type, pbtBeginEnd);
    // The disabled block still gets a node, marked nofold and with the level unchanged at 3, so
    // its "end" has something to close and does not close the procedure's block.
    EXPECT_EQ(test::NodeTexts(h, 3), (std::vector<std::string>{"open BeginEnd 2-7 f3>3 nofold"}));
}

// Settings as the settings file hands them to an attribute.
class TKeyedStore : public TVorAttributeSettingsStore {
public:
    // The key is the pair of path and value name; the path includes the attribute's stored name.
    std::map<std::pair<std::string, std::string>, int64_t> Values;
    bool ReadInteger(const std::string& key, const std::string& name, int64_t& value) const override {
        const auto it = Values.find({key, name});
        // A missing entry returns false and leaves value as the caller had it.
        if (it == Values.end()) return false;
        value = it->second;
        return true;
    }
    void WriteInteger(const std::string& key, const std::string& name, int64_t value) override {
        Values[{key, name}] = value;
    }
};

// A marked token's attribute is the modifier blended over the base, made
// again whenever either has been written to since, by whichever path the
// program writes attributes: each row changes the base or the modifier after
// the marked tokens have been shown once, and the next scan must show the
// blend of the new values.
TEST(PasAttributes, MarkedTokensFollowEveryWriteToBaseOrModifier) {
    using TWrite = std::function<void(TVorPasHighlighter&)>;
    struct Row {
        const char* what;
        TWrite write;
    };
    const Row rows[] = {
        {"base colour", [](TVorPasHighlighter& h) { h.NumberAttri()->SetBackground(0x445566); }},
        {"base style", [](TVorPasHighlighter& h) { h.NumberAttri()->SetStyle({fsBold, fsUnderline}); }},
        {"base from the settings file",
         [](TVorPasHighlighter& h) {
             TKeyedStore store;
             // The path is the one passed to LoadFromRegistry below with "/Number" added, the
             // attribute's stored name; under another path the load would not find these values.
             store.Values[{"Highlighter/VorPasHighlighter/Number", "Background"}] = 0x0A0B0C;
             store.Values[{"Highlighter/VorPasHighlighter/Number", "Style"}] = TFontStyles{fsItalic}.Bits();
             // A failing ASSERT leaves just this lambda; the test goes on and compares the colours
             // anyway.
             ASSERT_TRUE(h.NumberAttri()->LoadFromRegistry(store, "Highlighter/VorPasHighlighter"));
         }},
        {"base by property", [](TVorPasHighlighter& h) { h.NumberAttri()->SetPropertyValue(apBackground, 0x123); }},
        {"base assigned",
         [](TVorPasHighlighter& h) {
             TVorHighlighterAttributes other(nullptr, "Other");
             other.SetBackground(0x0F0F0F);
             other.SetStyle({fsStrikeOut});
             h.NumberAttri()->Assign(other);
         }},
        {"base cleared", [](TVorPasHighlighter& h) { h.NumberAttri()->Clear(); }},
        {"base priorities", [](TVorPasHighlighter& h) { h.NumberAttri()->SetAllPriorities(300); }},
        {"modifier colour", [](TVorPasHighlighter& h) { h.CaseLabelAttri()->SetForeground(0x00FF00); }},
        {"modifier alpha", [](TVorPasHighlighter& h) { h.CaseLabelAttri()->SetForeAlpha(128); }},
        {"modifier style mask", [](TVorPasHighlighter& h) { h.CaseLabelAttri()->SetStyleMask({fsBold}); }},
        {"modifier assigned",
         [](TVorPasHighlighter& h) {
             TVorHighlighterAttributesModifier other(nullptr, "Other");
             other.SetFrameColor(0x654321);
             other.SetBackAlpha(40);
             other.SetBackground(0x202020);
             h.CaseLabelAttri()->Assign(other);
         }},
        {"modifier cleared", [](TVorPasHighlighter& h) { h.CaseLabelAttri()->Clear(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new fixture for each row, so that one row's write cannot influence the next.
        TPasFixture f(std::vector<std::string>{"begin", "case X of", "1, 2: Y;", "end;", "end."},
                      [](TVorPasHighlighter& h) {
                          // Base and modifier both start with values of their own, so clearing or
                          // assigning either one makes a visible difference in the blend.
                          h.NumberAttri()->SetForeground(0x000080);
                          h.NumberAttri()->SetBackground(0xE0E0E0);
                          h.NumberAttri()->SetStyle({fsBold});
                          h.CaseLabelAttri()->SetForeground(0x0000AA);
                          h.CaseLabelAttri()->SetStyle({fsItalic});
                      });
        auto& h = f.Highlighter;
        // This first pass is essential: it makes the highlighter build the blend before the write.
        // Without it the blend would be made for the first time afterwards, and a stale one could
        // not show up.
        for (const char* label : {"1", "2"})
            AtToken(f, 2, label, [](TVorPasHighlighter& h) {
                ASSERT_TRUE(h.IsCaseLabelToken());
                ASSERT_NE(h.GetTokenAttribute(), nullptr);
            });
        row.write(h);
        // The expected look is computed apart from the highlighter, in the order base, modifier,
        // ProcessMergeInfo, and from the attributes as they are after the write.
        TVorSelectedColorMergeResult expected;
        expected.Assign(h.NumberAttri());
        expected.Merge(h.CaseLabelAttri());
        expected.ProcessMergeInfo();
        for (const char* label : {"1", "2"})
            AtToken(f, 2, label, [&](TVorPasHighlighter& h) {
                // Fetched again after the write and compared by value with the expected result,
                // for both labels on the line.
                const TVorHighlighterAttributes* shown = h.GetTokenAttribute();
                EXPECT_EQ(shown->Foreground(), expected.Foreground());
                EXPECT_EQ(shown->Background(), expected.Background());
                EXPECT_EQ(shown->Style(), expected.Style());
                EXPECT_EQ(shown->FrameColor(), expected.FrameColor());
            });
    }
}

TEST(PasReactions, CaseLabelsAndElse) {
    TPasFixture f(std::vector<std::string>{"begin", "case X of", "1: Y;", "else", "Z;", "end;", "end."},
                  [](TVorPasHighlighter& h) { h.CaseLabelAttri()->SetForeground(0x0000AA); });
    // Before the ':' a token in a case block is a label; the Y after it is a statement and keeps
    // the plain identifier attribute.
    AtToken(f, 2, "1", [](TVorPasHighlighter& h) {
        EXPECT_TRUE(h.IsCaseLabelToken());
        EXPECT_EQ(h.GetTokenAttribute()->Foreground(), 0x0000AA);
    });
    AtToken(f, 2, "Y", [](TVorPasHighlighter& h) {
        EXPECT_FALSE(h.IsCaseLabelToken());
        EXPECT_EQ(h.GetTokenAttribute(), h.IdentifierAttri());
    });
    // The "else" of a case is marked like a label. The index of TopPasBlockType counts from the
    // innermost block outwards, so pbtCaseElse at 0 lies inside pbtCase at 1.
    AtToken(f, 3, "else", [](TVorPasHighlighter& h) {
        EXPECT_TRUE(h.IsCaseLabelToken());
        EXPECT_EQ(h.TopPasBlockType(), pbtCaseElse);
        EXPECT_EQ(h.TopPasBlockType(1), pbtCase);
    });
    // One "end" closes both the else part and the case, which leaves the outer begin block, and
    // the label flag must not outlive the case.
    AfterLine(f, 5, [](TVorPasHighlighter& h) {
        EXPECT_EQ(h.TopPasBlockType(), pbtBeginEnd);
        EXPECT_FALSE(h.RangeFlags().Contains(prfCaseLabel));
    });
}

TEST(PasReactions, IfThenElseBlocks) {
    TPasFixture f(std::vector<std::string>{"begin", "if a then b else c;", "if a then begin b end else c;", "end."});
    AtToken(f, 1, "then", [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtIfThen); });
    AtToken(f, 1, "else", [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtIfElse); });
    // The ';' ends the whole if statement, so nothing of it is left at the end of the line.
    AfterLine(f, 1, [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtBeginEnd); });
    // At "end" the inner begin block is already gone and the then part is on top again, ready for
    // an "else" to follow.
    AtToken(f, 2, "end", [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtIfThen); });
    // "else" replaces the then block and does not nest in it: the next block outwards is the
    // surrounding pbtBeginEnd.
    AtToken(f, 2, "else", [](TVorPasHighlighter& h) {
        EXPECT_EQ(h.TopPasBlockType(), pbtIfElse);
        EXPECT_EQ(h.TopPasBlockType(1), pbtBeginEnd);
    });
}

TEST(PasReactions, AnonymousFunctionsAndRoutines) {
    TPasFixture f(std::vector<std::string>{"begin", "f := function(x: Integer): Integer", "begin end;", "function",
                                           "F: Integer;"});
    // After ":=" and with a parameter list on the same line, "function" starts an anonymous
    // routine inside the statement block.
    AtToken(f, 1, "function", [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtAnonymousProcedure); });
    // The "end;" closes the begin block and the anonymous routine together, back to the outer
    // block.
    AfterLine(f, 2, [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtBeginEnd); });
    // Nothing follows this "function" on its line, so it is taken as an ordinary routine. That
    // closes the begin block still open around it, and pbtNone at index 1 says no other block is
    // left.
    AtToken(f, 3, "function", [](TVorPasHighlighter& h) {
        EXPECT_EQ(h.TopPasBlockType(), pbtProcedure);
        EXPECT_EQ(h.TopPasBlockType(1), pbtNone);
    });
}

TEST(PasReactions, PropertyWordsAfterThePropertyName) {
    // The name that follows "property" is an identifier even if it is spelled like a specifier.
    // The words count as keywords after the name, so the same line holds "Read" as a name and
    // "read" as a key.
    TPasFixture f(std::vector<std::string>{"type", "  T = class", "    property Read: Integer read FRead;",
                                           "    property Default: Integer index 1 read F default 0;", "  end;"});
    EXPECT_EQ(f.Tokens(2), (std::vector<TPasToken>{{"    ", ptkSpace},
                                                         {"property", ptkKey},
                                                         {" ", ptkSpace},
                                                         {"Read", ptkIdentifier},
                                                         {":", ptkSymbol},
                                                         {" ", ptkSpace},
                                                         {"Integer", ptkIdentifier},
                                                         {" ", ptkSpace},
                                                         {"read", ptkKey},
                                                         {" ", ptkSpace},
                                                         {"FRead", ptkIdentifier},
                                                         {";", ptkSymbol}}));
    std::vector<int32_t> kinds;
    for (const TPasToken& t : f.Tokens(3))
        if (t.Kind != ptkSpace) kinds.push_back(t.Kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{ptkKey, ptkIdentifier, ptkSymbol, ptkIdentifier, ptkKey, ptkNumber,
                                           ptkKey, ptkIdentifier, ptkKey, ptkNumber, ptkSymbol}));
}

TEST(PasReactions, StrictVisibilityOpensASection) {
    TPasFixture f(std::vector<std::string>{"type", "  T = class", "  strict", "  private", "    F: Integer;",
                                           "  strict protected", "  end;"});
    AtToken(f, 2, "strict", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenKind(), ptkKey); });
    AfterLine(f, 3, [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtClassSection); });
    AtToken(f, 5, "protected", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenKind(), ptkKey); });
    // With a ':' after it, "strict" is a field name and not a visibility word.
    TPasFixture g(std::vector<std::string>{"type", "  T = class", "  strict: Integer;", "  end;"});
    AtToken(g, 2, "strict", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenKind(), ptkIdentifier); });
}

TEST(PasReactions, TypeHelpersAndClassHelpers) {
    TPasFixture f(std::vector<std::string>{"type", "  H = type helper for Integer", "  end;",
                                           "  C = class helper for TObject", "  end;"});
    AtToken(f, 1, "helper", [](TVorPasHighlighter& h) {
        EXPECT_EQ(h.GetTokenKind(), ptkKey);
        EXPECT_EQ(h.TopPasBlockType(), pbtClass);
    });
    AtToken(f, 3, "helper", [](TVorPasHighlighter& h) { EXPECT_EQ(h.GetTokenKind(), ptkKey); });
    AfterLine(f, 4, [](TVorPasHighlighter& h) { EXPECT_EQ(h.TopPasBlockType(), pbtSection); });
}

// --- rescanning through the range list ---------------------------------------

TEST(PasRescan, EditsRescanOnlyWhatTheirStatesRequire) {
    std::vector<std::string> text{"begin"};
    for (int32_t i = 1; i < 99; ++i) text.push_back("  x := " + std::to_string(i) + ";");
    text.push_back("end.");
    TPasFixture f(text);
    auto& h = f.Highlighter;
    using R = test::TPasTestLines::Report;
    // The fixture's first scan reports the whole text as one change.
    EXPECT_EQ(f.Lines.Reports, (std::vector<R>{{0, 100}}));
    f.Lines.Reports.clear();
    f.Lines.PutString(10, "  y := 2;");
    h.ScanRanges();
    EXPECT_EQ(f.Lines.Reports, (std::vector<R>{{9, 3}}));
    f.Lines.Reports.clear();
    f.Lines.PutString(10, "  y := 2; (* opened");
    h.ScanRanges();
    // The opened comment changes the end state of the lines after it, so the rescan runs to the
    // last line: 9 + 91 = 100.
    EXPECT_EQ(f.Lines.Reports, (std::vector<R>{{9, 91}}));
    EXPECT_EQ(f.Tokens(50), (std::vector<TPasToken>{{"  x := 50;", ptkComment}}));
    f.Lines.Reports.clear();
    f.Lines.PutString(10, "  y := 2;");
    h.ScanRanges();
    // Closing the comment must travel just as far, or the lines below would keep their comment
    // state.
    EXPECT_EQ(f.Lines.Reports, (std::vector<R>{{9, 91}}));
    // Code again: a blank run, x, a blank, ":=", a blank, 50 and ';'.
    EXPECT_EQ(f.Tokens(50).size(), 7u);
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// What follows "procedure" or "function" inside a statement block decides
// whether it starts an anonymous routine (looked for on the same line only).
TEST(PasReactions, AnonymousRoutineLookAhead) {
    struct Row {
        const char* line;
        bool anonymous;
    };
    // Comments are skipped before looking, so "{c} begin" counts, while a line with nothing else
    // after the word does not. Words are compared whole and without regard to case: "Var" counts
    // and "variant" does not, "stdcall" does and "safe" does not. A ':' counts after "function",
    // which has a result type, but not after "procedure".
    const Row rows[] = {
        {"f := procedure;", true},           {"f := function: Integer", true},  {"f := procedure: x", false},
        {"f := procedure {c} begin", true},  {"f := procedure stdcall", true},  {"f := procedure safe", false},
        {"f := function (* c *) (x)", true}, {"f := procedure Var", true},      {"f := procedure variant", false},
        {"f := procedure Foo", true},        {"f := procedure", false},         {"f := function // c", false},
        {"f := procedure 1", true},          {"f := procedure interrupt", true}, {"f := procedure label", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        // The "begin" line puts the scanner inside a statement block, where the look-ahead
        // applies.
        TPasFixture f(std::vector<std::string>{"begin", r.line});
        const std::string word = std::string(r.line).find("function") != std::string::npos ? "function" : "procedure";
        AtToken(f, 1, word, [&](TVorPasHighlighter& h) {
            // Compares two booleans, so rows expecting false accept whichever other block is on
            // top.
            EXPECT_EQ(h.TopPasBlockType() == pbtAnonymousProcedure, r.anonymous);
        });
    }
}

}  // namespace
}  // namespace vor
