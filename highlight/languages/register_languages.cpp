#include "highlight/languages/register_languages.h"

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

void RegisterLanguageHighlighters() {
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPasHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorCppHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPythonHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPerlHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorVBHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorBatHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorIniHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPoHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorDiffHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorJavaHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorCssHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorSQLHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorXMLHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorJScriptHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPHPHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorHTMLHighlighter>());
}

}  // namespace vor
