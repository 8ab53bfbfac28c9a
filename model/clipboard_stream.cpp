/*
 * Builds and reads a clipboard payload: tagged records one after another in memory_, with plain
 * text kept beside it in plainText_. The setters append records through AddTag, and the getters
 * walk them through GetTag. For pasting, TakeTextFromPayload or TakePlainText chooses where
 * TextData reads from. The flag textIsPlain_ hides the records while the text does not come with
 * them. Returned views and pointers refer to the two strings and end with the next change to them.
 */
#include "model/clipboard_stream.h"

#include <cstring>
#include <limits>

#include "base/range_error.h"

namespace vor {
namespace {

// Low byte first on any machine: 0x34, 0x12 reads as 0x1234. The unsigned casts keep a byte above
// 0x7F from spreading its sign into the high byte.
int16_t ReadInt16(const std::string& s, size_t at) {
    const auto lo = static_cast<uint16_t>(static_cast<uint8_t>(s[at]));
    const auto hi = static_cast<uint16_t>(static_cast<uint8_t>(s[at + 1]));
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

int32_t ReadInt32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return static_cast<int32_t>(v);
}

void AppendInt16(std::string& s, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void AppendInt32(std::string& s, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

[[noreturn]] void Corrupt() { throw EVorEditError(std::string(VorClipboardCorrupt)); }

}  // namespace

// The static registers the format on the first call only; later calls return the same id.
TVorClipboardFormat TVorClipboardStream::ClipboardFormatId() {
    static const TVorClipboardFormat id = RegisterClipboardFormat(VorClipboardTaggedFormatName);
    return id;
}

TVorClipboardFormat TVorClipboardStream::ColumnSelectFormatId() {
    static const TVorClipboardFormat id = RegisterClipboardFormat(VorColumnSelectFormatName);
    return id;
}

TVorClipboardFormat TVorClipboardStream::BlockTypeFormatId() {
    static const TVorClipboardFormat id = RegisterClipboardFormat(VorBlockTypeFormatName);
    return id;
}

void TVorClipboardStream::Clear() {
    memory_.clear();
    plainText_.clear();
    textSource_ = TTextSource::None;
    textOffset_ = 0;
    textLength_ = 0;
    textIsPlain_ = false;
    columnMarked_ = false;
}

void TVorClipboardStream::AddTag(int16_t tag, std::string_view data) {
    const auto length = CheckedNarrow<int32_t>(data.size());
    if (memory_.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - data.size() - kRecordHeaderSize)
        throw ERangeError("Range check error: clipboard payload too large");
    // Reserving first means a failed allocation cannot leave half a record behind. It may also
    // move the buffer, so data must not point into memory_.
    memory_.reserve(memory_.size() + kRecordHeaderSize + data.size());
    AppendInt16(memory_, tag);
    AppendInt32(memory_, length);
    memory_.append(data);
}

// The first record with the tag wins, so adding a tag twice leaves the second unseen. A wanted
// record that runs past the end throws, while an unwanted one just ends the search.
std::optional<std::string_view> TVorClipboardStream::GetTag(int16_t tag) const {
    if (textIsPlain_) return std::nullopt;
    const size_t size = memory_.size();
    size_t pos = 0;
    while (size - pos >= static_cast<size_t>(kRecordHeaderSize)) {
        const int16_t recordTag = ReadInt16(memory_, pos);
        const int32_t length = ReadInt32(memory_.data() + pos + 2);
        // A negative length cannot be walked over.
        if (length < 0) Corrupt();
        const size_t dataStart = pos + kRecordHeaderSize;
        const auto len = static_cast<size_t>(length);
        // Compared with the bytes left, so a huge length cannot overflow a sum; it also keeps pos
        // within size.
        const bool fits = len <= size - dataStart;
        if (recordTag == tag) {
            if (!fits) Corrupt();
            return std::string_view(memory_).substr(dataStart, len);
        }
        // A record that runs past the end leaves no further records.
        if (!fits) return std::nullopt;
        pos = dataStart + len;
    }
    return std::nullopt;
}

// Null means no such record; an empty one gives a pointer, though GetTagLen returns 0 for both.
const char* TVorClipboardStream::GetTagPointer(int16_t tag) const {
    const std::optional<std::string_view> data = GetTag(tag);
    return data ? data->data() : nullptr;
}

int32_t TVorClipboardStream::GetTagLen(int16_t tag) const {
    const std::optional<std::string_view> data = GetTag(tag);
    return data ? static_cast<int32_t>(data->size()) : 0;
}

// The added zero is the byte TakeTextFromPayload later takes off: "abc" is stored as 4 bytes.
void TVorClipboardStream::SetText(std::string_view text) {
    textIsPlain_ = false;
    std::string data;
    data.reserve(text.size() + 1);
    data.append(text);
    data.push_back('\0');
    AddTag(VorClipTagText, data);
}

// The payload gets only the length, by which TakePlainText can tell whether payload and text
// belong together.
void TVorClipboardStream::SetInternalText(std::string_view text) {
    textIsPlain_ = true;
    plainText_ = std::string(text);
    std::string data;
    AppendInt32(data, CheckedNarrow<int32_t>(text.size()));
    AddTag(VorClipTagPlainTextLength, data);
}

void TVorClipboardStream::SetSelectionMode(TVorSelectionMode mode) {
    const char ordinal = static_cast<char>(static_cast<uint8_t>(mode));
    AddTag(VorClipTagSelectionMode, std::string_view(&ordinal, 1));
    columnMarked_ = mode == smColumn;
}

TVorSelectionMode TVorClipboardStream::GetSelectionMode() const {
    const std::optional<std::string_view> data = GetTag(VorClipTagSelectionMode);
    if (data && !data->empty()) {
        const auto ordinal = static_cast<uint8_t>((*data)[0]);
        // An ordinal above smColumn is no known mode, so the column flag decides, as it does
        // without a record.
        if (ordinal <= static_cast<uint8_t>(smColumn)) return static_cast<TVorSelectionMode>(ordinal);
    }
    return columnMarked_ ? smColumn : smNormal;
}

std::optional<std::string_view> TVorClipboardStream::TextData() const {
    switch (textSource_) {
        case TTextSource::Record: return std::string_view(memory_).substr(textOffset_, textLength_);
        case TTextSource::Plain: return std::string_view(plainText_);
        default: return std::nullopt;
    }
}

bool TVorClipboardStream::TakeTextFromPayload() {
    const std::optional<std::string_view> text = GetTag(VorClipTagText);
    if (!text || text->empty()) return false;
    // The last byte terminates the text whatever it holds; the text is
    // everything before it (zero bytes inside included).
    textSource_ = TTextSource::Record;
    // Kept as an offset because a pointer would dangle if memory_ grew. A record of one byte is a
    // valid empty text.
    textOffset_ = static_cast<size_t>(text->data() - memory_.data());
    textLength_ = text->size() - 1;
    memory_[textOffset_ + textLength_] = '\0';
    return true;
}

void TVorClipboardStream::TakePlainText(std::string text, bool columnSelectMarker,
                                        std::optional<std::string> blockTypeMarker) {
    plainText_ = std::move(text);
    textSource_ = TTextSource::Plain;
    if (!plainText_.empty()) {
        // The payload belongs to this text only when it names its length.
        const std::optional<std::string_view> length = GetTag(VorClipTagPlainTextLength);
        // If the payload names 12 bytes and the text has 10, the records describe some other text
        // and are hidden from GetTag.
        if (!length || length->size() < 4 ||
            static_cast<int64_t>(ReadInt32(length->data())) != static_cast<int64_t>(plainText_.size()))
            textIsPlain_ = true;
    }
    // The column marker wins over the block type, which counts only when exactly one byte long;
    // with neither, columnMarked_ keeps its value.
    if (columnSelectMarker)
        columnMarked_ = true;
    else if (blockTypeMarker && blockTypeMarker->size() == 1)
        columnMarked_ = (*blockTypeMarker)[0] == 2;
}

}  // namespace vor
