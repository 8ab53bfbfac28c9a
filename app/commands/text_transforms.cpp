#include "app/commands/text_transforms.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <algorithm>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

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

// Below this many lines per thread, starting a thread costs more than it
// saves.
constexpr size_t kLinesPerThread = 4096;
constexpr size_t kMostThreads = 8;

size_t ThreadsFor(size_t lines) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(lines / kLinesPerThread, 1, std::min(cores, kMostThreads));
}

// Runs part(0) ... part(parts - 1), each but the first on a thread of its
// own, and returns when all have ended; the first exception a part threw is
// thrown again here. When no further thread can be started, the remaining
// parts run on this one.
template <class Part>
void RunInParallel(size_t parts, const Part& part) {
    std::vector<std::exception_ptr> errors(parts);
    const auto guarded = [&](size_t i) {
        try {
            part(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(parts);
        size_t started = 1;
        try {
            for (; started < parts; ++started) threads.emplace_back(guarded, started);
        } catch (const std::system_error&) {
        }
        for (size_t i = started; i < parts; ++i) guarded(i);
        guarded(0);
    }
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

// The first index of part `part` of `parts` equal parts of `count` items.
size_t PartStart(size_t count, size_t part, size_t parts) { return count * part / parts; }

// How many of the first k items of the stable merge of a[0, m) and
// b[0, n) come from a (on ties a's items come first).
template <class Item, class Less>
size_t FromFirst(const Item* a, size_t m, const Item* b, size_t n, size_t k, const Less& less) {
    size_t lo = k > n ? k - n : 0;
    size_t hi = std::min(k, m);
    while (lo < hi) {
        const size_t i = lo + (hi - lo) / 2;
        // a[i] is among the first k unless b[k - i - 1] goes before it.
        if (less(b[k - i - 1], a[i]))
            hi = i;
        else
            lo = i + 1;
    }
    return lo;
}

// Sorts `order` stably by `less`: parts sorted side by side, then merged
// pairwise in rounds, each merge cut into slices so that every round keeps
// all threads busy. A stable sort has exactly one result, so it is the one
// a single std::stable_sort gives.
template <class Less>
void ParallelStableSort(std::vector<uint32_t>& order, const Less& less) {
    const size_t count = order.size();
    const size_t parts = ThreadsFor(count);
    std::vector<size_t> bounds;
    for (size_t part = 0; part <= parts; ++part) bounds.push_back(PartStart(count, part, parts));
    RunInParallel(parts, [&](size_t part) {
        std::stable_sort(order.begin() + static_cast<ptrdiff_t>(bounds[part]),
                         order.begin() + static_cast<ptrdiff_t>(bounds[part + 1]), less);
    });
    if (parts == 1) return;
    std::vector<uint32_t> merged(count);
    uint32_t* from = order.data();
    uint32_t* to = merged.data();
    while (bounds.size() > 2) {
        const size_t runs = bounds.size() - 1;
        const size_t pairs = (runs + 1) / 2;
        const size_t slices = std::max<size_t>(1, parts / pairs);
        RunInParallel(pairs * slices, [&](size_t item) {
            // Run 2p and run 2p + 1 (none after an odd last run).
            const size_t pair = item / slices;
            const size_t slice = item % slices;
            const size_t begin = bounds[2 * pair];
            const size_t middle = bounds[std::min(2 * pair + 1, runs)];
            const size_t end = bounds[std::min(2 * pair + 2, runs)];
            const size_t m = middle - begin;
            const size_t n = end - middle;
            const size_t k0 = PartStart(m + n, slice, slices);
            const size_t k1 = PartStart(m + n, slice + 1, slices);
            const size_t i0 = FromFirst(from + begin, m, from + middle, n, k0, less);
            const size_t i1 = FromFirst(from + begin, m, from + middle, n, k1, less);
            std::merge(from + begin + i0, from + begin + i1, from + middle + (k0 - i0), from + middle + (k1 - i1),
                       to + begin + k0, less);
        });
        std::vector<size_t> joined;
        for (size_t i = 0; i < bounds.size(); i += 2) joined.push_back(bounds[i]);
        if (joined.back() != count) joined.push_back(count);
        bounds = std::move(joined);
        std::swap(from, to);
    }
    if (from == merged.data()) order.swap(merged);
}

// The order of the lines by keys made once per line (side by side, each
// thread with the key maker `newKeyMaker` gives it); equal keys keep their
// order.
template <class Key, class NewKeyMaker, class Compare>
std::vector<uint32_t> OrderByKeys(const std::vector<std::string_view>& lines, bool descending,
                                  const NewKeyMaker& newKeyMaker, const Compare& compare) {
    const size_t count = lines.size();
    if (count > std::numeric_limits<uint32_t>::max()) throw std::length_error("too many lines to sort");
    std::vector<std::optional<Key>> keys(count);
    const size_t parts = ThreadsFor(count);
    RunInParallel(parts, [&](size_t part) {
        auto makeKey = newKeyMaker();
        for (size_t i = PartStart(count, part, parts); i < PartStart(count, part + 1, parts); ++i)
            keys[i].emplace(makeKey(QString::fromUtf8(lines[i].data(), static_cast<qsizetype>(lines[i].size()))));
    });
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), uint32_t{0});
    ParallelStableSort(order, [&](uint32_t a, uint32_t b) {
        return descending ? compare(*keys[b], *keys[a]) < 0 : compare(*keys[a], *keys[b]) < 0;
    });
    return order;
}

QCollator CaseInsensitiveCollator(const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

std::vector<uint32_t> SortOrder(const std::vector<std::string_view>& lines, bool descending, const QLocale& locale) {
    if (lines.size() < 2) {
        std::vector<uint32_t> order(lines.size());
        std::iota(order.begin(), order.end(), uint32_t{0});
        return order;
    }
    if (locale.language() == QLocale::C) {
        // The collator's keys of the C locale keep letter case; its own
        // comparison there is the UTF-16 comparison of the case-folded texts.
        return OrderByKeys<QString>(
            lines, descending, [] { return [](const QString& s) { return s.toCaseFolded(); }; },
            [](const QString& a, const QString& b) { return a.compare(b); });
    }
    // A collator serves one thread at a time: each thread makes its own.
    return OrderByKeys<QCollatorSortKey>(
        lines, descending,
        [&locale] {
            return [collator = CaseInsensitiveCollator(locale)](const QString& s) { return collator.sortKey(s); };
        },
        [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b); });
}

void SortLines(TLineList& lines, bool descending, const QLocale& locale) {
    if (lines.size() < 2) return;
    const std::vector<uint32_t> order = SortOrder(std::vector<std::string_view>(lines.begin(), lines.end()), descending, locale);
    TLineList sorted;
    sorted.reserve(lines.size());
    for (const uint32_t index : order) sorted.push_back(std::move(lines[index]));
    lines = std::move(sorted);
}

// ---------------------------------------------------------------- comments

TCommentMarkers KommentarZeichen(std::string_view componentName) {
    const TVorLanguageDescriptor* language = FindLanguageByComponent(componentName);
    return language == nullptr ? TCommentMarkers{} : TCommentMarkers{language->CommentStart, language->CommentEnd};
}

void CommentLines(TLineList& lines, const TCommentMarkers& markers) {
    if (markers.Empty()) return;
    for (std::string& line : lines) line = markers.Start + line + markers.End;
}

void UncommentLines(TLineList& lines, const TCommentMarkers& markers) {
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

std::string ToUpperCase(std::string_view text) { return Utf8UpperCase(text); }
std::string ToLowerCase(std::string_view text) { return Utf8LowerCase(text); }
void AppendUpperCase(std::string_view text, std::string& out) { AppendUtf8UpperCase(text, out); }
void AppendLowerCase(std::string_view text, std::string& out) { AppendUtf8LowerCase(text, out); }

// ---------------------------------------------------------------- tabs

std::string ExpandTabs(std::string_view text, int32_t tabWidth) {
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

void ExpandTabs(TLineList& lines, int32_t tabWidth) {
    for (std::string& line : lines)
        if (line.find('\t') != std::string::npos) line = ExpandTabs(line, tabWidth);
}

// ---------------------------------------------------------------- wrapping

int64_t Utf8CharCount(std::string_view line) {
    int64_t count = 0;
    for (size_t i = 0; i < line.size(); ++count)
        i += static_cast<unsigned char>(line[i]) < 0x80 ? 1 : static_cast<size_t>(Utf8CharLenAt(line, i));
    return count;
}

TWrapNeed WrapNeed(const TLineList& lines, int32_t width) {
    for (const std::string& line : lines) {
        // A line of at most `width` bytes has at most `width` characters.
        if (static_cast<int64_t>(line.size()) <= static_cast<int64_t>(width) && width >= 0) continue;
        if (Utf8CharCount(line) > width) return width < 1 ? TWrapNeed::wnInvalidWidth : TWrapNeed::wnNeeded;
    }
    return TWrapNeed::wnNone;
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
    if (width < 1) throw std::invalid_argument(kWrapWidthInvalid);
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
