#pragma once
// The exporter framework: renders lines coloured by a highlighter into an
// output format.
//
// ExportRange walks the lines token by token, asks the highlighter for each
// token's attribute and decides where colours or font styles change (a run
// of tokens with the same colours and style is written as one run); a
// descendant writes the markup of its format through the format hooks. Token
// text is escaped through a per-byte replacement table. The body collects in
// a memory buffer, the header is put in front and the footer behind, and the
// buffer can then be saved to a file.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/color.h"
#include "base/int_helpers.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "highlight/font_style.h"
#include "text/string_list.h"

namespace vor {

class TVorCustomHighlighter;
class TVorHighlighterAttributes;
class TVorEditStrings;
class TVorEditFileWriter;

// An export without lines or without a highlighter.
class EVorExport : public std::runtime_error {
public:
    explicit EVorExport(const std::string& message) : std::runtime_error(message) {}
};

// The document font of an export.
struct TVorExportFont {
    std::string Name = "Courier New";
    int32_t Size = 10;
    TColor Color = clBlack;
    TFontStyles Style;
    friend bool operator==(const TVorExportFont&, const TVorExportFont&) = default;
};

// The translatable defaults of the exporters.
inline constexpr std::string_view VorExportUntitled = "Untitled";

class TVorCustomExporter : public TVorObject {
public:
    // The start and stop points that ExportAll passes: (column, line).
    static constexpr int32_t kExportAllStop = 0x7FFFFFFF;
    // The most bytes the buffer is sized to in advance; a larger output
    // grows as it is written.
    static constexpr int64_t kMaxPresize = int64_t{64} * 1024 * 1024;

    explicit TVorCustomExporter(TVorObject* owner = nullptr);
    ~TVorCustomExporter() override;

    TVorObject* Owner() const { return owner_; }

    // All lines: ExportRange from (1, 1) to (kExportAllStop, kExportAllStop).
    void ExportAll(TVorStrings* lines);
    // Exports the text from start up to (not including) stop; points are
    // (column, line), lines count from 1 and columns count characters from
    // 1 as the editor does: a well-formed UTF-8 sequence is one character,
    // every byte that belongs to none (a stray continuation byte) another.
    // Throws
    // EVorExport without lines or highlighter. An export that has nothing to
    // export leaves an empty buffer.
    void ExportRange(TVorStrings* lines, TPoint start, TPoint stop);
    // Writes the whole buffer to the file, replacing it safely (a failed
    // save leaves the old file as it was). Throws EVorFileError.
    void SaveToFile(const std::string& fileName);
    // ExportAll and SaveToFile in one, with the same bytes in the file: where
    // the header does not depend on the body, the output goes to the file
    // piece by piece instead of whole into the buffer (an output of tens of
    // megabytes is never held at once). The buffer is left empty. A failed
    // export or write leaves the old file as it was; throws as both do.
    void ExportAllToFile(TVorStrings* lines, const std::string& fileName);

    // The output bytes of the last export.
    const std::string& Buffer() const { return buffer_; }
    int64_t GetBufferSize() const { return static_cast<int64_t>(buffer_.size()); }

    // --- properties -----------------------------------------------------
    TColor Color() const { return color_; }
    void SetColor(TColor value) { color_ = value; }
    const std::string& DefaultFilter() const { return defaultFilter_; }
    void SetDefaultFilter(const std::string& value) { defaultFilter_ = value; }
    bool ExportAsText() const { return exportAsText_; }
    const TVorExportFont& Font() const { return font_; }
    // With a font: copies it; without (nullptr): "Courier New", 10, black,
    // no style.
    void SetFont(const TVorExportFont* font);
    void SetFont(const TVorExportFont& font) { SetFont(&font); }
    TVorCustomHighlighter* Highlighter() const { return highlighter_; }
    // Nothing for the current one; otherwise stores it (the exporter drops
    // it when it is destroyed) and calls Clear.
    void SetHighlighter(TVorCustomHighlighter* value);
    const std::string& Title() const { return title_; }
    // An empty text stores "Untitled".
    void SetTitle(const std::string& value);
    bool UseBackground() const { return useBackground_; }
    void SetUseBackground(bool value) { useBackground_ = value; }
    // The replacement of a byte (empty: the byte stays).
    const std::string& Replacement(uint8_t byte) const { return replacements_[byte]; }

    // --- virtual operations ---------------------------------------------
    virtual uint32_t GetClipboardFormat() const { return clipboardFormat_; }
    // The name of the format; empty here.
    virtual std::string GetFormatName() const { return std::string(); }
    // When the value changes: stores it and calls Clear.
    virtual void SetExportAsText(bool value);
    // Empties the buffer and resets the run state (last style empty, last
    // background clWindow, last foreground clWindowText).
    virtual void Clear();

protected:
    // Format hooks. Close: the styles the new token drops; Open (the last
    // colours and style already hold the new token's values): the styles it
    // adds; BeforeFirst: whether the first token's colours differ from the
    // document's and its style.
    virtual void FormatAttributeClose(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) = 0;
    virtual void FormatAttributeOpen(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) = 0;
    virtual void FormatAfterLastAttribute() = 0;
    virtual void FormatBeforeFirstAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles styles) = 0;
    // Writes the escaped token text.
    virtual void FormatToken(std::string_view text);
    // Writes the end of a line.
    virtual void FormatNewLine() = 0;
    virtual std::string GetFooter() = 0;
    virtual std::string GetHeader() = 0;
    // Whether GetHeader needs the body in the buffer (its size, say); when
    // not, it may be asked before the body is written.
    virtual bool HeaderNeedsBody() const { return true; }
    // Decides from the token's attribute which hooks to call.
    virtual void SetTokenAttribute(bool isSpace, const TVorHighlighterAttributes* attribute);

    // Writes the bytes at the buffer position (the end while exporting).
    void AddData(std::string_view text);
    // CR LF.
    void AddNewLine();
    // Puts text in front of the buffer's content; the position moves up by
    // its length.
    void InsertData(std::string_view text);
    // Appends the escaped token to out (cleared first); answers whether the
    // token consists of spaces (0x20) only.
    bool ReplaceReservedChars(std::string_view token, std::string& out) const;
    // The default when the colour is clNone.
    static TColor ValidatedColor(TColor color, TColor defaultColor) {
        return color == clNone ? defaultColor : color;
    }

    void SetClipboardFormat(uint32_t format) { clipboardFormat_ = format; }
    void SetReplacement(uint8_t byte, std::string text);
    // With true, the escaping writes U+FFFD for every byte that is not part
    // of a well-formed UTF-8 sequence, so that an output declared as UTF-8
    // is valid UTF-8; the table then applies to ASCII bytes only.
    void SetRepairUtf8(bool value);
    bool RepairUtf8() const { return repairUtf8_; }

    TColor LastBackground() const { return lastBackground_; }
    TColor LastForeground() const { return lastForeground_; }
    TFontStyles LastStyle() const { return lastStyle_; }

    // Escapes a text that is not a token (titles, names) with the table and
    // the UTF-8 repair.
    std::string Escaped(std::string_view text) const;

private:
    void HighlighterFreed(TVorObject* sender);
    // Room in the buffer up to `needed` bytes (the buffer's size).
    void MakeRoom(size_t needed);
    // Writes the buffer's content to the sink and empties it.
    void PassToSink();
    // The escaping; out is written only when the token changes (changed).
    bool EscapeInto(std::string_view token, std::string& out, bool& changed) const;
    void UpdateSpecialBytes();
    // The body; with scanOnce the lines are scanned as they are written
    // (their ranges were never scanned), else their stored states are used.
    void ExportLines(TVorEditStrings& store, TPoint start, TPoint stop, bool scanOnce);

    TVorObject* owner_ = nullptr;
    std::string buffer_;
    size_t position_ = 0;
    bool firstAttribute_ = false;
    TColor color_ = clWindow;
    uint32_t clipboardFormat_ = 0;
    std::string defaultFilter_;
    bool exportAsText_ = false;
    TVorExportFont font_;
    TVorCustomHighlighter* highlighter_ = nullptr;  // not owned
    TColor lastBackground_ = clWindow;
    TColor lastForeground_ = clWindowText;
    TFontStyles lastStyle_;
    std::array<std::string, 256> replacements_;
    std::array<bool, 256> special_{};  // bytes the escaping must look at
    std::string title_;
    bool useBackground_ = false;
    bool repairUtf8_ = false;
    std::string escapeScratch_;
    TVorEditFileWriter* sink_ = nullptr;  // while ExportAllToFile runs
};

}  // namespace vor
