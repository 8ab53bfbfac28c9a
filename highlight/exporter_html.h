#pragma once
// The HTML exporter: the highlighted text as an HTML document (or a
// fragment) in UTF-8, the text in a preformatted block and each run of
// tokens with the same colours and style wrapped in span, font and style
// elements.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/flag_set.h"
#include "highlight/exporter.h"

namespace vor {

enum class TExportHtmlOption : uint8_t {
    heoFragmentOnly,   // only the preformatted block
    heoDoctype,        // the document type declaration first
    heoCharset,        // the meta element declaring UTF-8
    heoWinClipHeader,  // the HTML clipboard header and the fragment comments
};
using enum TExportHtmlOption;
using TExportHtmlOptions = TFlagSet<TExportHtmlOption>;

// fs01 .. fs07 give the size attribute 1 .. 7; fsDefault gives none.
enum class THTMLFontSize : uint8_t { fs01, fs02, fs03, fs04, fs05, fs06, fs07, fsDefault };
using enum THTMLFontSize;

inline constexpr std::string_view VorExportHtmlFilter = "HTML Document (*.htm,*.html)|*.htm;*.html";
inline constexpr std::string_view VorExportHtmlFormatName = "HTML";
// The clipboard format name of HTML.
inline constexpr std::string_view VorHtmlClipboardFormatName = "HTML Format";

// The colour as HTML writes it: one of 15 names for exactly those colour
// values, else "#RRGGBB" of the resolved colour.
std::string ColorToHTML(TColor color);

class TVorExporterHTML : public TVorCustomExporter {
public:
    explicit TVorExporterHTML(TVorObject* owner = nullptr);

    TExportHtmlOptions Options() const { return options_; }
    // Nothing when unchanged; otherwise Clear and store; the clipboard header
    // is dropped while ExportAsText is set, the document type and charset
    // when the fragment option is set.
    void SetOptions(TExportHtmlOptions value);
    bool CreateHTMLFragment() const { return options_.Contains(heoFragmentOnly); }
    void SetCreateHTMLFragment(bool value);
    THTMLFontSize HTMLFontSize() const { return htmlFontSize_; }
    void SetHTMLFontSize(THTMLFontSize value) { htmlFontSize_ = value; }

    std::string GetFormatName() const override { return std::string(VorExportHtmlFormatName); }
    void SetExportAsText(bool value) override;

protected:
    void FormatAttributeClose(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatAttributeOpen(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatAfterLastAttribute() override;
    void FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) override;
    void FormatNewLine() override;
    std::string GetFooter() override;
    std::string GetHeader() override;
    // Only the clipboard header counts the body's bytes.
    bool HeaderNeedsBody() const override { return options_.Contains(heoWinClipHeader); }
    bool RunMarkupRepeats() const override { return true; }

private:
    void OpenStyles(TFontStyles styles);
    void CloseStyles(TFontStyles styles);
    void OpenSpan(TColor color);
    void OpenFont(TColor color);
    // The opening tag (kind and colour), built once per export: an export
    // writes a few colours millions of times.
    std::string_view ColorTagOf(std::string_view start, TColor color);

    struct TColorTag {
        std::string_view Start;
        TColor Color;
        std::string Tag;
    };
    std::vector<TColorTag> colorTags_;
    TExportHtmlOptions options_{heoDoctype, heoCharset};
    THTMLFontSize htmlFontSize_ = fs03;
};

}  // namespace vor
