/*
 * Cuts style sheet lines into coloured tokens, driven by a table of handlers by byte value and by
 * two bits in range_. ScanToken sends an open block comment to CommentProc and otherwise lets the
 * next byte pick the handler. The brace handlers set and clear srsBlock, which ColorProc and
 * ContextByteProc read to tell values from selectors. As range_ is what one line hands to the
 * next, lines must be scanned in order or from a stored range.
 */
#include "highlight/languages/css_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// Words: '-', digits, '@', letters and '_'. Both cases of a letter weigh the
// same (1 to 26), '_' 31, the hyphen -19 (so a hash can fall below zero);
// digits and '@' weigh nothing.
constexpr bool IsCssWordByte(uint8_t c) { return IsAsciiWordByte(c) || c == '-' || c == '@'; }

// By these weights the lightest listed words, such as cm (3 + 13) and deg (4 + 5 + 7), come to 16,
// which is kFirstKeywordBucket, and the heaviest, transition-timing-function (139 + 72 + 102 - 2 *
// 19), comes to 275, the last of the 276 buckets. A word outside that span calls for new
// constants.
constexpr TVorLanguageTables kCssTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        identifier = hashByte = IsCssWordByte(c);
        if (IsAsciiUpper(c)) value = c - 'A' + 1;
        else if (IsAsciiLower(c)) value = c - 'a' + 1;
        else if (c == '_') value = 31;
        else if (c == '-') value = -19;
    });

// The kind of a byte whose meaning depends on the declaration block.
struct TContextKinds {
    int32_t Inside;
    int32_t Outside;
};

// The ':' of "a:hover" stands outside a block and is a selector byte; in "color: red" inside one
// it is a plain symbol. A byte newly given to ContextByteProc in the constructor gets the default
// pair unless it has a case here.
constexpr TContextKinds ContextKinds(uint8_t c) {
    switch (c) {
        case '%': return {stkMeasurementUnit, stkIdentifier};
        case ':': return {stkSymbol, stkSelector};
        case ';': return {stkSymbol, stkIdentifier};
        default: return {stkIdentifier, stkSelector};  // * + , . = > [ ] ~
    }
}

}  // namespace

const TVorLanguageTables& TVorCssHighlighter::Tables() { return kCssTables; }

const TVorKeywordTable& TVorCssHighlighter::Keywords() {
    // Built on the first call and shared by the instances; C++ runs the initialiser once even if
    // threads meet here.
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByValue);
        t.SetFirstBucket(kFirstKeywordBucket);
        t.Add(stkKey,
             {"@charset", "@font-face", "@import", "@keyframes", "@media", "@supports", "align-content",
              "align-items", "align-self", "animation", "animation-delay", "animation-direction",
              "animation-duration", "animation-fill-mode", "animation-iteration-count", "animation-name",
              "animation-play-state", "animation-timing-function", "appearance", "ascent", "azimuth", "b-box",
              "backface-visibility", "background", "background-attachment", "background-clip", "background-color",
              "background-image", "background-origin", "background-position", "background-position-x",
              "background-position-y", "background-repeat", "background-size", "baseline", "behavior", "border",
              "border-bottom", "border-bottom-color", "border-bottom-left-radius", "border-bottom-right-radius",
              "border-bottom-style", "border-bottom-width", "border-collapse", "border-color", "border-image",
              "border-image-outset", "border-image-repeat", "border-image-slice", "border-image-source",
              "border-image-width", "border-left", "border-left-color", "border-left-style", "border-left-width",
              "border-radius", "border-right", "border-right-color", "border-right-style", "border-right-width",
              "border-spacing", "border-style", "border-top", "border-top-color", "border-top-left-radius",
              "border-top-right-radius", "border-top-style", "border-top-width", "border-width", "bottom",
              "box-align", "box-decoration-break", "box-direction", "box-flex", "box-flex-group", "box-lines",
              "box-ordinal-group", "box-orient", "box-pack", "box-shadow", "box-sizing", "cap-height",
              "caption-side", "centerline", "clear", "clip", "color", "column-count", "column-fill", "column-gap",
              "column-rule", "column-rule-color", "column-rule-style", "column-rule-width", "column-span",
              "column-width", "columns", "content", "counter", "counter-increment", "counter-reset", "cue",
              "cue-after", "cue-before", "cursor", "definition-src", "deg", "descent", "direction", "display",
              "elevation", "empty-cells", "filter", "flex", "flex-basis", "flex-direction", "flex-flow", "flex-grow",
              "flex-shrink", "flex-wrap", "float", "font", "font-family", "font-size", "font-size-adjust",
              "font-stretch", "font-style", "font-variant", "font-weight", "grad", "grid-columns", "grid-rows",
              "hanging-punctuation", "height", "Hz", "icon", "ime-mode", "justify-content", "kHz", "layout-grid",
              "layout-grid-line", "layout-grid-mode", "layout-grid-type", "left", "letter-spacing", "line-break",
              "line-height", "list-style", "list-style-image", "list-style-position", "list-style-type", "margin",
              "margin-bottom", "margin-left", "margin-right", "margin-top", "marker-offset", "marks", "mathline",
              "max-height", "max-width", "min-height", "min-width", "ms", "nav-down", "nav-index", "nav-left",
              "nav-right", "nav-up", "object-fit", "object-position", "opacity", "order", "orphans", "outline",
              "outline-color", "outline-offset", "outline-style", "outline-width", "overflow", "overflow-style",
              "overflow-x", "overflow-y", "padding", "padding-bottom", "padding-left", "padding-right",
              "padding-top", "page", "page-break-after", "page-break-before", "page-break-inside", "panose-1",
              "pause", "pause-after", "pause-before", "perspective", "perspective-origin", "pitch", "pitch-range",
              "play-during", "position", "punctuation-trim", "quotes", "rad", "resize", "richness", "right",
              "rotation", "rotation-point", "ruby-align", "ruby-overhang", "ruby-position", "run-in", "s",
              "scrollbar-3d-light-color", "scrollbar-arrow-color", "scrollbar-base-color",
              "scrollbar-dark-shadow-color", "scrollbar-face-color", "scrollbar-highlight-color",
              "scrollbar-shadow-color", "size", "slope", "speak", "speak-header", "speak-numeral",
              "speak-punctuation", "speech-rate", "src", "stemh", "stemv", "stress", "tab-size", "table-layout",
              "target", "target-name", "target-new", "target-position", "text-align", "text-align-last",
              "text-autospace", "text-decoration", "text-decoration-color", "text-decoration-line",
              "text-decoration-style", "text-emphasis", "text-indent", "text-justify", "text-kashida-space",
              "text-outline", "text-overflow", "text-shadow", "text-transform", "text-underline-position",
              "text-wrap", "top", "top-line", "transform", "transform-origin", "transform-style", "transition",
              "transition-delay", "transition-duration", "transition-property", "transition-timing-function",
              "unicode-bidi", "unicode-range", "units-per-em", "user-select", "vertical-align", "visibility",
              "voice-family", "volume", "white-space", "widows", "width", "widths", "word-break", "word-spacing",
              "word-wrap", "writing-mode", "x-height", "z-index", "zoom"});
        // These report the unit kind in and out of a block, as IdentProc does not look at the
        // block bit.
        t.Add(stkMeasurementUnit, {"cm", "em", "ex", "in", "mm", "pc", "pt", "px"});
        return t;
    }();
    return table;
}

// The attributes are created first because the kind map and the default list below take the member
// pointers as they are then, and those are null until assigned.
TVorCssHighlighter::TVorCssHighlighter(TVorObject* owner) : Scaffold(owner) {
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    keyAttri_ = AddLanguageAttribute(&vors_attrkey, "Key", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    measurementUnitAttri_ = AddLanguageAttribute(&vors_attrmeasurementunitvalue, "Measurement unit");
    selectorAttri_ = AddLanguageAttribute(&vors_attrselectorvalue, "Selector");
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(stkComment, commentAttri_);
    SetKindAttribute(stkIdentifier, identifierAttri_);
    SetKindAttribute(stkKey, keyAttri_);
    SetKindAttribute(stkNumber, numberAttri_);
    SetKindAttribute(stkSpace, spaceAttri_);
    SetKindAttribute(stkString, stringAttri_);
    SetKindAttribute(stkSymbol, symbolAttri_);
    SetKindAttribute(stkMeasurementUnit, measurementUnitAttri_);
    SetKindAttribute(stkSelector, selectorAttri_);
    SetKindAttribute(stkUnknown, identifierAttri_);

    Keywords();
    SetStandardHandlers();
    // An '@' may open a word, so @media is one token. The hyphen is a word byte too but is missing
    // here: it continues a word, as in margin-top, while a leading one goes to HyphenProc.
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_' || c == '@'; },
                     &TVorCssHighlighter::IdentProc);
    SetHandlersWhere(IsAsciiDigit, &TVorCssHighlighter::NumberProc);
    SetHandler('-', &TVorCssHighlighter::HyphenProc);
    SetHandlers("#$", &TVorCssHighlighter::ColorProc);
    SetHandlers("%:;*+,.=>[]~", &TVorCssHighlighter::ContextByteProc);
    AddSingleSymbols(stkSymbol, "()");
    SetHandler('{', &TVorCssHighlighter::BraceOpenProc);
    SetHandler('}', &TVorCssHighlighter::BraceCloseProc);
    SetHandler('/', &TVorCssHighlighter::SlashProc);
    SetHandlers("\"'", &TVorCssHighlighter::StringProc);
    FinishHandlers();

    range_ = 0;
    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_}, {dakKeyword, keyAttri_},
                          {dakString, stringAttri_}, {dakWhitespace, spaceAttri_}, {dakSymbol, symbolAttri_},
                          {dakNumber, numberAttri_}});
}

// The first '}' of the sample already clears the block bit, so the second changes nothing and the
// last line starts with selectors.
std::string TVorCssHighlighter::GetSampleSource() const {
    return "/* page layout */\n"
           "@media screen {\n"
           "  body { color: #ff0000; margin: -5px 0 1.5em; }\n"
           "}\n"
           "a:hover, .note > p { font-family: 'Open Sans', \"Arial\"; width: 50%; }\n";
}

// ---------------------------------------------------------------------------
// Scanning

void TVorCssHighlighter::ScanToken() {
    // An open comment comes before the byte table: on its later lines a quote or brace must not
    // start a token of its own or change the block bit.
    if ((range_ & srsComment) != 0) CommentProc();
    else DispatchByte();
}

void TVorCssHighlighter::IdentProc() { ScanWord(Keywords(), stkIdentifier); }

void TVorCssHighlighter::NumberProc() {
    tokenKind_ = stkNumber;
    ++run_;
    for (;;) {
        const uint8_t c = Cur();
        // An 'e' is taken as an exponent unless 'x' or 'm' follows, since those start the units ex
        // and em: "1e3" stays whole, while "1.5em" gives 1.5 and leaves em to IdentProc. A dot
        // before another dot ends the number, so "1..2" stops after the 1.
        if (IsAsciiDigit(c) || c == 'E') ++run_;
        else if (c == '.' && At(run_ + 1) != '.') ++run_;
        else if (c == 'e' && At(run_ + 1) != 'x' && At(run_ + 1) != 'm') ++run_;
        else break;
    }
}

// The digits are left to later tokens: " -5px" gives '-' and 5 as two numbers and px as a unit,
// while the hyphen in "3-5" is an identifier.
void TVorCssHighlighter::HyphenProc() {
    // After a blank, a hyphen before a value starts a negative number; the
    // value itself scans on its own. Any other hyphen (also one after a
    // blank that starts nothing, as in "a - b") is a plain identifier byte.
    const bool afterBlank = run_ > 0 && At(run_ - 1) == ' ';
    const auto startsValue = [](uint8_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); };
    tokenKind_ = stkIdentifier;
    ++run_;
    if (!afterBlank) return;
    if (startsValue(Cur())) {
        tokenKind_ = stkNumber;
    } else if (Cur() == '.' && startsValue(At(run_ + 1))) {
        tokenKind_ = stkNumber;
        // The dot goes with the hyphen, as on its own it would reach ContextByteProc: " -.5em"
        // gives "-.", 5 and em.
        ++run_;
    }
}

// Inside a block the lead and the hex digits after it are one number token of whatever length,
// seven bytes for "#ff0000" and one for a lone '#'. Outside, the lead stands alone and the name in
// "#nav" is scanned as a word.
void TVorCssHighlighter::ColorProc() {
    const uint8_t lead = Cur();
    ++run_;
    if (Inside()) {
        tokenKind_ = stkNumber;
        while (IsHexDigitByte(Cur())) ++run_;
    } else {
        tokenKind_ = lead == '#' ? stkSelector : stkIdentifier;
    }
}

void TVorCssHighlighter::ContextByteProc() {
    const TContextKinds kinds = ContextKinds(Cur());
    tokenKind_ = Inside() ? kinds.Inside : kinds.Outside;
    ++run_;
}

void TVorCssHighlighter::BraceOpenProc() {
    tokenKind_ = stkSymbol;
    ++run_;
    // Setting a bit that is already set does nothing, so an inner '{' adds no depth.
    range_ |= srsBlock;
}

void TVorCssHighlighter::BraceCloseProc() {
    tokenKind_ = stkSymbol;
    ++run_;
    // One '}' ends the block however many '{' came before it: in "@media x { a { } b:c" the ':' is
    // a selector byte again.
    range_ &= ~srsBlock;
}

void TVorCssHighlighter::SlashProc() {
    ++run_;
    if (Cur() != '*') {
        tokenKind_ = stkIdentifier;
        return;
    }
    tokenKind_ = stkComment;
    range_ |= srsComment;
    ++run_;
    // The opener's '*' never closes the comment ("/*/" stays open).
    if (!IsLineStop(Cur())) CommentBody();
}

void TVorCssHighlighter::CommentBody() {
    for (;;) {
        if (Cur() == '*' && At(run_ + 1) == '/') {
            run_ += 2;
            range_ &= ~srsComment;
            return;
        }
        // The step comes before the stop test, so a CR or LF at the start of the token is passed
        // over and the scan cannot stall on it.
        ++run_;
        if (IsLineStop(Cur())) return;
    }
}

// A comment goes on over CR and LF bytes inside a line: they are comment
// bytes like any other; only the line's end gives the null token.
void TVorCssHighlighter::CommentProc() {
    // The null token has to be given here, as CommentBody would step past the NUL.
    if (Cur() == 0) {
        NullProc();
        return;
    }
    tokenKind_ = stkComment;
    CommentBody();
}

void TVorCssHighlighter::StringProc() {
    const uint8_t quote = Cur();
    tokenKind_ = stkString;
    ++run_;
    // Three single quotes in a row open the string together; otherwise the second would close an
    // empty string at once.
    if (quote == '\'' && Cur() == '\'' && At(run_ + 1) == '\'') run_ += 2;
    while (!IsLineStop(Cur()) && Cur() != quote) ++run_;
    // A string left open ends at the line stop without a closing quote. The range has no string
    // bit, so the next line does not continue it.
    if (Cur() == quote) ++run_;
}

namespace {

// The colours, styles and settings the program ships.
void ShipCss(TVorCssHighlighter& h) {
    ShipCodeColors(h.CommentAttri(), nullptr, nullptr, nullptr, h.SymbolAttri());
    ShipAttribute(h.IdentifierAttri(), kShippedGreen, TVorShippedStyle::ssBold);
    ShipAttribute(h.KeyAttri(), kShippedLightBlue, TVorShippedStyle::ssPlain);
    ShipAttribute(h.StringAttri(), clRed);
}

}  // namespace

// CommentStart and CommentEnd repeat the marks that SlashProc and CommentBody test byte by byte,
// so the two places must agree.
const TVorLanguageDescriptor& TVorCssHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorCssHighlighter>,
        .ClassFilter = "Cascading Stylesheets (*.css)|*.css",
        .Component = "VorCssHighlighter",
        .Filter = "Cascading Stylesheets (*.css)|*.css",
        .Command = "actHighlighterCasStyl",
        .Caption = "Cascading Stylesheets",
        .CommentStart = "/*",
        .CommentEnd = "*/",
        .Ship = &ShipAs<TVorCssHighlighter, ShipCss>,
    };
    return kLanguage;
}

}  // namespace vor
