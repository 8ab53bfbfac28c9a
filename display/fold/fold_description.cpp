// Describing the folds of a range as binary fold records, and folding the
// described blocks again where the text was inserted (copy, cut, paste,
// drag and drop keep their folds).

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/debug_log.h"

#include "display/fold/fold_export.h"
#include "display/fold/folded_view.h"
#include "highlight/fold_highlighter.h"

namespace vor {

namespace {

constexpr int32_t kRecordFields = 8;
constexpr size_t kRecordBytes = kRecordFields * 4;

void AppendInt32(std::string& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

int32_t ReadInt32(const unsigned char* p) {
    const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(v);
}

// Sums of untrusted record fields, kept inside Int32 (a value outside can
// match nothing in the text).
bool AddChecked(int64_t a, int64_t b, int32_t& out) {
    const int64_t s = a + b;
    if (s < INT32_MIN || s > INT32_MAX) return false;
    out = static_cast<int32_t>(s);
    return true;
}

}  // namespace

std::string TVorEditFoldedView::GetFoldDescription(int32_t startIndex, int32_t startColumn, int32_t endIndex,
                                                   int32_t endColumn, bool asText) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr) return std::string();
    if (endIndex < 0) endIndex = 0x7FFFFFFF;
    if (endColumn < 0) endColumn = 0x7FFFFFFF;
    TVorTextFoldAVLNodeNestedIterator it(foldTree_->FoldAtTextLine(startIndex + 1, true));
    TVorFoldNodeInfoHelper helper(h);
    TVorTextFoldAVLNode f = it.Current();
    if (startColumn > 1) {
        // A fold whose keyword starts before the range's first byte is left
        // out; one whose keyword starts at that byte is copied whole.
        while (f.Node != nullptr && f.StartLine == startIndex + 2) {
            const TVorFoldNode open = helper.OpenNodeOfFold(f);
            if (!helper.IsValid() || open.StartX >= startColumn - 1) break;
            f = it.Next();
        }
    }
    if (f.Node == nullptr) return std::string();
    if (asText) return DescribeAsText(it, helper, startIndex, endIndex);
    int32_t columnOffset = startColumn - 1;
    std::string out;
    for (; f.Node != nullptr && static_cast<int64_t>(f.StartLine) - 2 <= endIndex; f = it.Next()) {
        if (f.StartLine > startIndex + 2) columnOffset = 0;
        // A fold whose header lies before the range is not part of it.
        if (f.HeaderLine() - 1 < startIndex) continue;
        const TVorFoldNode close = helper.CloseNodeOfFold(f);
        if (!helper.IsValid() || close.Line > endIndex || (close.Line == endIndex && close.EndX > endColumn))
            continue;
        const TVorFoldNode open = helper.OpenNodeOfFold(f);
        if (!helper.IsValid()) continue;
        AppendInt32(out, open.Line - startIndex);
        AppendInt32(out, open.StartX - columnOffset);
        AppendInt32(out, open.EndX - columnOffset);
        AppendInt32(out, close.Line - startIndex);
        AppendInt32(out, close.StartX);
        AppendInt32(out, close.EndX);
        AppendInt32(out, static_cast<int32_t>(open.BlockType));
        AppendInt32(out, f.OwnLineCount());
    }
    return out;
}

void TVorEditFoldedView::ApplyFoldDescription(int32_t startIndex, int32_t startColumn, int32_t /*endIndex*/,
                                              int32_t /*endColumn*/, const char* data, size_t length,
                                              bool isText) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr || data == nullptr || length == 0) return;
    if (isText) {
        ApplyTextDescription(startIndex, data, length);
        return;
    }
    TVorFoldNodeInfoHelper helper(h);
    int32_t columnOffset = startColumn > 0 ? startColumn - 1 : startColumn;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (size_t pos = 0; pos + kRecordBytes <= length; pos += kRecordBytes) {
        std::array<int32_t, kRecordFields> r{};
        for (int32_t k = 0; k < kRecordFields; ++k) r[static_cast<size_t>(k)] = ReadInt32(bytes + pos + 4 * k);
        if (r[0] > 0) columnOffset = 0;
        int32_t index = 0, keyStart = 0, keyEnd = 0;
        if (r[0] < 0 || !AddChecked(startIndex, r[0], index) || !AddChecked(r[1], columnOffset, keyStart) ||
            !AddChecked(r[2], columnOffset, keyEnd))
            continue;
        if (index >= Lower().GetCount()) continue;
        const TVorFoldNode open = helper.OpenNodeAtColumn(index, keyStart);
        if (!helper.IsValid() || open.StartX != keyStart || open.EndX != keyEnd) continue;
        const int32_t c = provider_->FoldInfoAt(index, open.Index, false, true).LineCount;
        const bool fold = open.Actions.Contains(fnaFold) && r[7] == c;
        const bool hide = open.Actions.Contains(fnaHide) && static_cast<int64_t>(r[7]) == static_cast<int64_t>(c) + 1;
        if (!fold && !hide) continue;
        const TVorFoldNode close = helper.CloseNodeOfCurrent();
        if (!helper.IsValid() || close.StartX != r[4] || close.EndX != r[5]) continue;
        FoldLine(index, open.Index, 1, false, hide ? 0 : 1);
    }
}

// ---------------------------------------------------------------- text form

std::string TVorEditFoldedView::DescribeAsText(TVorTextFoldAVLNodeNestedIterator& it,
                                               TVorFoldNodeInfoHelper& helper, int32_t startIndex,
                                               int32_t endIndex) {
    // The highlighter's folds of the range, in the order of their nodes. The
    // tree yields them by first hidden line, and a hide's first hidden line
    // is its header line while a fold's is the line after it: a fold and a
    // hide on one header line would come in the wrong order.
    std::vector<TVorTextFoldAVLNode> folds;
    for (TVorTextFoldAVLNode f = it.Current(); f.Node != nullptr && static_cast<int64_t>(f.StartLine) - 2 <= endIndex;
         f = it.Next())
        if (f.Node->Origin() == foHighlighter && f.HeaderLine() - 1 >= startIndex) folds.push_back(f);
    if (folds.empty()) return std::string();
    std::stable_sort(folds.begin(), folds.end(), [](const TVorTextFoldAVLNode& a, const TVorTextFoldAVLNode& b) {
        return a.HeaderLine() != b.HeaderLine() ? a.HeaderLine() < b.HeaderLine() : a.IndexInLine() < b.IndexInLine();
    });
    std::vector<std::unique_ptr<TVorEditFoldExportCoder>> sections;
    auto sectionOf = [&](const TVorFoldNode& node, bool create) -> TVorEditFoldExportCoder* {
        const auto type = static_cast<int32_t>(node.BlockType);
        for (auto& c : sections)
            if (c->FoldType() == type) return c.get();
        if (!create) return nullptr;
        sections.push_back(std::make_unique<TVorEditFoldExportCoder>(type));
        return sections.back().get();
    };
    auto usable = [](const TVorFoldNode& node) {
        return !node.Actions.Contains(fnaInvalid) && !node.Actions.Contains(fnaCollapsedByDefault);
    };
    TVorFoldNode cursor = helper.OpenNodeOfFold(folds.front());
    for (const TVorTextFoldAVLNode& f : folds) {
        const int32_t header = f.HeaderLine() - 1;
        // The nodes before this fold's node are open nodes.
        while (helper.IsValid() &&
               (cursor.Line < header || (cursor.Line == header && cursor.Index < f.IndexInLine()))) {
            if (usable(cursor))
                if (TVorEditFoldExportCoder* c = sectionOf(cursor, false); c != nullptr)
                    c->AddFoldNode(cursor.StartX, cursor.Line, 0, TVorEditFoldExportCoder::kOpen);
            cursor = helper.NextOpenNode();
        }
        if (helper.IsAtFold(f)) {
            if (usable(cursor))
                sectionOf(cursor, true)->AddFoldNode(cursor.StartX, cursor.Line, f.OwnLineCount(),
                                                    f.IsHide() ? TVorEditFoldExportCoder::kHidden
                                                               : TVorEditFoldExportCoder::kFolded);
            cursor = helper.NextOpenNode();
        } else if (!helper.IsValid()) {
            break;
        }
    }
    TVorEditFoldExportStream out;
    for (auto& c : sections) out.AppendText(c->CloseSection());
    if (out.Length() == 0) return std::string();
    out.AppendCheckChar();
    out.Compress();
    return out.Text();
}

void TVorEditFoldedView::ApplyTextDescription(int32_t /*startIndex*/, const char* data, size_t length) {
    TVorCustomFoldHighlighter* h = FoldHighlighter();
    if (h == nullptr) return;
    TVorEditFoldExportStream text(std::string(data, length));
    text.Expand();  // "fold format error" for a malformed text
    if (!text.CheckCharValid()) return;
    text.Rewind();
    // What the text can use: every section that folds something names at
    // least one foldable node of the lines, of a type that some node has. A
    // text of more sections than there are nodes is malformed from there on,
    // and a section of a type that no node has would never be asked.
    int64_t nodeCount = 0;
    std::unordered_set<int32_t> nodeTypes;
    {
        TVorFoldNodeInfoHelper counter(h);
        for (TVorFoldNode node = counter.FirstOpenNode(); counter.IsValid(); node = counter.NextOpenNode()) {
            if (node.Actions.Contains(fnaCollapsedByDefault)) continue;
            ++nodeCount;
            nodeTypes.insert(static_cast<int32_t>(node.BlockType));
        }
    }
    // The reader of each fold type: the last section of that type.
    struct TReader {
        std::unique_ptr<TVorEditFoldExportCoder> Coder;
        bool Removed = false;
    };
    std::unordered_map<int32_t, TReader> readers;
    for (int64_t sections = 0; !text.AtEnd() && sections < nodeCount; ++sections) {
        auto reader = std::make_unique<TVorEditFoldExportCoder>(text);
        if (!reader->IsReadValid()) break;
        const int32_t type = reader->FoldType();
        if (nodeTypes.count(type) != 0) readers[type] = TReader{std::move(reader), false};
    }
    if (readers.empty()) return;
    TVorFoldNodeInfoHelper helper(h);
    for (TVorFoldNode node = helper.FirstOpenNode(); helper.IsValid(); node = helper.NextOpenNode()) {
        if (node.Actions.Contains(fnaCollapsedByDefault)) continue;
        const auto type = static_cast<int32_t>(node.BlockType);
        const auto found = readers.find(type);
        if (found == readers.end() || found->second.Removed) continue;
        TVorEditFoldExportCoder& reader = *found->second.Coder;
        const int32_t lines = provider_->FoldInfoAt(node.Line, node.Index, false, true).LineCount;
        const int32_t r = reader.ReadFoldNode(node.StartX, node.Line, lines);
        if (r == TVorEditFoldExportCoder::kFolded || r == TVorEditFoldExportCoder::kHidden) {
            FoldLine(node.Line, node.Index, 1, false, r == TVorEditFoldExportCoder::kHidden ? 0 : 1);
            h = FoldHighlighter();
        } else if (r == TVorEditFoldExportCoder::kUnusable) {
            found->second.Removed = true;
            found->second.Coder.reset();
            VorDebugLn("FoldState loading removed data for foldtype: " + std::to_string(type));
        }
    }
}

}  // namespace vor
