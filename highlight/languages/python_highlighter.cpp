/*
 * Splits Python text into coloured tokens, one for each ScanToken call. Between strings the byte
 * at run_ picks the handler; range_ is set only while a triple-quoted string, or a plain string
 * ended by a backslash, goes on over a line end, and then ContinueString takes over. Prefix
 * letters are tried as the start of a string before they count as a word. Words are looked up in a
 * table built from one list of word and kind pairs, and numbers run through a small state machine
 * that also finds malformed ones.
 */
#include "highlight/languages/python_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The one source of the words: GetKeywordList hands it out and Keywords builds its table from it,
// so a word added here reaches both.
const TVorPythonHighlighter::TWordList& PythonWordList() {
    static const TVorPythonHighlighter::TWordList list = [] {
        TVorPythonHighlighter::TWordList words;
        for (std::string_view w :
             {"and", "assert", "async", "await", "break", "class", "continue", "def", "del", "elif", "else",
              "except", "exec", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda",
              "nonlocal", "not", "or", "pass", "print", "raise", "return", "try", "while", "with", "yield"})
            words.emplace_back(w, pytkKey);
        for (std::string_view w :
             {"__future__", "__import__", "abs", "apply", "as", "buffer", "callable", "chr", "cmp", "coerce",
              "compile", "complex", "delattr", "dict", "dir", "divmod", "eval", "execfile", "False", "file",
              "filter", "float", "getattr", "globals", "hasattr", "hash", "help", "hex", "id", "input", "int",
              "intern", "isinstance", "issubclass", "iter", "len", "list", "locals", "long", "None",
              "NotImplemented", "map", "max", "min", "oct", "open", "ord", "pow", "range", "raw_input", "reduce",
              "reload", "repr", "round", "self", "setattr", "slice", "str", "True", "tuple", "type", "unichr",
              "unicode", "vars", "xrange", "zip"})
            words.emplace_back(w, pytkNonKey);
        return words;
    }();
    return list;
}

// A number's state while it is scanned.
enum class TNumberState : uint8_t { Decimal, Fraction, LeadingZero, Hex, Octal, Exponent };

constexpr bool IsQuote(uint8_t c) { return c == '\'' || c == '"'; }
// Expects one of the two quote bytes; whatever is not a double quote counts as single.
constexpr uint32_t ContinuedRange(uint8_t quote) { return quote == '"' ? pyrsContinuedDouble : pyrsContinuedSingle; }

}  // namespace

const TVorPythonHighlighter::TWordList& TVorPythonHighlighter::GetKeywordList() const { return PythonWordList(); }

const TVorKeywordTable& TVorPythonHighlighter::Keywords() {
    static const TVorKeywordTable table = [] {
        TVorKeywordTable t(Tables(), kKeywordBuckets, TVorKeywordCompare::kcByByte);
        // Each word carries its own kind into the table, so one lookup tells reserved words from
        // the non-reserved ones.
        for (const auto& [word, kind] : PythonWordList()) t.Add(kind, {word});
        return t;
    }();
    return table;
}

TVorPythonHighlighter::TVorPythonHighlighter(TVorObject* owner) : Scaffold(owner) {
    // Called for its effect alone: the shared table is built now and not in the middle of a scan.
    Keywords();
    range_ = pyrsPlain;
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic}, 0x808080);
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    nonKeyAttri_ = AddLanguageAttribute(&vors_attrnonreservedkeyword, "Non-reserved keyword", TFontStyles{fsBold},
                                        0x800000);
    systemAttri_ = AddLanguageAttribute(&vors_attrsystem, "System functions and variables", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number", {}, 0xFF0000);
    hexAttri_ = AddLanguageAttribute(&vors_attrhexadecimal, "Hexadecimal", {}, 0xFF0000);
    octalAttri_ = AddLanguageAttribute(&vors_attroctal, "Octal", {}, 0xFF0000);
    floatAttri_ = AddLanguageAttribute(&vors_attrfloat, "Float", {}, 0xFF0000);
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space");
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String", {}, 0xFF0000);
    docStringAttri_ = AddLanguageAttribute(&vors_attrdocumentation, "Documentation", {}, 0x808000);
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    errorAttri_ = AddLanguageAttribute(&vors_attrsyntaxerror, "SyntaxError", {}, 0x0000FF);
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(pytkComment, commentAttri_);
    SetKindAttribute(pytkIdentifier, identifierAttri_);
    SetKindAttribute(pytkKey, keyAttri_);
    SetKindAttribute(pytkNumber, numberAttri_);
    SetKindAttribute(pytkSpace, spaceAttri_);
    SetKindAttribute(pytkString, stringAttri_);
    SetKindAttribute(pytkSymbol, symbolAttri_);
    SetKindAttribute(pytkNonKey, nonKeyAttri_);
    SetKindAttribute(pytkDocString, docStringAttri_);
    SetKindAttribute(pytkSystem, systemAttri_);
    SetKindAttribute(pytkHex, hexAttri_);
    SetKindAttribute(pytkOctal, octalAttri_);
    SetKindAttribute(pytkFloat, floatAttri_);
    SetKindAttribute(pytkError, errorAttri_);
    SetDefaultAttribute(dakComment, commentAttri_);
    SetDefaultAttribute(dakKeyword, keyAttri_);
    SetDefaultAttribute(dakWhitespace, spaceAttri_);
    SetDefaultAttribute(dakSymbol, symbolAttri_);
    SetDefaultAttribute(dakNumber, numberAttri_);

    SetStandardHandlers();
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorPythonHighlighter::WordProc);
    // These letters are also in the letter group above, so their handlers have to be set after it.
    SetHandlers("Rr", &TVorPythonHighlighter::RawPrefixProc);
    SetHandlers("Uu", &TVorPythonHighlighter::UnicodePrefixProc);
    SetHandlers("\"'", &TVorPythonHighlighter::StringProc);
    SetHandlersWhere([](uint8_t c) { return IsAsciiDigit(c) || c == '.'; }, &TVorPythonHighlighter::NumberProc);
    SetHandler('#', &TVorPythonHighlighter::CommentProc);
    // The dot is not listed because NumberProc decides whether it starts a number, and "<" and ">"
    // come in through the operators below.
    AddSingleSymbols(pytkSymbol, "!%&()*+,-/:;=[\\]^`{|}~");
    AddOperators(pytkSymbol, {"<=", "<>", ">="});
    FinishHandlers();

}

const std::string_view TVorPythonHighlighter::kSampleSource =
    "#!/usr/bin/env python\n"
    "# Sample\n"
    "import sys\n"
    "\n"
    "class Counter(object):\n"
    "    \"\"\"Counts what it is given.\"\"\"\n"
    "    def __init__(self, start=0x10):\n"
    "        self.count = start + 1.5e3 + 0o7 + 2j\n"
    "\n"
    "    def add(self, text=r'raw\\n', other=u\"\\u00e9\"):\n"
    "        if text is None or len(text) > 10:\n"
    "            raise ValueError('too long')\n"
    "        return self.count\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorPythonHighlighter::ScanToken() {
    switch (range_) {
        case pyrsTripleSingle: ContinueString('\''); break;
        case pyrsTripleDouble: ContinueString('"'); break;
        case pyrsContinuedSingle: ContinueString('\''); break;
        case pyrsContinuedDouble: ContinueString('"'); break;
        default: DispatchByte(); break;
    }
}

// Gives the kind of the word at pos and leaves its length in wordLen_ for WordProc to step over.
// The length is needed after a failed lookup too, both for the test below and for that step.
int32_t TVorPythonHighlighter::LookupWord(int32_t pos) {
    int32_t len = 0;
    const TVorKeywordTable::Entry* e = Keywords().Find(line_ + pos, len);
    wordLen_ = len;
    if (e != nullptr) return e->Kind;
    // A special name: two underscores on each side, no third one.
    const char* w = line_ + pos;
    // Five is the shortest length with a byte between the pairs, as in "__a__", and it keeps the
    // indexes inside the word. "__init__" passes, "___a__" fails on its third byte. Table words
    // come first, so "__future__" keeps its listed kind.
    if (len >= 5 && w[0] == '_' && w[1] == '_' && w[2] != '_' && w[len - 1] == '_' && w[len - 2] == '_' &&
        w[len - 3] != '_')
        return pytkSystem;
    return pytkIdentifier;
}

void TVorPythonHighlighter::WordProc() {
    tokenKind_ = LookupWord(run_);
    run_ += wordLen_;
}

void TVorPythonHighlighter::CommentProc() {
    TakeRestOfLineAs(pytkComment);
}

// Stepping over the prefix leaves tokenPos_ on it, so the letter is coloured with the string.
// Without a quote behind it, the letter is the start of a word such as "return".
void TVorPythonHighlighter::RawPrefixProc() {
    if (IsQuote(At(run_ + 1))) {
        ++run_;
        StringProc();
    } else {
        WordProc();
    }
}

void TVorPythonHighlighter::UnicodePrefixProc() {
    // For "ur" and a quote, this moves to the "r" and RawPrefixProc does the rest. The quote is
    // checked before moving, because in "urgent" the word has to be read from its "u".
    if ((At(run_ + 1) == 'r' || At(run_ + 1) == 'R') && IsQuote(At(run_ + 2))) ++run_;
    RawPrefixProc();
}

// Whether the backslash at pos escapes the byte after it, which holds when an even number of
// backslashes stands before it. In \\' the second one has 1 before it and is itself escaped, so
// the quote is free; in \\\' the third has 2 and the quote is escaped.
bool TVorPythonHighlighter::EscapingBackslash(int32_t pos) const {
    int32_t before = 0;
    while (pos - before > 0 && At(pos - before - 1) == '\\') ++before;
    return before % 2 == 0;
}

// Expects run_ behind the opening quotes and range_ already set to the triple string. At a line
// stop it returns with the range unchanged, so the next line continues; only three quotes in a row
// set it back to plain.
void TVorPythonHighlighter::TripleBody(uint8_t quote) {
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) return;
        if (c == '\\') {
            // Lands on the escaped quote, and the common step below then passes it. That way it
            // cannot count as the first of three closing quotes.
            if (At(run_ + 1) == quote && EscapingBackslash(run_)) ++run_;
        } else if (c == quote && At(run_ + 1) == quote && At(run_ + 2) == quote) {
            run_ += 3;
            range_ = pyrsPlain;
            return;
        }
        ++run_;
    }
}

void TVorPythonHighlighter::StringProc() {
    const uint8_t quote = Cur();
    tokenKind_ = pytkString;
    // Tested before the plain string, since the first two of three quotes would otherwise read as
    // an empty string.
    if (At(run_ + 1) == quote && At(run_ + 2) == quote) {
        tokenKind_ = pytkDocString;
        run_ += 3;
        range_ = quote == '\'' ? pyrsTripleSingle : pyrsTripleDouble;
        TripleBody(quote);
        return;
    }
    for (;;) {
        const uint8_t c = Cur();
        if (IsLineStop(c)) {
            // A backslash as the last byte of the line carries the string over. Without it the
            // range stays plain and the unclosed string ends with its line.
            if (At(run_ - 1) == '\\') range_ = ContinuedRange(quote);
            break;
        }
        if (c == '\\' && At(run_ + 1) == quote && EscapingBackslash(run_)) ++run_;
        ++run_;
        // Tested after the step, so the opening quote on the first pass and an escaped quote are
        // never taken for the end. In 'a\'b' the jump from the backslash lands on the b, and the
        // loop ends at the last quote.
        if (Cur() == quote) break;
    }
    if (Cur() != 0) ++run_;
}

// Goes on with a string opened on an earlier line; range_ says which sort, and the argument is its
// quote.
void TVorPythonHighlighter::ContinueString(uint8_t quote) {
    // Also reached when the text of the current line has been taken and the string is still open,
    // so the range must not change here.
    if (IsLineStop(Cur())) {
        LineStopProc();
        return;
    }
    if (range_ == pyrsTripleSingle || range_ == pyrsTripleDouble) {
        tokenKind_ = pytkDocString;
        TripleBody(quote);
        return;
    }
    tokenKind_ = pytkString;
    do {
        // Here the test comes before the step, because no opening quote has to be passed: a quote
        // as the line's first byte closes the string.
        if (Cur() == quote) {
            ++run_;
            range_ = pyrsPlain;
            return;
        }
        if (Cur() == '\\' && At(run_ + 1) == quote && EscapingBackslash(run_)) ++run_;
        ++run_;
    } while (!IsLineStop(Cur()));
    // The loop ran at least once, so there is a byte before run_. If it is no backslash, the
    // string ends with this line.
    if (At(run_ - 1) != '\\') range_ = pyrsPlain;
}

// Takes the remaining word bytes and dots into the error, so "12abc" is one error token and not a
// number with a word behind it.
void TVorPythonHighlighter::MalformedNumber() {
    tokenKind_ = pytkError;
    while (Cur() == '.' || IsAsciiWordByte(Cur())) ++run_;
}

// Reads a number or a leading dot. The first one or two bytes choose the starting state, then the
// loop takes a byte at a time until the number ends or breaks a rule. tokenKind_ follows the state
// as it goes and holds the best answer so far.
void TVorPythonHighlighter::NumberProc() {
    tokenKind_ = pytkNumber;
    TNumberState state = TNumberState::Decimal;
    const uint8_t first = Cur();
    ++run_;
    if (first == '.') {
        if (!IsAsciiDigit(Cur())) {
            tokenKind_ = pytkSymbol;
            // Three dots are one symbol; for two, only the first is taken now.
            if (Cur() == '.' && At(run_ + 1) == '.') run_ += 2;
            return;
        }
        ++run_;
        tokenKind_ = pytkFloat;
        state = TNumberState::Fraction;
    } else if (first == '0') {
        const uint8_t c = Cur();
        if (c == 'x' || c == 'X') {
            ++run_;
            tokenKind_ = pytkHex;
            state = TNumberState::Hex;
        } else if (c == '.') {
            ++run_;
            tokenKind_ = pytkFloat;
            state = TNumberState::Fraction;
        } else if (c >= '0' && c <= '7') {
            ++run_;
            tokenKind_ = pytkOctal;
            state = TNumberState::Octal;
        } else if (c == '8' || c == '9') {
            // "08" is not octal but may still become a float, as in "08.5". The state keeps this
            // open: a dot, an exponent or a "j" settles it, and if the number just ends it is an
            // error.
            ++run_;
            tokenKind_ = pytkFloat;
            state = TNumberState::LeadingZero;
        }
    }
    for (;;) {
        const uint8_t c = Cur();
        if (IsAsciiDigit(c)) {
            // An 8 or 9 turns an octal number into the same open case: "0779" changes state at its
            // 9.
            if (state == TNumberState::Octal && c >= '8') {
                state = TNumberState::LeadingZero;
                tokenKind_ = pytkFloat;
            }
            ++run_;
        } else if (c == 'e' || c == 'E') {
            // In a hex number "e" is a digit. That is why this branch stands before the general
            // hex digit test.
            if (state == TNumberState::Hex) {
                ++run_;
                continue;
            }
            if (state == TNumberState::Exponent) return MalformedNumber();
            state = TNumberState::Exponent;
            tokenKind_ = pytkFloat;
            // Skips an optional sign. "1e+5" goes on at the 5, while "1e" and "1e+" fail the digit
            // test that follows.
            if (At(run_ + 1) == '+' || At(run_ + 1) == '-') ++run_;
            ++run_;
            if (!IsAsciiDigit(Cur())) return MalformedNumber();
        } else if (IsHexDigitByte(c)) {
            if (state != TNumberState::Hex) return MalformedNumber();
            ++run_;
        } else if (c == 'j' || c == 'J') {
            if (state == TNumberState::Hex) return MalformedNumber();
            // An imaginary number is shown as a float. In the remaining states the kind is already
            // pytkFloat.
            if (state == TNumberState::Decimal || state == TNumberState::Octal) tokenKind_ = pytkFloat;
            ++run_;
            return;
        } else if (c == 'l' || c == 'L') {
            if (state != TNumberState::Hex && state != TNumberState::Octal) return MalformedNumber();
            ++run_;
            return;
        } else if (c == '.') {
            // Checked before the decimal point, so in "1..." the number is the 1 and the dots are
            // left for the next token.
            const bool ellipsis = At(run_ + 1) == '.' && At(run_ + 2) == '.';
            if (ellipsis) {
                if (state == TNumberState::LeadingZero) return MalformedNumber();
                return;
            }
            // The old state is kept because the next line overwrites it. A dot after a fraction, a
            // hex number or an exponent is an error: "1.2.3" fails at its second dot.
            const TNumberState before = state;
            state = TNumberState::Fraction;
            tokenKind_ = pytkFloat;
            if (before == TNumberState::Fraction || before == TNumberState::Hex || before == TNumberState::Exponent)
                return MalformedNumber();
            ++run_;
        } else if (IsAsciiLetter(c) || c == '_') {
            return MalformedNumber();
        } else {
            // The number ends at a byte that cannot belong to it. A leading zero that nothing has
            // settled, as in "08", becomes an error here.
            if (state == TNumberState::LeadingZero) MalformedNumber();
            return;
        }
    }
}

namespace {

// The colours, styles and settings the program ships.
void ShipPython(TVorPythonHighlighter& h) {
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), nullptr, nullptr, h.SymbolAttri());
    ShipAttribute(h.NonKeyAttri(), kShippedBlueGreen);
    ShipAttribute(h.NumberAttri(), clTeal, TVorShippedStyle::ssBold);
    // The three special number forms share one colour, apart from the plain numbers above.
    for (TVorHighlighterAttributes* number : {h.HexAttri(), h.OctalAttri(), h.FloatAttri()})
        ShipAttribute(number, kShippedLightBlue);
    ShipAttribute(h.StringAttri(), clMenuHighlight);
}

}  // namespace

const TVorLanguageDescriptor& TVorPythonHighlighter::Language() {
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorPythonHighlighter>,
        .ClassFilter = "Python Files (*.py)|*.py",
        .Component = "VorPythonHighlighter",
        .Filter = "Python-Dateien (*.py)|*.py",
        .Command = "actHighlighterPython",
        .Caption = "Python-Dateien",
        .CommentStart = "#",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorPythonHighlighter, ShipPython>,
    };
    return kLanguage;
}

}  // namespace vor
