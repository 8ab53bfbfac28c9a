#pragma once
// What the program sets up once, after the application object exists and
// before its first window: its identity (organisation, name, desktop file,
// window icon), Qt's own texts in German, the colour resolver of the toolkit
// layer and the language highlighters.

class QTranslator;

namespace vor::app {

void SetUpProgram();

// Installs Qt's own German texts (the file, colour, font and message
// dialogs, standard buttons, key names in menus) from Qt's translations,
// Debian's qt6-translations-l10n. The program speaks German only, so they
// are German whatever the locale: under LANG=C an English "Cancel" beside
// German captions would be the one foreign word in the window. Numbers and
// dates keep following the user's locale. Returns the translator, owned by
// the application, or nullptr when the translations are not installed.
QTranslator* LoadGermanQtTranslations();

}  // namespace vor::app
