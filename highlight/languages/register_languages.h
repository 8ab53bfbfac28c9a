#pragma once
// The languages of the program: the descriptor of each (Pascal's from the
// framework and those of this folder), and their registration in the global
// highlighter list. RegisterLanguageHighlighters is called once from main()
// and from tests; calling it again adds nothing.

#include <span>
#include <string_view>

#include "highlight/language_descriptor.h"

namespace vor {

// Every language, in the order its class joins the highlighter list. A new
// language goes at the end: the fuzz corpora name a language by its place.
std::span<const TVorLanguageDescriptor* const> LanguageDescriptors();

// The language whose component has that name; nullptr for none.
const TVorLanguageDescriptor* FindLanguageByComponent(std::string_view component);

void RegisterLanguageHighlighters();

}  // namespace vor
