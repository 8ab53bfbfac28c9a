#pragma once
// The enumerations of the Pascal highlighter: token kinds, the scanner's
// range flags and token states, compiler modes, string settings and the
// fold block types.

#include <cstddef>
#include <cstdint>

#include "base/flag_set.h"

namespace vor {

enum TPasTokenKind : uint8_t {
    ptkAsm,
    ptkComment,
    ptkIdentifier,
    ptkKey,
    ptkModifier,
    ptkNull,
    ptkNumber,
    ptkSpace,
    ptkString,
    ptkSymbol,
    ptkDirective,
    ptkIdeDirective,
    ptkUnknown,
};
inline constexpr size_t PasTokenKindCount = ptkUnknown + 1;

// One bit each; the set survives the line end in the range object.
enum TPasRangeFlag : uint8_t {
    prfDoubleQuoteString,
    prfAnsiComment,
    prfBraceComment,
    prfSlashComment,
    prfIdeDirective,
    prfDirective,
    prfAsm,
    prfProperty,
    prfPropertyIdentifier,
    prfInterface,
    prfImplementation,
    prfModeDirective,
    prfDeclarationStart,
    prfAfterEqualOrColon,
    prfAfterEqual,
    prfAtClassKeyword,
    prfObjcProtocol,
    prfClassHeader,
    prfHelperFor,
    prfAfterValue,
    prfValueEnd,
    prfCaseLabel,
    prfInProcedureHeader,
    prfAfterProcedureHeader,
    prfClassMember,
    prfAfterClassField,
    prfTypePart,
    prfTypeDeclName,
    prfConstSection,
    prfTypedConst,
    prfClassOf,
};
using TPasRangeFlags = TFlagSet<TPasRangeFlag>;

// The state a token prepares for the next significant token.
enum TPasTokenState : uint8_t {
    ptsNone,
    ptsDeclaredName,
    ptsAfterDeclaredName,
    ptsTypeKeyword,
    ptsAbsolute,
    ptsExternalName,
    ptsCVar,
    ptsAfterTypedConst,
};

enum TPascalCompilerMode : uint8_t {
    pcmObjFPC,
    pcmDelphi,
    pcmFPC,
    pcmTP,
    pcmGPC,
    pcmMacPas,
};

// Which string type names are reserved words.
enum TVorPasStringMode : uint8_t {
    spsmDefault,
    spsmStringOnly,
    spsmNone,
};

enum TVorPasMultilineStringMode : uint8_t {
    spmsmDoubleQuote,
};
using TVorPasMultilineStringModes = TFlagSet<TVorPasMultilineStringMode>;

// Fold block types. 0..31 are configurable; 34 configurations exist. A block
// of a type that does not fold is pushed as type + PasBlockDisabledOffset.
enum TPasBlockType : uint8_t {
    pbtBeginEnd,
    pbtProcBeginEnd,
    pbtNestedComment,
    pbtProcedure,
    pbtUses,
    pbtSection,
    pbtLocalSection,
    pbtClass,
    pbtClassSection,
    pbtUnitSection,
    pbtProgram,
    pbtUnit,
    pbtRecord,
    pbtTry,
    pbtExcept,
    pbtRepeat,
    pbtAsm,
    pbtCase,
    pbtIfDef,
    pbtRegion,
    pbtAnsiComment,
    pbtBraceComment,
    pbtSlashComment,
    pbtIfThen,
    pbtForDo,
    pbtWhileDo,
    pbtWithDo,
    pbtIfElse,
    pbtRecordCase,
    pbtRecordCaseSection,
    pbtAnonymousProcedure,
    pbtCaseElse,
    pbtPackage,
    pbtNone,
};

inline constexpr int32_t PasConfigurableBlockCount = 32;
inline constexpr int32_t PasBlockTypeCount = 34;
inline constexpr int32_t PasBlockDisabledOffset = 34;

// Fold groups of the Pascal highlighter.
inline constexpr int32_t PasFoldGroupCode = 1;
inline constexpr int32_t PasFoldGroupRegion = 2;
inline constexpr int32_t PasFoldGroupIfDef = 3;

// Action bits the Pascal highlighter adds for the folded view and the
// outline markup.
inline constexpr uint32_t PasFoldActionClosedByNextLine = 0x80;
inline constexpr uint32_t PasFoldActionClosedAtEnd = 0x100;
inline constexpr uint32_t PasFoldActionDefaultCollapsed = 0x400;
inline constexpr uint32_t PasFoldActionOutlineKeepLevel = 0x2000;
inline constexpr uint32_t PasFoldActionOutlineMergeParent = 0x4000;
inline constexpr uint32_t PasFoldActionOutlineNoLineBreak = 0x10000;

}  // namespace vor
