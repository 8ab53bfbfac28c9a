#pragma once
// The SQL highlighter ("SQL").
//
// One of thirteen dialects chooses the keyword lists, the identifier bytes,
// how '@', ':' and '#' read and whether single-quoted strings know backslash
// escapes. The keywords live in a hash list rebuilt whole on every change of
// the dialect or of the table names the user supplies; the rebuild notifies
// the attached editors, which rescan. Single-quoted strings and block
// comments go on over lines; the range is all a line passes to the next.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/keyword_hash_list.h"
#include "highlight/languages/language_scaffold.h"
#include "highlight/languages/sql_dialects.h"
#include "text/string_list.h"

namespace vor {

// Range values.
enum : uint32_t {
    qrsPlain = 0,
    qrsComment = 1,  // block comment; in MySQL also a '#' line just begun
    qrsString = 2,   // single-quoted string
};

// A string list that reports every change (after it, and once at the end of
// an update).
class TVorNotifyingStringList : public TVorStringList {
public:
    explicit TVorNotifyingStringList(std::function<void()> onChange) : onChange_(std::move(onChange)) {}

    void PutString(int32_t index, const std::string& text) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void Clear() override;

protected:
    void SetUpdateState(bool updating) override;

private:
    void Changed();
    std::function<void()> onChange_;
    bool pending_ = false;
};

class TVorSQLHighlighter : public TVorLanguageHighlighter<TVorSQLHighlighter> {
    using Scaffold = TVorLanguageHighlighter<TVorSQLHighlighter>;
    friend Scaffold;

public:
    static constexpr int32_t kNullKind = sqtkNull;
    static constexpr int32_t kSpaceKind = sqtkSpace;
    static constexpr int32_t kUnknownKind = sqtkUnknown;
    static constexpr int32_t kKindCount = 17;
    static constexpr uint32_t kInitialRange = qrsPlain;

    explicit TVorSQLHighlighter(TVorObject* owner = nullptr);

    static std::string GetLanguageName() { return "SQL"; }
    static const TVorLanguageDescriptor& Language();

    TVorCharSet GetIdentifierChars() const override;
    static const std::string_view kSampleSource;
    bool IsKeyword(std::string_view word) override;
    static bool IsStateValid(uintptr_t state) { return state <= qrsString; }
    // Copies the common settings and, from another SQL highlighter, the
    // dialect (not the table names).
    void Assign(const TVorObject* source) override;

    TSQLDialect SQLDialect() const { return dialect_; }
    // Another dialect rebuilds the keyword list (and notifies); the same
    // one does nothing. A value that is no dialect is a range error.
    void SetSQLDialect(TSQLDialect dialect);
    TVorStringList& TableNames() { return tableNames_; }
    const TVorStringList& TableNames() const { return tableNames_; }
    // Copies list into the owned table names (one rebuild).
    void SetTableNames(const TVorStrings& list);

    // The kind the keyword list gives the whole of word (the identifier kind
    // when it is none of its words).
    int32_t WordKind(std::string_view word) const;
    // How many times the keyword list was built (for tests of the setters).
    int32_t RebuildCount() const { return rebuildCount_; }

    // The byte tables of the dialect pair the scanner uses.
    static const TVorLanguageTables& BaseTables();
    static const TVorLanguageTables& MSSQLTables();

    TVorHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TVorHighlighterAttributes* DataTypeAttri() const { return dataTypeAttri_; }
    TVorHighlighterAttributes* DefaultPackageAttri() const { return defaultPackageAttri_; }
    TVorHighlighterAttributes* ExceptionAttri() const { return exceptionAttri_; }
    TVorHighlighterAttributes* FunctionAttri() const { return functionAttri_; }
    TVorHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TVorHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TVorHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TVorHighlighterAttributes* PLSQLAttri() const { return plsqlAttri_; }
    TVorHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TVorHighlighterAttributes* SQLPlusAttri() const { return sqlPlusAttri_; }
    TVorHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TVorHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TVorHighlighterAttributes* TableNameAttri() const { return tableNameAttri_; }
    TVorHighlighterAttributes* VariableAttri() const { return variableAttri_; }

private:
    // Scaffold hook.
    void ScanToken();

    // The hash of the word at p under the dialect's tables; wordLen gets the
    // bytes it took.
    int32_t HashOf(const char* p, int32_t& wordLen) const;
    const TVorHashEntry* Lookup(const char* p, int32_t& wordLen) const;
    void AddWord(std::string_view word, int32_t kind);
    void RebuildKeywords();
    // Fills the scanner's index from the keyword list.
    void IndexKeywords();

    // What the scanner looks a word up by: its length and its bytes folded
    // to their base values (five bits each, the last twelve bytes; a longer
    // word is compared in full as well), and where the key does not tell it,
    // the list's chain. A word finds the entry its chain finds, in one probe
    // for most words instead of a walk along the chain with a compare per
    // entry of the word's length.
    struct TIndexSlot {
        uint64_t Key = 0;
        const TVorHashEntry* Entry = nullptr;  // nullptr: a free slot
        int32_t Length = 0;
        uint8_t Chain = 0;
        // The chain does not follow from the key: the dialect weighs a byte
        // other than the base values do, or the entry holds a byte that ends
        // a word (its chain is that of the word before the byte).
        bool CheckChain = false;
    };
    static constexpr int32_t kExactKeyBytes = 12;
    // The index always has slots (a power of two), free ones among them.
    static constexpr size_t kEmptyIndexSlots = 16;
    static size_t SlotOf(uint64_t key, int32_t length, size_t mask);
    // Whether the word of length bytes at p is the slot's (its key and
    // length are): compared in full where the key is not exact, and its
    // chain where the slot asks for it.
    bool SlotHolds(const TIndexSlot& slot, const char* p, int32_t length) const;
    // The entry of the word of length bytes at p, which goes on in a
    // NUL-terminated text (HashOf walks it).
    const TVorHashEntry* FindIndexed(uint64_t key, const char* p, int32_t length) const;

    void WordProc();
    void NumberProc();
    void QuoteProc();
    void DoubleQuoteProc();
    void MinusProc();
    void SlashProc();
    void CommentProc();
    void VariableProc();
    void UnknownRunProc();

    TSQLDialect dialect_ = sqlStandard;
    const TVorLanguageTables* tables_ = nullptr;
    TVorHashEntryList keywords_;
    std::vector<TIndexSlot> index_ = std::vector<TIndexSlot>(kEmptyIndexSlots);
    TVorNotifyingStringList tableNames_;
    int32_t rebuildCount_ = 0;

    TVorHighlighterAttributes* commentAttri_ = nullptr;
    TVorHighlighterAttributes* dataTypeAttri_ = nullptr;
    TVorHighlighterAttributes* defaultPackageAttri_ = nullptr;
    TVorHighlighterAttributes* exceptionAttri_ = nullptr;
    TVorHighlighterAttributes* functionAttri_ = nullptr;
    TVorHighlighterAttributes* identifierAttri_ = nullptr;
    TVorHighlighterAttributes* keyAttri_ = nullptr;
    TVorHighlighterAttributes* numberAttri_ = nullptr;
    TVorHighlighterAttributes* plsqlAttri_ = nullptr;
    TVorHighlighterAttributes* spaceAttri_ = nullptr;
    TVorHighlighterAttributes* sqlPlusAttri_ = nullptr;
    TVorHighlighterAttributes* stringAttri_ = nullptr;
    TVorHighlighterAttributes* symbolAttri_ = nullptr;
    TVorHighlighterAttributes* tableNameAttri_ = nullptr;
    TVorHighlighterAttributes* variableAttri_ = nullptr;
};

}  // namespace vor
