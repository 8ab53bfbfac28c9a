#pragma once
// The line and text transforms of the Text menu as functions over a list of
// lines (UTF-8 bytes, no line-break characters): sorting, commenting and
// uncommenting, upper and lower case, tabs to spaces and wrapping. The
// commands read the selected lines into such a list, call one of these and
// write the list back (selected_lines.h); none of them needs an editor.
//
// Lines may hold bytes that are not valid UTF-8: every transform keeps them
// as they are, counts each such byte as one character and never splits a
// valid character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QLocale>

namespace vor {

using TLineList = std::vector<std::string>;

// ---- the text form of a list

// The entries of a text: it is split at CR LF, at a lone CR and at a lone LF;
// a final line break adds no entry, so an empty text has no entries.
TLineList SplitLines(std::string_view text);
// Every entry followed by CR LF.
std::string JoinLinesCrLf(const TLineList& lines);

// ---- sorting

// Sorts the lines without regard to letter case by the collation of
// `locale` (the user's locale by default). The lines are compared as
// UTF-16 copies (bytes that are not UTF-8 compare as U+FFFD); the byte
// lines themselves move. Lines that compare equal keep their order.
void SortLines(TLineList& lines, bool descending, const QLocale& locale = QLocale());
// The order in which SortLines puts the lines: entry i is the index of the
// line that goes to place i. The texts are read only while it runs.
std::vector<uint32_t> SortOrder(const std::vector<std::string_view>& lines, bool descending,
                                const QLocale& locale = QLocale());

// ---- comments

// The comment markers of a language (from its descriptor), by the name of
// its highlighter component; both empty for a language without comments
// (diff) and for a name no language has.
struct TCommentMarkers {
    std::string Start;
    std::string End;
    bool Empty() const { return Start.empty() && End.empty(); }
};
TCommentMarkers KommentarZeichen(std::string_view componentName);

// Puts the start marker before and the end marker after every line (empty
// ones too); no blank is added. Nothing changes when both markers are empty.
void CommentLines(TLineList& lines, const TCommentMarkers& markers);
// Deletes the first occurrence of the start marker wherever it stands in a
// line, then the end marker when the line ends with it; markers match with
// letter case. Nothing changes when both markers are empty.
void UncommentLines(TLineList& lines, const TCommentMarkers& markers);

// ---- letter case

// The simple, language-neutral per-code-point case mapping of UTF-8 text.
std::string ToUpperCase(std::string_view text);
std::string ToLowerCase(std::string_view text);
// The same appended to `out` (the commands convert line by line).
void AppendUpperCase(std::string_view text, std::string& out);
void AppendLowerCase(std::string_view text, std::string& out);

// ---- tabs

// Every tab becomes exactly `tabWidth` blanks, whatever its column (a width
// below 0 counts as 0).
std::string ExpandTabs(std::string_view text, int32_t tabWidth);
void ExpandTabs(TLineList& lines, int32_t tabWidth);

// ---- wrapping

// The characters of a UTF-8 line: code points, each byte that is not part of
// a valid sequence counting as one; a tab counts as one.
int64_t Utf8CharCount(std::string_view line);

// What a wrap of the lines to `width` characters has to do.
enum class TWrapNeed {
    wnNone,          // no line is longer than the width: the text stays as it is
    wnNeeded,          // at least one line is longer
    wnInvalidWidth  // a width below 1 cannot break any line
};
TWrapNeed WrapNeed(const TLineList& lines, int32_t width);

// What a command shows when the width is below 1.
inline constexpr const char* kWrapWidthInvalid =
    "Der Text kann nicht umbrochen werden: die Umbruchbreite ist kleiner als ein Zeichen.";

// The lines wrapped to `width` characters, joined by CR LF (no final break).
// A longer line breaks at the last blank within the first `width`
// characters of what is left of it, the blank being dropped, or inside the
// word when there is no blank there. Throws std::invalid_argument for a
// width below 1.
std::string ZeilenUmbrechen(const TLineList& lines, int32_t width);

}  // namespace vor
