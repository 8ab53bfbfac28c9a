#pragma once
// Replacements inside lines, made as one edit: what a replace-all without a
// prompt collects and hands to the line list at once, and what the undo item
// of such an edit keeps to take it back.
//
// The lines are taken in the order given, each once; a line's runs in their
// order. Each run replaces `length` bytes at byte column `bytePos` (from 1)
// by its text, in the coordinates the line has after the runs before it on
// the same line, exactly as the same replacements made one by one would
// address them. Run texts hold no line break.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

class TVorEditStrings;

struct TVorReplaceRun {
    int32_t bytePos;
    int32_t length;
    uint32_t textStart;  // into TVorReplaceRuns::Texts()
    uint32_t textLength;
};

struct TVorReplaceLine {
    int32_t lineNo;  // 1-based
    uint32_t firstRun;
    uint32_t runCount;
};

class TVorReplaceRuns {
public:
    // Starts the next line; its runs follow with AddRun. A line left without
    // a run is dropped by the next BeginLine or by Lines().
    void BeginLine(int32_t lineNo);
    // Appends a run to the line begun last. A text equal to the previous
    // run's text is kept once.
    void AddRun(int32_t bytePos, int32_t length, std::string_view text);
    // Drops the line begun last with its runs.
    void DropLastLine();

    const std::vector<TVorReplaceLine>& Lines() const { return lines_; }
    const std::vector<TVorReplaceRun>& Runs() const { return runs_; }
    const std::string& Texts() const { return texts_; }
    std::string_view TextOf(const TVorReplaceRun& run) const;
    bool Empty() const { return runs_.empty(); }
    int32_t LineCount() const { return static_cast<int32_t>(lines_.size()); }
    int32_t RunCount() const { return static_cast<int32_t>(runs_.size()); }
    void Clear();
    void Reserve(size_t lines, size_t runs, size_t textBytes);
    // Frees what the vectors hold beyond their size (for a kept undo item).
    void ShrinkToFit();

    // How many bytes the runs of line `line` (its entry in Lines()) add to
    // it (negative: take away).
    int64_t LengthChange(const TVorReplaceLine& line) const;
    // Whether the runs fit `lineLength` bytes of line `line` (its entry in
    // Lines()) and the texts: every run inside the line as the runs before
    // it left it, no text beyond Texts(), no line break in a text.
    bool FitsLine(const TVorReplaceLine& line, int64_t lineLength) const;
    // Whether the lines are strictly ascending or strictly descending (each
    // once) and every line has a run.
    bool LinesInOrder() const;

private:
    std::vector<TVorReplaceLine> lines_;
    std::vector<TVorReplaceRun> runs_;
    std::string texts_;
};

// The runs of line `lineIndexInRuns` (an index into runs.Lines()) made on
// `lines` one by one: EditReplace per run, EditDelete for an empty text.
void EditReplaceRunsOneByOne(TVorEditStrings& lines, const TVorReplaceRuns& runs, int32_t lineIndexInRuns);

}  // namespace vor
