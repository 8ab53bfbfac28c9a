/*
 * Keeps the current text of each caption in a global std::string and lists those strings in one
 * table, so that code can walk them without naming them. A row ties a variable's name and built-in
 * text, both literals, to the variable's address. A caller of HighlighterResourceStrings can pick
 * a row by its identifier and assign through its pointer; code that reads the variable afterwards
 * gets the new text, while the row still shows the built-in one. Each built-in text therefore
 * stands twice, in the definition and in the row, and both have to be edited together.
 */
#include "highlight/highlighter_strings.h"

#include <array>

namespace vor {

// Assigning a new text keeps the string object, and so the address in the table, but may move its
// characters: a c_str() pointer or string_view taken before the assignment must not be used after
// it. Nothing here locks the strings, so they may be replaced only while no other thread reads
// them.
std::string vors_untitled = "Untitled";
std::string vors_exporterformathtml = "HTML";
// The definitions from here on follow the order of the table rows, which makes the two lists easy
// to compare. The code doesn't depend on that order, since each row carries its own pointer.
std::string vors_attrasp = "Asp";
std::string vors_attrcdata = "CDATA";
std::string vors_attrdoctype = "DOCTYPE";
std::string vors_attrannotation = "Annotation";
std::string vors_attrassembler = "Assembler";
std::string vors_attrattributename = "Attribute Name";
std::string vors_attrattributevalue = "Attribute Value";
std::string vors_attrbrackets = "Brackets";
std::string vors_attrcdatasection = "CDATA Section";
std::string vors_attrcomment = "Comment";
std::string vors_attridedirective = "IDE Directive";
std::string vors_attrdatatype = "Data type";
// Plural in the text, singular in the identifier: neither can be derived from the other, which is
// why a row spells out both.
std::string vors_attrdefaultpackage = "Default packages";
std::string vors_attrdirective = "Directive";
std::string vors_attrdoctypesection = "DOCTYPE Section";
std::string vors_attrdocumentation = "Documentation";
std::string vors_attrelementname = "Element Name";
std::string vors_attrentityreference = "Entity Reference";
std::string vors_attrescapeampersand = "Escape ampersand";
std::string vors_attrevent = "Event";
std::string vors_attrexception = "Exception";
std::string vors_attrfloat = "Float";
std::string vors_attrfunction = "Function";
std::string vors_attrhexadecimal = "Hexadecimal";
std::string vors_attridentifier = "Identifier";
std::string vors_attrillegalchar = "Illegal char";
std::string vors_attrinvalidsymbol = "Invalid symbol";
std::string vors_attrkey = "Key";
std::string vors_attrnamespaceattrname = "Namespace Attribute Name";
std::string vors_attrnamespaceattrvalue = "Namespace Attribute Value";
std::string vors_attrnonreservedkeyword = "Non-reserved keyword";
std::string vors_attrnumber = "Number";
std::string vors_attroctal = "Octal";
std::string vors_attroperator = "Operator";
// The suffix keeps this text apart from the plain "Reserved word" of vors_attrreservedword. No two
// built-in texts here are equal, so a search by DefaultText finds at most one row; a new text
// should keep it so.
std::string vors_attrplsql = "Reserved word (PL/SQL)";
std::string vors_attrpragma = "Pragma";
std::string vors_attrpreprocessor = "Preprocessor";
std::string vors_attrprocessinginstr = "Processing Instruction";
std::string vors_attrreservedword = "Reserved word";
std::string vors_attrmodifier = "Modifier";
std::string vors_attrsection = "Section";
std::string vors_attrspace = "Space";
std::string vors_attrsqlplus = "SQL*Plus command";
std::string vors_attrstring = "String";
std::string vors_attrsymbol = "Symbol";
std::string vors_attrprocedureheadername = "Procedure header name";
std::string vors_attrcaselabel = "Case label";
// The identifier ends in "key" but the text in "Keyword"; vors_attrkey is a different entry, with
// the text "Key".
std::string vors_attrpasdockey = "PasDoc Keyword";
std::string vors_attrpasdocsymbol = "PasDoc Symbol";
std::string vors_attrpasdocunknown = "PasDoc Unknown";
// One word, in the row as well. Putting a space in would make it a different key for anything
// stored under the old spelling.
std::string vors_attrsyntaxerror = "SyntaxError";
std::string vors_attrsystem = "System functions and variables";
std::string vors_attrtext = "Text";
std::string vors_attrunknownword = "Unknown word";
std::string vors_attrvalue = "Value";
std::string vors_attrvariable = "Variable";
// Independent of vors_attrspace ("Space"): each has its own row, so replacing one text leaves the
// other as it was.
std::string vors_attrwhitespace = "Whitespace";
std::string vors_attrtablename = "Table Name";
// The "Diff" prefix of this group is in the texts only; a search of the identifiers for it finds
// nothing.
std::string vors_attrorigfile = "Diff Original File";
std::string vors_attrnewfile = "Diff New File";
std::string vors_attrchunkmarker = "Diff Chunk Marker";
std::string vors_attrchunkorig = "Diff Chunk Original Line Count";
std::string vors_attrchunknew = "Diff Chunk New Line Count";
std::string vors_attrchunkmixed = "Diff Chunk Line Counts";
// "line" in lower case, unlike its neighbours: attribute names are stored
// keys, kept letter for letter.
std::string vors_attrlineadded = "Diff Added line";
std::string vors_attrlineremoved = "Diff Removed Line";
std::string vors_attrlinechanged = "Diff Changed Line";
std::string vors_attrlinecontext = "Diff Context Line";
std::string vors_attrprevvalue = "Previous value";
// The identifier keeps a "value" ending that the text lacks, as does vors_attrselectorvalue below;
// a lookup by identifier needs the full name.
std::string vors_attrmeasurementunitvalue = "Measurement unit";
std::string vors_attrselectorvalue = "Selector";
std::string vors_attrflags = "Flags";

// Gives a view of the rows without copying them. The rows are const, but Text points to a
// non-const string, so a caller can replace a caption and cannot redirect a row. To go back to the
// built-in text, assign DefaultText to *Text.
std::span<const TVorResourceString> HighlighterResourceStrings() {
    // The size is written out and has to match the rows. With a row more than 74 the code does not
    // compile; with a row fewer it does, and the last element is left with three null pointers for
    // a caller to trip over. A new text thus needs an extern declaration, a definition, a row and
    // a size of 75. The rows hold only literals and addresses, so building the table reads none of
    // the strings.
    static const std::array<TVorResourceString, 74> table = {{
        {"vors_untitled", "Untitled", &vors_untitled},
        {"vors_exporterformathtml", "HTML", &vors_exporterformathtml},
        {"vors_attrasp", "Asp", &vors_attrasp},
        {"vors_attrcdata", "CDATA", &vors_attrcdata},
        {"vors_attrdoctype", "DOCTYPE", &vors_attrdoctype},
        {"vors_attrannotation", "Annotation", &vors_attrannotation},
        {"vors_attrassembler", "Assembler", &vors_attrassembler},
        {"vors_attrattributename", "Attribute Name", &vors_attrattributename},
        {"vors_attrattributevalue", "Attribute Value", &vors_attrattributevalue},
        {"vors_attrbrackets", "Brackets", &vors_attrbrackets},
        {"vors_attrcdatasection", "CDATA Section", &vors_attrcdatasection},
        {"vors_attrcomment", "Comment", &vors_attrcomment},
        {"vors_attridedirective", "IDE Directive", &vors_attridedirective},
        {"vors_attrdatatype", "Data type", &vors_attrdatatype},
        {"vors_attrdefaultpackage", "Default packages", &vors_attrdefaultpackage},
        {"vors_attrdirective", "Directive", &vors_attrdirective},
        {"vors_attrdoctypesection", "DOCTYPE Section", &vors_attrdoctypesection},
        {"vors_attrdocumentation", "Documentation", &vors_attrdocumentation},
        {"vors_attrelementname", "Element Name", &vors_attrelementname},
        {"vors_attrentityreference", "Entity Reference", &vors_attrentityreference},
        {"vors_attrescapeampersand", "Escape ampersand", &vors_attrescapeampersand},
        {"vors_attrevent", "Event", &vors_attrevent},
        {"vors_attrexception", "Exception", &vors_attrexception},
        {"vors_attrfloat", "Float", &vors_attrfloat},
        {"vors_attrfunction", "Function", &vors_attrfunction},
        {"vors_attrhexadecimal", "Hexadecimal", &vors_attrhexadecimal},
        {"vors_attridentifier", "Identifier", &vors_attridentifier},
        {"vors_attrillegalchar", "Illegal char", &vors_attrillegalchar},
        {"vors_attrinvalidsymbol", "Invalid symbol", &vors_attrinvalidsymbol},
        {"vors_attrkey", "Key", &vors_attrkey},
        {"vors_attrnamespaceattrname", "Namespace Attribute Name", &vors_attrnamespaceattrname},
        {"vors_attrnamespaceattrvalue", "Namespace Attribute Value", &vors_attrnamespaceattrvalue},
        {"vors_attrnonreservedkeyword", "Non-reserved keyword", &vors_attrnonreservedkeyword},
        {"vors_attrnumber", "Number", &vors_attrnumber},
        {"vors_attroctal", "Octal", &vors_attroctal},
        {"vors_attroperator", "Operator", &vors_attroperator},
        {"vors_attrplsql", "Reserved word (PL/SQL)", &vors_attrplsql},
        {"vors_attrpragma", "Pragma", &vors_attrpragma},
        {"vors_attrpreprocessor", "Preprocessor", &vors_attrpreprocessor},
        {"vors_attrprocessinginstr", "Processing Instruction", &vors_attrprocessinginstr},
        {"vors_attrreservedword", "Reserved word", &vors_attrreservedword},
        {"vors_attrmodifier", "Modifier", &vors_attrmodifier},
        {"vors_attrsection", "Section", &vors_attrsection},
        {"vors_attrspace", "Space", &vors_attrspace},
        {"vors_attrsqlplus", "SQL*Plus command", &vors_attrsqlplus},
        {"vors_attrstring", "String", &vors_attrstring},
        {"vors_attrsymbol", "Symbol", &vors_attrsymbol},
        {"vors_attrprocedureheadername", "Procedure header name", &vors_attrprocedureheadername},
        {"vors_attrcaselabel", "Case label", &vors_attrcaselabel},
        {"vors_attrpasdockey", "PasDoc Keyword", &vors_attrpasdockey},
        {"vors_attrpasdocsymbol", "PasDoc Symbol", &vors_attrpasdocsymbol},
        {"vors_attrpasdocunknown", "PasDoc Unknown", &vors_attrpasdocunknown},
        {"vors_attrsyntaxerror", "SyntaxError", &vors_attrsyntaxerror},
        {"vors_attrsystem", "System functions and variables", &vors_attrsystem},
        {"vors_attrtext", "Text", &vors_attrtext},
        {"vors_attrunknownword", "Unknown word", &vors_attrunknownword},
        {"vors_attrvalue", "Value", &vors_attrvalue},
        {"vors_attrvariable", "Variable", &vors_attrvariable},
        {"vors_attrwhitespace", "Whitespace", &vors_attrwhitespace},
        {"vors_attrtablename", "Table Name", &vors_attrtablename},
        {"vors_attrorigfile", "Diff Original File", &vors_attrorigfile},
        {"vors_attrnewfile", "Diff New File", &vors_attrnewfile},
        {"vors_attrchunkmarker", "Diff Chunk Marker", &vors_attrchunkmarker},
        {"vors_attrchunkorig", "Diff Chunk Original Line Count", &vors_attrchunkorig},
        {"vors_attrchunknew", "Diff Chunk New Line Count", &vors_attrchunknew},
        {"vors_attrchunkmixed", "Diff Chunk Line Counts", &vors_attrchunkmixed},
        {"vors_attrlineadded", "Diff Added line", &vors_attrlineadded},
        {"vors_attrlineremoved", "Diff Removed Line", &vors_attrlineremoved},
        {"vors_attrlinechanged", "Diff Changed Line", &vors_attrlinechanged},
        {"vors_attrlinecontext", "Diff Context Line", &vors_attrlinecontext},
        {"vors_attrprevvalue", "Previous value", &vors_attrprevvalue},
        {"vors_attrmeasurementunitvalue", "Measurement unit", &vors_attrmeasurementunitvalue},
        {"vors_attrselectorvalue", "Selector", &vors_attrselectorvalue},
        {"vors_attrflags", "Flags", &vors_attrflags},
    }};
    // The span refers to the static array, so it stays valid after the return, and each call gives
    // the same rows.
    return table;
}

}  // namespace vor
