#include "highlight/languages/register_languages.h"

#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/html_highlighter.h"
#include "highlight/languages/jscript_highlighter.h"
#include "highlight/languages/php_highlighter.h"
#include "highlight/pascal_highlighter.h"

namespace vor {

void RegisterLanguageHighlighters() {
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPasHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorCppHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorJScriptHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPHPHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorHTMLHighlighter>());
}

}  // namespace vor
