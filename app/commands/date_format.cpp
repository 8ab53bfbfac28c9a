#include "app/commands/date_format.h"

#include <algorithm>
#include <string>

namespace vor::app {

QString TimeSeparator(const QLocale& locale) {
    // The text between the hour field and the minute field, quotes removed
    // ("HH:mm" gives ":", "H.mm" gives ".").
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H') ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H')) ++i;
    QString separator;
    for (; i < format.size() && format[i] != u'm'; ++i)
        if (format[i] != u'\'') separator += format[i];
    if (i >= format.size() || separator.isEmpty()) return QStringLiteral(":");
    return separator;
}

namespace {

// The number with at least `digits` digits.
std::string Digits(int value, int digits) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

// How many times c repeats at position i of the format.
size_t RunLength(std::string_view format, size_t i) {
    size_t n = 1;
    while (i + n < format.size() && format[i + n] == format[i]) ++n;
    return n;
}

}  // namespace

std::string FormatDate(const QDateTime& when, std::string_view format, const QString& timeSeparator) {
    const QDate date = when.date();
    const QTime time = when.time();
    // The two-digit fields by their letter (either case).
    const auto field = [&](char letter) -> int {
        switch (letter | 0x20) {
            case 'd': return date.day();
            case 'm': return date.month();
            case 'h': return time.hour();
            case 'n': return time.minute();
            case 's': return time.second();
            default: return -1;
        }
    };
    const std::string separator = timeSeparator.toStdString();
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const size_t run = RunLength(format, i);
        if ((c | 0x20) == 'y') {
            // "yyyy" the whole year, "yy" (or "y") the year of the century.
            const bool whole = run >= 4;
            out += whole ? Digits(date.year(), 4) : Digits(date.year() % 100, 2);
            i += whole ? 4 : std::min<size_t>(run, 2);
        } else if (const int value = field(c); value >= 0) {
            const size_t used = std::min<size_t>(run, 2);
            out += Digits(value, static_cast<int>(used));
            i += used;
        } else {
            out += c == ':' ? separator : std::string(1, c);
            ++i;
        }
    }
    return out;
}

}  // namespace vor::app
