/*
 * Colours Perl source one token at a time. The constructor makes the attributes, ties each token
 * kind but pltkNull to one of them, and assigns handlers by the first byte of a token. A handler
 * finds run_ on that byte, settles the token kind and moves run_ past the token, looking ahead
 * with At() where the first byte leaves the choice open. Words, together with a leading sigil, are
 * looked up in the table from Keywords(), which all instances share.
 */
#include "highlight/languages/perl_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The bytes that make a two-byte punctuation variable after '$'.
constexpr std::string_view kPunctuationVariableBytes = "!\"#$%&'()*+-./0123456789:;<=>?@[\\]_`|~";
// The letters of the three-byte variables '$^X'.
constexpr std::string_view kCaretVariableLetters = "ADFILPTWX";

// Zero is turned away first, so the end of the text never counts as a member of a set.
constexpr bool IsOneOf(uint8_t c, std::string_view bytes) {
    return c != 0 && bytes.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// Built once, on the first call, and then shared; C++ makes the initialisation of a local static
// thread-safe. The hash is a sum of bytes, so different words can meet: "do" is 100 + 111 and "ne"
// is 110 + 101, both 211, and the comparison by bytes tells them apart. The largest sum here is
// 2167, from "$FORMAT_LINE_BREAK_CHARACTERS", one below kKeywordBuckets; check that bound when
// adding a longer entry.
const TVorKeywordTable& TVorPerlHighlighter::Keywords() {
    static const TVorKeywordTable table(
        Tables(), kKeywordBuckets, TVorKeywordCompare::kcByByte,
        {{pltkKey,
          {"abs", "accept", "alarm", "atan2", "bind", "binmode", "bless", "caller", "chdir", "chmod", "chomp", "chop",
           "chown", "chr", "chroot", "close", "closedir", "connect", "cos", "crypt", "dbmclose", "dbmopen", "defined",
           "delete", "die", "do", "dump", "each", "else", "elsif", "endgrent", "endhostent", "endnetent",
           "endprotoent", "endpwent", "endservent", "eof", "eval", "exec", "exists", "exit", "exp", "fcntl", "fileno",
           "flock", "for", "foreach", "fork", "format", "formline", "getc", "getgrent", "getgrgid", "getgrnam",
           "gethostbyaddr", "gethostbyname", "gethostent", "getlogin", "getnetbyaddr", "getnetbyname", "getnetent",
           "getpeername", "getpgrp", "getppid", "getpriority", "getprotobyname", "getprotobynumber", "getprotoent",
           "getpwent", "getpwnam", "getpwuid", "getservbyname", "getservbyport", "getservent", "getsockname",
           "getsockopt", "glob", "gmtime", "goto", "grep", "hex", "if", "import", "index", "int", "ioctl", "join",
           "keys", "kill", "last", "lc", "lcfirst", "length", "link", "listen", "local", "localtime", "log", "lstat",
           "m", "map", "mkdir", "msgctl", "msgget", "msgrcv", "msgsnd", "my", "next", "no", "oct", "open", "opendir",
           "ord", "pack", "package", "pipe", "pop", "pos", "print", "push", "q", "qq", "quotemeta", "qw", "qx", "rand",
           "read", "readdir", "readlink", "recv", "redo", "ref", "rename", "require", "reset", "return", "reverse",
           "rewinddir", "rindex", "rmdir", "scalar", "seek", "seekdir", "select", "semctl", "semget", "semop", "send",
           "setgrent", "sethostent", "setnetent", "setpgrp", "setpriority", "setprotoent", "setpwent", "setservent",
           "setsockopt", "shift", "shmctl", "shmget", "shmread", "shmwrite", "shutdown", "sin", "sleep", "socket",
           "socketpair", "sort", "splice", "split", "sprintf", "sqrt", "srand", "stat", "study", "sub", "substr",
           "symlink", "syscall", "sysread", "system", "syswrite", "tell", "telldir", "tie", "time", "times", "tr",
           "truncate", "uc", "ucfirst", "umask", "undef", "unless", "unlink", "unpack", "unshift", "untie", "use",
           "utime", "values", "vec", "wait", "waitpid", "wantarray", "warn", "while", "write"}},
         {pltkOperator,
          {"and", "cmp", "eq", "ge", "gt", "le", "lt", "ne", "not", "or", "xor"}},
         {pltkPragma,
          {"constant", "diagnostics", "integer", "less", "locale", "sigtrap", "strict", "subs", "vars"}},
         {pltkVariable,
          {"$ACCUMULATOR", "$ARG", "$ARGV", "$BASETIME", "$CHILD_ERROR", "$DEBUGGING", "$EFFECTIVE_GROUP_ID",
           "$EFFECTIVE_USER_ID", "$EGID", "$ENV", "$ERRNO", "$EUID", "$EVAL_ERROR", "$EXECUTABLE_NAME",
           "$FORMAT_FORMFEED", "$FORMAT_LINE_BREAK_CHARACTERS", "$FORMAT_LINES_LEFT", "$FORMAT_LINES_PER_PAGE",
           "$FORMAT_NAME", "$FORMAT_PAGE_NUMBER", "$FORMAT_TOP_NAME", "$GID", "$INPLACE_EDIT", "$INPUT_LINE_NUMBER",
           "$INPUT_RECORD_SEPARATOR", "$LAST_PAREN_MATCH", "$LIST_SEPARATOR", "$MATCH", "$MULTILINE_MATCHING", "$NR",
           "$OFMT", "$ORS", "$OS_ERROR", "$OUTPUT_AUTOFLUSH", "$OUTPUT_FIELD_SEPARATOR", "$PERL_VERSION", "$PERLDB",
           "$PID", "$POSTMATCH", "$PREMATCH", "$PROCESS_ID", "$PROGRAM_NAME", "$REAL_GROUP_ID", "$REAL_USER_ID", "$RS",
           "$SIG", "$SUBSCRIPT_SEPARATOR", "$SUBSEP", "$SYSTEM_FD_MAX", "$UID", "$WARNING", "%INC", "@ARGV", "@INC"}}});
    return table;
}

TVorPerlHighlighter::TVorPerlHighlighter(TVorObject* owner) : Scaffold(owner) {
    // These pointers must be filled before the kind and default mappings below, which are handed
    // their values.
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "Comment", TFontStyles{fsItalic});
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "Identifier");
    invalidAttri_ = AddLanguageAttribute(&vors_attrillegalchar, "Illegal char");
    keyAttri_ = AddLanguageAttribute(&vors_attrreservedword, "Reserved word", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "Number");
    operatorAttri_ = AddLanguageAttribute(&vors_attroperator, "Operator");
    pragmaAttri_ = AddLanguageAttribute(&vors_attrpragma, "Pragma", TFontStyles{fsBold});
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "Space", {}, clWindow);
    stringAttri_ = AddLanguageAttribute(&vors_attrstring, "String");
    symbolAttri_ = AddLanguageAttribute(&vors_attrsymbol, "Symbol");
    variableAttri_ = AddLanguageAttribute(&vors_attrvariable, "Variable", TFontStyles{fsBold});
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(pltkComment, commentAttri_);
    SetKindAttribute(pltkIdentifier, identifierAttri_);
    SetKindAttribute(pltkKey, keyAttri_);
    SetKindAttribute(pltkNumber, numberAttri_);
    SetKindAttribute(pltkOperator, operatorAttri_);
    SetKindAttribute(pltkPragma, pragmaAttri_);
    SetKindAttribute(pltkSpace, spaceAttri_);
    SetKindAttribute(pltkString, stringAttri_);
    SetKindAttribute(pltkSymbol, symbolAttri_);
    SetKindAttribute(pltkUnknown, invalidAttri_);
    SetKindAttribute(pltkVariable, variableAttri_);
    SetDefaultAttribute(dakComment, commentAttri_);
    SetDefaultAttribute(dakIdentifier, identifierAttri_);
    SetDefaultAttribute(dakKeyword, keyAttri_);
    SetDefaultAttribute(dakString, stringAttri_);
    SetDefaultAttribute(dakWhitespace, spaceAttri_);
    SetDefaultAttribute(dakSymbol, symbolAttri_);
    SetDefaultAttribute(dakNumber, numberAttri_);
    SetDefaultAttribute(dakVariable, variableAttri_);

    // Called for its side effect: the table is built here and not in the middle of the first scan.
    Keywords();
    SetStandardHandlers();
    // '@' starts a word so that "@ARGV" and "@INC" reach the keyword table whole. The letters
    // include 'x', which is given its own handler below, so that assignment has to come after this
    // one.
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_' || c == '@'; },
                     &TVorPerlHighlighter::WordProc);
    SetHandler('$', &TVorPerlHighlighter::DollarProc);
    SetHandlers("%x", &TVorPerlHighlighter::OperatorOrWordProc);
    // '.' shares the number handler because ".5" is a number; "..", "..." and ".=" are therefore
    // decided there and are missing from the operator list below.
    SetHandlersWhere([](uint8_t c) { return IsAsciiDigit(c) || c == '.'; }, &TVorPerlHighlighter::NumberProc);
    SetHandler('"', &TVorPerlHighlighter::DoubleQuoteProc);
    SetHandler('\'', &TVorPerlHighlighter::SingleQuoteProc);
    SetHandler('#', &TVorPerlHighlighter::CommentProc);
    AddSingleSymbols(pltkSymbol, "(),;?[\\]{}~");
    // "%=" and "x=" are not listed, since OperatorOrWordProc takes them.
    AddOperators(pltkSymbol, {"&&=", "&&", "&=", "::", "==", "=>", "=~", ">>=", ">>", ">=", "<=>", "<<=", "<<",
                              "<=", "--", "-=", "->", "!=", "!~", "||=", "||", "|=", "++", "+=", "/=", "**=",
                              "**", "*=", "^="});
    FinishHandlers();

}

const std::string_view TVorPerlHighlighter::kSampleSource =
    "#!/usr/bin/perl\n"
    "# Sample\n"
    "use strict;\n"
    "\n"
    "my $count = 0x1F + 1.5e3;\n"
    "foreach my $file (@ARGV) {\n"
    "    open(my $fh, '<', $file) or die \"cannot open $file: $!\";\n"
    "    while (<$fh>) {\n"
    "        $count++ if $_ ne '' and length $_ >= 2;\n"
    "    }\n"
    "}\n"
    "print \"$count lines\\n\";\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorPerlHighlighter::WordProc() { ScanWord(Keywords(), pltkIdentifier); }

// Tries the special variables first and leaves other names to WordProc. "$!" is two bytes and
// "$^W" three, while in "$count" the 'c' is in neither set, so the word is scanned with its '$'.
void TVorPerlHighlighter::DollarProc() {
    const uint8_t next = At(run_ + 1);
    if (IsOneOf(next, kPunctuationVariableBytes)) {
        tokenKind_ = pltkVariable;
        run_ += 2;
        return;
    }
    // '^' is not among the punctuation bytes because a third byte has to be checked as well.
    if (next == '^') {
        const uint8_t letter = At(run_ + 2);
        if (IsLineStop(letter) || IsOneOf(letter, kCaretVariableLetters)) {
            tokenKind_ = pltkVariable;
            // At a line stop only "$^" is taken, which leaves run_ on the stop itself.
            run_ += IsLineStop(letter) ? 2 : 3;
            return;
        }
    }
    WordProc();
}

// Both bytes can also begin a word, as in "%INC" and "xor", which are keyword entries, so the next
// byte decides.
void TVorPerlHighlighter::OperatorOrWordProc() {
    const uint8_t next = At(run_ + 1);
    if (IsLineStop(next) || next == '=') {
        tokenKind_ = pltkSymbol;
        run_ += next == '=' ? 2 : 1;
        return;
    }
    WordProc();
}

void TVorPerlHighlighter::NumberProc() {
    if (Cur() == '.') {
        const uint8_t next = At(run_ + 1);
        // A letter or '_' after the dot means two joined words, as in "a.b": the dot is a symbol
        // of one byte and "b" is scanned next.
        if (next == '.' || next == '=' || IsAsciiLetter(next) || next == '_') {
            tokenKind_ = pltkSymbol;
            // "..." moves run_ by 3, ".." and ".=" by 2.
            if (next == '.') run_ += At(run_ + 2) == '.' ? 3 : 2;
            else run_ += next == '=' ? 2 : 1;
            return;
        }
    }
    tokenKind_ = pltkNumber;
    // The prefix is stepped over first because 'x' is not a hex digit. For "0x1F" run_ moves by 2
    // and then over "1F"; a bare "0x" still gives a token of two bytes.
    if (Cur() == '0' && (At(run_ + 1) == 'x' || At(run_ + 1) == 'X')) {
        run_ += 2;
        TakeHexDigits();
        return;
    }
    TakeDecimalNumber();
}

// The '#' of "$#" does not arrive here, as DollarProc has already taken both bytes.
void TVorPerlHighlighter::CommentProc() { TakeRestOfLineAs(pltkComment); }

void TVorPerlHighlighter::DoubleQuoteProc() {
    tokenKind_ = pltkString;
    // With three quotes in a row run_ moves to the third, which then serves as the opening quote.
    // An empty string has only two, so it skips this and ends at its second quote.
    if (At(run_ + 1) == '"' && At(run_ + 2) == '"') run_ += 2;
    for (;;) {
        if (IsLineStop(Cur())) break;
        // A backslash right before a quote makes the step two bytes long, so that quote does not
        // end the string: "a\"b" is one token of six bytes.
        if (Cur() == '\\' && At(run_ + 1) == '"') ++run_;
        ++run_;
        if (Cur() == '"') break;
    }
    // Steps over the closing quote, but stays put on the zero that ends the text.
    if (Cur() != 0) ++run_;
}

void TVorPerlHighlighter::SingleQuoteProc() {
    tokenKind_ = pltkString;
    // The step comes before the test because run_ starts on the opening quote, which would
    // otherwise end the loop at once.
    do ++run_;
    while (!IsLineStop(Cur()) && Cur() != '\'');
    if (Cur() != 0) ++run_;
}

namespace {

// The colours, styles and settings the program ships.
void ShipPerl(TVorPerlHighlighter& h) {
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), h.StringAttri(), h.SymbolAttri());
    // The space attribute is not part of the group above, so it is set separately; the constructor
    // made it with clWindow.
    ShipAttribute(h.SpaceAttri(), clNone);
}

}  // namespace

const TVorLanguageDescriptor& TVorPerlHighlighter::Language() {
    // A constant that lives as long as the program, so the returned reference stays valid. In both
    // filter strings the text before '|' is for display and the patterns after it do the matching;
    // a new extension has to go into all four places.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorPerlHighlighter>,
        .ClassFilter = "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi",
        .Component = "VorPerlHighlighter",
        .Filter = "Perl-Dateien (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi",
        .Command = "actHighlighterPerl",
        .Caption = "Perl-Dateien",
        .CommentStart = "#",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorPerlHighlighter, ShipPerl>,
    };
    return kLanguage;
}

}  // namespace vor
