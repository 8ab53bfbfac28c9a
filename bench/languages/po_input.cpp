// The PO input: catalogue entries with references, flags, previous values,
// contexts, plural forms and escaped strings.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kPoTemplate = R"po(# Translation of entry group {N}
#: src/main_{N}.cpp:42 src/dialogs_{N}.cpp:108
#, c-format
msgid "Open the file \"%s\" in window {N}"
msgstr "Die Datei \"%s\" in Fenster {N} \u00f6ffnen"

#: src/main_{N}.cpp:57
#, fuzzy
#| msgid "Close window {N}"
msgctxt "menu"
msgid "Close all windows of group {N}"
msgstr "Alle Fenster der Gruppe {N} schlie\u00dfen"

#: src/list_{N}.cpp:12
msgid "One file"
msgid_plural "%d files"
msgstr[0] "Eine Datei"
msgstr[1] "%d Dateien"

)po";

const TBenchInputRegistrar kPoInput("po language files", kPoTemplate);

}  // namespace
}  // namespace vor::bench
