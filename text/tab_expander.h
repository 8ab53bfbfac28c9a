#pragma once
// The tab expander: the view layer that gives every tab the cells up to the
// next tab stop. It lies above the double-width and right-to-left layers, so
// it sees the final width of every other character before it places the
// stops. It also answers GetLengthOfLongestLine in screen cells; to keep
// that cheap it stores each line's width and whether the line holds a tab in
// a per-line storage attached to the line store, and remembers the longest
// line and the range of lines whose widths may have changed since.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "text/edit_storage_mem.h"
#include "text/edit_strings_linked.h"

namespace vor {

// One signed 32-bit value per line and a reference count (1 at creation).
//
// The value is kept in as few bytes as the widths stored so far need: one
// byte per line while every known line is at most 127 cells wide, two up to
// 32767, four beyond (the block is widened once for each step). In a record
// of n bits the top bit tells a line without a tab, the other bits hold the
// width; a line with a tab is never 0 cells wide, so 0 is "unknown".
class TVorEditStringLineLenData : public TVorManagedStorageMem {
public:
    static constexpr int32_t kUnknownLength = 0x7FFFFFFF;
    TVorEditStringLineLenData() : TVorManagedStorageMem(1) {}
    // The line's stored value (index 0 .. Count() - 1, else ERangeError).
    virtual int32_t LineValue(int32_t index) const;
    int32_t RefCount() const { return refCount_; }
    void AddRef() { ++refCount_; }
    // Lowers the count; answers whether it reached 0.
    bool Release() { return --refCount_ <= 0; }

protected:
    // Stores the value of a line (0 .. Count() - 1, else ERangeError).
    void SetLineValue(int32_t index, int32_t value);

private:
    int32_t refCount_ = 1;
};

// How many lines have each width: a table for the widths below 2^16, as long
// as the widest of them, and a map for the rare wider ones, so that the
// widest line is known without walking the lines and the counts stay small
// whatever the file's size.
class TVorLineWidthCounts {
public:
    void Add(int32_t width);
    // The width must have been added (else ERangeError).
    void Remove(int32_t width);
    // The largest width of a counted line; 0 when none is counted.
    int32_t Widest() const;
    int64_t Lines() const { return lines_; }
    void Clear();

private:
    static constexpr int32_t kTableWidths = 1 << 16;
    std::vector<int32_t> table_;
    std::map<int32_t, int32_t> wide_;
    // No width of the table above it has a line (lowered when asked).
    mutable int32_t top_ = 0;
    int64_t lines_ = 0;
};

// Interprets the value: 0 unknown; above 0 the line holds a tab and the value
// is its width; below 0 no tab and the width is the value + 2^31.
//
// It also counts the known lines per width, over every change of a row
// (values set, rows moved over others, rows dropped), so that the widest
// known line is at hand after any edit. Rows past the count are kept zero
// for that: a row that leaves is cleared at once.
class TVorEditStringTabData final : public TVorEditStringLineLenData {
public:
    // kUnknownLength for an unknown line.
    int32_t LineLength(int32_t index) const;
    bool LineHasTab(int32_t index) const;
    bool IsKnown(int32_t index) const { return LineValue(index) != 0; }
    void SetUnknown(int32_t index) { Store(index, 0); }
    // Widths above 0x7FFFFFFF are cut to it.
    void SetLine(int32_t index, int64_t width, bool hasTab);

    // The widest known line's width (0 when no line is known) and how many
    // lines are known.
    int32_t WidestKnownLength() const { return widths_.Widest(); }
    int64_t KnownCount() const { return widths_.Lines(); }
    // Rows that became unknown lie in first .. last of this range (both -1
    // when none did since ForgetUnknownRows); it follows moved rows. Hooks
    // held back during an edit may reach rows the layer's own range does
    // not cover: this range covers them.
    int32_t FirstUnknownRow() const { return firstUnknownRow_; }
    int32_t LastUnknownRow() const { return lastUnknownRow_; }
    void ForgetUnknownRows() { firstUnknownRow_ = lastUnknownRow_ = -1; }

    // The store calls these at once, before any notification: inserted rows
    // would otherwise keep whatever the block held there.
    void InsertedLines(int32_t index, int32_t count) override;
    void LineTextChanged(int32_t index, int32_t count) override;
    // Both hooks make each line of a run unknown, as they do line by line.
    bool TakesAppendedRuns() const override { return true; }

    void SetCount(int32_t newCount) override;
    void Move(int32_t from, int32_t to, int32_t count) override;

private:
    void Store(int32_t index, int32_t value);
    // Takes a stored value out of the counts (0, unknown, is not counted).
    void Uncount(int32_t value);
    void SetUnknownRange(int32_t index, int32_t count);

    TVorLineWidthCounts widths_;
    int32_t firstUnknownRow_ = -1;
    int32_t lastUnknownRow_ = -1;
};

class TVorEditStringTabExpanderBase;
// The class argument of the virtual constructor.
using TVorEditStringTabExpanderClass = std::unique_ptr<TVorEditStringTabExpanderBase> (*)();

class TVorEditStringTabExpanderBase : public TVorEditStringsLinked {
public:
    virtual int32_t GetTabWidth() const = 0;
    virtual void SetTabWidth(int32_t value) = 0;
    // Creates a layer of the given class.
    static std::unique_ptr<TVorEditStringTabExpanderBase> Create(TVorEditStringTabExpanderClass cls) {
        return cls();
    }
};

class TVorEditStringTabExpanderCommon : public TVorEditStringTabExpanderBase {
public:
    ~TVorEditStringTabExpanderCommon() override;

    void SetManager(TVorTextViewsManager* manager) override;
    void SetLowerLines(TVorEditStrings* lines) override;

    // Handlers: nrTextBufferChanged (sender: the buffer that was left),
    // nrLineCount, nrLineChange.
    virtual void AttachLineLenStorage(TVorObject* sender);
    virtual void LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    virtual void LineTextChanged(TVorEditStrings* sender, int32_t index, int32_t count);

    TVorEditStringTabData* TabData() const { return tabData_; }

protected:
    // Drops this layer's reference to the storage in the lower lines.
    void DetachLineLenStorage();

    TVorEditStringTabData* tabData_ = nullptr;  // kept by the line store

private:
    static void ReleaseStorageIn(TVorEditStrings& lines, const void* key);
};

// The longest line comes from the counts per width of the tab data: after an
// edit only the changed lines are measured, whether the longest line grew,
// shrank or went. Its index is what the last GetLengthOfLongestLine found;
// when that answer came from the counts alone, the index is looked up when
// asked (a walk; the editor needs only the width).
class TVorEditStringTabExpanderWithLongest : public TVorEditStringTabExpanderCommon {
public:
    static constexpr int32_t kNoLength = 0x7FFFFFFA;

    void LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count) override;
    void LineTextChanged(TVorEditStrings* sender, int32_t index, int32_t count) override;
    int32_t GetLengthOfLongestLine() override;

    // The widest line of startIndex..endIndex and its width in maxLen.
    virtual int32_t GetIndexOfLongestLine(int32_t startIndex, int32_t endIndex, int32_t& maxLen);
    virtual int32_t GetKnownLineLength(int32_t index);
    void SetLongestLineIndex(int32_t index) { longestLineIndex_ = index; }

    int32_t LongestLineIndex();
    int32_t FirstUnknownLine() const { return firstUnknownLine_; }
    int32_t LastUnknownLine() const { return lastUnknownLine_; }

protected:
    // Every line is unknown from now on (a new tab width, a new storage).
    void ForgetAllWidths();

    int32_t longestLineIndex_ = -1;
    int32_t firstUnknownLine_ = -1;
    int32_t lastUnknownLine_ = -1;

private:
    // The width the last answer gave while its line's index was left to be
    // looked up; -1 when there is none to look up (the lines changed since).
    int32_t unresolvedWidth_ = -1;
};

class TVorEditStringTabExpander : public TVorEditStringTabExpanderWithLongest {
public:
    static constexpr TVorLinkedGroups kGroups{lgWidths};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }

    TVorEditStringTabExpander();
    static std::unique_ptr<TVorEditStringTabExpanderBase> CreateInstance() {
        return std::make_unique<TVorEditStringTabExpander>();
    }

    int32_t GetTabWidth() const override { return tabWidth_; }
    // 1 to 127 (a width byte keeps 7 bits for cells); other values throw
    // ERangeError.
    void SetTabWidth(int32_t value) override;
    int32_t TabWidth() const { return tabWidth_; }

    void AttachLineLenStorage(TVorObject* sender) override;
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) override;
    // The question is about texts without a tab, which this layer leaves alone.
    bool PlainAsciiHasUnitWidths() override { return LowerPlainAsciiHasUnitWidths(); }
    int64_t GetViewChangeStamp() override;
    std::string GetExpandedString(int32_t lineIndex) override;
    int32_t GetIndexOfLongestLine(int32_t startIndex, int32_t endIndex, int32_t& maxLen) override;
    int32_t GetKnownLineLength(int32_t index) override;

    // What the last width computation found.
    bool LastLineHasTab() const { return lastLineHasTab_; }
    int64_t LastLineWidth() const { return lastLineWidth_; }

private:
    int32_t tabWidth_ = 8;
    bool lastLineHasTab_ = false;
    int64_t lastLineWidth_ = 0;
    int64_t viewChangeStamp_ = 0;
};

static_assert(LinkedGroupsOverriddenBy<TVorEditStringTabExpander>() == TVorEditStringTabExpander::kGroups);

}  // namespace vor
