#pragma once
// The fuzz entry of the HTML export over every registered highlighter, and
// the checks it makes of an exported document: the output is well-formed
// (every element it opens is closed in order, '<', '>' and '&' stand only
// as markup or entities, the whole is valid UTF-8, the clipboard header's
// offsets point where they say), and its text, unescaped and with the tags
// removed, equals the document's text (or the exported range of it) with
// every byte outside well-formed UTF-8 written as U+FFFD. Built into the
// libFuzzer target fuzz_export_html (clang builds) and run by a plain driver
// over its corpus among the language tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/int_helpers.h"
#include "highlight/highlighter_base.h"

namespace vor::test {

// What an exported document holds, read back.
struct TExportedHtml {
    // The text inside the code element, unescaped, tags removed.
    std::string Code;
    // The text of the title element.
    std::string Title;
};

// Empty when html is well-formed as the exporter writes it; then out holds
// its text. Else what is wrong.
std::string ReadExportedHtml(std::string_view html, TExportedHtml& out);

// The text as an export declared UTF-8 writes it: every byte outside a
// well-formed sequence becomes U+FFFD.
std::string RepairedUtf8(std::string_view text);

// The text an export of lines from start up to stop ((column, line), as
// ExportRange takes them; columns count characters as the editor does)
// must hold: each exported line's part followed by CR LF. Empty when the
// range starts past the text or ends before its start line.
std::string ExpectedExportText(const std::vector<std::string>& lines, TPoint start, TPoint stop);

// Exports lines with a new highlighter of info and checks the document.
// options: the bits of the fuzz entry's option byte (see the .cpp).
std::string CheckHtmlExport(const TVorHighlighterClassInfo& info, const std::vector<std::string>& lines,
                            uint8_t options, TPoint start, TPoint stop, const std::string& title);

// Byte 0 chooses the language, byte 1 the options, bytes 2 to 5 a range;
// the rest is the text, split into lines at LF only (CR and NUL stay inside
// lines). Empty when every check held, else what failed.
std::string CheckExportFuzzInput(const uint8_t* data, size_t size);

}  // namespace vor::test
