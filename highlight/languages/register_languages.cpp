#include "highlight/languages/register_languages.h"

#include "highlight/languages/cpp_highlighter.h"
#include "highlight/pascal_highlighter.h"

namespace vor {

void RegisterLanguageHighlighters() {
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorPasHighlighter>());
    RegisterHighlighterClass(HighlighterClassInfoOf<TVorCppHighlighter>());
}

}  // namespace vor
