#pragma once
// What the folded view asks about the foldable blocks of a line, answered
// from two sources: the fold highlighter's nodes and the editor's selection,
// which is offered as one more hideable block opening on its first line (the
// last node of that line). And a cursor over the highlighter's foldable
// opening nodes in text order that finds the closing node of a block.
//
// Line indexes are 0-based; the selection's lines are 1-based.

#include <cstdint>
#include <vector>

#include "display/fold/fold_tree.h"
#include "highlight/fold_config.h"

namespace vor {

class TVorCustomFoldHighlighter;
class TVorEditBase;
class TVorEditStrings;

// Row marks of the fold column (bit values).
enum TFoldLineFlag : uint32_t {
    lfFoldStart = 1,     // a foldable block opens on the line
    lfHideStart = 2,     // a hideable block opens on the line
    lfInside = 4,        // the line lies inside a block
    lfFoldEnd = 8,       // a block ends on the line
    lfFolded = 16,       // a fold of this header line is folded
    lfHidden = 32,       // the lines after this one are hidden by a hide
    lfOneLineHide = 64,  // a block that opens and ends on this line can be hidden
};
using TFoldLineFlags = uint32_t;

// One foldable opening node as the provider describes it.
struct TVorEditFoldProviderNodeInfo {
    int32_t LineCount = 0;  // lines of the block; -1 when not asked for
    int32_t KeywordColumn = 0;
    int32_t KeywordLength = 0;
    bool CollapsedByDefault = false;
    TVorFoldTypeKey FoldTypeKey = 0;
    int32_t FoldGroup = 0;
    TFoldOrigin Origin = foNone;
};
using TVorEditFoldProviderNodeInfoList = std::vector<TVorEditFoldProviderNodeInfo>;

class TVorEditFoldProvider {
public:
    TVorEditFoldProvider() = default;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    TVorCustomFoldHighlighter* Highlighter() const { return highlighter_; }
    void SetHighlighter(TVorCustomFoldHighlighter* highlighter) { highlighter_ = highlighter; }
    TVorEditStrings* Lines() const { return lines_; }
    void SetLines(TVorEditStrings* lines) { lines_ = lines; }
    TVorEditBase* Editor() const { return editor_; }
    void SetEditor(TVorEditBase* editor) { editor_ = editor; }

    // Enabled, and a highlighter or a selection.
    bool HasFoldSource() const;
    TFoldLineFlags LineFoldFlags(int32_t index);
    // Bit 1 shl foSelection when the selection begins on the line.
    uint32_t LineOrigins(int32_t index) const;
    int32_t OpenNodeCount(int32_t index, int32_t group);
    TVorFoldNode OpenNodeAt(int32_t index, int32_t nodeIndex, int32_t group);
    int32_t FoldLength(int32_t index, int32_t nodeIndex);
    TVorEditFoldProviderNodeInfo FoldInfoAt(int32_t index, int32_t nodeIndex, bool hideLength, bool needLength);
    TVorEditFoldProviderNodeInfoList FoldInfoListAt(int32_t index, bool needLength);

    // The highlighter with the provider's lines made its current lines, or
    // nullptr.
    TVorCustomFoldHighlighter* PreparedHighlighter() const;

private:
    // The selection's first and last line (1-based) when there is one.
    bool SelectionLines(int32_t& first, int32_t& last) const;
    bool SelectionBeginsOn(int32_t index) const;
    TVorFoldNode SelectionNode(int32_t index, int32_t nodeIndex) const;

    bool enabled_ = true;
    TVorCustomFoldHighlighter* highlighter_ = nullptr;  // not owned
    TVorEditStrings* lines_ = nullptr;                  // not owned
    TVorEditBase* editor_ = nullptr;                    // not owned
};

class TVorFoldNodeInfoHelper {
public:
    explicit TVorFoldNodeInfoHelper(TVorCustomFoldHighlighter* highlighter);

    const TVorFoldNode& Current() const { return current_; }
    bool IsValid() const;

    TVorFoldNode FirstOpenNode();
    TVorFoldNode NextOpenNode();
    TVorFoldNode CloseNodeOfCurrent();
    TVorFoldNode OpenNodeAtColumn(int32_t index, int32_t offset);
    TVorFoldNode OpenNodeOfFold(const TVorTextFoldAVLNode& fold);
    TVorFoldNode CloseNodeOfFold(const TVorTextFoldAVLNode& fold);
    bool IsAtFold(const TVorTextFoldAVLNode& fold) const;

private:
    static TVorFoldNode Invalid();
    // The node at a position among the filtered nodes of a line, and their
    // number.
    TVorFoldNode NodeAt(int32_t line, int32_t index);
    int32_t FilteredCount(int32_t line);

    TVorFoldNode current_;
    TVorFoldActions actionFilter_;
    TVorCustomFoldHighlighter* highlighter_;  // not owned
};

}  // namespace vor
