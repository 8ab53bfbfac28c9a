/*
 * Colours HTML and folds its tags and sections one line at a time, with range_ deciding how the
 * next token is read. Comments, CDATA, ASP, DOCTYPE and plain text have scanners of their own; the
 * other states dispatch on the current byte. A '<' leads to the tag name, then to attributes and
 * values, and '>' leads back to text. Two fields carry extra state: voidTag_ travels between lines
 * as a flag bit in the stored range, while pendingEntity_ passes an entity from the text scanner
 * to the '&' handler within a line. The tag handlers open and close fold nodes as they go, so both
 * sides have to skip the same tags.
 */
#include "highlight/languages/html_highlighter.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "highlight/highlighter_strings.h"
#include "highlight/name_hash.h"

namespace vor {

namespace {

// The tag of the names without a closing form.
constexpr int32_t kVoidTagName = 1;

// The position in this list is the index that EntityAt returns and Entity accepts. Keep exactly
// one ';' in an entry, at its end, because the lookup stops at the first one. Upper and lower case
// are distinct: "&Agrave;" and "&agrave;" are two entries. The number of entries has to equal
// kEntityCount, since a shorter list would still compile and leave empty views at the end.
constexpr std::array<std::string_view, TVorHTMLHighlighter::kEntityCount> kEntities = {
    "&amp;", "&lt;", "&gt;", "&quot;", "&trade;", "&nbsp;", "&copy;", "&reg;", "&Agrave;", "&Aacute;",
    "&Acirc;", "&Atilde;", "&Auml;", "&Aring;", "&AElig;", "&Ccedil;", "&Egrave;", "&Eacute;", "&Ecirc;",
    "&Euml;", "&Igrave;", "&Iacute;", "&Icirc;", "&Iuml;", "&ETH;", "&Ntilde;", "&Ograve;", "&Oacute;",
    "&Ocirc;", "&Otilde;", "&Ouml;", "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;", "&Uuml;", "&Yacute;",
    "&THORN;", "&szlig;", "&agrave;", "&aacute;", "&acirc;", "&atilde;", "&auml;", "&aring;", "&aelig;",
    "&ccedil;", "&egrave;", "&eacute;", "&ecirc;", "&euml;", "&igrave;", "&iacute;", "&icirc;", "&iuml;",
    "&eth;", "&ntilde;", "&ograve;", "&oacute;", "&ocirc;", "&otilde;", "&ouml;", "&oslash;", "&ugrave;",
    "&uacute;", "&ucirc;", "&uuml;", "&yacute;", "&thorn;", "&yuml;", "&iexcl;", "&cent;", "&pound;",
    "&curren;", "&yen;", "&brvbar;", "&sect;", "&uml;", "&ordf;", "&laquo;", "&shy;", "&macr;", "&deg;",
    "&plusmn;", "&sup2;", "&sup3;", "&acute;", "&micro;", "&middot;", "&cedil;", "&sup1;", "&ordm;", "&raquo;",
    "&frac14;", "&frac12;", "&frac34;", "&iquest;", "&times;", "&divide;", "&euro;", "&permil;", "&bdquo;",
    "&rdquo;", "&lsquo;", "&rsquo;", "&ndash;", "&mdash;", "&bull;", "&#9;", "&#127;", "&#128;", "&#129;",
    "&#130;", "&#131;", "&#132;", "&ldots;", "&#134;", "&#135;", "&#136;", "&#137;", "&#138;", "&#139;",
    "&#140;", "&#141;", "&#142;", "&#143;", "&#144;", "&#152;", "&#153;", "&#154;", "&#155;", "&#156;",
    "&#157;", "&#158;", "&#159;", "&#161;", "&#162;", "&#163;", "&#164;", "&#165;", "&#166;", "&#167;",
    "&#168;", "&#170;", "&#175;", "&#176;", "&#177;", "&#178;", "&#180;", "&#181;", "&#183;", "&#184;",
    "&#185;", "&#186;", "&#188;", "&#189;", "&#190;", "&#191;", "&#215;"};

// The entity that starts at p (an '&' in a NUL-terminated line), as its
// index in kEntities, or -1. Every entity ends at its only ';', so the text
// up to the first ';' names at most one: it is looked up instead of trying
// every entity in turn.
int32_t EntityAt(const char* p) {
    // Built on the first call and then shared. The keys are views of string literals, so they stay
    // valid for the whole run.
    static const auto index = [] {
        std::unordered_map<std::string_view, int32_t, TVorNameHash> m;
        for (size_t i = 0; i < kEntities.size(); ++i) m.emplace(kEntities[i], static_cast<int32_t>(i));
        return m;
    }();
    // Bounds the search below, so that an '&' in long text without a ';' costs a few bytes and not
    // the rest of the line. The longest entries have 8 bytes, which puts their ';' at offset 7,
    // the last one the loop tests.
    static const size_t longest =
        std::max_element(kEntities.begin(), kEntities.end(), [](std::string_view a, std::string_view b) {
            return a.size() < b.size();
        })->size();
    // In "&amp;" the ';' is at offset 4, so the 5 bytes up to it are looked up and give index 0.
    // The first ';' settles the answer even when the name is unknown, and the NUL test ends the
    // search at the end of the line.
    for (size_t n = 1; n < longest && p[n] != 0; ++n) {
        if (p[n] != ';') continue;
        const auto found = index.find(std::string_view(p, n + 1));
        return found != index.end() ? found->second : -1;
    }
    return -1;
}

// '!', '/' and letters, then only digits, each by its value; the sum stops
// growing at the bucket count (names hashing there are all alike).
int32_t TagNameHash(const TVorLanguageTables& tables, int32_t bucketCount, const char* p, int32_t& wordLen) {
    // "H1" hashes to the value of 'H' plus 1. Letters after a digit no longer belong to the name,
    // so "H1A" yields the word "H1".
    int32_t hash = 0;
    const char* q = p;
    for (; tables.HashByte[static_cast<uint8_t>(*q)]; ++q)
        if (hash < bucketCount) hash += tables.HashValue[static_cast<uint8_t>(*q)];
    for (; IsAsciiDigit(static_cast<uint8_t>(*q)); ++q)
        if (hash < bucketCount) hash += *q - '0';
    // The length is counted even after the sum has stopped growing, so the caller can step over
    // the whole name.
    wordLen = static_cast<int32_t>(q - p);
    return hash;
}

}  // namespace

// The table is built once and shared by all instances. Its hash function also measures the word,
// so TagNameProc gets bucket and length from one pass over the name.
const TVorKeywordTable& TVorHTMLHighlighter::Keywords() {
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByValue, &TagNameHash);
        t.Add(htkKey,
              {"!DOCTYPE", "A", "ABBR", "ACRONYM", "ADDRESS", "APPLET", "ARTICLE", "ASIDE", "AUDIO", "B", "BDI",
              "BDO", "BIG", "BLINK", "BLOCKQUOTE", "BODY", "BUTTON", "CANVAS", "CAPTION", "CENTER", "CITE",
              "CODE", "COLGROUP", "COMMAND", "COMMENT", "DATALIST", "DD", "DEL", "DETAILS", "DFN", "DIALOG",
              "DIR", "DIV", "DL", "DT", "EM", "FIELDSET", "FIGCAPTION", "FIGURE", "FONT", "FOOTER", "FORM",
              "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD", "HEADER", "HGROUP", "HTML", "I",
              "IFRAME", "ILAYER", "INS", "KBD", "LABEL", "LAYER", "LEGEND", "LI", "LISTING", "MAIN", "MAP",
              "MARK", "MARQUEE", "MENU", "MENUITEM", "METER", "MULTICOL", "NAV", "NOBR", "NOEMBED", "NOFRAMES",
              "NOLAYER", "NOSCRIPT", "OBJECT", "OL", "OPTGROUP", "OPTION", "OUTPUT", "P", "PRE", "PROGRESS",
              "Q", "RP", "RT", "RUBY", "S", "SAMP", "SCRIPT", "SECTION", "SELECT", "SERVER", "SMALL", "SPAN",
              "STRIKE", "STRONG", "STYLE", "SUB", "SUMMARY", "SUP", "TABLE", "TBODY", "TD", "TEXTAREA",
              "TFOOT", "TH", "THEAD", "TIME", "TITLE", "TR", "TT", "U", "UL", "VAR", "VIDEO", "XMP"});
        // The closing forms are words of their own, since the hash takes the '/' as part of the
        // name: "/DIV" is looked up whole.
        t.Add(htkKey,
              {"/A", "/ABBR", "/ACRONYM", "/ADDRESS", "/APPLET", "/ARTICLE", "/ASIDE", "/AUDIO", "/B", "/BDI",
              "/BDO", "/BIG", "/BLINK", "/BLOCKQUOTE", "/BODY", "/BUTTON", "/CANVAS", "/CAPTION", "/CENTER",
              "/CITE", "/CODE", "/COLGROUP", "/COMMAND", "/COMMENT", "/DATALIST", "/DD", "/DEL", "/DETAILS",
              "/DFN", "/DIALOG", "/DIR", "/DIV", "/DL", "/DT", "/EM", "/FIELDSET", "/FIGCAPTION", "/FIGURE",
              "/FONT", "/FOOTER", "/FORM", "/FRAMESET", "/H1", "/H2", "/H3", "/H4", "/H5", "/H6", "/HEAD",
              "/HEADER", "/HGROUP", "/HTML", "/I", "/IFRAME", "/ILAYER", "/INS", "/KBD", "/LABEL", "/LAYER",
              "/LEGEND", "/LI", "/LISTING", "/MAIN", "/MAP", "/MARK", "/MARQUEE", "/MENU", "/MENUITEM",
              "/METER", "/MULTICOL", "/NAV", "/NOBR", "/NOEMBED", "/NOFRAMES", "/NOLAYER", "/NOSCRIPT",
              "/OBJECT", "/OL", "/OPTGROUP", "/OPTION", "/OUTPUT", "/P", "/PRE", "/PROGRESS", "/Q", "/RP",
              "/RT", "/RUBY", "/S", "/SAMP", "/SCRIPT", "/SECTION", "/SELECT", "/SERVER", "/SMALL", "/SPAN",
              "/STRIKE", "/STRONG", "/STYLE", "/SUB", "/SUMMARY", "/SUP", "/TABLE", "/TBODY", "/TD",
              "/TEXTAREA", "/TFOOT", "/TH", "/THEAD", "/TIME", "/TITLE", "/TR", "/TT", "/U", "/UL", "/VAR",
              "/VIDEO", "/XMP"});
        // These names carry kVoidTagName, which makes TagNameProc skip folding in shmHtml mode.
        // "/SOURCE" and "/TRACK" belong here too: their opening forms start no node in that mode,
        // so the closing forms must not end one.
        t.Add(htkKey,
              {"AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "EMBED", "FRAME", "HR", "IMG", "INPUT",
              "ISINDEX", "KEYGEN", "LINK", "META", "NEXTID", "PARAM", "PLAINTEXT", "SOURCE", "SPACER", "TRACK",
              "WBR", "/SOURCE", "/TRACK"},
              kVoidTagName);
        return t;
    }();
    return table;
}

// The index is checked while still signed; after the cast a negative one would be a huge position.
std::string_view TVorHTMLHighlighter::Entity(int32_t index) {
    CheckIndex(index, kEntityCount);
    return kEntities[static_cast<size_t>(index)];
}

TVorHTMLHighlighter::TVorHTMLHighlighter(TVorObject* owner) : Scaffold(owner) {
    // The low byte of a colour is red, then come green and blue: yellow is 0x00FFFF, and the
    // 0x0000FF of unknown words below is red.
    constexpr TColor black = 0x000000, yellow = 0x00FFFF;
    aspAttri_ = AddLanguageAttribute(&vors_attrasp, "Asp", {}, black, yellow);
    cdataAttri_ = AddLanguageAttribute(&vors_attrcdata, "CDATA", {}, 0x008000);
    doctypeAttri_ = AddLanguageAttribute(&vors_attrdoctype, "DOCTYPE", TFontStyles{fsBold}, black, yellow);
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment");
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier", TFontStyles{fsBold});
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold}, 0xFF0080);
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol", TFontStyles{fsBold});
    textAttri_ = AddLanguageAttribute(&vors_attrtext, "Text");
    undefKeyAttri_ = AddLanguageAttribute(&vors_attrunknownword, "Unknown word", TFontStyles{fsBold}, 0x0000FF);
    valueAttri_ = AddLanguageAttribute(&vors_attrvalue, "Value", {}, 0xFF8000);
    andAttri_ = AddLanguageAttribute(&vors_attrescapeampersand, "Escape ampersand", TFontStyles{fsBold}, 0x00FF00);

    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_},
                          {dakKeyword, keyAttri_}, {dakWhitespace, spaceAttri_}});
    // Strings and values share one attribute, so quoted text looks the same after an '=' and
    // elsewhere.
    SetKindAttributes({{htkAmpersand, andAttri_}, {htkASP, aspAttri_}, {htkCDATA, cdataAttri_},
                       {htkComment, commentAttri_}, {htkIdentifier, identifierAttri_}, {htkKey, keyAttri_},
                       {htkSpace, spaceAttri_}, {htkString, valueAttri_}, {htkSymbol, symbolAttri_},
                       {htkText, textAttri_}, {htkUndefKey, undefKeyAttri_}, {htkValue, valueAttri_},
                       {htkDOCTYPE, doctypeAttri_}});

    // The result is dropped on purpose: the call builds the shared table now and not in the middle
    // of the first scan.
    Keywords();
    SetStandardHandlers();
    // Every TAB begins a space token of its own.
    SetHandlersWhere(IsScaffoldSpace, &TVorHTMLHighlighter::HtmlSpaceProc);
    // Covers every byte from 33 up, including those above 127, and therefore also the five
    // characters set below. Those have to come after it, or this line would overwrite their
    // handlers.
    SetHandlersWhere([](uint8_t c) { return c >= 33; }, &TVorHTMLHighlighter::WordProc);
    SetHandler('"', &TVorHTMLHighlighter::QuoteProc);
    SetHandler('&', &TVorHTMLHighlighter::AmpersandProc);
    SetHandler('<', &TVorHTMLHighlighter::TagOpenProc);
    SetHandler('=', &TVorHTMLHighlighter::EqualProc);
    SetHandler('>', &TVorHTMLHighlighter::TagCloseProc);
    FinishHandlers();

}

TVorCharSet TVorHTMLHighlighter::GetIdentifierChars() const {
    TVorCharSet set;
    for (int c = 0; c < 256; ++c)
        if (IsAsciiDigit(static_cast<uint8_t>(c)) || IsAsciiLetter(static_cast<uint8_t>(c))) set.set(static_cast<size_t>(c));
    return set;
}

// ---------------------------------------------------------------------------
// State

bool TVorHTMLHighlighter::IsStateValid(uintptr_t state) {
    // The void flag is valid only together with the two states that GetRange combines it with.
    // hrsEntity is not accepted because it does not outlast a line: the '&' that caused it is
    // still ahead, and its handler sets hrsText.
    switch (state) {
        case hrsASP:
        case hrsCDATA:
        case hrsComment:
        case hrsTagName:
        case hrsTagAttributes:
        case hrsText:
        case hrsTagValue:
        case hrsDOCTYPE:
        case hrsTagAttributes | hrsVoidTagFlag:
        case hrsTagValue | hrsVoidTagFlag: return true;
        default: return false;
    }
}

TVorRangeValue TVorHTMLHighlighter::GetRange() {
    // The flag only matters inside a tag after its name; elsewhere the next
    // '<' clears it before anyone reads it.
    const bool inTag = range_ == hrsTagAttributes || range_ == hrsTagValue;
    // With "<br" on one line and "/>" on the next, the flag tells the second line that the tag is
    // void. Without it, shmHtml mode would take the "/>" as the end of a node that was never
    // opened.
    CurrentRange()->SetRangeType(range_ | (inTag && voidTag_ ? hrsVoidTagFlag : 0u));
    return TVorCustomXmlHighlighter::GetRange();
}

// Splits the stored value again: the flag is read first and then removed, since ScanToken and the
// handlers compare range_ with plain states. A pending entity belongs to a position in the line
// scanned before, so it is dropped.
void TVorHTMLHighlighter::SetRange(TVorRangeValue value) {
    Scaffold::SetRange(value);
    voidTag_ = (range_ & hrsVoidTagFlag) != 0;
    range_ &= ~static_cast<uint32_t>(hrsVoidTagFlag);
    pendingEntity_ = -1;
}

void TVorHTMLHighlighter::ResetRange() {
    Scaffold::ResetRange();
    voidTag_ = false;
    pendingEntity_ = -1;
}

std::unique_ptr<TVorCustomFoldConfig> TVorHTMLHighlighter::GetFoldConfigInstance(int32_t index) {
    std::unique_ptr<TVorCustomFoldConfig> cfg = TVorCustomXmlHighlighter::GetFoldConfigInstance(index);
    // Set up quietly: no change report while the highlighter is made.
    cfg->SetOnChange(nullptr);
    cfg->SetEnabled(true);
    // Only the tag configuration gains the markup mode, both as supported and as active; the
    // others keep the modes the base class gave them.
    if (index == hfbTag) {
        cfg->SetSupportedModes(cfg->SupportedModes() | TVorCustomFoldConfigModes{TVorCustomFoldConfigMode::fmMarkup});
        cfg->SetModes(cfg->Modes() | TVorCustomFoldConfigModes{TVorCustomFoldConfigMode::fmMarkup});
    }
    cfg->SetOnChange(TVorNotifyEvent(static_cast<TVorCustomFoldHighlighter*>(this),
                                     &TVorCustomFoldHighlighter::FoldConfigChanged));
    return cfg;
}

std::unique_ptr<TVorCustomCodeFoldBlock> TVorHTMLHighlighter::CreateRootCodeFoldBlock() {
    std::unique_ptr<TVorCustomCodeFoldBlock> root = TVorCustomXmlHighlighter::CreateRootCodeFoldBlock();
    root->InitRootBlockType(hfbRoot);
    return root;
}

// The mode decides whether void tags open nodes and whether their "/>" closes one, so folds found
// under the old mode no longer hold and a rescan is requested. That request is set before the
// notification so that listeners already see it. Setting the same mode again does nothing.
void TVorHTMLHighlighter::SetMode(TVorHTMLHighlighterMode value) {
    if (value == mode_) return;
    mode_ = value;
    SetAttributeChangeNeedScan(true);
    NotifyChange(this);
}

// A missing configuration counts as off. Opening and closing nodes both ask this method, which
// keeps them in balance.
bool TVorHTMLHighlighter::TagFoldsEnabled() {
    const TVorCustomFoldConfig* cfg = GetFoldConfig(hfbTag);
    return cfg != nullptr && cfg->Enabled();
}

// ---------------------------------------------------------------------------
// Scanning

void TVorHTMLHighlighter::ScanToken() {
    // The closers are given without their '>', because SectionProc looks for a '>' and then
    // compares the bytes before it. DOCTYPE has an empty closer, so its first '>' ends it, and -1
    // means it has no fold block. Tag names, attributes, values and a pending entity take the
    // default branch.
    switch (range_) {
        case hrsASP: SectionProc(htkASP, "%", hfbASP); break;
        case hrsCDATA: SectionProc(htkCDATA, "]]", hfbCDATA); break;
        case hrsComment: SectionProc(htkComment, "--", hfbComment); break;
        case hrsText: TextProc(); break;
        case hrsDOCTYPE: SectionProc(htkDOCTYPE, "", -1); break;
        default: DispatchByte(); break;
    }
}

// The first byte is taken whatever it is, and a later TAB stops the run. Two spaces, two TABs and
// a space thus give three tokens: the spaces, the first TAB, and the second TAB with the last
// space.
void TVorHTMLHighlighter::HtmlSpaceProc() {
    tokenKind_ = htkSpace;
    ++run_;
    while (IsScaffoldSpace(Cur()) && Cur() != 9) ++run_;
}

// Right after an '=' the quoted text is the attribute's value, and the tag goes on with
// attributes; elsewhere it is a string and the range stays as it is. A quote without its partner
// ends with the line, and the next line does not continue it.
void TVorHTMLHighlighter::QuoteProc() {
    if (range_ == hrsTagValue) {
        range_ = hrsTagAttributes;
        tokenKind_ = htkValue;
    } else {
        tokenKind_ = htkString;
    }
    ++run_;
    while (!IsLineStop(Cur()) && Cur() != '"') ++run_;
    if (Cur() == '"') ++run_;
}

void TVorHTMLHighlighter::AmpersandProc() {
    // Taken and cleared at once, so an entity found by TextProc is used for one token only.
    const int32_t pending = pendingEntity_;
    pendingEntity_ = -1;
    range_ = hrsText;
    if (pending >= 0) {
        tokenKind_ = htkAmpersand;
        // The length comes from the table, with no second search. "a&lt;b" gives the text "a",
        // then these 4 bytes as an ampersand token, then the text "b".
        run_ += static_cast<int32_t>(kEntities[static_cast<size_t>(pending)].size());
        return;
    }
    // An '&' inside a tag ends the tag, and the text scanner goes on from
    // it in this same step: were this step empty, an entity reference at
    // the '&' would make the text scanner's step empty too, and a line
    // never yields two empty tokens in a row.
    TextProc();
}

// The '<' is taken first and the text after it picks the state. Comment, CDATA and ASP open their
// fold block here, and SectionProc closes it when it finds the end. The flag of the previous tag
// is cleared up front, since TagNameProc only ever sets it.
void TVorHTMLHighlighter::TagOpenProc() {
    voidTag_ = false;
    ++run_;
    if (StartsWithAt(run_, "!--")) {
        tokenKind_ = htkComment;
        range_ = hrsComment;
        // The whole "<!--" is in this token, but SectionProc may still look back at its dashes: in
        // "<!-->" the '>' at offset 4 has "--" before it and ends the comment at once.
        run_ += 3;
        StartXmlCodeFoldBlock(hfbComment);
    } else if (StartsWithAt(run_, "![CDATA[")) {
        tokenKind_ = htkCDATA;
        range_ = hrsCDATA;
        ++run_;
        StartXmlCodeFoldBlock(hfbCDATA);
    } else if (Cur() == '%') {
        tokenKind_ = htkASP;
        range_ = hrsASP;
        ++run_;
        StartXmlCodeFoldBlock(hfbASP);
    } else if (Cur() == '!' && [this] {
                   constexpr std::string_view doctype = "DOCTYPE";
                   for (size_t i = 0; i < doctype.size(); ++i) {
                       const uint8_t c = At(run_ + 1 + static_cast<int32_t>(i));
                       // Setting bit 0x20 folds the case of ASCII letters: 'D' and 'd' both become
                       // 0x64. The first mismatch ends the comparison, so a short line is not read
                       // past its end.
                       if (c == 0 || (c | 0x20) != (doctype[i] | 0x20)) return false;
                   }
                   return true;
               }()) {
        tokenKind_ = htkDOCTYPE;
        range_ = hrsDOCTYPE;
        ++run_;
    } else {
        // Only the '<' is a symbol here. Spaces leave the range alone, so in "< div" the word is
        // still read as the tag's name.
        tokenKind_ = htkSymbol;
        range_ = hrsTagName;
    }
}

// The value state lasts through spaces and a line end until a quoted or plain value arrives, so
// the value may stand on a later line than its '='.
void TVorHTMLHighlighter::EqualProc() {
    tokenKind_ = htkSymbol;
    range_ = hrsTagValue;
    ++run_;
}

void TVorHTMLHighlighter::TagCloseProc() {
    tokenKind_ = htkSymbol;
    range_ = hrsText;
    // The '/' was already taken by an earlier token, so it is read back from the line; the
    // position test covers a '>' that starts a line. In shmHtml mode the "/>" of "<br />" closes
    // nothing because BR opened nothing, while in shmXHtml mode BR did open a node and has to be
    // closed.
    const bool selfClosing =
        run_ > 0 && At(run_ - 1) == '/' && (mode_ == TVorHTMLHighlighterMode::shmXHtml || !voidTag_);
    voidTag_ = false;
    // The '>' is taken first, so that the closing node covers it.
    ++run_;
    if (selfClosing && TagFoldsEnabled()) EndXmlNodeCodeFoldBlock(tokenPos_, std::string_view());
}

// One handler serves tag names, unquoted values and attribute names, and the range tells which one
// is due. The first byte is taken without a test in the last two cases, so the scan moves forward.
void TVorHTMLHighlighter::WordProc() {
    if (range_ == hrsTagName) {
        TagNameProc();
        return;
    }
    // An unquoted value ends only at '>' or at a byte up to 32. In href=a?x=1&y=2 everything after
    // the first '=' is therefore one value, although it holds another '=' and an '&'.
    if (range_ == hrsTagValue) {
        range_ = hrsTagAttributes;
        tokenKind_ = htkValue;
        ++run_;
        while (Cur() > 32 && Cur() != '>') ++run_;
        return;
    }
    tokenKind_ = htkIdentifier;
    ++run_;
    while (Cur() > 32 && Cur() != '"' && Cur() != '=' && Cur() != '>') ++run_;
}

void TVorHTMLHighlighter::TagNameProc() {
    // The range moves on before the name is measured. If the name has no bytes, as with a '-'
    // after the '<', this token is empty and the next step reads that byte as an attribute.
    range_ = hrsTagAttributes;
    const TVorKeywordTable& keywords = Keywords();
    const char* word = line_ + run_;
    int32_t len = 0;
    const int32_t hash = keywords.Hash(word, len);
    // A sum at or above the bucket count has no bucket to search, so the name is an identifier
    // without a lookup. Below it, a name missing from the table is an unknown word.
    if (hash >= kKeywordBuckets) {
        tokenKind_ = htkIdentifier;
    } else {
        const TVorKeywordTable::Entry* e = keywords.FindHashed(hash, word, len);
        tokenKind_ = e != nullptr ? htkKey : htkUndefKey;
        if (e != nullptr && e->Tag == kVoidTagName) voidTag_ = true;
    }
    // The fold calls need the start of the name, and run_ is about to move past it.
    const int32_t pos = run_;
    run_ += len;
    // In shmHtml mode a void tag has no closing form, so a node opened here would stay open. In
    // shmXHtml mode it goes on and opens one.
    if (mode_ == TVorHTMLHighlighterMode::shmHtml && voidTag_) return;
    if (word[0] == '!' || !TagFoldsEnabled()) return;
    // The slash is cut off, so "/div" ends the node "div". The length is at least 1 here because
    // the hash counts '/' as part of a name; otherwise the subtraction would wrap around. Names
    // missing from the keyword table open and close nodes as well.
    if (word[0] == '/') EndXmlNodeCodeFoldBlock(pos, std::string_view(word + 1, static_cast<size_t>(len - 1)));
    else StartXmlNodeCodeFoldBlock(hfbTag, pos, std::string_view(word, static_cast<size_t>(len)));
}

// Control bytes and '<' go to their own handlers, while a space is part of the text. An entity at
// the very first byte gives an empty text token, and the next step takes the entity itself.
void TVorHTMLHighlighter::TextProc() {
    const uint8_t first = Cur();
    if (first < 32 || first == '<') {
        DispatchByte();
        return;
    }
    tokenKind_ = htkText;
    for (;;) {
        const uint8_t c = Cur();
        if (c < 32 || c == '<') return;
        if (c == '&') {
            const int32_t entity = EntityAt(line_ + run_);
            if (entity >= 0) {
                pendingEntity_ = entity;
                // The state has to leave hrsText: otherwise the next step would return to this
                // scanner, stop at the same '&' and never move on. An '&' that starts no known
                // entity is ordinary text, so "a & b" is one token.
                range_ = hrsEntity;
                return;
            }
        }
        ++run_;
    }
}

// Reads one line's share of a section that may span many. Without a closer the range and the fold
// block stay as they are, so the next line carries on here; an empty line only yields its line
// stop.
void TVorHTMLHighlighter::SectionProc(int32_t kind, std::string_view closer, int32_t foldType) {
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = kind;
    const auto need = static_cast<int32_t>(closer.size());
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return;
        // The bytes before the '>' must be on the same line, and the position test keeps the look
        // back from going before its start. In "-->" the '>' is at offset 2 and the two bytes from
        // offset 0 match "--". With an empty closer any '>' matches.
        if (c == '>' && run_ >= need && StartsWithAt(run_ - need, closer)) break;
        ++run_;
    }
    ++run_;
    range_ = hrsText;
    // The block is closed only when it is the innermost one and of this section's type, so the end
    // of a section cannot close a block of another kind.
    if (foldType >= 0 && TopCodeFoldBlockType() == static_cast<TVorFoldBlockType>(foldType)) EndXmlCodeFoldBlock();
}

namespace {

// The colours, styles and settings the program ships.
void ShipHTML(TVorHTMLHighlighter& h) {
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), nullptr, nullptr, h.SymbolAttri());
    // The attributes not passed on here, such as those for ASP and DOCTYPE, keep the look the
    // constructor gave them.
    ShipAttribute(h.CDATAAttri(), kShippedGreen);
}

}  // namespace

const TVorLanguageDescriptor& TVorHTMLHighlighter::Language() {
    // The descriptor is a compile-time constant with static storage, so the returned reference is
    // valid for the whole run and needs no instance.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorHTMLHighlighter>,
        .ClassFilter = "HTML Document (*.htm,*.html)|*.htm;*.html",
        .Component = "VorHTMLHighlighter",
        .Filter = "HTML-Dokumente (*.htm,*.html)|*.htm;*.html",
        .Command = "actHighlighterHTML",
        .Caption = "HTML-Dokumente",
        .CommentStart = "<!--",
        .CommentEnd = "-->",
        .Ship = &ShipAs<TVorHTMLHighlighter, ShipHTML>,
    };
    return kLanguage;
}

}  // namespace vor
