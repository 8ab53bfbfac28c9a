/*
 * Checks the SQL highlighter under each of its dialects, where the dialect decides which words are
 * known and how '@', ':', '#' and the backslash are read. A table of rows, each with its dialect,
 * goes through one parameterised test; further tests hold the word lists to fixed sizes and follow
 * the lookup of single words. The rest concerns change: switching the dialect or editing the table
 * names rebuilds the lookup and notifies hooks, and attached lines must then be rescanned because
 * their stored end states may no longer hold.
 */
#include "highlight/languages/sql_highlighter.h"

#include <gtest/gtest.h>

#include <set>

#include "highlight/highlighter_strings.h"
#include "tests/languages/language_test_support.h"
#include "text/edit_string_list.h"

namespace vor {
namespace {

using test::TLanguageCase;

constexpr int32_t Cm = sqtkComment, Dt = sqtkDataType, Dp = sqtkDefaultPackage, Ex = sqtkException,
                  Fn = sqtkFunction, Id = sqtkIdentifier, Kw = sqtkKey, Nm = sqtkNumber, Sp = sqtkSpace,
                  Pl = sqtkPLSQL, Sq = sqtkSQLPlus, St = sqtkString, Sy = sqtkSymbol, Tn = sqtkTableName,
                  Un = sqtkUnknown, Va = sqtkVariable;
constexpr int32_t Nl = sqtkNull;  // the null kind: a NUL byte inside a line
// Block comments and single-quoted strings stay open across lines. A double-quoted string does
// not: one left open at the line's end still gives qrsPlain.
constexpr uint32_t Pln = qrsPlain, InCm = qrsComment, InSt = qrsString;
// Un reports the "Identifier" attribute as Id does, so those two differ only in kind. Nl has no
// entry.
const std::map<int32_t, std::string> kKindAttribute = {
    {Cm, "Comment"},   {Dt, "Data type"},  {Dp, "Default packages"}, {Ex, "Exception"},
    {Fn, "Function"},  {Id, "Identifier"}, {Kw, "Reserved word"},    {Nm, "Number"},
    {Sp, "Space"},     {Pl, "Reserved word (PL/SQL)"}, {Sq, "SQL*Plus command"}, {St, "String"},
    {Sy, "Symbol"},    {Tn, "Table Name"}, {Un, "Identifier"},       {Va, "Variable"}};

// Pairs a case with its dialect, since the same text can scan differently: 'it\'s' is one string
// in MySQL, but in Sybase the string already ends at the quote after the backslash.
struct TSQLCase {
    TSQLDialect Dialect;
    TLanguageCase Case;
};

// gtest finds this overload through the namespace of the type and prints the case name with it,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const TSQLCase& c, std::ostream* os) { *os << c.Case.Name; }

const TSQLCase kCases[] = {
    {sqlSybase, {"empty line", {""}, Pln, {{}}, {Pln}}},
    {sqlSybase, {"empty line inside a string keeps it open", {""}, InSt, {{}}, {InSt}}},
    {sqlSybase,
     {"keywords without case, identifiers, numbers and symbols",
      {"SELECT a1, Foo(x) from t WHERE n >= 1.5e+3;"},
      Pln,
      {{{"SELECT", Kw}, {" ", Sp}, {"a1", Id}, {",", Sy}, {" ", Sp}, {"Foo", Id}, {"(", Sy}, {"x", Id}, {")", Sy},
        {" ", Sp}, {"from", Kw}, {" ", Sp}, {"t", Id}, {" ", Sp}, {"WHERE", Kw}, {" ", Sp}, {"n", Id}, {" ", Sp},
        {">=", Sy}, {" ", Sp}, {"1.5e+3", Nm}, {";", Sy}}},
      {Pln}}},
    {sqlSybase,
     {"numbers",
      {"1..2 1e 12.5 7E-"},
      Pln,
      {{{"1", Nm}, {".", Sy}, {".", Sy}, {"2", Nm}, {" ", Sp}, {"1e", Nm}, {" ", Sp}, {"12.5", Nm}, {" ", Sp},
        {"7E-", Nm}}},
      {Pln}}},
    {sqlSybase,
     {"operators",
      {"<> <<= << <= => == >> >= != %= *= ^= ++ += && &= || |= -= /= / ~?"},
      Pln,
      {{{"<", Sy}, {">", Sy}, {" ", Sp}, {"<<=", Sy}, {" ", Sp}, {"<<", Sy}, {" ", Sp}, {"<=", Sy}, {" ", Sp},
        {"=>", Sy}, {" ", Sp}, {"==", Sy}, {" ", Sp}, {">>", Sy}, {" ", Sp}, {">=", Sy}, {" ", Sp}, {"!=", Sy},
        {" ", Sp}, {"%=", Sy}, {" ", Sp}, {"*=", Sy}, {" ", Sp}, {"^=", Sy}, {" ", Sp}, {"++", Sy}, {" ", Sp},
        {"+=", Sy}, {" ", Sp}, {"&&", Sy}, {" ", Sp}, {"&=", Sy}, {" ", Sp}, {"||", Sy}, {" ", Sp}, {"|=", Sy},
        {" ", Sp}, {"-", Sy}, {"=", Sy}, {" ", Sp}, {"/=", Sy}, {" ", Sp}, {"/", Sy}, {" ", Sp}, {"~", Sy},
        {"?", Sy}}},
      {Pln}}},
    {sqlSybase,
     {"line and block comments",
      {"a -- b /* c", "x /**/ y /*/ z", "", "end */ w"},
      Pln,
      {{{"a", Id}, {" ", Sp}, {"-- b /* c", Cm}},
       {{"x", Id}, {" ", Sp}, {"/**/", Cm}, {" ", Sp}, {"y", Id}, {" ", Sp}, {"/*/ z", Cm}},
       {},
       {{"end */", Cm}, {" ", Sp}, {"w", Id}}},
      {Pln, InCm, InCm, Pln}}},
    {sqlSybase,
     {"single-quoted strings over lines",
      {"'it''s' 'open", "", "more", "' x"},
      Pln,
      {{{"'it'", St}, {"'s'", St}, {" ", Sp}, {"'open", St}}, {}, {{"more", St}}, {{"'", St}, {" ", Sp}, {"x", Id}}},
      {InSt, InSt, InSt, Pln}}},
    {sqlSybase,
     {"a string continued over CR and LF takes them as its text",
      {"\r\nab'c"},
      InSt,
      {{{"\r", St}, {"\nab'", St}, {"c", Id}}},
      {Pln}}},
    {sqlSybase,
     {"double-quoted strings",
      {"\"a\"\"b\" \"c\\\"d\" \"e\\\\\" \"open"},
      Pln,
      {{{"\"a\"\"b\"", St}, {" ", Sp}, {"\"c\\\"d\"", St}, {" ", Sp}, {"\"e\\\\\"", St}, {" ", Sp},
        {"\"open", St}}},
      {Pln}}},
    {sqlSybase,
     {"unrecognised runs and word bytes",
      {"$# \\`\x7f\xc3\xa9 a#b x$y @v :w"},
      Pln,
      {{{"$#", Un}, {" ", Sp}, {"\\`\x7f\xc3\xa9", Un}, {" ", Sp}, {"a#b", Id}, {" ", Sp}, {"x$y", Id}, {" ", Sp},
        {"@v", Va}, {" ", Sp}, {":", Sy}, {"w", Id}}},
      {Pln}}},
    {sqlSybase,
     {"spaces, CR LF and a NUL byte",
      {std::string("\t a\r\nb\n\0c", 9)},
      Pln,
      {{{"\t ", Sp}, {"a", Id}, {"\r\n", Sp}, {"b", Id}, {"\n", Sp}, {std::string(1, '\0'), Nl}, {"c", Id}}},
      {Pln}}},
    {sqlStandard,
     {"end-exec is listed whole and never matches",
      {"end-exec"},
      Pln,
      {{{"end", Kw}, {"-", Sy}, {"exec", Id}}},
      {Pln}}},
    {sqlOracle,
     {"Oracle comment words, bind variables and the at sign",
      {"x rem to the end", "REMARK y", ":x @file a#b c$d"},
      Pln,
      {{{"x", Id}, {" ", Sp}, {"rem to the end", Cm}},
       {{"REMARK y", Cm}},
       {{":x", Va}, {" ", Sp}, {"@", Sy}, {"file", Kw}, {" ", Sp}, {"a#b", Id}, {" ", Sp}, {"c$d", Id}}},
      {Pln, Pln, Pln}}},
    {sqlOracle,
     {"Oracle kinds",
      {"dbms_output NO_DATA_FOUND varchar2 ACCEPT APPINFO nvl"},
      Pln,
      {{{"dbms_output", Dp}, {" ", Sp}, {"NO_DATA_FOUND", Ex}, {" ", Sp}, {"varchar2", Dt}, {" ", Sp},
        {"ACCEPT", Pl}, {" ", Sp}, {"APPINFO", Sq}, {" ", Sp}, {"nvl", Fn}}},
      {Pln}}},
    {sqlIngres, {"Ingres bind variables", {":v1"}, Pln, {{{":v1", Va}}}, {Pln}}},
    {sqlMSSQL7,
     {"MSSQL 7: global names are functions, parameters variables",
      {"@@ERROR @p1 a@b @@nothing"},
      Pln,
      {{{"@@ERROR", Fn}, {" ", Sp}, {"@p1", Va}, {" ", Sp}, {"a@b", Id}, {" ", Sp}, {"@@nothing", Id}}},
      {Pln}}},
    {sqlMSSQL2K,
     {"MSSQL 2000: global names are variables",
      {"@@ERROR @p1 a@b"},
      Pln,
      {{{"@@ERROR", Va}, {" ", Sp}, {"@p1", Va}, {" ", Sp}, {"a@b", Id}}},
      {Pln}}},
    {sqlMySQL,
     {"MySQL: backslash escapes in strings",
      {"'it\\'s' '\\\\' x"},
      Pln,
      {{{"'it\\'s'", St}, {" ", Sp}, {"'\\\\'", St}, {" ", Sp}, {"x", Id}}},
      {Pln}}},
    {sqlSybase,
     {"elsewhere the backslash escapes nothing",
      {"'it\\'s'", "x"},
      Pln,
      {{{"'it\\'", St}, {"s", Id}, {"'", St}}, {{"x", St}}},
      {InSt, InSt}}},
    {sqlMySQL,
     {"MySQL: '#' comments at the line start",
      {"# note", "a # b", "/* c", "# closes", "@x :y"},
      Pln,
      {{{"", Cm}, {"# note", Cm}},
       {{"a", Id}, {" ", Sp}, {"#", Un}, {" ", Sp}, {"b", Id}},
       {{"/* c", Cm}},
       {{"# closes", Cm}},
       {{"@", Sy}, {"x", Id}, {" ", Sp}, {":", Sy}, {"y", Id}}},
      {Pln, Pln, InCm, Pln, Pln}}},
    {sqlMySQL,
     {"MySQL: INT2 and INT8 are the same word", {"int2 INT8 int9"}, Pln,
      {{{"int2", Kw}, {" ", Sp}, {"INT8", Kw}, {" ", Sp}, {"int9", Kw}}}, {Pln}}},
};

class SQLFixture : public ::testing::TestWithParam<TSQLCase> {};

TEST_P(SQLFixture, TokensKindsAttributesAndRanges) {
    TVorSQLHighlighter h;
    // Must come before the first line is scanned. Without it every row would run under Sybase, the
    // dialect a new highlighter starts with.
    h.SetSQLDialect(GetParam().Dialect);
    test::ExpectCase(h, GetParam().Case, kKindAttribute);
}

// Rows that try the same text under two dialects still need different names, since gtest refuses
// duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, SQLFixture, ::testing::ValuesIn(kCases), test::CaseName);

// Per dialect a word it knows (with its kind) that the dialects not listed
// beside it do not know.
struct TDialectWord {
    TSQLDialect Dialect;
    const char* Word;
    // The kind expected under Dialect; under the dialects that are checked besides it, the word
    // must be a plain identifier.
    int32_t Kind;
    // Dialects left out of the check for this word, because they may know it too. They are not
    // asked for a kind.
    std::set<TSQLDialect> AlsoKnownBy;
};

// One row for each of the 13 dialects. A further dialect needs a row here, or only the words of
// the others are tried against it.
const TDialectWord kDialectWords[] = {
    {sqlStandard, "actor", Kw, {}},
    {sqlInterbase6, "autoddl", Kw, {}},
    {sqlMSSQL7, "suser_id", Fn, {}},
    {sqlMySQL, "TINYBLOB", Dt, {}},
    {sqlOracle, "dbms_alert", Dp, {}},
    {sqlSybase, "arith_overflow", Kw, {}},
    {sqlIngres, "_bintim", Fn, {}},
    {sqlMSSQL2K, "sql_variant", Dt, {}},
    {sqlPostgres, "bytea", Dt, {}},
    {sqlSQLite, "julianday", Fn, {}},
    {sqlFirebird25, "maximum_segment", Kw, {sqlInterbase6}},
    {sqlFirebird30, "corr", Kw, {sqlOracle, sqlFirebird40}},
    {sqlFirebird40, "compare_decfloat", Kw, {}},
};

TEST(SQLHighlighter, EachDialectKnowsItsOwnWords) {
    // One highlighter goes through all the switches, so a word that lingered from an earlier
    // dialect would show up as known.
    TVorSQLHighlighter h;
    for (const TDialectWord& w : kDialectWords) {
        SCOPED_TRACE(w.Word);
        for (int32_t d = 0; d < kSQLDialectCount; ++d) {
            // The cast relies on the dialects being numbered from 0 without gaps up to
            // kSQLDialectCount.
            const auto dialect = static_cast<TSQLDialect>(d);
            h.SetSQLDialect(dialect);
            if (dialect == w.Dialect) {
                EXPECT_EQ(h.WordKind(w.Word), w.Kind);
            } else if (!w.AlsoKnownBy.contains(dialect)) {
                EXPECT_EQ(h.WordKind(w.Word), Id) << "dialect " << d;
            }
        }
    }
}

TEST(SQLHighlighter, DialectListsHoldTheirWordsInOrder) {
    struct Expect {
        TSQLDialect Dialect;
        // Kind and word count of each list, in the order the lists are held. The order matters
        // where two lists share a word, because the first one decides: Interbase 6 puts data types
        // ahead of keywords, MSSQL 7 the other way round.
        std::vector<std::pair<int32_t, size_t>> Lists;
    };
    const Expect expected[] = {
        {sqlStandard, {{Kw, 306}}},
        {sqlInterbase6, {{Dt, 13}, {Fn, 8}, {Kw, 251}}},
        {sqlMSSQL7, {{Kw, 197}, {Dt, 24}, {Fn, 139}}},
        {sqlMySQL, {{Kw, 185}, {Dt, 29}, {Fn, 151}}},
        {sqlOracle, {{Kw, 615}, {Dt, 46}, {Ex, 20}, {Fn, 371}, {Cm, 4}, {Dp, 181}, {Pl, 163}, {Sq, 184}}},
        {sqlSybase, {{Kw, 373}}},
        {sqlIngres, {{Dt, 23}, {Kw, 315}, {Fn, 102}}},
        {sqlMSSQL2K, {{Kw, 171}, {Dt, 29}, {Fn, 168}}},
        {sqlPostgres, {{Kw, 467}, {Dt, 58}, {Fn, 172}, {Ex, 178}}},
        {sqlSQLite, {{Dt, 23}, {Fn, 82}, {Kw, 121}}},
        {sqlFirebird25, {{Kw, 346}}},
        {sqlFirebird30, {{Kw, 405}}},
        {sqlFirebird40, {{Kw, 486}}},
    };
    TVorSQLHighlighter h;
    for (const Expect& e : expected) {
        SCOPED_TRACE(static_cast<int>(e.Dialect));
        h.SetSQLDialect(e.Dialect);
        // Read after the dialect is set, because the set changes with it: Oracle adds '#' and '$',
        // MSSQL adds '@'.
        const TVorCharSet ident = h.GetIdentifierChars();
        const auto lists = SQLDialectWordLists(e.Dialect);
        // A fatal check, because the loop below uses the position in lists to index e.Lists as
        // well.
        ASSERT_EQ(lists.size(), e.Lists.size());
        for (size_t i = 0; i < lists.size(); ++i) {
            EXPECT_EQ(lists[i].Kind, e.Lists[i].first);
            EXPECT_EQ(lists[i].Words.size(), e.Lists[i].second);
            for (std::string_view w : lists[i].Words) {
                // Every word is one run of the dialect's identifier bytes
                // (the standard list splits with '-' as well).
                for (char c : w)
                    EXPECT_TRUE(ident[static_cast<uint8_t>(c)] || (e.Dialect == sqlStandard && c == '-')) << w;
                // The first list holding a word gives its kind.
                const int32_t kind = h.WordKind(w);
                // The '-' in end-exec is no word byte, so the scanner breaks it into end, - and
                // exec and the word is left out of the check.
                if (w != "end-exec") {
                    // Only Id is ruled out. Asking for the kind of this list would be too strict,
                    // since an earlier list may hold the same word under another kind.
                    EXPECT_NE(kind, Id) << w;
                }
            }
        }
    }
    // 13 is no dialect. The list function answers it with nothing, while SetSQLDialect throws
    // ERangeError for the same value.
    EXPECT_TRUE(SQLDialectWordLists(static_cast<TSQLDialect>(13)).empty());
}

TEST(SQLHighlighter, DialectSetterRebuildsOnlyOnAChange) {
    TVorSQLHighlighter h;
    EXPECT_EQ(h.SQLDialect(), sqlSybase);
    // Taken as a baseline, so that building done in the constructor does not count.
    const int32_t builds = h.RebuildCount();
    int notified = 0;
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) { ++notified; }));
    // Sybase is already set, so there is neither a rebuild nor a notification, and the words stay
    // as they are.
    h.SetSQLDialect(sqlSybase);
    EXPECT_EQ(h.RebuildCount(), builds);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(h.WordKind("arith_overflow"), Kw);
    // A real change costs exactly one rebuild and one notification, and the words of the old
    // dialect are gone afterwards.
    h.SetSQLDialect(sqlSQLite);
    EXPECT_EQ(h.RebuildCount(), builds + 1);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(h.WordKind("arith_overflow"), Id);
    // The bad value is refused before the dialect changes, so the highlighter still works under
    // SQLite.
    EXPECT_THROW(h.SetSQLDialect(static_cast<TSQLDialect>(13)), ERangeError);
    EXPECT_EQ(h.SQLDialect(), sqlSQLite);
}

TEST(SQLHighlighter, TableNames) {
    TVorSQLHighlighter h;
    int notified = 0;
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) { ++notified; }));
    // The list is edited in place through the reference TableNames() returns. The highlighter
    // still learns of it: the hook runs once, and the name is found in either case.
    h.TableNames().Add("Customers");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(h.WordKind("customers"), Tn);
    EXPECT_EQ(h.WordKind("CUSTOMERS"), Tn);
    // A table name has a kind of its own but does not count as a keyword.
    EXPECT_FALSE(h.IsKeyword("customers"));
    // Mixes a keyword, a duplicate in other case, a name with a '-' and an empty name with an
    // ordinary one; the list has to take them all.
    TVorStringList names({"orders", "select", "ORDERS", "bad-name", ""});
    h.SetTableNames(names);
    // Replacing the list notifies once for the whole set, not once for each of the five names.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(h.WordKind("customers"), Id);
    EXPECT_EQ(h.WordKind("orders"), Tn);
    EXPECT_EQ(h.WordKind("select"), Kw);  // a keyword keeps its kind
    EXPECT_TRUE(h.IsKeyword("SELECT"));
    // A name with a byte outside the word bytes never matches a scanned word.
    h.ResetRange();
    // The scanner stops at the '-', so the first token is just "bad", which is no table name.
    h.SetLine("bad-name", 0);
    EXPECT_EQ(h.GetTokenKind(), Id);
    // Table names survive a dialect switch.
    h.SetSQLDialect(sqlOracle);
    EXPECT_EQ(h.WordKind("Orders"), Tn);
    // Emptying the list in place takes effect at once, without another call on the highlighter.
    h.TableNames().Clear();
    EXPECT_EQ(h.WordKind("orders"), Id);
}

// A word is a keyword when a list word of its length sits in the chain of its
// hash and equals it byte by byte by the bytes' base values: letters without
// case, digits, '#', '$' and '@' all alike (as the chain walk compares). The
// cases near the edges of that rule: long words, words that differ only in
// such bytes, table names with a byte that ends a word, and the MSSQL '@',
// which weighs in the hash but not in the compare.
TEST(SQLHighlighter, WordsMatchAsTheirChainFindsThem) {
    // One lookup: the dialect and table names to set up first, then the word and the kind WordKind
    // must give it.
    struct Case {
        TSQLDialect Dialect;
        std::vector<std::string> TableNames;
        const char* Word;
        int32_t Kind;
    };
    // float5 matches FLOAT4 because the lengths and letters agree and digits compare alike; floatx
    // fails at its last byte, where a letter meets a digit. customer_orders_202 is one byte
    // shorter than the table name and fails on length. The kind is that of the lookup and not
    // always the scanner's: @@ERROR under MSSQL 2000 is Fn here, while the case table above has it
    // scanned as Va.
    const Case cases[] = {
        {sqlMySQL, {}, "FLOAT4", Kw},
        {sqlMySQL, {}, "float5", Kw},  // digits compare alike
        {sqlMySQL, {}, "float", Dt},
        {sqlMySQL, {}, "floatx", Id},
        {sqlSybase, {}, "arith_overflow", Kw},  // longer than the exact key
        {sqlSybase, {}, "ARITH_OVERFLOW", Kw},
        {sqlSybase, {}, "arith_overflox", Id},
        {sqlSybase, {}, "xrith_overflow", Id},
        {sqlSybase, {}, "arith0overflow", Id},  // '_' is no digit
        {sqlSybase, {}, "arith_overflo", Id},
        {sqlSybase, {}, "arith_overflows", Id},
        {sqlSybase, {"customer_orders_2024"}, "CUSTOMER_ORDERS_1999", Tn},
        {sqlSybase, {"customer_orders_2024"}, "customer_orders_202", Id},
        {sqlSybase, {"bad-name"}, "bad", Id},
        {sqlSybase, {"bad-name"}, "bad0name", Id},  // another chain
        {sqlSybase, {"ab-"}, "ab1", Id},
        {sqlSybase, {"a-"}, "a1", Id},
        {sqlMSSQL7, {}, "@@ERROR", Fn},
        {sqlMSSQL7, {}, "@@error", Fn},
        {sqlMSSQL7, {}, "@1ERROR", Id},        // '@' moves the hash
        {sqlMSSQL7, {}, "#@CONNECTIONS", Fn},  // ... except far from the end
        {sqlMSSQL7, {}, "@@CONNECTIONX", Id},
        {sqlMSSQL2K, {}, "@@ERROR", Fn},
        {sqlOracle, {}, "@@ERROR", Id},
        {sqlOracle, {}, "varchar2", Dt},
        {sqlOracle, {}, "VARCHAR7", Dt},
    };
    // Lives through all the rows, so each row has to set both the dialect and the table names
    // anew.
    TVorSQLHighlighter h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Word);
        h.SetSQLDialect(c.Dialect);
        TVorStringList names;
        for (const std::string& name : c.TableNames) names.Add(name);
        // Called with an empty list as well, since that is what clears the names of the row
        // before.
        h.SetTableNames(names);
        EXPECT_EQ(h.WordKind(c.Word), c.Kind);
        // The scanner finds the same as the lookup of the whole word where
        // the word's first byte starts a word ('@' and '#' have handlers of
        // their own).
        if (IsAsciiLetter(static_cast<uint8_t>(c.Word[0]))) {
            // The state is reset before SetLine, because SetLine already scans the first token:
            // the kind is read below without a call to Next.
            h.ResetRange();
            h.SetLine(c.Word, 0);
            EXPECT_EQ(h.GetTokenKind(), c.Kind);
        }
    }
}

TEST(SQLHighlighter, AssignCopiesTheDialectButNotTheTableNames) {
    TVorSQLHighlighter a;
    TVorSQLHighlighter b;
    a.SetSQLDialect(sqlPostgres);
    a.TableNames().Add("t1");
    // Changing one colour shows that Assign takes over the attributes along with the dialect.
    a.KeyAttri()->SetForeground(0x0000FF);
    b.Assign(&a);
    EXPECT_EQ(b.SQLDialect(), sqlPostgres);
    // The name t1 stays behind in a, so code that copies a highlighter has to carry the table
    // names over itself.
    EXPECT_EQ(b.TableNames().GetCount(), 0);
    EXPECT_EQ(b.KeyAttri()->Foreground(), 0x0000FF);
}

// The line store keeps each line's end state; a dialect switch notifies and
// the rescan it asks for gives the new dialect's states and tokens.
TEST(SQLHighlighter, DialectSwitchRescansAttachedLines) {
    TVorSQLHighlighter h;
    h.SetSQLDialect(sqlMySQL);
    TVorEditStringList lines;
    // The first line is x = 'it\'s'; and its end state depends on the dialect. In MySQL the
    // backslash escapes the inner quote, the string closes after the s and the line ends plain. In
    // PostgreSQL the string closes at the inner quote, and the last quote opens a new one that
    // takes in the y of the next line.
    lines.SetText("x = 'it\\'s';\ny");
    h.AttachToLines(&lines);
    int tag = 0;
    h.AddChangeHook(TVorNotifyEvent(&h, &tag, [&](TVorObject*) {
        if (h.AttributeChangeNeedScan()) {
            // ScanAllRanges works on the current lines, so they are selected before the scan.
            h.SetCurrentLines(&lines);
            h.ScanAllRanges();
        }
    }));
    // The first scan is made by hand, since no change has run the hook yet.
    h.SetCurrentLines(&lines);
    h.ScanAllRanges();
    EXPECT_EQ(RangeToInt(h.CurrentRanges()->GetRangeAt(0)), qrsPlain);
    // The hook has run by the time the setter returns, so the new states can be read straight
    // away.
    h.SetSQLDialect(sqlPostgres);
    EXPECT_EQ(RangeToInt(h.CurrentRanges()->GetRangeAt(0)), qrsString);
    h.StartAtLine(1);
    EXPECT_EQ(h.GetTokenKind(), St);
    h.SetSQLDialect(sqlMySQL);
    EXPECT_EQ(RangeToInt(h.CurrentRanges()->GetRangeAt(0)), qrsPlain);
    h.StartAtLine(1);
    EXPECT_EQ(h.GetTokenKind(), Id);
    // The callback passed here is an empty one, not the one that was added, so the hook has to be
    // recognised by the two pointers. It holds a reference to lines and is removed while lines
    // still exists.
    h.RemoveChangeHook(TVorNotifyEvent(&h, &tag, [](TVorObject*) {}));
    // lines is destroyed before h, as locals go in reverse order, so it is detached first.
    h.DetachFromLines(&lines);
}

TEST(SQLHighlighter, WordCharsAndSample) {
    TVorSQLHighlighter h;
    EXPECT_NE(h.GetSampleSource().find("SELECT"), std::string::npos);
    // The set of the default dialect, Sybase, and the starting point for the dialects below.
    TVorCharSet base;
    for (int c = 0; c < 256; ++c) base.set(static_cast<size_t>(c), IsAsciiWordByte(static_cast<uint8_t>(c)) || c >= 128);
    EXPECT_EQ(h.GetIdentifierChars(), base);
    // Extra lists the bytes a dialect adds to the base set, such as '#' and '$' for Oracle.
    const struct {
        TSQLDialect Dialect;
        const char* Extra;
    } extras[] = {{sqlMSSQL7, "@"}, {sqlMSSQL2K, "@"}, {sqlOracle, "#$"}, {sqlFirebird25, "$"},
                  {sqlFirebird30, "$"}, {sqlFirebird40, "$"}, {sqlPostgres, ""}};
    for (const auto& e : extras) {
        h.SetSQLDialect(e.Dialect);
        // Starts again from base each time, so the '@' of MSSQL must be gone once Oracle is set.
        TVorCharSet want = base;
        // The cast matters where char is signed: a byte from 128 up would otherwise turn into a
        // huge index.
        for (const char* c = e.Extra; *c != 0; ++c) want.set(static_cast<uint8_t>(*c));
        EXPECT_EQ(h.GetIdentifierChars(), want) << static_cast<int>(e.Dialect);
    }
}

TEST(SQLHighlighter, AttributesWithTheirDefaults) {
    TVorSQLHighlighter h;
    // Fifteen attributes serve the sixteen kinds of the map above, since Un has none of its own.
    // No default colour is set, so out of the box the kinds differ by bold and italic alone.
    test::ExpectAttributes(
        h, {
               {h.CommentAttri(), "Comment", &vors_attrcomment, TFontStyles{fsItalic}, clNone},
               {h.DataTypeAttri(), "Data type", &vors_attrdatatype, TFontStyles{fsBold}, clNone},
               {h.DefaultPackageAttri(), "Default packages", &vors_attrdefaultpackage, TFontStyles{fsBold}, clNone},
               {h.ExceptionAttri(), "Exception", &vors_attrexception, TFontStyles{fsItalic}, clNone},
               {h.FunctionAttri(), "Function", &vors_attrfunction, TFontStyles{fsBold}, clNone},
               {h.IdentifierAttri(), "Identifier", &vors_attridentifier, {}, clNone},
               {h.KeyAttri(), "Reserved word", &vors_attrreservedword, TFontStyles{fsBold}, clNone},
               {h.NumberAttri(), "Number", &vors_attrnumber, {}, clNone},
               {h.PLSQLAttri(), "Reserved word (PL/SQL)", &vors_attrplsql, TFontStyles{fsBold}, clNone},
               {h.SpaceAttri(), "Space", &vors_attrspace, {}, clNone},
               {h.SQLPlusAttri(), "SQL*Plus command", &vors_attrsqlplus, TFontStyles{fsBold}, clNone},
               {h.StringAttri(), "String", &vors_attrstring, {}, clNone},
               {h.SymbolAttri(), "Symbol", &vors_attrsymbol, {}, clNone},
               {h.TableNameAttri(), "Table Name", &vors_attrtablename, {}, clNone},
               {h.VariableAttri(), "Variable", &vors_attrvariable, {}, clNone},
           });
    // Data types, exceptions, functions, table names and the Oracle kinds are not reached through
    // these generic kinds; code that wants them has to use the accessors.
    test::ExpectDefaultAttributes(h, {{dakComment, h.CommentAttri()},
                                      {dakIdentifier, h.IdentifierAttri()},
                                      {dakKeyword, h.KeyAttri()},
                                      {dakString, h.StringAttri()},
                                      {dakWhitespace, h.SpaceAttri()},
                                      {dakSymbol, h.SymbolAttri()},
                                      {dakNumber, h.NumberAttri()},
                                      {dakVariable, h.VariableAttri()}});
}

}  // namespace
}  // namespace vor
