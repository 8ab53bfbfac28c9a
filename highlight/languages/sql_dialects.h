#pragma once
// The SQL dialects and the keyword lists of each: which words a dialect
// knows, with the token kind each list gives its words.

#include <cstdint>
#include <span>
#include <string_view>

namespace vor {

enum TSQLDialect : int32_t {
    sqlStandard = 0,
    sqlInterbase6 = 1,
    sqlMSSQL7 = 2,
    sqlMySQL = 3,
    sqlOracle = 4,
    sqlSybase = 5,
    sqlIngres = 6,
    sqlMSSQL2K = 7,
    sqlPostgres = 8,
    sqlSQLite = 9,
    sqlFirebird25 = 10,
    sqlFirebird30 = 11,
    sqlFirebird40 = 12,
};
inline constexpr int32_t kSQLDialectCount = 13;

// Token kinds of the SQL highlighter (the keyword lists give some of them).
enum : int32_t {
    sqtkComment = 0,
    sqtkDataType = 1,
    sqtkDefaultPackage = 2,
    sqtkException = 3,
    sqtkFunction = 4,
    sqtkIdentifier = 5,
    sqtkKey = 6,
    sqtkNull = 7,
    sqtkNumber = 8,
    sqtkSpace = 9,
    sqtkPLSQL = 10,
    sqtkSQLPlus = 11,
    sqtkString = 12,
    sqtkSymbol = 13,
    sqtkTableName = 14,
    sqtkUnknown = 15,
    sqtkVariable = 16,
};

struct TSQLWordList {
    int32_t Kind;
    std::span<const std::string_view> Words;
};

// The lists of dialect in the order they are added to the keyword list;
// empty for a value that is no dialect.
std::span<const TSQLWordList> SQLDialectWordLists(TSQLDialect dialect);

}  // namespace vor
