/*
 * Builds and queries the keyword buckets the scanners look words up in, and makes the editor's
 * word character set. Adding a word and finding one run the same hash, so a word is found only in
 * the bucket it was filed in. Filling changes the buckets without any locking, so it belongs
 * before the lookups.
 */
#include "highlight/languages/language_scaffold.h"

namespace vor {

TVorKeywordTable::TVorKeywordTable(const TVorLanguageTables& tables, int32_t bucketCount, TVorKeywordCompare compare,
                                   HashFunction hash)
    : tables_(tables), bucketCount_(bucketCount), compare_(compare), hash_(hash) {
    if (bucketCount <= 0) throw ERangeError("A keyword table needs at least one bucket");
    buckets_.resize(static_cast<size_t>(bucketCount));
}

TVorKeywordTable::TVorKeywordTable(const TVorLanguageTables& tables, int32_t bucketCount, TVorKeywordCompare compare,
                                   std::initializer_list<Group> groups)
    : TVorKeywordTable(tables, bucketCount, compare) {
    // The delegated constructor has already sized the buckets, which Add indexes into.
    for (const Group& g : groups) Add(g.Kind, g.Words, g.Tag);
}

void TVorKeywordTable::Add(int32_t kind, std::initializer_list<std::string_view> words, int32_t tag) {
    for (std::string_view word : words) {
        // The hash walks a NUL-terminated text; the literals are.
        const std::string text(word);
        int32_t len = 0;
        const int32_t hash = Hash(text.c_str(), len);
        // With '-' outside the hash bytes, "a-b" stops at length 1 instead of 3 and is rejected.
        if (len != static_cast<int32_t>(word.size()))
            throw ERangeError("Keyword \"" + text + "\" holds a byte the hash does not take");
        CheckIndex(hash, bucketCount_);
        // The entry keeps the caller's view, not the local copy, so the word's characters must
        // outlive the table.
        buckets_[static_cast<size_t>(hash)].push_back(Entry{word, kind, tag});
        ++entryCount_;
    }
}

TVorCharSet LanguageWordChars(bool highBytes, std::string_view extra) {
    TVorCharSet set;
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<uint8_t>(c);
        set.set(static_cast<size_t>(c), IsAsciiWordByte(b) || (highBytes && c >= 128));
    }
    for (char c : extra) set.set(static_cast<uint8_t>(c));
    return set;
}

const TVorKeywordTable::Entry* TVorKeywordTable::FindWord(std::string_view word) const {
    const std::string text(word);
    int32_t len = 0;
    const Entry* e = Find(text.c_str(), len);
    // "for(" may match "for" with length 3, but its size is 4, so the answer is nullptr.
    return e != nullptr && len == static_cast<int32_t>(word.size()) ? e : nullptr;
}

const std::vector<TVorKeywordTable::Entry>& TVorKeywordTable::Bucket(int32_t hash) const {
    CheckIndex(hash, bucketCount_);
    return buckets_[static_cast<size_t>(hash)];
}

}  // namespace vor
