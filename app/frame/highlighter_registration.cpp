#include "app/frame/highlighter_registration.h"

namespace vor::app {

void RegisterHighlighters() {
    // The Pascal highlighter registers with the framework itself; the
    // language highlighters join here with their registration call.
}

}  // namespace vor::app
