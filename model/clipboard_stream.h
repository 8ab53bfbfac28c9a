#pragma once
// The editor's clipboard payload: tagged records (the copied text or the
// length of the plain text, the selection mode, the folded view's records)
// put on the clipboard under "Application/X-Vor-VorEdit-Tagged" beside the
// plain text, so that a paste restores the selection mode and the folds. It
// also writes and reads the column-block markers that other editors use.
//
// A record is a 16-bit tag, a 32-bit length L and L bytes of data, all
// integers little-endian, one record after the other. The payload comes
// from other programs too: every length is checked before a record is read.
//
// WriteToClipboard and ReadFromClipboard take any clipboard with the
// toolkit layer's operations (Open, Close, HasFormat, GetFormat, AddFormat,
// AsText, SetAsText).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clipboard_format.h"
#include "base/editor_types.h"
#include "base/object.h"

namespace vor {

inline constexpr std::string_view VorClipboardTaggedFormatName = "Application/X-Vor-VorEdit-Tagged";
inline constexpr std::string_view VorColumnSelectFormatName = "MSDEVColumnSelect";
inline constexpr std::string_view VorBlockTypeFormatName = "Borland IDE Block Type";
inline constexpr std::string_view VorClipboardCorrupt = "Clipboard read operation failed, data corrupt";

// Record tags.
inline constexpr int16_t VorClipTagText = 1;
inline constexpr int16_t VorClipTagPlainTextLength = 2;
inline constexpr int16_t VorClipTagSelectionMode = 3;
inline constexpr int16_t VorClipTagFolds = 4;

class TVorClipboardStream : public TVorObject {
public:
    static constexpr int32_t kRecordHeaderSize = 6;

    TVorClipboardStream() = default;

    static TVorClipboardFormat ClipboardFormatId();
    static TVorClipboardFormat ColumnSelectFormatId();
    static TVorClipboardFormat BlockTypeFormatId();

    // Empties the payload and clears TextIsPlain and ColumnMarked.
    void Clear();
    // Appends a record. ERangeError for a payload that would outgrow 32-bit
    // lengths.
    void AddTag(int16_t tag, std::string_view data);
    // The data of the first record with the tag; nullopt when there is none,
    // and always while TextIsPlain. A record that cannot be walked over (a
    // negative length) or a found record that runs past the payload throws
    // EVorEditError "Clipboard read operation failed, data corrupt".
    std::optional<std::string_view> GetTag(int16_t tag) const;
    // The same as a pointer (nullptr when none) and the record's length (0).
    const char* GetTagPointer(int16_t tag) const;
    int32_t GetTagLen(int16_t tag) const;

    // A tag 1 record with the text and its zero byte; clears TextIsPlain.
    void SetText(std::string_view text);
    // Sets TextIsPlain, keeps the text as plain text and adds a tag 2 record
    // with its length in bytes.
    void SetInternalText(std::string_view text);
    // A tag 3 record with the mode; ColumnMarked becomes true exactly for
    // smColumn.
    void SetSelectionMode(TVorSelectionMode mode);
    // The mode of a valid tag 3 record; else smColumn when ColumnMarked, else
    // smNormal (a record too short or with a value other than 0, 1, 2
    // counts as none).
    TVorSelectionMode GetSelectionMode() const;

    const std::string& GetMemory() const { return memory_; }
    int64_t GetSize() const { return static_cast<int64_t>(memory_.size()); }
    // Replaces the payload by bytes from elsewhere.
    void SetMemory(std::string bytes) { memory_ = std::move(bytes); }

    // The text to paste: the text of the tag 1 record (its last byte is the
    // terminator, whatever it holds) or the plain text; nullopt when there
    // is none.
    std::optional<std::string_view> TextData() const;
    const std::string& PlainText() const { return plainText_; }

    bool TextIsPlain() const { return textIsPlain_; }
    void SetTextIsPlain(bool value) { textIsPlain_ = value; }
    bool ColumnMarked() const { return columnMarked_; }
    void SetColumnMarked(bool value) { columnMarked_ = value; }

    // With the clipboard opened: the plain text (when carried as plain text
    // and not empty), the payload and, for a column block, the two markers;
    // closed in every case. Answers whether adding the payload succeeded.
    template <class Clipboard>
    bool WriteToClipboard(Clipboard& clipboard) const;
    // Reads the payload and the text to paste (see TextData). Throws
    // EVorEditError for a corrupt payload.
    template <class Clipboard>
    bool ReadFromClipboard(Clipboard& clipboard);

private:
    enum class TTextSource : uint8_t { None, Record, Plain };
    // After the payload was read: the text record, if any. True when found.
    bool TakeTextFromPayload();
    // No text in the payload: the plain text and the column markers.
    void TakePlainText(std::string text, bool columnSelectMarker, std::optional<std::string> blockTypeMarker);

    std::string memory_;
    std::string plainText_;
    TTextSource textSource_ = TTextSource::None;
    size_t textOffset_ = 0;
    size_t textLength_ = 0;
    bool textIsPlain_ = false;
    bool columnMarked_ = false;
};

// Closes a clipboard when the scope ends.
template <class Clipboard>
class TVorClipboardOpenScope {
public:
    explicit TVorClipboardOpenScope(Clipboard& clipboard) : clipboard_(clipboard) { clipboard_.Open(); }
    ~TVorClipboardOpenScope() { clipboard_.Close(); }
    TVorClipboardOpenScope(const TVorClipboardOpenScope&) = delete;
    TVorClipboardOpenScope& operator=(const TVorClipboardOpenScope&) = delete;

private:
    Clipboard& clipboard_;
};

template <class Clipboard>
bool TVorClipboardStream::WriteToClipboard(Clipboard& clipboard) const {
    const TVorClipboardOpenScope<Clipboard> open(clipboard);
    if (textIsPlain_ && !plainText_.empty()) clipboard.SetAsText(plainText_);
    const bool added = clipboard.AddFormat(ClipboardFormatId(), std::string_view(memory_));
    if (columnMarked_) {
        const std::string_view marker("\x02", 1);
        clipboard.AddFormat(ColumnSelectFormatId(), marker);
        clipboard.AddFormat(BlockTypeFormatId(), marker);
    }
    return added;
}

template <class Clipboard>
bool TVorClipboardStream::ReadFromClipboard(Clipboard& clipboard) {
    Clear();
    bool result = false;
    if (clipboard.HasFormat(ClipboardFormatId())) {
        std::optional<std::string> payload = clipboard.GetFormat(ClipboardFormatId());
        result = payload.has_value();
        if (payload) memory_ = std::move(*payload);
        if (TakeTextFromPayload()) return result;
    }
    std::optional<std::string> blockType;
    if (clipboard.HasFormat(BlockTypeFormatId())) blockType = clipboard.GetFormat(BlockTypeFormatId());
    TakePlainText(clipboard.AsText(), clipboard.HasFormat(ColumnSelectFormatId()), std::move(blockType));
    return true;
}

}  // namespace vor
