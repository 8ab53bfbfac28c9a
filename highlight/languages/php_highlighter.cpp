/*
 * Splits PHP text into coloured tokens, one for each ScanToken call. With no construct open, the
 * byte at run_ picks one of the handlers the constructor registers; the handler sets tokenKind_
 * and moves run_ on. Strings and block comments reach over line ends, so range_ carries the open
 * construct from call to call and takes precedence over the byte. A double-quoted string is shared
 * by two methods that hand over through range_: StringProc stops before a variable,
 * StringVariableProc takes the variable and gives the string back.
 */
#include "highlight/languages/php_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The bytes a number goes on with after its first digit.
constexpr bool IsNumberTail(uint8_t c) {
    return IsHexDigitByte(c) || c == '-' || c == '.' || c == 'L' || c == 'l' || c == 'X' || c == 'x';
}

}  // namespace

const TVorKeywordTable& TVorPHPHighlighter::Keywords() {
    // Built on the first call and shared by all instances. The constructor makes a call just for
    // this, so the table stands before a scan needs it.
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByValue);
        t.Add(phkKey, {"and",     "array",       "break",       "case",     "cfunction",        "class",
                       "const",   "continue",    "default",     "die",      "do",               "double",
                       "echo",    "else",        "elseif",      "empty",    "endfor",           "endif",
                       "endswitch", "endwhile",  "eval",        "exit",     "extends",          "false",
                       "float",   "for",         "function",    "global",   "highlight_file",   "highlight_string",
                       "if",      "include",     "int",         "integer",  "isset",            "list",
                       "new",     "object",      "old_function", "or",      "print",            "real",
                       "require", "return",      "show_source", "static",   "string",           "switch",
                       "true",    "unset",       "var",         "while",    "xor",              "__FILE__",
                       "__LINE__"});
        return t;
    }();
    return table;
}

TVorPHPHighlighter::TVorPHPHighlighter(TVorObject* owner) : Scaffold(owner) {
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    invalidSymbolAttri_ = AddLanguageAttribute(&vors_attrinvalidsymbol, "Invalid symbol");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    variableAttri_ = AddLanguageAttribute(&vors_attrvariable, "Variable");
    SetAttributesOnChange(NotifyChangeMethod());

    SetDefaultAttributes({{dakComment, commentAttri_}, {dakIdentifier, identifierAttri_},
                          {dakKeyword, keyAttri_}, {dakString, stringAttri_}, {dakWhitespace, spaceAttri_},
                          {dakSymbol, symbolAttri_}, {dakNumber, numberAttri_}, {dakVariable, variableAttri_}});
    // phkUnknown borrows the identifier's look. phkNull is the one kind without an attribute.
    SetKindAttributes({{phkComment, commentAttri_}, {phkIdentifier, identifierAttri_},
                       {phkInvalidSymbol, invalidSymbolAttri_}, {phkKey, keyAttri_}, {phkNumber, numberAttri_},
                       {phkSpace, spaceAttri_}, {phkString, stringAttri_}, {phkSymbol, symbolAttri_},
                       {phkUnknown, identifierAttri_}, {phkVariable, variableAttri_}});

    Keywords();
    SetStandardHandlers();
    SetHandlersWhere(IsAsciiDigit, &TVorPHPHighlighter::NumberProc);
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorPHPHighlighter::IdentProc);
    SetHandler('$', &TVorPHPHighlighter::VariableProc);
    SetHandler('#', &TVorPHPHighlighter::HashCommentProc);
    SetHandler('/', &TVorPHPHighlighter::SlashProc);
    SetHandlers("\"'", &TVorPHPHighlighter::QuoteProc);
    SetHandler('@', &TVorPHPHighlighter::AtProc);
    // The slash is absent from this list because SlashProc must first tell a comment from a
    // division.
    AddSingleSymbols(phkSymbol, "!%*^&+-=><|(),.:;?[]{}~");
    // Longer operators ("===", "!==") scan as a pair and a single byte.
    AddOperators(phkSymbol, {"!=", "%=", "*=", "^=", "&&", "&=", "++", "+=", "--", "-=", "->", "==", "=>", ">=",
                             ">>", "<<=", "<<", "<=", "|=", "||"});
    FinishHandlers();

    range_ = phrUnknown;
}

std::string TVorPHPHighlighter::GetSampleSource() const {
    return "<?php\n"
           "/* Greets the visitors of a page */\n"
           "function greet($names, $count = 3)\n"
           "{\n"
           "  # count the visitors\n"
           "  for ($i = 0; $i < $count; $i++) {\n"
           "    echo \"Hello {$names[$i]}, you are visitor $i of $count\\n\";\n"
           "  }\n"
           "  return 'done' . 0x1F . @$missing; // the at sign is flagged\n"
           "}\n"
           "?>\n";
}

// ---------------------------------------------------------------------------
// Scanning

void TVorPHPHighlighter::ScanToken() {
    switch (range_) {
        case phrSingleString:
        case phrDoubleString: StringProc(); break;
        case phrComment: CommentProc(); break;
        case phrStringVariable: StringVariableProc(); break;
        default:
            // Handlers reached from here can rely on a cleared range and set it only when they
            // open something.
            range_ = phrUnknown;
            DispatchByte();
            break;
    }
}

void TVorPHPHighlighter::IdentProc() { ScanWord(Keywords(), phkIdentifier); }

// The first byte is taken untested, as only digits lead here. The tail holds both the x and the
// hex digits, so "0x1F" is one token.
void TVorPHPHighlighter::NumberProc() {
    tokenKind_ = phkNumber;
    ++run_;
    // "1..5" is a number, two dots and a number.
    while (IsNumberTail(Cur()) && !(Cur() == '.' && At(run_ + 1) == '.')) ++run_;
}

// Variables outside strings. Only the name is taken, so in "$a[0]" the bracket starts a new token,
// unlike in StringVariableProc. A lone "$" still gives a one-byte token.
void TVorPHPHighlighter::VariableProc() {
    tokenKind_ = phkVariable;
    ++run_;
    while (Tables().Identifier[Cur()]) ++run_;
}

// Serves "#" and, through SlashProc, "//". It stops before the line stop and leaves range_ alone,
// so the comment cannot reach the next line.
void TVorPHPHighlighter::HashCommentProc() {
    tokenKind_ = phkComment;
    while (!IsLineStop(Cur())) ++run_;
}

void TVorPHPHighlighter::SlashProc() {
    const uint8_t next = At(run_ + 1);
    if (next == '*') {
        tokenKind_ = phkComment;
        // Opened before the search: CommentRest clears the range if it finds the end on this line,
        // and otherwise the next line goes on as comment.
        range_ = phrComment;
        run_ += 2;
        CommentRest();
    } else if (next == '/') {
        HashCommentProc();
    } else {
        tokenKind_ = phkSymbol;
        run_ += next == '=' ? 2 : 1;
    }
}

// The range has to be set before StringProc runs, which reads from it which quote closes the
// string. Stepping past the opening quote also keeps StringProc from taking a quote at the very
// end of a line for an empty rest of line.
void TVorPHPHighlighter::QuoteProc() {
    range_ = Cur() == '"' ? phrDoubleString : phrSingleString;
    ++run_;
    StringProc();
}

void TVorPHPHighlighter::AtProc() {
    tokenKind_ = phkInvalidSymbol;
    ++run_;
}

void TVorPHPHighlighter::CommentRest() {
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return;
        if (c == '*' && At(run_ + 1) == '/') {
            run_ += 2;
            range_ = phrUnknown;
            return;
        }
        ++run_;
    }
}

void TVorPHPHighlighter::CommentProc() {
    // The line stop is a token of its own. range_ stays phrComment here, which is how the comment
    // survives an empty line.
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    tokenKind_ = phkComment;
    CommentRest();
}

// One backslash before a quote (\") gives 1 and the quote is escaped; two (\\") give 2, an escaped
// backslash, and the quote counts. The count may run back past the token's start, down to the
// start of the line.
bool TVorPHPHighlighter::IsEscaped(int32_t pos) const {
    int32_t backslashes = 0;
    while (pos - backslashes > 0 && At(pos - backslashes - 1) == '\\') ++backslashes;
    return backslashes % 2 == 1;
}

// Scans string text from run_ to the closing quote, the next variable or the line stop. It is
// entered from QuoteProc just after the opening quote, or from ScanToken at the start of a token
// when the string is already open. Only in the second case can run_ equal tokenPos_, and then a
// line stop is passed on as such, with the string still open.
void TVorPHPHighlighter::StringProc() {
    if (IsLineStop(Cur()) && run_ == tokenPos_) {
        LineStopProc();
        return;
    }
    tokenKind_ = phkString;
    const uint8_t quote = range_ == phrDoubleString ? '"' : '\'';
    const std::array<bool, 256>& identifier = Tables().Identifier;
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) break;
        if (c == quote && !IsEscaped(run_)) break;
        // Single-quoted strings hold no variables. In double quotes a "$" with neither a word byte
        // nor a brace after it, as in "5 $ each", stays text.
        if (c == '$' && quote == '"' && (At(run_ + 1) == '{' || identifier[At(run_ + 1)])) {
            // "{$" starts the variable at the brace; never before this token.
            const bool atBrace = run_ >= 2 && At(run_ - 1) == '{' && run_ - 1 >= tokenPos_;
            const int32_t start = atBrace ? run_ - 1 : run_;
            if (!IsEscaped(start)) {
                // Ends the text before the variable. In "$a$b" the second variable follows at once
                // and this token is empty; the changed range_ makes the next ScanToken call move
                // on.
                run_ = start;
                range_ = phrStringVariable;
                return;
            }
        }
        ++run_;
    }
    // Reached at the closing quote or at a line stop. Only the quote closes the string; at a line
    // stop the range stays and the next line continues it.
    if (Cur() == quote) range_ = phrUnknown;
    // The closing quote belongs to the token, but run_ must not pass the zero that ends the text.
    if (Cur() != 0) ++run_;
}

void TVorPHPHighlighter::StringVariableProc() {
    // Set first so that whichever way the method returns, the next token is string text again.
    // run_ stands on the "{" or "$" where StringProc stopped.
    range_ = phrDoubleString;
    tokenKind_ = phkVariable;
    const std::array<bool, 256>& identifier = Tables().Identifier;
    if (Cur() == '{' || At(run_ + 1) == '{') {
        // "{$...}" or "${...}", braces nested, up to the line's end at most.
        run_ += 2;
        // The opening brace is already counted. Only braces matter in this loop, so a double quote
        // inside, as in "{$a["k"]}", does not end the string.
        int32_t depth = 1;
        for (;;) {
            const uint8_t c = Cur();
            if (c == 0) return;
            ++run_;
            if (c == '{') ++depth;
            else if (c == '}' && --depth == 0) return;
        }
    }
    ++run_;
    while (identifier[Cur()]) ++run_;
    // Indexes and members: $a[0], $a['key'], $a->b->c; the token grows only
    // over what is complete.
    int32_t end = run_;
    // pos looks ahead while end marks the last complete place. For "$a[0" without its bracket, pos
    // passes the 0 but end stays after "$a", and the rest becomes string text.
    int32_t pos = run_;
    int32_t openBrackets = 0;
    for (;;) {
        if (At(pos) == '[' && At(pos + 1) == '\'') {
            int32_t q = pos + 2;
            while (At(q) != '\'' && At(q) != 0) ++q;
            // A quoted key counts only with both its closing quote and the bracket right after it.
            if (At(q) != '\'' || At(q + 1) != ']') break;
            pos = q + 2;
            end = pos;
            continue;
        }
        const bool member = At(pos) == '-' && At(pos + 1) == '>' && identifier[At(pos + 2)];
        const bool index = At(pos) == '[' && identifier[At(pos + 1)];
        if (!member && !index) break;
        if (index) ++openBrackets;
        // Steps over "->" or "[", then over the name or index. For "$a->b->c" the loop runs twice
        // and end moves on after each member.
        pos += member ? 2 : 1;
        while (identifier[At(pos)]) ++pos;
        // Closes only brackets opened here: in "$a[0]]" the second "]" is left to the string.
        while (At(pos) == ']' && openBrackets > 0) {
            ++pos;
            --openBrackets;
        }
        if (openBrackets == 0) end = pos;
    }
    run_ = end;
}

namespace {

// The colours, styles and settings the program ships.
void ShipPHP(TVorPHPHighlighter& h) {
    // The null fills the one place for which this highlighter passes no attribute.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), nullptr, h.SymbolAttri());
    ShipAttribute(h.StringAttri(), clTeal);
    ShipAttribute(h.VariableAttri(), kShippedLightBlue);
}

}  // namespace

const TVorLanguageDescriptor& TVorPHPHighlighter::Language() {
    // A constant with static storage, so the returned reference stays valid for the whole run of
    // the program.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorPHPHighlighter>,
        .ClassFilter = "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc",
        .Component = "VorPHPHighlighter",
        .Filter = "PHP-Dateien (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc",
        .Command = "actHighlighterPHP",
        .Caption = "PHP-Dateien",
        .CommentStart = "//",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorPHPHighlighter, ShipPHP>,
    };
    return kLanguage;
}

}  // namespace vor
