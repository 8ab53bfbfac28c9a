/*
 * Scans SQL into tokens, with the dialect choosing the word lists, the byte tables and some rules
 * for quotes, comments and variables. A new dialect or a changed table name runs RebuildKeywords,
 * which fills the chained keyword table and then a flat index of pointers to its entries.
 * ScanToken goes by the open range or by the current byte to a Proc method, which sets tokenKind_
 * and moves run_; WordProc finds its kind through Lookup in the index. An open block comment or
 * single-quoted string is carried in range_, which the next ScanToken reads.
 */
#include "highlight/languages/sql_highlighter.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/update_scope.h"
#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// Words: digits, letters, '_', '#' and '$' ('@' too in the MSSQL dialects).
// '_' weighs 1, a letter of either case 2 to 27, '@' (where it is a word
// byte) 28, every other byte nothing.
constexpr bool IsSQLWordByte(uint8_t c) { return IsAsciiWordByte(c) || c == '#' || c == '$'; }

// Digits, '#' and '$' become word bytes but leave value as it came in. 'a' and 'A' both give 2,
// 'z' gives 27.
constexpr void ClassifySQLBase(uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
    identifier = hashByte = IsSQLWordByte(c);
    if (c == '_') value = 1;
    else if (IsAsciiUpper(c)) value = c - 'A' + 2;
    else if (IsAsciiLower(c)) value = c - 'a' + 2;
}

constexpr TVorLanguageTables kSQLBaseTables = TVorLanguageTables::Build(ClassifySQLBase);
constexpr TVorLanguageTables kSQLMSSQLTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        // The base rules run first and '@' is then added on top. Its 28 counts in HashOf, while
        // the index key reads the base table, where '@' weighs nothing; SlotHolds makes up for
        // that difference.
        ClassifySQLBase(c, identifier, hashByte, value);
        if (c == '@') {
            identifier = hashByte = true;
            value = 28;
        }
    });

constexpr bool IsMSSQL(TSQLDialect d) { return d == sqlMSSQL7 || d == sqlMSSQL2K; }

// The kinds a word of the keyword list makes the framework call a keyword.
constexpr bool IsKeywordKind(intptr_t kind) {
    // Table names, SQL*Plus commands and comment words are left out, so IsKeyword is false for
    // them although the keyword table holds them.
    return kind == sqtkDataType || kind == sqtkDefaultPackage || kind == sqtkException || kind == sqtkFunction ||
           kind == sqtkKey || kind == sqtkPLSQL;
}

}  // namespace

// ---------------------------------------------------------------------------
// Table names

void TVorNotifyingStringList::PutString(int32_t index, const std::string& text) {
    // The list changes before the notice goes out, so a callback that reads the list sees the new
    // text. The other editing methods keep the same order.
    TVorStringList::PutString(index, text);
    Changed();
}

void TVorNotifyingStringList::Insert(int32_t index, const std::string& text) {
    TVorStringList::Insert(index, text);
    Changed();
}

void TVorNotifyingStringList::Delete(int32_t index) {
    TVorStringList::Delete(index);
    Changed();
}

void TVorNotifyingStringList::Clear() {
    TVorStringList::Clear();
    Changed();
}

// Reports the edits held back during an update with a single call, however many there were.
// pending_ is cleared first, so a callback that throws does not leave the same edits to be
// reported again.
void TVorNotifyingStringList::SetUpdateState(bool updating) {
    if (updating || !pending_) return;
    pending_ = false;
    if (onChange_) onChange_();
}

void TVorNotifyingStringList::Changed() {
    if (UpdateCount() > 0) {
        pending_ = true;
        return;
    }
    if (onChange_) onChange_();
}

// ---------------------------------------------------------------------------
// The highlighter

const TVorLanguageTables& TVorSQLHighlighter::BaseTables() { return kSQLBaseTables; }
const TVorLanguageTables& TVorSQLHighlighter::MSSQLTables() { return kSQLMSSQLTables; }

TVorSQLHighlighter::TVorSQLHighlighter(TVorObject* owner)
    : Scaffold(owner), tables_(&kSQLBaseTables), tableNames_([this] { RebuildKeywords(); }) {
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    dataTypeAttri_ = AddLanguageAttribute(&vors_attrdatatype, "Data type", TFontStyles{fsBold});
    defaultPackageAttri_ = AddLanguageAttribute(&vors_attrdefaultpackage, "Default packages", TFontStyles{fsBold});
    exceptionAttri_ = AddLanguageAttribute(&vors_attrexception, "Exception", TFontStyles{fsItalic});
    functionAttri_ = AddLanguageAttribute(&vors_attrfunction, "Function", TFontStyles{fsBold});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    plsqlAttri_ = AddLanguageAttribute(&vors_attrplsql, "Reserved word (PL/SQL)", TFontStyles{fsBold});
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    sqlPlusAttri_ = AddLanguageAttribute(&vors_attrsqlplus, "SQL*Plus command", TFontStyles{fsBold});
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    tableNameAttri_ = AddLanguageAttribute(&vors_attrtablename, "Table Name");
    variableAttri_ = AddLanguageAttribute(&vors_attrvariable, "Variable");

    // Unrecognised bytes share the identifier attribute, so they look like plain names while
    // keeping a kind of their own.
    SetKindAttributes({{sqtkComment, commentAttri_}, {sqtkDataType, dataTypeAttri_},
                       {sqtkDefaultPackage, defaultPackageAttri_}, {sqtkException, exceptionAttri_},
                       {sqtkFunction, functionAttri_}, {sqtkIdentifier, identifierAttri_}, {sqtkKey, keyAttri_},
                       {sqtkNumber, numberAttri_}, {sqtkSpace, spaceAttri_}, {sqtkPLSQL, plsqlAttri_},
                       {sqtkSQLPlus, sqlPlusAttri_}, {sqtkString, stringAttri_}, {sqtkSymbol, symbolAttri_},
                       {sqtkTableName, tableNameAttri_}, {sqtkUnknown, identifierAttri_},
                       {sqtkVariable, variableAttri_}});

    SetStandardHandlers();
    // Digits, '#' and '$' go on with a word but do not start one here: "a1" is one word, while
    // "1a" starts in NumberProc.
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorSQLHighlighter::WordProc);
    SetHandlersWhere(IsAsciiDigit, &TVorSQLHighlighter::NumberProc);
    SetHandler('\'', &TVorSQLHighlighter::QuoteProc);
    SetHandler('"', &TVorSQLHighlighter::DoubleQuoteProc);
    SetHandler('-', &TVorSQLHighlighter::MinusProc);
    SetHandler('/', &TVorSQLHighlighter::SlashProc);
    SetHandlers(":@", &TVorSQLHighlighter::VariableProc);
    // '$', backslash, backquote and 127 to 255 stay unrecognised bytes.
    SetHandler('#', &TVorSQLHighlighter::UnknownRunProc);
    // '-', '/', ':', '@', '#' and the quotes are missing from this list because their own handlers
    // above decide what they start; SlashProc also takes "/=" itself.
    AddSingleSymbols(sqtkSymbol, "!%*^+&|=><(),.;?[]{}~");
    AddOperators(sqtkSymbol, {"!=", "%=", "*=", "^=", "++", "+=", "&&", "&=", "||", "|=", "==", "=>", ">=", ">>",
                              "<=", "<<=", "<<"});
    FinishHandlers();
    JoinUnknownClass('#');

    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_}, {dakKeyword, keyAttri_},
                          {dakString, stringAttri_}, {dakWhitespace, spaceAttri_}, {dakSymbol, symbolAttri_},
                          {dakNumber, numberAttri_}, {dakVariable, variableAttri_}});
    // Comes last, so that the rebuild and its change notice meet an object whose attributes and
    // handlers are in place.
    SetSQLDialect(sqlSybase);
}

// Answers by dialect and apart from the scanner's tables: in Sybase "a$b" is scanned as one word,
// yet '$' is not in this set. The loop starts at 1, which leaves NUL out, and counts in an int
// because a uint8_t could not reach 256.
TVorCharSet TVorSQLHighlighter::GetIdentifierChars() const {
    TVorCharSet set;
    for (int c = 1; c < 256; ++c) {
        const auto b = static_cast<uint8_t>(c);
        bool in = IsAsciiWordByte(b) || b >= 128;
        if (b == '@') in = IsMSSQL(dialect_);
        if (b == '#') in = dialect_ == sqlOracle;
        if (b == '$') in = dialect_ == sqlOracle || dialect_ == sqlFirebird25 || dialect_ == sqlFirebird30 ||
                           dialect_ == sqlFirebird40;
        set.set(static_cast<size_t>(c), in);
    }
    return set;
}

const std::string_view TVorSQLHighlighter::kSampleSource =
    "-- orders of the last month\n"
    "/* totals per customer */\n"
    "SELECT c.name, SUM(o.amount) AS total\n"
    "  FROM customers c JOIN orders o ON o.customer_id = c.id\n"
    " WHERE o.created >= '2024-01-01' AND o.state <> 'it''s void'\n"
    " GROUP BY c.name\n"
    "HAVING SUM(o.amount) > 1.5e3;\n";

void TVorSQLHighlighter::Assign(const TVorObject* source) {
    Scaffold::Assign(source);
    // A source of another class fails the cast and leaves the dialect as it is.
    if (const auto* sql = dynamic_cast<const TVorSQLHighlighter*>(source)) SetSQLDialect(sql->dialect_);
}

// The range check comes before dialect_ is touched. The same dialect again costs no rebuild and no
// rescan. dialect_ must be set before RebuildKeywords, which picks tables and lists by it.
void TVorSQLHighlighter::SetSQLDialect(TSQLDialect dialect) {
    CheckIndex(static_cast<int32_t>(dialect), kSQLDialectCount);
    if (dialect == dialect_) return;
    dialect_ = dialect;
    RebuildKeywords();
}

void TVorSQLHighlighter::SetTableNames(const TVorStrings& list) {
    // Handing in the highlighter's own list would otherwise clear it before it was copied.
    if (&list == &tableNames_) return;
    // Without the update bracket, clearing and adding would each rebuild the keywords; inside it
    // the changes wait for EndUpdate.
    tableNames_.BeginUpdate();
    try {
        tableNames_.Clear();
        tableNames_.AddStrings(list);
    } catch (...) {
        tableNames_.EndUpdate();
        throw;
    }
    // Stands outside the try, so an exception from the rebuild does not make the handler end the
    // update a second time.
    tableNames_.EndUpdate();
}

// ---------------------------------------------------------------------------
// Keyword list

int32_t TVorSQLHighlighter::HashOf(const char* p, int32_t& wordLen) const {
    // Stops at the first byte that is no word byte, so the text must end in one, such as its NUL.
    // Each step doubles the sum and adds the byte's value: "as" gives 2, then 2 * 2 + 20 = 24,
    // which is its chain. Only the low eight bits are returned, so only the last eight bytes of a
    // word decide its chain, a number from 0 to 255.
    uint32_t h = 0;
    const char* q = p;
    while (tables_->Identifier[static_cast<uint8_t>(*q)]) {
        h = (h * 2 + static_cast<uint32_t>(tables_->HashValue[static_cast<uint8_t>(*q)])) & 0xFFFFFFu;
        ++q;
    }
    wordLen = static_cast<int32_t>(q - p);
    return static_cast<int32_t>(h & 0xFFu);
}

namespace {

// Bytes compare by their value in the base table, in every dialect: letters
// without case, and digits, '#', '$' and '@' all alike.
bool SameByBaseValue(std::string_view entry, std::string_view word) {
    // The loop runs over entry, so word must be at least as long; FindIndexed compares the lengths
    // before it comes to this.
    for (size_t i = 0; i < entry.size(); ++i)
        if (kSQLBaseTables.HashValue[static_cast<uint8_t>(entry[i])] !=
            kSQLBaseTables.HashValue[static_cast<uint8_t>(word[i])])
            return false;
    return true;
}

// A byte's base value in the index key: every value fits five bits.
constexpr uint64_t KeyValue(uint8_t c) { return static_cast<uint64_t>(kSQLBaseTables.HashValue[c]); }

// What the word walk needs of a byte in one load: its base value (the
// index key) where it continues a word in the dialect's tables, else -1.
using TWordSteps = std::array<int8_t, 256>;
// A step of 0 is a word byte without weight, such as '7', and must stay distinct from the -1 that
// ends a word. '@' gives -1 from the base table and 0 from the MSSQL one.
constexpr TWordSteps WordStepsOf(const TVorLanguageTables& tables) {
    TWordSteps steps{};
    for (size_t c = 0; c < 256; ++c) {
        // These tables are built at compile time, where reaching a throw stops the build. A value
        // of 32 or more would spill into the bits of the neighbouring byte in the key.
        if (KeyValue(static_cast<uint8_t>(c)) >= 32) throw "a base value that needs more than five bits";
        steps[c] = static_cast<int8_t>(tables.Identifier[c] ? KeyValue(static_cast<uint8_t>(c)) : -1);
    }
    return steps;
}
constexpr TWordSteps kBaseWordSteps = WordStepsOf(kSQLBaseTables);
constexpr TWordSteps kMSSQLWordSteps = WordStepsOf(kSQLMSSQLTables);

}  // namespace

// The length is mixed into the top bits because weightless leading bytes vanish from the key: "a"
// and "1a" both have key 2. The slot comes from the upper half of the product, where the low key
// bits have spread. mask must be a power of two less one.
inline size_t TVorSQLHighlighter::SlotOf(uint64_t key, int32_t length, size_t mask) {
    const uint64_t mixed = (key ^ static_cast<uint64_t>(length) << 59) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & mask;
}

bool TVorSQLHighlighter::SlotHolds(const TIndexSlot& slot, const char* p, int32_t length) const {
    // A 64-bit key holds twelve five-bit values; in longer words the first ones are shifted out,
    // so equal keys no longer prove equal words and the bytes are compared.
    if (length > kExactKeyBytes &&
        !SameByBaseValue(slot.Entry->Keyword(), std::string_view(p, static_cast<size_t>(length))))
        return false;
    // Equal keys can still belong to different chains. In an MSSQL dialect "a@" and "a1" both have
    // key 64, but they hash to 32 and 4, so the chain tells them apart.
    if (!slot.CheckChain) return true;
    int32_t hashed = 0;
    return slot.Chain == HashOf(p, hashed);
}

// Probes slot after slot, wrapping at the end, until a match or an empty slot. It needs a
// power-of-two size and at least one empty slot, or a missing word would loop forever;
// IndexKeywords sizes the index for both.
inline const TVorHashEntry* TVorSQLHighlighter::FindIndexed(uint64_t key, const char* p, int32_t length) const {
    const size_t mask = index_.size() - 1;
    for (size_t i = SlotOf(key, length, mask);; i = (i + 1) & mask) {
        const TIndexSlot& slot = index_[i];
        if (slot.Entry == nullptr) return nullptr;
        if (slot.Key == key && slot.Length == length && SlotHolds(slot, p, length)) return slot.Entry;
    }
}

// Builds key and length in one walk: "AS" gives 2, then 2 * 32 + 20 = 84, with length 2. wordLen
// is set even when nothing is found, since WordProc moves on by it.
inline const TVorHashEntry* TVorSQLHighlighter::Lookup(const char* p, int32_t& wordLen) const {
    const TWordSteps& steps = tables_ == &kSQLMSSQLTables ? kMSSQLWordSteps : kBaseWordSteps;
    uint64_t key = 0;
    const char* q = p;
    for (int32_t step = steps[static_cast<uint8_t>(*q)]; step >= 0; step = steps[static_cast<uint8_t>(*++q)])
        key = key << 5 | static_cast<uint64_t>(step);
    wordLen = static_cast<int32_t>(q - p);
    return FindIndexed(key, p, wordLen);
}

// Indexes what keywords_ holds at this moment. The slots point to its entries without owning them,
// so a change to keywords_ calls for a new index. Entries are counted first so that the size is
// settled before any slot is filled: 300 entries ask for 600 slots and get 1024, if the minimum is
// no larger.
void TVorSQLHighlighter::IndexKeywords() {
    size_t entries = 0;
    for (int32_t chain = 0; chain < keywords_.Count(); ++chain)
        for (const TVorHashEntry* e = keywords_.Get(chain); e != nullptr; e = e->Next()) ++entries;
    // At most half the slots taken keeps the probes of a word that is none
    // of the keywords (most words) short.
    index_.assign(std::bit_ceil(std::max(kEmptyIndexSlots, entries * 2)), TIndexSlot{});
    const size_t mask = index_.size() - 1;
    for (int32_t chain = 0; chain < keywords_.Count(); ++chain) {
        // A chain holds its entries of one length in the order they were
        // added, so the first of equal words is indexed, the one its chain
        // finds first.
        for (const TVorHashEntry* e = keywords_.Get(chain); e != nullptr; e = e->Next()) {
            const std::string& word = e->Keyword();
            uint64_t key = 0;
            // Covers the whole entry, including bytes that end a word in Lookup; a space in a
            // table name adds a zero.
            for (char c : word) key = key << 5 | KeyValue(static_cast<uint8_t>(c));
            // The half-built index already answers for the entries before this one, so a repeated
            // word is skipped.
            if (FindIndexed(key, word.c_str(), e->KeyLen()) != nullptr) continue;
            size_t i = SlotOf(key, e->KeyLen(), mask);
            while (index_[i].Entry != nullptr) i = (i + 1) & mask;
            int32_t hashed = 0;
            HashOf(word.c_str(), hashed);
            // The chain check can be dropped only where equal base values force equal hashes: with
            // the base tables and an entry made of word bytes throughout. HashOf stops early in a
            // table name such as "my table", so hashed is 2 and not 8, and the slot keeps the
            // check. The chain fits a byte, as HashOf returns at most 255.
            index_[i] = TIndexSlot{key, e, e->KeyLen(), static_cast<uint8_t>(chain),
                                   tables_ != &kSQLBaseTables || hashed != e->KeyLen()};
        }
    }
}

// Needs tables_ set for the current dialect, because the hash decides the chain the entry goes
// into.
void TVorSQLHighlighter::AddWord(std::string_view word, int32_t kind) {
    const std::string text(word);  // NUL-terminated for the hash walk
    int32_t len = 0;
    const int32_t hash = HashOf(text.c_str(), len);
    keywords_.Put(hash, std::make_unique<TVorHashEntry>(text, kind));
}

void TVorSQLHighlighter::RebuildKeywords() {
    keywords_.Clear();
    // Emptied right after the entries are cleared, so no slot keeps pointing to one that is gone.
    index_.assign(kEmptyIndexSlots, TIndexSlot{});
    // Chosen before any word is added, since AddWord and Find depend on hashes from these tables.
    tables_ = IsMSSQL(dialect_) ? &kSQLMSSQLTables : &kSQLBaseTables;
    for (const TSQLWordList& list : SQLDialectWordLists(dialect_))
        for (std::string_view word : list.Words) AddWord(word, list.Kind);
    for (int32_t i = 0; i < tableNames_.GetCount(); ++i) {
        const std::string name = tableNames_.GetString(i);
        if (name.empty()) continue;
        int32_t len = 0;
        const int32_t hash = HashOf(name.c_str(), len);
        // Table names come after the dialect's words and give way to them: a name that is already
        // a keyword keeps the keyword's kind, and a repeated name is added once.
        if (keywords_.Find(hash, name) == nullptr) AddWord(name, sqtkTableName);
    }
    IndexKeywords();
    ++rebuildCount_;
    // Other words, and in some dialects other comments and strings: every
    // attached text is scanned again.
    SetAttributeChangeNeedScan(true);
    // Sent last, so that listeners who scan again find the finished index.
    NotifyChange(this);
}

int32_t TVorSQLHighlighter::WordKind(std::string_view word) const {
    const std::string text(word);
    int32_t len = 0;
    const TVorHashEntry* e = Lookup(text.c_str(), len);
    // Lookup stops at the first byte that is no word byte, so the length test rejects text that
    // merely starts with a keyword: for "select x" it stops at 6 of 8 bytes.
    if (e == nullptr || len != static_cast<int32_t>(word.size())) return sqtkIdentifier;
    return static_cast<int32_t>(e->Kind());
}

bool TVorSQLHighlighter::IsKeyword(std::string_view word) { return IsKeywordKind(WordKind(word)); }

// ---------------------------------------------------------------------------
// Scanning

void TVorSQLHighlighter::ScanToken() {
    // An open comment or string takes precedence over the byte at run_; otherwise a quote or
    // letter inside it would start a new token.
    switch (range_) {
        case qrsComment: CommentProc(); break;
        case qrsString: QuoteProc(); break;
        default: DispatchByte(); break;
    }
}

// Expects a word byte at run_, or the token would be empty. The letter and '_' handlers ensure
// that, and VariableProc comes here only where '@' is a word byte.
void TVorSQLHighlighter::WordProc() {
    int32_t len = 0;
    const TVorHashEntry* e = Lookup(line_ + run_, len);
    tokenKind_ = e != nullptr ? static_cast<int32_t>(e->Kind()) : sqtkIdentifier;
    run_ += len;
    // A comment word (REM and its forms) comments out the rest of the line.
    if (tokenKind_ == sqtkComment) TakeToLineStop();
}

void TVorSQLHighlighter::NumberProc() {
    tokenKind_ = sqtkNumber;
    TakeDecimalNumber();
}

// Runs both for an opening quote and for a string still open from before. A doubled quote is not
// joined: 'it''s' becomes the two string tokens 'it' and 's', which look like one.
void TVorSQLHighlighter::QuoteProc() {
    if (Cur() == 0) {
        NullProc();
        return;
    }
    tokenKind_ = sqtkString;
    // A continued string may close with its very first byte. The loop below steps over its first
    // byte untested, so this case has to be caught here.
    if (range_ == qrsString && Cur() == '\'') {
        ++run_;
        range_ = qrsPlain;
        return;
    }
    range_ = qrsString;
    const bool escapes = dialect_ == sqlMySQL;
    do {
        // Skips the backslash, and the step below then takes the escaped byte, so in MySQL \' does
        // not end the string.
        if (escapes && Cur() == '\\' && (At(run_ + 1) == '\'' || At(run_ + 1) == '\\')) ++run_;
        ++run_;
    } while (!IsLineStop(Cur()) && Cur() != '\'');
    if (Cur() == '\'') {
        ++run_;
        range_ = qrsPlain;
    }
}

// Leaves range_ alone, so an unclosed string ends with its line. Unlike single quotes, a doubled
// quote stays inside: "a""b" is one token. Backslash escapes count in every dialect here.
void TVorSQLHighlighter::DoubleQuoteProc() {
    tokenKind_ = sqtkString;
    ++run_;
    while (!IsLineStop(Cur())) {
        const uint8_t c = Cur();
        const uint8_t next = At(run_ + 1);
        if (c == '"' && next != '"') {
            ++run_;
            return;
        }
        // A step of 2 happens only when the second byte is known to be a quote or backslash, so it
        // cannot jump over the line stop.
        run_ += (c == '"' || (c == '\\' && (next == '"' || next == '\\'))) ? 2 : 1;
    }
}

void TVorSQLHighlighter::MinusProc() {
    if (At(run_ + 1) == '-') {
        tokenKind_ = sqtkComment;
        // range_ stays plain, so the comment does not reach into the next line.
        TakeToLineStop();
        return;
    }
    tokenKind_ = sqtkSymbol;
    ++run_;
}

void TVorSQLHighlighter::SlashProc() {
    const uint8_t next = At(run_ + 1);
    if (next == '*') {
        tokenKind_ = sqtkComment;
        range_ = qrsComment;
        run_ += 2;
        if (ScanPastCloser("*/")) range_ = qrsPlain;
        return;
    }
    tokenKind_ = sqtkSymbol;
    run_ += next == '=' ? 2 : 1;
}

void TVorSQLHighlighter::CommentProc() {
    // An empty line inside a comment yields the line stop token and leaves the range open.
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = sqtkComment;
    if (dialect_ == sqlMySQL && Cur() == '#') {
        TakeToLineStop();
        range_ = qrsPlain;
        return;
    }
    if (ScanPastCloser("*/")) range_ = qrsPlain;
}

void TVorSQLHighlighter::VariableProc() {
    const uint8_t c = Cur();
    // Here '@' is a word byte, so a name starting with "@@" is looked up whole in the keyword
    // index.
    if (dialect_ == sqlMSSQL7 && c == '@' && At(run_ + 1) == '@') {
        WordProc();
        return;
    }
    // In Oracle ":id" is one variable; in Sybase ':' is a symbol and "id" a separate word, while
    // "@id" is a variable.
    const bool symbol = (c == '@' && (dialect_ == sqlMySQL || dialect_ == sqlOracle)) ||
                        (c == ':' && dialect_ != sqlOracle && dialect_ != sqlIngres);
    ++run_;
    if (symbol) {
        tokenKind_ = sqtkSymbol;
        return;
    }
    tokenKind_ = sqtkVariable;
    while (tables_->Identifier[Cur()]) ++run_;
}

void TVorSQLHighlighter::UnknownRunProc() {
    // A MySQL '#' that begins the line opens a comment: an empty token here,
    // then the comment scanner takes the line and closes it.
    if (dialect_ == sqlMySQL && Cur() == '#' && run_ == 0) {
        tokenKind_ = sqtkComment;
        // Since run_ has not moved, it is this range that sends the next ScanToken to CommentProc
        // and keeps the empty token from repeating.
        range_ = qrsComment;
        return;
    }
    UnknownProc();
}

namespace {

// The colours, styles and settings the program ships.
void ShipSQL(TVorSQLHighlighter& h) {
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), h.StringAttri(), h.SymbolAttri());
    // Does nothing if the dialect is already Sybase, so the keywords are rebuilt only after
    // another choice.
    h.SetSQLDialect(sqlSybase);
}

}  // namespace

const TVorLanguageDescriptor& TVorSQLHighlighter::Language() {
    // Static storage gives the descriptor one lasting address, which the language list keeps as a
    // pointer.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorSQLHighlighter>,
        .ClassFilter = "SQL Files (*.sql)|*.sql",
        .Component = "VorSQLHighlighter",
        .Filter = "SQL-Dateien (*.sql)|*.sql",
        .Command = "actHighlighterSQL",
        .Caption = "SQL-Dateien",
        .CommentStart = "/*",
        .CommentEnd = "*/",
        .Ship = &ShipAs<TVorSQLHighlighter, ShipSQL>,
    };
    return kLanguage;
}

}  // namespace vor
