#pragma once
// Registers every highlighter class of the program once (static libraries
// drop self-registering objects, so the program does it explicitly).

namespace vor::app {

void RegisterHighlighters();

}  // namespace vor::app
