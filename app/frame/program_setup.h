#pragma once
// What the program sets up once, after the application object exists and
// before its first window: its identity (organisation, name, desktop file,
// window icon), the colour resolver of the toolkit layer and the language
// highlighters. Tests call it too.

namespace vor::app {

void SetUpProgram();

}  // namespace vor::app
