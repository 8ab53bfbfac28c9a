#pragma once
// The form of a text file beyond its characters: its encoding, the line break
// its lines end with and whether the last line ends with one. Reading keeps
// the form beside the text so that a save can give the file back as it was;
// where it cannot (mixed line breaks, bytes the encoding does not give back),
// reading says so, and the program tells the user before it writes.
//
// Lines are cut as the string-list facade cuts them (CR LF, a lone CR and a
// lone LF each end a line; LF CR ends two), so a text whose breaks are all of
// one kind is its lines joined with that break, plus one after the last line
// when the text ends with a break.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/saving/text_file.h"

namespace vor {

// Whether the last line of a document is followed by a line break when it is
// written.
enum class TVorFinalBreak : uint8_t {
    fbNo,
    fbYes,
    // A new document (and an empty file): a break after the last line unless
    // the whole text is empty.
    fbUnlessEmpty,
};
using enum TVorFinalBreak;

// CR LF, CR or LF for the kinds lbkCrLf, lbkCr and lbkLf; CR LF for any other.
std::string_view LineBreakText(TVorLineBreakKind kind);
// "LF", "CR LF" or "CR", as the user is shown the kind.
std::string_view LineBreakName(TVorLineBreakKind kind);

// The line breaks of a text: the kind of the first (LF when there is none),
// whether the text ends with one (an empty text counts as fbUnlessEmpty) and
// whether any break is of another kind. One pass over the text.
struct TVorLineBreakScan {
    TVorLineBreakKind Kind = lbkLf;
    TVorFinalBreak Final = fbUnlessEmpty;
    bool Mixed = false;
};
TVorLineBreakScan ScanLineBreaks(std::string_view text);

// Whether a document of lineCount lines, the last one lastLineEmpty, is
// written with a break after its last line.
bool BreakAfterLastLine(TVorFinalBreak final, int32_t lineCount, bool lastLineEmpty);

// A file's bytes read as UTF-8 text, with their form.
struct TVorDecodedText {
    std::string Text;      // UTF-8
    std::string Encoding;  // the guess (GuessEncoding)
    TVorLineBreakScan Breaks;
    // The first byte of the file that an unchanged save in Encoding would
    // write differently, line breaks aside; nothing when every byte comes
    // back.
    std::optional<size_t> EncodingChangesAt;

    // An unchanged save gives back every byte.
    bool RoundTrips() const { return !Breaks.Mixed && !EncodingChangesAt; }
};

// Guesses the encoding, converts the bytes to UTF-8 (a byte-order mark goes
// only where there is one) and finds the form. Text that is already UTF-8
// takes the bytes over without a copy; other encodings cost one conversion
// back, done to check that the bytes would come back.
TVorDecodedText DecodeText(std::string&& bytes);

}  // namespace vor
