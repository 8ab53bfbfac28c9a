/*
 * Turns highlighted text into HTML by overriding the hooks of the base exporter. GetHeader writes
 * everything up to an opened font element, the attribute hooks open and close span, font and style
 * tags as colours and style change, and GetFooter closes what the header opened. Nesting is fixed,
 * with span outside, font inside it and styles innermost, so closing runs opposite to opening.
 * Opening tags come from a cache that FormatBeforeFirstAttribute empties. With heoWinClipHeader
 * set, GetHeader also measures the buffered body and the footer, so the body must be complete
 * before it is called.
 */
#include "highlight/exporter_html.h"

#include <cstdio>

#include "base/clipboard_format.h"

namespace vor {
namespace {

constexpr std::string_view kDoctype =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
    "\"http://www.w3.org/TR/html4/loose.dtd\">";
constexpr std::string_view kGeneratorMeta = "<meta name=\"generator\" content=\"VorEdit Html Exporter\">";
constexpr std::string_view kCharsetMeta = "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">";
constexpr std::string_view kStartFragment = "<!--StartFragment-->";
constexpr std::string_view kEndFragment = "<!--EndFragment-->";
constexpr std::string_view kSpanStart = "<span style=\"background-color: ";
constexpr std::string_view kFontStart = "<font color=\"";
constexpr std::string_view kTagEnd = "\">";

struct TNamedColor {
    TColor Value;
    std::string_view Name;
};

// Values keep red in the low byte, so 0x0000FF is red and 0xFF0000 is blue, the reverse of the
// digit order in #RRGGBB.
constexpr TNamedColor kNamedColors[] = {
    {0x000000, "black"}, {0x000080, "maroon"}, {0x0000FF, "red"},    {0x008000, "green"},   {0x00FF00, "lime"},
    {0x00FFFF, "yellow"}, {0x800000, "navy"},  {0x800080, "purple"}, {0x808000, "teal"},    {0x808080, "gray"},
    {0xC0C0C0, "silver"}, {0xFF0000, "blue"},  {0xFF00FF, "fuchsia"}, {0xFFFF00, "aqua"},  {0xFFFFFF, "white"},
};

// Indexed by the ordinal of TFontStyle, as is kStyleClose; both need FontStyleCount entries in the
// same order.
constexpr std::string_view kStyleOpen[] = {"<b>", "<i>", "<u>", "<strike>"};
constexpr std::string_view kStyleClose[] = {"</b>", "</i>", "</u>", "</strike>"};

// The fixed text takes 65 bytes and each number at least 8 digits, which gives 97 bytes in the
// usual case. Even four 19-digit numbers make 141, so the buffer suffices and n is the full
// length.
std::string ClipHeader(int64_t startHtml, int64_t endHtml, int64_t startFragment, int64_t endFragment) {
    char text[256];
    const int n = std::snprintf(text, sizeof text,
                                "Version:0.9\r\nStartHTML:%.8lld\r\nEndHTML:%.8lld\r\nStartFragment:%.8lld\r\n"
                                "EndFragment:%.8lld\r\n",
                                static_cast<long long>(startHtml), static_cast<long long>(endHtml),
                                static_cast<long long>(startFragment), static_cast<long long>(endFragment));
    return std::string(text, static_cast<size_t>(n));
}

}  // namespace

namespace {

// The colour text into buf (at least 8 bytes); the view points into buf or
// at a name.
std::string_view ColorText(TColor color, char* buf) {
    // The value is compared before it is resolved, so a system colour that resolves to black comes
    // out as #000000 and not as the name.
    for (const TNamedColor& named : kNamedColors)
        if (named.Value == color) return named.Name;
    const TColor rgb = ColorToRGB(color);
    // Eight bytes hold the seven characters and the terminating null. A plain value of 0x563412
    // gives #123456.
    std::snprintf(buf, 8, "#%02X%02X%02X", RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
    return std::string_view(buf, 7);
}

// start + colour text + tag end, built on the stack.
std::string_view ColorTag(std::string_view start, TColor color, char (&out)[64]) {
    char buf[8];
    const std::string_view text = ColorText(color, buf);
    size_t n = 0;
    // The array has to hold the longest tag: 31 bytes of kSpanStart, 7 of colour text and 2 of
    // kTagEnd make 40 of the 64. Recount when a start text grows.
    for (const std::string_view part : {start, text, kTagEnd}) {
        part.copy(out + n, part.size());
        n += part.size();
    }
    return std::string_view(out, n);
}

}  // namespace

std::string ColorToHTML(TColor color) {
    char buf[8];
    return std::string(ColorText(color, buf));
}

TVorExporterHTML::TVorExporterHTML(TVorObject* owner) : TVorCustomExporter(owner) {
    SetClipboardFormat(RegisterClipboardFormat(VorHtmlClipboardFormatName));
    SetDefaultFilter(std::string(VorExportHtmlFilter));
    // These three would read as markup inside text. The double quote is not mapped, which is why
    // GetHeader handles it separately for the face attribute.
    SetReplacement('&', "&amp;");
    SetReplacement('<', "&lt;");
    SetReplacement('>', "&gt;");
    // The document declares UTF-8: a byte that is not part of well-formed
    // UTF-8 is written as U+FFFD.
    SetRepairUtf8(true);
}

void TVorExporterHTML::SetOptions(TExportHtmlOptions value) {
    if (value == options_) return;
    Clear();
    // Conflicting options are dropped before storing, so GetHeader and GetFooter need not check
    // for these combinations.
    if (ExportAsText()) value.Exclude(heoWinClipHeader);
    if (value.Contains(heoFragmentOnly)) {
        value.Exclude(heoDoctype);
        value.Exclude(heoCharset);
    }
    options_ = value;
}

void TVorExporterHTML::SetCreateHTMLFragment(bool value) {
    if (value == options_.Contains(heoFragmentOnly)) return;
    TExportHtmlOptions o = options_;
    if (value)
        o.Include(heoFragmentOnly);
    else
        o.Exclude(heoFragmentOnly);
    // Going through SetOptions also drops the document type and charset when the fragment option
    // is turned on. Turning it off again does not bring them back.
    SetOptions(o);
}

void TVorExporterHTML::SetExportAsText(bool value) {
    if (value == ExportAsText()) return;
    TVorCustomExporter::SetExportAsText(value);
    // Switching back to false does not restore the option; the caller has to set it again.
    if (value) options_.Exclude(heoWinClipHeader);
}

void TVorExporterHTML::OpenStyles(TFontStyles styles) {
    for (int32_t i = 0; i < FontStyleCount; ++i)
        if (styles.Contains(static_cast<TFontStyle>(i))) AddData(kStyleOpen[i]);
}

void TVorExporterHTML::CloseStyles(TFontStyles styles) {
    // Walks the styles backwards so that the elements nest: with styles 0 and 1 set, b opens
    // before i, and i closes before b.
    for (int32_t i = FontStyleCount - 1; i >= 0; --i)
        if (styles.Contains(static_cast<TFontStyle>(i))) AddData(kStyleClose[i]);
}

std::string_view TVorExporterHTML::ColorTagOf(std::string_view start, TColor color) {
    // The start text is compared by address, which is enough because callers pass one of the two
    // constants. Equal text at another address would merely get its own entry.
    for (const TColorTag& known : colorTags_)
        if (known.Color == color && known.Start.data() == start.data()) return known.Tag;
    char tag[64];
    colorTags_.push_back(TColorTag{start, color, std::string(ColorTag(start, color, tag))});
    // The view points into the cache and holds until the next call adds an entry or the cache is
    // cleared, so callers hand it straight to AddData.
    return colorTags_.back().Tag;
}

void TVorExporterHTML::OpenSpan(TColor color) { AddData(ColorTagOf(kSpanStart, color)); }

void TVorExporterHTML::OpenFont(TColor color) { AddData(ColorTagOf(kFontStart, color)); }

void TVorExporterHTML::FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles) {
    // Each export resolves its colours anew: a system colour may have
    // changed since the last one.
    colorTags_.clear();
    if (backgroundChanged) OpenSpan(LastBackground());
    if (foregroundChanged) OpenFont(LastForeground());
    OpenStyles(LastStyle());
}

void TVorExporterHTML::FormatAttributeClose(bool backgroundChanged, bool foregroundChanged, TFontStyles) {
    // The tags balance only if the Last values still describe the ending run here and already
    // describe the new run in FormatAttributeOpen.
    CloseStyles(LastStyle());
    // The font element lies inside the span, so a change of background alone must close it too;
    // FormatAttributeOpen reopens it under the same condition.
    if ((backgroundChanged || foregroundChanged) && LastForeground() != Font().Color) AddData("</font>");
    if (backgroundChanged && LastBackground() != Color()) AddData("</span>");
}

void TVorExporterHTML::FormatAttributeOpen(bool backgroundChanged, bool foregroundChanged, TFontStyles) {
    if (backgroundChanged && LastBackground() != Color()) OpenSpan(LastBackground());
    if ((backgroundChanged || foregroundChanged) && LastForeground() != Font().Color) OpenFont(LastForeground());
    OpenStyles(LastStyle());
}

void TVorExporterHTML::FormatAfterLastAttribute() {
    // No change flags arrive at the end, so the elements still open are worked out from the last
    // colours alone: one that differs from the default has an element to close.
    CloseStyles(LastStyle());
    if (LastForeground() != Font().Color) AddData("</font>");
    if (UseBackground() && LastBackground() != Color()) AddData("</span>");
}

void TVorExporterHTML::FormatNewLine() { AddNewLine(); }

std::string TVorExporterHTML::GetFooter() {
    std::string footer = "</font>\r\n</code></pre>";
    // The end comment follows the closed block but precedes the end of the body, matching the
    // start comment that GetHeader puts just before the block.
    if (options_.Contains(heoWinClipHeader)) footer += kEndFragment;
    if (!options_.Contains(heoFragmentOnly)) footer += "\r\n</body>\r\n</html>";
    return footer;
}

std::string TVorExporterHTML::GetHeader() {
    const bool clip = options_.Contains(heoWinClipHeader);
    std::string text;
    if (options_.Contains(heoFragmentOnly)) {
        if (clip) text += kStartFragment;
        text += "<pre><code>";
    } else {
        if (options_.Contains(heoDoctype)) {
            text += kDoctype;
            text += "\r\n";
        }
        std::string head(kGeneratorMeta);
        if (options_.Contains(heoCharset)) {
            head += "\r\n";
            head += kCharsetMeta;
        }
        head += "\r\n<title>";
        head += Escaped(Title());
        head += "</title>";
        text += "<html>\r\n<head>\r\n";
        text += head;
        text += "\r\n</head>\r\n<body text=\"";
        // The body element carries the default colours, so runs in those colours need no font or
        // span of their own.
        text += ColorToHTML(Font().Color);
        text += "\" bgcolor=\"";
        text += ColorToHTML(Color());
        text += "\">";
        if (clip) {
            text += "\r\n";
            text += kStartFragment;
        }
        text += "<pre><code>";
    }
    // This element stays open across the whole body; GetFooter closes it.
    text += "<font ";
    // Ordinals start at 0, so fs03 has ordinal 2 and writes size 3.
    if (htmlFontSize_ != fsDefault) text += " size=" + std::to_string(static_cast<int>(htmlFontSize_) + 1);
    text += " face=\"";
    // The face stands in a quoted attribute: its quotes are escaped too.
    for (const char c : Escaped(Font().Name)) {
        if (c == '"')
            text += "&quot;";
        else
            text += c;
    }
    text += "\">";
    if (!clip) return text;

    // The clipboard header's offsets count bytes from the start of the
    // output: the document runs from the end of the clipboard header to the
    // end of the output, the fragment from the end of the start comment to
    // the start of the end comment. The numbers are 8 digits wide; a larger
    // number widens the header, so its length is settled first.
    const int64_t body = GetBufferSize();
    // Built here only to be measured and searched. It must equal the footer that is finally
    // written, or EndHTML and EndFragment point to the wrong bytes.
    const std::string footer = GetFooter();
    const auto textLength = static_cast<int64_t>(text.size());
    const auto footerLength = static_cast<int64_t>(footer.size());
    const auto startComment = static_cast<int64_t>(text.find(kStartFragment));
    const auto endComment = static_cast<int64_t>(footer.find(kEndFragment));
    std::string header = ClipHeader(0, 0, 0, 0);
    // Offsets are right once the new header is as long as the one they were computed from. For a
    // fragment with 64 bytes of text, a body of 1000 and a footer of 40, the first pass has h = 97
    // and gives StartHTML 97, EndHTML 1201, StartFragment 117 and EndFragment 1183. The length is
    // still 97, so the loop ends.
    for (;;) {
        const auto h = static_cast<int64_t>(header.size());
        std::string next = ClipHeader(h, h + textLength + body + footerLength,
                                      h + startComment + static_cast<int64_t>(kStartFragment.size()),
                                      h + textLength + body + endComment);
        const bool settled = next.size() == header.size();
        header = std::move(next);
        if (settled) break;
    }
    return header + text;
}

}  // namespace vor
