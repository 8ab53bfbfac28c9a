/*
 * Holds the colours, font styles, frame settings and priorities of a text attribute, reports
 * changes to them, and reads and writes them by property identifier or through a settings store.
 * The setters go through StoreIfDifferent to Changed, which takes a new stamp at once but holds
 * DoChange back while an update is open; the last EndUpdate then sends it once. Clear and Assign
 * open such an update and leave the fields of descendants to DoClear and AssignFrom. The switches
 * over property identifiers must stay in step with the lists behind PublishedProperties, since an
 * identifier without a case ends in a range error.
 */
#include "highlight/highlighter_attributes.h"

#include <array>
#include <atomic>

#include "base/range_error.h"

namespace vor {

// ---------------------------------------------------------------------------
// TVorCustomTextAttributes

namespace {

// One sequence for all attributes, so that an attribute made where another
// one was freed never shows that one's stamp.
uint64_t NextChangeStamp() {
    static std::atomic<uint64_t> last{0};
    // fetch_add returns the old value, so the first stamp is 1. Relaxed order is enough because
    // only the uniqueness of the number matters and no other data is passed along with it.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// While this constructor runs, virtual calls reach this class's DoClear and DoChange and not a
// descendant's, so descendants must give their own fields their starting values themselves.
TVorCustomTextAttributes::TVorCustomTextAttributes() : changeStamp_(NextChangeStamp()) {
    // The members already hold the cleared values; clearing once more keeps
    // construction and Clear in one place for descendants.
    Clear();
}

// The index follows TFontStyle: 0 bold, 1 italic, 2 underline, 3 strike-out. Anything else is
// stopped by CheckIndex before the array is touched.
int32_t TVorCustomTextAttributes::StylePriority(int32_t index) const {
    CheckIndex(index, FontStyleCount);
    return stylePriority_[index];
}

namespace {

// The result tells the setter whether to call Changed, so writing the value a field already has
// takes no stamp and sends no notification.
template <class T>
bool StoreIfDifferent(T& field, T value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

void TVorCustomTextAttributes::SetBackground(TColor value) {
    if (StoreIfDifferent(background_, value)) Changed();
}
void TVorCustomTextAttributes::SetForeground(TColor value) {
    if (StoreIfDifferent(foreground_, value)) Changed();
}
void TVorCustomTextAttributes::SetFrameColor(TColor value) {
    if (StoreIfDifferent(frameColor_, value)) Changed();
}
void TVorCustomTextAttributes::SetFrameEdges(TVorFrameEdges value) {
    if (StoreIfDifferent(frameEdges_, value)) Changed();
}
void TVorCustomTextAttributes::SetFrameStyle(TVorLineStyle value) {
    if (StoreIfDifferent(frameStyle_, value)) Changed();
}
void TVorCustomTextAttributes::SetStyle(TFontStyles value) {
    if (StoreIfDifferent(style_, value)) Changed();
}
void TVorCustomTextAttributes::SetStyleMask(TFontStyles value) {
    if (StoreIfDifferent(styleMask_, value)) Changed();
}
void TVorCustomTextAttributes::SetBackPriority(int32_t value) {
    if (StoreIfDifferent(backPriority_, value)) Changed();
}
void TVorCustomTextAttributes::SetForePriority(int32_t value) {
    if (StoreIfDifferent(forePriority_, value)) Changed();
}
void TVorCustomTextAttributes::SetFramePriority(int32_t value) {
    if (StoreIfDifferent(framePriority_, value)) Changed();
}
void TVorCustomTextAttributes::SetStylePriority(int32_t index, int32_t value) {
    CheckIndex(index, FontStyleCount);
    if (StoreIfDifferent(stylePriority_[index], value)) Changed();
}
// Unlike SetStylePriority, this takes a stamp even for an equal value, and it neither calls
// DoChange nor leaves a notification pending for EndUpdate.
void TVorCustomTextAttributes::SetStylePriorityDirect(int32_t index, int32_t value) {
    CheckIndex(index, FontStyleCount);
    stylePriority_[index] = value;
    StampChange();
}

void TVorCustomTextAttributes::StampChange() { changeStamp_ = NextChangeStamp(); }

void TVorCustomTextAttributes::Changed() {
    // The stamp moves even inside an update, so code that compares stamps sees the change before
    // the notification arrives.
    StampChange();
    // Set before the test, so that a change made inside an update is remembered for the EndUpdate
    // that closes it.
    changePending_ = true;
    if (updateCount_ > 0) return;
    // Cleared before DoChange runs: a handler that opens and closes an update of its own would
    // otherwise find the flag still set in EndUpdate and be called again for the same change.
    changePending_ = false;
    DoChange();
}

void TVorCustomTextAttributes::BeginUpdate() { ++updateCount_; }

void TVorCustomTextAttributes::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count never becomes negative and
    // later updates still nest correctly.
    if (updateCount_ <= 0) return;
    --updateCount_;
    // Only the outermost EndUpdate reports. Two changed values inside an update take two stamps,
    // Changed takes a third here, and DoChange runs once.
    if (updateCount_ == 0 && changePending_) Changed();
}

void TVorCustomTextAttributes::Clear() {
    BeginUpdate();
    DoClear();
    // Descendants clear some values directly.
    StampChange();
    EndUpdate();
}

// Clear calls this inside an update, so the setters lead to one notification at most. An override
// should call the inherited version and then reset its own fields.
void TVorCustomTextAttributes::DoClear() {
    SetBackground(clNone);
    SetForeground(clNone);
    SetFrameColor(clNone);
    SetFrameStyle(slsSolid);
    // The edges return to sfeAround and not to sfeNone; the frame colour clNone alone makes
    // HasValues treat the frame as absent.
    SetFrameEdges(sfeAround);
    SetStyle({});
    SetStyleMask({});
    SetPrioritiesDirect(0, 0, 0);
    for (int32_t i = 0; i < FontStyleCount; ++i) stylePriority_[i] = 0;
}

// Covers three priorities and four style priorities. The update around them turns up to seven
// changes into one notification, or none when every priority already has this value.
void TVorCustomTextAttributes::SetAllPriorities(int32_t value) {
    BeginUpdate();
    SetForePriority(value);
    SetBackPriority(value);
    SetFramePriority(value);
    for (int32_t i = 0; i < FontStyleCount; ++i) SetStylePriority(i, value);
    EndUpdate();
}

void TVorCustomTextAttributes::Assign(const TVorObject* source) {
    // dynamic_cast gives null for a null source as well as for an unrelated object, so both reach
    // the exception before any value is changed.
    const auto* src = dynamic_cast<const TVorCustomTextAttributes*>(source);
    if (src == nullptr)
        throw EVorAssignError(source == nullptr ? "" : "foreign object", "TVorCustomTextAttributes");
    InUpdate([&] {
        SetForeground(src->foreground_);
        SetBackground(src->background_);
        SetFrameColor(src->frameColor_);
        SetFrameStyle(src->frameStyle_);
        SetFrameEdges(src->frameEdges_);
        SetStyle(src->style_);
        SetStyleMask(src->styleMask_);
        SetForePriority(src->forePriority_);
        SetBackPriority(src->backPriority_);
        SetFramePriority(src->framePriority_);
        for (int32_t i = 0; i < FontStyleCount; ++i) stylePriority_[i] = src->stylePriority_[i];
        // Runs after the common values are in place and still inside the update, so a Changed call
        // in an override is merged with those of the setters.
        AssignFrom(*src);
        // The style priorities and the values of descendants are copied
        // directly.
        StampChange();
    });
}

// The base fields are copied in Assign itself, so only descendants have something to add here.
void TVorCustomTextAttributes::AssignFrom(const TVorCustomTextAttributes&) {}

void TVorCustomTextAttributes::DoChange() {}

// ---------------------------------------------------------------------------
// Published properties

const char* AttributePropertyName(TVorAttributeProperty property) {
    // Indexed by the numeric value of the property, so the order must match the enumeration
    // exactly; a new property needs its name at the same position.
    static constexpr std::array<const char*, 17> names = {
        "Background",        "Foreground",        "FrameColor",   "FrameStyle",    "FrameEdges",   "Style",
        "StyleMask",         "BackPriority",      "ForePriority", "FramePriority", "BoldPriority", "ItalicPriority",
        "UnderlinePriority", "StrikeOutPriority", "BackAlpha",    "ForeAlpha",     "FrameAlpha",
    };
    const auto index = static_cast<size_t>(property);
    // Stops a number cast to the enumeration without being a member of it, which would otherwise
    // read past the table.
    CheckIndex(index, names.size());
    return names[index];
}

namespace {

// Each entry needs a case in IsPropertyStored, PropertyValue and SetPropertyValue of
// TVorHighlighterAttributes. The alpha values are absent because that class has none.
constexpr std::array<TVorAttributeProperty, 14> kAttributeProperties = {
    apBackground,   apForeground,     apFrameColor,        apFrameStyle,        apFrameEdges,
    apStyle,        apStyleMask,      apBackPriority,      apForePriority,      apFramePriority,
    apBoldPriority, apItalicPriority, apUnderlinePriority, apStrikeOutPriority,
};

// The 14 properties of the plain attribute in the same order, followed by the three alpha values
// that the modifier's own switches handle.
constexpr std::array<TVorAttributeProperty, 17> kModifierProperties = {
    apBackground,        apForeground,        apFrameColor,   apFrameStyle,    apFrameEdges,   apStyle,
    apStyleMask,         apBackPriority,      apForePriority, apFramePriority, apBoldPriority, apItalicPriority,
    apUnderlinePriority, apStrikeOutPriority, apBackAlpha,    apForeAlpha,     apFrameAlpha,
};

// Works only while the four style priorities are consecutive and in the order of TFontStyle. In
// the name table bold is at position 10 and strike-out at 13, so strike-out gives 13 - 10 = 3.
int32_t StylePriorityIndex(TVorAttributeProperty property) {
    return static_cast<int32_t>(property) - static_cast<int32_t>(apBoldPriority);
}

// Being marked as not returning, it can end the default branch of a switch in a function that has
// to return a value.
[[noreturn]] void NotPublished(TVorAttributeProperty property) {
    throw ERangeError(std::string("Range check error: property ") + AttributePropertyName(property) +
                      " is not published here");
}

template <class E>
E CheckedEnum(int64_t value, int64_t count) {
    // The check sees the full 64-bit number. After the cast a large value could have been cut down
    // to one that looks valid.
    CheckIndex(value, count);
    return static_cast<E>(value);
}

TFontStyles CheckedStyles(int64_t value) {
    // AllFontStyleBits is (1 << 4) - 1 = 15, so 5 is accepted as bold plus underline, while 16 and
    // -1 are rejected.
    if (value < 0 || value > static_cast<int64_t>(AllFontStyleBits))
        throw ERangeError("Range check error: not a set of font styles");
    return TFontStyles::FromBits(static_cast<uint32_t>(value));
}

}  // namespace

// ---------------------------------------------------------------------------
// TVorHighlighterAttributes

TVorHighlighterAttributes::TVorHighlighterAttributes() {
    SetAttributeLevel(kAttributeLevel);
    // Makes the cleared values the defaults. From a constructor this call reaches the version of
    // this class only, so the extra defaults of a descendant are not taken here.
    SaveDefaultValues();
}

TVorHighlighterAttributes::TVorHighlighterAttributes(const std::string* caption, const std::string& storedName) {
    SetAttributeLevel(kAttributeLevel);
    SaveDefaultValues();
    if (caption != nullptr) {
        ownCaption_ = *caption;
        // Keeps the caller's pointer, so that string must live as long as caption_ is in use;
        // ownCaption_ above is an independent copy.
        caption_ = caption;
    }
    // The stored name becomes part of the settings key. Without one the caption takes its place:
    // caption "Comment" and an empty name store under "Comment".
    storedName_ = storedName.empty() ? ownCaption_ : storedName;
}

// For a plain attribute the default priority is fixed at 0, so SaveDefaultValues does not record
// priorities; the modifier overrides both sides of this rule.
bool TVorHighlighterAttributes::IsBackPriorityStored() const { return BackPriority() != 0; }
bool TVorHighlighterAttributes::IsForePriorityStored() const { return ForePriority() != 0; }
bool TVorHighlighterAttributes::IsFramePriorityStored() const { return FramePriority() != 0; }
bool TVorHighlighterAttributes::IsStylePriorityStored(int32_t index) const { return StylePriority(index) != 0; }

bool TVorHighlighterAttributes::HasValues() const {
    // A frame needs a colour and at least one edge to count. Frame style and priorities are not
    // looked at, since they show nothing by themselves.
    const bool noFrame = FrameColor() == clNone || FrameEdges() == sfeNone;
    return !(Background() == clNone && Foreground() == clNone && noFrame && Style().Empty() && StyleMask().Empty());
}

void TVorHighlighterAttributes::SaveDefaultValues() {
    defBackground_ = Background();
    defForeground_ = Foreground();
    defFrameColor_ = FrameColor();
    defFrameEdges_ = FrameEdges();
    defFrameStyle_ = FrameStyle();
    defStyle_ = Style();
    defStyleMask_ = StyleMask();
}

void TVorHighlighterAttributes::AssignFrom(const TVorCustomTextAttributes& source) {
    // A source without captions and stored names leaves those of this attribute as they are.
    if (const auto* src = AttributesAs<TVorHighlighterAttributes>(source)) {
        // Copy first: source may be this very attribute.
        std::string caption = src->ownCaption_;
        std::string name = src->storedName_;
        ownCaption_ = std::move(caption);
        storedName_ = std::move(name);
        // Called without comparing, so assigning from another highlighter attribute notifies even
        // when all values were equal. Within Assign the call is held back until the update ends.
        Changed();
    }
}

void TVorHighlighterAttributes::DoChange() {
    if (onChange_) {
        // A handler may replace the handler while it runs.
        TVorNotifyEvent handler = onChange_;
        handler(this);
    }
}

std::span<const TVorAttributeProperty> TVorHighlighterAttributes::PublishedProperties() const {
    // The span views a constant with static storage, so it remains valid after the attribute is
    // gone.
    return kAttributeProperties;
}

bool TVorHighlighterAttributes::IsPropertyStored(TVorAttributeProperty property) const {
    switch (property) {
        case apBackground: return IsBackgroundStored();
        case apForeground: return IsForegroundStored();
        case apFrameColor: return IsFrameColorStored();
        case apFrameStyle: return IsFrameStyleStored();
        case apFrameEdges: return IsFrameEdgesStored();
        case apStyle: return IsStyleStored();
        case apStyleMask: return IsStyleMaskStored();
        case apBackPriority: return IsBackPriorityStored();
        case apForePriority: return IsForePriorityStored();
        case apFramePriority: return IsFramePriorityStored();
        case apBoldPriority:
        case apItalicPriority:
        case apUnderlinePriority:
        case apStrikeOutPriority: return IsStylePriorityStored(StylePriorityIndex(property));
        // The alpha properties end here for a plain attribute; the modifier answers them before it
        // passes the rest on.
        default: NotPublished(property);
    }
}

// Returns the numbers that SetPropertyValue takes back: enumerations as their ordinal and style
// sets as bits, so bold plus italic is 3.
int64_t TVorHighlighterAttributes::PropertyValue(TVorAttributeProperty property) const {
    switch (property) {
        case apBackground: return Background();
        case apForeground: return Foreground();
        case apFrameColor: return FrameColor();
        case apFrameStyle: return static_cast<int64_t>(FrameStyle());
        case apFrameEdges: return static_cast<int64_t>(FrameEdges());
        case apStyle: return Style().Bits();
        case apStyleMask: return StyleMask().Bits();
        case apBackPriority: return BackPriority();
        case apForePriority: return ForePriority();
        case apFramePriority: return FramePriority();
        case apBoldPriority:
        case apItalicPriority:
        case apUnderlinePriority:
        case apStrikeOutPriority: return StylePriority(StylePriorityIndex(property));
        default: NotPublished(property);
    }
}

void TVorHighlighterAttributes::SetPropertyValue(TVorAttributeProperty property, int64_t value) {
    switch (property) {
        case apBackground: SetBackground(CheckedNarrow<TColor>(value)); return;
        case apForeground: SetForeground(CheckedNarrow<TColor>(value)); return;
        case apFrameColor: SetFrameColor(CheckedNarrow<TColor>(value)); return;
        // CheckedEnum throws while the argument is being evaluated, before the setter runs, so a
        // bad number leaves the attribute unchanged. The count 4 allows ordinals 0 to 3 and must
        // grow with the enumeration.
        case apFrameStyle: SetFrameStyle(CheckedEnum<TVorLineStyle>(value, 4)); return;
        case apFrameEdges: SetFrameEdges(CheckedEnum<TVorFrameEdges>(value, 4)); return;
        case apStyle: SetStyle(CheckedStyles(value)); return;
        case apStyleMask: SetStyleMask(CheckedStyles(value)); return;
        case apBackPriority: SetBackPriority(CheckedNarrow<int32_t>(value)); return;
        case apForePriority: SetForePriority(CheckedNarrow<int32_t>(value)); return;
        case apFramePriority: SetFramePriority(CheckedNarrow<int32_t>(value)); return;
        case apBoldPriority:
        case apItalicPriority:
        case apUnderlinePriority:
        case apStrikeOutPriority: SetStylePriority(StylePriorityIndex(property), CheckedNarrow<int32_t>(value)); return;
        default: NotPublished(property);
    }
}

namespace {

// Root "Editor" and name "Comment" give "Editor/Comment", and so does root "Editor/". The empty
// root is handled first because back() must not be called on an empty string.
std::string SubKey(const std::string& rootKey, const std::string& name) {
    if (rootKey.empty()) return name;
    if (rootKey.back() == '/') return rootKey + name;
    return rootKey + "/" + name;
}

}  // namespace

// Writes these four values whether or not they equal the defaults. Frame settings and priorities
// are not saved, so loading leaves them alone.
void TVorHighlighterAttributes::SaveToRegistry(TVorAttributeSettingsStore& store, const std::string& rootKey) const {
    const std::string key = SubKey(rootKey, storedName_);
    store.WriteInteger(key, "Background", Background());
    store.WriteInteger(key, "Foreground", Foreground());
    store.WriteInteger(key, "Style", Style().Bits());
    store.WriteInteger(key, "StyleMask", StyleMask().Bits());
}

bool TVorHighlighterAttributes::ReadColorsAndStyles(const TVorAttributeSettingsStore& store, const std::string& key,
                                                    bool withMask) {
    // A value that does not fit its property counts as missing.
    bool found = false;
    // One update around all reads, so loading several values sends a single notification.
    InUpdate([&] {
        int64_t v = 0;
        if (store.ReadInteger(key, "Background", v) && std::in_range<TColor>(v)) {
            SetBackground(static_cast<TColor>(v));
            // Means that a usable value was present, not that it changed anything: reading the
            // colour already set still counts as found.
            found = true;
        }
        if (store.ReadInteger(key, "Foreground", v) && std::in_range<TColor>(v)) {
            SetForeground(static_cast<TColor>(v));
            found = true;
        }
        // Tests the range here instead of using CheckedStyles, which would throw: a stored 16 is
        // skipped, the present style stays, and the remaining values are still read.
        if (store.ReadInteger(key, "Style", v) && v >= 0 && v <= static_cast<int64_t>(AllFontStyleBits)) {
            SetStyle(TFontStyles::FromBits(static_cast<uint32_t>(v)));
            found = true;
        }
        // withMask comes first, so without it the store is not even asked for a mask.
        if (withMask && store.ReadInteger(key, "StyleMask", v) && v >= 0 &&
            v <= static_cast<int64_t>(AllFontStyleBits)) {
            SetStyleMask(TFontStyles::FromBits(static_cast<uint32_t>(v)));
            found = true;
        }
    });
    return found;
}

bool TVorHighlighterAttributes::LoadFromRegistry(const TVorAttributeSettingsStore& store, const std::string& rootKey) {
    // Builds the key exactly as SaveToRegistry does; the two must change together or saved values
    // are no longer found.
    return ReadColorsAndStyles(store, SubKey(rootKey, storedName_), true);
}

bool TVorHighlighterAttributes::LoadForeignRegistryValues(const TVorAttributeSettingsStore& store,
                                                          const std::string& key) {
    // The key is used as given, without storedName_ appended, and the style mask keeps its present
    // value.
    return ReadColorsAndStyles(store, key, false);
}

// ---------------------------------------------------------------------------
// TVorHighlighterAttributesModifier

void TVorHighlighterAttributesModifier::SetBackAlpha(uint8_t value) {
    if (StoreIfDifferent(backAlpha_, value)) Changed();
}
void TVorHighlighterAttributesModifier::SetForeAlpha(uint8_t value) {
    if (StoreIfDifferent(foreAlpha_, value)) Changed();
}
void TVorHighlighterAttributesModifier::SetFrameAlpha(uint8_t value) {
    if (StoreIfDifferent(frameAlpha_, value)) Changed();
}

// Compares with the saved priority instead of 0. With a saved default of 5, a priority of 5 is not
// stored but 0 is, the opposite of the plain attribute.
bool TVorHighlighterAttributesModifier::IsBackPriorityStored() const { return BackPriority() != defBackPriority_; }
bool TVorHighlighterAttributesModifier::IsForePriorityStored() const { return ForePriority() != defForePriority_; }
bool TVorHighlighterAttributesModifier::IsFramePriorityStored() const { return FramePriority() != defFramePriority_; }
bool TVorHighlighterAttributesModifier::IsStylePriorityStored(int32_t index) const {
    // Needed although StylePriority checks too: the operands of != have no fixed order, so the
    // default could be read from the array before that check.
    CheckIndex(index, FontStyleCount);
    return StylePriority(index) != defStylePriority_[index];
}

void TVorHighlighterAttributesModifier::SaveDefaultValues() {
    // The inherited version records colours, frame and styles; the priorities and alpha values
    // below have defaults only in this class.
    TVorHighlighterAttributes::SaveDefaultValues();
    defBackPriority_ = BackPriority();
    defForePriority_ = ForePriority();
    defFramePriority_ = FramePriority();
    for (int32_t i = 0; i < FontStyleCount; ++i) defStylePriority_[i] = StylePriority(i);
    defBackAlpha_ = backAlpha_;
    defForeAlpha_ = foreAlpha_;
    defFrameAlpha_ = frameAlpha_;
}

void TVorHighlighterAttributesModifier::AssignFrom(const TVorCustomTextAttributes& source) {
    TVorHighlighterAttributes::AssignFrom(source);
    if (const auto* src = AttributesAs<TVorHighlighterAttributesModifier>(source)) {
        backAlpha_ = src->backAlpha_;
        foreAlpha_ = src->foreAlpha_;
        frameAlpha_ = src->frameAlpha_;
    } else {
        // A source without alpha values resets them to 0, so nothing of this modifier's earlier
        // look remains. The fields are written directly because Assign takes a stamp after
        // AssignFrom returns.
        backAlpha_ = 0;
        foreAlpha_ = 0;
        frameAlpha_ = 0;
    }
}

void TVorHighlighterAttributesModifier::DoClear() {
    TVorHighlighterAttributes::DoClear();
    // Written past the setters; Clear takes a stamp after DoClear, so the change still shows
    // there.
    backAlpha_ = 0;
    foreAlpha_ = 0;
    frameAlpha_ = 0;
}

std::span<const TVorAttributeProperty> TVorHighlighterAttributesModifier::PublishedProperties() const {
    return kModifierProperties;
}

bool TVorHighlighterAttributesModifier::IsPropertyStored(TVorAttributeProperty property) const {
    switch (property) {
        case apBackAlpha: return IsBackAlphaStored();
        case apForeAlpha: return IsForeAlphaStored();
        case apFrameAlpha: return IsFrameAlphaStored();
        // Everything but the alpha values goes to the inherited switch, which also raises the
        // error for an unknown property.
        default: return TVorHighlighterAttributes::IsPropertyStored(property);
    }
}

int64_t TVorHighlighterAttributesModifier::PropertyValue(TVorAttributeProperty property) const {
    switch (property) {
        case apBackAlpha: return backAlpha_;
        case apForeAlpha: return foreAlpha_;
        case apFrameAlpha: return frameAlpha_;
        default: return TVorHighlighterAttributes::PropertyValue(property);
    }
}

void TVorHighlighterAttributesModifier::SetPropertyValue(TVorAttributeProperty property, int64_t value) {
    switch (property) {
        case apBackAlpha: SetBackAlpha(CheckedNarrow<uint8_t>(value)); return;
        case apForeAlpha: SetForeAlpha(CheckedNarrow<uint8_t>(value)); return;
        case apFrameAlpha: SetFrameAlpha(CheckedNarrow<uint8_t>(value)); return;
        default: TVorHighlighterAttributes::SetPropertyValue(property, value);
    }
}

}  // namespace vor
