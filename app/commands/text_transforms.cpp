#include "app/commands/text_transforms.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "editor/utf8_case.h"
#include "highlight/languages/register_languages.h"
#include "text/logical_physical_convertor.h"

namespace vor {

// ---------------------------------------------------------------- text form

TLineList SplitLines(std::string_view text) {
    TLineList lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLinesCrLf(const TLineList& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// ---------------------------------------------------------------- sorting

namespace {

// Sorts the lines by keys made once per line; equal keys keep their order.
template <class Key, class MakeKey, class Compare>
void SortByKeys(TLineList& lines, bool descending, MakeKey makeKey, Compare compare) {
    std::vector<Key> keys;
    keys.reserve(lines.size());
    for (const std::string& line : lines)
        keys.push_back(makeKey(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))));
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return descending ? compare(keys[b], keys[a]) < 0 : compare(keys[a], keys[b]) < 0;
    });
    TLineList sorted;
    sorted.reserve(lines.size());
    for (size_t index : order) sorted.push_back(std::move(lines[index]));
    lines = std::move(sorted);
}

}  // namespace

void SortLines(TLineList& lines, bool descending, const QLocale& locale) {
    if (lines.size() < 2) return;
    if (locale.language() == QLocale::C) {
        // The collator's keys of the C locale keep letter case; its own
        // comparison there is the UTF-16 comparison of the case-folded texts.
        SortByKeys<QString>(
            lines, descending, [](const QString& s) { return s.toCaseFolded(); },
            [](const QString& a, const QString& b) { return a.compare(b); });
        return;
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    SortByKeys<QCollatorSortKey>(
        lines, descending, [&](const QString& s) { return collator.sortKey(s); },
        [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b); });
}

// ---------------------------------------------------------------- comments

TCommentMarkers KommentarZeichen(std::string_view componentName) {
    const TVorLanguageDescriptor* language = FindLanguageByComponent(componentName);
    return language == nullptr ? TCommentMarkers{} : TCommentMarkers{language->CommentStart, language->CommentEnd};
}

void Kommentieren(TLineList& lines, const TCommentMarkers& markers) {
    if (markers.Empty()) return;
    for (std::string& line : lines) line = markers.Start + line + markers.End;
}

void Entkommentieren(TLineList& lines, const TCommentMarkers& markers) {
    if (markers.Empty()) return;
    for (std::string& line : lines) {
        if (!markers.Start.empty()) {
            const size_t at = line.find(markers.Start);
            if (at != std::string::npos) line.erase(at, markers.Start.size());
        }
        const size_t endSize = markers.End.size();
        if (endSize > 0 && line.size() >= endSize && line.compare(line.size() - endSize, endSize, markers.End) == 0)
            line.erase(line.size() - endSize);
    }
}

// ---------------------------------------------------------------- letter case

std::string GrossUmwandeln(std::string_view text) { return Utf8UpperCase(text); }
std::string KleinUmwandeln(std::string_view text) { return Utf8LowerCase(text); }

// ---------------------------------------------------------------- tabs

std::string TabsZuLeerzeichen(std::string_view text, int32_t tabWidth) {
    const std::string blanks(static_cast<size_t>(std::max(tabWidth, 0)), ' ');
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t tab = text.find('\t'); tab != std::string_view::npos; tab = text.find('\t', start)) {
        out.append(text, start, tab - start);
        out += blanks;
        start = tab + 1;
    }
    out.append(text, start);
    return out;
}

void TabsZuLeerzeichen(TLineList& lines, int32_t tabWidth) {
    for (std::string& line : lines)
        if (line.find('\t') != std::string::npos) line = TabsZuLeerzeichen(line, tabWidth);
}

// ---------------------------------------------------------------- wrapping

int64_t Utf8CharCount(std::string_view line) {
    int64_t count = 0;
    for (size_t i = 0; i < line.size(); ++count)
        i += static_cast<unsigned char>(line[i]) < 0x80 ? 1 : static_cast<size_t>(Utf8CharLenAt(line, i));
    return count;
}

TUmbruchBedarf UmbruchBedarf(const TLineList& lines, int32_t width) {
    for (const std::string& line : lines) {
        // A line of at most `width` bytes has at most `width` characters.
        if (static_cast<int64_t>(line.size()) <= static_cast<int64_t>(width) && width >= 0) continue;
        if (Utf8CharCount(line) > width) return width < 1 ? TUmbruchBedarf::ubBreiteUngueltig : TUmbruchBedarf::ubNoetig;
    }
    return TUmbruchBedarf::ubKeiner;
}

namespace {

size_t CharLenAt(std::string_view line, size_t i) {
    return static_cast<unsigned char>(line[i]) < 0x80 ? 1 : static_cast<size_t>(Utf8CharLenAt(line, i));
}

// Appends the line broken into pieces of at most `width` characters.
void WrapLine(std::string_view line, int64_t width, std::string& out) {
    size_t rest = 0;  // byte offset of what is left of the line
    while (rest < line.size()) {
        // Walk `width` characters of the rest, remembering the last blank.
        size_t i = rest;
        int64_t chars = 0;
        size_t lastBlank = std::string_view::npos;
        while (i < line.size() && chars < width) {
            if (line[i] == ' ') lastBlank = i;
            i += CharLenAt(line, i);
            ++chars;
        }
        if (i >= line.size()) {  // the rest fits
            out.append(line, rest);
            out += "\r\n";
            return;
        }
        if (lastBlank != std::string_view::npos) {
            out.append(line, rest, lastBlank - rest);
            rest = lastBlank + 1;
        } else {
            out.append(line, rest, i - rest);
            rest = i;
        }
        out += "\r\n";
    }
}

}  // namespace

std::string ZeilenUmbrechen(const TLineList& lines, int32_t width) {
    if (width < 1) throw std::invalid_argument(kUmbruchBreiteUngueltig);
    std::string out;
    for (const std::string& line : lines) {
        if (line.empty()) {
            out += "\r\n";
            continue;
        }
        WrapLine(line, width, out);
    }
    if (out.size() >= 2) out.resize(out.size() - 2);
    return out;
}

}  // namespace vor
