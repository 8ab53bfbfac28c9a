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
// Per line the range list keeps the names of the tags opened there that
// are still open at the line end, and for each closing tag the number of
// blocks it closed (xml_range.h). The rescan stores both; painting and
// fold-node collection, which scan a line again outside the rescan, reuse
// the stored counts instead of searching. The names of all open blocks are
// also part of the line-end state, so a closing tag is matched against
// them directly, and a change of an opening tag's name rescans on until
// the lines below agree again.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
    // tag information, which counts as a change of the state when it
    // differs from the stored one.
    bool StoreRangeAtLine(int32_t index) override;
    // The base's SetLine, then the line's stored tag information becomes
    // TagInfo and the counters start at 0.
    void SetLine(std::string_view text, int32_t index) override;
    // A TVorXmlHighlighterRange.
    std::unique_ptr<TVorCustomHighlighterRange> CreateRange() const override;
    // The base's, with the names of the open blocks starting at the root
    // of the name tree when a state holds none.
    void SetRange(TVorRangeValue value) override;
    void ResetRange() override;
    // Keeps OpenTagCount in step when a tag opened on this line closes.
    void EndCodeFoldBlock(bool decreaseLevel) override;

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
    // The current line's tag information; its arrays may be longer than
    // what is used.
    const TVorXmlTagInfo& TagInfo() const { return tagInfo_; }
    bool TagInfoChanged() const { return tagInfoChanged_; }
    int32_t OpenTagCount() const { return openTagCount_; }
    int32_t CloseTagCount() const { return closeTagCount_; }

    // The range list of CurrentLines as the XML list; nullptr when none.
    TVorHighlighterXmlRangeList* XmlRanges() const;

private:
    // Blocks that a closing tag named `name` (lower case) closes in the
    // current state: the open blocks down to the innermost tag of that
    // name, 0 when no open tag has it.
    int32_t CountBlocksToClose(const std::string& name);
    TVorXmlHighlighterRange* XmlRange();
    TVorXmlTagNode* TagRoot();

    TVorXmlTagInfo tagInfo_;
    bool tagInfoChanged_ = false;
    int32_t openTagCount_ = 0;
    int32_t closeTagCount_ = 0;
    // Lengths of the arrays stored for the current line.
    size_t storedOpenTags_ = 0;
    size_t storedCloseCounts_ = 0;
    TVorXmlTagNodeRef tagRoot_;
};

}  // namespace vor
