#include "highlight/languages/register_languages.h"

#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/css_highlighter.h"
#include "highlight/languages/java_highlighter.h"
#include "highlight/languages/sql_highlighter.h"
#include "highlight/languages/xml_language_highlighter.h"
#include "highlight/pascal_highlighter.h"

namespace vor {

void RegisterLanguageHighlighters() {
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPasHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorCppHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorJavaHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorCssHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorSQLHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorXMLHighlighter>());
}

}  // namespace vor
