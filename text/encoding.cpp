#include "text/encoding.h"

#include "base/utf8.h"

#include <iconv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vor {

namespace {

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
constexpr bool kLittleHost = std::endian::native == std::endian::little;

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kIllFormedBase = 0xDC00;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Windows-1252 bytes 80 to 9F; the five bytes the code page leaves undefined
// stand for the C1 control of the same number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

char32_t Cp1252ToUnicode(uint8_t b) {
    return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
}

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
int UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == cp) return 0x80 + i;
    }
    return -1;
}

enum class TKind { Utf8, Utf8Bom, Ucs2Le, Ucs2Be, Cp1252, Iconv, Unknown };

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':' || c == '+';
}

// A name iconv may be asked about: letters, digits and - _ . : + only, so
// that no suffix such as "//TRANSLIT" or "//IGNORE" ever reaches it.
bool IsPlausibleName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        if (!IsNameChar(c)) return false;
    }
    return true;
}

TKind Classify(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = LowerAscii(c);
    if (lower.empty() || lower == "utf8" || lower == "utf-8") return TKind::Utf8;
    if (lower == "utf8bom") return TKind::Utf8Bom;
    if (lower == "ucs2le") return TKind::Ucs2Le;
    if (lower == "ucs2be") return TKind::Ucs2Be;
    if (lower == "ansi" || lower == "cp1252" || lower == "windows-1252") return TKind::Cp1252;
    return IsPlausibleName(name) ? TKind::Iconv : TKind::Unknown;
}

uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint8_t* Bytes(std::string& s) { return reinterpret_cast<uint8_t*>(s.data()); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kEncodingTag = "{%encoding ";

// ---- two-byte units ------------------------------------------------------

// Four 16-bit units of 0..7F packed in v (as loaded from memory), spread so
// each becomes one byte; `big` when the units are big-endian.
uint32_t PackAsciiUnits(uint64_t v, bool big) {
    if (big) v >>= 8;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFULL;
    v = (v | (v >> 16)) & 0x00000000FFFFFFFFULL;
    return static_cast<uint32_t>(v);
}

// Four ASCII bytes (low 32 bits of v as loaded) spread to four 16-bit units.
uint64_t SpreadAsciiBytes(uint64_t v, bool big) {
    v &= 0xFFFFFFFFULL;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
    return big ? v << 8 : v;
}

template <bool big>
std::string Utf16ToUtf8(std::string_view bytes) {
    const uint8_t* p = Bytes(bytes);
    const uint8_t* end = p + bytes.size();
    if (bytes.size() >= 2 && ((big && p[0] == 0xFE && p[1] == 0xFF) || (!big && p[0] == 0xFF && p[1] == 0xFE))) {
        p += 2;
    }
    // Most text takes one byte per unit; room grows when other characters
    // need more. The room left always covers one byte per unit left plus
    // what the character at hand can add (an odd final byte gives U+FFFD).
    std::string out;
    out.resize(static_cast<size_t>(end - p) / 2 + 8);
    uint8_t* o = Bytes(out);
    auto makeRoom = [&out, &o](size_t need) {
        const size_t used = static_cast<size_t>(o - Bytes(out));
        if (out.size() - used >= need) return;
        out.resize(std::max(out.size() + out.size() / 2, used + need));
        o = Bytes(out) + used;
    };
    const uint64_t asciiMask = big ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
    auto unitAt = [](const uint8_t* q) -> char32_t {
        return big ? (char32_t{q[0]} << 8 | q[1]) : (char32_t{q[1]} << 8 | q[0]);
    };
    while (end - p >= 2) {
        if constexpr (kLittleHost) {
#if defined(__SSE2__)
            const __m128i mask = _mm_set1_epi16(static_cast<short>(big ? 0x80FF : 0xFF80));
            while (end - p >= 16) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i high = _mm_and_si128(v, mask);
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF) break;
                if constexpr (big) v = _mm_srli_epi16(v, 8);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
                o += 8;
                p += 16;
            }
#endif
            while (end - p >= 8 && (Load64(p) & asciiMask) == 0) {
                const uint32_t packed = PackAsciiUnits(Load64(p), big);
                std::memcpy(o, &packed, 4);
                o += 4;
                p += 8;
            }
            if (end - p < 2) break;
        }
        char32_t cp = unitAt(p);
        p += 2;
        if (cp < 0x80) {  // takes no more than its share of the room
            *o++ = static_cast<uint8_t>(cp);
            continue;
        }
        makeRoom(static_cast<size_t>(end - p) / 2 + 4);
        if (cp >= 0xD800 && cp <= 0xDBFF && end - p >= 2) {
            const char32_t low = unitAt(p);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                p += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = kReplacement;
        o += EncodeUtf8(cp, o);
    }
    if (p != end) {
        makeRoom(3);
        o += EncodeUtf8(kReplacement, o);
    }
    out.resize(static_cast<size_t>(o - Bytes(out)));
    return out;
}

template <bool big>
std::string Utf8ToUtf16(std::string_view utf8, std::string_view name) {
    const uint8_t* const base = Bytes(utf8);
    const uint8_t* p = base;
    const uint8_t* end = p + utf8.size();
    // One byte gives at most two; the mark takes two more.
    std::string out;
    out.resize(utf8.size() * 2 + 2);
    uint8_t* o = Bytes(out);
    auto putUnit = [&o](char32_t u) {
        o[big ? 0 : 1] = static_cast<uint8_t>(u >> 8);
        o[big ? 1 : 0] = static_cast<uint8_t>(u & 0xFF);
        o += 2;
    };
    putUnit(0xFEFF);
    while (p < end) {
        if constexpr (kLittleHost) {
#if defined(__SSE2__)
            while (end - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                if (_mm_movemask_epi8(v) != 0) break;
                const __m128i zero = _mm_setzero_si128();
                __m128i lo = _mm_unpacklo_epi8(v, zero);
                __m128i hi = _mm_unpackhi_epi8(v, zero);
                if constexpr (big) {
                    lo = _mm_slli_epi16(lo, 8);
                    hi = _mm_slli_epi16(hi, 8);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), hi);
                o += 32;
                p += 16;
            }
#endif
            while (end - p >= 8 && (Load64(p) & kHighBits) == 0) {
                const uint64_t v = Load64(p);
                Store64(o, SpreadAsciiBytes(v, big));
                Store64(o + 8, SpreadAsciiBytes(v >> 32, big));
                o += 16;
                p += 8;
            }
            if (p == end) break;
        }
        char32_t cp = 0;
        const int n = DecodeUtf8(p, end, cp);
        if (n == 0) {
            throw EEncodingLoss(static_cast<size_t>(p - base), kIllFormedBase + *p, true, name);
        }
        if (n == 1) {
            putUnit(cp);
            ++p;
            continue;
        }
        p += n;
        if (cp >= 0x10000) {
            putUnit(0xD800 + ((cp - 0x10000) >> 10));
            putUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            putUnit(cp);
        }
    }
    out.resize(static_cast<size_t>(o - Bytes(out)));
    return out;
}

// ---- Windows-1252 --------------------------------------------------------

std::string Cp1252ToUtf8(std::string_view bytes) {
    size_t size = 0;
    for (unsigned char b : bytes) {
        const char32_t cp = Cp1252ToUnicode(b);
        size += cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
    }
    std::string out;
    out.resize(size);
    uint8_t* o = Bytes(out);
    for (unsigned char b : bytes) o += EncodeUtf8(Cp1252ToUnicode(b), o);
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8, std::string_view name) {
    const uint8_t* const base = Bytes(utf8);
    const uint8_t* p = base;
    const uint8_t* end = p + utf8.size();
    std::string out;
    out.resize(utf8.size());
    uint8_t* o = Bytes(out);
    while (p < end) {
        while (end - p >= 8 && (Load64(p) & kHighBits) == 0) {
            std::memcpy(o, p, 8);
            o += 8;
            p += 8;
        }
        if (p == end) break;
        char32_t cp = 0;
        const int n = DecodeUtf8(p, end, cp);
        if (n == 0) {
            *o++ = *p++;  // an ill-formed byte goes out as it came in
            continue;
        }
        const int b = UnicodeToCp1252(cp);
        if (b < 0) throw EEncodingLoss(static_cast<size_t>(p - base), cp, false, name);
        *o++ = static_cast<uint8_t>(b);
        p += n;
    }
    out.resize(static_cast<size_t>(o - Bytes(out)));
    return out;
}

// ---- iconv ---------------------------------------------------------------

struct TIconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using TIconvHandle = std::unique_ptr<void, TIconvCloser>;

// Opens a conversion; null when iconv does not know a name.
TIconvHandle OpenIconv(const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return TIconvHandle(cd);
}

// Output buffer for iconv that grows as needed.
class TIconvOutput {
public:
    explicit TIconvOutput(size_t initial) { buffer_.resize(initial < 64 ? 64 : initial); }

    // Makes room for at least `bytes` more bytes.
    void Reserve(size_t bytes) {
        if (buffer_.size() - used_ < bytes) buffer_.resize(used_ + (bytes > buffer_.size() ? bytes : buffer_.size()));
    }
    char* Next() { return buffer_.data() + used_; }
    size_t Left() const { return buffer_.size() - used_; }
    void Advance(char* next) { used_ = static_cast<size_t>(next - buffer_.data()); }
    void Append(char c) {
        Reserve(1);
        buffer_[used_++] = c;
    }
    std::string Take() {
        buffer_.resize(used_);
        return std::move(buffer_);
    }

private:
    std::string buffer_;
    size_t used_ = 0;
};

// Converts as much as possible (with no input: writes what ends a shift
// state); answers iconv's result, with errno set on failure. Grows the
// output on E2BIG and tries again.
size_t RunIconv(iconv_t cd, char** in, size_t* inLeft, TIconvOutput& out) {
    for (;;) {
        char* next = out.Next();
        size_t left = out.Left();
        const size_t r = iconv(cd, in, inLeft, &next, &left);
        const int error = errno;
        out.Advance(next);
        if (r == static_cast<size_t>(-1) && error == E2BIG) {
            out.Reserve(out.Left() * 2 + 64);
            continue;
        }
        errno = error;
        return r;
    }
}

// Ends a shift state (stateful encodings) so raw bytes can follow.
void ResetIconv(iconv_t cd, TIconvOutput& out) { RunIconv(cd, nullptr, nullptr, out); }

std::string IconvToUtf8(std::string_view bytes, std::string_view from) {
    TIconvHandle handle = OpenIconv("UTF-8", std::string(from));
    if (!handle) return std::string(bytes);
    iconv_t cd = static_cast<iconv_t>(handle.get());
    TIconvOutput out(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data());  // iconv does not write its input
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        const size_t r = RunIconv(cd, &in, &inLeft, out);
        if (r != static_cast<size_t>(-1)) break;
        // A sequence the encoding does not define, or an incomplete one at
        // the end: keep its first byte as it is and go on after it.
        ResetIconv(cd, out);
        out.Append(*in);
        ++in;
        --inLeft;
    }
    ResetIconv(cd, out);
    return out.Take();
}

// Converts one run of well-formed UTF-8 [p, end) through cd; throws
// EEncodingLoss at the first character the target lacks.
void IconvRunFromUtf8(iconv_t cd, const uint8_t* base, const uint8_t* p, const uint8_t* end, TIconvOutput& out,
                      std::string_view name) {
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    size_t inLeft = static_cast<size_t>(end - p);
    const size_t r = RunIconv(cd, &in, &inLeft, out);
    const uint8_t* stop = reinterpret_cast<const uint8_t*>(in);
    if (r == static_cast<size_t>(-1)) {
        char32_t cp = 0;
        DecodeUtf8(stop, end, cp);
        throw EEncodingLoss(static_cast<size_t>(stop - base), cp, false, name);
    }
    if (r == 0) return;
    // Some characters were converted to an approximation: find the first by
    // converting the run again one character at a time.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    TIconvOutput scratch(64);
    for (const uint8_t* q = p; q < end;) {
        char32_t cp = 0;
        const int n = DecodeUtf8(q, end, cp);
        char* cin = const_cast<char*>(reinterpret_cast<const char*>(q));
        size_t cinLeft = static_cast<size_t>(n);
        const size_t one = RunIconv(cd, &cin, &cinLeft, scratch);
        if (one != 0) throw EEncodingLoss(static_cast<size_t>(q - base), cp, false, name);
        q += n;
    }
    throw EEncodingLoss(static_cast<size_t>(p - base), 0, false, name);
}

// The encoding writes ASCII as the same single bytes, so that a raw byte
// can stand between its characters (not so for UTF-16 or EBCDIC).
bool AsciiCompatible(std::string_view name) {
    TIconvHandle handle = OpenIconv(std::string(name), "UTF-8");
    if (!handle) return false;
    TIconvOutput out(64);
    char probe[] = "Az09";
    char* in = probe;
    size_t inLeft = 4;
    if (RunIconv(static_cast<iconv_t>(handle.get()), &in, &inLeft, out) != 0) return false;
    ResetIconv(static_cast<iconv_t>(handle.get()), out);
    return out.Take() == "Az09";
}

// Some encodings map a character one way only: iconv writes it as the byte
// of another character, which reading gives back instead (Shift_JIS writes
// '~' and '\\' as the bytes that read as U+203E and U+00A5). Such a character
// is lost like one the encoding lacks: throws EEncodingLoss at the first
// character where `back` (the written text read again) differs.
void ThrowWhereReadBackDiffers(std::string_view utf8, std::string_view back, std::string_view name) {
    const auto mismatch = std::mismatch(utf8.begin(), utf8.end(), back.begin(), back.end());
    if (mismatch.first == utf8.end() && mismatch.second == back.end()) return;
    const auto differs = static_cast<size_t>(mismatch.first - utf8.begin());
    const uint8_t* const base = Bytes(utf8);
    const uint8_t* const end = base + utf8.size();
    const uint8_t* p = base;
    for (;;) {
        char32_t cp = 0;
        const int n = p < end ? DecodeUtf8(p, end, cp) : 0;
        const auto at = static_cast<size_t>(p - base);
        if (p == end || at + static_cast<size_t>(std::max(n, 1)) > differs) {
            if (p == end) throw EEncodingLoss(at, 0, false, name);
            if (n == 0) throw EEncodingLoss(at, kIllFormedBase + *p, true, name);
            throw EEncodingLoss(at, cp, false, name);
        }
        p += std::max(n, 1);
    }
}

std::string Utf8ToIconv(std::string_view utf8, std::string_view to) {
    TIconvHandle handle = OpenIconv(std::string(to), "UTF-8");
    if (!handle) return std::string(utf8);
    iconv_t cd = static_cast<iconv_t>(handle.get());
    TIconvOutput out(utf8.size() + utf8.size() / 2);
    const uint8_t* const base = Bytes(utf8);
    const uint8_t* const end = base + utf8.size();
    const uint8_t* p = base;
    while (p < end) {
        const uint8_t* run = p;
        char32_t cp = 0;
        int n = 0;
        while (p < end && (n = DecodeUtf8(p, end, cp)) > 0) p += n;
        if (p > run) IconvRunFromUtf8(cd, base, run, p, out, to);
        if (p < end) {
            // An ill-formed byte goes out as it came in, where bytes can.
            if (!AsciiCompatible(to)) {
                throw EEncodingLoss(static_cast<size_t>(p - base), kIllFormedBase + *p, true, to);
            }
            ResetIconv(cd, out);
            out.Append(static_cast<char>(*p));
            ++p;
        }
    }
    ResetIconv(cd, out);
    std::string converted = out.Take();
    // Ill-formed bytes go out as they are whatever they read back as; the
    // characters of well-formed text must come back.
    if (IsValidUTF8(utf8)) ThrowWhereReadBackDiffers(utf8, IconvToUtf8(converted, to), to);
    return converted;
}

// The ASCII text reads as itself in the encoding: true for the single-byte
// and UTF-8 names and for a name no converter knows (its bytes stay bytes),
// false for two-byte units; an iconv encoding must decode it strictly, with
// no byte rejected.
bool ReadsAsItself(std::string_view ascii, std::string_view name) {
    switch (Classify(name)) {
    case TKind::Ucs2Le:
    case TKind::Ucs2Be:
        return false;
    case TKind::Iconv:
        break;
    default:
        return true;
    }
    TIconvHandle handle = OpenIconv("UTF-8", std::string(name));
    if (!handle) return true;
    TIconvOutput out(ascii.size() * 4);
    char* in = const_cast<char*>(ascii.data());  // iconv does not write its input
    size_t inLeft = ascii.size();
    if (RunIconv(static_cast<iconv_t>(handle.get()), &in, &inLeft, out) == static_cast<size_t>(-1)) return false;
    ResetIconv(static_cast<iconv_t>(handle.get()), out);
    return out.Take() == ascii;
}

std::string Hex(uint32_t v, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kDigits[v & 0xF];
    return s;
}

std::string LossMessage(size_t offset, char32_t codePoint, bool illFormed, std::string_view encoding) {
    const std::string what = illFormed ? "Das ungültige Byte " + Hex(codePoint - kIllFormedBase, 2)
                                       : "Das Zeichen U+" + Hex(codePoint, codePoint > 0xFFFF ? 6 : 4);
    return what + " an Position " + std::to_string(offset) + " kann in der Kodierung " + std::string(encoding) +
           " nicht gespeichert werden.";
}

}  // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
    uint8_t bytes[4];
    const int n = EncodeUtf8(codePoint, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
}

EEncodingLoss::EEncodingLoss(size_t offset, char32_t codePoint, bool illFormed, std::string_view encoding)
    : std::runtime_error(LossMessage(offset, codePoint, illFormed, encoding)),
      Offset(offset),
      CodePoint(codePoint),
      IllFormed(illFormed) {}

bool IsValidUTF8(std::string_view text) {
    const uint8_t* p = Bytes(text);
    const uint8_t* end = p + text.size();
    while (p < end) {
        while (end - p >= 8 && (Load64(p) & kHighBits) == 0) p += 8;
        if (p == end) break;
        char32_t cp = 0;
        const int n = DecodeUtf8(p, end, cp);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

std::string GuessEncoding(std::string_view content) {
    if (content.empty()) return "";
    if (StartsWith(content, kUtf8Bom)) return "utf8bom";
    if (StartsWith(content, "\xFF\xFE")) return "ucs2le";
    if (StartsWith(content, "\xFE\xFF")) return "ucs2be";
    if (StartsWith(content, kEncodingTag)) {
        std::string_view rest = content.substr(kEncodingTag.size(), 80);
        const size_t stop = rest.find_first_of("}\r\n");
        if (stop != std::string_view::npos) rest = rest.substr(0, stop);
        const std::string_view tag = content.substr(0, kEncodingTag.size() + rest.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
        // A tag in single bytes cannot stand in a text of two-byte units (or
        // of any encoding that writes it otherwise): the name is taken only
        // where the tag reads as itself in the encoding it names.
        if (IsPlausibleName(rest) && ReadsAsItself(tag, rest)) return std::string(rest);
    }
    return IsValidUTF8(content) ? "utf8" : "cp1252";
}

std::string ConvertEncodingToUTF8(std::string_view bytes, std::string_view from) {
    switch (Classify(from)) {
    case TKind::Unknown:
        return std::string(bytes);
    case TKind::Utf8:
    case TKind::Utf8Bom:
        return std::string(StartsWith(bytes, kUtf8Bom) ? bytes.substr(kUtf8Bom.size()) : bytes);
    case TKind::Ucs2Le:
        return Utf16ToUtf8<false>(bytes);
    case TKind::Ucs2Be:
        return Utf16ToUtf8<true>(bytes);
    case TKind::Cp1252:
        return Cp1252ToUtf8(bytes);
    case TKind::Iconv:
        return IconvToUtf8(bytes, from);
    }
    return std::string(bytes);
}

std::string ConvertEncodingFromUTF8(std::string_view utf8, std::string_view to) {
    switch (Classify(to)) {
    case TKind::Utf8:
    case TKind::Unknown:
        return std::string(utf8);
    case TKind::Utf8Bom: {
        std::string out;
        out.reserve(kUtf8Bom.size() + utf8.size());
        out.append(kUtf8Bom);
        out.append(utf8);
        return out;
    }
    case TKind::Ucs2Le:
        return Utf8ToUtf16<false>(utf8, to);
    case TKind::Ucs2Be:
        return Utf8ToUtf16<true>(utf8, to);
    case TKind::Cp1252:
        return Utf8ToCp1252(utf8, to);
    case TKind::Iconv:
        return Utf8ToIconv(utf8, to);
    }
    return std::string(utf8);
}

bool ConvertsPiecewise(std::string_view to) { return Classify(to) != TKind::Iconv; }

namespace {

// The first offset at which `written` and `original` differ, where both hold
// a byte; nothing when one is the start of the other.
std::optional<size_t> FirstDifference(std::string_view written, std::string_view original) {
    const size_t n = std::min(written.size(), original.size());
    if (n == 0 || std::memcmp(written.data(), original.data(), n) == 0) return std::nullopt;
    const auto stop = std::mismatch(written.begin(), written.begin() + static_cast<ptrdiff_t>(n), original.begin());
    if (stop.first == written.begin() + static_cast<ptrdiff_t>(n)) return std::nullopt;
    return static_cast<size_t>(stop.first - written.begin());
}

// How many bytes the text before `offset` is written as (where a conversion
// stopped at that offset).
size_t WrittenSizeBefore(std::string_view text, size_t offset, std::string_view encoding) {
    try {
        return ConvertEncodingFromUTF8(text.substr(0, offset), encoding).size();
    } catch (const EEncodingLoss&) {
        return 0;
    }
}

// The first offset at which the written bytes stop being the original ones.
std::optional<size_t> FirstChange(std::string_view written, std::string_view original) {
    if (const std::optional<size_t> at = FirstDifference(written, original)) return at;
    if (written.size() == original.size()) return std::nullopt;
    return std::min(written.size(), original.size());
}

}  // namespace

std::optional<size_t> FirstChangedByte(std::string_view bytes, std::string_view text, std::string_view encoding) {
    switch (Classify(encoding)) {
    case TKind::Utf8:
    case TKind::Unknown:
        return FirstChange(text, bytes);  // written as it is
    case TKind::Iconv:
        // A state may run from one piece into the next: converted whole.
        try {
            return FirstChange(ConvertEncodingFromUTF8(text, encoding), bytes);
        } catch (const EEncodingLoss& loss) {
            // Where the character the encoding lacks would have gone.
            return std::min(bytes.size(), WrittenSizeBefore(text, loss.Offset, encoding));
        }
    case TKind::Utf8Bom:
    case TKind::Ucs2Le:
    case TKind::Ucs2Be:
    case TKind::Cp1252:
        break;
    }
    // Pieces of whole characters, each converted on its own; every piece
    // but the first repeats the byte-order mark, which is left out.
    constexpr size_t kPiece = size_t{1} << 20;
    const size_t markSize = ConvertEncodingFromUTF8("", encoding).size();
    size_t at = 0;
    size_t out = 0;
    bool first = true;
    do {
        size_t cut = std::min(text.size(), at + kPiece);
        size_t back = cut;
        while (back > at && back < text.size() && (static_cast<uint8_t>(text[back]) & 0xC0) == 0x80) --back;
        if (back > at) cut = back;
        const std::string_view pieceText = text.substr(at, cut - at);
        const size_t skip = first ? 0 : markSize;
        std::string piece;
        try {
            piece = ConvertEncodingFromUTF8(pieceText, encoding);
        } catch (const EEncodingLoss& loss) {
            const size_t before = WrittenSizeBefore(pieceText, loss.Offset, encoding);
            return std::min(bytes.size(), out + (before > skip ? before - skip : 0));
        }
        const std::string_view fresh = std::string_view(piece).substr(std::min(skip, piece.size()));
        const std::string_view original = bytes.substr(std::min(out, bytes.size()));
        if (const std::optional<size_t> d = FirstDifference(fresh, original)) return out + *d;
        if (fresh.size() > original.size()) return bytes.size();
        out += fresh.size();
        at = cut;
        first = false;
    } while (at < text.size());
    if (out != bytes.size()) return out;
    return std::nullopt;
}

}  // namespace vor
