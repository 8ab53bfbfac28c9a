#pragma once
// The base of every highlighter.
//
// A highlighter is shared by every editor that shows its language. It owns
// its attributes, tells the editors through change hooks that colours or
// folding changed, keeps one range list (per-line end states, see
// highlight/highlighter_range_list.h) in every line store it is attached to,
// and offers the token interface:
//
//   SetCurrentLines(store);        // the store to scan; call it first, always
//   StartAtLine(i);                // state of line i - 1 restored, first token current
//   while (!GetEol()) { GetTokenRef / GetTokenPos / GetTokenAttribute ...; Next(); }
//   GetRange();                    // the state at the end of line i
//
// Rescanning: the line store's edit hooks widen the range list's invalid
// span; ScanRanges rescans it at once, ScanRangesChunk in bounded steps for
// idle time. Both report the lines whose highlighting may have changed to the
// line store as nrHighlightChanged.
//
// Classes: each concrete highlighter describes its class with a
// TVorHighlighterClassInfo (language name, capabilities, factory), got from
// HighlighterClassInfoOf<T>() and returned by its GetClassInfo override; the
// address of that record is the class's identity. RegisterHighlighterClass
// puts it in the global list of highlighter classes.

#include <bitset>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/color.h"
#include "base/flag_set.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/highlighter_range_list.h"
#include "text/edit_strings.h"
#include "text/highlighter_token_source.h"

namespace vor {

class TVorCustomHighlighter;

// A set of byte values (word-break and identifier characters).
using TVorCharSet = std::bitset<256>;

// What a highlighter class offers.
enum class TVorHighlighterCapability : uint8_t {
    hcForeignSettings = 0,   // can import colour settings of another editor
    hcRegistrySettings = 1,  // attributes can be saved to a settings key
    hcFoldBlocks = 2,        // reports fold blocks (the fold column is shown)
};
using enum TVorHighlighterCapability;
using TVorHighlighterCapabilities = TFlagSet<TVorHighlighterCapability>;

// The shared kinds of attributes that GetDefaultAttribute answers for.
enum class TVorDefaultAttributeKind : uint8_t {
    dakComment = 0,
    dakIdentifier = 1,
    dakKeyword = 2,
    dakString = 3,
    dakWhitespace = 4,
    dakSymbol = 5,
    dakNumber = 6,
    dakDirective = 7,
    dakAssembler = 8,
    dakVariable = 9,
};
using enum TVorDefaultAttributeKind;

// Scanning without a current line store or range list.
class EVorHighlighterError : public std::logic_error {
public:
    explicit EVorHighlighterError(const std::string& message) : std::logic_error(message) {}
};

// A second attribute under a stored name already present (ignoring case):
// "String list does not allow duplicates".
class EVorStringListError : public std::runtime_error {
public:
    explicit EVorStringListError(const std::string& message) : std::runtime_error(message) {}
};

// One highlighter class: what the class functions of the language report,
// and how to make an instance. Records live for the whole program; the
// record's address identifies the class.
struct TVorHighlighterClassInfo {
    std::string LanguageName;
    TVorHighlighterCapabilities Capabilities;
    // Creates a highlighter of the class with the given owner; empty for an
    // abstract class.
    std::function<std::unique_ptr<TVorCustomHighlighter>(TVorObject* owner)> Create;
};

// The record of class T: T::GetLanguageName(), T::GetCapabilityFlags() and a
// factory calling T(owner) (none when T is abstract). One record per T.
template <class T>
const TVorHighlighterClassInfo& HighlighterClassInfoOf();

// The global list of registered highlighter classes.
class TVorHighlighterList {
public:
    int32_t Count() const { return static_cast<int32_t>(classes_.size()); }
    // Entry index (0 .. Count() - 1, else ERangeError).
    const TVorHighlighterClassInfo* operator[](int32_t index) const;
    // -1 when not in the list.
    int32_t IndexOf(const TVorHighlighterClassInfo* info) const;
    // Adds it unless it is there already (nullptr is ignored).
    void Add(const TVorHighlighterClassInfo* info);
    // The first class of that language name, ignoring case; nullptr if none.
    const TVorHighlighterClassInfo* FindByLanguageName(std::string_view name) const;
    void Clear() { classes_.clear(); }

private:
    std::vector<const TVorHighlighterClassInfo*> classes_;  // not owned
};

// The one list, created on first use.
TVorHighlighterList& HighlighterList();
// Adds the class to the global list unless it is there already.
void RegisterHighlighterClass(const TVorHighlighterClassInfo& info);

// The line stores in which a highlighter created a range list (not owned).
class TVorEditLinesList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TVorEditStrings* operator[](int32_t index) const;
    int32_t IndexOf(const TVorEditStrings* lines) const;
    void Add(TVorEditStrings* lines) { items_.push_back(lines); }
    // Removes the first entry of lines; absent lines are ignored.
    void Remove(const TVorEditStrings* lines);

private:
    std::vector<TVorEditStrings*> items_;
};

// How divider lines are drawn for a highlighter's nesting levels.
class TVorDividerDrawConfig : public TVorObject {
public:
    TVorDividerDrawConfig() = default;

    virtual TColor GetNestColor() const { return nestColor_; }
    virtual TColor GetTopColor() const { return topColor_; }
    // Setters store a differing value and then report through OnChange.
    virtual void SetNestColor(TColor value);
    virtual void SetTopColor(TColor value);
    // How many nesting levels get divider lines (default 0).
    virtual int32_t GetMaxDrawDepth() const { return maxDrawDepth_; }
    virtual void SetMaxDrawDepth(int32_t value);
    // Copies the depth and both colours, with one report when any differed.
    virtual void Assign(const TVorDividerDrawConfig& source);

    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }

private:
    void Changed();

    int32_t maxDrawDepth_ = 0;
    TColor topColor_ = clDefault;
    TColor nestColor_ = clDefault;
    TVorNotifyEvent onChange_;
};

class TVorCustomHighlighter : public TVorObject, public TVorHighlighterTokenSource {
public:
    // No scan limit for ScanFrom.
    static constexpr int32_t kNoScanLimit = std::numeric_limits<int32_t>::max();
    // Lines a ScanRangesChunk step scans after its first one.
    static constexpr int32_t kScanChunkLines = 2500;

    // owner: the component that holds the highlighter (not owned, may be
    // nullptr). capabilities: the class's GetCapabilityFlags(), passed in
    // because a constructor cannot ask the descendant.
    explicit TVorCustomHighlighter(TVorObject* owner, TVorHighlighterCapabilities capabilities = GetCapabilityFlags());
    // Tells the free-notification handlers first. Range lists still attached
    // to line stores are not freed: their owners detach first.
    ~TVorCustomHighlighter() override;

    // --- class functions ------------------------------------------------
    static std::string GetLanguageName() { return "<Unknown>"; }
    static TVorHighlighterCapabilities GetCapabilityFlags() { return {hcRegistrySettings}; }
    // The record of this object's class; descendants return
    // HighlighterClassInfoOf<TheirClass>().
    virtual const TVorHighlighterClassInfo& GetClassInfo() const;

    // --- component ------------------------------------------------------
    TVorObject* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Handlers called with this highlighter as sender when it is destroyed
    // (from the base destructor: descendants are gone by then, so a handler
    // uses the sender only to recognise it, e.g. to drop its pointer).
    void AddFreeNotification(const TVorNotifyEvent& handler) { freeNotifications_.Add(handler); }
    void RemoveFreeNotification(const TVorNotifyEvent& handler) { freeNotifications_.Remove(handler); }

    // --- attributes and change notification -----------------------------
    // Adds attr under its StoredName and takes ownership (attr is moved
    // from). A stored name that is already present (ignoring case) throws
    // EVorStringListError and leaves attr with the caller; nullptr throws
    // std::invalid_argument.
    TVorHighlighterAttributes* AddAttribute(std::unique_ptr<TVorHighlighterAttributes>&& attr);
    // Every attribute's OnChange := handler, then its SaveDefaultValues.
    void SetAttributesOnChange(const TVorNotifyEvent& handler);
    // A hook is held at most once; adding it again moves it to the end
    // (called first).
    void AddChangeHook(const TVorNotifyEvent& hook) { hooks_.Add(hook); }
    void RemoveChangeHook(const TVorNotifyEvent& hook) { hooks_.Remove(hook); }
    int32_t ChangeHookCount() const { return hooks_.Count(); }
    // Settings changed: calls the hooks (last added first) with this
    // highlighter as sender and clears AttributeChangeNeedScan; inside an
    // update only marks the change pending.
    void NotifyChange(TVorObject* sender);
    // The handler that attributes and fold configurations report to.
    TVorNotifyEvent NotifyChangeMethod();
    void BeginUpdate();
    // Ignored without an open update; the outermost end reports a pending
    // change.
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }

    // --- virtual operations (slot order) --------------------------------
    virtual std::string GetInstanceLanguageName() const;
    virtual int32_t GetAttributeCount() const;
    // In stored-name order; nullptr outside 0 .. count - 1.
    virtual TVorHighlighterAttributes* GetAttribute(int32_t index) const;
    virtual TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind kind) const = 0;
    virtual std::string GetDefaultFilter() const;
    // Digits, A to Z, underscore, a to z.
    virtual TVorCharSet GetIdentifierChars() const;
    virtual void SetWordBreakChars(const TVorCharSet& chars);
    virtual std::string GetSampleSource() const;
    virtual bool IsDefaultFilterStored() const;
    virtual void SetDefaultFilter(const std::string& value);
    virtual void SetSampleSource(const std::string& value);
    // The key of this highlighter's range list in a line store: itself.
    virtual const void* GetRangeKey() const;
    virtual std::unique_ptr<TVorHighlighterRangeList> CreateRangeList(TVorEditStrings* lines);
    virtual void AfterRangeListAttached(TVorEditStrings* lines, TVorHighlighterRangeList* list);
    virtual void BeforeRangeListDetached(TVorEditStrings* lines, TVorHighlighterRangeList* list);
    // Stores GetRange() as line index's end state; true when it differed.
    virtual bool StoreRangeAtLine(int32_t index);
    // Nothing when lines is already current; else CurrentLines := lines,
    // CurrentRanges := its range list under GetRangeKey (nullptr when none),
    // then CurrentLinesChanged.
    void SetCurrentLines(TVorEditStrings* lines) override;
    virtual void CurrentLinesChanged();
    TColor GetDividerAtLine(int32_t lineIndex) override;
    virtual TVorDividerDrawConfig* GetDividerConfig(int32_t index) const;
    virtual int32_t GetDividerConfigCount() const;
    // Scans from line index on and stores the end states; returns the line
    // where it stopped: without stopAtBound, the first line past atLeastTil
    // that kept its stored state (that line was scanned), or the line count.
    // With stopAtBound it stops after line atLeastTil whatever its state.
    // It never scans past line scanLimit (kNoScanLimit: no limit) and then
    // returns scanLimit + 1 (below the count). An empty store, or index at
    // or past the count, returns index at once.
    virtual int32_t ScanFrom(int32_t index, int32_t atLeastTil, bool stopAtBound, int32_t scanLimit);
    // Whether a line can end in another state than the one it began in.
    // A language whose lines stand alone answers false: ScanFrom then stores
    // the reset state for its lines without scanning them. Base: true.
    virtual bool CarriesStateOverLines() const { return true; }
    virtual bool GetEol() override = 0;
    // The state after the current position. Base: nullptr.
    virtual TVorRangeValue GetRange();
    virtual std::string GetToken() const = 0;
    void GetTokenRef(const char*& tokenStart, int32_t& tokenLength) override = 0;
    TVorHighlighterAttributes* GetEndOfLineAttribute() override;
    TVorHighlighterAttributes* GetTokenAttribute() override = 0;
    virtual int32_t GetTokenKind() = 0;
    virtual int32_t GetTokenPos() = 0;
    // Base: the length GetTokenRef reports.
    virtual int32_t GetTokenLen();
    virtual bool IsKeyword(std::string_view word);
    void Next() override = 0;
    // LineIndex := index; ResetRange at line 0, else SetRange(state stored
    // for line index - 1); then SetLine(text of line index, index).
    void StartAtLine(int32_t index) override;
    // One bounded step of the deferred rescan (the first invalid line and
    // kScanChunkLines after it); true when another step is due.
    virtual bool ScanRangesChunk();
    virtual void SetRange(TVorRangeValue value);
    virtual void ResetRange();
    // Makes a line current (LineText, LineIndex); descendants then reset
    // their position and scan the first token.
    virtual void SetLine(std::string_view text, int32_t index);
    virtual bool ImportForeignSettings();
    // Clears the list.
    virtual void ListForeignSettings(std::vector<std::string>& list);
    // Reads nothing; false.
    virtual bool LoadFromRegistry(const TVorAttributeSettingsStore& store, const std::string& key);
    // Writes every attribute under key (each under its StoredName); false
    // when writing one failed (threw), the rest then unwritten.
    virtual bool SaveToRegistry(TVorAttributeSettingsStore& store, const std::string& key);

    // --- rescanning -----------------------------------------------------
    // Next until GetEol. A descendant may run the same loop without the
    // virtual calls per token.
    virtual void ScanToEol();
    // The next line with the state left by the line before.
    void ContinueNextLine();
    // The whole rescan of CurrentRanges' invalid span.
    void ScanRanges();
    // Lines 0 .. last scanned once each, every line from the state the line
    // before left and its end state stored as the rescan stores it;
    // eachLine(index) runs once the line is set and may step through its
    // tokens (what it leaves is scanned to the end of the line). Lines the
    // ranges were never scanned for are walked in this one pass instead of
    // a rescan and a second walk. Nothing for an empty store.
    virtual void ScanLinesWalking(int32_t last, const std::function<void(int32_t)>& eachLine);
    // InvalidateAll, then ScanRanges.
    void ScanAllRanges();
    // CurrentRanges has an invalid line.
    bool NeedsRangeScan() const;

    // --- line stores ----------------------------------------------------
    // Gets or creates (all lines invalid) this highlighter's range list in
    // lines and counts the attachment; CurrentLines becomes nullptr.
    void AttachToLines(TVorEditStrings* lines);
    // Counts one attachment off; the last frees the list and clears the
    // store's entry (and CurrentLines/CurrentRanges when it was current).
    void DetachFromLines(TVorEditStrings* lines);
    const TVorEditLinesList& AttachedLines() const { return attachedLines_; }

    // Copies the settings of another highlighter (attributes by stored name,
    // divider configs by index, sample source when of the same class, word
    // break characters, default filter, Enabled); anything else throws
    // EVorAssignError. The hooks hear of it once, at the end.
    virtual void Assign(const TVorObject* source);

    // --- fields ---------------------------------------------------------
    TVorHighlighterCapabilities Capabilities() const { return capabilities_; }
    TVorEditStrings* CurrentLines() const { return currentLines_; }
    TVorHighlighterRangeList* CurrentRanges() const { return currentRanges_; }
    int32_t LineIndex() const { return lineIndex_; }
    const std::string& LineText() const { return lineText_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    const TVorCharSet& WordBreakChars() const { return wordBreakChars_; }
    bool IsScanning() const { return isScanning_; }
    bool AttributeChangeNeedScan() const { return attributeChangeNeedScan_; }
    void SetAttributeChangeNeedScan(bool value) { attributeChangeNeedScan_ = value; }
    const std::string& DefaultFilterInitialValue() const { return defaultFilterInitialValue_; }

    // The default word-break characters: the punctuation $21, $22, $25-$2F,
    // $3A-$40, $5B-$5E, $60, $7B-$7E.
    static TVorCharSet DefaultWordBreakChars();

protected:
    // A descendant's constructor records the filter it installed.
    void SetDefaultFilterInitialValue(const std::string& value) { defaultFilterInitialValue_ = value; }
    // The current store and list, or EVorHighlighterError.
    TVorEditStrings& RequireLines() const;
    TVorHighlighterRangeList& RequireRanges() const;

private:
    void AssignFrom(const TVorCustomHighlighter& source);
    int32_t IndexOfAttribute(std::string_view storedName, bool& found) const;

    TVorObject* owner_ = nullptr;
    std::string name_;
    TVorNotifyEventList freeNotifications_;
    std::vector<std::unique_ptr<TVorHighlighterAttributes>> attributes_;  // sorted by stored name
    TVorNotifyEventList hooks_;
    TVorHighlighterCapabilities capabilities_;
    TVorEditLinesList attachedLines_;
    TVorEditStrings* currentLines_ = nullptr;
    TVorHighlighterRangeList* currentRanges_ = nullptr;
    int32_t lineIndex_ = 0;
    std::string lineText_;
    int32_t updateCount_ = 0;
    bool enabled_ = false;
    TVorCharSet wordBreakChars_;
    bool isScanning_ = false;
    bool attributeChangeNeedScan_ = false;
    std::string defaultFilter_;
    std::string defaultFilterInitialValue_;
    bool changePending_ = false;
};

template <class T>
const TVorHighlighterClassInfo& HighlighterClassInfoOf() {
    static_assert(std::is_base_of_v<TVorCustomHighlighter, T>);
    static const TVorHighlighterClassInfo info{
        T::GetLanguageName(), T::GetCapabilityFlags(),
        [] {
            if constexpr (std::is_abstract_v<T>) {
                return std::function<std::unique_ptr<TVorCustomHighlighter>(TVorObject*)>();
            } else {
                return std::function<std::unique_ptr<TVorCustomHighlighter>(TVorObject*)>(
                    [](TVorObject* owner) -> std::unique_ptr<TVorCustomHighlighter> {
                        return std::make_unique<T>(owner);
                    });
            }
        }()};
    return info;
}

}  // namespace vor
