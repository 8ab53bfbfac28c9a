// The batch-file input: labels, comments of both kinds, variables, keywords
// and echo lines.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

// The labels carry {N} too, so each goto names the label of its own copy: in copy 7, goto usage_7
// leads to :usage_7.
constexpr std::string_view kBatTemplate = R"bat(@echo off
rem build_{N}.bat: one step of the generated build
:: copies the sources of step {N} and starts the compiler
set TARGET_{N}=%1
set LEVEL=3.1.{N}
if "%TARGET_{N}%"=="" goto usage_{N}
if not exist %TARGET_{N}%\nul mkdir %TARGET_{N}%
for %%f in (src\*.c src\*.h) do copy %%f %TARGET_{N}%\ > nul
call compile.bat %TARGET_{N}% /O2 /W4
if errorlevel 1 goto failed_{N}
echo Step {N} done: %TARGET_{N}% at level %LEVEL%
goto end_{N}
:usage_{N}
echo Usage: build_{N} target
shift
goto end_{N}
:failed_{N}
echo Step {N} failed with %ERRORLEVEL%
pause
:end_{N}

)bat";

// The file tool finds the highlighter by comparing this exact name with the descriptors'
// LanguageName, and throws when none matches.
const TBenchInputRegistrar kBatInput("MS-DOS batch language", kBatTemplate);

}  // namespace
}  // namespace vor::bench
