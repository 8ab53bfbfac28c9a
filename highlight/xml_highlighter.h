#pragma once
// The fold highlighter base of the tag languages.
//
// An opening tag opens a fold block; a closing tag closes the innermost
// open block with the same tag name (ASCII case ignored) together with
// every block opened inside it, tags and nameless blocks alike; a closing
// tag that matches no open tag closes nothing, and one without a name
// closes the innermost block.
//
// A descendant calls StartXmlNodeCodeFoldBlock at each opening tag that
// opens a block, EndXmlNodeCodeFoldBlock at each closing tag, and
// StartXmlCodeFoldBlock / EndXmlCodeFoldBlock for blocks without a tag
// name. A block type whose config is disabled opens its non-folding copy
// (the type + GetFoldConfigInstanceCount()), which nests without raising
// the fold level; such blocks are matched like any other.
//
// Per line the range list keeps, for each closing tag, the number of blocks
// it closed (xml_range.h). The rescan stores them; painting and fold-node
// collection, which scan a line again outside the rescan, reuse the stored
// counts instead of searching. The names of all open blocks are part of the
// line-end state, so a closing tag is matched against them directly, and a
// change of an opening tag's name rescans on until the lines below agree
// again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/fold_highlighter.h"
#include "highlight/xml_range.h"

namespace vor {

class TVorCustomXmlHighlighter : public TVorCustomFoldHighlighter {
public:
    using TVorCustomFoldHighlighter::TVorCustomFoldHighlighter;
    ~TVorCustomXmlHighlighter() override;

    const TVorHighlighterClassInfo& GetClassInfo() const override;

    // --- overrides ------------------------------------------------------
    // A TVorHighlighterXmlRangeList, which counts its lines' references to
    // the interned states, so that the states and open names no line refers
    // to any more are freed.
    std::unique_ptr<TVorHighlighterRangeList> CreateRangeList(TVorEditStrings* lines) override;
    // The end state as the base stores it; during a rescan also the line's
    // close counts, which count as a change of the state when they differ
    // from the stored ones.
    bool StoreRangeAtLine(int32_t index) override;
    // The base's SetLine, then the line's closing tags are counted from 0.
    void SetLine(std::string_view text, int32_t index) override;
    // Also finds the tag range list of the new lines.
    void CurrentLinesChanged() override;
    // A TVorXmlHighlighterRange.
    std::unique_ptr<TVorCustomHighlighterRange> CreateRange() const override;
    // The base's, with the names of the open blocks starting at the root
    // of the name tree when a state holds none.
    void SetRange(TVorRangeValue value) override;
    void ResetRange() override;

    // --- scanning -------------------------------------------------------
    // Opens a block of blockType (0 .. GetFoldConfigInstanceCount() - 1,
    // else ERangeError): raising the fold level when its config is enabled,
    // else its non-folding copy. Returns the new top block.
    TVorCustomCodeFoldBlock* StartXmlCodeFoldBlock(TVorFoldBlockType blockType);
    // An opening tag named `name` (position unused).
    TVorCustomCodeFoldBlock* StartXmlNodeCodeFoldBlock(TVorFoldBlockType blockType, int32_t position,
                                                       std::string_view name);
    // Closes the innermost block, lowering the fold level when it is not a
    // non-folding copy.
    void EndXmlCodeFoldBlock();
    // A closing tag named `name` (position unused).
    void EndXmlNodeCodeFoldBlock(int32_t position, std::string_view name);

    // --- fields ---------------------------------------------------------
    // Closing tags met so far on the current line.
    int32_t CloseTagCount() const { return closeTagCount_; }

    // The range list of CurrentLines as the XML list; nullptr when none.
    TVorHighlighterXmlRangeList* XmlRanges() const;

private:
    // Blocks that a closing tag named `name` (lower case) closes in the
    // current state: the open blocks down to the innermost tag of that
    // name, 0 when no open tag has it.
    int32_t CountBlocksToClose(std::string_view name);
    // The name with ASCII letters lowered; a view of the name itself when it
    // has no upper-case letter, else of a buffer that the next call reuses.
    std::string_view LowerName(std::string_view name);
    TVorXmlHighlighterRange* XmlRange();
    TVorXmlTagNode* TagRoot();
    // Holds the node among the recent ones (see recentNodes_).
    void KeepRecentNode(TVorXmlTagNode* node);

    int32_t closeTagCount_ = 0;
    // During a rescan, the close counts of the current line so far.
    std::vector<int16_t> closeCounts_;
    std::string lowerName_;
    TVorXmlTagNodeRef tagRoot_;
    // The nodes of the blocks pushed lately stay alive here: a tag opened and
    // closed on one line (most are) would otherwise have its node made and
    // freed again on every line that has it. A node goes into the set of
    // slots its address picks, in front; the one pushed longest ago leaves
    // the set. Keeping one costs the same however many are kept: some
    // hundred nodes with their ancestors, freed with the highlighter.
    static constexpr size_t kRecentNodeWays = 4;
    static constexpr size_t kRecentNodeSets = 64;
    std::array<TVorXmlTagNodeRef, kRecentNodeWays * kRecentNodeSets> recentNodes_;
    // The working range as its class, found once (it lives as long as this
    // highlighter), and the XML list of CurrentRanges, found when the
    // current lines change.
    TVorXmlHighlighterRange* xmlRange_ = nullptr;
    TVorHighlighterXmlRangeList* xmlRanges_ = nullptr;
    const TVorHighlighterRangeList* xmlRangesOf_ = nullptr;
};

}  // namespace vor
