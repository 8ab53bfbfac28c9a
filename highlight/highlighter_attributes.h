#pragma once
// The style of one kind of token: colours, frame, font style and a merge
// priority per value.
//
// TVorCustomTextAttributes holds the values and reports a change once it has
// settled (changes inside BeginUpdate/EndUpdate collect into one report).
// TVorHighlighterAttributes is an attribute as a highlighter lists it: a
// caption that follows a translatable text, a stored name as its key, and
// saved defaults that decide which values are written when it is streamed.
// TVorHighlighterAttributesModifier adds alphas for blending one style over
// another.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/assign_error.h"
#include "base/color.h"
#include "base/editor_types.h"
#include "base/method_list.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "base/update_scope.h"
#include "highlight/font_style.h"

namespace vor {

// The classes of text attributes form one chain, each deriving from the one
// before it. An object's level is that of the lowest class of the chain it
// belongs to, so "is it one of those" is one comparison: the copying and
// merging paths ask it per token, where a dynamic_cast that fails costs a
// search of the class tree.
enum class TVorAttributeLevel : uint8_t {
    alTextAttributes,
    alHighlighterAttributes,
    alModifier,
    alSelectedColor,
    alMergeResult,
};

class TVorCustomTextAttributes : public TVorObject {
public:
    static constexpr TVorAttributeLevel kAttributeLevel = TVorAttributeLevel::alTextAttributes;

    TVorCustomTextAttributes();

    TVorAttributeLevel AttributeLevel() const { return level_; }

    TColor Background() const { return background_; }
    TColor Foreground() const { return foreground_; }
    TColor FrameColor() const { return frameColor_; }
    TVorFrameEdges FrameEdges() const { return frameEdges_; }
    TVorLineStyle FrameStyle() const { return frameStyle_; }
    TFontStyles Style() const { return style_; }
    TFontStyles StyleMask() const { return styleMask_; }
    int32_t BackPriority() const { return backPriority_; }
    int32_t ForePriority() const { return forePriority_; }
    int32_t FramePriority() const { return framePriority_; }
    // Index 0 bold, 1 italic, 2 underline, 3 strike-out.
    int32_t StylePriority(int32_t index) const;
    int32_t StylePriority(TFontStyle style) const { return StylePriority(static_cast<int32_t>(style)); }
    int32_t BoldPriority() const { return StylePriority(fsBold); }
    int32_t ItalicPriority() const { return StylePriority(fsItalic); }
    int32_t UnderlinePriority() const { return StylePriority(fsUnderline); }
    int32_t StrikeOutPriority() const { return StylePriority(fsStrikeOut); }

    // Each setter stores a differing value and reports a change; an equal
    // value does nothing.
    void SetBackground(TColor value);
    void SetForeground(TColor value);
    void SetFrameColor(TColor value);
    void SetFrameEdges(TVorFrameEdges value);
    void SetFrameStyle(TVorLineStyle value);
    void SetStyle(TFontStyles value);
    void SetStyleMask(TFontStyles value);
    void SetBackPriority(int32_t value);
    void SetForePriority(int32_t value);
    void SetFramePriority(int32_t value);
    void SetStylePriority(int32_t index, int32_t value);
    void SetStylePriority(TFontStyle style, int32_t value) { SetStylePriority(static_cast<int32_t>(style), value); }
    void SetBoldPriority(int32_t value) { SetStylePriority(fsBold, value); }
    void SetItalicPriority(int32_t value) { SetStylePriority(fsItalic, value); }
    void SetUnderlinePriority(int32_t value) { SetStylePriority(fsUnderline, value); }
    void SetStrikeOutPriority(int32_t value) { SetStylePriority(fsStrikeOut, value); }

    // Updates nest; only the outermost EndUpdate reports, and only when
    // something changed inside. An EndUpdate without a BeginUpdate is ignored.
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }

    // Changes with every write to the values (every setter, Assign, Clear,
    // the streaming and loading paths), whether or not a change is reported
    // yet; no two states of any two attributes share a stamp. Whatever is
    // derived from an attribute (a merged attribute) is current exactly
    // while the stamp it was made from is.
    uint64_t ChangeStamp() const { return changeStamp_; }

    // Back to the cleared values (no colours, solid frame around, no styles,
    // priorities 0), as one change at most. The priorities are reset without
    // a report of their own.
    void Clear();
    // Every priority (fore, back, frame and the four styles) to value, as one
    // change at most.
    void SetAllPriorities(int32_t value);
    // Copies the values of another set of text attributes, as one change at
    // most. Anything else (or nothing) raises EVorAssignError.
    void Assign(const TVorObject* source);
    void Assign(const TVorObject& source) { Assign(&source); }

protected:
    // Reports a change, or marks it pending while an update is open.
    void Changed();
    // A new stamp for a write that reports no change of its own (direct
    // writes, the layers of a merge).
    void StampChange();
    // Copies the values that descendants add; called by Assign inside its
    // update, after the values of this class.
    virtual void AssignFrom(const TVorCustomTextAttributes& source);
    // Sets the cleared values; called by Clear inside an update.
    virtual void DoClear();
    // Called once per settled change.
    virtual void DoChange();

    // Direct writes, without a change report (clearing and copying).
    void SetPrioritiesDirect(int32_t fore, int32_t back, int32_t frame) {
        forePriority_ = fore;
        backPriority_ = back;
        framePriority_ = frame;
        StampChange();
    }
    void SetStylePriorityDirect(int32_t index, int32_t value);

    // Each class of the chain sets its level in its constructor.
    void SetAttributeLevel(TVorAttributeLevel level) { level_ = level; }

    // Runs body inside one update; the update is left even when body throws.
    template <class F>
    void InUpdate(F&& body) {
        RunInUpdate(*this, std::forward<F>(body));
    }

private:
    uint64_t changeStamp_;
    TVorAttributeLevel level_ = kAttributeLevel;
    int32_t updateCount_ = 0;
    bool changePending_ = false;
    TColor background_ = clNone;
    TColor foreground_ = clNone;
    TColor frameColor_ = clNone;
    TVorFrameEdges frameEdges_ = sfeAround;
    TVorLineStyle frameStyle_ = slsSolid;
    TFontStyles style_;
    TFontStyles styleMask_;
    int32_t backPriority_ = 0;
    int32_t forePriority_ = 0;
    int32_t framePriority_ = 0;
    int32_t stylePriority_[FontStyleCount] = {0, 0, 0, 0};
};

// attributes as a T of the chain, or nullptr when it is none.
template <class T>
const T* AttributesAs(const TVorCustomTextAttributes& attributes) {
    return attributes.AttributeLevel() >= T::kAttributeLevel ? static_cast<const T*>(&attributes) : nullptr;
}

// The published values of an attribute, in their published order, for
// streaming; the alphas exist on modifiers only.
enum class TVorAttributeProperty : uint8_t {
    apBackground,
    apForeground,
    apFrameColor,
    apFrameStyle,
    apFrameEdges,
    apStyle,
    apStyleMask,
    apBackPriority,
    apForePriority,
    apFramePriority,
    apBoldPriority,
    apItalicPriority,
    apUnderlinePriority,
    apStrikeOutPriority,
    apBackAlpha,
    apForeAlpha,
    apFrameAlpha,
};
using enum TVorAttributeProperty;

// The name under which a published value is streamed ("Background", ...).
const char* AttributePropertyName(TVorAttributeProperty property);

// Where attributes keep their settings: integer values by key path ("/"
// separated) and value name. The toolkit layer implements it over the
// application's settings; reading never creates anything.
class TVorAttributeSettingsStore {
public:
    virtual ~TVorAttributeSettingsStore() = default;
    // False (value untouched) when the value is missing or not an integer.
    virtual bool ReadInteger(const std::string& key, const std::string& name, int64_t& value) const = 0;
    virtual void WriteInteger(const std::string& key, const std::string& name, int64_t value) = 0;
};

class TVorHighlighterAttributes : public TVorCustomTextAttributes {
public:
    static constexpr TVorAttributeLevel kAttributeLevel = TVorAttributeLevel::alHighlighterAttributes;

    // Cleared values, saved as the defaults; empty caption and stored name.
    TVorHighlighterAttributes();
    // caption: a translatable text that the attribute's Caption follows, or
    // nullptr for an empty caption of its own. An empty stored name takes
    // the caption's text at creation.
    TVorHighlighterAttributes(const std::string* caption, const std::string& storedName);

    // The caption as the translatable text holds it now.
    const std::string& Caption() const { return *caption_; }
    // The key of the attribute in its highlighter's list.
    const std::string& StoredName() const { return storedName_; }

    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }

    // Stored-tests of the values with a saved default: stored when they
    // differ from it.
    bool IsBackgroundStored() const { return Background() != defBackground_; }
    bool IsForegroundStored() const { return Foreground() != defForeground_; }
    bool IsFrameColorStored() const { return FrameColor() != defFrameColor_; }
    bool IsFrameEdgesStored() const { return FrameEdges() != defFrameEdges_; }
    bool IsFrameStyleStored() const { return FrameStyle() != defFrameStyle_; }
    bool IsStyleStored() const { return Style() != defStyle_; }
    bool IsStyleMaskStored() const { return StyleMask() != defStyleMask_; }
    // Priorities: here stored when not 0.
    virtual bool IsBackPriorityStored() const;
    virtual bool IsForePriorityStored() const;
    virtual bool IsFramePriorityStored() const;
    virtual bool IsStylePriorityStored(int32_t index) const;

    // False exactly when the attribute would change nothing: no colours, no
    // visible frame and no font styles.
    virtual bool HasValues() const;
    // The current values become the defaults that decide what is stored.
    virtual void SaveDefaultValues();

    // Streaming: the published values in order, whether each is stored, and
    // reading and writing them as integers (colours as their 32-bit value,
    // enumerations as their ordinal, font styles as their bits). A value
    // that does not fit its property raises ERangeError.
    virtual std::span<const TVorAttributeProperty> PublishedProperties() const;
    virtual bool IsPropertyStored(TVorAttributeProperty property) const;
    virtual int64_t PropertyValue(TVorAttributeProperty property) const;
    virtual void SetPropertyValue(TVorAttributeProperty property, int64_t value);

    // Writes Background, Foreground, Style and StyleMask under
    // rootKey/StoredName.
    void SaveToRegistry(TVorAttributeSettingsStore& store, const std::string& rootKey) const;
    // Reads what SaveToRegistry wrote, as one change at most; missing values
    // keep theirs. False when none was found.
    bool LoadFromRegistry(const TVorAttributeSettingsStore& store, const std::string& rootKey);
    // Imports one attribute's colours and font styles kept by another program
    // under key (the same value names), as one change at most. False when
    // none was found.
    virtual bool LoadForeignRegistryValues(const TVorAttributeSettingsStore& store, const std::string& key);

protected:
    void AssignFrom(const TVorCustomTextAttributes& source) override;
    void DoChange() override;

private:
    bool ReadColorsAndStyles(const TVorAttributeSettingsStore& store, const std::string& key, bool withMask);

    TColor defBackground_ = clNone;
    TColor defForeground_ = clNone;
    TColor defFrameColor_ = clNone;
    TVorFrameEdges defFrameEdges_ = sfeAround;
    TVorLineStyle defFrameStyle_ = slsSolid;
    TFontStyles defStyle_;
    TFontStyles defStyleMask_;
    std::string storedName_;
    std::string ownCaption_;
    const std::string* caption_ = &ownCaption_;
    TVorNotifyEvent onChange_;
};

class TVorHighlighterAttributesModifier : public TVorHighlighterAttributes {
public:
    static constexpr TVorAttributeLevel kAttributeLevel = TVorAttributeLevel::alModifier;

    TVorHighlighterAttributesModifier() { SetAttributeLevel(kAttributeLevel); }
    TVorHighlighterAttributesModifier(const std::string* caption, const std::string& storedName)
        : TVorHighlighterAttributes(caption, storedName) {
        SetAttributeLevel(kAttributeLevel);
    }

    // 0 is opaque; 1 to 255 blend the value over what lies below it.
    uint8_t BackAlpha() const { return backAlpha_; }
    uint8_t ForeAlpha() const { return foreAlpha_; }
    uint8_t FrameAlpha() const { return frameAlpha_; }
    void SetBackAlpha(uint8_t value);
    void SetForeAlpha(uint8_t value);
    void SetFrameAlpha(uint8_t value);

    bool IsBackAlphaStored() const { return backAlpha_ != defBackAlpha_; }
    bool IsForeAlphaStored() const { return foreAlpha_ != defForeAlpha_; }
    bool IsFrameAlphaStored() const { return frameAlpha_ != defFrameAlpha_; }
    // Priorities: stored when they differ from their saved defaults.
    bool IsBackPriorityStored() const override;
    bool IsForePriorityStored() const override;
    bool IsFramePriorityStored() const override;
    bool IsStylePriorityStored(int32_t index) const override;

    void SaveDefaultValues() override;

    std::span<const TVorAttributeProperty> PublishedProperties() const override;
    bool IsPropertyStored(TVorAttributeProperty property) const override;
    int64_t PropertyValue(TVorAttributeProperty property) const override;
    void SetPropertyValue(TVorAttributeProperty property, int64_t value) override;

protected:
    void AssignFrom(const TVorCustomTextAttributes& source) override;
    void DoClear() override;

private:
    uint8_t backAlpha_ = 0;
    uint8_t foreAlpha_ = 0;
    uint8_t frameAlpha_ = 0;
    uint8_t defBackAlpha_ = 0;
    uint8_t defForeAlpha_ = 0;
    uint8_t defFrameAlpha_ = 0;
    int32_t defBackPriority_ = 0;
    int32_t defForePriority_ = 0;
    int32_t defFramePriority_ = 0;
    int32_t defStylePriority_[FontStyleCount] = {0, 0, 0, 0};
};

}  // namespace vor
