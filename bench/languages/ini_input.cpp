// The INI input: sections with keys, numbers, quoted strings, paths and
// comment lines.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

constexpr std::string_view kIniTemplate = R"ini(; settings_{N}.ini: one section group of the generated settings
[Window{N}]
Left=120
Top = 80
Width=1024
Height=768
Maximized=0
Title="Editor window {N}"

[Font{N}]
Name='Courier New'
Size=10.5
Scale=1.5e0
Charset=ANSI_CHARSET

[Recent{N}]
; the last opened files
File1=C:\Texts\notes_{N}.txt
File2=/home/user/projects/{N}/readme.md
Count=2

)ini";

const TBenchInputRegistrar kIniInput("INI file", kIniTemplate);

}  // namespace
}  // namespace vor::bench
