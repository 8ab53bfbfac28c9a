#include "highlight/exporter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "base/clipboard_format.h"
#include "base/utf8.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/highlighter_base.h"
#include "text/edit_lines.h"
#include "text/large_pages.h"
#include "text/logical_physical_convertor.h"
#include "text/saving/text_file.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"

namespace vor {
namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at s[i] (lead byte >= 0x80),
// or 0 when the bytes there do not form one (stray continuation byte,
// overlong form, surrogate, value above U+10FFFF, cut-off sequence).
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    char32_t cp = 0;
    return static_cast<size_t>(DecodeUtf8(p + i, p + s.size(), cp));
}

// The byte offset in a line of the character at `column` (1-based), counted
// as the editor counts: a well-formed sequence is one character, and so is
// every byte that is not part of one (a stray continuation byte, a lead byte
// whose sequence is cut off). A column past the line gives its length.
size_t OffsetOfColumn(std::string_view line, int64_t column) {
    size_t i = 0;
    for (int64_t c = 1; c < column && i < line.size(); ++c) i += static_cast<size_t>(Utf8CharLenAt(line, i));
    return i;
}

// Makes the capacity of `buffer` at least `capacity`; a block of megabytes
// asks for large pages before its first byte is written (the copy of the
// old content included).
void ReserveInLargePages(std::string& buffer, size_t capacity) {
    if (capacity <= buffer.capacity()) return;
    std::string grown;
    grown.reserve(capacity);
    AskForLargePages(grown.data(), grown.capacity());
    grown.append(buffer);
    buffer.swap(grown);
}

// Attaches the highlighter to a store for the duration of an export and
// detaches it on the way out, also when the export fails.
class TAttachGuard {
public:
    TAttachGuard(TVorCustomHighlighter& highlighter, TVorEditStrings& lines) : highlighter_(highlighter), lines_(lines) {
        highlighter_.AttachToLines(&lines_);
    }
    ~TAttachGuard() { highlighter_.DetachFromLines(&lines_); }
    TAttachGuard(const TAttachGuard&) = delete;
    TAttachGuard& operator=(const TAttachGuard&) = delete;

private:
    TVorCustomHighlighter& highlighter_;
    TVorEditStrings& lines_;
};

}  // namespace

TVorCustomExporter::TVorCustomExporter(TVorObject* owner) : owner_(owner) {
    clipboardFormat_ = cfText;
    color_ = clWindow;
    SetFont(nullptr);
    TVorCustomExporter::Clear();
    title_ = std::string(VorExportUntitled);
    // The byte table also tells spaces from other bytes: it must be right
    // for an exporter that escapes nothing, too.
    UpdateSpecialBytes();
}

TVorCustomExporter::~TVorCustomExporter() {
    if (highlighter_ != nullptr)
        highlighter_->RemoveFreeNotification(TVorNotifyEvent(this, &TVorCustomExporter::HighlighterFreed));
}

void TVorCustomExporter::HighlighterFreed(TVorObject* sender) {
    if (highlighter_ != nullptr && sender == static_cast<TVorObject*>(highlighter_)) highlighter_ = nullptr;
}

void TVorCustomExporter::SetFont(const TVorExportFont* font) {
    font_ = font != nullptr ? *font : TVorExportFont{};
}

void TVorCustomExporter::SetHighlighter(TVorCustomHighlighter* value) {
    if (value == highlighter_) return;
    const TVorNotifyEvent freed(this, &TVorCustomExporter::HighlighterFreed);
    if (highlighter_ != nullptr) highlighter_->RemoveFreeNotification(freed);
    highlighter_ = value;
    if (highlighter_ != nullptr) highlighter_->AddFreeNotification(freed);
    Clear();
}

void TVorCustomExporter::SetTitle(const std::string& value) {
    if (value == title_) return;
    title_ = value.empty() ? std::string(VorExportUntitled) : value;
}

void TVorCustomExporter::SetExportAsText(bool value) {
    if (value == exportAsText_) return;
    exportAsText_ = value;
    Clear();
}

void TVorCustomExporter::Clear() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    position_ = 0;
    lastStyle_ = TFontStyles{};
    lastBackground_ = clWindow;
    lastForeground_ = clWindowText;
}

void TVorCustomExporter::AddDataGrowing(std::string_view text) {
    const size_t end = position_ + text.size();
    MakeRoom(end);
    std::memcpy(buffer_.data() + position_, text.data(), text.size());
    position_ = end;
}

void TVorCustomExporter::MakeRoom(size_t needed) {
    // The buffer's size runs ahead of the position by up to a step of
    // zero-filled room (cut back to the position when the export ends), so
    // that the many small writes of an export are plain copies. Its
    // capacity grows geometrically; an output of megabytes is filled in
    // large pages, asked for before its first touch.
    constexpr size_t kRoomStep = size_t{1} << 20;
    if (needed > buffer_.capacity()) ReserveInLargePages(buffer_, std::max(needed, buffer_.capacity() * 2));
    buffer_.resize(std::min(buffer_.capacity(), std::max(needed, buffer_.size() + kRoomStep)));
}

void TVorCustomExporter::AddNewLine() { AddData("\r\n"); }

void TVorCustomExporter::InsertData(std::string_view text) {
    if (text.empty()) return;
    const size_t needed = buffer_.size() + text.size();
    if (needed > buffer_.capacity()) ReserveInLargePages(buffer_, (needed + 6144) / 4096 * 4096);
    buffer_.insert(0, text);
    position_ += text.size();
}

void TVorCustomExporter::FormatToken(std::string_view text) { AddData(text); }

bool TVorCustomExporter::EscapeInto(std::string_view token, std::string& out, bool& changed) const {
    changed = false;
    bool isSpace = true;
    const size_t n = token.size();
    size_t runStart = 0;
    size_t i = 0;
    while (i < n) {
        const auto b = static_cast<uint8_t>(token[i]);
        if (b != ' ') isSpace = false;
        if ((byteFlags_[b] & kSpecial) == 0) {
            ++i;
            continue;
        }
        const bool repair = repairUtf8_ && b >= 0x80;
        if (repair) {
            const size_t len = Utf8SequenceLength(token, i);
            if (len != 0) {
                i += len;
                continue;
            }
        }
        if (!changed) out.clear();
        changed = true;
        out.append(token.substr(runStart, i - runStart));
        out.append(repair ? kReplacementChar : std::string_view(replacements_[b]));
        ++i;
        runStart = i;
    }
    if (changed) out.append(token.substr(runStart));
    return isSpace;
}

bool TVorCustomExporter::ReplaceReservedChars(std::string_view token, std::string& out) const {
    bool changed = false;
    const bool isSpace = EscapeInto(token, out, changed);
    if (!changed) out.assign(token);
    return isSpace;
}

void TVorCustomExporter::SetReplacement(uint8_t byte, std::string text) {
    replacements_[byte] = std::move(text);
    UpdateSpecialBytes();
}

void TVorCustomExporter::SetRepairUtf8(bool value) {
    repairUtf8_ = value;
    UpdateSpecialBytes();
}

void TVorCustomExporter::UpdateSpecialBytes() {
    for (size_t b = 0; b < 256; ++b) {
        const bool special = !replacements_[b].empty() || (repairUtf8_ && b >= 0x80);
        byteFlags_[b] = static_cast<uint8_t>((b != ' ' ? kNotSpace : 0) | (special ? kSpecial : 0));
    }
}

std::string TVorCustomExporter::Escaped(std::string_view text) const {
    std::string out;
    ReplaceReservedChars(text, out);
    return out;
}

void TVorCustomExporter::ExportToken(std::string_view token, const TVorHighlighterAttributes* attribute) {
    // Streamed into a file, a token larger than a piece goes out in pieces.
    if (token.size() > passAt_) [[unlikely]] {
        ExportTokenInPieces(token, attribute);
        return;
    }
    // One look at every byte tells whether the token is all spaces and
    // whether it needs escaping at all (most do not).
    uint8_t flags = 0;
    for (const char c : token) flags |= byteFlags_[static_cast<uint8_t>(c)];
    if ((flags & kSpecial) == 0) {
        SetTokenAttribute((flags & kNotSpace) == 0, attribute);
        FormatToken(token);
        return;
    }
    bool changed = false;
    const bool isSpace = EscapeInto(token, escapeScratch_, changed);
    SetTokenAttribute(isSpace, attribute);
    FormatToken(changed ? std::string_view(escapeScratch_) : token);
}

size_t TVorCustomExporter::PieceCut(std::string_view text, size_t piece) {
    if (text.size() <= piece) return text.size();
    // A cut before a byte that is no continuation byte (10xxxxxx) splits no
    // UTF-8 sequence; nor does a cut after three continuation bytes, as a
    // sequence holds at most three. Either way each piece escapes as it
    // would inside the whole token.
    const auto continuation = [&](size_t i) { return (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; };
    for (size_t back = 0; back < 4 && back < piece; ++back)
        if (!continuation(piece - back)) return piece - back;
    return piece;
}

void TVorCustomExporter::ExportTokenInPieces(std::string_view token, const TVorHighlighterAttributes* attribute) {
    uint8_t flags = 0;
    for (const char c : token) flags |= byteFlags_[static_cast<uint8_t>(c)];
    SetTokenAttribute((flags & kNotSpace) == 0, attribute);
    while (!token.empty()) {
        const std::string_view piece = token.substr(0, PieceCut(token, passAt_));
        bool changed = false;
        if ((flags & kSpecial) != 0) EscapeInto(piece, escapeScratch_, changed);
        FormatToken(changed ? std::string_view(escapeScratch_) : piece);
        token.remove_prefix(piece.size());
        if (position_ >= passAt_) PassToSink();
    }
}

size_t TVorCustomExporter::RunChangeSlot(const TRunLook& from, const TRunLook& to, bool isSpace) {
    // Few colours and styles, so a product of them spreads the changes
    // of one document over the slots well enough.
    uint32_t h = from.Foreground * 0x9E3779B1u;
    h ^= to.Foreground * 0x85EBCA77u;
    h ^= (from.Background ^ (to.Background << 1)) * 0xC2B2AE3Du;
    h ^= (from.Style.Bits() | (to.Style.Bits() << 8) | (isSpace ? 0x10000u : 0u)) * 0x27D4EB2Fu;
    return (h ^ (h >> 16)) % kRunChangeSlots;
}

void TVorCustomExporter::ChangeTokenAttribute(bool isSpace, const TRunLook& look) {
    if (firstAttribute_) {
        firstAttribute_ = false;
        lastBackground_ = look.Background;
        lastForeground_ = look.Foreground;
        lastStyle_ = look.Style;
        FormatBeforeFirstAttribute(useBackground_ && look.Background != color_, look.Foreground != font_.Color,
                                   look.Style);
        return;
    }
    const TRunLook from{lastBackground_, lastForeground_, lastStyle_};
    TRunChange* slot = nullptr;
    if (repeatRunMarkup_) {
        slot = &runChanges_[RunChangeSlot(from, look, isSpace)];
        if (slot->Known && slot->IsSpace == isSpace && slot->From == from && slot->To == look) {
            AddData(slot->Markup);
            EnterRun(isSpace, look);
            return;
        }
    }
    // An all-space token keeps the foreground and style of the run it joins.
    // When its own style differs, the descendant still gets the close/open
    // pair (with nothing removed or added), so the run's elements are closed
    // and reopened around it unchanged.
    const bool backgroundChanged = useBackground_ && look.Background != from.Background;
    const bool foregroundChanged = !isSpace && look.Foreground != from.Foreground;
    const TFontStyles removed = isSpace ? TFontStyles{} : from.Style - look.Style;
    const TFontStyles added = isSpace ? TFontStyles{} : look.Style - from.Style;
    const size_t markupStart = position_;
    FormatAttributeClose(backgroundChanged, foregroundChanged, removed);
    EnterRun(isSpace, look);
    FormatAttributeOpen(backgroundChanged, foregroundChanged, added);
    if (slot != nullptr)
        *slot = TRunChange{from, look, isSpace, true, std::string(buffer_.data() + markupStart, position_ - markupStart)};
}

void TVorCustomExporter::ExportAll(TVorStrings* lines) {
    ExportRange(lines, TPoint{1, 1}, TPoint{kExportAllStop, kExportAllStop});
}

void TVorCustomExporter::ExportRange(TVorStrings* lines, TPoint start, TPoint stop) {
    if (lines == nullptr || highlighter_ == nullptr)
        throw EVorExport("TVorCustomExporter.ExportAll: no lines or highlighter assigned.");
    // Whatever happens below, nothing of an earlier export stays behind.
    buffer_.clear();
    position_ = 0;
    const int32_t count = lines->GetCount();
    // Whether the caller asked for an empty range, before clamping: only a
    // range that reaches past the start can export a lone empty line.
    const bool askedEmpty = stop.y < start.y || (stop.y == start.y && stop.x <= start.x);
    start.y = std::max(start.y, 1);
    if (count == 0 || start.y > count || stop.y < start.y) return;
    stop.y = std::clamp(stop.y, 1, count);
    const auto lineLength = [lines](int32_t line) {
        return static_cast<int32_t>(std::min<size_t>(lines->GetString(line - 1).size(), 0x7FFFFFFE));
    };
    stop.x = std::clamp(stop.x, 1, lineLength(stop.y) + 1);
    start.x = std::clamp(start.x, 1, lineLength(start.y) + 1);
    // An empty range on one line exports nothing. The one exception is a
    // text of exactly one empty line exported whole: its body is that line's
    // end, as for any other text.
    const bool loneEmptyLine = count == 1 && lineLength(1) == 0 && !askedEmpty;
    if (start.y == stop.y && start.x >= stop.x && !loneEmptyLine) return;

    // Scan the editor's own store where there is one; copy any other list.
    TVorEditStrings* store = dynamic_cast<TVorEditStrings*>(lines);
    if (store == nullptr) {
        if (auto* facade = dynamic_cast<TVorEditLines*>(lines)) store = facade->TextBuffer();
    }
    std::unique_ptr<TVorEditStringList> copy;
    if (store == nullptr) {
        copy = std::make_unique<TVorEditStringList>();
        copy->AddStrings(*lines);
        store = copy.get();
    }
    // Lines the highlighter has never scanned (no range list of its own in
    // the store yet) are scanned in the one pass that exports them.
    const bool unseen = store->GetRange(highlighter_->GetRangeKey()) == nullptr;
    {
        const TAttachGuard attached(*highlighter_, *store);
        try {
            highlighter_->SetCurrentLines(store);
            if (!unseen) highlighter_->ScanRanges();
            ExportLines(*store, start, stop, unseen);
        } catch (...) {
            // A failed export leaves no half-written document to be saved.
            buffer_.clear();
            position_ = 0;
            throw;
        }
    }
}

void TVorCustomExporter::ExportLines(TVorEditStrings& store, TPoint start, TPoint stop, bool scanOnce) {
    // Streamed into a file, the output passes through the buffer a piece at a
    // time (the header first: it does not depend on the body), also within a
    // line: one line may hold the whole text.
    passAt_ = sink_ != nullptr ? sinkPiece_ : std::numeric_limits<size_t>::max();
    const int64_t presize =
        sink_ != nullptr ? static_cast<int64_t>(2 * std::min(sinkPiece_, kSinkPieceBytes))
                         : std::clamp<int64_t>((static_cast<int64_t>(stop.y) - start.y) * 128, 4096, kMaxPresize);
    ReserveInLargePages(buffer_, static_cast<size_t>(presize));
    if (sink_ != nullptr) AddData(GetHeader());
    firstAttribute_ = true;
    // The hooks' markup may depend on settings changed since the last export.
    for (TRunChange& change : runChanges_) change.Known = false;
    repeatRunMarkup_ = RunMarkupRepeats();
    TVorCustomHighlighter& h = *highlighter_;
    // The cut points as byte offsets of their lines: tokens are cut there,
    // whatever characters they begin or end with.
    constexpr size_t kLineEnd = std::numeric_limits<size_t>::max();
    const size_t startByte = start.x > 1 ? OffsetOfColumn(store.GetString(start.y - 1), start.x) : 0;
    const size_t stopByte = OffsetOfColumn(store.GetString(stop.y - 1), stop.x);
    // The tokens of the line (from 1) the highlighter has just been set to.
    const auto exportLine = [&](int32_t line) {
        const size_t from = line == start.y ? startByte : 0;
        const size_t to = line == stop.y ? stopByte : kLineEnd;
        while (!h.GetEol()) {
            const char* tokenStart = nullptr;
            int32_t tokenLength = 0;
            h.GetTokenRef(tokenStart, tokenLength);
            TVorHighlighterAttributes* attribute = h.GetTokenAttribute();
            std::string_view token =
                tokenLength > 0 ? std::string_view(tokenStart, static_cast<size_t>(tokenLength)) : std::string_view();
            if (from > 0 || to != kLineEnd) {
                const auto pos = static_cast<size_t>(std::max(h.GetTokenPos(), 0));
                const size_t end = std::min(pos + token.size(), to);
                const size_t begin = std::max(pos, from);
                token = begin < end ? token.substr(begin - pos, end - begin) : std::string_view();
            }
            if (!token.empty()) {
                ExportToken(token, attribute);
                if (position_ >= passAt_) PassToSink();
            }
            h.Next();
        }
        FormatNewLine();
        if (position_ >= passAt_) PassToSink();
    };
    if (scanOnce) {
        h.ScanLinesWalking(stop.y - 1, [&](int32_t index) {
            if (index + 1 >= start.y) exportLine(index + 1);
        });
    } else {
        for (int32_t line = start.y; line <= stop.y; ++line) {
            h.StartAtLine(line - 1);
            exportLine(line);
        }
    }
    if (!firstAttribute_) FormatAfterLastAttribute();
    buffer_.resize(position_);
    if (sink_ == nullptr) {
        const std::string header = GetHeader();
        InsertData(header);
    }
    const std::string footer = GetFooter();
    AddData(footer);
    buffer_.resize(position_);
    if (sink_ != nullptr) PassToSink();
}

void TVorCustomExporter::PassToSink() {
    sink_->WriteBytes(std::string_view(buffer_.data(), position_));
    position_ = 0;
}

void TVorCustomExporter::ExportAllToFile(TVorStrings* lines, const std::string& fileName,
                                         const TVorWriteOptions& options) {
    if (HeaderNeedsBody()) {
        ExportAll(lines);
        SaveToFile(fileName, options);
    } else {
        TVorEditFileWriter writer(fileName, options);
        sink_ = &writer;
        try {
            ExportAll(lines);
        } catch (...) {
            // The writer goes without a commit: the file keeps its old content.
            sink_ = nullptr;
            passAt_ = std::numeric_limits<size_t>::max();
            throw;
        }
        sink_ = nullptr;
        passAt_ = std::numeric_limits<size_t>::max();
        writer.Commit();
    }
    buffer_.clear();
    position_ = 0;
}

void TVorCustomExporter::SaveToFile(const std::string& fileName, const TVorWriteOptions& options) {
    TVorEditFileWriter writer(fileName, options);
    writer.WriteBytes(buffer_);
    writer.Commit();
}

}  // namespace vor
