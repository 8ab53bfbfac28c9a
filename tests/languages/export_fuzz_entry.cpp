/*
 * Turns fuzz bytes into an HTML export and checks the result by reading it back.
 * CheckExportFuzzInput takes the highlighter, options and range from the first six bytes and the
 * text from the rest; CheckHtmlExport exports that text twice, from unscanned and from scanned
 * lines, and wants the same bytes. The output then passes CheckClipHeader, if a clipboard header
 * was asked for, and ReadExportedHtml, whose recovered text must equal what ExpectedExportText
 * works out from the lines alone. The checks report by string: empty means passed, anything else
 * is the error.
 */
#include "tests/languages/export_fuzz_entry.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

#include "base/utf8.h"
#include "highlight/exporter_html.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/languages/register_languages.h"
#include "text/edit_string_list.h"
#include "text/logical_physical_convertor.h"
#include "text/string_list.h"

namespace vor::test {

namespace {

// The option bits of the fuzz entry.
constexpr uint8_t kUseBackground = 0x01;
constexpr uint8_t kFragmentOnly = 0x02;
// Without this bit the whole text is exported, and the four range bytes have no effect on the
// expected text.
constexpr uint8_t kRange = 0x04;
constexpr uint8_t kTitleLine = 0x08;
// Affects the first export only; the repeated one goes through the edit string list in any case.
constexpr uint8_t kPlainList = 0x10;
constexpr uint8_t kClipHeader = 0x20;
// Bits 6 and 7 choose the font size.
constexpr THTMLFontSize kFontSizes[] = {fs01, fs03, fs07, fsDefault};

// Upper case letters and digits do not count, so a tag "H1" is read as having an empty name and is
// refused as unknown.
bool IsLowerName(char c) { return c >= 'a' && c <= 'z'; }

// The elements the exporter writes; meta has no end tag.
bool IsKnownElement(std::string_view name) {
    // An element the exporter starts to write has to be added here, or ReadExportedHtml refuses
    // every document that holds it.
    static constexpr std::string_view kKnown[] = {"html", "head", "meta", "title", "body", "pre",  "code",
                                                  "font", "span", "b",    "i",     "u",    "strike"};
    return std::find(std::begin(kKnown), std::end(kKnown), name) != std::end(kKnown);
}

// An entity at html[i] ('&'): its length and text, or 0.
size_t ReadEntity(std::string_view html, size_t i, char& decoded) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
    // Near the end of html substr returns fewer bytes, so a cut-off entity matches nothing.
    // Numeric entities are not in the list either and count as a bare '&'. The decoded character
    // is written only on a match.
    for (const auto& [entity, c] : kEntities) {
        if (html.substr(i, entity.size()) == entity) {
            decoded = c;
            return entity.size();
        }
    }
    return 0;
}

// The attributes of a start tag: ( blanks name=value )*, value quoted (no
// quote, '<' or '>' inside, '&' only as an entity) or a bare number.
std::string CheckAttributes(std::string_view attrs) {
    size_t i = 0;
    for (;;) {
        const size_t blanks = i;
        while (i < attrs.size() && attrs[i] == ' ') ++i;
        // Tested before the check for a missing blank, so that an empty attribute list and
        // trailing blanks both pass.
        if (i == attrs.size()) return {};
        // Also catches a bare number with something stuck to it: in size=12px the digits end at
        // "p", and the next round finds no blank there.
        if (i == blanks) return "no blank before an attribute";
        const size_t name = i;
        while (i < attrs.size() && (IsLowerName(attrs[i]) || attrs[i] == '-')) ++i;
        if (i == name || i == attrs.size() || attrs[i] != '=') return "an attribute without name or value";
        ++i;
        if (i < attrs.size() && attrs[i] == '"') {
            const size_t close = attrs.find('"', i + 1);
            // ReadExportedHtml ends a tag at its first '>', so a value that contains one arrives
            // here cut short and is reported by this message.
            if (close == std::string_view::npos) return "an attribute value without its closing quote";
            for (size_t k = i + 1; k < close; ++k) {
                char decoded = 0;
                if (attrs[k] == '<' || attrs[k] == '>') return "'<' or '>' inside an attribute value";
                // ReadEntity sees the text beyond the closing quote too, but no entity in its list
                // contains a quote character, so a match cannot reach past it.
                if (attrs[k] == '&' && ReadEntity(attrs, k, decoded) == 0) return "a bare '&' in an attribute value";
            }
            i = close + 1;
        } else {
            const size_t digits = i;
            while (i < attrs.size() && attrs[i] >= '0' && attrs[i] <= '9') ++i;
            if (i == digits) return "an unquoted attribute value that is not a number";
        }
    }
}

std::string Printable(std::string_view s) {
    std::string out;
    // Only the first 200 bytes are shown, which keeps messages short for large inputs. A backslash
    // is printed as it is, so the result is for reading and cannot be turned back into the bytes.
    for (const char c : s.substr(0, 200)) {
        // The cast keeps bytes from 128 up positive; with a signed char the shift below would give
        // a negative index into kHex. The byte C3 gives 12 and 3, printed as \xC3.
        const auto b = static_cast<uint8_t>(c);
        if (b >= 32 && b < 127) {
            out += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// The 8-digit number after name in the clipboard header, or -1.
int64_t ClipNumber(std::string_view header, std::string_view name) {
    const size_t at = header.find(name);
    if (at == std::string_view::npos) return -1;
    // from_chars leaves the value alone when it finds no digits, so -1 stands for a missing number
    // as well as a missing name. It equals no size or position, so the comparisons in
    // CheckClipHeader then fail.
    int64_t value = -1;
    const char* first = header.data() + at + name.size();
    std::from_chars(first, header.data() + header.size(), value);
    return value;
}

// The clipboard header in front of html: its offsets must name the start of
// the document, its last byte and the two fragment comments. Answers the
// document after the header.
std::string CheckClipHeader(std::string_view html, std::string_view& document) {
    if (html.substr(0, 12) != "Version:0.9\r") return "the clipboard header is missing";
    // The colon matters: it keeps the search from stopping at the fragment comment, which has the
    // same word without one. The line of this field is taken as the last of the header.
    const size_t end = html.find("EndFragment:");
    const size_t lineEnd = end == std::string_view::npos ? end : html.find("\r\n", end);
    if (lineEnd == std::string_view::npos) return "the clipboard header is cut off";
    const std::string_view header = html.substr(0, lineEnd + 2);
    const int64_t startHtml = ClipNumber(header, "StartHTML:");
    const int64_t endHtml = ClipNumber(header, "EndHTML:");
    const int64_t startFragment = ClipNumber(header, "StartFragment:");
    const int64_t endFragment = ClipNumber(header, "EndFragment:");
    constexpr std::string_view kStart = "<!--StartFragment-->";
    constexpr std::string_view kEnd = "<!--EndFragment-->";
    const auto size = static_cast<int64_t>(html.size());
    // The offsets count from the first byte of the header, not of the document, so the document
    // starts at exactly the header's size.
    if (startHtml != static_cast<int64_t>(header.size())) return "StartHTML is not the end of the clipboard header";
    if (endHtml != size) return "EndHTML is not the document's end";
    const size_t startComment = html.find(kStart);
    const size_t endComment = html.find(kEnd);
    if (startComment == std::string_view::npos || endComment == std::string_view::npos)
        return "a fragment comment is missing";
    if (startFragment != static_cast<int64_t>(startComment + kStart.size()))
        return "StartFragment is not the end of the start comment";
    // The fragment is half-open: it begins right after the start comment and ends before the first
    // byte of the end comment, so neither comment is part of it.
    if (endFragment != static_cast<int64_t>(endComment)) return "EndFragment is not the start of the end comment";
    // Set only when all checks have passed; on an error the caller's view stays as it was.
    document = html.substr(header.size());
    return {};
}

// The byte offset of the character at column (1-based) as the editor counts
// characters (Utf8IsCharStartAt); the line's length past its last one.
size_t OffsetOfColumn(const std::string& line, int32_t column) {
    if (column <= 1) return 0;
    int32_t seen = 0;
    // For the bytes 61 C3 A9 62 and column 3, characters start at 0, 1 and 3, so the answer is 3
    // and not 2.
    for (size_t i = 0; i < line.size(); ++i) {
        if (!Utf8IsCharStartAt(line, i)) continue;
        if (++seen == column) return i;
    }
    return line.size();
}

// A number of the range bytes: 255 stands for "everything".
int32_t RangeNumber(uint8_t b, uint32_t modulus) {
    // The remainder can be 0, so ranges before the first line or column occur too, and nothing
    // orders start and stop. With modulus 40 the byte 41 gives 1 and 254 gives 14.
    return b == 255 ? TVorCustomExporter::kExportAllStop : static_cast<int32_t>(b % modulus);
}

}  // namespace

std::string ReadExportedHtml(std::string_view html, TExportedHtml& out) {
    out = {};
    // The names are views into html, so the stack is usable only as long as the caller's text
    // lives.
    std::vector<std::string_view> open;
    // Searches the whole stack and not just its top, because text inside a span or b element
    // within code still belongs to the code.
    auto isOpen = [&](std::string_view name) { return std::find(open.begin(), open.end(), name) != open.end(); };
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '<') {
            const bool comment = html.substr(i, 4) == "<!--";
            // A comment may contain a '>' of its own, so its end is looked for by the full three
            // bytes.
            const size_t close = comment ? html.find("-->", i + 4) : html.find('>', i + 1);
            if (close == std::string_view::npos) return "a tag without its '>' at " + std::to_string(i);
            const std::string_view tag = html.substr(i + 1, close - i - 1);
            i = close + (comment ? 3 : 1);
            if (comment || tag.substr(0, 8) == "!DOCTYPE") continue;
            const bool end = !tag.empty() && tag[0] == '/';
            const std::string_view rest = tag.substr(end ? 1 : 0);
            size_t nameLength = 0;
            while (nameLength < rest.size() && IsLowerName(rest[nameLength])) ++nameLength;
            const std::string_view name = rest.substr(0, nameLength);
            if (!IsKnownElement(name)) return "an unknown tag <" + Printable(tag) + ">";
            if (end) {
                if (nameLength != rest.size()) return "an end tag with more than its name: <" + Printable(tag) + ">";
                // The end tag must match the innermost open element, so overlapping runs are
                // refused: a font closed while a span inside it is still open is an error.
                if (open.empty() || open.back() != name)
                    return "</" + std::string(name) + "> closes " +
                           (open.empty() ? std::string("nothing") : "<" + std::string(open.back()) + ">");
                open.pop_back();
                continue;
            }
            if (std::string e = CheckAttributes(rest.substr(nameLength)); !e.empty())
                return e + " in <" + Printable(tag) + ">";
            // Meta has no end tag; on the stack it would never be removed and would make the next
            // end tag fail.
            if (name != "meta") open.push_back(name);
            continue;
        }
        if (c == '>') return "an unescaped '>' at " + std::to_string(i);
        char decoded = c;
        size_t length = 1;
        if (c == '&') {
            length = ReadEntity(html, i, decoded);
            if (length == 0) return "a bare '&' at " + std::to_string(i);
        }
        // Characters are collected in decoded form, so the result can be compared with the source
        // text directly. Outside the two elements only line breaks are let through.
        if (isOpen("code")) out.Code += decoded;
        else if (isOpen("title")) out.Title += decoded;
        else if (c != '\r' && c != '\n') return "text outside the code and title elements at " + std::to_string(i);
        i += length;
    }
    if (!open.empty()) return "<" + std::string(open.back()) + "> is never closed";
    return {};
}

std::string RepairedUtf8(std::string_view text) {
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    while (p < end) {
        char32_t cp = 0;
        // An invalid byte is replaced by U+FFFD and skipped alone, so the loop always moves on and
        // the bytes after it are tried afresh: C3 followed by "x" becomes EF BF BD and "x". Valid
        // text comes out unchanged.
        const int n = DecodeUtf8(p, end, cp);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
            p += n;
        }
    }
    return out;
}

std::string ExpectedExportText(const std::vector<std::string>& lines, TPoint start, TPoint stop) {
    const auto count = static_cast<int32_t>(lines.size());
    const int32_t first = std::max(start.y, 1);
    // A range that starts after the last line or stops before its first one gives no text at all,
    // not even a line end.
    if (first > count || stop.y < first) return {};
    const int32_t last = std::min(stop.y, count);
    std::string text;
    for (int32_t line = first; line <= last; ++line) {
        const std::string& s = lines[static_cast<size_t>(line - 1)];
        // Only the first line is cut at the start column and only the last at the stop column,
        // which is itself excluded. For "abc" and "def" with start {2, 1} and stop {3, 2} the
        // result is "bc" and "de", each with its line end. A stop line past the text is pulled
        // back to the last line, but its column still applies there.
        const size_t from = line == first ? OffsetOfColumn(s, start.x) : 0;
        const size_t to = line == last ? OffsetOfColumn(s, stop.x) : s.size();
        // On a single line the stop column may lie before the start column, and the unsigned
        // difference would wrap around. The repair runs on the cut piece, as the cut comes first.
        if (from < to) text += RepairedUtf8(std::string_view(s).substr(from, to - from));
        text += "\r\n";
    }
    return text;
}

std::string CheckHtmlExport(const TVorHighlighterClassInfo& info, const std::vector<std::string>& lines,
                            uint8_t options, TPoint start, TPoint stop, const std::string& title) {
    if (!info.Create) return {};
    // Declared before the exporter, so it is destroyed after it and the pointer given to
    // SetHighlighter stays valid for the exporter's whole life.
    std::unique_ptr<TVorCustomHighlighter> h = info.Create(nullptr);
    TVorExporterHTML e;
    e.SetHighlighter(h.get());
    if (options & kUseBackground) {
        // Backgrounds equal to the document's, different ones and none, so
        // that runs open and close their spans in every order.
        e.SetUseBackground(true);
        for (int32_t k = 0; k < h->GetAttributeCount(); ++k)
            h->GetAttribute(k)->SetBackground(k % 3 == 0 ? clNone : k % 3 == 1 ? e.Color() : static_cast<TColor>(0x00FF00 + k));
    }
    // The clipboard header is written only with text export off, so this switch and the option
    // below have to go together.
    e.SetExportAsText((options & kClipHeader) == 0);
    TExportHtmlOptions htmlOptions = e.Options();
    if (options & kClipHeader) htmlOptions.Include(heoWinClipHeader);
    if (options & kFragmentOnly) htmlOptions.Include(heoFragmentOnly);
    e.SetOptions(htmlOptions);
    // The shift leaves a value from 0 to 3, which matches the four entries of kFontSizes; a change
    // in their number needs a change here.
    e.SetHTMLFontSize(kFontSizes[options >> 6]);
    e.SetTitle(title);

    TVorStringList plain{std::vector<std::string>(lines)};
    TVorEditStringList store;
    for (const std::string& line : lines) store.Add(line);
    TVorStrings* exported = (options & kPlainList) ? static_cast<TVorStrings*>(&plain) : &store;
    if (options & kRange) e.ExportRange(exported, start, stop);
    else e.ExportAll(exported);
    // Those lines were new to the highlighter and scanned as they were
    // written; exported again from a store it has scanned before (the
    // export then walks the stored states), the bytes are the same.
    {
        // Has to be a copy, since the next export replaces the contents of the buffer.
        const std::string once = e.Buffer();
        h->AttachToLines(&store);
        h->SetCurrentLines(&store);
        h->ScanRanges();
        if (options & kRange) e.ExportRange(&store, start, stop);
        else e.ExportAll(&store);
        // The store is destroyed before the highlighter, having been declared later, so the tie
        // must be cut here.
        h->DetachFromLines(&store);
        if (e.Buffer() != once) return "an export of scanned lines differs from one of new lines";
    }

    const std::string expected = (options & kRange) ? ExpectedExportText(lines, start, stop)
                                                    : ExpectedExportText(lines, {1, 1}, {INT32_MAX, INT32_MAX});
    const std::string& html = e.Buffer();
    if (html.empty()) {
        // Only a range without a character on one line exports nothing.
        const bool oneLine = std::max(start.y, 1) == std::min(stop.y, static_cast<int32_t>(lines.size()));
        if (expected.empty() || (expected == "\r\n" && oneLine)) return {};
        return "nothing was exported of a range that holds \"" + Printable(expected) + "\"";
    }
    // The repair leaves valid text alone and changes any invalid byte, so a difference proves that
    // the output holds broken UTF-8.
    if (RepairedUtf8(html) != html) return "the output is not valid UTF-8";
    std::string_view document = html;
    if (options & kClipHeader) {
        if (std::string error = CheckClipHeader(html, document); !error.empty()) return error;
    }
    TExportedHtml read;
    if (std::string error = ReadExportedHtml(document, read); !error.empty())
        return error + " in \"" + Printable(document.substr(0, 400)) + "\"";
    // The footer's line end closes the code element's text.
    if (read.Code != expected + "\r\n")
        return "the text differs: \"" + Printable(read.Code) + "\", expected \"" + Printable(expected) + "\\r\\n\"";
    // An empty title is exported as "Untitled", and a fragment has no title element at all. The
    // repair is needed because the fuzzed title may hold broken UTF-8.
    const std::string expectedTitle = (options & kFragmentOnly) ? "" : RepairedUtf8(title.empty() ? "Untitled" : title);
    if (read.Title != expectedTitle)
        return "the title differs: \"" + Printable(read.Title) + "\", expected \"" + Printable(expectedTitle) + "\"";
    return {};
}

std::string CheckExportFuzzInput(const uint8_t* data, size_t size) {
    // Six bytes are the fixed head: highlighter, options, then column and line of the start and of
    // the stop. Shorter input passes as nothing to test, while exactly six bytes mean an empty
    // text.
    if (size < 6) return {};
    RegisterLanguageHighlighters();
    const TVorHighlighterList& list = HighlighterList();
    // Needed before the next statement, where the remainder by a count of 0 would be undefined.
    if (list.Count() == 0) return "no highlighter is registered";
    const TVorHighlighterClassInfo& info = *list[static_cast<int32_t>(data[0] % static_cast<uint32_t>(list.Count()))];
    const uint8_t options = data[1];
    std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
    std::string title;
    if (options & kTitleLine) {
        const size_t lf = text.find('\n');
        title = text.substr(0, lf);
        // Without a line feed the whole text is the title. The test for npos cannot be dropped:
        // npos + 1 wraps to 0, and the title would come back as text.
        text = lf == std::string::npos ? std::string() : text.substr(lf + 1);
    }
    std::vector<std::string> lines;
    // Splits at line feeds and leaves a CR in its line. The part after the last line feed is added
    // as well, so "a\n" gives "a" and an empty line, and even an empty text gives one line.
    for (size_t from = 0;;) {
        const size_t lf = text.find('\n', from);
        lines.push_back(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        if (lf == std::string::npos) break;
        from = lf + 1;
    }
    const TPoint start{RangeNumber(data[2], 40), RangeNumber(data[3], 12)};
    const TPoint stop{RangeNumber(data[4], 40), RangeNumber(data[5], 12)};
    const std::string error = CheckHtmlExport(info, lines, options, start, stop, title);
    // The language name tells which highlighter the first byte picked, which depends on the
    // registration order.
    return error.empty() ? error : info.LanguageName + ": " + error;
}

}  // namespace vor::test
