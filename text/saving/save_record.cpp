#include "text/saving/save_record.h"

#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vor {

struct TVorContentHash::TState {
    sha256_ctx Context;
};

TVorContentHash::TVorContentHash() : state_(std::make_unique<TState>()) { sha256_init(&state_->Context); }

TVorContentHash::~TVorContentHash() = default;

void TVorContentHash::Add(const char* data, size_t size) {
    sha256_update(&state_->Context, size, reinterpret_cast<const uint8_t*>(data));
}

TVorSha256 TVorContentHash::Finish() {
    static_assert(SHA256_DIGEST_SIZE == sizeof(TVorSha256));
    TVorSha256 digest{};
    sha256_digest(&state_->Context, digest.size(), digest.data());
    return digest;
}

namespace {

constexpr std::string_view kHeader = "Vorlindo save record 1\n";
constexpr std::string_view kSizeKey = "size ";
constexpr std::string_view kHashKey = "sha256 ";
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kKept = "kept\n";
constexpr std::string_view kRestoring = "restoring\n";
constexpr std::string_view kRestore = "restore\n";
constexpr std::string_view kSuperseded = "superseded\n";

// Takes `key`, the value and its line break off the front of `text`;
// nothing when the text does not start so.
std::optional<std::string_view> TakeLine(std::string_view& text, std::string_view key) {
    if (text.substr(0, key.size()) != key) return std::nullopt;
    const size_t end = text.find('\n', key.size());
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view value = text.substr(key.size(), end - key.size());
    text.remove_prefix(end + 1);
    return value;
}

}  // namespace

std::string FormatSaveRecord(const TVorSaveRecord& record) {
    if (record.Size < 0) return record.Kept || !record.Superseded ? FormatKeptSaveRecord() : FormatSupersededSaveRecord();
    std::string text(kHeader);
    text += kSizeKey;
    text += std::to_string(record.Size);
    text += '\n';
    text += kHashKey;
    for (const uint8_t byte : record.Sha256) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 15];
    }
    text += '\n';
    // Always in this order, each at most once: what is written reads back.
    if (record.Restore) text += kRestore;
    if (record.Kept) text += kKept;
    if (record.Superseded) text += kSuperseded;
    if (record.Restoring) text += kRestoring;
    return text;
}

std::string FormatKeptSaveRecord() { return std::string(kHeader) + std::string(kKept); }

std::string FormatSupersededSaveRecord() { return std::string(kHeader) + std::string(kSuperseded); }

std::optional<TVorSaveRecord> ParseSaveRecord(std::string_view text) {
    if (text == FormatKeptSaveRecord()) return TVorSaveRecord{-1, {}, true, false, false, false};
    if (text == FormatSupersededSaveRecord()) return TVorSaveRecord{-1, {}, false, false, false, true};
    if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    text.remove_prefix(kHeader.size());
    TVorSaveRecord record;
    const std::optional<std::string_view> size = TakeLine(text, kSizeKey);
    if (!size || size->empty() || size->size() > 19) return std::nullopt;
    const auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), record.Size);
    if (error != std::errc() || end != size->data() + size->size() || record.Size < 0) return std::nullopt;
    const std::optional<std::string_view> hash = TakeLine(text, kHashKey);
    if (!hash || hash->size() != 2 * record.Sha256.size()) return std::nullopt;
    // The marks in the order FormatSaveRecord writes them, each at most
    // once; anything else is no record.
    for (const auto& [line, mark] : {std::pair{kRestore, &TVorSaveRecord::Restore}, std::pair{kKept, &TVorSaveRecord::Kept},
                                     std::pair{kSuperseded, &TVorSaveRecord::Superseded},
                                     std::pair{kRestoring, &TVorSaveRecord::Restoring}}) {
        if (text.substr(0, line.size()) != line) continue;
        record.*mark = true;
        text.remove_prefix(line.size());
    }
    if (!text.empty()) return std::nullopt;
    for (size_t i = 0; i < record.Sha256.size(); ++i) {
        const size_t high = kHexDigits.find((*hash)[2 * i]);
        const size_t low = kHexDigits.find((*hash)[2 * i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
        record.Sha256[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return record;
}

bool FileMatchesSaveRecord(int fd, const TVorSaveRecord& record) {
    if (record.Size < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != record.Size) return false;
    TVorContentHash hash;
    std::vector<char> chunk(size_t{1} << 20);
    int64_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        hash.Add(chunk.data(), static_cast<size_t>(got));
        at += got;
    }
    return at == record.Size && hash.Finish() == record.Sha256;
}

}  // namespace vor
