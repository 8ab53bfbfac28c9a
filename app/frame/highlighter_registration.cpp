#include "app/frame/highlighter_registration.h"

#include "highlight/languages/register_languages.h"

namespace vor::app {

void RegisterHighlighters() {
    // The Pascal highlighter registers with the framework itself; the
    // language highlighters of their own library join here.
    RegisterLanguageHighlighters();
}

}  // namespace vor::app
