/*
 * Splits a batch line into coloured tokens. SetLine clears the two line flags, then ScanToken
 * dispatches on the current byte to a handler that sets tokenKind_ and moves run_ past the token.
 * The handlers read the flags to decide whether a word may still be a keyword or open a REM
 * comment, so no state passes from one line to the next.
 */
#include "highlight/languages/bat_highlighter.h"

#include "highlight/highlighter_strings.h"

namespace vor {

namespace {

// The tag of echo.
constexpr int32_t kEchoWord = 1;

}  // namespace

const TVorKeywordTable& TVorBatHighlighter::Keywords() {
    // Built on the first call and shared by all instances. Only echo carries a tag, which is how
    // KeywordFound tells it from the other keywords.
    static const TVorKeywordTable table(
        Tables(), kKeywordBuckets, TVorKeywordCompare::kcByValue,
        {{battkKey, {"cd", "if", "do", "del", "in", "off", "call", "on"}},
         {battkKey, {"echo"}, kEchoWord},
         {battkKey,
          {"cls", "for", "set", "not", "goto", "copy", "shift", "pause", "title", "exist", "start", "errorlevel"}}});
    return table;
}

TVorBatHighlighter::TVorBatHighlighter(TVorObject* owner) : Scaffold(owner) {
    // Listed under their captions' texts (no stored names of their own).
    commentAttri_ = AddLanguageAttribute(&vors_attrcomment, "", TFontStyles{fsItalic}, 0x800000);
    identifierAttri_ = AddLanguageAttribute(&vors_attridentifier, "");
    keyAttri_ = AddLanguageAttribute(&vors_attrkey, "", TFontStyles{fsBold});
    numberAttri_ = AddLanguageAttribute(&vors_attrnumber, "", {}, 0xFF0000);
    spaceAttri_ = AddLanguageAttribute(&vors_attrspace, "");
    variableAttri_ = AddLanguageAttribute(&vors_attrvariable, "", {}, 0x008000);
    SetAttributesOnChange(NotifyChangeMethod());

    SetKindAttribute(battkComment, commentAttri_);
    SetKindAttribute(battkIdentifier, identifierAttri_);
    SetKindAttribute(battkKey, keyAttri_);
    SetKindAttribute(battkNumber, numberAttri_);
    SetKindAttribute(battkSpace, spaceAttri_);
    SetKindAttribute(battkUnrecognised, identifierAttri_);
    SetKindAttribute(battkVariable, variableAttri_);
    SetDefaultAttribute(dakComment, commentAttri_);
    SetDefaultAttribute(dakIdentifier, identifierAttri_);
    SetDefaultAttribute(dakKeyword, keyAttri_);
    SetDefaultAttribute(dakWhitespace, spaceAttri_);
    SetDefaultAttribute(dakNumber, numberAttri_);
    SetDefaultAttribute(dakVariable, variableAttri_);

    Keywords();
    SetStandardHandlers();
    SetHandlersWhere([](uint8_t c) { return IsAsciiLetter(c) || c == '_'; }, &TVorBatHighlighter::WordProc);
    // Has to follow the letter handlers, since 'R' and 'r' are letters too and would otherwise go
    // to WordProc.
    SetHandlers("Rr", &TVorBatHighlighter::RemProc);
    SetHandlersWhere(IsAsciiDigit, &TVorBatHighlighter::NumberProc);
    SetHandler('%', &TVorBatHighlighter::VariableProc);
    SetHandler(':', &TVorBatHighlighter::ColonProc);
    FinishHandlers();

}

const std::string_view TVorBatHighlighter::kSampleSource =
    "@echo off\n"
    "rem Sample\n"
    ":: copies the given files\n"
    "set TARGET=%1\n"
    "if not exist %TARGET% goto usage\n"
    "for %%i in (*.txt) do copy %%i %TARGET%\n"
    "goto end\n"
    ":usage\n"
    "echo Usage: sample target\n"
    ":end\n";

// ---------------------------------------------------------------------------
// Scanning

void TVorBatHighlighter::SetLine(std::string_view text, int32_t index) {
    echoSeen_ = false;
    pastLineStart_ = false;
    Scaffold::SetLine(text, index);
}

void TVorBatHighlighter::ScanToken() {
    DispatchByte();
    // Set after the dispatch, so the first word's own handler still sees false. Blanks don't
    // count: an indented "rem" still opens a comment, while in "echo rem" it is a plain word.
    if (tokenKind_ != battkSpace) pastLineStart_ = true;
}

void TVorBatHighlighter::KeywordFound(const TVorKeywordTable::Entry& entry) {
    // Runs while echo itself is scanned, so echo keeps its keyword kind and only later words lose
    // theirs: in "echo if" the "if" is an identifier.
    if (entry.Tag == kEchoWord) echoSeen_ = true;
}

void TVorBatHighlighter::WordProc() {
    if (!echoSeen_) {
        ScanWord(Keywords(), battkIdentifier);
        return;
    }
    // After echo every compare fails: the word is a plain identifier.
    tokenKind_ = battkIdentifier;
    TakeIdentifierBytes();
}

void TVorBatHighlighter::RemProc() {
    // The handler table has matched the 'r' already. The byte after "rem" must be below 33, which
    // admits a blank, a tab or the 0 at the end of the text; "remove" has 'o' there and goes to
    // WordProc.
    const uint8_t e = At(run_ + 1);
    if (!pastLineStart_ && (e == 'e' || e == 'E')) {
        const uint8_t m = At(run_ + 2);
        if ((m == 'm' || m == 'M') && At(run_ + 3) < 33) {
            TakeRestOfLineAs(battkComment);
            return;
        }
    }
    WordProc();
}

void TVorBatHighlighter::NumberProc() {
    tokenKind_ = battkNumber;
    // The first digit is taken untested, as the dispatch saw it. Dots are not counted, so "1.2.3"
    // is one number.
    do ++run_;
    while (IsAsciiDigit(Cur()) || Cur() == '.');
}

void TVorBatHighlighter::VariableProc() {
    tokenKind_ = battkVariable;
    // "%TARGET%" is taken whole and "%1" ends after the digit. In "%%i" no word byte follows the
    // first '%', so the token is "%%" and "i" is scanned next as a word.
    ++run_;
    while (IsAsciiWordByte(Cur())) ++run_;
    if (Cur() == '%') ++run_;
}

void TVorBatHighlighter::ColonProc() {
    if (At(run_ + 1) == ':') {
        TakeRestOfLineAs(battkComment);
    } else {
        // For ":usage" only the colon is taken here; "usage" is the next token and goes through
        // WordProc.
        tokenKind_ = battkIdentifier;
        ++run_;
    }
}

namespace {

// The colours, styles and settings the program ships.
void ShipBat(TVorBatHighlighter& h) {
    // The two nulls stand for string and symbol, which this class has no attributes for. Comments
    // turn from the constructor's italic to exactly bold.
    ShipCodeColors(h.CommentAttri(), h.KeyAttri(), h.NumberAttri(), nullptr, nullptr);
    ShipAttribute(h.VariableAttri(), clRed);
}

}  // namespace

const TVorLanguageDescriptor& TVorBatHighlighter::Language() {
    // Ship casts its argument to this class by reference, so a component of another class throws
    // std::bad_cast.
    static constexpr TVorLanguageDescriptor kLanguage{
        .Class = &HighlighterClassInfoOf<TVorBatHighlighter>,
        .ClassFilter = "MS-DOS Batch Files (*.bat;*.cmd)|*.bat;*.cmd",
        .Component = "VorBatHighlighter",
        .Filter = "MS-DOS-/Windows-Batchdateien (*.bat;*.cmd)|*.bat;*.cmd",
        .Command = "actHighlighterBatch",
        .Caption = "Batch-Dateien",
        .CommentStart = "REM ",
        .CommentEnd = "",
        .Ship = &ShipAs<TVorBatHighlighter, ShipBat>,
    };
    return kLanguage;
}

}  // namespace vor
