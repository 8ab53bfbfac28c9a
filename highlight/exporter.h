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

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/color.h"
#include "base/int_helpers.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "highlight/font_style.h"
#include "highlight/highlighter_attributes.h"
#include "text/saving/text_file.h"
#include "text/string_list.h"

namespace vor {

class TVorCustomHighlighter;
class TVorEditStrings;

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
    // ExportAllToFile hands the output to the file whenever the buffer holds
    // this much, and cuts a longer token into pieces of about this size.
    static constexpr size_t kSinkPieceBytes = size_t{1} << 20;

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
    // save leaves the old file as it was), checked as `options` say (the
    // file a question was about, or a name still free). Throws
    // EVorFileError.
    void SaveToFile(const std::string& fileName, const TVorWriteOptions& options = {});
    // ExportAll and SaveToFile in one, with the same bytes in the file: where
    // the header does not depend on the body, the output goes to the file
    // piece by piece instead of whole into the buffer (an output of tens of
    // megabytes is never held at once). The buffer is left empty. A failed
    // export or write leaves the old file as it was; throws as both do.
    void ExportAllToFile(TVorStrings* lines, const std::string& fileName, const TVorWriteOptions& options = {});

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
    // Whether what FormatAttributeClose and FormatAttributeOpen write for a
    // change of run depends on nothing but the run's colours and style
    // before and after it and on settings that stay for the whole export.
    // Then an export makes the markup of each such change once and repeats
    // it: a document changes between a few runs millions of times.
    virtual bool RunMarkupRepeats() const { return false; }
    // Decides from the token's attribute which hooks to call.
    void SetTokenAttribute(bool isSpace, const TVorHighlighterAttributes* attribute) {
        const TRunLook look = LookOf(attribute);
        // Most tokens continue the run before them: nothing to decide then.
        // (An all-space token keeps the run's foreground.)
        if (!firstAttribute_ && (!useBackground_ || look.Background == lastBackground_) &&
            (isSpace || look.Foreground == lastForeground_) && look.Style == lastStyle_)
            return;
        ChangeTokenAttribute(isSpace, look);
    }

    // Writes the bytes at the buffer position (the end while exporting).
    void AddData(std::string_view text) {
        if (position_ + text.size() <= buffer_.size()) [[likely]] {
            CopyBytes(buffer_.data() + position_, text);
            position_ += text.size();
        } else {
            AddDataGrowing(text);
        }
    }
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

    // The piece size of ExportAllToFile (at least 4 bytes); smaller pieces
    // let a test cut short lines and tokens at many places.
    void SetSinkPieceBytes(size_t bytes) { sinkPiece_ = std::max<size_t>(bytes, 4); }

    TColor LastBackground() const { return lastBackground_; }
    TColor LastForeground() const { return lastForeground_; }
    TFontStyles LastStyle() const { return lastStyle_; }

    // Escapes a text that is not a token (titles, names) with the table and
    // the UTF-8 repair.
    std::string Escaped(std::string_view text) const;

private:
    // Bit flags of a byte for the escaping's first look at a token.
    static constexpr uint8_t kNotSpace = 1;  // anything but 0x20
    static constexpr uint8_t kSpecial = 2;   // replaced, or looked at for the UTF-8 repair

    void HighlighterFreed(TVorObject* sender);
    // The copy of the few bytes a token or a tag mostly has, without a call:
    // fixed-size moves from both ends that overlap in the middle, inside the
    // source's bounds.
    static void CopyBytes(char* to, std::string_view from) {
        const size_t n = from.size();
        const char* p = from.data();
        if (n == 0) return;
        if (n < 4) {
            to[0] = p[0];
            to[n / 2] = p[n / 2];
            to[n - 1] = p[n - 1];
        } else if (n < 8) {
            std::memcpy(to, p, 4);
            std::memcpy(to + n - 4, p + n - 4, 4);
        } else if (n <= 16) {
            std::memcpy(to, p, 8);
            std::memcpy(to + n - 8, p + n - 8, 8);
        } else if (n <= 32) {
            std::memcpy(to, p, 16);
            std::memcpy(to + n - 16, p + n - 16, 16);
        } else if (n <= 64) {
            std::memcpy(to, p, 32);
            std::memcpy(to + n - 32, p + n - 32, 32);
        } else {
            std::memcpy(to, p, n);
        }
    }
    void AddDataGrowing(std::string_view text);
    // The colours and style a token of the attribute is written in.
    struct TRunLook {
        TColor Background = clNone;
        TColor Foreground = clNone;
        TFontStyles Style;
        friend bool operator==(const TRunLook&, const TRunLook&) = default;
    };
    TRunLook LookOf(const TVorHighlighterAttributes* attribute) const {
        if (attribute == nullptr) return TRunLook{color_, font_.Color, TFontStyles{}};
        // clDefault stands for "the surrounding colour" as clNone does.
        const auto valid = [](TColor c, TColor def) { return c == clDefault ? def : ValidatedColor(c, def); };
        return TRunLook{valid(attribute->Background(), color_), valid(attribute->Foreground(), font_.Color),
                        attribute->Style()};
    }
    // The markup of a token that changes the run (or is the first), through
    // the format hooks or repeated from the last time the same change was
    // made.
    void ChangeTokenAttribute(bool isSpace, const TRunLook& look);
    // The run's colours and style after a token of the look.
    void EnterRun(bool isSpace, const TRunLook& look) {
        lastBackground_ = look.Background;
        // An all-space token keeps the foreground and style of the run.
        if (!isSpace) {
            lastForeground_ = look.Foreground;
            lastStyle_ = look.Style;
        }
    }
    // A change of run as the hooks see it: the run before, the token's
    // look and whether the token is all spaces.
    struct TRunChange {
        TRunLook From;
        TRunLook To;
        bool IsSpace = false;
        bool Known = false;
        std::string Markup;
    };
    static size_t RunChangeSlot(const TRunLook& from, const TRunLook& to, bool isSpace);
    static constexpr size_t kRunChangeSlots = 256;
    // Writes a token with its attribute's markup in front, escaped.
    void ExportToken(std::string_view token, const TVorHighlighterAttributes* attribute);
    // The same for a token larger than a piece of the streamed output: its
    // escaped text goes to the file piece by piece.
    void ExportTokenInPieces(std::string_view token, const TVorHighlighterAttributes* attribute);
    // Where to cut the first piece of at most `piece` bytes (at least 4) off
    // the text so that no UTF-8 sequence is split.
    static size_t PieceCut(std::string_view text, size_t piece);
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
    std::array<uint8_t, 256> byteFlags_{};  // kNotSpace, kSpecial
    std::string title_;
    bool useBackground_ = false;
    bool repairUtf8_ = false;
    std::string escapeScratch_;
    // The markup of the changes of run made in this export, by a hash of
    // the change (a later change with the same hash takes the slot).
    std::array<TRunChange, kRunChangeSlots> runChanges_;
    bool repeatRunMarkup_ = false;  // RunMarkupRepeats, for the export running
    TVorEditFileWriter* sink_ = nullptr;  // while ExportAllToFile runs
    size_t sinkPiece_ = kSinkPieceBytes;
    // The buffered bytes at which the output goes to the sink: the piece
    // size while streaming, else never.
    size_t passAt_ = std::numeric_limits<size_t>::max();
};

}  // namespace vor
