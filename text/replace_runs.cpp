/*
 * Collects text replacements line by line in three flat arrays: a line entry names a range of
 * runs, and a run names a slice of one shared text buffer. BeginLine must come before AddRun,
 * which extends the newest line only, so the runs of a line stay contiguous. FitsLine and
 * LinesInOrder test the collected data without changing it, and EditReplaceRunsOneByOne plays one
 * line's runs back as single edits.
 */
#include "text/replace_runs.h"

#include <algorithm>

#include "base/int_helpers.h"
#include "base/range_error.h"
#include "text/edit_strings.h"

namespace vor {

void TVorReplaceRuns::BeginLine(int32_t lineNo) {
    // An entry without runs owns nothing in runs_, so dropping it leaves the other ranges valid.
    if (!lines_.empty() && lines_.back().runCount == 0) lines_.pop_back();
    lines_.push_back(TVorReplaceLine{lineNo, static_cast<uint32_t>(runs_.size()), 0});
}

void TVorReplaceRuns::AddRun(int32_t bytePos, int32_t length, std::string_view text) {
    if (lines_.empty()) throw ERangeError("Range check error: replace run without a line");
    uint32_t start = 0;
    // Only the directly preceding run is compared, even if it belongs to an earlier line; a
    // sequence a, b, a stores a twice.
    if (!runs_.empty() && TextOf(runs_.back()) == text) {
        start = runs_.back().textStart;
    } else {
        start = CheckedNarrow<uint32_t>(texts_.size());
        CheckedNarrow<uint32_t>(texts_.size() + text.size());
        texts_.append(text);
    }
    runs_.push_back(TVorReplaceRun{bytePos, length, start, static_cast<uint32_t>(text.size())});
    ++lines_.back().runCount;
}

// The dropped runs' text stays in texts_, since an earlier run may share it.
void TVorReplaceRuns::DropLastLine() {
    if (lines_.empty()) return;
    runs_.resize(lines_.back().firstRun);
    lines_.pop_back();
}

// The view points into texts_, so a later AddRun or Clear can invalidate it. The sum is taken in
// 64 bits so that it cannot wrap past the check.
std::string_view TVorReplaceRuns::TextOf(const TVorReplaceRun& run) const {
    if (static_cast<uint64_t>(run.textStart) + run.textLength > texts_.size())
        throw ERangeError("Range check error: replace run text");
    return std::string_view(texts_).substr(run.textStart, run.textLength);
}

void TVorReplaceRuns::Clear() {
    lines_.clear();
    runs_.clear();
    texts_.clear();
}

void TVorReplaceRuns::Reserve(size_t lines, size_t runs, size_t textBytes) {
    lines_.reserve(lines);
    runs_.reserve(runs);
    texts_.reserve(textBytes);
}

void TVorReplaceRuns::ShrinkToFit() {
    if (!lines_.empty() && lines_.back().runCount == 0) lines_.pop_back();
    lines_.shrink_to_fit();
    runs_.shrink_to_fit();
    texts_.shrink_to_fit();
}

// Replacing 3 bytes by 5 and then 4 by none gives 2 - 4 = -2. A range reaching past runs_ is cut
// off, where FitsLine rejects it.
int64_t TVorReplaceRuns::LengthChange(const TVorReplaceLine& line) const {
    int64_t change = 0;
    const size_t end = std::min<size_t>(static_cast<size_t>(line.firstRun) + line.runCount, runs_.size());
    for (size_t i = line.firstRun; i < end; ++i)
        change += static_cast<int64_t>(runs_[i].textLength) - runs_[i].length;
    return change;
}

bool TVorReplaceRuns::FitsLine(const TVorReplaceLine& line, int64_t lineLength) const {
    if (static_cast<uint64_t>(line.firstRun) + line.runCount > runs_.size()) return false;
    int64_t length = lineLength;
    for (uint32_t i = line.firstRun; i < line.firstRun + line.runCount; ++i) {
        const TVorReplaceRun& run = runs_[i];
        if (run.bytePos < 1 || run.length < 0) return false;
        // With 5 bytes, a run at column 5 of length 1 just fits (4 + 1); if its text has 3 bytes,
        // the next run is measured against 7.
        if (static_cast<int64_t>(run.bytePos) - 1 + run.length > length) return false;
        // Must precede TextOf, which would throw instead of giving false.
        if (static_cast<uint64_t>(run.textStart) + run.textLength > texts_.size()) return false;
        if (TextOf(run).find_first_of("\r\n") != std::string_view::npos) return false;
        length += static_cast<int64_t>(run.textLength) - run.length;
        if (length > INT32_MAX) return false;
    }
    return true;
}

// The first pair sets the direction: 3, 5, 4 fails at 4. An empty list passes.
bool TVorReplaceRuns::LinesInOrder() const {
    int direction = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].runCount == 0) return false;
        if (i == 0) continue;
        const int step = lines_[i].lineNo > lines_[i - 1].lineNo ? 1 : lines_[i].lineNo < lines_[i - 1].lineNo ? -1 : 0;
        if (step == 0 || (direction != 0 && step != direction)) return false;
        direction = step;
    }
    return true;
}

void EditReplaceRunsOneByOne(TVorEditStrings& lines, const TVorReplaceRuns& runs, int32_t lineIndexInRuns) {
    const TVorReplaceLine& line = runs.Lines().at(static_cast<size_t>(lineIndexInRuns));
    for (uint32_t i = line.firstRun; i < line.firstRun + line.runCount; ++i) {
        const TVorReplaceRun& run = runs.Runs().at(i);
        const std::string text(runs.TextOf(run));
        if (text.empty())
            lines.EditDelete(run.bytePos, line.lineNo, run.length);
        else
            lines.EditReplace(run.bytePos, line.lineNo, run.length, text);
    }
}

}  // namespace vor
