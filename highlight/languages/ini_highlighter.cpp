/*
 * Splits INI lines into coloured tokens. ScanToken lets KeyProc take a line that starts with a
 * digit or an unknown byte; other positions go through the handler table, which BuildHandlers
 * fills according to the active comment characters. The handlers set tokenKind_ and move run_ past
 * the token, and SectionProc and CommentProc read run_ as 0 to tell that they stand at the start
 * of the line. None of the handlers here touches range_.
 */
#include "highlight/languages/ini_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

TVorIniHighlighter::TVorIniHighlighter(TVorObject* owner) : Scaffold(owner) {
    // Listed under their captions' texts (no stored names of their own).
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "", TFontStyles{fsItalic}, 0x008000);
    textAttri_ = AddLanguageAttribute(&vors_attrtext, "");
    sectionAttri_ = AddLanguageAttribute(&vors_attrsection, "", TFontStyles{fsBold});
    keyAttri_ = AddLanguageAttribute(&vors_attrkey, "", {}, 0xFF0000);
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "", {}, 0x0000FF);
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(initkComment, commentAttri_);
    SetKindAttribute(initkText, textAttri_);
    SetKindAttribute(initkSection, sectionAttri_);
    SetKindAttribute(initkKey, keyAttri_);
    SetKindAttribute(initkNumber, numberAttri_);
    SetKindAttribute(initkSpace, spaceAttri_);
    SetKindAttribute(initkString, stringAttri_);
    SetKindAttribute(initkSymbol, symbolAttri_);
    SetDefaultAttribute(dakComment, commentAttri_);
    SetDefaultAttribute(dakKeyword, keyAttri_);
    SetDefaultAttribute(dakString, stringAttri_);
    SetDefaultAttribute(dakWhitespace, spaceAttri_);
    SetDefaultAttribute(dakSymbol, symbolAttri_);
    SetDefaultAttribute(dakNumber, numberAttri_);

    // Set first, because BuildHandlers reads the set to decide what ';' and '#' do.
    commentTypes_ = {ictSemicolon};
    BuildHandlers();
}

// Fills the handler table for the constructor and again after a change of the comment characters.
// Both ';' and '#' are assigned in either case, so a character taken out of the set loses
// CommentProc.
void TVorIniHighlighter::BuildHandlers() {
    SetStandardHandlers();
    SetHandler('[', &TVorIniHighlighter::SectionProc);
    SetHandler('=', &TVorIniHighlighter::EqualsProc);
    SetHandlersWhere(IsAsciiDigit, &TVorIniHighlighter::NumberProc);
    SetHandlers("\"'", &TVorIniHighlighter::StringProc);
    // An inactive comment character is text like any other byte.
    if (commentTypes_.Contains(ictSemicolon)) SetHandler(';', &TVorIniHighlighter::CommentProc);
    else SetHandler(';', &TVorIniHighlighter::UnknownProc);
    if (commentTypes_.Contains(ictHash)) SetHandler('#', &TVorIniHighlighter::CommentProc);
    else SetHandler('#', &TVorIniHighlighter::UnknownProc);
    FinishHandlers();
}

void TVorIniHighlighter::SetCommentTypes(TVorIniCommentTypes value) {
    if (value == commentTypes_) return;
    commentTypes_ = value;
    BuildHandlers();
    // Marked before NotifyChange goes out, since the tokens themselves change and not just their
    // colours.
    SetAttributeChangeNeedScan(true);
    NotifyChange(this);
}

const std::string_view TVorIniHighlighter::kSampleSource =
    "; Sample settings\n"
    "[Editor]\n"
    "Font=\"Courier New\"\n"
    "Size = 10\n"
    "Scale=1.5e0\n"
    "\n"
    "[Recent]\n"
    "File1=C:\\Texts\\notes.txt\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorIniHighlighter::ScanToken() {
    const uint8_t c = Cur();
    // In "12=5" the first byte opens the key "12", while the 5 after '=' is a number. An indented
    // line gets no key: its blank stands at run_ 0, so the word after it comes with run_ above 0.
    if (run_ == 0 && (IsAsciiDigit(c) || IsUnknownByte(c))) KeyProc();
    else DispatchByte();
}

// Runs up to '=' or the line's end, so "Size = 10" gives the key "Size " with its blank, and a
// line without '=' is a key throughout.
void TVorIniHighlighter::KeyProc() {
    tokenKind_ = initkKey;
    while (!IsLineStop(Cur()) && Cur() != '=') ++run_;
}

void TVorIniHighlighter::SectionProc() {
    // Past the line start '[' is a text token of one byte, as in "a=[b]".
    if (run_ != 0) {
        tokenKind_ = initkText;
        ++run_;
        return;
    }
    tokenKind_ = initkSection;
    TakeToClosing(']');
}

void TVorIniHighlighter::CommentProc() {
    if (run_ != 0) {
        tokenKind_ = initkText;
        ++run_;
        return;
    }
    TakeRestOfLineAs(initkComment);
}

void TVorIniHighlighter::EqualsProc() {
    tokenKind_ = initkSymbol;
    ++run_;
}

// The loop steps over the digit that led here before it tests anything. "1.5e0" is one number and
// so is "1.2.3"; in "1e-5" the token ends after "1e", since a sign is not accepted.
void TVorIniHighlighter::NumberProc() {
    tokenKind_ = initkNumber;
    do ++run_;
    while (IsAsciiDigit(Cur()) || Cur() == '.' || Cur() == 'e' || Cur() == 'E');
    // A letter after the digits makes the whole token text.
    if (IsAsciiLetter(Cur())) UnknownProc();
}

void TVorIniHighlighter::StringProc() {
    tokenKind_ = initkString;
    TakeQuotedPastDoubledOpening(Cur());
}

namespace {

// The colours, styles and settings the program ships.
void ShipIni(TVorIniHighlighter& h) {
    // Key, number and symbol are null here; the first two get calls of their own below.
    ShipCodeColors(h.CommentAttri(), nullptr, nullptr, h.StringAttri(), nullptr);
    ShipAttribute(h.KeyAttri(), kShippedGreen, TVorShippedStyle::ssBold);
    ShipAttribute(h.NumberAttri(), kShippedLightBlue);
}

}  // namespace

const TVorLanguageDescriptor& TVorIniHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorIniHighlighter>,
        .ClassFilter = "INI Files (*.ini)|*.ini",
        .Component = "VorIniHighlighter",
        .Filter = "INI-Dateien (*.ini)|*.ini",
        .Command = "actHighlighterINI",
        .Caption = "INI-Dateien",
        .CommentStart = ";",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorIniHighlighter, ShipIni>,
    };
    return kLanguage;
}

}  // namespace vor
