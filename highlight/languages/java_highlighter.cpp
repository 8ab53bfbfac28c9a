/*
 * Splits Java source into tokens for colouring. The constructor binds the keyword table and fills
 * the handler table; ScanToken then either goes on with an open block comment or dispatches on the
 * byte at run_. The handlers set tokenKind_ and advance run_, while range_ tells the next line
 * whether a plain or a documentation comment is still open. IsJavaWordByte defines a word for the
 * hash table, the handlers and GetIdentifierChars, so the three agree.
 */
#include "highlight/languages/java_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// Words: '$', digits, letters, '_' and every byte from 128 up; letters and
// high bytes weigh their code minus 95 ('a' 2, 'A' 1 after the shift below),
// everything else nothing.
constexpr bool IsJavaWordByte(uint8_t c) { return IsAsciiWordByte(c) || c == '$' || c >= 128; }

constexpr TVorLanguageTables kJavaTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        // One test sets both flags, so the bytes that make up a word are the bytes that are
        // hashed. 'b' weighs 98 - 95 = 3, 'B' weighs 2 and byte 233 weighs 138, so the two cases
        // of a letter weigh differently.
        identifier = hashByte = IsJavaWordByte(c);
        if (IsAsciiUpper(c)) value = c - 'A' + 1;
        else if (IsAsciiLower(c) || c >= 128) value = c - 95;
    });

constexpr bool IsLongSuffix(uint8_t c) { return c == 'L' || c == 'l'; }

}  // namespace

const TVorLanguageTables& TVorJavaHighlighter::Tables() { return kJavaTables; }

// Built on the first call and then shared by the highlighters that bind it. Words compare byte by
// byte, so "class" is a key and "Class" an identifier.
const TVorKeywordTable& TVorJavaHighlighter::Keywords() {
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByByte);
        t.Add(jtkKey, {"abstract",   "assert",       "boolean",   "break",      "byte",      "case",
                       "catch",      "char",         "class",     "const",      "continue",  "default",
                       "do",         "double",       "else",      "extends",    "false",     "final",
                       "finally",    "float",        "for",       "goto",       "if",        "implements",
                       "import",     "instanceof",   "int",       "interface",  "long",      "native",
                       "new",        "null",         "package",   "private",    "protected", "public",
                       "return",     "short",        "static",    "strictfp",   "super",     "switch",
                       "synchronized", "this",       "throw",     "throws",     "transient", "true",
                       "try",        "void",         "volatile",  "while"});
        return t;
    }();
    return table;
}

TVorJavaHighlighter::TVorJavaHighlighter(TVorObject* owner) : Scaffold(owner) {
    annotationAttri_ = AddLanguageAttribute(&vors_attrannotation, "Annotation");
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    documentAttri_ = AddLanguageAttribute(&vors_attrdocumentation, "Documentation", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    invalidAttri_ = AddLanguageAttribute(&vors_attrinvalidsymbol, "Invalid symbol");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space", {}, clWindow);
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    range_ = jrsUnknown;
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(jtkComment, commentAttri_);
    SetKindAttribute(jtkDocument, documentAttri_);
    SetKindAttribute(jtkIdentifier, identifierAttri_);
    SetKindAttribute(jtkInvalid, invalidAttri_);
    SetKindAttribute(jtkKey, keyAttri_);
    SetKindAttribute(jtkNumber, numberAttri_);
    SetKindAttribute(jtkSpace, spaceAttri_);
    SetKindAttribute(jtkString, stringAttri_);
    SetKindAttribute(jtkSymbol, symbolAttri_);
    SetKindAttribute(jtkUnknown, invalidAttri_);
    SetKindAttribute(jtkAnnotation, annotationAttri_);

    // While this constructor runs, the virtual call reaches this class's version and not an
    // override, so a descendant with its own table has to bind it from its own constructor.
    InitKeywordTable();
    SetStandardHandlers();
    SetHandlersWhere(IsAsciiDigit, &TVorJavaHighlighter::NumberProc);
    // Digits are word bytes too, but are left to NumberProc: "x1" is one word, while "1x" starts
    // with a number.
    SetHandlersWhere([](uint8_t c) { return IsJavaWordByte(c) && !IsAsciiDigit(c); }, &TVorJavaHighlighter::IdentProc);
    SetHandler('@', &TVorJavaHighlighter::AnnotationProc);
    SetHandler('"', &TVorJavaHighlighter::StringProc);
    SetHandler('\'', &TVorJavaHighlighter::CharProc);
    SetHandler('/', &TVorJavaHighlighter::SlashProc);
    SetHandler('.', &TVorJavaHighlighter::DotProc);
    AddSingleSymbols(jtkInvalid, "#");
    AddSingleSymbols(jtkSymbol, "()[]{},:;?~");
    AddOperators(jtkSymbol, {"!=", "%=", "*=", "==", "^=", "&&", "&=", "++", "+=", "--", "-=", "|=", "||", "<<=",
                             "<<", "<=", ">>>=", ">>>", ">>=", ">>", ">="});
    FinishHandlers();

    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_}, {dakKeyword, keyAttri_},
                          {dakString, stringAttri_}, {dakWhitespace, spaceAttri_}, {dakSymbol, symbolAttri_},
                          {dakNumber, numberAttri_}});
}

// IdentProc and IsKeyword dereference keywords_, so an override has to leave it pointing at a
// table.
void TVorJavaHighlighter::InitKeywordTable() { keywords_ = &Keywords(); }

TVorCharSet TVorJavaHighlighter::GetIdentifierChars() const {
    TVorCharSet set;
    for (int c = 1; c < 256; ++c) set.set(static_cast<size_t>(c), IsJavaWordByte(static_cast<uint8_t>(c)));
    return set;
}

std::string TVorJavaHighlighter::GetSampleSource() const {
    return "/**\n"
           " * Greets the world.\n"
           " */\n"
           "@SuppressWarnings(\"unused\")\n"
           "public class Hello {\n"
           "    // entry point\n"
           "    public static void main(String[] args) {\n"
           "        long n = 0x1FL + 10L;\n"
           "        double d = .5e-3;\n"
           "        char c = '\\n';\n"
           "        System.out.println(\"Hello \" + n >>> 2);\n"
           "    }\n"
           "}\n";
}

// ---------------------------------------------------------------------------
// Scanning

void TVorJavaHighlighter::ScanToken() {
    // An open comment takes precedence over the byte at the scan position, so quotes and slashes
    // inside it start nothing.
    if (range_ == jrsComment || range_ == jrsDocument) {
        CommentProc();
        return;
    }
    range_ = jrsUnknown;
    DispatchByte();
}

void TVorJavaHighlighter::IdentProc() { ScanWord(*keywords_, jtkIdentifier); }

void TVorJavaHighlighter::NumberProc() {
    tokenKind_ = jtkNumber;
    // In "0x1FL" the prefix and "1F" are taken here and the L by the suffix test below, which
    // decimal numbers share.
    if (Cur() == '0' && (At(run_ + 1) == 'x' || At(run_ + 1) == 'X')) {
        run_ += 2;
        while (IsHexDigitByte(Cur())) ++run_;
    } else {
        TakeDecimalNumber();
    }
    if (IsLongSuffix(Cur())) ++run_;
}

void TVorJavaHighlighter::DotProc() {
    // ".5e-3" becomes one number: the dot is stepped over and NumberProc goes on from the 5. A dot
    // before anything but a digit is a symbol of one byte.
    if (IsAsciiDigit(At(run_ + 1))) {
        ++run_;
        NumberProc();
        return;
    }
    tokenKind_ = jtkSymbol;
    ++run_;
}

// The name ends at the first byte that is no word byte, so "@SuppressWarnings(" leaves the bracket
// for the next token. A lone '@' is still an annotation token.
void TVorJavaHighlighter::AnnotationProc() {
    tokenKind_ = jtkAnnotation;
    ++run_;
    while (Tables().Identifier[Cur()]) ++run_;
}

void TVorJavaHighlighter::SlashProc() {
    const uint8_t next = At(run_ + 1);
    if (next == '*') {
        if (At(run_ + 2) == '*') {
            range_ = jrsDocument;
            tokenKind_ = jtkDocument;
            run_ += 3;
        } else {
            range_ = jrsComment;
            tokenKind_ = jtkComment;
            run_ += 2;
        }
        // range_ was set before the search, so without a closer on this line the next line goes on
        // in the same kind of comment.
        if (ScanPastCloser("*/")) range_ = jrsUnknown;
    } else if (next == '/') {
        tokenKind_ = jtkComment;
        TakeToLineStop();
    } else {
        tokenKind_ = jtkSymbol;
        run_ += next == '=' ? 2 : 1;
    }
}

void TVorJavaHighlighter::CommentProc() {
    // An empty line or a line's end inside a comment is left to LineStopProc, and range_ is not
    // reset, so the comment stays open.
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    // The kind has to be read before a closer resets range_.
    tokenKind_ = range_ == jrsDocument ? jtkDocument : jtkComment;
    if (ScanPastCloser("*/")) range_ = jrsUnknown;
}

// The step comes before the quote test, so the opening quote does not end the walk. In 'a\'b' the
// backslash takes the quote after it along, and the walk stops at the last quote; an empty literal
// stops right after its first step.
void TVorJavaHighlighter::WalkQuoted(uint8_t quote) {
    tokenKind_ = jtkString;
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) break;
        // A backslash that is the last byte before the terminating 0 moves one step, which keeps
        // run_ from passing the end.
        run_ += c == '\\' && At(run_ + 1) != 0 ? 2 : 1;
        if (Cur() == quote) break;
    }
    // The closing quote, or a CR or LF, belongs to the literal.
    if (Cur() != 0) ++run_;
}

// Without the skip over two quotes, the first two of three would read as an empty string of their
// own.
void TVorJavaHighlighter::StringProc() {
    // Three quotes: the walk starts on the third.
    if (At(run_ + 1) == '"' && At(run_ + 2) == '"') run_ += 2;
    WalkQuoted('"');
}

void TVorJavaHighlighter::CharProc() { WalkQuoted('\''); }

namespace {

// The colours, styles and settings the program ships.
void ShipJava(TVorJavaHighlighter& h) {
    // Documentation, annotation, identifier and invalid-symbol attributes are not touched by these
    // calls.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), h.StringAttri(), h.SymbolAttri());
    ShipAttribute(h.SpaceAttri(), clNone);
}

}  // namespace

const TVorLanguageDescriptor& TVorJavaHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorJavaHighlighter>,
        .ClassFilter = "Java Files (*.java)|*.java",
        .Component = "VorJavaHighlighter",
        .Filter = "Java-Quelltexte (*.java)|*.java",
        .Command = "actHighlighterJava",
        .Caption = "Java-Quelltexte",
        .CommentStart = "//",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorJavaHighlighter, ShipJava>,
    };
    return kLanguage;
}

}  // namespace vor
