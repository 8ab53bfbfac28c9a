/*
 * Keeps one fixed array of language descriptors and serves both uses from it: a search by
 * component name and the registration of the highlighter classes. Both walk the same span, so a
 * language added to the array can be found and registered with no further change.
 */
#include "highlight/languages/register_languages.h"

#include <array>

#include "highlight/languages/bat_highlighter.h"
#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/css_highlighter.h"
#include "highlight/languages/diff_highlighter.h"
#include "highlight/languages/html_highlighter.h"
#include "highlight/languages/ini_highlighter.h"
#include "highlight/languages/java_highlighter.h"
#include "highlight/languages/jscript_highlighter.h"
#include "highlight/languages/perl_highlighter.h"
#include "highlight/languages/php_highlighter.h"
#include "highlight/languages/po_highlighter.h"
#include "highlight/languages/python_highlighter.h"
#include "highlight/languages/sql_highlighter.h"
#include "highlight/languages/vb_highlighter.h"
#include "highlight/languages/xml_language_highlighter.h"
#include "highlight/pascal_highlighter.h"

namespace vor {

std::span<const TVorLanguageDescriptor* const> LanguageDescriptors() {
    // Built on the first call and kept until the program ends, so the returned span and its
    // pointers stay valid for callers.
    static const std::array kLanguages{
        &TVorPasHighlighter::Language(),
        &TVorCppHighlighter::Language(),
        &TVorPythonHighlighter::Language(),
        &TVorPerlHighlighter::Language(),
        &TVorVBHighlighter::Language(),
        &TVorBatHighlighter::Language(),
        &TVorIniHighlighter::Language(),
        &TVorPoHighlighter::Language(),
        &TVorDiffHighlighter::Language(),
        &TVorJavaHighlighter::Language(),
        &TVorCssHighlighter::Language(),
        &TVorSQLHighlighter::Language(),
        &TVorXMLHighlighter::Language(),
        &TVorJScriptHighlighter::Language(),
        &TVorPHPHighlighter::Language(),
        &TVorHTMLHighlighter::Language(),
    };
    return kLanguages;
}

// Compares the whole name with case, one language after another: "VorSQLHighlighter" finds SQL,
// "vorsqlhighlighter" gives nullptr.
const TVorLanguageDescriptor* FindLanguageByComponent(std::string_view component) {
    for (const TVorLanguageDescriptor* language : LanguageDescriptors())
        if (component == language->Component) return language;
    return nullptr;
}

void RegisterLanguageHighlighters() {
    // Class is a function, so the class info is first asked for here.
    for (const TVorLanguageDescriptor* language : LanguageDescriptors()) RegisterHighlighterClass(language->Class());
}

}  // namespace vor
