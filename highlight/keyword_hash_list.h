#pragma once
// Keyword tables for highlighters whose keyword sets are data rather than
// code (the keywords of a dialect chosen at run time).
//
// The client computes a hash value for each keyword with its own function
// and puts an entry under that value. Entries with the same value form a
// chain ordered by ascending byte length (equal lengths in the order they
// were added), so a lookup compares lengths first and text only for the
// entries of the word's length. A chain never holds two keywords that are
// equal when ASCII letters are compared without case.

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/object.h"

namespace vor {

// Raised for a keyword that its chain holds already.
class EVorKeywordListError : public std::runtime_error {
public:
    explicit EVorKeywordListError(const std::string& message) : std::runtime_error(message) {}
};

// True when a and b are equal once ASCII capitals are lowered.
bool SameTextAscii(std::string_view a, std::string_view b);

class TVorHashEntry : public TVorObject {
public:
    TVorHashEntry(std::string keyword, intptr_t kind);
    // Frees the rest of the chain (one by one, so chains of any length can
    // be freed).
    ~TVorHashEntry() override;

    // Adds entry to the chain that this entry heads. `head` owns this entry
    // and afterwards owns the chain's new head (entry when it is shorter
    // than this one). A null entry changes nothing. A keyword that equals one
    // of the chain (ASCII case ignored) throws EVorKeywordListError
    // "Keyword \"<the listed keyword>\" already in list"; the chain is then
    // unchanged and entry is freed.
    virtual void AddEntry(std::unique_ptr<TVorHashEntry>& head, std::unique_ptr<TVorHashEntry> entry);

    const TVorHashEntry* Next() const { return next_.get(); }
    int32_t KeyLen() const { return keyLen_; }
    const std::string& Keyword() const { return keyword_; }
    intptr_t Kind() const { return kind_; }

private:
    std::unique_ptr<TVorHashEntry> next_;
    int32_t keyLen_ = 0;
    std::string keyword_;
    intptr_t kind_ = 0;
};

class TVorHashEntryList {
public:
    TVorHashEntryList() = default;
    TVorHashEntryList(const TVorHashEntryList&) = delete;
    TVorHashEntryList& operator=(const TVorHashEntryList&) = delete;
    virtual ~TVorHashEntryList() = default;

    // Chain slots (0 up to the highest hash ever put).
    int32_t Count() const { return static_cast<int32_t>(chains_.size()); }
    // The head of the chain of hash; nullptr for a negative hash, one at or
    // past the count, or an empty chain.
    const TVorHashEntry* Get(int32_t hash) const;
    // Adds entry to the chain of hash, growing the list to hash + 1 slots
    // when needed (a negative hash throws ERangeError). A duplicate throws
    // as TVorHashEntry::AddEntry does.
    void Put(int32_t hash, std::unique_ptr<TVorHashEntry> entry);
    // Frees every chain and empties the list.
    virtual void Clear();

    // The first entry of the chain of hash that has word's byte length and
    // that same(entry keyword, word) accepts; the walk stops at the first
    // longer entry. nullptr when none.
    template <class Same>
    const TVorHashEntry* Find(int32_t hash, std::string_view word, Same&& same) const {
        for (const TVorHashEntry* e = Get(hash); e != nullptr; e = e->Next()) {
            if (static_cast<size_t>(e->KeyLen()) > word.size()) break;
            if (static_cast<size_t>(e->KeyLen()) == word.size() && same(std::string_view(e->Keyword()), word))
                return e;
        }
        return nullptr;
    }
    // The same, comparing ASCII letters without case.
    const TVorHashEntry* Find(int32_t hash, std::string_view word) const;

private:
    std::vector<std::unique_ptr<TVorHashEntry>> chains_;
};

using TVorKeywordCallback = std::function<void(const std::string& word, intptr_t kind)>;

// Calls callback(word, kind) for each maximal run of bytes of identChars in
// keywords, in order; every other byte separates words. Nothing when the
// callback is empty or the text is.
void EnumerateKeywords(intptr_t kind, std::string_view keywords, const std::bitset<256>& identChars,
                       const TVorKeywordCallback& callback);

}  // namespace vor
