#pragma once
// The translatable texts of the highlighting framework: attribute captions,
// the exporters' default title and the HTML format name (the languages' file
// filters are in their descriptors, highlight/language_descriptor.h). They
// are variables, not constants: a translation replaces their contents at
// start-up, and an attribute's caption points at the variable itself, so it
// shows whatever the text holds now. (Like every global with a constructor,
// they must not be read by the initialiser of another global.)

#include <span>
#include <string>

namespace vor {

extern std::string vors_untitled;
extern std::string vors_exporterformathtml;
extern std::string vors_attrasp;
extern std::string vors_attrcdata;
extern std::string vors_attrdoctype;
extern std::string vors_attrannotation;
extern std::string vors_attrassembler;
extern std::string vors_attrattributename;
extern std::string vors_attrattributevalue;
extern std::string vors_attrbrackets;
extern std::string vors_attrcdatasection;
extern std::string vors_attrcomment;
extern std::string vors_attridedirective;
extern std::string vors_attrdatatype;
extern std::string vors_attrdefaultpackage;
extern std::string vors_attrdirective;
extern std::string vors_attrdoctypesection;
extern std::string vors_attrdocumentation;
extern std::string vors_attrelementname;
extern std::string vors_attrentityreference;
extern std::string vors_attrescapeampersand;
extern std::string vors_attrevent;
extern std::string vors_attrexception;
extern std::string vors_attrfloat;
extern std::string vors_attrfunction;
extern std::string vors_attrhexadecimal;
extern std::string vors_attridentifier;
extern std::string vors_attrillegalchar;
extern std::string vors_attrinvalidsymbol;
extern std::string vors_attrkey;
extern std::string vors_attrnamespaceattrname;
extern std::string vors_attrnamespaceattrvalue;
extern std::string vors_attrnonreservedkeyword;
extern std::string vors_attrnumber;
extern std::string vors_attroctal;
extern std::string vors_attroperator;
extern std::string vors_attrplsql;
extern std::string vors_attrpragma;
extern std::string vors_attrpreprocessor;
extern std::string vors_attrprocessinginstr;
extern std::string vors_attrreservedword;
extern std::string vors_attrmodifier;
extern std::string vors_attrsection;
extern std::string vors_attrspace;
extern std::string vors_attrsqlplus;
extern std::string vors_attrstring;
extern std::string vors_attrsymbol;
extern std::string vors_attrprocedureheadername;
extern std::string vors_attrcaselabel;
extern std::string vors_attrpasdockey;
extern std::string vors_attrpasdocsymbol;
extern std::string vors_attrpasdocunknown;
extern std::string vors_attrsyntaxerror;
extern std::string vors_attrsystem;
extern std::string vors_attrtext;
extern std::string vors_attrunknownword;
extern std::string vors_attrvalue;
extern std::string vors_attrvariable;
extern std::string vors_attrwhitespace;
extern std::string vors_attrtablename;
extern std::string vors_attrorigfile;
extern std::string vors_attrnewfile;
extern std::string vors_attrchunkmarker;
extern std::string vors_attrchunkorig;
extern std::string vors_attrchunknew;
extern std::string vors_attrchunkmixed;
extern std::string vors_attrlineadded;
extern std::string vors_attrlineremoved;
extern std::string vors_attrlinechanged;
extern std::string vors_attrlinecontext;
extern std::string vors_attrprevvalue;
extern std::string vors_attrmeasurementunitvalue;
extern std::string vors_attrselectorvalue;
extern std::string vors_attrflags;

// One translatable text: its identifier, its built-in text and the variable.
struct TVorResourceString {
    const char* Identifier;
    const char* DefaultText;
    std::string* Text;
};

// Every translatable text of the framework, for a translation to walk.
std::span<const TVorResourceString> HighlighterResourceStrings();

}  // namespace vor
