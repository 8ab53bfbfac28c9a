/*
 * Keeps a few blended attributes, so that a repeated request costs a search and stamp comparisons
 * instead of a copy and a blend. Merge finds an entry by its base and modifier pointers and has
 * Remake fill it when it is new or a stamp has moved. The entries own the results handed out.
 */
#include "highlight/merged_attributes.h"

namespace vor {

namespace {

// More bases than a highlighter's marks meet in turn; beyond it the oldest
// entries are remade.
constexpr size_t kMaxKept = 8;

}  // namespace

TVorMergedAttributes::TVorMergedAttributes() = default;
TVorMergedAttributes::~TVorMergedAttributes() = default;

void TVorMergedAttributes::Remake(TEntry& entry, const TVorHighlighterAttributes* base,
                                  const TVorHighlighterAttributesModifier* modifier) {
    TVorSelectedColorMergeResult& result = *entry.Result;
    if (base)
        result.Assign(base);
    else
        result.Clear();
    result.Merge(modifier);
    result.ProcessMergeInfo();
    entry.Base = base;
    entry.Modifier = modifier;
    entry.BaseStamp = base ? base->ChangeStamp() : 0;
    entry.ModifierStamp = modifier ? modifier->ChangeStamp() : 0;
    // Taken after the blend, which itself writes to the result: an earlier stamp would look like a
    // change by the user.
    entry.ResultStamp = result.ChangeStamp();
}

TVorHighlighterAttributes* TVorMergedAttributes::Merge(const TVorHighlighterAttributes* base,
                                                       const TVorHighlighterAttributesModifier* modifier) {
    for (TEntry& entry : entries_) {
        if (entry.Base != base || entry.Modifier != modifier) continue;
        // A result written to by its user is remade as well.
        if (entry.BaseStamp != (base ? base->ChangeStamp() : 0) ||
            entry.ModifierStamp != (modifier ? modifier->ChangeStamp() : 0) ||
            entry.ResultStamp != entry.Result->ChangeStamp())
            Remake(entry, base, modifier);
        return entry.Result.get();
    }
    TEntry* entry = nullptr;
    if (entries_.size() < kMaxKept) {
        entries_.emplace_back();
        entry = &entries_.back();
        entry->Result = std::make_unique<TVorSelectedColorMergeResult>();
    } else {
        // Refilling an entry overwrites the blend behind the pointer that an earlier call returned
        // for it.
        entry = &entries_[nextReused_];
        nextReused_ = (nextReused_ + 1) % kMaxKept;
    }
    Remake(*entry, base, modifier);
    return entry->Result.get();
}

}  // namespace vor
