#pragma once
// Fold nodes of a folding language, written compactly for fixture tables:
// each node of a line as "+T:S-E" (opens a block of type T on the token
// from byte S to byte E) or "-T:S-E" (closes one), separated by blanks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "highlight/fold_highlighter.h"
#include "text/edit_string_list.h"

namespace vor::test {

struct TFoldCase {
    const char* Name;
    std::vector<std::string> Lines;
    // Per line: its nodes, and the fold level at its end (not checked for
    // the last line).
    std::vector<std::string> Nodes;
    std::vector<int32_t> EndLevels;
};

inline void PrintTo(const TFoldCase& c, std::ostream* os) { *os << c.Name; }

inline std::string DescribeFoldNodes(TVorCustomFoldHighlighter& h, int32_t line) {
    std::string out;
    TVorFoldNodeInfoList* list = h.FoldNodeInfo(line);
    for (int32_t i = 0; i < list->Count(); ++i) {
        const TVorFoldNode n = list->GetItem(i);
        if (!out.empty()) out += ' ';
        out += n.Actions.Contains(fnaOpen) ? '+' : '-';
        out += std::to_string(n.BlockType) + ":" + std::to_string(n.StartX) + "-" + std::to_string(n.EndX);
    }
    return out;
}

// Scans the lines with h as an editor does (attached store, full rescan)
// and compares every line's nodes and end level.
inline void ExpectFoldCase(TVorCustomFoldHighlighter& h, const TFoldCase& c) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(c.Lines.size(), c.Nodes.size());
    ASSERT_EQ(c.Lines.size(), c.EndLevels.size());
    TVorEditStringList lines;
    for (const std::string& t : c.Lines) lines.Add(t);
    h.AttachToLines(&lines);
    h.SetCurrentLines(&lines);
    h.ScanRanges();
    for (size_t i = 0; i < c.Lines.size(); ++i) {
        const auto line = static_cast<int32_t>(i);
        EXPECT_EQ(DescribeFoldNodes(h, line), c.Nodes[i]) << "line " << i;
        // The base reports level 0 at the last line, whatever stays open.
        if (i + 1 < c.Lines.size()) {
            EXPECT_EQ(h.FoldBlockEndLevel(line), c.EndLevels[i]) << "line " << i;
        }
    }
    h.DetachFromLines(&lines);
}

}  // namespace vor::test
