/*
 * Splits XML into coloured tokens with a state machine whose state, range_, says what is expected
 * next, such as text, a name, a value or the rest of a comment. ScanToken repeats ScanStep until a
 * byte is taken. ScanStep calls the procedure for text or a section directly; in other states the
 * current byte picks a handler, and RangeProc then chooses by state. Each procedure sets the token
 * kind, moves run_ and leaves the state for the next token. Tags and sections also open and close
 * fold blocks on the way, so a change to the states usually touches the folding too.
 */
#include "highlight/languages/xml_language_highlighter.h"

#include <array>
#include <string_view>

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// Element and attribute names.
constexpr bool IsNameByte(uint8_t c) { return IsAsciiWordByte(c) || c == '-' || c == '.' || c == ':'; }

// Blanks of one space token: every byte from 1 to 32 but TAB, LF and CR, so
// that each TAB starts a token of its own.
constexpr bool IsXmlSpaceRun(uint8_t c) { return c >= 1 && c <= 32 && c != 9 && c != 10 && c != 13; }

// The loops over names, blanks, text and values look their bytes up: most
// of a document's bytes go through them. Text stops at a control byte, at
// '<' and at '&'.
constexpr std::array<bool, 256> kNameBytes = ByteClassTable(IsNameByte);
constexpr std::array<bool, 256> kSpaceRunBytes = ByteClassTable(IsXmlSpaceRun);
// A blank (32) is no stop but a TAB is: "a b" is one text token, while a TAB between the letters
// ends the first and starts a space token. '>' is no stop either, so in text it is plain text.
constexpr std::array<bool, 256> kTextStops = ByteClassTable([](uint8_t c) { return c < 32 || c == '<' || c == '&'; });
// An attribute value stops at a line stop, at '&' and at either quote.
constexpr std::array<bool, 256> kValueStops =
    ByteClassTable([](uint8_t c) { return c == 0 || c == 10 || c == 13 || c == '&' || c == '"' || c == '\''; });

// Whether name holds "xmlns": attribute names are short, and the library's
// search calls out for every name.
constexpr bool HoldsXmlns(std::string_view name) {
    constexpr std::string_view kXmlns = "xmlns";
    // The sum stands on the left because sizes are unsigned: for "id", 0 + 5 <= 2 fails at once,
    // whereas 2 - 5 would wrap to a huge number. The match may lie anywhere in the name.
    for (size_t i = 0; i + kXmlns.size() <= name.size(); ++i)
        if (name[i] == 'x' && name.substr(i, kXmlns.size()) == kXmlns) return true;
    return false;
}

// Steps a scan may take without a byte before it is forced on: every chain
// of state changes ends in a step that takes one within a few steps.
constexpr int kMaxEmptySteps = 8;

}  // namespace

TVorXMLHighlighter::TVorXMLHighlighter(TVorObject* owner) : Scaffold(owner) {
    elementAttri_ = AddLanguageAttribute(&vors_attrelementname, "Element Name", TFontStyles{fsBold}, 0x000080);
    textAttri_ = AddLanguageAttribute(&vors_attrtext, "Text", TFontStyles{fsBold}, 0x000000);
    spaceAttri_ = AddLanguageAttribute(&vors_attrwhitespace, "Whitespace");
    entityRefAttri_ = AddLanguageAttribute(&vors_attrentityreference, "Entity Reference", TFontStyles{fsBold}, 0xFF0000);
    processingInstructionAttri_ =
        AddLanguageAttribute(&vors_attrprocessinginstr, "Processing Instruction", {}, 0xFF0000);
    cdataAttri_ = AddLanguageAttribute(&vors_attrcdatasection, "CDATA Section", TFontStyles{fsItalic}, 0x008080);
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsBold, fsItalic}, 0x808080,
                                         0xC0C0C0);
    docTypeAttri_ = AddLanguageAttribute(&vors_attrdoctypesection, "DOCTYPE Section", TFontStyles{fsItalic}, 0xFF0000);
    attributeAttri_ = AddLanguageAttribute(&vors_attrattributename, "Attribute Name", {}, 0x000080);
    namespaceAttributeAttri_ =
        AddLanguageAttribute(&vors_attrnamespaceattrname, "Namespace Attribute Name", {}, 0x0000FF);
    attributeValueAttri_ =
        AddLanguageAttribute(&vors_attrattributevalue, "Attribute Value", TFontStyles{fsBold}, 0x800000);
    namespaceAttributeValueAttri_ = AddLanguageAttribute(&vors_attrnamespaceattrvalue, "Namespace Attribute Value",
                                                         TFontStyles{fsBold}, 0x0000FF);
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol", {}, 0xFF0000);

    // Several kinds share an attribute. All five entity kinds, for instance, use entityRefAttri_,
    // so one setting colours entities in text and in both sorts of quotes.
    SetKindAttributes({{xtkAposAttrValue, attributeValueAttri_}, {xtkAposEntityRef, entityRefAttri_},
                       {xtkAttribute, attributeAttri_}, {xtkCDATA, cdataAttri_}, {xtkComment, commentAttri_},
                       {xtkElement, elementAttri_}, {xtkEntityRef, entityRefAttri_}, {xtkEqual, symbolAttri_},
                       {xtkProcessingInstruction, processingInstructionAttri_},
                       {xtkQuoteAttrValue, attributeValueAttri_}, {xtkQuoteEntityRef, entityRefAttri_},
                       {xtkSpace, spaceAttri_}, {xtkSymbol, symbolAttri_}, {xtkText, textAttri_},
                       {xtknsAposAttrValue, namespaceAttributeValueAttri_}, {xtknsAposEntityRef, entityRefAttri_},
                       {xtknsAttribute, namespaceAttributeAttri_}, {xtknsEqual, symbolAttri_},
                       {xtknsQuoteAttrValue, namespaceAttributeValueAttri_}, {xtknsQuoteEntityRef, entityRefAttri_},
                       {xtkDocType, docTypeAttri_}});

    SetStandardHandlers();
    // This covers '<' and '>' as well, so their own handlers must be set after it; otherwise tags
    // would never be opened or closed.
    SetHandlersWhere([](uint8_t c) { return c > 32; }, &TVorXMLHighlighter::RangeProc);
    SetHandlersWhere(IsScaffoldSpace, &TVorXMLHighlighter::XmlSpaceProc);
    SetHandler('<', &TVorXMLHighlighter::TagOpenProc);
    SetHandler('>', &TVorXMLHighlighter::TagCloseProc);
    FinishHandlers();

    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, attributeAttri_}, {dakKeyword, elementAttri_},
                          {dakWhitespace, spaceAttri_}, {dakSymbol, symbolAttri_}});
}

TVorCharSet TVorXMLHighlighter::GetIdentifierChars() const {
    TVorCharSet set;
    // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int c = 1; c < 256; ++c) {
        const auto b = static_cast<uint8_t>(c);
        // The colon is left out here although the scanner keeps it in names: x:state is one
        // attribute token but two words by this set. Bytes from 128 up are let in, so the bytes of
        // UTF-8 letters count as part of a word.
        set.set(static_cast<size_t>(c), (IsNameByte(b) && b != ':') || b >= 128);
    }
    return set;
}

const std::string_view TVorXMLHighlighter::kSampleSource =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE catalog [\n"
    "  <!ENTITY pub \"Example Press\">\n"
    "]>\n"
    "<!-- a small catalog -->\n"
    "<catalog xmlns:x=\"urn:example\">\n"
    "  <book id='b1' x:state=\"new\">\n"
    "    <title>Caf&#233; &amp; more</title>\n"
    "    <note><![CDATA[ 1 < 2 ]]></note>\n"
    "    <empty/>\n"
    "  </book>\n"
    "</catalog>\n";

std::unique_ptr<TVorCustomFoldConfig> TVorXMLHighlighter::GetFoldConfigInstance(int32_t index) {
    std::unique_ptr<TVorCustomFoldConfig> config = Scaffold::GetFoldConfigInstance(index);
    config->SetEnabled(true);
    if (index == static_cast<int32_t>(xfbElement)) {
        // Markup mode is added to the modes the base class chose, and only for elements; the other
        // block types keep the base's modes.
        config->SetSupportedModes(config->SupportedModes() | TVorCustomFoldConfigModes{fmMarkup});
        config->SetModes(config->Modes() | TVorCustomFoldConfigModes{fmMarkup});
    }
    return config;
}

std::unique_ptr<TVorCustomCodeFoldBlock> TVorXMLHighlighter::CreateRootCodeFoldBlock() {
    std::unique_ptr<TVorCustomCodeFoldBlock> root = Scaffold::CreateRootCodeFoldBlock();
    root->InitRootBlockType(xfbRoot);
    return root;
}

// ---------------------------------------------------------------------------
// Folding helpers

bool TVorXMLHighlighter::ElementFoldEnabled() { return GetFoldConfig(static_cast<int32_t>(xfbElement))->Enabled(); }

bool TVorXMLHighlighter::TopBlockIs(TVorFoldBlockType type) {
    // A disabled type opens its non-folding copy, numbered past the configs;
    // its end closes that copy just the same, or it would stay open for good.
    const TVorFoldBlockType top = TopCodeFoldBlockType(0);
    return top == type || top == type + kFoldConfigInstanceCount;
}

// Does nothing when another block is on top, so the end of a comment or section can't close an
// element around it.
void TVorXMLHighlighter::CloseBlockOf(TVorFoldBlockType type) {
    if (TopBlockIs(type)) EndXmlCodeFoldBlock();
}

// ---------------------------------------------------------------------------
// Scanning

void TVorXMLHighlighter::ScanToken() {
    // A step that only changes the state is followed by the step of the new
    // state on the same byte.
    for (int steps = 0; run_ == tokenPos_; ++steps) {
        if (steps == kMaxEmptySteps) {
            // Never reached by the scanners; a guard against a state that
            // takes nothing, so that the line's scan always ends.
            tokenKind_ = xtkText;
            ++run_;
            range_ = xrsText;
            return;
        }
        // Some steps only change the state. In a value that begins with "&amp;", ValueProc takes
        // nothing and sets the entity state, and the next step takes the entity.
        ScanStep();
        // A null token may take no byte, so the loop condition alone would not end here; the scan
        // would run on to the guard above and be pushed past the line's end.
        if (tokenKind_ == xtkNull) return;
    }
}

// Text and the sections come first because '<', '>' or blanks may be mere content there. In the
// remaining states the byte decides first, so '>' ends a tag whatever part of it was expected
// next.
void TVorXMLHighlighter::ScanStep() {
    switch (range_) {
        case xrsCDATA: CDATAProc(); break;
        case xrsComment: CommentProc(); break;
        case xrsProcessingInstruction: ProcessingInstructionProc(); break;
        case xrsText: TextProc(); break;
        case xrsDocType:
        case xrsDocTypeSquareBraces: DocTypeProc(); break;
        default: DispatchByte(); break;
    }
}

void TVorXMLHighlighter::XmlSpaceProc() {
    tokenKind_ = xtkSpace;
    // The first byte is taken untested because a TAB, which also leads here, is not in the run
    // table. The state is left alone, so a tag goes on after the blank where it stopped.
    ++run_;
    while (kSpaceRunBytes[Cur()]) ++run_;
}

// Gets the bytes above 32 except '<' and '>', which have handlers of their own. Text and section
// states don't reach it, which leaves only the entity states for the default.
void TVorXMLHighlighter::RangeProc() {
    switch (range_) {
        case xrsAposAttrValue:
        case xrsnsAposAttrValue: ValueProc('\''); break;
        case xrsQuoteAttrValue:
        case xrsnsQuoteAttrValue: ValueProc('"'); break;
        case xrsAttribute: AttributeNameProc(); break;
        case xrsElement:
        case xrsCloseElement:
        case xrsOpenElement: ElementNameProc(); break;
        case xrsEqual:
        case xrsnsEqual: EqualsProc(); break;
        default: EntityProc(); break;  // the five entity states
    }
}

void TVorXMLHighlighter::TagOpenProc() {
    ++run_;
    switch (Cur()) {
        case '/':
            tokenKind_ = xtkSymbol;
            range_ = xrsCloseElement;
            ++run_;
            return;
        case '?':
            tokenKind_ = xtkProcessingInstruction;
            range_ = xrsProcessingInstruction;
            StartXmlCodeFoldBlock(xfbProcessingInstruction);
            ++run_;
            return;
        case '!':
            // run_ stands on the '!', so the tests look one byte further and the steps count the
            // '!' too: 3 for "!--", 8 for "!DOCTYPE" and for "![CDATA[".
            if (StartsWithAt(run_ + 1, "--")) {
                tokenKind_ = xtkSymbol;
                range_ = xrsComment;
                StartXmlCodeFoldBlock(xfbComment);
                run_ += 3;
            } else if (StartsWithAt(run_ + 1, "DOCTYPE")) {
                tokenKind_ = xtkDocType;
                range_ = xrsDocType;
                StartXmlCodeFoldBlock(xfbDocType);
                run_ += 8;
            } else if (StartsWithAt(run_ + 1, "[CDATA[")) {
                tokenKind_ = xtkCDATA;
                range_ = xrsCDATA;
                StartXmlCodeFoldBlock(xfbCDATA);
                run_ += 8;
            } else {
                // Any other declaration, such as <!ENTITY outside a DOCTYPE, gets its name
                // coloured but opens no fold block, as ElementNameProc opens one only in the
                // xrsOpenElement state.
                tokenKind_ = xtkSymbol;
                range_ = xrsElement;
                ++run_;
            }
            return;
        default:
            // The byte after '<' is not taken; it begins the name token. The fold block waits for
            // that token too, because it needs the name.
            tokenKind_ = xtkSymbol;
            range_ = xrsOpenElement;
            return;
    }
}

void TVorXMLHighlighter::TagCloseProc() {
    // Closes the block of an element that ends itself. In <empty/> the name has opened a block,
    // the '/' was taken by EqualsProc, and the '>' finds that '/' just before it. The test of run_
    // keeps the look back inside the line.
    if (run_ > 0 && At(run_ - 1) == '/' && TopCodeFoldBlockType(0) == xfbElement && ElementFoldEnabled())
        EndXmlNodeCodeFoldBlock(run_, "");
    tokenKind_ = xtkSymbol;
    range_ = xrsText;
    ++run_;
}

void TVorXMLHighlighter::ElementNameProc() {
    // A leading slash belongs to the token but not to the name given to the folding, so nameStart
    // is set after it.
    if (Cur() == '/') ++run_;
    const int32_t nameStart = run_;
    while (kNameBytes[Cur()]) ++run_;
    const std::string_view name(line_ + nameStart, static_cast<size_t>(run_ - nameStart));
    if (range_ == xrsOpenElement && ElementFoldEnabled()) StartXmlNodeCodeFoldBlock(xfbElement, nameStart, name);
    else if (range_ == xrsCloseElement && ElementFoldEnabled()) EndXmlNodeCodeFoldBlock(nameStart, name);
    tokenKind_ = xtkElement;
    // This state follows a closing name as well; the '>' after it goes to TagCloseProc by its
    // byte, whatever the state.
    range_ = xrsAttribute;
}

void TVorXMLHighlighter::AttributeNameProc() {
    // A quote here is normally the closing one that ValueProc left behind. The state stays, so
    // another attribute may follow.
    if (Cur() == '"' || Cur() == '\'') {
        tokenKind_ = xtkSymbol;
        ++run_;
        return;
    }
    while (kNameBytes[Cur()]) ++run_;
    const std::string_view name(line_ + tokenPos_, TokenLength());
    // The choice is carried on in the state: xmlns:x leads to the namespace forms of the equals
    // sign and the value, while x:state takes the plain ones. An empty name also moves on, and
    // EqualsProc then takes the byte that was no name.
    if (HoldsXmlns(name)) {
        tokenKind_ = xtknsAttribute;
        range_ = xrsnsEqual;
    } else {
        tokenKind_ = xtkAttribute;
        range_ = xrsEqual;
    }
}

// Takes everything up to and including the opening quote, so =" is one token. If the line ends
// first, the state is unchanged and the search for the quote can go on in the next line.
void TVorXMLHighlighter::EqualsProc() {
    const bool ns = range_ == xrsnsEqual;
    tokenKind_ = ns ? xtknsEqual : xtkEqual;
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return;
        ++run_;
        // This is the slash of <empty/>. AttributeNameProc found no name there and moved on to the
        // equals state without taking a byte.
        if (c == '/') {
            tokenKind_ = xtkSymbol;
            range_ = xrsElement;
            return;
        }
        if (c == '"') {
            range_ = ns ? xrsnsQuoteAttrValue : xrsQuoteAttrValue;
            return;
        }
        if (c == '\'') {
            range_ = ns ? xrsnsAposAttrValue : xrsAposAttrValue;
            return;
        }
    }
}

void TVorXMLHighlighter::ValueProc(uint8_t quote) {
    const bool ns = range_ == xrsnsQuoteAttrValue || range_ == xrsnsAposAttrValue;
    if (quote == '"') tokenKind_ = ns ? xtknsQuoteAttrValue : xtkQuoteAttrValue;
    else tokenKind_ = ns ? xtknsAposAttrValue : xtkAposAttrValue;
    for (;;) {
        while (!kValueStops[Cur()]) ++run_;
        const uint8_t c = Cur();
        // The state is kept at a line stop, so a value may run over several lines.
        if (IsLineStop(c)) return;
        // The closing quote is not taken; AttributeNameProc makes it a symbol. For an empty value
        // this step takes nothing at all and the quote is the next token.
        if (c == quote) {
            range_ = xrsAttribute;
            return;
        }
        if (c == '&') {
            if (quote == '"') range_ = ns ? xrsnsQuoteEntityRef : xrsQuoteEntityRef;
            else range_ = ns ? xrsnsAPosEntityRef : xrsAPosEntityRef;
            return;
        }
        ++run_;  // the other quote
    }
}

// Starts on the '&', so it takes at least one byte. It ends after a ';' or before a blank or
// control byte, then returns to the state it came from: in "a&lt;b" the value goes on with b.
void TVorXMLHighlighter::EntityProc() {
    for (;;) {
        const uint8_t c = Cur();
        if (c <= 32) break;
        ++run_;
        if (c == ';') break;
    }
    switch (range_) {
        case xrsAPosEntityRef: tokenKind_ = xtkAposEntityRef; range_ = xrsAposAttrValue; break;
        case xrsQuoteEntityRef: tokenKind_ = xtkQuoteEntityRef; range_ = xrsQuoteAttrValue; break;
        case xrsnsAPosEntityRef: tokenKind_ = xtknsAposEntityRef; range_ = xrsnsAposAttrValue; break;
        case xrsnsQuoteEntityRef: tokenKind_ = xtknsQuoteEntityRef; range_ = xrsnsQuoteAttrValue; break;
        default: tokenKind_ = xtkEntityRef; range_ = xrsText; break;
    }
}

void TVorXMLHighlighter::TextProc() {
    if (Cur() < 32 || Cur() == '<') {
        DispatchByte();
        return;
    }
    tokenKind_ = xtkText;
    while (!kTextStops[Cur()]) ++run_;
    // A text that starts with '&' takes nothing here and leaves the byte to EntityProc. "Caf&#233;
    // &amp; more" gives Caf, the entity, a blank as text, the second entity and " more".
    if (Cur() == '&') range_ = xrsEntityRef;
}

void TVorXMLHighlighter::CommentProc() {
    // The closer is a symbol token of its own, so it is tested before the body, whose loop stops
    // just in front of it. In <!----> it follows the opener directly.
    if (StartsWithAt(run_, "-->")) {
        tokenKind_ = xtkSymbol;
        run_ += 3;
        range_ = xrsText;
        CloseBlockOf(xfbComment);
        return;
    }
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = xtkComment;
    while (!IsLineStop(Cur()) && !StartsWithAt(run_, "-->")) ++run_;
}

void TVorXMLHighlighter::SectionProc(int32_t kind, char closer, int32_t closerCount, TVorFoldBlockType block) {
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = kind;
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return;
        ++run_;
        // After the step, run_ - 1 is the index of the '>', and closerCount bytes must lie before
        // it on this line. For "]]>" at the line's start that index is 2, and bytes 1 and 0 are
        // compared. Unlike a comment's, this closer stays part of the section's token.
        if (c != '>' || run_ - 1 < closerCount) continue;
        bool closed = true;
        for (int32_t i = 1; i <= closerCount; ++i) closed = closed && At(run_ - 1 - i) == static_cast<uint8_t>(closer);
        if (closed) break;
    }
    range_ = xrsText;
    CloseBlockOf(block);
}

// The '>' closes with "]]" directly before it on the line.
void TVorXMLHighlighter::CDATAProc() { SectionProc(xtkCDATA, ']', 2, xfbCDATA); }

// The '>' closes with a '?' directly before it, the opener's own included.
void TVorXMLHighlighter::ProcessingInstructionProc() {
    SectionProc(xtkProcessingInstruction, '?', 1, xfbProcessingInstruction);
}

void TVorXMLHighlighter::DocTypeProc() {
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = xtkDocType;
    // Inside the brackets only ']' counts, so the '>' of an <!ENTITY ...> line doesn't end the
    // DOCTYPE. In the sample the "]" leads back to xrsDocType and the '>' after it closes the
    // section.
    if (range_ == xrsDocTypeSquareBraces) {
        if (ScanPastCloser("]")) range_ = xrsDocType;
        return;
    }
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return;
        ++run_;
        if (c == '>') {
            range_ = xrsText;
            CloseBlockOf(xfbDocType);
            return;
        }
        if (c == '[') {
            // The bracket state is needed only when the ']' is not on the same line; otherwise the
            // next token goes on after it in the xrsDocType state.
            if (!ScanPastCloser("]")) range_ = xrsDocTypeSquareBraces;
            return;
        }
    }
}

namespace {

// The colours, styles and settings the program ships.
void ShipXML(TVorXMLHighlighter& h) {
    ShipAttribute(h.ElementAttri(), kShippedGreen);
    ShipAttribute(h.AttributeAttri(), clTeal);
    ShipAttribute(h.AttributeValueAttri(), clNone, TVorShippedStyle::ssPlain);
    ShipAttribute(h.TextAttri(), clNone);
    ShipAttribute(h.EntityRefAttri(), kShippedOrange);
    ShipAttribute(h.ProcessingInstructionAttri(), kShippedOrange);
    // The constructor gives comments a grey background, which the shipped look drops.
    h.CommentAttri()->SetBackground(clNone);
    ShipAttribute(h.CommentAttri(), kShippedOrange, TVorShippedStyle::ssBold);
    ShipAttribute(h.DocTypeAttri(), kShippedLightBlue);
    ShipAttribute(h.SymbolAttri(), kShippedGreen);
    h.SetWantBracesParsed(false);
}

}  // namespace

const TVorLanguageDescriptor& TVorXMLHighlighter::Language() {
    // Each filter lists its patterns twice, in the label and after the '|', where they take
    // effect. A new extension therefore has to be added in four places.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorXMLHighlighter>,
        .ClassFilter = "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd",
        .Component = "VorXMLHighlighter",
        .Filter = "XML-Dokumente (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd",
        .Command = "actHighlighterXML",
        .Caption = "XML-Dokumente",
        .CommentStart = "<!--",
        .CommentEnd = "-->",
        .Ship = &ShipAs<TVorXMLHighlighter, ShipXML>,
    };
    return kLanguage;
}

}  // namespace vor
