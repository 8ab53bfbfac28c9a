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
    std::string GetSampleSource() const override;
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
