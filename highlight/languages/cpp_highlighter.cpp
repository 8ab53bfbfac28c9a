/*
 * Splits C++ source lines into tokens and carries open comments, strings, directives and inline
 * assembler to the next line in range_. ScanToken picks the route: inside a comment, directive or
 * string it calls that construct's method directly, otherwise it dispatches on the current byte.
 * The methods set tokenKind_, advance run_ and switch range_ when a construct opens or closes.
 * ReportedKind then recolours tokens inside assembler, using the range as the token left it.
 */
#include "highlight/languages/cpp_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The tag of the three words that enter inline assembler.
constexpr int32_t kAsmWord = 1;

// A string's range after its closing quote, and after a line end that left
// it open, by the range it started in.
constexpr uint32_t kClosedString[12] = {0, 1, 2, 3, 4, 5, 6, 7, 5, 4, 6, 0};
// Both tables are indexed by the range's number, so they must change together with the range
// constants. They mirror each other: a string opened in range 4 and left open moves to 9, and
// closing it in 9 leads back to 4; likewise 5 pairs with 8 and 6 with 10. From the remaining
// ranges an open string moves to 11, which closes to 0.
constexpr uint32_t kOpenString[12] = {11, 11, 11, 11, 9, 8, 10, 11, 8, 9, 10, 11};

constexpr bool IsIntegerSuffix(uint8_t c) { return c == 'L' || c == 'U' || c == 'l' || c == 'u'; }

}  // namespace

const TVorKeywordTable& TVorCppHighlighter::Keywords() {
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByByte);
        // The shared tag lets KeywordFound recognise all three spellings without comparing text.
        t.Add(ctkKey, {"asm", "_asm", "__asm"}, kAsmWord);
        t.Add(ctkKey,
              {"auto",        "bool",       "break",     "case",         "catch",       "cdecl",
               "char",        "class",      "const",     "const_cast",   "continue",    "default",
               "delete",      "do",         "double",    "dynamic_cast", "else",        "enum",
               "explicit",    "extern",     "false",     "float",        "for",         "friend",
               "goto",        "if",         "inline",    "int",          "long",        "mutable",
               "namespace",   "new",        "operator",  "pascal",       "private",     "protected",
               "public",      "register",   "reinterpret_cast", "return", "short",      "signed",
               "sizeof",      "static",     "static_cast", "struct",     "switch",      "template",
               "this",        "throw",      "true",      "try",          "typedef",     "typeid",
               "typename",    "union",      "unsigned",  "using",        "virtual",     "void",
               "volatile",    "wchar_t",    "while",     "_cdecl",       "_export",     "_fastcall",
               "_import",     "_pascal",    "_stdcall",  "_vectorcall",  "__automated", "__cdecl",
               "__classid",   "__closure",  "__declspec", "__dispid",    "__except",    "__export",
               "__fastcall",  "__finally",  "__import",  "__int16",      "__int32",     "__int64",
               "__int8",      "__pascal",   "__property", "__published", "__rtti",      "__stdcall",
               "__thread",    "__try",      "__vectorcall"});
        return t;
    }();
    return table;
}

TVorCppHighlighter::TVorCppHighlighter(TVorObject* owner) : Scaffold(owner) {
    asmAttri_ = AddLanguageAttribute(&vors_attrassembler, "Assembler");
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    invalidAttri_ = AddLanguageAttribute(&vors_attrillegalchar, "Illegal char");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space", {}, clWindow);
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    direcAttri_ = AddLanguageAttribute(&vors_attrpreprocessor, "Preprocessor");
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(ctkAsm, asmAttri_);
    SetKindAttribute(ctkComment, commentAttri_);
    SetKindAttribute(ctkDirective, direcAttri_);
    SetKindAttribute(ctkIdentifier, identifierAttri_);
    SetKindAttribute(ctkKey, keyAttri_);
    SetKindAttribute(ctkNumber, numberAttri_);
    SetKindAttribute(ctkSpace, spaceAttri_);
    SetKindAttribute(ctkString, stringAttri_);
    SetKindAttribute(ctkSymbol, symbolAttri_);
    SetKindAttribute(ctkUnknown, invalidAttri_);

    // The result is not needed: the call makes sure the shared table exists before the first line
    // is scanned.
    Keywords();
    SetStandardHandlers();
    SetHandlersWhere(IsAsciiDigit, &TVorCppHighlighter::NumberProc);
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorCppHighlighter::IdentProc);
    SetHandler('#', &TVorCppHighlighter::DirectiveProc);
    SetHandler('"', &TVorCppHighlighter::StringProc);
    SetHandler('\'', &TVorCppHighlighter::CharProc);
    SetHandler('/', &TVorCppHighlighter::SlashProc);
    SetHandler('@', &TVorCppHighlighter::AtProc);
    SetHandler(';', &TVorCppHighlighter::SemicolonProc);
    SetHandler('{', &TVorCppHighlighter::BraceOpenProc);
    SetHandler('}', &TVorCppHighlighter::BraceCloseProc);
    // The slash, semicolon and braces are left out because their own handlers, set above, also
    // track range_. For the same reason "/=" is absent from the operators: SlashProc takes it.
    AddSingleSymbols(ctkSymbol, "!%*=^&+-|:.<>()[],?~");
    AddOperators(ctkSymbol, {"!=", "%=", "*=", "==", "^=", "&&", "&=", "++", "+=", "--", "-=", "->", "|=", "||",
                             "::", "...", "<<=", "<<", "<=", ">>=", ">>", ">="});
    FinishHandlers();

    range_ = crsUnknown;
    asmStart_ = false;
    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_}, {dakKeyword, keyAttri_},
                          {dakString, stringAttri_}, {dakWhitespace, spaceAttri_}, {dakNumber, numberAttri_},
                          {dakDirective, direcAttri_}, {dakAssembler, asmAttri_}});
}

// ---------------------------------------------------------------------------
// Scanning

int32_t TVorCppHighlighter::ReportedKind() const {
    // Inside assembler everything but comments, blanks and the end token is reported as ctkAsm.
    // asmStart_ exempts the token that led in, so in "asm nop;" the word asm stays a keyword and
    // "nop" becomes assembler. The ';' stays a symbol, because SemicolonProc has left the range by
    // the time this is asked.
    const bool inAsm = range_ == crsAsm || range_ == crsAsmBlock;
    if (inAsm && !asmStart_ && tokenKind_ != ctkComment && tokenKind_ != ctkNull && tokenKind_ != ctkSpace)
        return ctkAsm;
    return tokenKind_;
}

void TVorCppHighlighter::ScanToken() {
    // Both flags hold for one token. commentOpensHere_ is copied before it is cleared, so just the
    // token right after the directive text learns that a comment opens there.
    asmStart_ = false;
    const bool opening = commentOpensHere_;
    commentOpensHere_ = false;
    switch (range_) {
        case crsAnsiC:
        case crsAnsiCAsm:
        case crsAnsiCAsmBlock:
        case crsDirectiveComment: CommentProc(opening); break;
        case crsDirective: DirectiveProc(); break;
        case crsMultiLineStringAsmBlock:
        case crsMultiLineStringAsm:
        case crsMultiLineStringDirective:
        case crsMultiLineString: StringProc(); break;
        // Assembler is scanned by the same handlers as plain code; range_ is kept so that
        // ReportedKind can tell the difference.
        case crsAsm:
        case crsAsmBlock: DispatchByte(); break;
        default:
            range_ = crsUnknown;
            DispatchByte();
            break;
    }
}

void TVorCppHighlighter::KeywordFound(const TVorKeywordTable::Entry& entry) {
    if (entry.Tag == kAsmWord) {
        // From here a ';' ends the assembler, unless a '{' comes first and turns it into a block.
        range_ = crsAsm;
        asmStart_ = true;
    }
}

void TVorCppHighlighter::IdentProc() { ScanWord(Keywords(), ctkIdentifier); }

void TVorCppHighlighter::NumberProc() {
    tokenKind_ = ctkNumber;
    // "0x1FL" is one token: two bytes of prefix, the digits 1 and F, then the suffix L.
    if (Cur() == '0' && (At(run_ + 1) == 'x' || At(run_ + 1) == 'X')) {
        run_ += 2;
        while (IsHexDigitByte(Cur())) ++run_;
    } else {
        TakeDecimalNumber();
    }
    if (IsIntegerSuffix(Cur())) ++run_;
}

bool TVorCppHighlighter::ScanToCommentEnd() {
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return false;
        if (c == '*' && At(run_ + 1) == '/') {
            run_ += 2;
            return true;
        }
        ++run_;
    }
}

void TVorCppHighlighter::SlashProc() {
    const uint8_t next = At(run_ + 1);
    if (next == '*') {
        tokenKind_ = ctkComment;
        // The comment range records where the comment began, so its end can restore assembler,
        // block or plain code, even some lines later in CommentProc.
        switch (range_) {
            case crsAsm: range_ = crsAnsiCAsm; break;
            case crsAsmBlock: range_ = crsAnsiCAsmBlock; break;
            case crsDirectiveComment: break;
            default: range_ = crsAnsiC; break;
        }
        run_ += 2;
        if (ScanToCommentEnd()) {
            switch (range_) {
                case crsDirectiveComment: range_ = crsDirective; break;
                case crsAnsiCAsm: range_ = crsAsm; break;
                case crsAnsiCAsmBlock: range_ = crsAsmBlock; break;
                default: range_ = crsUnknown; break;
            }
        }
    } else if (next == '/') {
        // A line comment leaves range_ alone: it ends with its line, while an assembler block
        // around it goes on below.
        tokenKind_ = ctkComment;
        run_ += 2;
        while (!IsLineStop(Cur())) ++run_;
    } else {
        tokenKind_ = ctkSymbol;
        run_ += next == '=' ? 2 : 1;
    }
}

void TVorCppHighlighter::CommentProc(bool opening) {
    // An empty line within a comment gives just the end token; range_ stays, so the comment
    // continues.
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = ctkComment;
    // A comment that a directive stopped before begins with its own "/*":
    // its '*' must not close it ("/*/" is no whole comment).
    if (opening) run_ += 2;
    if (!ScanToCommentEnd()) return;
    switch (range_) {
        case crsAnsiCAsm: range_ = crsAsm; break;
        case crsAnsiCAsmBlock: range_ = crsAsmBlock; break;
        case crsDirectiveComment: range_ = crsDirective; break;
        default: range_ = crsUnknown; break;
    }
}

void TVorCppHighlighter::AtProc() {
    tokenKind_ = ctkUnknown;
    ++run_;
}

void TVorCppHighlighter::SemicolonProc() {
    tokenKind_ = ctkSymbol;
    ++run_;
    // Ends only the single-statement form; in crsAsmBlock a semicolon changes nothing.
    if (range_ == crsAsm) range_ = crsUnknown;
}

void TVorCppHighlighter::BraceOpenProc() {
    tokenKind_ = ctkSymbol;
    ++run_;
    if (range_ == crsAsm) {
        // The brace opens the block but is still reported as a symbol, thanks to asmStart_. From
        // now on '}' ends the assembler instead of ';'.
        range_ = crsAsmBlock;
        asmStart_ = true;
    }
}

void TVorCppHighlighter::BraceCloseProc() {
    tokenKind_ = ctkSymbol;
    ++run_;
    if (range_ == crsAsmBlock) range_ = crsUnknown;
}

void TVorCppHighlighter::WalkQuoted(uint8_t quote) {
    // The first step is taken without a test, to get past the opening quote. An escaped quote or
    // backslash is jumped as a pair, so "a\"b" runs on to its last quote. The closing quote is
    // left for the caller, which sees by it whether the literal was closed.
    do {
        if (Cur() == '\\' && (At(run_ + 1) == quote || At(run_ + 1) == '\\')) ++run_;
        ++run_;
    } while (!IsLineStop(Cur()) && Cur() != quote);
}

// Leaves range_ untouched, so an unclosed character literal ends with its line, unlike a string.
void TVorCppHighlighter::CharProc() {
    tokenKind_ = ctkString;
    WalkQuoted('\'');
    if (Cur() == '\'') ++run_;
}

void TVorCppHighlighter::DirectiveProc() {
    // After a trailing backslash range_ stays crsDirective here, and the next line is scanned as a
    // directive as well.
    if (IsLineStop(Cur())) {
        // An empty continuation line, or the end of a line whose directive
        // did not end in a backslash, ends the directive.
        if (run_ == 0 || At(run_ - 1) != '\\') range_ = crsUnknown;
        LineStopProc();
        return;
    }
    tokenKind_ = ctkDirective;
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) {
            range_ = crsUnknown;
            return;
        }
        // Stops before the slashes; with the range reset, the next token is dispatched to
        // SlashProc and becomes a comment.
        if (c == '/' && At(run_ + 1) == '/') {
            range_ = crsUnknown;
            return;
        }
        if (c == '/' && At(run_ + 1) == '*') {
            range_ = crsDirectiveComment;
            commentOpensHere_ = true;
            return;
        }
        ++run_;
        // The backslash is consumed before the test, so the next call finds it at run_ - 1 and
        // keeps the directive going.
        if (c == '\\' && IsLineStop(Cur())) {
            range_ = crsDirective;
            return;
        }
    }
}

void TVorCppHighlighter::StringProc() {
    // range_ is not changed, so a string that is open at the line's end or across an empty line
    // stays open.
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = ctkString;
    const bool continued = range_ >= crsMultiLineStringAsmBlock && range_ <= crsMultiLineString;
    // A continuation line may start with the closing quote. WalkQuoted would step over it as if it
    // were an opener, so for a line such as "; the walk is skipped and the quote closes the
    // string.
    if (!(continued && run_ == 0 && Cur() == '"')) WalkQuoted('"');
    // Keeps the index inside the two tables for a range above crsMultiLineString.
    const auto r = static_cast<size_t>(range_ <= crsMultiLineString ? range_ : crsUnknown);
    if (Cur() == '"') {
        ++run_;
        range_ = kClosedString[r];
    } else {
        range_ = kOpenString[r];
    }
}

namespace {

// The colours, styles and settings the program ships.
void ShipCpp(TVorCppHighlighter& h) {
    // Keywords get a new colour but keep the constructor's bold, while comments change from italic
    // to bold.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), h.StringAttri(), h.SymbolAttri());
    ShipAttribute(h.DirecAttri(), clFuchsia);
    ShipAttribute(h.SpaceAttri(), clNone);
}

}  // namespace

const TVorLanguageDescriptor& TVorCppHighlighter::Language() {
    // Static, so the returned reference stays valid after the call.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorCppHighlighter>,
        .ClassFilter = "C++ Files (*.c,*.cpp,*.h,*.hpp,*.hh)|*.c;*.cpp;*.h;*.hpp;*.hh",
        .Component = "VorCppHighlighter",
        .Filter = "C++-Quelltexte (*.c,*.cpp,*.h,*.hpp,*.hh)|*.c;*.cpp;*.h;*.hpp;*.hh",
        .Command = "actHighlighterCPP",
        .Caption = "C++-Quelltexte",
        .CommentStart = "//",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorCppHighlighter, ShipCpp>,
    };
    return kLanguage;
}

}  // namespace vor
