/*
 * Keeps keywords in hash chains sorted by length and splits keyword texts into words. Put grows
 * the slot vector and fills an empty slot itself; for a used slot it calls AddEntry on the chain's
 * head, which finds the place and rejects duplicates. Find relies on that order to stop early.
 */
#include "highlight/keyword_hash_list.h"

#include <utility>

#include "base/range_error.h"
#include "highlight/ascii_case.h"

namespace vor {

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// The members are initialised in declaration order, keyLen_ before keyword_, so the size is read
// before the string is moved away.
TVorHashEntry::TVorHashEntry(std::string keyword, intptr_t kind)
    : keyLen_(CheckedNarrow<int32_t>(keyword.size())), keyword_(std::move(keyword)), kind_(kind) {}

TVorHashEntry::~TVorHashEntry() {
    // Unlink the rest before freeing it, so no destructor recurses.
    std::unique_ptr<TVorHashEntry> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

// In a chain with lengths 2, 3, 3, 5 a new keyword of length 3 passes both 3s and lands before the
// 5.
void TVorHashEntry::AddEntry(std::unique_ptr<TVorHashEntry>& head, std::unique_ptr<TVorHashEntry> entry) {
    if (!entry) return;
    // Walk the links from the head: the entry goes before the first longer
    // one. Equal keywords (ASCII case ignored) have equal lengths, so every
    // entry that could equal the new one is passed on the way there.
    std::unique_ptr<TVorHashEntry>* link = &head;
    while (*link) {
        TVorHashEntry& current = **link;
        if (SameTextAscii(entry->keyword_, current.keyword_))
            throw EVorKeywordListError("Keyword \"" + current.keyword_ + "\" already in list");
        if (entry->keyLen_ < current.keyLen_) break;
        link = &current.next_;
    }
    // The tail moves into the entry first; overwriting *link before that would free it. At the
    // chain's end *link is null and so becomes next_.
    entry->next_ = std::move(*link);
    *link = std::move(entry);
}

const TVorHashEntry* TVorHashEntryList::Get(int32_t hash) const {
    if (hash < 0 || hash >= Count()) return nullptr;
    return chains_[static_cast<size_t>(hash)].get();
}

void TVorHashEntryList::Put(int32_t hash, std::unique_ptr<TVorHashEntry> entry) {
    if (hash < 0) throw ERangeError("Range check error: hash " + std::to_string(hash));
    // New slots hold null: hash 5 on an empty list makes six slots.
    if (hash >= Count()) chains_.resize(static_cast<size_t>(hash) + 1);
    std::unique_ptr<TVorHashEntry>& head = chains_[static_cast<size_t>(hash)];
    if (!head) {
        head = std::move(entry);
        return;
    }
    head->AddEntry(head, std::move(entry));
}

void TVorHashEntryList::Clear() { chains_.clear(); }

const TVorHashEntry* TVorHashEntryList::Find(int32_t hash, std::string_view word) const {
    return Find(hash, word, [](std::string_view a, std::string_view b) { return SameTextAscii(a, b); });
}

void EnumerateKeywords(intptr_t kind, std::string_view keywords, const std::bitset<256>& identChars,
                       const TVorKeywordCallback& callback) {
    if (!callback || keywords.empty()) return;
    // Where char is signed, a byte above 127 would otherwise turn into a huge index and make test
    // throw.
    auto inSet = [&](char c) { return identChars.test(static_cast<unsigned char>(c)); };
    size_t i = 0;
    const size_t n = keywords.size();
    while (i < n) {
        while (i < n && !inSet(keywords[i])) ++i;
        if (i == n) return;
        const size_t start = i;
        while (i < n && inSet(keywords[i])) ++i;
        callback(std::string(keywords.substr(start, i - start)), kind);
    }
}

}  // namespace vor
