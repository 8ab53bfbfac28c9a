#pragma once
// The trailing-space trimmer: the view layer directly above the line store.
// While it is enabled, blanks (space and tab) at the end of lines that are
// edited through the views do not reach the line store; the trimmer holds
// them as the line's kept spaces and shows them to every layer above as part
// of the line, so the user sees them and can type after them. When the caret
// leaves the line they are dropped, with an undo item that brings them back.
//
// While the editor holds its paint lock (Lock/UnLock, nesting), the kept
// spaces of every line edited during the lock live in a sorted lock store and
// are dropped together when the lock ends, except those of the caret's line.
//
// The line store, and so the whole text read for saving, never holds kept
// spaces. String-list operations through the trimmer record no undo.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/caret_link.h"
#include "text/display_view.h"
#include "text/edit_strings_linked.h"
#include "text/replace_runs.h"
#include "text/trim_space_store.h"

namespace vor {

class TVorEditStringTrimmingList;

// The trimmer's link in the chain of display views, directly above the line
// store's: it adds the kept spaces to each line's byte length and, without a
// highlighter, delivers a line that has kept spaces as one plain token.
class TVorDisplayTrim : public TVorDisplayViewEx {
public:
    explicit TVorDisplayTrim(TVorEditStringTrimmingList* trimmer) : trimmer_(trimmer) {}

    void SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                  int32_t& lineByteLen) override;
    void FinishHighlighterTokens() override;
    bool GetNextHighlighterToken(TVorViewToken& token) override;

private:
    TVorEditStringTrimmingList* trimmer_;  // not owned; owns this view
    std::string tokenText_;
    bool atLineStart_ = false;
};

class TVorEditStringTrimmingList : public TVorEditStringsLinked {
public:
    static constexpr TVorLinkedGroups kGroups{lgEdit};
    TVorLinkedGroups OwnGroups() const override { return kGroups; }

    // The caret is not owned; it may be destroyed first (the trimmer then
    // follows nothing).
    explicit TVorEditStringTrimmingList(TVorCaretLink* caret);
    ~TVorEditStringTrimmingList() override;

    // Switching drops every kept space without notification or undo item;
    // the lock count is kept (the editor may switch inside its paint lock).
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    void Lock();
    // An UnLock without a Lock is ignored.
    void UnLock();
    void ForceTrim();
    int32_t LockCount() const { return lockCount_; }
    int32_t FollowedLine() const { return followedLine_; }
    const TVorEditTrimSpaceList& LockStore() const { return lockStore_; }

    // The kept spaces of line `index` (0-based).
    std::string Spaces(int32_t index);
    // The byte length of the layer below's text of a 0-based line (0 outside
    // the lines).
    int32_t StoredLength(int32_t index) const;

    // Kept-space primitives (1-based line logY; logX a position inside the
    // kept spaces). Each records one item in the current undo list.
    void EditInsertTrim(int32_t logX, int32_t logY, const std::string& text);
    std::string EditDeleteTrim(int32_t logX, int32_t logY, int32_t byteLen);
    void EditMoveToTrim(int32_t logY, int32_t count);
    void EditMoveFromTrim(int32_t logY, int32_t count);

    // Handlers.
    void DoCaretChanged(TVorObject* sender);
    void LineCountChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void LineChanged(TVorEditStrings* sender, int32_t index, int32_t count);
    void ListCleared(TVorObject* sender);

    void SetManager(TVorTextViewsManager* manager) override;

    // TVorStrings
    std::string GetString(int32_t index) const override;
    void PutString(int32_t index, const std::string& text) override;
    int32_t Add(const std::string& text) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void AddStrings(const TVorStrings& list) override;
    void Clear() override;

    // TVorEditStringsBase / TVorEditStrings
    const char* GetPChar(int32_t lineIndex, int32_t& len) override;
    std::string GetExpandedString(int32_t lineIndex) override;
    int32_t GetLengthOfLongestLine() override;
    int64_t GetViewChangeStamp() override;
    TVorDisplayView* GetDisplayView() override;
    void DeleteLines(int32_t lineIndex, int32_t numLines) override;
    void InsertLines(int32_t lineIndex, int32_t numLines) override;
    void InsertStrings(int32_t lineIndex, const TVorStrings& newStrings) override;

    void EditInsert(int32_t logX, int32_t logY, const std::string& text) override;
    std::string EditDelete(int32_t logX, int32_t logY, int32_t byteLen) override;
    std::string EditReplace(int32_t logX, int32_t logY, int32_t byteLen, const std::string& text) override;
    // Lines whose runs all lie in front of the kept spaces and leave the
    // stored end as EditReplace's direct way does go down together; any
    // other line takes EditReplace (EditDelete) run by run.
    void EditReplaceRuns(const TVorReplaceRuns& runs) override;
    void EditLineBreak(int32_t logX, int32_t logY) override;
    void EditLineJoin(int32_t logY, const std::string& fillText) override;
    void EditLinesInsert(int32_t logY, int32_t numLines, const std::string& text) override;
    void EditLinesDelete(int32_t logY, int32_t numLines) override;
    void EditLinesInsertTexts(int32_t logY, const std::vector<std::string_view>& texts) override;
    void EditLinesDeleteTexts(int32_t logY, int32_t numLines) override;
    // Texts that end in blanks take the line-by-line way (their blanks
    // become kept spaces); the others go down in one step, the kept spaces
    // of the lines made text first.
    void EditReplaceLines(int32_t logY, TVorLineTexts&& texts) override;
    void EditUndo(TVorEditUndoItem* item) override;
    void EditRedo(TVorEditUndoItem* item) override;

private:
    void CaretFreed(TVorObject* sender);
    void SyncFollowedLine();
    void StoreSpacesForLine(int32_t index, const std::string& spaces, const std::string& lineText);
    // S without its trailing blanks; the blanks become the kept spaces of
    // line `index` when `keep` (a write of an existing line), else they are
    // dropped (a new line).
    std::string TrimLine(const std::string& s, int32_t index, bool keep);
    void ForgetSpaces(int32_t linePos, const std::string& spaces);
    void TrimAfterLock();
    void DoLinesChanged(int32_t index, int32_t count);
    void UpdateLineText(int32_t logY);
    // The layer below's text of a 0-based line (empty outside the lines).
    std::string StoredText(int32_t index) const;
    bool StoredTextEquals(int32_t index, const std::string& text) const;
    void IncViewChangeStamp() { ++viewChangeStamp_; }
    void CheckEditLine(int32_t logX, int32_t logY);
    // Steps of the trimming paths.
    std::string DeleteVisible(int32_t logX, int32_t logY, int32_t byteLen);
    void InsertVisible(int32_t& logX, int32_t logY, std::string text);
    void TrimStoredEnd(int32_t logY);
    // Whether every run of the line takes the direct way of EditReplace (EditDelete).
    bool RunsTakeDirectWay(const TVorReplaceRuns& runs, const TVorReplaceLine& line);
    // Kept spaces of lines logY .. logY + numLines - 1 become text.
    void MoveTrimIntoLines(int32_t logY, int32_t numLines);

    TVorCaretLink* caret_;  // not owned
    bool trimming_ = false;
    std::string spaces_;    // kept spaces of the followed line
    std::string lineText_;  // the followed line's stored text they belong to
    int32_t followedLine_ = -1;
    bool enabled_ = false;
    int32_t lockCount_ = 0;
    TVorEditTrimSpaceList lockStore_;
    std::string pcharBuffer_;
    int64_t viewChangeStamp_ = 0;
    std::unique_ptr<TVorDisplayTrim> displayView_;
};

static_assert(LinkedGroupsOverriddenBy<TVorEditStringTrimmingList>() == TVorEditStringTrimmingList::kGroups);

// Whether the byte is a blank (space or tab).
constexpr bool IsTrimBlank(char c) { return c == ' ' || c == '\t'; }
// The 1-based position of the last byte that is not a blank; 0 when none.
int32_t LastNoneSpacePos(std::string_view text);

}  // namespace vor
