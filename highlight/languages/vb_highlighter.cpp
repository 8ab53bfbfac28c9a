/*
 * Colours Visual Basic text by cutting each line into tokens and giving each token a kind. The
 * constructor ties the kinds to attributes and gives leading bytes their handlers; during a scan
 * the handler of a token's first byte sets the kind and moves past the token. Words go through one
 * keyword table that all instances share, and a word not found there is an identifier. A found
 * word is passed to a hook, which is how rem can take more than itself. No state is kept from one
 * line to the next, so any line can be scanned alone.
 */
#include "highlight/languages/vb_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The tag of REM.
constexpr int32_t kRemWord = 1;

}  // namespace

// The table is a function-local static: the first call builds it and later calls return the same
// object. Words are listed in lower case and matched without regard to case, so Dim and DIM both
// find dim. Rem has a group of its own because it needs the comment kind and a tag.
const TVorKeywordTable& TVorVBHighlighter::Keywords() {
    // "end with" is no word a scan can produce (the hash stops at its
    // blank): End and With match one by one.
    static const TVorKeywordTable table(
        Tables(), kKeywordBuckets, TVorKeywordCompare::kcByValue,
        {{vbtkKey,
          {"abs", "and", "andalso", "appactivate", "array", "as", "asc", "atn", "attribute", "base", "beep", "begin",
           "boolean", "byte", "call", "case", "cbool", "cbyte", "ccur", "cdate", "cdbl", "chdir", "chdrive", "chr",
           "cint", "circle", "class", "clear", "clng", "close", "command", "compare", "const", "cos", "createobject",
           "csng", "cstr", "curdir", "currency", "cvar", "cverr", "date", "dateadd", "datediff", "datepart",
           "dateserial", "datevalue", "ddb", "deftype", "dim", "dir", "do", "doevents", "double", "each", "else",
           "elseif", "empty", "end", "environ", "eof", "eqv", "erase", "err", "error", "exit", "exp", "explicit",
           "fileattr", "filecopy", "filedatetime", "filelen", "fix", "for", "form", "format", "freefile", "function",
           "fv", "get", "getattr", "getobject", "gosub", "goto", "hex", "hour", "if", "iif", "imp", "input", "instr",
           "int", "integer", "ipmt", "irr", "is", "isarray", "isdate", "isempty", "iserror", "ismissing", "isnull",
           "isnumeric", "isobject", "kill", "lbound", "lcase", "left", "len", "let", "line", "loc", "lock", "lof",
           "log", "long", "loop", "lset", "ltrim", "me", "mid", "minute", "mirr", "mkdir", "mod", "module", "month",
           "msgbox", "name", "new", "next", "not", "nothing", "now", "nper", "npv", "object", "oct", "on", "open",
           "option", "or", "orelse", "pmt", "ppmt", "print", "private", "property", "pset", "public", "put", "pv",
           "qbcolor", "raise", "randomize", "rate", "redim", "reset", "resume", "return", "rgb", "right", "rmdir",
           "rnd", "rset", "rtrim", "second", "seek", "select", "sendkeys", "set", "setattr", "sgn", "shell", "sin",
           "single", "sln", "space", "spc", "sqr", "static", "stop", "str", "strcomp", "strconv", "string", "sub",
           "switch", "syd", "system", "tab", "tan", "then", "time", "timer", "timeserial", "timevalue", "to", "trim",
           "typename", "ubound", "ucase", "unlock", "until", "val", "variant", "vartype", "version", "weekday", "wend",
           "while", "width", "with", "write", "xor"}},
         {vbtkComment,
          {"rem"}, kRemWord}});
    return table;
}

// The attributes are created first because the mappings below pass their pointers on, and those
// are null until then.
TVorVBHighlighter::TVorVBHighlighter(TVorObject* owner) : Scaffold(owner) {
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(vbtkComment, commentAttri_);
    SetKindAttribute(vbtkIdentifier, identifierAttri_);
    SetKindAttribute(vbtkKey, keyAttri_);
    SetKindAttribute(vbtkNumber, numberAttri_);
    SetKindAttribute(vbtkSpace, spaceAttri_);
    SetKindAttribute(vbtkString, stringAttri_);
    SetKindAttribute(vbtkSymbol, symbolAttri_);
    // Bytes that no rule recognises are drawn like identifiers, so they don't stand out in the
    // text.
    SetKindAttribute(vbtkUnrecognised, identifierAttri_);
    SetDefaultAttribute(dakComment, commentAttri_);
    SetDefaultAttribute(dakIdentifier, identifierAttri_);
    SetDefaultAttribute(dakKeyword, keyAttri_);
    SetDefaultAttribute(dakString, stringAttri_);
    SetDefaultAttribute(dakWhitespace, spaceAttri_);
    SetDefaultAttribute(dakSymbol, symbolAttri_);
    SetDefaultAttribute(dakNumber, numberAttri_);

    // The result is dropped on purpose: the call builds the shared table now rather than during
    // the first scan.
    Keywords();
    SetStandardHandlers();
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorVBHighlighter::WordProc);
    SetHandlersWhere(IsAsciiDigit, &TVorVBHighlighter::NumberProc);
    SetHandler('\'', &TVorVBHighlighter::CommentProc);
    SetHandler('"', &TVorVBHighlighter::StringProc);
    SetHandler('#', &TVorVBHighlighter::DateProc);
    AddSingleSymbols(vbtkSymbol, "&()*+,-./:;=\\^{}");
    // '<' and '>' are missing from the single symbols above, as each can begin one of these
    // two-byte operators.
    AddOperators(vbtkSymbol, {"<=", "<>", ">="});
    FinishHandlers();

}

const std::string_view TVorVBHighlighter::kSampleSource =
    "' Sample\n"
    "Option Explicit\n"
    "\n"
    "Private Function Total(ByVal Count As Integer) As Double\n"
    "    Dim i As Integer, Sum As Double\n"
    "    REM add them up\n"
    "    For i = 1 To Count\n"
    "        Sum = Sum + i * 1.5E+2\n"
    "    Next i\n"
    "    If Sum <> 0 Then MsgBox \"Sum: \" & Sum & \" on \" & #1/1/2000#\n"
    "    Total = Sum\n"
    "End Function\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorVBHighlighter::KeywordFound(const TVorKeywordTable::Entry& entry) {
    // Only the tag is tested here, since the comment kind comes from the entry's group in the
    // table. In "REM add them up" the hook stretches the token from the word to the line end.
    if (entry.Tag == kRemWord) TakeToLineStop();
}

void TVorVBHighlighter::WordProc() { ScanWord(Keywords(), vbtkIdentifier); }

// Only a digit leads here, so a sign or a leading point is a symbol of its own: "-5" gives '-' and
// then 5.
void TVorVBHighlighter::NumberProc() {
    tokenKind_ = vbtkNumber;
    TakeDecimalNumber();
}

// An apostrophe inside a string doesn't get here, because the string's handler has already moved
// past it.
void TVorVBHighlighter::CommentProc() { TakeRestOfLineAs(vbtkComment); }

void TVorVBHighlighter::StringProc() {
    tokenKind_ = vbtkString;
    TakeQuotedPastDoubledOpening('"');
}

// Dates have no kind of their own and take the string colour. In the sample, #1/1/2000# is one
// token instead of a row of numbers and slashes.
void TVorVBHighlighter::DateProc() {
    tokenKind_ = vbtkString;
    TakeToClosing('#');
}

namespace {

// The colours, styles and settings the program ships.
void ShipVB(TVorVBHighlighter& h) {
    // The identifier and space attributes are not passed, so this function leaves them as they
    // are.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), h.StringAttri(), h.SymbolAttri());
}

}  // namespace

const TVorLanguageDescriptor& TVorVBHighlighter::Language() {
    // The descriptor is a constant with static storage, so the returned reference stays valid for
    // the whole run. CommentStart holds the apostrophe form, not REM.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorVBHighlighter>,
        .ClassFilter = "Visual Basic Files (*.bas)|*.bas",
        .Component = "VorVBHighlighter",
        .Filter = nullptr,
        .Command = "actHighlighterVB",
        .Caption = "Visual-Basic-Quelltexte",
        .CommentStart = "'",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorVBHighlighter, ShipVB>,
    };
    return kLanguage;
}

}  // namespace vor
