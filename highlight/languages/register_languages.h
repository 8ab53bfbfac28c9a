#pragma once
// Puts every highlighter class into the global highlighter list: the Pascal
// highlighter of the framework and the language highlighters of this folder.
// Called once from main() and from tests; calling it again adds nothing.

namespace vor {

void RegisterLanguageHighlighters();

}  // namespace vor
