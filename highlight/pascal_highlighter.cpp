/*
 * Splits Pascal source, one line at a time, into tokens with display attributes, and opens and
 * closes fold blocks on the way. SetLine resets the per-line state and normally scans the first
 * token; after that Next picks a handler by the first byte, and the handler sets tokenKind_, moves
 * run_ past the token and updates flags_ and the block stack. Ordinary tokens run between a
 * snapshot of flags_ in oldFlags_ and a settling step that drops short-lived flags and moves
 * tokenState_ on. Comments, directives and multi-line strings that stay open are remembered in
 * flags_, which SetLine leaves alone, so lines must be fed in order from a matching state.
 * GetTokenKind and GetTokenAttribute work out their answers from the marks and flags the last scan
 * left behind.
 */
#include "highlight/pascal_highlighter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "base/range_error.h"
#include "highlight/ascii_case.h"
#include "highlight/highlighter_strings.h"

namespace vor {

// ---------------------------------------------------------------------------
// Character tables and the keyword hash

namespace {

// Letters get the values 1 to 26 whatever their case, '_' gets 27 and the digits 28 to 37. So 'B'
// is 66 - 64 = 2 and 'b' is 98 - 32 - 64 = 2, which makes the keyword hash blind to case.
TVorPasCharTables BuildCharClassTables() {
    TVorPasCharTables t;
    for (int c = 0; c < 256; ++c) {
        const auto i = static_cast<size_t>(c);
        const bool upper = c >= 'A' && c <= 'Z';
        const bool lower = c >= 'a' && c <= 'z';
        const bool digit = c >= '0' && c <= '9';
        t.IsLetter[i] = upper || lower;
        t.IsDigit[i] = digit;
        t.IsIdentifier[i] = upper || lower || digit || c == '_';
        t.IsHexDigit[i] = digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        // Zero, LF and CR are left out because each has a token handler of its own; a run of white
        // space therefore stops in front of them.
        t.IsSpace[i] = c >= 1 && c <= 32 && c != 10 && c != 13;
        t.IsUnderscoreOrDigit[i] = digit || c == '_';
        if (upper) t.KeywordValue[i] = static_cast<uint8_t>(c - 64);
        else if (lower) t.KeywordValue[i] = static_cast<uint8_t>(c - 32 - 64);
        else if (c == '_') t.KeywordValue[i] = 27;
        else if (digit) t.KeywordValue[i] = static_cast<uint8_t>(c - '0' + 28);
    }
    return t;
}

// Must stay above kByteClasses, which is filled from it during start-up: objects in one source
// file are initialised in the order they are defined.
const TVorPasCharTables kTables = BuildCharClassTables();

// A plain char may be signed, so a byte from 128 up would turn into a negative table index without
// this conversion.
inline uint8_t U(char c) { return static_cast<uint8_t>(c); }

}  // namespace

const TVorPasCharTables& PasCharTables() { return kTables; }

// Adds up the letter values of the word at pos, so "end" gives 5 + 14 + 4 = 23. Different words
// can share a sum ("on" and "no" both give 29), so a caller still has to compare the text. A word
// that starts with '_' or a digit returns hash 0 and length 1, other bytes return length 0, and so
// does a position outside the text.
int32_t PasKeywordHash(std::string_view text, int32_t pos, int32_t& wordLen) {
    wordLen = 0;
    const auto n = static_cast<int64_t>(text.size());
    if (pos < 0 || pos >= n) return 0;
    const uint8_t first = U(text[static_cast<size_t>(pos)]);
    if (!kTables.IsLetter[first]) {
        wordLen = kTables.IsUnderscoreOrDigit[first] ? 1 : 0;
        return 0;
    }
    int32_t hash = 0;
    int64_t p = pos;
    while (p < n && kTables.IsIdentifier[U(text[static_cast<size_t>(p)])]) {
        // Beyond the last bucket the exact sum no longer matters; stopping
        // there keeps the sum of a huge word from overflowing.
        if (hash < PasKeywordBucketCount) hash += kTables.KeywordValue[U(text[static_cast<size_t>(p)])];
        // The position goes on after the sum has stopped growing, so wordLen covers the whole word
        // even when the hash is cut short.
        ++p;
    }
    wordLen = static_cast<int32_t>(p - pos);
    return hash;
}

// ---------------------------------------------------------------------------
// PasDoc words and the words IsKeyword knows

namespace {

// Keep the words in lower case and in byte order, because IsPasDocWord uses a binary search. The
// array size must equal the number of words, or the spare entries would be null pointers. A word
// longer than 15 letters would also need a larger buffer and limit in PasDocTokenAt.
const std::array<const char*, 51> kPasDocWords = {
    "abstract", "anchor", "author", "bold", "br", "cell", "classname", "code", "created", "cvs", "definitionlist",
    "deprecated", "exclude", "false", "html", "image", "include", "includecode", "inherited", "inheritedclass",
    "italic", "item", "itemlabel", "itemsetnumber", "itemspacing", "lastmod", "latex", "link", "longcode", "member",
    "name", "nil", "noautolink", "noautolinkhere", "orderedlist", "param", "preformatted", "raises", "return",
    "returns", "row", "rowhead", "section", "seealso", "shorttitle", "table", "tableofcontents", "title", "true",
    "unorderedlist", "value"};

// Expects a word already in lower case; PasDocTokenAt folds it before asking.
bool IsPasDocWord(std::string_view lower) {
    return std::binary_search(kPasDocWords.begin(), kPasDocWords.end(), lower,
                              [](std::string_view a, std::string_view b) { return a < b; });
}

// Bit 1: class 1, bit 2: class 2, bit 3: class 3.
const std::map<std::string, uint8_t, std::less<>>& KeywordWords() {
    // Built on the first call and shared afterwards; the language makes the initialisation of a
    // local static thread-safe.
    static const std::map<std::string, uint8_t, std::less<>> words = [] {
        std::map<std::string, uint8_t, std::less<>> m;
        // The bits are combined with |= because a word may stand in more than one list. A new
        // entry starts at 0.
        for (const char* w :
             {"absolute", "and", "array", "asm", "begin", "case", "const", "constructor", "destructor", "div", "do",
              "downto", "else", "end", "file", "for", "function", "goto", "if", "implementation", "in", "inherited",
              "inline", "interface", "label", "mod", "nil", "not", "object", "of", "on", "operator", "or", "packed",
              "procedure", "program", "record", "reintroduce", "repeat", "self", "set", "shl", "shr", "string", "then",
              "to", "type", "unit", "until", "uses", "var", "while", "with", "xor"})
            m[w] |= 1u << 3;
        // "on" is in the list above too, so it ends up with bits 3 and 1, value 8 + 2 = 10, and
        // IsKeyword accepts it in every mode.
        for (const char* w : {"as", "class", "except", "exports", "finalization", "finally", "initialization", "is",
                              "library", "on", "out", "property", "raise", "threadvar", "try"})
            m[w] |= 1u << 1;
        // IsKeyword accepts class 2 words just in the ObjFPC and FPC modes.
        for (const char* w : {"dispose", "exit", "false", "new", "true"}) m[w] |= 1u << 2;
        return m;
    }();
    return words;
}

}  // namespace

const std::array<const char*, 51>& TVorPasHighlighter::PasDocWords() { return kPasDocWords; }

// ---------------------------------------------------------------------------
// Construction and settings

namespace {
// The value itself carries nothing; initialising it registers the class at program start, before
// any highlighter object has to exist.
const bool kRegistered = [] {
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPasHighlighter>());
    return true;
}();

// Marks typeHelpers_ as not yet given while settings are loading. It has to differ from 0 and 1,
// the two real values.
constexpr int32_t kTypeHelpersUnset = 99;
// The maximum draw depth each divider starts with, indexed in the same order as dividers_.
constexpr int32_t kDividerDepths[PasDividerConfigCount] = {1, 0, 1, 0, 1, 0, 2, 0, 0};
}  // namespace

// The order of the steps matters: the attributes must exist before handlers are attached to them,
// and the range gets its copies of the settings last, once the mode has fixed them.
TVorPasHighlighter::TVorPasHighlighter(TVorObject* owner)
    : TVorCustomFoldHighlighter(owner, GetCapabilityFlags()) {
    (void)kRegistered;
    stringKeywordMode_ = spsmDefault;
    extendedKeywordsMode_ = false;
    for (int32_t i = 0; i < PasDividerConfigCount; ++i) {
        auto cfg = std::make_unique<TVorDividerDrawConfig>();
        cfg->SetMaxDrawDepth(kDividerDepths[i]);
        // Attached after the depth is set, so giving the default value does not run this handler.
        cfg->SetOnChange(NotifyChangeMethod());
        dividers_[static_cast<size_t>(i)] = std::move(cfg);
    }
    d4syntax_ = true;
    CreateAttributes();
    SetCompilerMode(pcmDelphi);
    SetAttributesOnChange(NotifyChangeMethod());
    // Comes after the general handler has been attached, so these three modifiers end up with one
    // that first refreshes the cached PasDoc flags. With the plain handler a colour change would
    // leave those flags stale.
    for (TVorHighlighterAttributesModifier* m : {pasDocKeyWord_, pasDocSymbol_, pasDocUnknown_})
        m->SetOnChange(TVorNotifyEvent(this, &TVorPasHighlighter::PasDocModifierChanged));
    // The modifiers were cleared before their handler was attached, so the cached flags have to be
    // worked out once by hand.
    UpdatePasDocInUse();
    flags_ = {};
    Unmark(tmAsmStart);
    SetDefaultFilter(Language().ClassFilter);
    SetDefaultFilterInitialValue(Language().ClassFilter);
    // The fold set-up asks this class's overrides, which answer from here on.
    pasRange_ = static_cast<TVorPasHighlighterRange*>(CurrentRange());
    // The range keeps its own copies of these settings. SetModeInternal and SetNestedComments
    // update both sides later; a new setter for such a value must do the same.
    pasRange_->Mode = mode_;
    pasRange_->NestedComments = nestedComments_;
    pasRange_->TypeHelpers = TypeHelpers();
}

TVorPasHighlighter::~TVorPasHighlighter() = default;

const TVorHighlighterClassInfo& TVorPasHighlighter::GetClassInfo() const {
    return HighlighterClassInfoOf<TVorPasHighlighter>();
}

void TVorPasHighlighter::CreateAttributes() {
    // Reads the raw pointer before the move hands ownership to AddAttribute, because attr is empty
    // afterwards. The members filled here are plain pointers that own nothing.
    auto add = [this](auto attr) {
        auto* raw = attr.get();
        AddAttribute(std::move(attr));
        return raw;
    };
    using A = TVorHighlighterAttributes;
    using M = TVorHighlighterAttributesModifier;
    asmAttri_ = add(std::make_unique<A>(&vors_attrassembler, "Assembler"));
    commentAttri_ = add(std::make_unique<A>(&vors_attrcomment, "Comment"));
    commentAttri_->SetStyle(TFontStyles{fsItalic});
    ideDirectiveAttri_ = add(std::make_unique<M>(&vors_attridedirective, "IDE Directive"));
    identifierAttri_ = add(std::make_unique<A>(&vors_attridentifier, "Identifier"));
    keyAttri_ = add(std::make_unique<A>(&vors_attrreservedword, "Reserved word"));
    keyAttri_->SetStyle(TFontStyles{fsBold});
    modifierAttri_ = add(std::make_unique<A>(&vors_attrmodifier, "Modifier"));
    modifierAttri_->SetStyle(TFontStyles{fsBold});
    numberAttri_ = add(std::make_unique<A>(&vors_attrnumber, "Number"));
    spaceAttri_ = add(std::make_unique<A>(&vors_attrspace, "Space"));
    stringAttri_ = add(std::make_unique<A>(&vors_attrstring, "String"));
    symbolAttri_ = add(std::make_unique<A>(&vors_attrsymbol, "Symbol"));
    procedureHeaderName_ = add(std::make_unique<M>(&vors_attrprocedureheadername, "Procedure header name"));
    caseLabelAttri_ = add(std::make_unique<M>(&vors_attrcaselabel, "Case label"));
    directiveAttri_ = add(std::make_unique<A>(&vors_attrdirective, "Directive"));
    directiveAttri_->SetStyle(TFontStyles{fsItalic});
    pasDocKeyWord_ = add(std::make_unique<M>(&vors_attrpasdockey, "PasDoc-Keyword"));
    pasDocKeyWord_->Clear();
    pasDocSymbol_ = add(std::make_unique<M>(&vors_attrpasdocsymbol, "PasDoc-Symbol"));
    pasDocSymbol_->Clear();
    pasDocUnknown_ = add(std::make_unique<M>(&vors_attrpasdocunknown, "PasDoc-Unknown"));
    pasDocUnknown_->Clear();
    // Indexed by token kind. Kinds without an entry below, such as ptkNull, stay null, and
    // GetTokenAttribute then returns null for them.
    kindAttributes_ = {};
    kindAttributes_[ptkAsm] = asmAttri_;
    kindAttributes_[ptkComment] = commentAttri_;
    kindAttributes_[ptkIdentifier] = identifierAttri_;
    kindAttributes_[ptkKey] = keyAttri_;
    kindAttributes_[ptkModifier] = modifierAttri_;
    kindAttributes_[ptkNumber] = numberAttri_;
    kindAttributes_[ptkSpace] = spaceAttri_;
    kindAttributes_[ptkString] = stringAttri_;
    kindAttributes_[ptkSymbol] = symbolAttri_;
    kindAttributes_[ptkDirective] = directiveAttri_;
    kindAttributes_[ptkUnknown] = symbolAttri_;
    // Just the base colours: GetTokenAttribute merges the IDE directive modifier on top of them.
    kindAttributes_[ptkIdeDirective] = commentAttri_;
}

// Caches which PasDoc modifiers carry values. While none does, comment scanning need not look for
// '@' at all, and a // comment is taken in one step.
void TVorPasHighlighter::UpdatePasDocInUse() {
    pasDocKeyHasValues_ = pasDocKeyWord_->HasValues();
    pasDocSymbolHasValues_ = pasDocSymbol_->HasValues();
    pasDocUnknownHasValues_ = pasDocUnknown_->HasValues();
    pasDocInUse_ = pasDocKeyHasValues_ || pasDocSymbolHasValues_ || pasDocUnknownHasValues_;
}

// The flags are refreshed before the notification, so a listener that repaints at once already
// scans with the new state.
void TVorPasHighlighter::PasDocModifierChanged(TVorObject* sender) {
    UpdatePasDocInUse();
    NotifyChange(sender);
}

// Between BeginLoading and EndLoading a mode change leaves nested comments and type helpers alone.
// Loaded values therefore survive in whatever order the settings arrive.
void TVorPasHighlighter::BeginLoading() {
    loading_ = true;
    typeHelpers_ = kTypeHelpersUnset;
}

void TVorPasHighlighter::EndLoading() {
    loading_ = false;
    // Fills in the mode's default when no type helper setting was loaded: 1 for pcmDelphi, 0 for
    // the other modes. A loaded 0 or 1 is kept.
    if (typeHelpers_ == kTypeHelpersUnset) typeHelpers_ = mode_ == pcmDelphi ? 1 : 0;
}

// The setting is worth storing when it differs from what the mode implies: switched off under
// pcmDelphi, or switched on under another mode.
bool TVorPasHighlighter::IsTypeHelpersStored() const { return TypeHelpers() != (mode_ == pcmDelphi); }

// Outside loading, a mode change resets nested comments and type helpers to the defaults of the
// mode. Code that wants other values must set them after the mode. It also runs in the middle of a
// scan, when a {$mode} directive is read.
void TVorPasHighlighter::SetModeInternal(TPascalCompilerMode value) {
    mode_ = value;
    if (!loading_) {
        nestedComments_ = value == pcmObjFPC || value == pcmFPC;
        typeHelpers_ = value == pcmDelphi ? 1 : 0;
    }
    if (pasRange_) {
        pasRange_->Mode = mode_;
        pasRange_->NestedComments = nestedComments_;
        pasRange_->TypeHelpers = TypeHelpers();
    }
}

void TVorPasHighlighter::SetCompilerMode(TPascalCompilerMode value) { SetModeInternal(value); }

// Writes the member, which the comment scanner reads, and the copy in the range together. The
// {$modeswitch nestedcomments} directive comes through here as well, so it must be able to run
// during a scan.
void TVorPasHighlighter::SetNestedComments(bool value) {
    nestedComments_ = value;
    if (pasRange_) pasRange_->NestedComments = value;
}

void TVorPasHighlighter::SetExtendedKeywordsMode(bool value) {
    if (value == extendedKeywordsMode_) return;
    extendedKeywordsMode_ = value;
    // Which words count as keywords changes the tokens themselves, so repainting is not enough.
    // The flag is set before the notification so that handlers called from it already find it set.
    SetAttributeChangeNeedScan(true);
    NotifyChange(this);
}

void TVorPasHighlighter::SetStringKeywordMode(TVorPasStringMode value) {
    if (value == stringKeywordMode_) return;
    stringKeywordMode_ = value;
    SetAttributeChangeNeedScan(true);
    NotifyChange(this);
}

void TVorPasHighlighter::SetStringMultilineMode(TVorPasMultilineStringModes value) {
    if (value == stringMultilineMode_) return;
    stringMultilineMode_ = value;
    SetAttributeChangeNeedScan(true);
    NotifyChange(this);
}

// ---------------------------------------------------------------------------
// Token interface

TVorHighlighterAttributes* TVorPasHighlighter::GetDefaultAttributeByIndex(int32_t index) const {
    // The case numbers are the numeric values of TVorDefaultAttributeKind, since
    // GetDefaultAttribute simply casts the kind. Index 5 has no attribute here and gives null,
    // like any other unlisted number.
    switch (index) {
        case 0: return commentAttri_;
        case 1: return identifierAttri_;
        case 2: return keyAttri_;
        case 3: return stringAttri_;
        case 4: return spaceAttri_;
        case 6: return numberAttri_;
        case 7: return directiveAttri_;
        case 8: return asmAttri_;
        default: return nullptr;
    }
}

TVorHighlighterAttributes* TVorPasHighlighter::GetDefaultAttribute(TVorDefaultAttributeKind kind) const {
    return GetDefaultAttributeByIndex(static_cast<int32_t>(kind));
}

TVorCharSet TVorPasHighlighter::GetIdentifierChars() const {
    TVorCharSet s;
    // AmpersandProc reads an escaped name such as &begin as one identifier, so '&' has to count as
    // part of a name here too.
    s.set('&');
    for (int c = 0; c < 256; ++c)
        if (kTables.IsIdentifier[static_cast<size_t>(c)]) s.set(static_cast<size_t>(c));
    return s;
}

bool TVorPasHighlighter::IsDefaultFilterStored() const { return GetDefaultFilter() != DefaultFilterInitialValue(); }

std::string TVorPasHighlighter::GetToken() const {
    return std::string(line_ + tokenPos_, static_cast<size_t>(run_ - tokenPos_));
}

TVorHighlighterAttributes* TVorPasHighlighter::GetEndOfLineAttribute() {
    // While a block comment or IDE directive is still open at the end of the line, the area behind
    // the text takes the comment colours, so a comment over several lines looks unbroken.
    if (Has(prfAnsiComment) || Has(prfBraceComment) || Has(prfIdeDirective)) return commentAttri_;
    return TVorCustomFoldHighlighter::GetEndOfLineAttribute();
}

// Inside an asm block the tokens are reported as ptkAsm, whatever their handler made of them.
// Comments, white space, directives and the end of line keep their own kind, and so does a token
// marked tmAsmStart.
int32_t TVorPasHighlighter::GetTokenKind() {
    const TPasTokenKind k = tokenKind_;
    if (Has(prfAsm) && !Has(prfAnsiComment) && !Has(prfBraceComment) && !Has(prfIdeDirective) &&
        !Has(prfDirective) && !Marked(tmAsmStart) && k != ptkComment && k != ptkNull && k != ptkSpace &&
        k != ptkDirective && k != ptkIdeDirective)
        return ptkAsm;
    return k;
}

// Starts from the attribute of the token's kind and lays modifiers over it one after another: IDE
// directive, case label, PasDoc, procedure name. Each merge works on the result of the one before,
// so the order decides which modifier is applied last.
TVorHighlighterAttributes* TVorPasHighlighter::GetTokenAttribute() {
    const auto kind = static_cast<TPasTokenKind>(GetTokenKind());
    TVorHighlighterAttributes* attr = kindAttributes_[kind];
    // Nearly every token is unmarked: its attribute is its kind's.
    if ((marks_ & kAttributeMarks) == 0 && kind != ptkIdeDirective) return attr;
    if (kind == ptkIdeDirective) attr = ideDirectiveMerges_.Merge(commentAttri_, ideDirectiveAttri_);
    if (Marked(tmCaseLabel) && (kind == ptkNumber || kind == ptkString || kind == ptkIdentifier || kind == ptkKey))
        attr = caseLabelMerges_.Merge(attr, caseLabelAttri_);
    TVorHighlighterAttributesModifier* pasDoc = Marked(tmPasDocKey)       ? pasDocKeyWord_
                                                : Marked(tmPasDocSymbol)  ? pasDocSymbol_
                                                : Marked(tmPasDocUnknown) ? pasDocUnknown_
                                                                   : nullptr;
    if (pasDoc) attr = pasDocMerges_.Merge(attr, pasDoc);
    // Looks at the flags before the token (oldFlags_) as well as the current ones. That keeps a
    // name next to ':' or '=', such as a result type, from being coloured as the procedure name,
    // and the bracket level keeps parameters out.
    if (Marked(tmProcName) && (kind == ptkIdentifier || kind == ptkSymbol) && Has(prfInProcedureHeader) &&
        !Has(prfAfterEqualOrColon) && !Has(prfAfterEqual) && !oldFlags_.Contains(prfAfterEqualOrColon) &&
        !oldFlags_.Contains(prfAfterEqual) && Range().BracketNestLevel == 0)
        attr = procedureHeaderMerges_.Merge(attr, procedureHeaderName_);
    return attr;
}

// Case does not matter, and the mode decides which word classes count. "try" is in class 1, so it
// is a keyword in Delphi mode but not in TP mode; "exit" is in class 2 and counts in the two FPC
// modes; "begin" is in class 3 and counts in all modes.
bool TVorPasHighlighter::IsKeyword(std::string_view word) {
    std::string lower(word);
    for (char& c : lower) c = AsciiLower(c);
    const auto& words = KeywordWords();
    auto it = words.find(lower);
    if (it == words.end()) return false;
    const uint8_t classes = it->second;
    switch (mode_) {
        case pcmObjFPC:
        case pcmFPC: return true;
        case pcmDelphi: return (classes & ((1u << 1) | (1u << 3))) != 0;
        default: return (classes & (1u << 3)) != 0;
    }
}

int32_t TVorPasHighlighter::BracketLevel() const { return pasRange_ ? pasRange_->BracketNestLevel : 0; }

// Resets what belongs to a single line and keeps flags_, tokenState_ and the range, which carry
// the state over from the line before. line_ points into LineText(), so it is good for the current
// line alone and must be taken again for each new one.
void TVorPasHighlighter::SetLine(std::string_view text, int32_t index) {
    TVorCustomFoldHighlighter::SetLine(text, index);
    line_ = LineText().data();
    lineLen_ = CheckedNarrow<int32_t>(LineText().size());
    run_ = 0;
    tokenPos_ = 0;
    wordLen_ = 0;
    nodeStart_ = -1;
    inLineComment_ = false;
    atLineStart_ = true;
    TVorPasHighlighterRange& r = Range();
    r.LastLineNestFix = 0;
    r.LastLineFoldFix = 0;
    lineStartNestLevel_ = r.NestLevel();
    lineStartFoldLevel_ = r.FoldLevel();
    // The lowest level seen on this line starts at the level the line begins with; closing
    // directives on the line can then lower it.
    dirLevels_.IfDefMin = dirLevels_.IfDefEnd;
    dirLevels_.RegionMin = dirLevels_.RegionEnd;
    if (IsCollectingNodes()) {
        // The collector scans every token itself; nothing is current yet.
        tokenKind_ = ptkUnknown;
        return;
    }
    Next();
}

// ---------------------------------------------------------------------------
// Next and the byte classes

namespace {

// Which handler a byte at the start of a token goes to.
enum TPasByteClass : uint8_t {
    pbcNull, pbcLF, pbcCR, pbcSpace, pbcNumber, pbcIdent, pbcUnknown, pbcHash, pbcDollar, pbcPercent,
    pbcAmpersand, pbcString, pbcDoubleQuote, pbcBraceOpen, pbcRoundOpen, pbcRoundClose, pbcSquareOpen,
    pbcSquareClose, pbcPoint, pbcSlash, pbcColon, pbcSemicolon, pbcLower, pbcEqual, pbcGreater, pbcAtSymbol,
    pbcCaret, pbcSymbol,
};

// The classes choose the handler for a token's first byte. UnknownProc repeats the test for byte
// 124 and for 127 and up to gather a run of such bytes, so a change to that class must be made in
// both places.
std::array<TPasByteClass, 256> BuildByteClasses() {
    std::array<TPasByteClass, 256> t{};
    for (int c = 0; c < 256; ++c) {
        TPasByteClass k = pbcSymbol;
        if (c == 0) k = pbcNull;
        else if (c == 10) k = pbcLF;
        else if (c == 13) k = pbcCR;
        else if (kTables.IsSpace[static_cast<size_t>(c)]) k = pbcSpace;
        else if (c >= '0' && c <= '9') k = pbcNumber;
        else if (kTables.IsLetter[static_cast<size_t>(c)] || c == '_') k = pbcIdent;
        else if (c == 124 || c >= 127) k = pbcUnknown;
        else {
            switch (c) {
                case '#': k = pbcHash; break;
                case '$': k = pbcDollar; break;
                case '%': k = pbcPercent; break;
                case '&': k = pbcAmpersand; break;
                case '\'': k = pbcString; break;
                case '"': k = pbcDoubleQuote; break;
                case '{': k = pbcBraceOpen; break;
                case '(': k = pbcRoundOpen; break;
                case ')': k = pbcRoundClose; break;
                case '[': k = pbcSquareOpen; break;
                case ']': k = pbcSquareClose; break;
                case '.': k = pbcPoint; break;
                case '/': k = pbcSlash; break;
                case ':': k = pbcColon; break;
                case ';': k = pbcSemicolon; break;
                case '<': k = pbcLower; break;
                case '=': k = pbcEqual; break;
                case '>': k = pbcGreater; break;
                case '@': k = pbcAtSymbol; break;
                case '^': k = pbcCaret; break;
                default: k = pbcSymbol; break;
            }
        }
        t[static_cast<size_t>(c)] = k;
    }
    return t;
}

// Reads kTables while it is being initialised and therefore has to be defined after it.
const std::array<TPasByteClass, 256> kByteClasses = BuildByteClasses();

// Flags that are meant for the next word. AfterOrdinaryToken removes those that were already set
// before the token: ':' sets prfAfterEqualOrColon too late to be in its own snapshot, so the flag
// survives ':' and is dropped after the word that follows.
constexpr TPasRangeFlags kOneTokenFlags{prfPropertyIdentifier, prfDeclarationStart, prfAfterEqualOrColon,
                                        prfHelperFor,          prfAfterValue,       prfAfterProcedureHeader,
                                        prfAfterClassField};
// The flags under which the next token continues an open string, comment or
// directive instead of starting at its first byte.
constexpr TPasRangeFlags kContinuedTokenFlags{prfDoubleQuoteString, prfAnsiComment, prfBraceComment,
                                              prfIdeDirective,      prfDirective,   prfSlashComment};
}  // namespace

// The frequent cases come first: end of line, then bytes that cannot change the token state, and
// the full sequence for the rest. An open string, comment or directive takes the other path,
// because its next byte does not start a new token.
inline void TVorPasHighlighter::NextToken() {
    marks_ = 0;
    tokenPos_ = run_;
    if (run_ >= lineLen_) {
        NullProc();
    } else if (!flags_.Meets(kContinuedTokenFlags) && !inLineComment_) {
        const TPasByteClass byteClass = kByteClasses[U(line_[run_])];
        switch (byteClass) {
            case pbcNull: NullProc(); break;
            case pbcLF: LFProc(); break;
            case pbcCR: CRProc(); break;
            case pbcSpace: SpaceToken(); break;
            default: ScanOrdinaryToken(byteClass); break;
        }
    } else {
        NextContinuedToken();
    }
    // Comments and blanks leave atLineStart_ set, so "//" after an indent still counts as the
    // first thing on its line. SlashProc uses that to decide whether the comment gets a fold
    // block.
    if (atLineStart_ && tokenKind_ != ptkComment && tokenKind_ != ptkSpace && tokenKind_ != ptkIdeDirective)
        atLineStart_ = false;
}

// The order of the tests is a priority. An open double-quoted string comes first, so even zero, LF
// and CR bytes belong to it, while in comments and directives these become tokens of their own.
// prfSlashComment comes last because it merely says that the line before was a // comment.
void TVorPasHighlighter::NextContinuedToken() {
    if (Has(prfDoubleQuoteString)) {
        DoubleQuoteContinue();
        return;
    }
    const uint8_t b = U(line_[run_]);
    if (b == 0)
        NullProc();
    else if (b == 10)
        LFProc();
    else if (b == 13)
        CRProc();
    else if (inLineComment_)
        SlashCommentRest();
    else if (Has(prfAnsiComment))
        AnsiCommentContinue();
    else if (Has(prfBraceComment) || Has(prfIdeDirective))
        BorCommentContinue();
    else if (Has(prfDirective))
        DirectiveContinue();
    else if (Has(prfSlashComment))
        SlashRunProc();
    else
        ScanOrdinaryToken();
}

void TVorPasHighlighter::Next() { NextToken(); }

void TVorPasHighlighter::ScanToEol() {
    while (!GetEol()) NextToken();
}

// Looks up the class itself for callers that do not have it. There must be a byte left at run_.
void TVorPasHighlighter::ScanOrdinaryToken() { ScanOrdinaryToken(kByteClasses[U(line_[run_])]); }

// Takes the picture of the state that AfterOrdinaryToken compares with. nextTokenState_ starts at
// ptsNone, so a token state lasts for one token unless a handler renews it.
inline int32_t TVorPasHighlighter::BeforeOrdinaryToken() {
    nextTokenState_ = ptsNone;
    const int32_t bracketBefore = Range().BracketNestLevel;
    oldFlags_ = flags_;
    // Taken out of the snapshot, the flag is not used up by tokens at bracket level 1. It thus
    // lasts through a bracketed part after a procedure header until SquareCloseProc looks at it.
    if (bracketBefore == 1) oldFlags_.Exclude(prfAfterProcedureHeader);
    Unmark(tmProcName);
    return bracketBefore;
}

void TVorPasHighlighter::SpaceToken() {
    // The steps of ScanOrdinaryToken that white space takes part in, for the
    // most frequent token.
    BeforeOrdinaryToken();
    SpaceProc();
    AfterQuietToken();
}

// The handlers run between the two bookkeeping steps, so besides tokenKind_ and run_ they may also
// edit oldFlags_ and nextTokenState_ to steer what AfterOrdinaryToken does.
void TVorPasHighlighter::ScanOrdinaryToken(uint8_t byteClass) {
    const int32_t bracketBefore = BeforeOrdinaryToken();
    switch (static_cast<TPasByteClass>(byteClass)) {
        case pbcNull: NullProc(); break;
        case pbcLF: LFProc(); break;
        case pbcCR: CRProc(); break;
        case pbcSpace: SpaceProc(); break;
        case pbcNumber: NumberProc(); break;
        case pbcIdent: IdentProc(); break;
        case pbcUnknown: UnknownProc(); break;
        case pbcHash: HashProc(); break;
        case pbcDollar: DollarProc(); break;
        case pbcPercent: PercentProc(); break;
        case pbcAmpersand: AmpersandProc(); break;
        case pbcString: StringProc(); break;
        case pbcDoubleQuote: DoubleQuoteProc(); break;
        case pbcBraceOpen: BraceOpenProc(); break;
        case pbcRoundOpen: RoundOpenProc(); break;
        case pbcRoundClose: RoundCloseProc(); break;
        case pbcSquareOpen: SquareOpenProc(); break;
        case pbcSquareClose: SquareCloseProc(); break;
        case pbcPoint: PointProc(); break;
        case pbcSlash: SlashProc(); break;
        case pbcColon: ColonProc(); break;
        case pbcSemicolon: SemicolonProc(); break;
        case pbcLower: LowerProc(); break;
        case pbcEqual: EqualProc(); break;
        case pbcGreater: GreaterProc(); break;
        case pbcAtSymbol: AtSymbolProc(); break;
        case pbcCaret: CaretProc(); break;
        case pbcSymbol: SymbolProc(); break;
    }
    AfterOrdinaryToken(bracketBefore);
}

void TVorPasHighlighter::AfterOrdinaryToken(int32_t bracketBefore) {
    const TPasTokenKind kind = tokenKind_;
    if (kind == ptkComment || kind == ptkSpace || kind == ptkDirective || kind == ptkIdeDirective) {
        AfterQuietToken();
        return;
    }
    // A declared name moves the state on so that PointProc can recognise a qualified name. In
    // "procedure TFoo.Bar" the name TFoo is marked, the dot brings the state back to
    // ptsDeclaredName, and Bar is marked as well.
    if (kind == ptkIdentifier && tokenState_ == ptsDeclaredName) {
        if (Has(prfInProcedureHeader)) Mark(tmProcName);
        nextTokenState_ = ptsAfterDeclaredName;
    }
    if (kind != ptkNull) tokenState_ = nextTokenState_;
    // The flag has to be set both before and after the token. The ';' that sets it and the ':'
    // that clears it are therefore not coloured as labels, while the words between them are. A
    // keyword there is still marked but ends the label.
    if (oldFlags_.Contains(prfCaseLabel) && Has(prfCaseLabel)) {
        Mark(tmCaseLabel);
        if (kind == ptkKey) Clr(prfCaseLabel);
    }
    const int32_t bracketAfter = Range().BracketNestLevel;
    // The class header ends with the first token that lies wholly outside brackets. For
    // "class(TBase);" the flag is still set while SemicolonProc handles the ';', which is how that
    // form is recognised as having no body.
    if (bracketBefore == 0 && bracketAfter == 0) Clr(prfClassHeader);
    if (bracketBefore > 0 || bracketAfter > 0) oldFlags_.Exclude(prfHelperFor);
    // Everything that sets one of these flags for the next word has to come below this line, or
    // the flag would be taken away again when the snapshot holds it.
    flags_ -= oldFlags_ & kOneTokenFlags;
    if (kind == ptkIdentifier && oldFlags_.Contains(prfHelperFor)) Set(prfDeclarationStart);
    // The keyword's own token and the one after it both set prfClassHeader again, undoing the
    // clearing above; after the second one prfAtClassKeyword is gone.
    if (Has(prfAtClassKeyword)) {
        if (oldFlags_.Contains(prfAtClassKeyword) || oldFlags_.Contains(prfClassHeader)) Clr(prfAtClassKeyword);
        Set(prfClassHeader);
    }
    // An identifier, a closing bracket or a '^' after a pointer ends a value. CaretProc reads
    // prfAfterValue to tell "p^" from a control character such as ^M.
    if (kind == ptkIdentifier || Has(prfValueEnd)) {
        Clr(prfValueEnd);
        Set(prfAfterValue);
    }
}

inline void TVorPasHighlighter::AfterQuietToken() {
    // Comments, white space and directives pass the token state and the
    // one-token flags on to the next word.
    if (oldFlags_.Contains(prfCaseLabel) && Has(prfCaseLabel)) Mark(tmCaseLabel);
    if (Has(prfAtClassKeyword)) Set(prfClassHeader);
    if (Has(prfValueEnd)) {
        Clr(prfValueEnd);
        Set(prfAfterValue);
    }
}

// ---------------------------------------------------------------------------
// Byte handlers

void TVorPasHighlighter::NullProc() {
    tokenKind_ = ptkNull;
    // An empty line ends a run of // comment lines, and the block is closed at the line before so
    // that the fold does not take in the empty one. A line of blanks does not get here with run_
    // at 0 and leaves the run open.
    if (run_ == 0 && Has(prfSlashComment)) {
        Clr(prfSlashComment);
        if (TopPasBlockType() == pbtSlashComment) ClosePasBlockAtLastLine();
    }
    // A zero byte inside the text is consumed as a token. At the end of the line run_ stays where
    // it is, so calling Next again does no harm.
    if (run_ < lineLen_) ++run_;
}

void TVorPasHighlighter::LFProc() {
    tokenKind_ = ptkSpace;
    ++run_;
}

void TVorPasHighlighter::CRProc() {
    tokenKind_ = ptkSpace;
    ++run_;
    // CR and LF together form one token.
    if (run_ < lineLen_ && line_[run_] == 10) ++run_;
}

void TVorPasHighlighter::SpaceProc() {
    tokenKind_ = ptkSpace;
    int32_t p = run_ + 1;
    while (p < lineLen_ && kTables.IsSpace[U(line_[p])]) ++p;
    run_ = p;
}

// Reads a character constant: decimal "#65", hexadecimal "#$41", binary "#%101" or octal "#&17".
// start is moved behind the prefix, so "#$" without digits compares equal and becomes a symbol
// instead of a string.
void TVorPasHighlighter::HashProc() {
    ++run_;
    int32_t start = run_;
    if (run_ < lineLen_ && line_[run_] == '$') {
        start = ++run_;
        while (run_ < lineLen_ && kTables.IsHexDigit[U(line_[run_])]) ++run_;
    } else if (run_ < lineLen_ && line_[run_] == '%') {
        start = ++run_;
        while (run_ < lineLen_ && (line_[run_] == '0' || line_[run_] == '1')) ++run_;
    } else if (run_ < lineLen_ && line_[run_] == '&') {
        start = ++run_;
        while (run_ < lineLen_ && line_[run_] >= '0' && line_[run_] <= '7') ++run_;
    } else {
        while (run_ < lineLen_ && kTables.IsDigit[U(line_[run_])]) ++run_;
    }
    tokenKind_ = run_ > start ? ptkString : ptkSymbol;
}

void TVorPasHighlighter::DollarProc() {
    const int32_t start = ++run_;
    while (run_ < lineLen_ && kTables.IsHexDigit[U(line_[run_])]) ++run_;
    tokenKind_ = run_ > start ? ptkNumber : ptkSymbol;
}

void TVorPasHighlighter::PercentProc() {
    const int32_t start = ++run_;
    while (run_ < lineLen_ && (line_[run_] == '0' || line_[run_] == '1')) ++run_;
    tokenKind_ = run_ > start ? ptkNumber : ptkSymbol;
}

// "&17" is an octal number and "&begin" an identifier that does not pass through the keyword
// lookup. With "&8" the '&' stands alone as a symbol, since 8 is no octal digit, and the 8 becomes
// the next token.
void TVorPasHighlighter::AmpersandProc() {
    ++run_;
    if (run_ < lineLen_ && line_[run_] >= '0' && line_[run_] <= '7') {
        while (run_ < lineLen_ && line_[run_] >= '0' && line_[run_] <= '7') ++run_;
        tokenKind_ = ptkNumber;
    } else if (run_ < lineLen_ && (kTables.IsLetter[U(line_[run_])] || line_[run_] == '_')) {
        while (run_ < lineLen_ && kTables.IsIdentifier[U(line_[run_])]) ++run_;
        tokenKind_ = ptkIdentifier;
    } else {
        tokenKind_ = ptkSymbol;
    }
}

// A doubled quote stays inside the string, so 'it''s' is one token. A string without an end stops
// at the end of the line and sets no flag, so the next line starts fresh.
void TVorPasHighlighter::StringProc() {
    tokenKind_ = ptkString;
    ++run_;
    while (run_ < lineLen_) {
        const char c = line_[run_];
        if (c == 0 || c == 10 || c == 13) break;
        if (c == '\'') {
            if (run_ + 1 < lineLen_ && line_[run_ + 1] == '\'') {
                run_ += 2;
                continue;
            }
            ++run_;
            break;
        }
        ++run_;
    }
    // Without this the state would fall back to ptsNone after the string; an external name may be
    // followed by more parts.
    if (tokenState_ == ptsExternalName) nextTokenState_ = ptsExternalName;
}

// Unless the multi-line string setting includes double quotes, '"' is just a symbol. Otherwise the
// flag is set before scanning, so that a string not closed on this line goes on in the next.
void TVorPasHighlighter::DoubleQuoteProc() {
    if (!stringMultilineMode_.Contains(spmsmDoubleQuote)) {
        tokenKind_ = ptkSymbol;
        ++run_;
        return;
    }
    Set(prfDoubleQuoteString);
    ++run_;
    DoubleQuoteContinue();
}

// Also entered at the start of a later line. When the line ends before a closing quote,
// prfDoubleQuoteString stays set and the next token comes back here. A doubled quote is part of
// the text.
void TVorPasHighlighter::DoubleQuoteContinue() {
    tokenKind_ = ptkString;
    while (run_ < lineLen_) {
        if (line_[run_] == '"') {
            if (run_ + 1 < lineLen_ && line_[run_ + 1] == '"') {
                run_ += 2;
                continue;
            }
            ++run_;
            Clr(prfDoubleQuoteString);
            return;
        }
        ++run_;
    }
}

void TVorPasHighlighter::NumberProc() {
    tokenKind_ = ptkNumber;
    ++run_;
    while (run_ < lineLen_ && kTables.IsDigit[U(line_[run_])]) ++run_;
    // One dot belongs to the number, two are the range operator: "1.5" is a single token, while
    // "1..5" stops after the 1 and leaves ".." to PointProc.
    if (run_ < lineLen_ && line_[run_] == '.' && !(run_ + 1 < lineLen_ && line_[run_ + 1] == '.')) {
        ++run_;
        while (run_ < lineLen_ && kTables.IsDigit[U(line_[run_])]) ++run_;
    }
    if (run_ < lineLen_ && (line_[run_] == 'e' || line_[run_] == 'E')) {
        ++run_;
        if (run_ < lineLen_ && (line_[run_] == '+' || line_[run_] == '-')) ++run_;
        while (run_ < lineLen_ && kTables.IsDigit[U(line_[run_])]) ++run_;
    }
}

void TVorPasHighlighter::IdentProc() {
    const int32_t start = run_;
    tokenKind_ = IdentifierKind();
    // The end is counted from the saved start, so it does not matter where IdentifierKind left
    // run_.
    run_ = start + hashedLen_;
    wordLen_ = 0;
    nodeStart_ = -1;
    // A word that starts with a letter was hashed to its end; one that
    // starts with '_' was hashed as that one character.
    if (!kTables.IsLetter[U(line_[start])])
        while (run_ < lineLen_ && kTables.IsIdentifier[U(line_[run_])]) ++run_;
}

void TVorPasHighlighter::RoundOpenProc() {
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '*') {
        Set(prfAnsiComment);
        OpenPasBlockAt(run_, 2, pbtAnsiComment);
        run_ += 2;
        AnsiCommentContinue();
        return;
    }
    tokenKind_ = ptkSymbol;
    TVorPasHighlighterRange& r = Range();
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '.') {
        run_ += 2;
        // "(." is the other spelling of '[' and counts as a bracket level, which ".)" takes back
        // in PointProc.
        r.BracketNestLevel = SaturatingAdd32(r.BracketNestLevel, 1);
        return;
    }
    // In the variant part of a record, as in "0: (a: Byte)", the bracket holds field declarations.
    // It becomes a block instead of a bracket level, and the level is set to 0 so that the fields
    // are read like those of the record itself.
    if (TopPasBlockType() == pbtRecordCase) {
        OpenPasBlockAt(run_, 1, pbtRecordCaseSection, true);
        r.BracketNestLevel = 0;
        Clr(prfAfterEqualOrColon);
        Clr(prfAfterEqual);
        Clr(prfTypePart);
        Set(prfDeclarationStart);
        ++run_;
        return;
    }
    r.BracketNestLevel = SaturatingAdd32(r.BracketNestLevel, 1);
    ++run_;
}

void TVorPasHighlighter::RoundCloseProc() {
    tokenKind_ = ptkSymbol;
    TVorPasHighlighterRange& r = Range();
    const TPasBlockType t = TopPasBlockType();
    // At level 0 the ')' ends a variant's field list. If that list ends in a nested case, the
    // nested case is still on top and is closed first, then the section. The block type is asked
    // again each time because closing changes it.
    if (r.BracketNestLevel == 0 && (t == pbtRecordCase || t == pbtRecordCaseSection)) {
        if (TopPasBlockType() == pbtRecordCase) ClosePasBlockAt(run_, 1);
        if (TopPasBlockType() == pbtRecordCaseSection) ClosePasBlockAt(run_, 1);
    } else {
        r.BracketNestLevel = SaturatingAdd32(r.BracketNestLevel, -1);
    }
    Set(prfValueEnd);
    ++run_;
}

void TVorPasHighlighter::SquareOpenProc() {
    tokenKind_ = ptkSymbol;
    TVorPasHighlighterRange& r = Range();
    // Read before the level is raised. A '[' right after a procedure header must not use up
    // prfAfterProcedureHeader, so the flag is taken out of the snapshot and SquareCloseProc still
    // finds it.
    const bool keepHeader = r.BracketNestLevel == 0 && AfterProcedureHeader();
    r.BracketNestLevel = SaturatingAdd32(r.BracketNestLevel, 1);
    if (keepHeader) oldFlags_.Exclude(prfAfterProcedureHeader);
    ++run_;
}

void TVorPasHighlighter::SquareCloseProc() {
    tokenKind_ = ptkSymbol;
    TVorPasHighlighterRange& r = Range();
    Set(prfValueEnd);
    r.BracketNestLevel = SaturatingAdd32(r.BracketNestLevel, -1);
    // The bracketed part after a procedure header has ended. Going back into the header state lets
    // the following ';' finish the header once more.
    if (r.BracketNestLevel == 0 && AfterProcedureHeader() && IsDeclarationBlock(TopPasBlockType())) {
        Clr(prfAfterProcedureHeader);
        Set(prfInProcedureHeader);
    }
    ++run_;
}

void TVorPasHighlighter::PointProc() {
    tokenKind_ = ptkSymbol;
    if (run_ + 1 < lineLen_ && (line_[run_ + 1] == '.' || line_[run_ + 1] == ')')) {
        // ".)" closes what "(." opened, as "]" closes "[".
        if (line_[run_ + 1] == ')') {
            TVorPasHighlighterRange& r = Range();
            r.BracketNestLevel = SaturatingAdd32(r.BracketNestLevel, -1);
        }
        run_ += 2;
        return;
    }
    ++run_;
    // After a dot in a property or a class member's header, the next word is a further part of a
    // name and is flagged as such.
    if (Has(prfProperty) || (Has(prfInProcedureHeader) && Has(prfClassMember))) {
        Set(prfPropertyIdentifier);
        KeepPastWord(prfPropertyIdentifier);
    }
    if (tokenState_ == ptsAfterDeclaredName) {
        if (Has(prfInProcedureHeader)) Mark(tmProcName);
        nextTokenState_ = ptsDeclaredName;
    }
}

void TVorPasHighlighter::SlashProc() {
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '/') {
        // A comment after code on the same line gets no fold block. Comments that start their line
        // share one: the block is opened for the first and found on top of the stack by those that
        // follow.
        if (atLineStart_) {
            Set(prfSlashComment);
            if (TopPasBlockType() != pbtSlashComment) OpenPasBlockAt(run_, 2, pbtSlashComment);
        }
        // Needed because a PasDoc word can cut the comment into several tokens; the flag brings
        // the next one back to SlashCommentRest.
        inLineComment_ = true;
        run_ += 2;
        SlashCommentRest();
        return;
    }
    tokenKind_ = ptkSymbol;
    ++run_;
    NextWordIsPlainIdentifier();
}

void TVorPasHighlighter::ColonProc() {
    tokenKind_ = ptkSymbol;
    // An assignment touches none of the flags below, which deal with types and labels.
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '=') {
        run_ += 2;
        return;
    }
    ++run_;
    Clr(prfCaseLabel);
    Set(prfAfterEqualOrColon);
    const TPasBlockType t = TopPasBlockType();
    if ((IsSection(t) || t == pbtClass || t == pbtClassSection || t == pbtRecord || t == pbtRecordCaseSection) &&
        (Has(prfProperty) || !Has(prfClassMember)))
        Set(prfTypePart);
    // A constant with a type, as in "const A: Integer = 1;". SemicolonProc turns the flag into the
    // state ptsAfterTypedConst. Colons inside brackets do not count.
    if (Range().BracketNestLevel == 0 && Has(prfConstSection)) Set(prfTypedConst);
}

// Closes whatever the ';' ends from the inside out, and after that decides from the block left on
// top what may follow. The closing has to come first, since the flags depend on the surrounding
// block.
void TVorPasHighlighter::SemicolonProc() {
    tokenKind_ = ptkSymbol;
    const bool wasClassOf = Has(prfClassOf);
    Clr(prfClassOf);
    if (TopPasBlockType() == pbtUses) ClosePasBlockAt(run_, 1);
    // Still in the class header, or after "class of": the class has no body, as in "TFoo =
    // class;", so its block is closed here instead of waiting for an "end".
    if (TopPasBlockType() == pbtClass && (Has(prfClassHeader) || wasClassOf)) {
        ClosePasBlockAt(run_, 1, true, true);
        Clr(prfObjcProtocol);
    }
    while (IsIfThenGroup(TopPasBlockType())) ClosePasBlockAt(run_, 1, true);
    TPasBlockType t = TopPasBlockType();
    if (t == pbtCase || t == pbtRecordCase) Set(prfCaseLabel);
    if ((t == pbtClass || t == pbtClassSection) && Has(prfTypePart) && !Has(prfClassMember)) Set(prfAfterClassField);
    // A ';' between parameters, as in "procedure P(a: Integer; b: Byte);", is at bracket level 1
    // and leaves the header open; the last one is at level 0 and ends it.
    if (Range().BracketNestLevel == 0 && (Has(prfInProcedureHeader) || Has(prfProperty))) {
        if (Has(prfInProcedureHeader)) Set(prfAfterProcedureHeader);
        Clr(prfInProcedureHeader);
        Clr(prfProperty);
    }
    // These states outlast the ';', as nextTokenState_ would otherwise put ptsNone in their place.
    if (tokenState_ == ptsExternalName || tokenState_ == ptsCVar)
        nextTokenState_ = tokenState_;
    else if (Has(prfTypedConst))
        nextTokenState_ = ptsAfterTypedConst;
    Clr(prfAfterEqual);
    Clr(prfTypePart);
    Clr(prfTypedConst);
    Set(prfDeclarationStart);
    // In ";;" the flag is already in the snapshot of the second ';', and AfterOrdinaryToken drops
    // one-token flags it finds there. Setting it above would not be enough on its own.
    KeepPastWord(prfDeclarationStart);
    ++run_;
}

void TVorPasHighlighter::LowerProc() {
    tokenKind_ = ptkSymbol;
    if (run_ + 1 < lineLen_ && (line_[run_ + 1] == '=' || line_[run_ + 1] == '>'))
        run_ += 2;
    else
        ++run_;
    NextWordIsPlainIdentifier();
}

// Sets two flags with different lifetimes: prfAfterEqualOrColon goes after the next word, while
// prfAfterEqual lasts until something such as ';' clears it. CaretProc needs the long one to
// recognise a constant's value.
void TVorPasHighlighter::EqualProc() {
    tokenKind_ = ptkSymbol;
    ++run_;
    Set(prfAfterEqualOrColon);
    Set(prfAfterEqual);
    const TPasBlockType t = TopPasBlockType();
    if ((IsSection(t) || t == pbtClass || t == pbtClassSection || t == pbtRecord || t == pbtRecordCaseSection) &&
        !Has(prfClassMember))
        Set(prfTypePart);
    NextWordIsPlainIdentifier();
}

void TVorPasHighlighter::GreaterProc() {
    tokenKind_ = ptkSymbol;
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '=') {
        run_ += 2;
        // In "TList<T>=class" the two bytes are read as one token, although the '=' belongs to the
        // type declaration. The flags are therefore set the way EqualProc sets them.
        if (Has(prfTypeDeclName)) {
            Set(prfAfterEqualOrColon);
            Set(prfAfterEqual);
        }
    } else {
        ++run_;
    }
    if (!Has(prfTypePart)) NextWordIsPlainIdentifier();
}

void TVorPasHighlighter::AtSymbolProc() {
    tokenKind_ = ptkSymbol;
    run_ += run_ + 1 < lineLen_ && line_[run_ + 1] == '@' ? 2 : 1;
}

// Decides between a pointer sign and a control character such as ^M. The latter is possible in
// statements, in a parameter's default value and in a constant's value, but not after a value,
// where '^' follows the pointer. A pointer sign ends a value itself, so in "p^^" the second one is
// read the same way.
void TVorPasHighlighter::CaretProc() {
    const TPasBlockType t = TopPasBlockType();
    const int32_t level = Range().BracketNestLevel;
    bool mayBeControl = false;
    if (IsStatementBlock(t))
        mayBeControl = true;
    else if (t == pbtProcedure || t == pbtAnonymousProcedure)
        mayBeControl = level > 0 && Has(prfAfterEqual) && !Has(prfTypeDeclName);
    else if (IsSection(t))
        mayBeControl = Has(prfAfterEqual) && !Has(prfTypeDeclName);
    if (!mayBeControl || Has(prfAfterValue)) {
        tokenKind_ = ptkSymbol;
        Set(prfValueEnd);
        ++run_;
        return;
    }
    // Takes the '^' alone, so that the "{$" behind it is scanned as a directive.
    if (run_ + 2 < lineLen_ && line_[run_ + 1] == '{' && line_[run_ + 2] == '$') {
        tokenKind_ = ptkSymbol;
        ++run_;
        return;
    }
    tokenKind_ = ptkString;
    // The character after '^' belongs to the constant whatever it is; at the end of the line there
    // is none to take.
    run_ += run_ + 1 >= lineLen_ ? 1 : 2;
}

void TVorPasHighlighter::UnknownProc() {
    tokenKind_ = ptkUnknown;
    ++run_;
    while (run_ < lineLen_) {
        const uint8_t b = U(line_[run_]);
        if (b != 124 && b < 127) break;
        ++run_;
    }
}

void TVorPasHighlighter::SymbolProc() {
    tokenKind_ = ptkSymbol;
    ++run_;
    NextWordIsPlainIdentifier();
}

// ---------------------------------------------------------------------------
// Comments, PasDoc and directives

int32_t TVorPasHighlighter::PasDocTokenAt(int32_t pos, int32_t& mark) const {
    // Returns the length of the PasDoc token at the '@', or 0 when it needs no token of its own.
    // mark is 1 for a known word, 2 for a symbol such as "@(", and 3 for an unknown word. "@param"
    // gives 6 and mark 1, provided the modifier for known words carries values.
    mark = 0;
    const int32_t next = pos + 1;
    if (next >= lineLen_) return 0;
    const char c = line_[next];
    if (c == '(' || c == ')' || c == '-') {
        if (!pasDocSymbolHasValues_) return 0;
        mark = 2;
        return 2;
    }
    if (!kTables.IsLetter[U(c)]) return 0;
    int32_t end = next;
    while (end < lineLen_ && kTables.IsLetter[U(line_[end])]) ++end;
    // The longest PasDoc word has 15 letters.
    bool known = false;
    // The limit keeps the word within buf. A longer word cannot be in the list and stays unknown.
    if (end - next <= 15) {
        char buf[16];
        for (int32_t i = next; i < end; ++i) buf[i - next] = AsciiLower(line_[i]);
        known = IsPasDocWord(std::string_view(buf, static_cast<size_t>(end - next)));
    }
    if (known ? !pasDocKeyHasValues_ : !pasDocUnknownHasValues_) return 0;
    mark = known ? 1 : 3;
    return end - pos;
}

// Returns true when the current token is finished and the caller must stop. On false it has moved
// run_ forward, so the caller's loop goes on. "@@" is passed over as plain text. In "see @param x"
// the first call ends the token before the '@', and the next one, starting right at it, takes
// "@param".
bool TVorPasHighlighter::PasDocCut() {
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '@') {
        run_ += 2;
        return false;
    }
    int32_t mark = 0;
    const int32_t n = PasDocTokenAt(run_, mark);
    if (n == 0) {
        ++run_;
        return false;
    }
    if (run_ > tokenPos_) return true;  // the comment text before it is a token of its own
    run_ += n;
    tokenKind_ = ptkComment;
    Unmark(tmPasDocKey);
    Unmark(tmPasDocSymbol);
    Unmark(tmPasDocUnknown);
    if (mark == 1) Mark(tmPasDocKey);
    if (mark == 2) Mark(tmPasDocSymbol);
    if (mark == 3) Mark(tmPasDocUnknown);
    return true;
}

// A comment may stand in the middle of a "class of" declaration, so prfClassOf is saved and put
// back around the block change; CloseNestedComment does the same.
void TVorPasHighlighter::OpenNestedComment(int32_t start, int32_t len) {
    const bool classOf = Has(prfClassOf);
    Clr(prfClassOf);
    OpenPasBlockAt(start, len, pbtNestedComment);
    if (classOf) Set(prfClassOf);
}

void TVorPasHighlighter::CloseNestedComment(int32_t start, int32_t len) {
    const bool classOf = Has(prfClassOf);
    ClosePasBlockAt(start, len);
    if (classOf) Set(prfClassOf);
}

namespace {
// The first position from pos on (lineLen when none) that holds one of the
// bytes a, b, c; with a single byte to look for, memchr finds it.
int32_t SkipToCommentMark(const char* line, int32_t pos, int32_t lineLen, char a, char b, char c) {
    // Expects pos not to be past lineLen, as the difference becomes an unsigned length.
    if (a == b && a == c) {
        const void* hit = std::memchr(line + pos, a, static_cast<size_t>(lineLen - pos));
        return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - line) : lineLen;
    }
    while (pos < lineLen) {
        const char x = line[pos];
        if (x == a || x == b || x == c) break;
        ++pos;
    }
    return pos;
}
}  // namespace

// Scans to the end of the outermost comment. True means that run_ stands on the closer, which the
// caller consumes; false means that the line ended or a PasDoc word cut the token, and the flags
// stay set for the next call. Search bytes that are not needed are replaced by the closer, so a
// plain comment looks for a single byte.
template <bool Ansi>
bool TVorPasHighlighter::ScanCommentBody(bool pasDoc) {
    // "(*" and "*)" in an ansi comment; '{' and '}' in a brace comment or a directive.
    constexpr int32_t len = Ansi ? 2 : 1;
    constexpr char opener = Ansi ? '(' : '{';
    constexpr char closer = Ansi ? '*' : '}';
    while (run_ < lineLen_) {
        // Every other byte only moves the scan on.
        run_ = SkipToCommentMark(line_, run_, lineLen_, closer, nestedComments_ ? opener : closer,
                                 pasDoc ? '@' : closer);
        if (run_ >= lineLen_) break;
        const char c = line_[run_];
        if (c == closer && (!Ansi || (run_ + 1 < lineLen_ && line_[run_ + 1] == ')'))) {
            // With a nested comment on top the closer ends just that one. In "{ a { b } c }" the
            // first '}' closes the inner block and the second returns true.
            if (TopPasBlockType() != pbtNestedComment) return true;
            CloseNestedComment(run_, len);
            run_ += len;
            continue;
        }
        if (c == opener && nestedComments_ && (!Ansi || (run_ + 1 < lineLen_ && line_[run_ + 1] == '*'))) {
            OpenNestedComment(run_, len);
            run_ += len;
            continue;
        }
        if (c == '@' && pasDoc) {
            if (PasDocCut()) return false;
            continue;
        }
        // A '*' or '(' without its partner, or another stop that meant nothing. Without this step
        // the search would find the same byte again and not end.
        ++run_;
    }
    return false;
}

// The caller has set prfAnsiComment and, for a new comment, moved run_ past "(*". Otherwise "(*)"
// would count as already closed.
void TVorPasHighlighter::AnsiCommentContinue() {
    tokenKind_ = ptkComment;
    if (!ScanCommentBody<true>(pasDocInUse_)) return;
    Clr(prfAnsiComment);
    if (TopPasBlockType() == pbtAnsiComment) ClosePasBlockAt(run_, 2);
    run_ += 2;
}

// Serves brace comments and IDE directives. A {%region} opens a region block instead of a brace
// comment block, so the block on top is checked before it is closed.
void TVorPasHighlighter::BorCommentContinue() {
    const bool ide = Has(prfIdeDirective);
    tokenKind_ = ide ? ptkIdeDirective : ptkComment;
    if (!ScanCommentBody<false>(pasDocInUse_ && !ide)) return;
    Clr(prfBraceComment);
    Clr(prfIdeDirective);
    if (TopPasBlockType() == pbtBraceComment) ClosePasBlockAt(run_, 1);
    ++run_;
}

// A brace inside a directive nests like one in a comment when nested comments are on. PasDoc words
// are not looked for here.
void TVorPasHighlighter::DirectiveContinue() {
    tokenKind_ = ptkDirective;
    if (!ScanCommentBody<false>(false)) return;
    Clr(prfDirective);
    ++run_;
}

void TVorPasHighlighter::SlashCommentRest() {
    tokenKind_ = ptkComment;
    if (!pasDocInUse_) {
        run_ = std::max(run_, lineLen_);
        return;
    }
    while (run_ < lineLen_) {
        if (line_[run_] == '@') {
            if (PasDocCut()) return;
            continue;
        }
        ++run_;
    }
}

// Reached when the line before belonged to a run of // comments. Blanks decide nothing yet,
// another "//" continues the run, and anything else closes the block at the line before and is
// then scanned as normal code.
void TVorPasHighlighter::SlashRunProc() {
    if (kTables.IsSpace[U(line_[run_])]) {
        SpaceProc();
        return;
    }
    if (run_ + 1 < lineLen_ && line_[run_] == '/' && line_[run_ + 1] == '/') {
        inLineComment_ = true;
        run_ += 2;
        SlashCommentRest();
        return;
    }
    Clr(prfSlashComment);
    if (TopPasBlockType() == pbtSlashComment) ClosePasBlockAtLastLine();
    ScanOrdinaryToken();
}

// Tests a prefix and not a whole word: "mode" also matches "modeswitch". Callers must try the
// longer word first.
bool TVorPasHighlighter::TextStartsWith(int32_t pos, std::string_view word) const {
    if (pos < 0 || static_cast<int64_t>(pos) + static_cast<int64_t>(word.size()) > lineLen_) return false;
    return MatchesLowerWord(std::string_view(line_ + pos, word.size()), word);
}

int32_t TVorPasHighlighter::SkipDirectiveBlanks(int32_t pos) const {
    while (pos < lineLen_ && IsPasDirectiveBlank(line_[pos])) ++pos;
    return pos;
}

// Opens and closes the blocks of conditional and region directives. It leaves run_ where it is, so
// BraceOpenProc can look at the same word again. For "{$ifdef X}" at the start of a line run_ is
// 2, so the node starts at 1 and has length 6, which covers "$ifdef".
void TVorPasHighlighter::DirectiveStartWords() {
    int32_t len = 0;
    PasKeywordHash(std::string_view(line_, static_cast<size_t>(lineLen_)), run_, len);
    if (len <= 0) return;
    const std::string_view w(line_ + run_, static_cast<size_t>(len));
    auto is = [&](std::initializer_list<std::string_view> words) {
        for (std::string_view x : words)
            if (MatchesLowerWord(w, x)) return true;
        return false;
    };
    // Nodes cover the '$' (or '%') and the word.
    nodeStart_ = run_ - 1;
    wordLen_ = len + 1;
    if (is({"if", "ifc", "ifdef", "ifndef", "ifopt"})) {
        OpenDirectiveBlock(pbtIfDef);
    } else if (is({"endif", "endc", "ifend"})) {
        CloseDirectiveBlock(pbtIfDef);
    } else if (is({"else", "elsec", "elseif", "elifc"})) {
        // An else both ends one branch and starts the next, so each branch gets its own block.
        CloseDirectiveBlock(pbtIfDef);
        OpenDirectiveBlock(pbtIfDef);
    } else if (is({"region"})) {
        OpenDirectiveBlock(pbtRegion);
    } else if (is({"endregion"})) {
        CloseDirectiveBlock(pbtRegion);
    }
    // Cleared again so that blocks opened later do not take over the position of this word.
    nodeStart_ = -1;
    wordLen_ = 0;
}

// "{$" starts a compiler directive, "{%" an IDE directive, and any other '{' a comment. Settings
// in a directive take effect before the rest of it is scanned, so switching nested comments
// already applies to the directive's own closing brace.
void TVorPasHighlighter::BraceOpenProc() {
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '$') {
        Set(prfDirective);
        run_ += 2;
        DirectiveStartWords();
        // Has to be tested before "mode", which is a prefix of it.
        if (TextStartsWith(run_, "modeswitch")) {
            int32_t p = SkipDirectiveBlanks(run_ + 10);
            bool* target = nullptr;
            bool typeHelpers = false;
            if (TextStartsWith(p, "nestedcomments")) {
                p = SkipDirectiveBlanks(p + 14);
                target = &nestedComments_;
            } else if (TextStartsWith(p, "typehelpers")) {
                p = SkipDirectiveBlanks(p + 11);
                target = &typeHelpers;
            }
            // '+' or a '}' right after the name switches the feature on and '-' switches it off.
            // With anything else the setting stays as it is.
            if (target && p < lineLen_ && (line_[p] == '+' || line_[p] == '}' || line_[p] == '-')) {
                const bool on = line_[p] != '-';
                if (target == &nestedComments_)
                    SetNestedComments(on);
                else {
                    SetTypeHelpers(on);
                    Range().TypeHelpers = on;
                }
            }
        } else if (TextStartsWith(run_, "mode")) {
            Set(prfModeDirective);
            const int32_t p = SkipDirectiveBlanks(run_ + 4);
            static constexpr std::pair<std::string_view, TPascalCompilerMode> kModes[] = {
                {"objfpc", pcmObjFPC}, {"delphi", pcmDelphi}, {"fpc", pcmFPC},
                {"gpc", pcmGPC},       {"tp", pcmTP},         {"macpas", pcmMacPas}};
            bool found = false;
            for (const auto& [name, mode] : kModes) {
                if (TextStartsWith(p, name)) {
                    // Resets nested comments and type helpers to the new mode's defaults, so a
                    // {$modeswitch} takes effect when it comes after the {$mode}.
                    SetCompilerMode(mode);
                    found = true;
                    break;
                }
            }
            if (!found) Clr(prfModeDirective);
        }
        DirectiveContinue();
        return;
    }
    if (run_ + 1 < lineLen_ && line_[run_ + 1] == '%') {
        Set(prfIdeDirective);
        // Kept because run_ moves on to the word, while a comment block has to start at the brace
        // itself.
        const int32_t brace = run_;
        run_ += 2;
        int32_t len = 0;
        PasKeywordHash(std::string_view(line_, static_cast<size_t>(lineLen_)), run_, len);
        const std::string_view word(line_ + run_, static_cast<size_t>(len));
        nodeStart_ = run_ - 1;
        wordLen_ = len + 1;
        if (MatchesLowerWord(word, "region")) {
            OpenDirectiveBlock(pbtRegion);
        } else if (MatchesLowerWord(word, "endregion")) {
            CloseDirectiveBlock(pbtRegion);
        } else {
            nodeStart_ = -1;
            wordLen_ = 0;
            OpenPasBlockAt(brace, 1, pbtBraceComment);
        }
        nodeStart_ = -1;
        wordLen_ = 0;
        BorCommentContinue();
        return;
    }
    Set(prfBraceComment);
    OpenPasBlockAt(run_, 1, pbtBraceComment);
    ++run_;
    BorCommentContinue();
}

// ---------------------------------------------------------------------------
// The look-ahead over comments and lines

bool TVorPasHighlighter::FindNextToken(int32_t offset, int32_t maxLines, std::string_view& text, int32_t& tokenPos,
                                       int32_t& tokenLen) {
    // Looks ahead from run_ + offset without moving run_ or touching flags and blocks, skipping
    // white space, comments and directives. Up to maxLines further lines are read, so 0 stays on
    // the current line. Returns false when the text or the allowance runs out; the three outputs
    // are then left unchanged.
    std::string_view t(line_, static_cast<size_t>(lineLen_));
    int64_t p = static_cast<int64_t>(run_) + offset;
    int32_t lineNo = LineIndex();
    int32_t linesLeft = maxLines;
    int32_t ansiDepth = 0;
    int32_t braceDepth = 0;
    // Reads as zero past the end, so two-byte marks can be tested without a separate length check.
    auto at = [&](int64_t i) { return i < static_cast<int64_t>(t.size()) ? t[static_cast<size_t>(i)] : '\0'; };
    while (true) {
        if (p < 0) p = 0;
        if (p >= static_cast<int64_t>(t.size())) {
            TVorEditStrings* lines = CurrentLines();
            if (linesLeft <= 0 || !lines || lineNo + 1 >= lines->GetCount()) return false;
            --linesLeft;
            ++lineNo;
            // Kept in a member because text still points to it after the return. The next
            // look-ahead that leaves its line overwrites it, so callers must not hold on to the
            // view.
            lookAheadLine_ = lines->GetString(lineNo);
            t = lookAheadLine_;
            p = 0;
            continue;
        }
        const char c = t[static_cast<size_t>(p)];
        // Depths are counted locally instead of on the block stack. Both start at 0, so the
        // look-ahead has to begin outside a comment.
        if (ansiDepth > 0) {
            if (c == '*' && at(p + 1) == ')') {
                --ansiDepth;
                p += 2;
            } else if (c == '(' && at(p + 1) == '*' && nestedComments_) {
                ++ansiDepth;
                p += 2;
            } else {
                ++p;
            }
            continue;
        }
        if (braceDepth > 0) {
            if (c == '}')
                --braceDepth;
            else if (c == '{' && nestedComments_)
                ++braceDepth;
            ++p;
            continue;
        }
        if (U(c) >= 1 && U(c) <= 32) {
            ++p;
            continue;
        }
        if (c == '(' && at(p + 1) == '*') {
            ansiDepth = 1;
            p += 2;
            continue;
        }
        if (c == '{') {
            // Directives start with the same brace and are skipped in the same way.
            braceDepth = 1;
            ++p;
            continue;
        }
        if (c == '/' && at(p + 1) == '/') {
            p = static_cast<int64_t>(t.size());
            continue;
        }
        // A token here is coarser than one from the scanner: either a run of identifier characters
        // or a run of other non-blank bytes. From "foo);" it gives "foo" first, and ");" as one
        // token of length 2 when started behind it.
        int64_t e = p + 1;
        if (kTables.IsIdentifier[U(c)]) {
            while (e < static_cast<int64_t>(t.size()) && kTables.IsIdentifier[U(t[static_cast<size_t>(e)])]) ++e;
        } else {
            while (e < static_cast<int64_t>(t.size())) {
                const uint8_t b = U(t[static_cast<size_t>(e)]);
                if (kTables.IsIdentifier[b] || (b >= 1 && b <= 32)) break;
                ++e;
            }
        }
        text = t;
        tokenPos = static_cast<int32_t>(p);
        tokenLen = static_cast<int32_t>(e - p);
        return true;
    }
}

namespace {

// The colours, styles and settings the program ships.
void ShipPascal(TVorPasHighlighter& h) {
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), h.StringAttri(), h.SymbolAttri());
    ShipAttribute(h.DirectiveAttri(), clFuchsia);
    h.SetCompilerMode(pcmObjFPC);
    // Has to follow SetCompilerMode, which sets nested comments to the default of the mode.
    h.SetNestedComments(true);
    h.SetD4syntax(false);
    h.SetStringMultilineMode({});
}

}  // namespace

// The result has static storage, so callers may keep the reference. The constructor takes its
// default filter from ClassFilter; Filter is a separate, wider list that also has *.pp and *.lpr.
const TVorLanguageDescriptor& TVorPasHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorPasHighlighter>,
        .ClassFilter = "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc",
        .Component = "VorPasHighlighter",
        .Filter = "Pascal-Quelltexte (*.pas,*.pp,*.lpr,*.dpr,*.dpk,*.inc)|*.pas;*.pp;*.lpr;*.dpr;*.dpk;*.inc",
        .Command = "actHighlighterPascal",
        .Caption = "Pascal-Quelltexte",
        .CommentStart = "//",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorPasHighlighter, ShipPascal>,
    };
    return kLanguage;
}

}  // namespace vor
