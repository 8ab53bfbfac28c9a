#include "tests/text/encoding_fuzz_entry.h"

#include <string_view>

#include "text/encoding.h"
#include "text/text_form.h"

namespace vor::test {

namespace {

// Our own tables, names that go to iconv (single-byte, multi-byte, with a
// state, with a mark of their own) and a name no converter knows.
constexpr std::string_view kNames[] = {
    "UTF8",       "UTF8BOM",     "UCS2LE",   "UCS2BE",      "ANSI",        "cp1252", "windows-1252", "",
    "ISO-8859-1", "ISO-8859-15", "KOI8-R",   "CP437",       "SHIFT_JIS",   "GB18030", "EUC-JP",      "BIG5",
    "UTF-16",     "UTF-7",       "ISO-2022-JP", "UTF-32BE", "no-such-enc", "CP850",  "MACINTOSH",   "TIS-620",
};

std::string Hex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes.substr(0, 64)) {
        const auto b = static_cast<uint8_t>(c);
        out += kHex[b >> 4];
        out += kHex[b & 15];
        out += ' ';
    }
    if (bytes.size() > 64) out += "...";
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Whether two-byte content (after its mark) is well-formed UTF-16: an even
// number of bytes, every surrogate in a pair. Only then does it read back
// without U+FFFD standing in for something.
bool IsWellFormedUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const auto lo = static_cast<uint8_t>(bytes[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<uint8_t>(bytes[i + (bigEndian ? 0 : 1)]);
        const unsigned unit = hi << 8 | lo;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return false;
            const auto lo2 = static_cast<uint8_t>(bytes[i + 2 + (bigEndian ? 1 : 0)]);
            const auto hi2 = static_cast<uint8_t>(bytes[i + 2 + (bigEndian ? 0 : 1)]);
            const unsigned next = hi2 << 8 | lo2;
            if (next < 0xDC00 || next > 0xDFFF) return false;
            i += 2;
        }
    }
    return true;
}

// Whether reading content in its guessed encoding (lower case) and writing
// it back with the same name must give the same bytes: always for UTF-8 and
// Windows-1252; for the encodings with a mark when the content starts with
// it (and two-byte content is well-formed UTF-16).
bool PromisesRoundTrip(std::string_view content, const std::string& guess) {
    if (guess == "" || guess == "utf8" || guess == "utf-8" || guess == "ansi" || guess == "cp1252" ||
        guess == "windows-1252")
        return true;
    if (guess == "utf8bom") return content.substr(0, 3) == "\xEF\xBB\xBF";
    if (guess == "ucs2le") return content.substr(0, 2) == "\xFF\xFE" && IsWellFormedUtf16(content.substr(2), false);
    if (guess == "ucs2be") return content.substr(0, 2) == "\xFE\xFF" && IsWellFormedUtf16(content.substr(2), true);
    return false;
}

// A file's bytes: the guess, then read and written back with it.
std::string CheckFile(std::string_view content) {
    const std::string guess = GuessEncoding(content);
    const bool tagged = content.substr(0, 11) == "{%encoding ";
    // A tag names the encoding whatever the bytes after it; without one, a
    // UTF-8 guess means valid UTF-8.
    if (guess == "utf8" && !tagged && !IsValidUTF8(content)) return "untagged content guessed as UTF-8 is not valid UTF-8";
    if (guess == "cp1252" && IsValidUTF8(content) && !tagged) return "valid UTF-8 content was guessed as cp1252";
    if (guess.empty() && !content.empty()) return "non-empty content was guessed as nothing";
    const std::string text = ConvertEncodingToUTF8(content, guess);
    // What the program reads is valid UTF-8 but for bytes it keeps as they
    // were: UTF-8 content as it is, and whatever iconv or an unknown name
    // leaves alone.
    if ((guess == "cp1252" || guess == "ucs2le" || guess == "ucs2be") && !IsValidUTF8(text))
        return "reading as " + guess + " gave ill-formed UTF-8";
    // As the program opens a file: an unchanged save gives back every byte,
    // or the opening reports where it would not. Nothing changes silently.
    const TVorDecodedText decoded = DecodeText(std::string(content));
    if (!decoded.EncodingChangesAt) {
        try {
            if (ConvertEncodingFromUTF8(decoded.Text, decoded.Encoding) != content)
                return "an unchanged save as " + guess + " changes bytes the opening did not report";
        } catch (const EEncodingLoss& e) {
            return "an unchanged save as " + guess + " loses what the opening did not report: " + e.what();
        }
    }
    if (!PromisesRoundTrip(content, Lower(guess))) {
        // No promise, but no failure other than a reported loss either.
        try {
            ConvertEncodingFromUTF8(text, guess);
        } catch (const EEncodingLoss&) {
        }
        return {};
    }
    std::string written;
    try {
        written = ConvertEncodingFromUTF8(text, guess);
    } catch (const EEncodingLoss& e) {
        return "writing content read as " + guess + " reports a loss: " + e.what();
    }
    if (written != content)
        return "content read and written as " + guess + " changed: " + Hex(content) + "-> " + Hex(written);
    return {};
}

// Document text written in `name`: read back unchanged, or a loss reported.
std::string CheckText(const std::string& text, std::string_view name) {
    std::string written;
    try {
        written = ConvertEncodingFromUTF8(text, name);
    } catch (const EEncodingLoss& e) {
        if (e.Offset >= text.size()) return "a loss reported past the text's end";
        return {};
    }
    const std::string back = ConvertEncodingToUTF8(written, name);
    // UTF-8 without mark takes a leading U+FEFF for the mark when reading
    // (the file then opens as UTF-8 with mark and saves the same bytes).
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    const bool markTaken = std::string_view(text).substr(0, 3) == kMark && written == text && back == text.substr(3);
    if (back != text && !markTaken)
        return "text written as \"" + std::string(name) + "\" read back differently: " + Hex(text) + "-> " +
               Hex(written) + "-> " + Hex(back);
    return {};
}

// Where the conversion goes piece by piece: the text cut after a line feed,
// each piece converted on its own, gives the whole conversion less the mark
// the second piece repeats.
std::string CheckPieces(const std::string& text, std::string_view name, size_t cutHint) {
    if (!ConvertsPiecewise(name)) return {};
    const size_t lf = text.find('\n', text.empty() ? 0 : cutHint % text.size());
    if (lf == std::string::npos) return {};
    std::string whole;
    std::string first;
    std::string second;
    try {
        whole = ConvertEncodingFromUTF8(text, name);
        first = ConvertEncodingFromUTF8(std::string_view(text).substr(0, lf + 1), name);
        second = ConvertEncodingFromUTF8(std::string_view(text).substr(lf + 1), name);
    } catch (const EEncodingLoss&) {
        return {};
    }
    const std::string mark = ConvertEncodingFromUTF8("", name);
    if (second.substr(0, mark.size()) != mark) return "a piece lacks the mark of \"" + std::string(name) + "\"";
    if (first + second.substr(mark.size()) != whole)
        return "the pieces in \"" + std::string(name) + "\" differ from the whole conversion";
    return {};
}

}  // namespace

std::string CheckEncodingFuzzInput(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    constexpr size_t kNameCount = std::size(kNames);
    const std::string_view name = kNames[data[0] % kNameCount];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    if (std::string error = CheckFile(bytes); !error.empty()) return error;
    // Document text is valid UTF-8 but for bytes kept from files: the bytes
    // as they are when they are valid, else the characters they give read
    // as two-byte units, which reach every plane.
    const std::string text = IsValidUTF8(bytes) ? std::string(bytes) : ConvertEncodingToUTF8(bytes, "ucs2le");
    if (std::string error = CheckText(text, name); !error.empty()) return error;
    return CheckPieces(text, name, data[0]);
}

}  // namespace vor::test
