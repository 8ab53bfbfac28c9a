#pragma once
// Attributes blended from a base and a modifier, kept until either changes.
//
// A highlighter that marks some tokens (case labels, the name in a routine's
// header, directives of the IDE) hands out the token's base attribute with a
// modifier merged over it. Nearly every such token asks for a merge that was
// made before, with the same base and modifier unchanged: remade each time,
// the copy and the blend cost more than scanning the token. The change
// stamps of the base, the modifier and the result itself tell when a kept
// merge is still what a new one would give.

#include <cstdint>
#include <memory>
#include <vector>

#include "highlight/highlighter_attributes.h"
#include "highlight/selected_color.h"

namespace vor {

class TVorMergedAttributes {
public:
    TVorMergedAttributes();
    ~TVorMergedAttributes();
    TVorMergedAttributes(const TVorMergedAttributes&) = delete;
    TVorMergedAttributes& operator=(const TVorMergedAttributes&) = delete;

    // modifier merged over base (over cleared values for a null base). The
    // result belongs to this object and holds the merge at least until the
    // next call.
    TVorHighlighterAttributes* Merge(const TVorHighlighterAttributes* base,
                                     const TVorHighlighterAttributesModifier* modifier);

    // Merges kept (for tests).
    int32_t KeptCount() const { return static_cast<int32_t>(entries_.size()); }

private:
    struct TEntry {
        const TVorHighlighterAttributes* Base = nullptr;
        const TVorHighlighterAttributesModifier* Modifier = nullptr;
        uint64_t BaseStamp = 0;
        uint64_t ModifierStamp = 0;
        uint64_t ResultStamp = 0;
        std::unique_ptr<TVorSelectedColorMergeResult> Result;
    };
    static void Remake(TEntry& entry, const TVorHighlighterAttributes* base,
                       const TVorHighlighterAttributesModifier* modifier);

    // One entry per base seen lately: the marked tokens take turns between
    // a few bases (a case label is a number, a string or a name).
    std::vector<TEntry> entries_;
    size_t nextReused_ = 0;
};

}  // namespace vor
