/*
 * Finds the words that open and close the block at the caret, plus a third word when one of the
 * two also belongs to a neighbouring block, and marks them with one shared markup. Caret, text,
 * visibility and attribute events lead to UpdateWords, which runs FindMatchingWords, repaints the
 * lines concerned and stores the result for the paint methods. While painting is locked or the
 * editor is not showing, needUpdate_ keeps the request pending. Node lines and columns count from
 * 0, word lines and columns from 1.
 */
#include "display/markup/markup_word_group.h"

#include <vector>

#include "display/markup/markup_bracket.h"
#include "highlight/fold_highlighter.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// The nodes of one line that take part in the markup (copied, so that the
// highlighter may reuse its list for the next line).
std::vector<TVorFoldNode> MarkupNodesOfLine(TVorCustomFoldHighlighter& hl, int32_t line) {
    std::vector<TVorFoldNode> out;
    TVorFoldNodeInfoListRef list(hl.FoldNodeInfo(line));
    if (!list) return out;
    // A filter left on the shared list would hide nodes. The searches use a node's Index as a
    // position in this copy, so each list has to be built with the same filter.
    list->ClearFilter();
    list->SetActionFilter(TVorFoldActions{fnaMarkup});
    const int32_t n = list->Count();
    for (int32_t i = 0; i < n; ++i) out.push_back(list->GetItem(i));
    return out;
}

bool Opens(const TVorFoldNode& node) {
    return node.Actions.Contains(fnaFoldOpen) || node.Actions.Contains(fnaOneLineOpen);
}

bool SameColumns(const TVorFoldNode& a, const TVorFoldNode& b) { return a.StartX == b.StartX && a.EndX == b.EndX; }

// Applied to the partner a search ends on: with EndX 0 or fnaClosedAtTextEnd the search fails,
// although its result has been filled by then.
bool Usable(const TVorFoldNode& node) { return node.EndX != 0 && !node.Actions.Contains(fnaClosedAtTextEnd); }

TVorMarkupWordInfo WordOfNode(const TVorFoldNode& node) {
    return TVorMarkupWordInfo{node.Line + 1, node.StartX + 1, node.EndX + 1};
}

bool WordContainsCaret(const TVorMarkupWordInfo& w, TPoint caret) {
    // X2 counts as inside, so a caret directly behind the word still belongs to it. The Y test
    // turns down an empty word.
    return w.Y > 0 && w.Y == caret.y && w.X1 <= caret.x && caret.x <= w.X2;
}

}  // namespace

TVorEditMarkupWordGroup::TVorEditMarkupWordGroup(TVorEditBase* edit) : TVorEditMarkup(edit) {
    MarkupInfo().SetFrameColor(clRed);
    MarkupInfo().SetForeground(clNone);
    MarkupInfo().SetBackground(clNone);
    MarkupInfo().SetStyle({});
    MarkupInfo().SetStyleMask({});
}

void TVorEditMarkupWordGroup::SetHighlighter(TVorCustomHighlighter* value) { highlighter_ = value; }

TVorCustomFoldHighlighter* TVorEditMarkupWordGroup::FoldHighlighter() const {
    return dynamic_cast<TVorCustomFoldHighlighter*>(highlighter_);
}

int32_t TVorEditMarkupWordGroup::CompareWords(const TVorMarkupWordInfo& a, const TVorMarkupWordInfo& b) {
    auto cmp = [](int32_t x, int32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (int32_t c = cmp(a.Y, b.Y)) return c;
    if (int32_t c = cmp(a.X1, b.X1)) return c;
    return cmp(a.X2, b.X2);
}

bool TVorEditMarkupWordGroup::SearchBackwards(TVorCustomFoldHighlighter& hl, const TVorFoldNode& close,
                                              TVorFoldNode& result) {
    // The opener is the first node, going back, that starts at or below the level the close
    // returns to. With level 1, nodes with NestLevelStart 2 belong to nested blocks and are passed
    // over. An fnaInvalid node ends the scan of its line.
    const int32_t level = close.NestLevelEnd;
    auto scan = [&](const std::vector<TVorFoldNode>& nodes, int32_t from) {
        for (int32_t i = from; i >= 0; --i) {
            const TVorFoldNode& n = nodes[static_cast<size_t>(i)];
            if (n.Actions.Contains(fnaInvalid)) return false;
            if (n.NestLevelStart <= level) {
                result = n;
                return true;
            }
        }
        return false;
    };
    bool found = scan(MarkupNodesOfLine(hl, close.Line), close.Index - 1);
    if (!found) {
        // Lines whose minimum level stays above the wanted one are skipped without fetching their
        // nodes; only the first line that reaches it is scanned.
        int32_t y = close.Line - 1;
        while (y >= 0 && hl.FoldBlockMinLevel(y, close.Group, 1) > level) --y;
        if (y < 0) return false;
        const std::vector<TVorFoldNode> nodes = MarkupNodesOfLine(hl, y);
        found = scan(nodes, static_cast<int32_t>(nodes.size()) - 1);
    }
    return found && Usable(result);
}

bool TVorEditMarkupWordGroup::SearchForwards(TVorCustomFoldHighlighter& hl, const TVorFoldNode& open,
                                             TVorFoldNode& result) {
    // Mirror of the backward search: the closer is the first later node that ends at or below the
    // level the block started from. Lines() must not be null here, which FindMatchingWords checks.
    const int32_t level = open.NestLevelStart;
    auto scan = [&](const std::vector<TVorFoldNode>& nodes, int32_t from) {
        for (int32_t i = from; i < static_cast<int32_t>(nodes.size()); ++i) {
            const TVorFoldNode& n = nodes[static_cast<size_t>(i)];
            if (n.Actions.Contains(fnaInvalid)) return false;
            if (n.NestLevelEnd <= level) {
                result = n;
                return true;
            }
        }
        return false;
    };
    bool found = scan(MarkupNodesOfLine(hl, open.Line), open.Index + 1);
    if (!found) {
        const int32_t count = Lines()->GetCount();
        int32_t y = open.Line + 1;
        while (y < count && hl.FoldBlockMinLevel(y, open.Group, 1) > level) ++y;
        if (y >= count) return false;
        found = scan(MarkupNodesOfLine(hl, y), 0);
    }
    return found && Usable(result);
}

void TVorEditMarkupWordGroup::FindMatchingWords(TPoint caret, TVorMarkupWordInfo& wordOpen,
                                                TVorMarkupWordInfo& wordClose, TVorMarkupWordInfo& wordThird) {
    wordOpen = wordClose = wordThird = TVorMarkupWordInfo{};
    TVorCustomFoldHighlighter* hl = FoldHighlighter();
    if (Lines() == nullptr || !MarkupInfo().HasValues() || hl == nullptr) return;
    if (caret.y < 1 || caret.y > Lines()->GetCount() || caret.x < 1) return;
    hl->SetCurrentLines(Lines());
    const std::vector<TVorFoldNode> nodes = MarkupNodesOfLine(*hl, caret.y - 1);
    // Nodes are passed over only while EndX lies before x0, so a word with StartX 0 and EndX 3 is
    // hit for caret.x 1 to 4.
    const int32_t x0 = caret.x - 1;
    int32_t k = 0;
    while (k < static_cast<int32_t>(nodes.size()) && nodes[static_cast<size_t>(k)].EndX < x0) ++k;
    if (k >= static_cast<int32_t>(nodes.size())) return;
    const TVorFoldNode& caretNode = nodes[static_cast<size_t>(k)];
    if (x0 < caretNode.StartX || caretNode.Actions.Contains(fnaInvalid)) return;

    TVorFoldNode openNode, closeNode, third;
    bool haveThird = false;
    // Two adjacent nodes on the same columns are one word with two roles, such as closing one
    // block and opening the next. An index outside the list means no neighbour.
    auto neighbour = [](const std::vector<TVorFoldNode>& list, int32_t index, const TVorFoldNode& like,
                        TVorFoldNode& out) {
        if (index < 0 || index >= static_cast<int32_t>(list.size())) return false;
        const TVorFoldNode& n = list[static_cast<size_t>(index)];
        if (n.Actions.Contains(fnaInvalid) || !SameColumns(n, like)) return false;
        out = n;
        return true;
    };
    if (!Opens(caretNode)) {
        closeNode = caretNode;
        haveThird = neighbour(nodes, k + 1, closeNode, third);
        if (!SearchBackwards(*hl, closeNode, openNode)) return;
        // The closing word has no second role, so the opening word is tried: the node before it
        // may end an earlier block.
        if (!haveThird) {
            const std::vector<TVorFoldNode> openLine = MarkupNodesOfLine(*hl, openNode.Line);
            haveThird = neighbour(openLine, openNode.Index - 1, openNode, third);
        }
    } else {
        openNode = caretNode;
        if (!SearchForwards(*hl, openNode, closeNode)) return;
        const std::vector<TVorFoldNode> closeLine = MarkupNodesOfLine(*hl, closeNode.Line);
        haveThird = neighbour(closeLine, closeNode.Index + 1, closeNode, third) ||
                    neighbour(closeLine, closeNode.Index - 1, closeNode, third);
    }
    if (haveThird) {
        // Up to here third lies on a word already found. It is replaced by the far end of its own
        // block, so when the closing word also opens a block, that block's closer is marked.
        TVorFoldNode partner;
        haveThird = Opens(third) ? SearchForwards(*hl, third, partner) : SearchBackwards(*hl, third, partner);
        if (haveThird) third = partner;
    }
    wordOpen = WordOfNode(openNode);
    wordClose = WordOfNode(closeNode);
    if (haveThird) wordThird = WordOfNode(third);
}

void TVorEditMarkupWordGroup::UpdateWords() {
    // Set before the tests, so that an early return leaves the request for DecPaintLock to repeat.
    needUpdate_ = true;
    if (Caret() == nullptr || PaintLock() > 0 || !MarkupEditorShowing(VorEdit())) return;
    needUpdate_ = false;
    TVorMarkupWordInfo newOpen, newClose, newThird;
    FindMatchingWords(Caret()->LineBytePos(), newOpen, newClose, newThird);
    const TVorMarkupWordInfo* olds[] = {&wordOpen_, &wordClose_, &wordThird_};
    const TVorMarkupWordInfo* news[] = {&newOpen, &newClose, &newThird};
    // The first pass repaints lines that lose a mark, and with forceInvalidate_ also those of
    // unchanged words, whose look may differ. The second pass needs only changed words.
    for (int i = 0; i < 3; ++i) {
        const TVorMarkupWordInfo& o = *olds[i];
        if (o.Y > 0 && (o != *news[i] || forceInvalidate_)) InvalidateVorLines(o.Y, o.Y);
    }
    forceInvalidate_ = false;
    for (int i = 0; i < 3; ++i) {
        const TVorMarkupWordInfo& n = *news[i];
        if (n.Y > 0 && n != *olds[i]) InvalidateVorLines(n.Y, n.Y);
    }
    wordOpen_ = newOpen;
    wordClose_ = newClose;
    wordThird_ = newThird;
}

void TVorEditMarkupWordGroup::DoEnabledChanged(TVorObject*) {
    forceInvalidate_ = true;
    UpdateWords();
}

void TVorEditMarkupWordGroup::DoMarkupChanged(TVorSelectedColor*) {
    forceInvalidate_ = true;
    UpdateWords();
}

void TVorEditMarkupWordGroup::DoCaretChanged(TVorObject*) {
    if (Caret() == nullptr) return;
    const TPoint caret = Caret()->LineBytePos();
    // No search while the caret stays within a stored word. Text changes do not take this
    // shortcut.
    if (WordContainsCaret(wordOpen_, caret) || WordContainsCaret(wordClose_, caret) ||
        WordContainsCaret(wordThird_, caret))
        return;
    UpdateWords();
}

void TVorEditMarkupWordGroup::DoTopLineChanged(int32_t) {}
void TVorEditMarkupWordGroup::DoLinesInWindoChanged(int32_t) {}
void TVorEditMarkupWordGroup::DoTextChanged(int32_t, int32_t, int32_t) { UpdateWords(); }

void TVorEditMarkupWordGroup::DoVisibleChanged(bool) {
    if (MarkupEditorShowing(VorEdit())) UpdateWords();
}

void TVorEditMarkupWordGroup::DecPaintLock() {
    TVorEditMarkup::DecPaintLock();
    if (PaintLock() == 0 && needUpdate_) UpdateWords();
}

TVorSelectedColor* TVorEditMarkupWordGroup::GetMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                                       const TVorTokenRtlInfo&) {
    const int32_t c = startCol.LogicalColumn;
    for (const TVorMarkupWordInfo* w : {&wordOpen_, &wordThird_, &wordClose_}) {
        // Column X2 is not marked. The one markup object serves three words, so its frame bounds
        // are set again on each hit.
        if (w->Y > 0 && w->Y == row && w->X1 <= c && c < w->X2) {
            MarkupInfo().SetFrameBoundsLog(w->X1, w->X2);
            return &MarkupInfo();
        }
    }
    return nullptr;
}

void TVorEditMarkupWordGroup::GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol,
                                                          const TVorTokenRtlInfo&, int32_t& nextPhys,
                                                          int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    const int32_t c = startCol.LogicalColumn;
    for (const TVorMarkupWordInfo* w : {&wordOpen_, &wordThird_, &wordClose_}) {
        if (w->Y < 1 || w->Y != row) continue;
        for (int32_t x : {w->X1, w->X2}) {
            // Takes the nearest border right of c: for a word with X1 5 and X2 8, column 1 gives
            // 5, column 5 gives 8, and column 8 leaves -1 unless another word follows.
            if (x > c && (nextLog < 0 || x < nextLog)) nextLog = x;
        }
    }
}

}  // namespace vor
