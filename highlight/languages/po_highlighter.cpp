/*
 * Splits gettext translation catalogues into coloured tokens. No construct reaches over a line
 * end, so each line is scanned without knowledge of the one before. What matters instead is the
 * position: a "#" or a byte of no other class is treated differently at the start of a line than
 * further on. The remaining bytes go through the handlers set up in the constructor, and words are
 * checked against a short keyword list after they have been measured.
 */
#include "highlight/languages/po_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// Changes A to Z only; bytes from 128 up pass through, so UTF-8 text is not altered.
constexpr uint8_t AsciiLower(uint8_t c) { return IsAsciiUpper(c) ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

}  // namespace

// The entries must stay in lower case, because IsKeyword lowers only the word it is given.
const std::array<std::string_view, 3>& TVorPoHighlighter::KeywordList() {
    static constexpr std::array<std::string_view, 3> kWords = {"msgid", "msgstr", "msgctxt"};
    return kWords;
}

TVorPoHighlighter::TVorPoHighlighter(TVorObject* owner) : Scaffold(owner) {
    // The first three are listed under their captions' texts.
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "", TFontStyles{fsItalic}, 0x008000);
    textAttri_ = AddLanguageAttribute(&vors_attrtext, "");
    keyAttri_ = AddLanguageAttribute(&vors_attrkey, "", TFontStyles{fsBold}, 0xFF0000);
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier", TFontStyles{fsBold}, 0x008000);
    prevValueAttri_ = AddLanguageAttribute(&vors_attrprevvalue, "Previous value", TFontStyles{fsItalic}, 0x008080);
    flagsAttri_ = AddLanguageAttribute(&vors_attrflags, "Flags", {}, 0x808000);
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String", {}, 0xFF00FF);
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(potkComment, commentAttri_);
    SetKindAttribute(potkText, textAttri_);
    SetKindAttribute(potkKey, keyAttri_);
    SetKindAttribute(potkSpace, spaceAttri_);
    SetKindAttribute(potkString, stringAttri_);
    SetKindAttribute(potkIdentifier, identifierAttri_);
    SetKindAttribute(potkPrevValue, prevValueAttri_);
    SetKindAttribute(potkFlags, flagsAttri_);
    // Ordinary words look like text but keep their own kind, so callers can still tell the two
    // apart.
    SetKindAttribute(potkWord, textAttri_);
    SetDefaultAttribute(dakComment, commentAttri_);
    SetDefaultAttribute(dakKeyword, keyAttri_);
    SetDefaultAttribute(dakString, stringAttri_);
    SetDefaultAttribute(dakWhitespace, spaceAttri_);

    // The general handlers come first, then those of this language, and FinishHandlers closes the
    // set.
    SetStandardHandlers();
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorPoHighlighter::WordProc);
    SetHandler('"', &TVorPoHighlighter::StringProc);
    SetHandler('#', &TVorPoHighlighter::CommentLineProc);
    FinishHandlers();
}

TVorCharSet TVorPoHighlighter::GetIdentifierChars() const {
    // Asked for every word: built once.
    static const TVorCharSet kWordBytes = [] {
        TVorCharSet set;
        // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and the loop
        // would never end.
        for (size_t c = 33; c < 256; ++c) set.set(c);
        return set;
    }();
    return kWordBytes;
}

// Compares with each keyword of the same length. "MsgId" has 5 bytes, so only "msgid" is compared
// byte by byte. An empty word matches nothing.
bool TVorPoHighlighter::IsKeyword(std::string_view word) {
    for (std::string_view keyword : KeywordList()) {
        if (keyword.size() != word.size()) continue;
        bool equal = true;
        for (size_t i = 0; equal && i < word.size(); ++i)
            equal = AsciiLower(static_cast<uint8_t>(word[i])) == static_cast<uint8_t>(keyword[i]);
        if (equal) return true;
    }
    return false;
}

const std::string_view TVorPoHighlighter::kSampleSource =
    "# Sample translation\n"
    "#: src/main.cpp:42\n"
    "#, fuzzy, c-format\n"
    "#| msgid \"Open %s\"\n"
    "msgctxt \"menu\"\n"
    "msgid \"Open \\\"%s\\\"\"\n"
    "msgstr \"\\u00d6ffnen \\\"%s\\\"\"\n"
    "msgstr[0] \"Datei\"\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorPoHighlighter::ScanToken() {
    // Without this test such a byte at the line start would go to its own handler and not begin a
    // word. Later in the line it does go there.
    if (run_ == 0 && IsUnknownByte(Cur())) WordProc();
    else DispatchByte();
}

void TVorPoHighlighter::WordProc() {
    // Asked each time: a descendant may change what a word is.
    const TVorCharSet word = GetIdentifierChars();
    // The first byte always belongs to the token, so a scan moves on
    // whatever the set holds.
    ++run_;
    while (Cur() != 0 && word.test(Cur())) ++run_;
    // Has to follow the loop, since the token's length depends on the final run_. The whole run is
    // compared: "[" is a word byte in GetIdentifierChars, so "msgstr[0]" is one potkWord and not a
    // keyword.
    tokenKind_ = IsKeyword(std::string_view(line_ + tokenPos_, TokenLength())) ? potkKey : potkWord;
}

// Looks through the whole line and remembers the last quote with no backslash right before it, so
// "a" "b" on one line is a single token. The search starts after the opening quote, which
// therefore cannot close itself; an empty "" ends at its second byte. With no closing quote the
// token runs to the line stop.
void TVorPoHighlighter::StringProc() {
    tokenKind_ = potkString;
    int32_t lastQuote = -1;
    int32_t p = run_ + 1;
    for (; !IsLineStop(At(p)); ++p)
        if (At(p) == '"' && At(p - 1) != '\\') lastQuote = p;
    run_ = lastQuote >= 0 ? lastQuote + 1 : p;
}

void TVorPoHighlighter::CommentLineProc() {
    // Only a "#" in the first column opens a comment line. Elsewhere it is one byte of text, and
    // the scan goes on right behind it.
    if (run_ != 0) {
        tokenKind_ = potkText;
        ++run_;
        return;
    }
    // run_ is 0 here, so index 1 is the byte after the "#". A bare "#" meets the line's end there
    // and falls to the default.
    switch (At(1)) {
        case ':': tokenKind_ = potkIdentifier; break;
        case ',': tokenKind_ = potkFlags; break;
        case '|': tokenKind_ = potkPrevValue; break;
        default: tokenKind_ = potkComment; break;
    }
    TakeToLineStop();
}

namespace {

// The colours, styles and settings the program ships.
void ShipPo(TVorPoHighlighter& h) {
    // Only the comment and keyword attributes are handed over; the others are not touched here.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), nullptr, nullptr, nullptr);
}

}  // namespace

const TVorLanguageDescriptor& TVorPoHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorPoHighlighter>,
        .ClassFilter = "Po Files (*.po)|*.po",
        .Component = "VorPoHighlighter",
        .Filter = "po-Dateien (*.po, *.pot)|*.po;*.pot",
        .Command = "actHighlighterPO",
        .Caption = "po-Dateien",
        .CommentStart = "#",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorPoHighlighter, ShipPo>,
    };
    return kLanguage;
}

}  // namespace vor
