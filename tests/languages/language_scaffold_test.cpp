// The shared scaffold on a small language of its own: the recurring
// handlers, keyword buckets compared by value or by byte, operators, a NUL
// inside a line that does not end it, a construct across lines, and the same
// language on the folding base (its state travels in the interned range).

#include "highlight/languages/language_scaffold.h"

#include <gtest/gtest.h>

#include "highlight/highlighter_strings.h"
#include "tests/languages/language_checks.h"
#include "tests/languages/language_test_support.h"

namespace vor {
namespace {

// Kinds of the small language.
enum : int32_t { tkNull = 0, tkSpace = 1, tkIdent = 2, tkKey = 3, tkSymbol = 4, tkUnknown = 5, tkComment = 6 };
// Its ranges: 0 plain, 1 inside a "{ ... }" comment.
constexpr uint32_t kInComment = 1;
// The tag of the word that makes itself a comment.
constexpr int32_t kRemTag = 7;

// Both tables are built on the first call and then shared by every instance. They hold the same
// words in the same 60 buckets and differ only in how a candidate is compared, so "BEGIN" is found
// by value but not by byte.
const TVorKeywordTable& TinyKeywords(TVorKeywordCompare compare) {
    auto build = [](TVorKeywordCompare c) {
        TVorKeywordTable t(kCaseInsensitiveWordTables, 60, c);
        t.Add(tkKey, {"begin", "end", "do"});
        t.Add(tkKey, {"rem"}, kRemTag);
        return t;
    };
    static const TVorKeywordTable byValue = build(TVorKeywordCompare::kcByValue);
    static const TVorKeywordTable byByte = build(TVorKeywordCompare::kcByByte);
    return compare == TVorKeywordCompare::kcByValue ? byValue : byByte;
}

template <class Base>
class TTinyLanguage : public TVorLanguageHighlighter<TTinyLanguage<Base>, Base> {
    using Scaffold = TVorLanguageHighlighter<TTinyLanguage<Base>, Base>;
    // The scaffold calls the hooks ScanToken and KeywordFound on this class, and both are private.
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = tkNull;
    static constexpr int32_t kSpaceKind = tkSpace;
    static constexpr int32_t kUnknownKind = tkUnknown;
    // One more than the highest kind, tkComment = 6; a new kind must raise it, since KindAttribute
    // refuses kinds from this count on.
    static constexpr int32_t kKindCount = 7;
    static constexpr uint32_t kInitialRange = 0;

    explicit TTinyLanguage(TVorObject* owner = nullptr) : Scaffold(owner) {
        auto* ident = this->AddLanguageAttribute(&vors_attridentifier, "Identifier");
        auto* key = this->AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
        auto* symbol = this->AddLanguageAttribute(&vors_attrsymbol, "Symbol");
        auto* space = this->AddLanguageAttribute(&vors_attrspace, "Space");
        auto* unknown = this->AddLanguageAttribute(&vors_attrillegalchar, "Illegal char");
        auto* comment = this->AddLanguageAttribute(&vors_attrcomment, "Comment");
        this->SetKindAttributes({{tkIdent, ident}, {tkKey, key}, {tkSymbol, symbol}, {tkSpace, space},
                                 {tkUnknown, unknown}, {tkComment, comment}});
        this->SetStandardHandlers();
        this->SetHandlersWhere(IsAsciiLetter, &TTinyLanguage::IdentProc);
        this->SetHandler('{', &TTinyLanguage::CommentProc);
        this->AddSingleSymbols(tkSymbol, "<;");
        // "<<" alone is no operator, so "<<>" has to fall back to the single "<" added above and
        // then read "<>".
        this->AddOperators(tkSymbol, {"<=", "<<=", "<>"});
        this->FinishHandlers();
        this->InstallDefaultFilter("Tiny (*.tiny)|*.tiny");
    }

    static std::string GetLanguageName() { return Base::GetCapabilityFlags().Contains(hcFoldBlocks) ? "TinyFold" : "Tiny"; }
    static TVorHighlighterCapabilities GetCapabilityFlags() { return Base::GetCapabilityFlags(); }
    static constexpr const TVorLanguageTables& Tables() { return kCaseInsensitiveWordTables; }
    // Accepts exactly the two ranges 0 and 1; a further range constant would have to widen this
    // test.
    static bool IsStateValid(uintptr_t state) { return state <= kInComment; }
    const TVorHighlighterClassInfo& GetClassInfo() const override {
        return HighlighterClassInfoOf<TTinyLanguage<Base>>();
    }
    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind) const override { return nullptr; }

    // Read again for each word, so a test may switch it on a finished highlighter.
    TVorKeywordCompare Compare = TVorKeywordCompare::kcByValue;

private:
    // The range is tested before the byte is dispatched, because inside a comment the first byte
    // means nothing: the "s" of "still }" would otherwise start an identifier.
    void ScanToken() {
        if (this->range_ == kInComment) CommentProc();
        else this->DispatchByte();
    }
    // Replaces the kind of the tagged word only and leaves range_ alone, so in "rem x" the "x" is
    // still an identifier.
    void KeywordFound(const TVorKeywordTable::Entry& e) {
        if (e.Tag == kRemTag) this->tokenKind_ = tkComment;
    }
    void IdentProc() { this->ScanWord(TinyKeywords(Compare), tkIdent); }
    // Reached in two ways: from the '{' handler in plain text, and from ScanToken at whatever byte
    // follows while the comment is open. In the first case the loop consumes the '{' itself, as it
    // is not a '}'.
    void CommentProc() {
        // At a line stop the loop below would consume nothing and give an empty comment token. The
        // standard proc takes over instead and range_ stays as it is, so an empty line inside a
        // comment still ends in kInComment.
        if (this->IsLineStop(this->Cur())) {
            this->LineStopProc();
            return;
        }
        this->tokenKind_ = tkComment;
        // Set before the loop, so a comment that meets the line stop first leaves this range for
        // the next line; only a '}' takes it back.
        this->range_ = kInComment;
        while (!this->IsLineStop(this->Cur())) {
            if (this->Cur() == '}') {
                // The brace is consumed before the return and so belongs to the comment: "still }
                // y" gives "still }", " " and "y".
                ++this->run_;
                this->range_ = 0;
                return;
            }
            ++this->run_;
        }
    }
};

using TTiny = TTinyLanguage<TVorCustomHighlighter>;
using TTinyFold = TTinyLanguage<TVorCustomFoldHighlighter>;

// tkNull is left out on purpose of the check: ExpectCase takes a missing kind to mean a token
// without attribute, as for a NUL inside a line.
const std::map<int32_t, std::string> kTinyAttributes = {{tkIdent, "Identifier"}, {tkKey, "Reserved word"},
                                                        {tkSymbol, "Symbol"},    {tkSpace, "Space"},
                                                        {tkUnknown, "Illegal char"}, {tkComment, "Comment"}};

// Each row gives a name, the lines, the start range, the tokens per line and the end range per
// line. In the operator row "<<=<<><=;" splits into "<<=", "<", "<>", "<=" and ";". In the last
// row the end ranges 1, 1, 0 show the comment opening, passing over an empty line and closing.
const test::TLanguageCase kTinyCases[] = {
    {"empty line: one end token, range kept", {""}, kInComment, {{}}, {kInComment}},
    {"keywords compare by hash value", {"BEGIN Begin do Dox"}, 0,
     {{{"BEGIN", tkKey}, {" ", tkSpace}, {"Begin", tkKey}, {" ", tkSpace}, {"do", tkKey}, {" ", tkSpace},
       {"Dox", tkIdent}}},
     {0}},
    {"a word hashing past the last bucket is an identifier", {"zzzzzzzzzzzz"}, 0, {{{"zzzzzzzzzzzz", tkIdent}}}, {0}},
    {"a tagged keyword reacts", {"rem x"}, 0, {{{"rem", tkComment}, {" ", tkSpace}, {"x", tkIdent}}}, {0}},
    {"operators take their longest form", {"<<=<<><=;"}, 0,
     {{{"<<=", tkSymbol}, {"<", tkSymbol}, {"<>", tkSymbol}, {"<=", tkSymbol}, {";", tkSymbol}}},
     {0}},
    {"unrecognised bytes run together, continuation bytes never start a token",
     {"\xc3\xa9!#\x80 a\xa9"}, 0,
     {{{"\xc3\xa9!#\x80", tkUnknown}, {" ", tkSpace}, {"a", tkIdent}, {"\xa9", tkUnknown}}},
     {0}},
    {"a NUL inside the line is a token of its own", {std::string("a\0\0b", 4)}, 0,
     {{{"a", tkIdent}, {std::string(1, '\0'), tkNull}, {std::string(1, '\0'), tkNull}, {"b", tkIdent}}},
     {0}},
    {"CR LF is one token, a lone LF and CR one each", {"a\r\nb\nc\r"}, 0,
     {{{"a", tkIdent}, {"\r\n", tkSpace}, {"b", tkIdent}, {"\n", tkSpace}, {"c", tkIdent}, {"\r", tkSpace}}},
     {0}},
    {"a construct across lines", {"x { open", "", "still } y"}, 0,
     {{{"x", tkIdent}, {" ", tkSpace}, {"{ open", tkComment}}, {}, {{"still }", tkComment}, {" ", tkSpace}, {"y", tkIdent}}},
     {kInComment, kInComment, 0}},
};

// One highlighter serves all rows, since ExpectCase sets the range before each line and nothing
// carries over from the row before.
TEST(LanguageScaffold, FixtureCases) {
    TTiny h;
    for (const test::TLanguageCase& c : kTinyCases) test::ExpectCase(h, c, kTinyAttributes);
}

TEST(LanguageScaffold, KeywordsCompareByByteWhenAsked) {
    TTiny h;
    h.Compare = TVorKeywordCompare::kcByByte;
    test::ExpectCase(h, {"bytes", {"BEGIN begin"}, 0, {{{"BEGIN", tkIdent}, {" ", tkSpace}, {"begin", tkKey}}}, {0}},
                     kTinyAttributes);
}

TEST(LanguageScaffold, KeywordTableRefusesWordsItCouldNeverFind) {
    TVorKeywordTable t(kCaseSensitiveWordTables, 10, TVorKeywordCompare::kcByByte);
    EXPECT_THROW(t.Add(1, {"zz"}), ERangeError);    // hash 54
    EXPECT_THROW(t.Add(1, {"a-b"}), ERangeError);   // '-' is no hash byte
    // The hash is a sum of letter values, so the order of letters does not count: "ab" and "ba"
    // both give 5 and share a bucket.
    t.Add(1, {"ab", "ba"});
    EXPECT_EQ(t.EntryCount(), 2);
    ASSERT_EQ(t.Bucket(5).size(), 2u);
    EXPECT_EQ(t.Bucket(5)[0].Word, "ab");  // the order of adding
    // Ten buckets are numbered 0 to 9, so 10 is the first index refused.
    EXPECT_THROW(t.Bucket(10), ERangeError);
    EXPECT_NE(t.FindWord("ba"), nullptr);
    EXPECT_EQ(t.FindWord("b"), nullptr);
    EXPECT_EQ(t.FindWord("ab "), nullptr);
}

TEST(LanguageScaffold, TablesNeverLetANulContinueAWord) {
    // The callback claims every byte, 0 included, as part of a word; Build has to overrule it for
    // 0, or a scan over NUL-terminated text would run past its end.
    const auto t = TVorLanguageTables::Build([](uint8_t, bool& ident, bool& hash, int32_t& value) {
        ident = hash = true;
        value = 1;
    });
    EXPECT_FALSE(t.Identifier[0]);
    EXPECT_FALSE(t.HashByte[0]);
    EXPECT_TRUE(t.Identifier[255]);
    int32_t len = 0;
    TVorKeywordTable k(t, 5, TVorKeywordCompare::kcByValue);
    // Each byte weighs 1, so the sum equals the length. It is 8 although the table has 5 buckets:
    // Hash reports the sum itself and does not cut it to the bucket range.
    EXPECT_EQ(k.Hash("abcdefgh", len), 8);
    EXPECT_EQ(len, 8);
}

// A negative weight can bring a sum that passed the buckets back into them:
// the hash is the whole sum.
TEST(LanguageScaffold, HashIsTheWholeSumWithNegativeWeights) {
    const auto t = TVorLanguageTables::Build([](uint8_t c, bool& ident, bool& hash, int32_t& value) {
        ident = hash = c == 'a' || c == '-';
        value = c == 'a' ? 10 : -9;
    });
    TVorKeywordTable k(t, 12, TVorKeywordCompare::kcByByte);
    int32_t len = 0;
    // The running sum goes 10, 20, 11, 2: it leaves the 12 buckets at the second "a" and returns
    // at the last "-". Stopping early at 20 would lose the word.
    EXPECT_EQ(k.Hash("aa--", len), 2);
    EXPECT_EQ(k.Hash("--", len), -18);
    k.Add(1, {"aa--"});
    EXPECT_NE(k.FindWord("aa--"), nullptr);
    // The word lies in bucket 2, so with 3 as the first bucket the lookup no longer reaches it.
    k.SetFirstBucket(3);
    EXPECT_EQ(k.FindWord("aa--"), nullptr);
    // A huge word is clamped, never overflowed.
    const std::string huge(1 << 20, 'a');
    // 1,048,576 letters of weight 10 sum to 10,485,760, which fits in int32_t.
    EXPECT_EQ(k.Hash(huge.c_str(), len), 10 << 20);
}

TEST(LanguageScaffold, KindOutsideTheLanguageIsARangeError) {
    TTiny h;
    // The end kind is within the language but has no attribute, which gives nullptr; only kinds
    // outside 0 to 6 throw.
    EXPECT_EQ(h.KindAttribute(tkNull), nullptr);
    EXPECT_THROW(h.KindAttribute(7), ERangeError);
    EXPECT_THROW(h.KindAttribute(-1), ERangeError);
}

TEST(LanguageScaffold, DefaultFilterIsTheInitialValue) {
    TTiny h;
    EXPECT_EQ(h.GetDefaultFilter(), "Tiny (*.tiny)|*.tiny");
    EXPECT_EQ(h.DefaultFilterInitialValue(), "Tiny (*.tiny)|*.tiny");
}

// The folding base: the language's state lives in the interned range object
// beside the fold blocks; equal states are the same object.
TEST(LanguageScaffold, FoldingBaseKeepsTheStateInTheRangeObject) {
    TTinyFold h;
    TVorEditStringList lines;
    for (const char* t : {"a { open", "more", "end } b", "c"}) lines.Add(t);
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    // On the folding base a stored range is a pointer to a range object, not a number cast to a
    // pointer, so the state must be read through RangeType.
    auto state = [&](int32_t i) {
        return static_cast<const TVorCustomHighlighterRange*>(h.CurrentRanges()->GetRangeAt(i))->RangeType();
    };
    EXPECT_EQ(state(0), kInComment);
    EXPECT_EQ(state(1), kInComment);
    EXPECT_EQ(state(2), 0u);
    EXPECT_EQ(h.CurrentRanges()->GetRangeAt(0), h.CurrentRanges()->GetRangeAt(1));
    EXPECT_EQ(h.CurrentRanges()->GetRangeAt(2), h.CurrentRanges()->GetRangeAt(3));
    EXPECT_TRUE(h.IsRangeValid(h.CurrentRanges()->GetRangeAt(1)));
    test::TScannedLine line;
    EXPECT_EQ(test::WalkLine(h, lines, 1, line), "");
    ASSERT_EQ(line.Tokens.size(), 1u);
    EXPECT_EQ(line.Tokens[0].Kind, tkComment);
    // lines is declared after h and destroyed before it, so h has to be detached while the list
    // still exists.
    h.DetachFromLines(&lines);
}

TEST(LanguageScaffold, BothBasesPassTheProperties) {
    // The explicit length 5 keeps the leading NUL, which would otherwise end the string at once.
    // The '{' in that line is never closed, so "rem BEGIN" and the empty line are scanned inside a
    // comment.
    const std::vector<std::string> lines = {"a { b", "c } d <<= e", std::string("\0{x\r\n", 5), "rem BEGIN", ""};
    EXPECT_EQ(test::CheckLanguageOnText(HighlighterClassInfoOf<TTiny>(), lines, 3, 40, "{}<=a \r\n\0x"), "");
    EXPECT_EQ(test::CheckLanguageOnText(HighlighterClassInfoOf<TTinyFold>(), lines, 3, 40, "{}<=a \r\n\0x"), "");
}

}  // namespace
}  // namespace vor
