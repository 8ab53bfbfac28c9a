#pragma once
// Highlight-all: every occurrence of a term, coloured around the view.
//
// TVorEditMarkupHighlightAllBase keeps its match list in step with the text
// and the view. It never searches the whole text: only a window from a few
// lines above the top row to the first match below the last row, which
// follows scrolling; after an edit only the changed lines (widened by the
// lines a match can span) are searched again, and far-away matches are
// dropped once the list grows large. TVorEditMarkupHighlightAll supplies
// the term, its option bits and a search engine; the caret markup takes its
// term from the word at the caret or the selection after a wait.

#include <cstdint>
#include <memory>
#include <string>

#include "base/int_helpers.h"
#include "display/markup/markup_highlight_matches.h"
#include "display/markup/markup_search_provider.h"
#include "platform/timer.h"

namespace vor {

class TVorCustomHighlighter;
class TVorEditSelection;
class TVorEditStrings;

class TVorEditMarkupHighlightAllBase : public TVorEditMarkupHighlightMatches {
public:
    static constexpr int32_t kToTheEnd = 2147483647;

    explicit TVorEditMarkupHighlightAllBase(TVorEditBase* edit = nullptr);
    ~TVorEditMarkupHighlightAllBase() override;

    // ---- what a concrete markup supplies
    virtual bool HasSearchData() = 0;
    // Lines a match can span; 0 = unknown.
    virtual int32_t SearchStringMaxLines() = 0;
    virtual void FindInitialize() = 0;
    // Searches from start to end, inserting every match at `index` (which
    // moves on). With stopAfterLine >= 0 it stops after the first match that
    // starts below that line. Returns where searching stopped. Backwards it
    // looks for one match only.
    virtual TPoint FindMatches(TPoint start, TPoint end, int32_t& index, int32_t stopAfterLine = -1,
                               bool backwards = false) = 0;

    // Brings the list up to date for the current view (see the class note).
    void ValidateMatches(bool skipPaint);
    // The lines first..last must be searched again.
    void InvalidateMatches(int32_t firstLine, int32_t lastLine, bool skipPaint);
    // Forgets every match and searches anew.
    void ResetMatches(bool skipPaint);
    // Repaints the lines of matches first..last (-1: all), run by run.
    void SendLineInvalidation(int32_t firstIndex = -1, int32_t lastIndex = -1);
    bool HasVisibleMatch();
    int32_t MatchCount() { return Matches().Count(); }
    bool HideSingleMatch() const { return hideSingleMatch_; }
    void SetHideSingleMatch(bool value);

    TPoint SearchedStart() const { return searchedStart_; }
    TPoint SearchedEnd() const { return searchedEnd_; }
    int32_t FirstInvalidLine() const { return firstInvalidLine_; }
    int32_t LastInvalidLine() const { return lastInvalidLine_; }
    bool NeedValidate() const { return needValidate_; }

    void SetLines(TVorEditStrings* lines) override;
    void DoEnabledChanged(TVorObject* sender) override;
    void DoTopLineChanged(int32_t oldTopLine) override;
    void DoLinesInWindoChanged(int32_t oldLinesInWindow) override;
    void DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    void DoVisibleChanged(bool visible) override;
    void DecPaintLock() override;
    bool HasDisplayAbleMatches() override;
    std::string ClassName() const override { return "TVorEditMarkupHighlightAllBase"; }

protected:
    // Extra lines around the view a match may reach into.
    int32_t ExtraLines();
    // The text line on the row below the last full row.
    int32_t LastVisibleLine();
    int32_t LineCount();
    // The point just after the text of a line (lines past the end are empty).
    TPoint LineEndPoint(int32_t line);
    bool InInvalidRange(TPoint p) const;
    void ClearInvalidRange() { firstInvalidLine_ = lastInvalidLine_ = 0; }
    // Repaints matches found from index `first` on (count `found`) unless
    // painting is skipped; a lone match is held back while single matches
    // are hidden.
    void RepaintFound(int32_t first, int32_t found, bool skipPaint);
    void SearchFromScratch(bool newStart, bool skipPaint);
    // Picks SearchedStart for the view (the list is searched above it for a
    // term of unknown span); returns whether a match was inserted at 0.
    bool ChooseNewStart();
    void SingleMatchCompletion(bool skipPaint);

private:
    void ViewMappingChanged(TVorEditStrings* sender, int32_t index, int32_t count);

    // The steps of ValidateMatches, in order. Those answering false have
    // finished the validation themselves.
    struct ValidationPass;
    // A large list drops what lies far away from the view.
    void DropFarMatches(const ValidationPass& v);
    // The matches of the invalid lines go; the pass learns where they were.
    void DropInvalidMatches(ValidationPass& v);
    // The searched range without the invalid lines.
    void KeepSearchedRange(ValidationPass& v);
    // False when too little of the range is left or the view jumped away.
    bool KeptRangeUsable(const ValidationPass& v) const;
    // The lines around the invalid ones that need a new search; false when
    // too little of the range is left around them.
    bool PlaceGap(ValidationPass& v);
    // The searched range must reach a little above the top row.
    bool ExtendUpwards(ValidationPass& v);
    void SearchAboveStart(ValidationPass& v, TPoint from, int32_t index);
    bool SearchGap(const ValidationPass& v);
    // To the first match below the last row.
    void ExtendDownwards(const ValidationPass& v);

    bool needValidate_ = false;
    bool needValidatePaint_ = false;
    bool markupEnabled_ = false;
    TPoint searchedStart_{-1, -1};
    TPoint searchedEnd_{-1, -1};
    int32_t firstInvalidLine_ = 1;
    int32_t lastInvalidLine_ = kToTheEnd;
    bool hideSingleMatch_ = false;
    // A lone match found while single matches are hidden: painted with the
    // next matches found in the same validation.
    int32_t heldLine1_ = -1;
    int32_t heldLine2_ = -1;
    TVorEditStrings* registeredLines_ = nullptr;
};

class TVorEditMarkupHighlightAll : public TVorEditMarkupHighlightAllBase {
public:
    // search: the engine (owned); without one nothing is ever found.
    explicit TVorEditMarkupHighlightAll(TVorEditBase* edit = nullptr,
                                        std::unique_ptr<TVorMarkupSearchProvider> search = nullptr);
    ~TVorEditMarkupHighlightAll() override;

    TVorMarkupSearchProvider* Search() const { return search_.get(); }
    void SetSearchProvider(std::unique_ptr<TVorMarkupSearchProvider> search);
    const std::string& SearchString() const { return searchString_; }
    void SetSearchString(const std::string& value);
    uint32_t SearchOptions() const { return searchOptions_; }
    void SetSearchOptions(uint32_t value);

    bool HasSearchData() override;
    int32_t SearchStringMaxLines() override;
    void FindInitialize() override;
    TPoint FindMatches(TPoint start, TPoint end, int32_t& index, int32_t stopAfterLine = -1,
                       bool backwards = false) override;
    std::string ClassName() const override { return "TVorEditMarkupHighlightAll"; }

protected:
    virtual void DoSearchStringChanged();
    virtual void DoSearchOptionsChanged();

private:
    std::unique_ptr<TVorMarkupSearchProvider> search_;
    uint32_t searchOptions_ = 0;
    std::string searchString_;
    int32_t searchStringLines_ = -1;
};

class TVorEditMarkupHighlightAllCaret : public TVorEditMarkupHighlightAll {
public:
    // timers: makes the wait timer (Qt timers by default).
    explicit TVorEditMarkupHighlightAllCaret(TVorEditBase* edit = nullptr,
                                             std::unique_ptr<TVorMarkupSearchProvider> search = nullptr,
                                             const TVorTimerFactory& timers = QtTimerFactory());
    ~TVorEditMarkupHighlightAllCaret() override;

    TVorTimer& Timer() { return *timer_; }
    bool Trim() const { return trim_; }
    void SetTrim(bool value);
    int32_t WaitTime() const { return waitTime_; }
    void SetWaitTime(int32_t value);
    bool FullWord() const { return fullWord_; }
    void SetFullWord(bool value);
    int32_t FullWordMaxLen() const { return fullWordMaxLen_; }
    void SetFullWordMaxLen(int32_t value) { fullWordMaxLen_ = value; }
    bool IgnoreKeywords() const { return ignoreKeywords_; }
    void SetIgnoreKeywords(bool value) { ignoreKeywords_ = value; }
    TVorEditSelection* Selection() const { return selection_; }
    void SetSelection(TVorEditSelection* value);
    TVorCustomHighlighter* Highlighter() const { return highlighter_; }
    void SetHighlighter(TVorCustomHighlighter* value);
    const std::string& ToggledWord() const { return toggledWord_; }
    TPoint LowBound() const { return lowBound_; }
    TPoint HighBound() const { return highBound_; }

    // After caret, selection or text changes: follows the term at once where
    // the highlighted word just grows or shrinks, else clears it and waits.
    void UpdateCaretTerm();
    // The timer's work: highlights the current term.
    void CheckCurrentTerm();
    void RestartTimer();
    // The term at the caret: the fixed word, the selection or the word.
    std::string GetCurrentText();
    uint32_t GetCurrentOption();
    // Fixes the current term (or releases the fixed one).
    void ToggleCurrentWord();

    void DoCaretChanged(TVorObject* sender) override;
    void DoTextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) override;
    void DoMarkupChanged(TVorSelectedColor* markup) override;
    void DecPaintLock() override;
    std::string ClassName() const override { return "TVorEditMarkupHighlightAllCaret"; }

protected:
    bool HandlesCaretChanges() const override { return true; }
    void DoSearchStringChanged() override;
    void DoSearchOptionsChanged() override;

private:
    void SelectionChanged(TVorObject* sender);
    bool HasWindow() const;

    std::unique_ptr<TVorTimer> timer_;
    bool trim_ = true;
    int32_t waitTime_ = 1500;
    bool fullWord_ = false;
    int32_t fullWordMaxLen_ = 0;
    bool ignoreKeywords_ = false;
    TVorEditSelection* selection_ = nullptr;        // not owned
    TVorCustomHighlighter* highlighter_ = nullptr;  // not owned
    TPoint lowBound_{-1, -1};
    TPoint highBound_{-1, -1};
    TPoint oldLowBound_{-1, -1};
    TPoint oldHighBound_{-1, -1};
    std::string toggledWord_;
    uint32_t toggledOptions_ = 0;
    bool stateChanged_ = false;
    bool waitForHandle_ = false;
};

}  // namespace vor
