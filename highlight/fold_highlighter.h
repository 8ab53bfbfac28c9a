#pragma once
// The base of every highlighter that reports fold blocks.
//
// While it scans, a descendant calls StartCodeFoldBlock at a token that
// opens a block and EndCodeFoldBlock at one that closes the innermost block.
// The stack of open blocks lives in the working range (CurrentRange), so it
// is part of the state stored at each line end; every stored state is the
// interned copy from the store of this highlighter's class (fold_range.h),
// which makes the rescan's comparison of states a comparison of addresses.
//
// From the stored states the base answers, for any line, how many blocks
// open and close on it, the fold level at its end and the lowest level on it,
// and where a fold that opens on it ends. All these read the stored states of
// CurrentRanges, so they are exact only after a rescan (NeedsRangeScan).
//
// FoldNodeInfo rescans one line with collecting switched on and hands out
// its fold nodes (fold_config.h).
//
// Set-up that depends on the descendant (its configs, range class, root
// block and range store) is made on first use, because a constructor cannot
// ask a descendant. It is made with the overrides of the class whose
// constructor is running at that moment: a leaf class may enable its configs
// in its constructor, a class that others derive from must not touch its
// configs or ranges in its own constructor.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "highlight/fold_config.h"
#include "highlight/fold_range.h"
#include "highlight/highlighter_base.h"

namespace vor {

class TVorCustomFoldHighlighter : public TVorCustomHighlighter {
public:
    explicit TVorCustomFoldHighlighter(TVorObject* owner,
                                       TVorHighlighterCapabilities capabilities = GetCapabilityFlags());
    ~TVorCustomFoldHighlighter() override;

    // --- class functions ------------------------------------------------
    // The base's flags plus hcFoldBlocks.
    static TVorHighlighterCapabilities GetCapabilityFlags();
    const TVorHighlighterClassInfo& GetClassInfo() const override;

    // --- overrides of the base ------------------------------------------
    // Also forgets the fold nodes of the previous store.
    void CurrentLinesChanged() override;
    // Forgets the fold nodes first: the states they were collected from may
    // change.
    int32_t ScanFrom(int32_t index, int32_t atLeastTil, bool stopAtBound, int32_t scanLimit) override;
    void ScanLinesWalking(int32_t last, const std::function<void(int32_t)>& eachLine) override;
    // The interned copy of CurrentRange.
    TVorRangeValue GetRange() override;
    // Copies a stored state into CurrentRange; a line without stored state
    // starts at the root block.
    void SetRange(TVorRangeValue value) override;
    void ResetRange() override;
    // Also starts the line's minimums at its starting levels.
    void SetLine(std::string_view text, int32_t index) override;

    // --- configuration --------------------------------------------------
    // The config of a block type (0 .. GetFoldConfigInstanceCount() - 1,
    // else ERangeError).
    virtual TVorCustomFoldConfig* GetFoldConfig(int32_t index);
    // Copies config into the entry with one change report.
    virtual void SetFoldConfig(int32_t index, const TVorCustomFoldConfig& config);
    // Configurable block types (types below this consult their config).
    virtual int32_t GetFoldConfigCount() const;
    // Length of the config array (at least the count).
    virtual int32_t GetFoldConfigInstanceCount() const;
    virtual std::unique_ptr<TVorCustomFoldConfig> CreateFoldConfigInstance(int32_t index);
    // CreateFoldConfigInstance with OnChange := FoldConfigChanged and
    // Enabled false.
    virtual std::unique_ptr<TVorCustomFoldConfig> GetFoldConfigInstance(int32_t index);
    // Marks AttributeChangeNeedScan and notifies the change hooks.
    virtual void FoldConfigChanged(TVorObject* sender);
    // A new range of this highlighter's range class (cleared).
    virtual std::unique_ptr<TVorCustomHighlighterRange> CreateRange() const;
    virtual std::unique_ptr<TVorCustomCodeFoldBlock> CreateRootCodeFoldBlock();

    // --- scanning -------------------------------------------------------
    // Opens a block at the current token; the new top block, or nullptr when
    // none was opened (a disabled, non-essential config without force, or
    // the range's level limit).
    virtual TVorCustomCodeFoldBlock* StartCodeFoldBlock(TVorFoldBlockType blockType, bool increaseLevel,
                                                        bool force = false);
    // Closes the innermost block; nothing when no block is open.
    virtual void EndCodeFoldBlock(bool decreaseLevel);
    // Records a fold node while collecting.
    virtual void CollectNodeInfo(bool closing, TVorFoldBlockType blockType, bool levelChanged);
    virtual void InitNodeInfo(TVorFoldNode& node, bool closing, TVorFoldBlockType blockType,
                              TVorFoldActions actions, bool levelChanged);
    // Pairs a closing node with its opening node on the same line.
    virtual void MatchOneLineFoldNodes(TVorFoldNode& node);
    // Byte start and end of the current token.
    virtual void GetTokenBounds(int32_t& start, int32_t& end);
    virtual TVorFoldNodeInfoListRef CreateFoldNodeInfoList();
    // Scans the rest of the line while collecting.
    virtual void ScanFoldNodesToEol();
    virtual int32_t GetMinimumFoldLevel();
    virtual int32_t GetCurrentFoldLevel();

    // --- level queries (stored states of CurrentRanges) -----------------
    // Blocks that open on a line; 0 outside the lines.
    virtual int32_t FoldBlockOpeningCountByFilter(int32_t line, const TVorFoldBlockFilter& filter);
    // Blocks that close on a line; 0 outside the lines.
    virtual int32_t FoldBlockClosingCountByFilter(int32_t line, const TVorFoldBlockFilter& filter);
    // Fold level at the end of a line; 0 for a negative line, the last line
    // and beyond, and a line without stored state.
    virtual int32_t FoldBlockEndLevelByFilter(int32_t line, const TVorFoldBlockFilter& filter);
    // Lowest fold level on a line, with the same zero cases.
    virtual int32_t FoldBlockMinLevelByFilter(int32_t line, const TVorFoldBlockFilter& filter);
    // The type of the block open at a level at the end of a line, when
    // known. Base: false.
    virtual bool FoldBlockTypeAtLevelByFilter(int32_t line, int32_t level, TVorFoldBlockType& blockType,
                                              const TVorFoldBlockFilter& filter);
    virtual bool FoldBlockTypeAtLevel(int32_t line, int32_t level, TVorFoldBlockType& blockType, int32_t group,
                                      uint32_t flags);
    // Number of fold groups. Base: 1.
    virtual int32_t GetFoldTypeCount();
    // Fold group of a node of a line. Base: 0.
    virtual int32_t GetFoldTypeAtNodeIndex(int32_t line, int32_t nodeIndex, bool closingNodes);
    // The first line from `line` on whose minimum level is not above level;
    // the last line of the text when there is none.
    virtual int32_t FindLineWithMinLevel(int32_t line, int32_t level, const TVorFoldBlockFilter& filter);
    virtual int32_t FoldEndLine(int32_t line, int32_t nodeIndex);
    // The line where the fold that opens on `line` as its nodeIndex-th
    // opening (0 = the outermost) ends.
    virtual int32_t FoldEndLineByFilter(int32_t line, int32_t nodeIndex, const TVorFoldBlockFilter& filter);
    // Lines the fold covers after its opening line.
    virtual int32_t FoldLineLength(int32_t line, int32_t nodeIndex);

    // The filter forms with the filter given as group and flags.
    int32_t FoldBlockOpeningCount(int32_t line, int32_t group = 0, uint32_t flags = 0);
    int32_t FoldBlockClosingCount(int32_t line, int32_t group = 0, uint32_t flags = 0);
    int32_t FoldBlockEndLevel(int32_t line, int32_t group = 0, uint32_t flags = 0);
    int32_t FoldBlockMinLevel(int32_t line, int32_t group = 0, uint32_t flags = 0);
    int32_t FoldEndLine(int32_t line, int32_t nodeIndex, int32_t group, uint32_t flags);

    // The type of the block `down` levels below the top of CurrentRange's
    // stack (0 = the innermost open block); 0 when the stack is shallower.
    TVorFoldBlockType TopCodeFoldBlockType(int32_t down = 0);

    // --- fold nodes -----------------------------------------------------
    // The node list of a line. The caller holds no reference unless it takes
    // one (TVorFoldNodeInfoListRef); a list a caller holds is never changed
    // by the highlighter afterwards. A negative line gets an empty list.
    TVorFoldNodeInfoList* FoldNodeInfo(int32_t line);
    // Empties the cached list, or lets go of it when a client holds it.
    void ClearFoldNodeList();
    // Collects the nodes of a line into list (rescanning that line from the
    // stored state of the line before). Lines outside the text have none.
    void InitFoldNodeInfo(TVorFoldNodeInfoList* list, int32_t line);

    // --- fields ---------------------------------------------------------
    TVorCustomHighlighterRange* CurrentRange();
    TVorCustomCodeFoldBlock* RootBlock();
    TVorCustomHighlighterRanges* RangeStore();
    bool IsCollectingNodes() const { return isCollectingNodes_; }
    TVorFoldNodeInfoList* CollectingList() const { return collectingList_; }
    TVorFoldNodeInfoList* NodeListCache() const { return nodeListCache_.Get(); }

private:
    friend class TVorFoldNodeInfoList;
    // The lists whose Highlighter is this one (they unlink when freed; this
    // highlighter unlinks them when it goes first).
    void LinkList(TVorFoldNodeInfoList* list);
    void UnlinkList(TVorFoldNodeInfoList* list);

    // The set-up is made once; every scanning step asks, so the check is
    // inline and the making is not.
    void EnsureFoldSetup() {
        if (!foldSetupDone_) MakeFoldSetup();
    }
    void MakeFoldSetup();
    // The stored state of a line (nullptr outside the lines or when none).
    const TVorCustomHighlighterRange* StoredRangeAt(int32_t line) const;

    bool foldSetupDone_ = false;
    bool inFoldSetup_ = false;
    std::vector<std::unique_ptr<TVorCustomFoldConfig>> foldConfigs_;
    std::unique_ptr<TVorCustomHighlighterRange> currentRange_;
    bool isCollectingNodes_ = false;
    TVorRangeStoreRef rangeStore_;
    std::unique_ptr<TVorCustomCodeFoldBlock> rootBlock_;
    TVorFoldNodeInfoListRef nodeListCache_;
    TVorFoldNodeInfoList* collectingList_ = nullptr;
    std::vector<TVorFoldNodeInfoList*> linkedLists_;
};

}  // namespace vor
