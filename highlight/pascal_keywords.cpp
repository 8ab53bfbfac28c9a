// The keyword buckets of the Pascal highlighter and what each word does to
// the scanner state and the block stack.
//
// A word is hashed once (PasKeywordHash); the hash picks a bucket, and the
// bucket's entries are compared in their fixed order, length first. The
// reaction of the entry that matches decides the token kind; a reaction
// whose position does not fit returns ptkIdentifier and changes nothing.

#include <algorithm>
#include <cstring>

#include "highlight/ascii_case.h"
#include "highlight/pascal_highlighter.h"

namespace vor {

namespace {

// The length is worked out from the literal, so it cannot drift from the word. The cast keeps
// entries small and holds for words under 256 bytes; the longest in the table, "Sysv_abi_default",
// has 16.
constexpr uint8_t Len(const char* s) { return static_cast<uint8_t>(std::char_traits<char>::length(s)); }

}  // namespace

// Expands to the fields of KeywordEntry in their declared order: bucket, length, word, reaction.
// The bucket is written by hand and must equal the word's hash: "If" is 9 + 6 = 15. A word filed
// under another number would not be found, because IdentifierKind looks only in the bucket it
// computed.
#define VOR_KW(bucket, word, reaction) {bucket, Len(word), word, &TVorPasHighlighter::reaction}

// In bucket order; within a bucket in comparison order.
const TVorPasHighlighter::KeywordEntry TVorPasHighlighter::kKeywords[] = {
    VOR_KW(15, "If", KwIf),
    VOR_KW(19, "Do", KwDo),
    VOR_KW(19, "And", KwOperator),
    VOR_KW(20, "As", KwPlainKey),
    VOR_KW(21, "Of", KwOf),
    VOR_KW(23, "End", KwEnd),
    VOR_KW(23, "In", KwOperator),
    VOR_KW(25, "Far", KwFar),
    VOR_KW(27, "Cdecl", KwCallConv),
    VOR_KW(28, "Is", KwPlainKey),
    VOR_KW(28, "Read", KwPropertyWord),
    VOR_KW(28, "Case", KwCase),
    VOR_KW(29, "On", KwPlainKey),
    VOR_KW(32, "Label", KwLabel),
    VOR_KW(32, "Mod", KwOperator),
    VOR_KW(32, "File", KwPlainKey),
    VOR_KW(33, "Or", KwOperator),
    VOR_KW(33, "Asm", KwAsm),
    VOR_KW(33, "name", KwName),
    VOR_KW(35, "Nil", KwNil),
    VOR_KW(35, "To", KwPlainKey),
    VOR_KW(35, "Div", KwOperator),
    VOR_KW(37, "Begin", KwBegin),
    VOR_KW(37, "Break", KwExtended),
    VOR_KW(38, "Near", KwFar),
    VOR_KW(39, "For", KwFor),
    VOR_KW(39, "Shl", KwOperator),
    VOR_KW(40, "Packed", KwPacked),
    VOR_KW(41, "Else", KwElse),
    VOR_KW(41, "Var", KwVar),
    VOR_KW(42, "Alias", KwAlias),
    VOR_KW(42, "Final", KwVirtual),
    VOR_KW(44, "Set", KwPlainKey),
    VOR_KW(44, "Package", KwPackage),
    VOR_KW(44, "CVAR", KwCVar),
    VOR_KW(45, "Shr", KwOperator),
    VOR_KW(46, "Sealed", KwSealed),
    VOR_KW(47, "Then", KwThen),
    VOR_KW(49, "Not", KwNot),
    VOR_KW(52, "Pascal", KwCallConv),
    VOR_KW(52, "Raise", KwPlainKey),
    VOR_KW(54, "Class", KwClass),
    VOR_KW(55, "Object", KwObject),
    VOR_KW(56, "Index", KwPropertyWord),
    VOR_KW(56, "Out", KwPlainKey),
    VOR_KW(57, "Goto", KwPlainKey),
    VOR_KW(57, "While", KwWhile),
    VOR_KW(57, "Xor", KwOperator),
    VOR_KW(58, "Exit", KwExtended),
    VOR_KW(59, "Safecall", KwCallConv),
    VOR_KW(59, "cppdecl", KwCallConv),
    VOR_KW(60, "With", KwWith),
    VOR_KW(61, "Dispid", KwDispid),
    VOR_KW(61, "Generic", KwGeneric),
    VOR_KW(63, "Public", KwPublic),
    VOR_KW(63, "Record", KwRecord),
    VOR_KW(63, "Array", KwPlainKey),
    VOR_KW(63, "Try", KwTry),
    VOR_KW(63, "Inline", KwInline),
    VOR_KW(64, "Unit", KwUnit),
    VOR_KW(64, "Uses", KwUses),
    VOR_KW(64, "helper", KwHelper),
    VOR_KW(65, "Repeat", KwRepeat),
    VOR_KW(66, "Type", KwType),
    VOR_KW(69, "Default", KwDefault),
    VOR_KW(69, "Dynamic", KwVirtual),
    VOR_KW(69, "Message", KwVirtual),
    VOR_KW(71, "Stdcall", KwCallConv),
    VOR_KW(71, "Const", KwConst),
    VOR_KW(71, "Bitpacked", KwPlainKey),
    VOR_KW(72, "Static", KwStatic),
    VOR_KW(73, "Except", KwExcept),
    VOR_KW(75, "Write", KwPropertyWord),
    VOR_KW(76, "Until", KwUntil),
    VOR_KW(79, "Finally", KwExcept),
    VOR_KW(81, "Stored", KwPropertyWord),
    VOR_KW(81, "Interface", KwInterface),
    VOR_KW(81, "Deprecated", KwHint),
    VOR_KW(84, "Abstract", KwAbstract),
    VOR_KW(84, "ObjcClass", KwObjcClass),
    VOR_KW(84, "oldfpccall", KwCallConv),
    VOR_KW(85, "Forward", KwForward),
    VOR_KW(85, "Library", KwProgram),
    VOR_KW(86, "VarArgs", KwVarArgs),
    VOR_KW(87, "String", KwString),
    VOR_KW(88, "Program", KwProgram),
    VOR_KW(88, "Mwpascal", KwCallConv),
    VOR_KW(89, "CppClass", KwCppClass),
    VOR_KW(89, "strict", KwStrict),
    VOR_KW(91, "Downto", KwPlainKey),
    VOR_KW(91, "Private", KwVisibility),
    VOR_KW(92, "overload", KwOverload),
    VOR_KW(92, "NoInline", KwNoInline),
    VOR_KW(92, "Inherited", KwPlainKey),
    VOR_KW(94, "Assembler", KwAssembler),
    VOR_KW(94, "Readonly", KwReadonly),
    VOR_KW(95, "Absolute", KwAbsolute),
    VOR_KW(95, "Contains", KwContains),
    VOR_KW(96, "Published", KwVisibility),
    VOR_KW(96, "Override", KwVirtual),
    VOR_KW(97, "Threadvar", KwPlainKey),
    VOR_KW(97, "required", KwRequired),
    VOR_KW(98, "Export", KwExport),
    VOR_KW(98, "Nodefault", KwNodefault),
    VOR_KW(99, "External", KwExternal),
    VOR_KW(100, "Automated", KwAutomated),
    VOR_KW(100, "constref", KwConstref),
    VOR_KW(101, "Register", KwCallConv),
    VOR_KW(101, "Platform", KwHint),
    VOR_KW(101, "Continue", KwExtended),
    VOR_KW(102, "Function", KwProcedure),
    VOR_KW(102, "optional", KwRequired),
    VOR_KW(103, "Virtual", KwVirtual),
    VOR_KW(105, "Procedure", KwProcedure),
    VOR_KW(105, "specialize", KwNot),
    VOR_KW(106, "Protected", KwVisibility),
    VOR_KW(108, "Operator", KwOperatorWord),
    VOR_KW(111, "vectorcall", KwFar),
    VOR_KW(112, "Requires", KwContains),
    VOR_KW(117, "Exports", KwPlainKey),
    VOR_KW(122, "Otherwise", KwOtherwise),
    VOR_KW(124, "ObjcCategory", KwObjcCategory),
    VOR_KW(125, "NoReturn", KwFar),
    VOR_KW(125, "Ms_abi_cdecl", KwCallConv),
    VOR_KW(126, "Implements", KwImplements),
    VOR_KW(126, "NoStackFrame", KwCallConv),
    VOR_KW(128, "Widestring", KwStringType),
    VOR_KW(129, "Dispinterface", KwClass),
    VOR_KW(130, "Ansistring", KwStringType),
    VOR_KW(130, "Enumerator", KwEnumerator),
    VOR_KW(132, "Reintroduce", KwReintroduce),
    VOR_KW(133, "Property", KwProperty),
    VOR_KW(136, "Finalization", KwImplementation),
    VOR_KW(139, "WeakExternal", KwWeakExternal),
    VOR_KW(141, "Writeonly", KwWriteonly),
    VOR_KW(142, "Experimental", KwHint),
    VOR_KW(143, "Destructor", KwConstructor),
    VOR_KW(143, "compilerproc", KwAssembler),
    VOR_KW(144, "ObjcProtocol", KwObjcProtocol),
    VOR_KW(151, "Unimplemented", KwHint),
    VOR_KW(158, "UnicodeString", KwStringType),
    VOR_KW(166, "Constructor", KwConstructor),
    VOR_KW(166, "Implementation", KwImplementation),
    VOR_KW(167, "Shortstring", KwStringType),
    VOR_KW(167, "Ms_abi_default", KwCallConv),
    VOR_KW(168, "Initialization", KwImplementation),
    VOR_KW(170, "UTF8String", KwStringType),
    VOR_KW(178, "Sysv_abi_cdecl", KwCallConv),
    VOR_KW(181, "RawByteString", KwStringType),
    VOR_KW(191, "Resourcestring", KwResourcestring),
    VOR_KW(191, "Stringresource", KwPlainKey),
    VOR_KW(220, "Sysv_abi_default", KwCallConv),
};
#undef VOR_KW

// Follows the table by itself when a word is added. The index table below stores positions in a
// uint8_t, so the table can grow to 255 entries before those positions wrap.
const int32_t TVorPasHighlighter::kKeywordCount =
    static_cast<int32_t>(sizeof(TVorPasHighlighter::kKeywords) / sizeof(TVorPasHighlighter::kKeywords[0]));

// Per bucket, the first entry and one past the last.
struct TVorPasKeywordTable {
    // One more slot than there are buckets, so the range of bucket h is always First[h] up to
    // First[h + 1], even for the last bucket, 220.
    std::array<uint8_t, PasKeywordBucketCount + 1> First{};
    // Counts the entries of each bucket and turns the counts into running start positions. This
    // gives right ranges only while kKeywords is sorted by bucket and each bucket number is below
    // PasKeywordBucketCount. Traced from the start: "If" is entry 0, "Do" and "And" are entries 1
    // and 2, so First[19] is 1 and First[20] is 3.
    TVorPasKeywordTable() {
        std::array<int32_t, PasKeywordBucketCount + 1> counts{};
        for (int32_t i = 0; i < TVorPasHighlighter::kKeywordCount; ++i) ++counts[TVorPasHighlighter::kKeywords[i].Bucket];
        int32_t at = 0;
        for (int32_t b = 0; b < PasKeywordBucketCount; ++b) {
            // The start is stored before the bucket's own count is added, so an empty bucket gets
            // the same start as the next one and its range has no entries.
            First[static_cast<size_t>(b)] = static_cast<uint8_t>(at);
            at += counts[static_cast<size_t>(b)];
        }
        // After the loop, at equals the keyword count; this closes the range of the last bucket.
        First[PasKeywordBucketCount] = static_cast<uint8_t>(at);
    }
};

namespace {
// Built before any scan from the constant table above (a namespace constant
// rather than a function's static: no guard to test per word).
const TVorPasKeywordTable kKeywordTable;
}  // namespace

int32_t TVorPasHighlighter::KeywordCount() { return kKeywordCount; }

// Indexes follow the table's order, by bucket and then by comparison order, and run from 0 to
// KeywordCount() - 1.
TVorPasHighlighter::KeywordInfo TVorPasHighlighter::KeywordAt(int32_t index) {
    CheckIndex(index, kKeywordCount);
    return {kKeywords[index].Bucket, kKeywords[index].Word};
}

// Compares a table word with the word at run_, whose length IdentifierKind has just put in
// wordLen_. The length test comes first: it is cheap, and it keeps the loop inside the scanned
// word.
bool TVorPasHighlighter::KeywordEquals(const char* word, int32_t len) const {
    if (len != wordLen_) return false;
    // Both sides hold identifier characters only (the word as hashed, the
    // table's word): setting bit 5 folds the letters' case and leaves digits
    // and '_' distinct from them and from each other.
    const auto* p = reinterpret_cast<const unsigned char*>(line_ + run_);
    const auto* w = reinterpret_cast<const unsigned char*>(word);
    for (int32_t i = 0; i < len; ++i)
        if ((p[i] | 0x20) != (w[i] | 0x20)) return false;
    return true;
}

// Measures and hashes the word at run_, then lets the matching table entry decide its kind. It
// fills wordLen_ and hashedLen_ before any reaction runs, since reactions use wordLen_ for fold
// nodes and look-aheads. A word that is in no bucket is a plain identifier and touches neither
// flags nor blocks.
TPasTokenKind TVorPasHighlighter::IdentifierKind() {
    // PasKeywordHash inlined: the word starts at run_, inside the line, with
    // a letter or '_'. KeywordValue is not 0 exactly for the identifier
    // characters; the sum is kept whole (64 bits hold it for any line), so
    // it passes the last bucket exactly when the capped sum does.
    const auto& chars = PasCharTables();
    const auto* text = reinterpret_cast<const unsigned char*>(line_);
    int64_t hash = 0;
    int32_t end = run_;
    if (chars.IsLetter[text[run_]]) {
        while (end < lineLen_) {
            const uint8_t value = chars.KeywordValue[text[end]];
            if (value == 0) break;
            hash += value;
            ++end;
        }
    } else if (chars.IsUnderscoreOrDigit[text[run_]]) {
        // A word that starts with '_' or a digit keeps hash 0 and gets length 1. The first entry
        // of the table is in bucket 15, so bucket 0 is empty and the result is ptkIdentifier.
        end = run_ + 1;
    }
    wordLen_ = end - run_;
    hashedLen_ = wordLen_;
    // Must come before the table lookup: First has 222 slots and the code reads hash + 1, so 220
    // is the largest hash that may pass. "Sysv_abi_default" hashes to exactly 220.
    if (hash > PasKeywordBucketCount - 1) return ptkIdentifier;
    const auto& table = kKeywordTable;
    const int32_t first = table.First[static_cast<size_t>(hash)];
    const int32_t last = table.First[static_cast<size_t>(hash) + 1];
    // Different words can share a hash, such as "Safecall" and "cppdecl" in bucket 59, so the text
    // is still compared. Once a word matches, its reaction has the final say; when it answers
    // ptkIdentifier, no later entry is tried.
    for (int32_t i = first; i < last; ++i) {
        const KeywordEntry& e = kKeywords[i];
        if (KeywordEquals(e.Word, e.Length)) return (this->*e.React)();
    }
    return ptkIdentifier;
}

// --- positions ---------------------------------------------------------

bool TVorPasHighlighter::AfterProcedureHeader() const {
    // The place where routine modifiers are accepted: a header is finished, no new one is being
    // read, and the word is neither a type or value after '=' or ':' nor part of a property. Most
    // modifier reactions below start from this test.
    return Has(prfAfterProcedureHeader) && !Has(prfInProcedureHeader) && !Has(prfAfterEqualOrColon) &&
           !Has(prfProperty);
}

// Narrows the test to methods. KwVirtual and KwAbstract rely on it, so their words stay
// identifiers after a routine that is not a class member.
bool TVorPasHighlighter::AfterMemberHeader() const { return AfterProcedureHeader() && Has(prfClassMember); }

// True where a property specifier may stand. prfPropertyIdentifier says that the current word is a
// name instead, which lets a property refer to a member called Read or Index.
bool TVorPasHighlighter::AtPropertyWord() const {
    return Has(prfProperty) && !Has(prfPropertyIdentifier) && !Has(prfAfterEqualOrColon);
}

bool TVorPasHighlighter::AtDeclarationStart() const {
    // The spot after a variable declaration where "external", "export", "public" or "cvar" may
    // follow. Routine headers, names in a type section and const sections are ruled out; typed
    // constants are let in by KwPublic and KwCVar through ptsAfterTypedConst.
    return Has(prfDeclarationStart) && !Has(prfInProcedureHeader) && !Has(prfAfterProcedureHeader) &&
           !Has(prfTypeDeclName) && !Has(prfConstSection);
}

bool TVorPasHighlighter::AtClassSectionPosition() const {
    // Decides whether a word such as "private" starts a visibility section or is just a name. The
    // innermost block must be the class, one of its sections or a record, and the word must not be
    // part of a type or a method header.
    const TPasBlockType t = TopPasBlockType();
    if (t != pbtClass && t != pbtClassSection && t != pbtRecord) return false;
    if (Has(prfAfterEqualOrColon) || Has(prfAfterEqual) || Has(prfInProcedureHeader) || Has(prfTypePart))
        return false;
    // The second case covers a visibility word that comes straight after the class header, before
    // any member has been declared.
    return Has(prfDeclarationStart) || Has(prfClassHeader);
}

bool TVorPasHighlighter::MemberRule() const {
    // Directly inside a class or class section a modifier must belong to a member; in other blocks
    // there is no such condition. Callers combine this with AfterProcedureHeader().
    const TPasBlockType t = TopPasBlockType();
    return Has(prfClassMember) || (t != pbtClass && t != pbtClassSection);
}

// Accepts the word and goes back into header state. While prfInProcedureHeader stays set,
// AfterProcedureHeader() is false, so a following word is not taken for another modifier.
TPasTokenKind TVorPasHighlighter::HeaderModifier() {
    Set(prfInProcedureHeader);
    return ptkModifier;
}

void TVorPasHighlighter::SetPropertyIdentifier() {
    if (Has(prfProperty)) Set(prfPropertyIdentifier);
}

void TVorPasHighlighter::NextWordIsPlainIdentifier() {
    if (!Has(prfProperty)) return;
    // Both steps are needed: the first raises the flag, the second takes it out of oldFlags_, so
    // that a flag that was already up before this token still holds for the next word.
    Set(prfPropertyIdentifier);
    KeepPastWord(prfPropertyIdentifier);
}

// --- compound reactions ----------------------------------------------

void TVorPasHighlighter::OpenSection() {
    // Sections are siblings, not nested: a running "const" section ends on the line before the new
    // "var".
    if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
    // Read only after the close above, which uncovers the parent. With a local section on top of a
    // procedure, the new top is pbtProcedure, so the next section is again a local one.
    const TPasBlockType t = TopPasBlockType();
    OpenPasBlock(t == pbtProcedure || t == pbtAnonymousProcedure ? pbtLocalSection : pbtSection);
}

void TVorPasHighlighter::StartRoutine(bool isOperator) {
    // A routine word restarts the parser's bookkeeping: brackets and statement blocks left open by
    // incomplete code above must not swallow the new routine. The section is closed after the
    // statement blocks because it lies beneath them on the stack.
    Range().BracketNestLevel = 0;
    CloseStatementBlocks();
    if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
    const TPasBlockType t = TopPasBlockType();
    // For an operator, pbtClass itself does not count as a member position; a class section or a
    // record does.
    const bool member = isOperator ? (t == pbtClassSection || t == pbtRecord)
                                   : (t == pbtClass || t == pbtClassSection || t == pbtRecord);
    if (member)
        Set(prfClassMember);
    else if (Has(prfImplementation))
        OpenPasBlock(pbtProcedure);
}

// Shared by the words that start a class-like type. Clearing prfAfterEqual marks the type word as
// consumed, and prfAtClassKeyword tells KwHelper that "helper" may come next.
void TVorPasHighlighter::OpenClass() {
    Clr(prfAfterEqual);
    Clr(prfTypePart);
    Set(prfAtClassKeyword);
    OpenPasBlock(pbtClass);
}

// Starts a visibility section inside a class or record. prfDeclarationStart has to outlast the
// visibility word, since the next word begins a member or may be another visibility word. A
// section already open is ended on the line before, which keeps the sections side by side.
void TVorPasHighlighter::OpenClassSection() {
    Clr(prfClassMember);
    Clr(prfTypePart);
    Set(prfDeclarationStart);
    KeepPastWord(prfDeclarationStart);
    if (TopPasBlockType() == pbtClassSection) ClosePasBlockAtLastLine();
    OpenPasBlock(pbtClassSection);
}

// Unwinds from the inside out: statements, then a declaration section, then the previous unit
// section. In another order the type tests would look at the wrong top block, and the new section
// would be nested in the old one.
void TVorPasHighlighter::OpenUnitSection() {
    Range().BracketNestLevel = 0;
    CloseStatementBlocks();
    if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
    if (TopPasBlockType() == pbtUnitSection) ClosePasBlockAtLastLine();
    OpenPasBlock(pbtUnitSection);
}

// Decides whether "deprecated", "platform" and the like are hints or plain names. A hint must
// follow something already declared: a type or variable in a section, a class or record member, a
// routine, or the name of a unit.
TPasTokenKind TVorPasHighlighter::HintWord() {
    const TPasBlockType t = TopPasBlockType();
    const bool inHeader = Has(prfInProcedureHeader);
    bool afterDeclaration = false;
    // After "absolute" the word names the variable being overlaid, so ptsAbsolute keeps "x:
    // Integer absolute Platform" from showing a hint.
    if (IsSection(t) && tokenState_ != ptsAbsolute && Has(prfTypePart) && !Has(prfAfterEqualOrColon))
        afterDeclaration = true;
    else if ((t == pbtClass || t == pbtClassSection || t == pbtRecord || t == pbtRecordCase ||
              t == pbtRecordCaseSection) &&
             ((Has(prfClassMember) && !inHeader) ||
              (Has(prfTypePart) && !Has(prfClassMember) && !Has(prfAfterEqualOrColon))))
        afterDeclaration = true;
    else if ((t == pbtProcedure || t == pbtUnitSection || t == pbtProgram) && !inHeader)
        afterDeclaration = true;
    else if ((t == pbtUnit || t == pbtNone) && !inHeader && tokenState_ == ptsAfterDeclaredName)
        afterDeclaration = true;
    // These conditions overrule all the cases above: a word after '=' or ':', inside a property or
    // within brackets is a name there.
    if (!afterDeclaration || Has(prfAfterEqualOrColon) || Has(prfProperty) || Range().BracketNestLevel != 0)
        return ptkIdentifier;
    // In Delphi mode a hint on a class method returns to header state, as HeaderModifier does.
    // Records are left out by the block test.
    if (mode_ == pcmDelphi && AfterMemberHeader() && (t == pbtClass || t == pbtClassSection))
        Set(prfInProcedureHeader);
    return ptkModifier;
}

// --- words that change nothing or depend on a setting -------------------

TPasTokenKind TVorPasHighlighter::KwPlainKey() { return ptkKey; }

// Inside a property the word after an operator is an operand, so it must be read as a name even
// when it is spelled like a specifier.
TPasTokenKind TVorPasHighlighter::KwOperator() {
    SetPropertyIdentifier();
    return ptkKey;
}

// Also serves "specialize". These words stand in front of their operand, so a flag already set by
// the word before, as in "stored not Read", has to be carried over to the word after.
TPasTokenKind TVorPasHighlighter::KwNot() {
    SetPropertyIdentifier();
    KeepPastWord(prfPropertyIdentifier);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwExtended() { return extendedKeywordsMode_ ? ptkKey : ptkIdentifier; }

// The modes narrow step by step: spsmDefault marks "String" and the specific string types,
// spsmStringOnly marks just "String", and any other value marks neither.
TPasTokenKind TVorPasHighlighter::KwString() {
    return stringKeywordMode_ == spsmDefault || stringKeywordMode_ == spsmStringOnly ? ptkKey : ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwStringType() {
    return stringKeywordMode_ == spsmDefault ? ptkKey : ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwImplements() {
    return d4syntax_ && Has(prfProperty) ? ptkKey : ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwNoInline() { return ptkModifier; }

// --- statements --------------------------------------------------------

TPasTokenKind TVorPasHighlighter::KwBegin() {
    // A "begin" before any interface or implementation word means a program without a header.
    // Setting the flag here lets StartRoutine open procedure blocks from then on.
    if (!Has(prfInterface) && !Has(prfImplementation)) Set(prfImplementation);
    Range().BracketNestLevel = 0;
    // "begin" ends the declarations before it. The section must go first, or the procedure beneath
    // it would not be seen and the body would be opened as an ordinary block.
    if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
    const TPasBlockType t = TopPasBlockType();
    if (t == pbtProcedure || t == pbtAnonymousProcedure) {
        // A routine's body gets its own block type, so that KwEnd knows to close the procedure
        // together with the body.
        OpenPasBlock(pbtProcBeginEnd, true);
    } else {
        const bool force = t == pbtBeginEnd || t == pbtProcBeginEnd || t == pbtUnitSection || t == pbtProgram ||
                           t == pbtUnit || t == pbtTry || t == pbtExcept || t == pbtAsm || t == pbtCase ||
                           IsIfThenGroup(t) || t == pbtCaseElse || t == pbtPackage;
        OpenPasBlock(pbtBeginEnd, force);
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwEnd() {
    // An asm label ("@end", "@@end"), also at the very start of a line.
    if (run_ >= 1 && line_[run_ - 1] == '@') return ptkKey;
    // "end" leaves assembler and member state whatever block is open, and the bracket level is
    // reset so that an unclosed bracket above cannot disturb what follows.
    Clr(prfAsm);
    Clr(prfClassMember);
    Range().BracketNestLevel = 0;
    const int32_t savedLen = wordLen_;
    // The blocks closed here ended before this word and have no closing word of their own, so
    // their nodes get length 0. The real length is put back afterwards, because "end" itself
    // closes the next block.
    wordLen_ = 0;
    while (IsIfThenGroup(TopPasBlockType())) ClosePasBlock(true);
    while (TopPasBlockType() == pbtRecordCaseSection) ClosePasBlock();
    wordLen_ = savedLen;

    // After a nested type has ended, the enclosing declaration is still past its type. prfTypePart
    // lets HintWord accept "end deprecated;" there. The two variant blocks of a record get this
    // flag but not prfTypeDeclName.
    auto setTypePart = [this] {
        const TPasBlockType n = TopPasBlockType();
        if (IsSection(n) || n == pbtClass || n == pbtClassSection || n == pbtRecord || n == pbtRecordCase ||
            n == pbtRecordCaseSection)
            Set(prfTypePart);
        if (IsSection(n) || n == pbtClass || n == pbtClassSection || n == pbtRecord) Set(prfTypeDeclName);
    };

    TPasBlockType t = TopPasBlockType();
    switch (t) {
        case pbtBeginEnd:
            ClosePasBlock();
            // The main block of a program ends the program too, as there is no second "end" for
            // it.
            if (TopPasBlockType() == pbtProgram) ClosePasBlock();
            wordLen_ = 0;
            // A loop or else branch whose single statement was this begin-end is finished as well.
            // For "if a then for ... do begin ... end else" the for block is closed, and the loop
            // then stops at pbtIfThen, which must stay open for KwElse to find.
            while (true) {
                const TPasBlockType n = TopPasBlockType();
                if (n != pbtForDo && n != pbtWhileDo && n != pbtWithDo && n != pbtIfElse) break;
                ClosePasBlock(true);
            }
            wordLen_ = savedLen;
            break;
        case pbtProcBeginEnd:
        case pbtAsm:
            ClosePasBlock();
            // One "end" finishes both the body and its routine. An asm block inside other
            // statements has no procedure directly beneath it and closes alone.
            if (TopPasBlockType() == pbtProcedure || TopPasBlockType() == pbtAnonymousProcedure) ClosePasBlock();
            break;
        case pbtUnit:
        case pbtTry:
        case pbtPackage:
            ClosePasBlock();
            break;
        case pbtExcept:
            ClosePasBlock();
            // KwExcept opens its block inside the try block, so a single "end" has to close two
            // levels.
            if (TopPasBlockType() == pbtTry) ClosePasBlock();
            break;
        case pbtCase:
            ClosePasBlock();
            Clr(prfCaseLabel);
            break;
        // The else part lies inside its case block, so both are closed. Clearing prfCaseLabel
        // stops label marking after the statement.
        case pbtCaseElse:
            ClosePasBlock();
            if (TopPasBlockType() == pbtCase) ClosePasBlock();
            Clr(prfCaseLabel);
            break;
        case pbtUnitSection:
            // The last section ends on the line before; the "end" of this line belongs to the
            // unit.
            ClosePasBlockAtLastLine();
            if (TopPasBlockType() == pbtUnit) ClosePasBlock();
            break;
        // The variant part of a record has no "end" of its own: the one "end" closes every nested
        // variant block and then the record that holds them.
        case pbtRecordCase: {
            while (TopPasBlockType() == pbtRecordCase || TopPasBlockType() == pbtRecordCaseSection) ClosePasBlock();
            Clr(prfCaseLabel);
            if (TopPasBlockType() == pbtRecord) ClosePasBlock();
            const TPasBlockType n = TopPasBlockType();
            if (IsSection(n) || n == pbtClass || n == pbtClassSection || n == pbtRecord || n == pbtRecordCase ||
                n == pbtRecordCaseSection)
                Set(prfTypePart);
            break;
        }
        case pbtRecord:
            ClosePasBlock();
            setTypePart();
            break;
        // An "end" with only the procedure open has no body to close, so the routine stays open
        // and waits for its "begin".
        case pbtProcedure:
            break;
        default:
            // The word closes the class or record around the section, not the section itself,
            // which ends on the line before. The type is read again because closing changed the
            // top block: a section may lie in a class or in a record.
            if (t == pbtClassSection) {
                ClosePasBlockAtLastLine();
                t = TopPasBlockType();
            }
            if (t == pbtClass) {
                ClosePasBlock();
                // Outside the protocol, "required", "optional" and "name" must be ordinary words
                // again.
                Clr(prfObjcProtocol);
            } else {
                while (TopPasBlockType() == pbtRecordCase || TopPasBlockType() == pbtRecordCaseSection)
                    ClosePasBlock();
                if (TopPasBlockType() == pbtRecord) ClosePasBlock();
            }
            setTypePart();
            break;
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwAsm() {
    Set(prfAsm);
    Mark(tmAsmStart);
    // With the section gone, the asm block lies directly on the procedure. KwEnd depends on this
    // to close a pure assembler routine together with its asm block.
    if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
    OpenPasBlock(pbtAsm);
    return ptkKey;
}

// Opens the block at "if" already; KwThen closes and reopens it, so the block of the branch begins
// at "then" when the two words are on different lines.
TPasTokenKind TVorPasHighlighter::KwIf() {
    const TPasBlockType t = TopPasBlockType();
    OpenPasBlock(pbtIfThen, t == pbtCase || IsIfThenGroup(t));
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwThen() {
    if (TopPasBlockType() == pbtIfThen) ClosePasBlock();
    const TPasBlockType t = TopPasBlockType();
    OpenPasBlock(pbtIfThen, t == pbtCase || IsIfThenGroup(t));
    return ptkKey;
}

// Finds the "if" this word belongs to by first ending finished loops and else branches. In "if a
// then if b then x else y else z" the first "else" turns b's block into pbtIfElse; the second
// closes that block, finds a's pbtIfThen and replaces it.
TPasTokenKind TVorPasHighlighter::KwElse() {
    while (true) {
        const TPasBlockType t = TopPasBlockType();
        if (t != pbtForDo && t != pbtWhileDo && t != pbtWithDo && t != pbtIfElse) break;
        ClosePasBlockAtLastLine();
    }
    const TPasBlockType t = TopPasBlockType();
    if (t == pbtIfThen) {
        ClosePasBlock();
        OpenPasBlock(pbtIfElse);
    } else if (t == pbtCase) {
        // With no open "if" left, the word is the default branch of a case statement and is drawn
        // like a label. The new block lies inside the case block, which stays open.
        Mark(tmCaseLabel);
        OpenPasBlock(pbtCaseElse, true);
    }
    return ptkKey;
}

// Unlike "else", this word cannot belong to an "if", so pending if blocks are closed without
// looking for a partner before the case is checked.
TPasTokenKind TVorPasHighlighter::KwOtherwise() {
    while (IsIfThenGroup(TopPasBlockType())) ClosePasBlockAtLastLine();
    if (TopPasBlockType() == pbtCase) {
        OpenPasBlock(pbtCaseElse, true);
        Mark(tmCaseLabel);
    }
    return ptkKey;
}

// The same move as in KwThen: the loop or with block opened by its first word is replaced by one
// of the same type that starts at "do".
TPasTokenKind TVorPasHighlighter::KwDo() {
    const TPasBlockType t = TopPasBlockType();
    if (t == pbtForDo || t == pbtWhileDo || t == pbtWithDo) {
        ClosePasBlock();
        OpenPasBlock(t);
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwFor() {
    if (IsStatementBlock(TopPasBlockType())) {
        OpenPasBlock(pbtForDo);
    } else if (oldFlags_.Contains(prfHelperFor)) {
        // In "class helper for TName" KwHelper has raised this flag. It is looked up in oldFlags_,
        // the state from before this word, and must be kept so that the type name after "for"
        // still sees it.
        Set(prfHelperFor);
        KeepPastWord(prfHelperFor);
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwWhile() {
    OpenPasBlock(pbtWhileDo);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwWith() {
    OpenPasBlock(pbtWithDo);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwRepeat() {
    OpenPasBlock(pbtRepeat);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwUntil() {
    while (IsIfThenGroup(TopPasBlockType())) ClosePasBlock(true);
    // Unfinished inner blocks are dropped first so that the repeat block comes to the top. The
    // test that follows is needed for a stray "until", where no repeat block may be there to
    // close.
    CloseBlocksDownTo(pbtRepeat);
    if (TopPasBlockType() == pbtRepeat) ClosePasBlock();
    return ptkKey;
}

namespace {
// Blocks in which a statement can begin. Both "try" and the case statement use this test; a record
// is not among them, which is how KwCase tells the variant part of a record from a statement.
bool IsTryContext(TPasBlockType t) {
    return t == pbtBeginEnd || t == pbtProcBeginEnd || t == pbtUnitSection || t == pbtTry || t == pbtExcept ||
           t == pbtRepeat || t == pbtCase || (t >= pbtIfThen && t <= pbtIfElse) || t == pbtCaseElse;
}
}  // namespace

TPasTokenKind TVorPasHighlighter::KwTry() {
    if (IsTryContext(TopPasBlockType())) OpenPasBlock(pbtTry);
    return ptkKey;
}

// Serves "finally" too. The new block is opened inside the try block and not in its place, and
// KwEnd closes the pair.
TPasTokenKind TVorPasHighlighter::KwExcept() {
    while (IsIfThenGroup(TopPasBlockType())) ClosePasBlock(true);
    CloseBlocksDownTo(pbtTry);
    if (TopPasBlockType() == pbtTry) OpenPasBlock(pbtExcept);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwCase() {
    const TPasBlockType t = TopPasBlockType();
    if (IsTryContext(t))
        OpenPasBlock(pbtCase, true);
    else if (t == pbtRecord || t == pbtRecordCaseSection)
        OpenPasBlock(pbtRecordCase, true);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwOf() {
    const TPasBlockType t = TopPasBlockType();
    // A type follows in "array of" or "set of", so it is treated like one after a colon. In a
    // routine header the flag stays off, which also keeps the "object" of "procedure of object"
    // from opening a class.
    if (!Has(prfInProcedureHeader)) Set(prfAfterEqualOrColon);
    // "class of T" names a class reference and has no body. prfTypePart marks the type as given,
    // and prfClassOf records the form for the rest of the scanner.
    if (Has(prfClassHeader) && t == pbtClass && Range().BracketNestLevel == 0) {
        Set(prfTypePart);
        Set(prfClassOf);
    } else if (t == pbtCase || t == pbtRecordCase) {
        // The block now starts at "of", and labels are expected from here on.
        ClosePasBlock();
        OpenPasBlock(t, true);
        Set(prfCaseLabel);
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwNil() {
    Set(prfValueEnd);
    return ptkKey;
}

// --- declarations ------------------------------------------------------

TPasTokenKind TVorPasHighlighter::KwProgram() {
    Clr(prfInterface);
    Set(prfImplementation);
    if (TopPasBlockType() == pbtNone) OpenPasBlock(pbtProgram);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwUnit() {
    if (TopPasBlockType() == pbtNone) OpenPasBlock(pbtUnit);
    // Lets the name after "unit" be recognised as declared, which HintWord needs for a form such
    // as "unit Foo deprecated;".
    nextTokenState_ = ptsDeclaredName;
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwPackage() {
    // "package" is a keyword only before any block is open; KwContains in turn accepts its words
    // only directly inside the package block.
    if (TopPasBlockType() != pbtNone) return ptkIdentifier;
    OpenPasBlock(pbtPackage);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwContains() { return TopPasBlockType() == pbtPackage ? ptkKey : ptkIdentifier; }

TPasTokenKind TVorPasHighlighter::KwUses() {
    const TPasBlockType t = TopPasBlockType();
    if (t == pbtUnitSection || t == pbtProgram || t == pbtUnit || t == pbtNone) OpenPasBlock(pbtUses);
    return ptkKey;
}

// Tells an interface type, which follows '=', from the interface part of a unit. The second
// meaning is taken once: after prfInterface or prfImplementation is set the word opens nothing
// more.
TPasTokenKind TVorPasHighlighter::KwInterface() {
    if (Has(prfAfterEqual) && Range().BracketNestLevel == 0) {
        OpenClass();
    } else if (Has(prfAfterEqualOrColon) || Has(prfInterface) || Has(prfImplementation)) {
        // a type name in a declaration, or a second interface word
    } else {
        CloseStatementBlocks();
        if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
        if (TopPasBlockType() == pbtUnitSection) ClosePasBlockAtLastLine();
        OpenPasBlock(pbtUnitSection);
        Set(prfInterface);
    }
    return ptkKey;
}

// Also handles "initialization" and "finalization". Each opens its own unit section beside the
// previous one, and the flags stay in implementation state.
TPasTokenKind TVorPasHighlighter::KwImplementation() {
    OpenUnitSection();
    Clr(prfInterface);
    Set(prfImplementation);
    return ptkKey;
}

namespace {
// Blocks in which a declaration section may begin. Classes and records are absent, so "var" or
// "const" among their members opens no section block.
bool IsSectionContext(TPasBlockType t) {
    return t == pbtProcedure || t == pbtAnonymousProcedure || t == pbtNone || t == pbtSection ||
           t == pbtLocalSection || t == pbtUnitSection || t == pbtProgram || t == pbtUnit;
}
}  // namespace

TPasTokenKind TVorPasHighlighter::KwLabel() {
    if (IsSectionContext(TopPasBlockType())) OpenSection();
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwVar() {
    // Inside parentheses the word introduces a parameter, so it opens no section.
    if (Range().BracketNestLevel == 0 && IsSectionContext(TopPasBlockType())) OpenSection();
    Set(prfDeclarationStart);
    KeepPastWord(prfDeclarationStart);
    // Guards the name that follows: KwExternal, KwExport, KwPublic and KwCVar refuse their word in
    // this state, so a variable may be called External.
    nextTokenState_ = ptsExternalName;
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwConst() {
    const bool level0 = Range().BracketNestLevel == 0;
    KwVar();
    // A const parameter is no const section.
    if (level0) Set(prfConstSection);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwType() {
    const TPasBlockType t = TopPasBlockType();
    const bool context = t == pbtProcedure || t == pbtAnonymousProcedure || t == pbtNone ||
                         (t >= pbtSection && t <= pbtRecord);
    if (Range().BracketNestLevel == 0 && context) {
        // After '=' or ':' the word is part of a type, as in "T = type Integer". The flag is kept
        // so that the type is still expected, and ptsTypeKeyword lets KwHelper accept "type
        // helper".
        if (Has(prfAfterEqualOrColon)) {
            KeepPastWord(prfAfterEqualOrColon);
            if (TypeHelpers()) nextTokenState_ = ptsTypeKeyword;
        } else {
            if (IsSection(TopPasBlockType())) ClosePasBlockAtLastLine();
            const TPasBlockType n = TopPasBlockType();
            // A type section nested in a class or record gets no block of its own; only the
            // declaration flags below are set for it.
            if (n != pbtClass && n != pbtClassSection && n != pbtRecord)
                OpenPasBlock(n == pbtProcedure || n == pbtAnonymousProcedure ? pbtLocalSection : pbtSection);
            Set(prfDeclarationStart);
            KeepPastWord(prfDeclarationStart);
            Set(prfTypeDeclName);
            nextTokenState_ = ptsExternalName;
        }
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwResourcestring() {
    if (TopPasBlockType() == pbtSection) ClosePasBlockAtLastLine();
    OpenPasBlock(pbtSection);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwProcedure() {
    // The length doubles as the word's identity for the look-ahead: 9 for "procedure", 8 for
    // "function".
    const int32_t len = wordLen_;
    if (IsStatementBlock(TopPasBlockType()) && IsAnonymousProcedureStart(len)) {
        // An anonymous routine is part of the statement around it, so the open statement blocks
        // are kept. In the next branch StartRoutine closes them.
        OpenPasBlock(pbtAnonymousProcedure);
    } else if (!Has(prfAfterEqualOrColon)) {
        StartRoutine(false);
        nextTokenState_ = ptsDeclaredName;
    }
    // Set for a procedural type too: its parameter list is read like that of a declared routine
    // although no routine was started.
    Set(prfInProcedureHeader);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwConstructor() {
    if (!Has(prfAfterEqualOrColon)) {
        StartRoutine(false);
        Set(prfInProcedureHeader);
        nextTokenState_ = ptsDeclaredName;
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwOperatorWord() {
    if (!Has(prfAfterEqualOrColon)) StartRoutine(true);
    Set(prfInProcedureHeader);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwProperty() {
    Set(prfProperty);
    // The word after "property" is its name, even when it is spelled "Read" or "Default".
    Set(prfPropertyIdentifier);
    const TPasBlockType t = TopPasBlockType();
    // Marks a member here because a property does not go through StartRoutine, which does this for
    // methods.
    if (t == pbtClass || t == pbtClassSection || t == pbtRecord) Set(prfClassMember);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwClass() {
    // Serves "dispinterface" too. The test for '=' separates a type from "class function" or
    // "class var", where the word is only a prefix and opens no block.
    if (Has(prfAfterEqual) && Range().BracketNestLevel == 0) OpenClass();
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwObject() {
    if (Has(prfAfterEqualOrColon) && !Has(prfInProcedureHeader) && Range().BracketNestLevel == 0) OpenClass();
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwCppClass() {
    if (Has(prfAfterEqualOrColon) && Range().BracketNestLevel == 0) {
        Set(prfAtClassKeyword);
        OpenPasBlock(pbtClass);
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwObjcClass() {
    // Objective-C words count in the MacPas mode, or as long as no mode directive has been met;
    // otherwise they are free for use as names.
    if (!ObjcAllowed()) return ptkIdentifier;
    return KwCppClass();
}

TPasTokenKind TVorPasHighlighter::KwObjcCategory() {
    if (!ObjcAllowed()) return ptkIdentifier;
    if (Has(prfAfterEqualOrColon) && Range().BracketNestLevel == 0) OpenClass();
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwObjcProtocol() {
    if (!ObjcAllowed()) return ptkIdentifier;
    if (Has(prfAfterEqualOrColon) && Range().BracketNestLevel == 0) {
        Clr(prfAfterEqual);
        Clr(prfTypePart);
        Set(prfAtClassKeyword);
        // Unlocks the words that exist only in such a type: "required", "optional" and "name".
        Set(prfObjcProtocol);
        OpenPasBlock(pbtClass);
    }
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwRecord() {
    OpenPasBlock(pbtRecord);
    // The record keyword completes the type after '=' or ':', and the next word starts a field, so
    // the flags move from expecting a type to expecting a declaration.
    Clr(prfAfterEqualOrColon);
    Clr(prfAfterEqual);
    Clr(prfTypePart);
    Set(prfDeclarationStart);
    KeepPastWord(prfDeclarationStart);
    // Makes "record helper" work: KwHelper takes the same path as after "class" and opens no
    // second block.
    if (mode_ == pcmDelphi) Set(prfAtClassKeyword);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwPacked() {
    if (Has(prfAfterEqualOrColon) && !Has(prfProperty) && Range().BracketNestLevel == 0)
        KeepPastWord(prfAfterEqualOrColon);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwHelper() {
    const bool afterClass = Has(prfAtClassKeyword) && Range().BracketNestLevel == 0;
    const bool typeHelper = tokenState_ == ptsTypeKeyword && TypeHelpers();
    if (!afterClass && !typeHelper) return ptkIdentifier;
    Clr(prfAfterEqual);
    Clr(prfTypePart);
    Set(prfHelperFor);
    // After "class" or "record" the block is already open. In "type helper" the word "type" opened
    // none, so the class block starts here.
    if (!afterClass) OpenPasBlock(pbtClass);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwGeneric() {
    Set(prfTypeDeclName);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwVisibility() {
    if (!AtClassSectionPosition()) return ptkIdentifier;
    OpenClassSection();
    return ptkKey;
}

// Only a prefix: it opens no section itself but keeps prfDeclarationStart alive, so that the
// "private" or "protected" found by the look-ahead passes AtClassSectionPosition() and opens it.
TPasTokenKind TVorPasHighlighter::KwStrict() {
    if (!AtClassSectionPosition() || !IsStrictVisibility()) return ptkIdentifier;
    Set(prfDeclarationStart);
    KeepPastWord(prfDeclarationStart);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwAutomated() { return AtClassSectionPosition() ? ptkKey : ptkIdentifier; }

TPasTokenKind TVorPasHighlighter::KwRequired() {
    const TPasBlockType t = TopPasBlockType();
    // "required" and "optional" divide the members of an Objective-C protocol; everywhere else
    // they are names.
    if (!Has(prfObjcProtocol) || Range().BracketNestLevel != 0 || (t != pbtClass && t != pbtClassSection))
        return ptkIdentifier;
    Clr(prfClassMember);
    Clr(prfTypePart);
    OpenPasBlock(pbtClassSection);
    return ptkKey;
}

// --- property words ----------------------------------------------------

TPasTokenKind TVorPasHighlighter::KwPropertyWord() {
    if (Range().BracketNestLevel != 0 || !AtPropertyWord()) return ptkIdentifier;
    Clr(prfTypePart);
    // The word after a specifier is a member name: in "read Read" the first word is the keyword
    // and the second stays an identifier.
    Set(prfPropertyIdentifier);
    return ptkKey;
}

// Two meanings: inside a property it is a specifier, with a value to follow; after a finished
// class or record member, as in "property Items[...]; default;", it is a modifier.
TPasTokenKind TVorPasHighlighter::KwDefault() {
    if (Range().BracketNestLevel != 0 || Has(prfPropertyIdentifier) || Has(prfAfterEqualOrColon) ||
        Has(prfInProcedureHeader))
        return ptkIdentifier;
    if (Has(prfProperty)) {
        Clr(prfTypePart);
        Set(prfPropertyIdentifier);
        return ptkKey;
    }
    const TPasBlockType t = TopPasBlockType();
    if ((t == pbtClass || t == pbtClassSection || t == pbtRecord) && Has(prfClassMember)) return ptkModifier;
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwNodefault() { return Has(prfProperty) ? ptkModifier : ptkIdentifier; }

TPasTokenKind TVorPasHighlighter::KwReadonly() {
    if (Range().BracketNestLevel != 0 || !AtPropertyWord()) return ptkIdentifier;
    KeepPastWord(prfPropertyIdentifier);
    return ptkKey;
}

TPasTokenKind TVorPasHighlighter::KwWriteonly() { return Has(prfProperty) ? ptkKey : ptkIdentifier; }

TPasTokenKind TVorPasHighlighter::KwDispid() {
    // Accepted in two places, within a property and after a method header. Each needs its own
    // follow-up state, the plain-identifier flag or the header flag.
    if (Range().BracketNestLevel != 0 || Has(prfPropertyIdentifier) || Has(prfAfterEqualOrColon) ||
        Has(prfInProcedureHeader))
        return ptkIdentifier;
    const bool inProperty = Has(prfProperty);
    const bool afterHeader = Has(prfAfterProcedureHeader) && !inProperty && IsDeclarationBlock(TopPasBlockType());
    if (!inProperty && !afterHeader) return ptkIdentifier;
    if (Has(prfAfterProcedureHeader)) Set(prfInProcedureHeader);
    if (inProperty) {
        Clr(prfTypePart);
        Set(prfPropertyIdentifier);
    }
    return ptkKey;
}

// --- procedure and declaration modifiers ------------------------------

TPasTokenKind TVorPasHighlighter::KwCallConv() {
    // Calling conventions are also accepted one bracket level deep; at level 2 the word is an
    // identifier. KwFar handles words that are refused inside any bracket.
    if (Range().BracketNestLevel < 2 && AfterProcedureHeader() && IsDeclarationBlock(TopPasBlockType()))
        return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwVarArgs() {
    if (Range().BracketNestLevel < 2 && AfterProcedureHeader() && IsDeclarationBlock(TopPasBlockType())) {
        Set(prfInProcedureHeader);
        return ptkKey;
    }
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwFar() {
    if (Range().BracketNestLevel == 0 && AfterProcedureHeader() && IsDeclarationBlock(TopPasBlockType()))
        return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwInline() {
    // Stricter than KwCallConv: declaration sections are excluded, and inside a class the routine
    // must be a member.
    if (Range().BracketNestLevel < 2 && AfterProcedureHeader() && IsDeclarationBlockNoSection(TopPasBlockType()) &&
        MemberRule())
        return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwOverload() {
    if (!d4syntax_) return ptkIdentifier;
    return KwInline();
}

TPasTokenKind TVorPasHighlighter::KwAssembler() {
    if (Range().BracketNestLevel == 0 && AfterProcedureHeader() && IsDeclarationBlockNoSection(TopPasBlockType()) &&
        MemberRule())
        return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwWeakExternal() {
    if (Range().BracketNestLevel == 0 && AfterProcedureHeader() && IsDeclarationBlockNoSection(TopPasBlockType()) &&
        MemberRule()) {
        // The implementation is elsewhere, so no body will follow. The block StartRoutine opened
        // must be closed here, or the next routine would be nested in this one.
        if (TopPasBlockType() == pbtProcedure) ClosePasBlock(true);
        return ptkModifier;
    }
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwAlias() {
    if (AfterProcedureHeader() && IsDeclarationBlockNoSection(TopPasBlockType()) && MemberRule())
        return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwForward() {
    const TPasBlockType t = TopPasBlockType();
    if (Range().BracketNestLevel == 0 && AfterProcedureHeader() &&
        (t == pbtProcedure || t == pbtRecord || t == pbtNone || t == pbtUnitSection || t == pbtProgram)) {
        // After "procedure A; forward;" the block of A is closed at once, because there is no
        // "end" that would do it.
        if (t == pbtProcedure) ClosePasBlock(true);
        return ptkModifier;
    }
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwExternal() {
    const TPasBlockType t = TopPasBlockType();
    // In this state the word is itself a declared or external name and not the modifier.
    if (Range().BracketNestLevel != 0 || tokenState_ == ptsExternalName) return ptkIdentifier;
    if (!((AfterProcedureHeader() && IsDeclarationBlock(t)) || (AtDeclarationStart() && IsSection(t))))
        return ptkIdentifier;
    // The next word may be "name", which KwName accepts only in this state.
    nextTokenState_ = ptsExternalName;
    if (t == pbtProcedure) ClosePasBlock(true);
    return ptkModifier;
}

// Unlike "external", this leaves the procedure block open, since an exported routine still has its
// body.
TPasTokenKind TVorPasHighlighter::KwExport() {
    const TPasBlockType t = TopPasBlockType();
    if (Range().BracketNestLevel >= 2 || tokenState_ == ptsExternalName) return ptkIdentifier;
    if (!((AfterProcedureHeader() && IsDeclarationBlock(t)) || (AtDeclarationStart() && IsSection(t))))
        return ptkIdentifier;
    nextTokenState_ = ptsExternalName;
    return ptkModifier;
}

TPasTokenKind TVorPasHighlighter::KwPublic() {
    // The visibility meaning is tried first. If the position does not fit, the word may still be
    // the linkage modifier after a routine, a variable, a typed constant or "cvar".
    if (AtClassSectionPosition()) {
        OpenClassSection();
        return ptkKey;
    }
    if (Range().BracketNestLevel != 0) return ptkIdentifier;
    const TPasBlockType t = TopPasBlockType();
    bool ok = tokenState_ == ptsCVar || tokenState_ == ptsAfterTypedConst;
    if (!ok && tokenState_ != ptsExternalName) {
        ok = (AfterProcedureHeader() && (t == pbtProcedure || IsSection(t) || t == pbtUnitSection ||
                                         t == pbtProgram || t == pbtNone)) ||
             (AtDeclarationStart() && IsSection(t));
    }
    if (!ok) return ptkIdentifier;
    nextTokenState_ = ptsExternalName;
    return ptkModifier;
}

TPasTokenKind TVorPasHighlighter::KwName() {
    const int32_t level = Range().BracketNestLevel;
    // The external name of an Objective-C protocol, given right in its header. Raising
    // prfAtClassKeyword again keeps the header state going past this word.
    if (Has(prfObjcProtocol) && Has(prfClassHeader) && !Has(prfInProcedureHeader) && ObjcAllowed() && level == 0 &&
        TopPasBlockType() == pbtClass) {
        Set(prfAtClassKeyword);
        return ptkModifier;
    }
    // The state is the same after "external" and after "var"; prfDeclarationStart tells them
    // apart. In "var name" it is set and the word is the variable, while in "external name" it
    // must be clear.
    if (tokenState_ == ptsExternalName && level == 0 && !Has(prfDeclarationStart) && !Has(prfAfterEqualOrColon) &&
        !Has(prfAfterEqual)) {
        nextTokenState_ = ptsExternalName;
        return ptkModifier;
    }
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwCVar() {
    if (Range().BracketNestLevel != 0 || !IsSection(TopPasBlockType())) return ptkIdentifier;
    const bool ok = tokenState_ == ptsAfterTypedConst ||
                    (tokenState_ != ptsExternalName && tokenState_ != ptsCVar && AtDeclarationStart());
    if (!ok) return ptkIdentifier;
    // Lets a following "public" count as a modifier through KwPublic, and keeps a repeated "cvar"
    // from being accepted.
    nextTokenState_ = ptsCVar;
    return ptkModifier;
}

TPasTokenKind TVorPasHighlighter::KwAbsolute() {
    // The variable's type must already be given, and no other modifier state may be active. The
    // state set below protects the name that follows from HintWord.
    if (IsSection(TopPasBlockType()) && Has(prfTypePart) && !Has(prfAfterEqualOrColon) && !Has(prfProperty) &&
        Range().BracketNestLevel == 0 && tokenState_ == ptsNone) {
        nextTokenState_ = ptsAbsolute;
        return ptkModifier;
    }
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwVirtual() {
    const TPasBlockType t = TopPasBlockType();
    // Class methods only: a record is not in the block test, so "virtual" or "override" is an
    // identifier there.
    if (Range().BracketNestLevel == 0 && AfterMemberHeader() && (t == pbtClass || t == pbtClassSection))
        return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwReintroduce() {
    if (!d4syntax_) return ptkIdentifier;
    return KwVirtual();
}

TPasTokenKind TVorPasHighlighter::KwAbstract() {
    const TPasBlockType t = TopPasBlockType();
    if (Range().BracketNestLevel != 0 || (t != pbtClass && t != pbtClassSection)) return ptkIdentifier;
    // In the header, as in "class abstract", the word describes the class, and prfAtClassKeyword
    // is renewed so that the header can go on. Further down it is a modifier of a method.
    if (Has(prfClassHeader) && t == pbtClass) {
        Set(prfAtClassKeyword);
        return ptkModifier;
    }
    if (AfterMemberHeader()) return HeaderModifier();
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwSealed() {
    if (Has(prfClassHeader) && Range().BracketNestLevel == 0 && TopPasBlockType() == pbtClass) {
        Set(prfAtClassKeyword);
        return ptkModifier;
    }
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwStatic() {
    const TPasBlockType t = TopPasBlockType();
    // Follows a class method or a class field; prfAfterClassField covers the field, for which
    // prfClassMember need not be set.
    if (Range().BracketNestLevel == 0 && (t == pbtClass || t == pbtClassSection) && !Has(prfProperty) &&
        !Has(prfAfterEqualOrColon) && !Has(prfInProcedureHeader) &&
        (Has(prfClassMember) || Has(prfAfterClassField)))
        return ptkModifier;
    return ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwEnumerator() {
    return TopPasBlockType() == pbtClassSection ? ptkModifier : ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwConstref() {
    // Level 1 is the parameter list itself, so deeper brackets do not count.
    return Has(prfInProcedureHeader) && Range().BracketNestLevel == 1 ? ptkKey : ptkIdentifier;
}

TPasTokenKind TVorPasHighlighter::KwHint() { return HintWord(); }

// --- look-aheads -------------------------------------------------------

bool TVorPasHighlighter::IsAnonymousProcedureStart(int32_t wordLen) {
    std::string_view text;
    int32_t pos = 0;
    int32_t len = 0;
    // Looks at the rest of this line only. With nothing behind the word the answer is false and
    // KwProcedure goes on to its other cases.
    if (!FindNextToken(wordLen, 0, text, pos, len)) return false;
    const bool isFunction = wordLen == 8;
    const char c = text[static_cast<size_t>(pos)];
    if (c == '(' || c == ';') return true;
    // A colon directly after the word gives a result type, which a function has and a procedure
    // has not.
    if (c == ':') return isFunction;
    const std::string_view tok = text.substr(static_cast<size_t>(pos), static_cast<size_t>(len));
    auto is = [tok](std::string_view w) { return MatchesLowerWord(tok, w); };
    switch (c | 0x20) {
        case 'a': return is("asm");
        case 'b': return is("begin");
        case 'c': return is("const") || is("cdecl");
        case 'i': return is("inline") || is("interrupt");
        case 'l': return is("label");
        case 'n': return is("none");
        case 'p': return is("pascal");
        case 'r': return is("register");
        case 's': return is("safecall") || is("stdcall");
        case 't': return is("type");
        case 'v': return is("var");
        default: return true;
    }
}

bool TVorPasHighlighter::IsStrictVisibility() {
    std::string_view text;
    int32_t pos = 0;
    int32_t len = 0;
    // From the end of the word: a search inside it would find its own tail.
    if (!FindNextToken(wordLen_, 1000, text, pos, len)) return false;
    const std::string_view tok = text.substr(static_cast<size_t>(pos), static_cast<size_t>(len));
    // The words passed in must be lower case, because only the scanned token is folded. Comparing
    // sizes first keeps longer names such as "PrivateData" from matching.
    auto is = [tok](std::string_view w) {
        if (tok.size() != w.size()) return false;
        for (size_t i = 0; i < w.size(); ++i)
            if ((tok[i] | 0x20) != w[i]) return false;
        return true;
    };
    return is("private") || is("protected");
}

}  // namespace vor
