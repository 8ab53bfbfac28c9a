#include "app/commands/date_format.h"

#include <algorithm>
#include <string>

namespace vor::app {

QString ZeitTrenner(const QLocale& locale) {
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

std::string DatumFormatieren(const QDateTime& when, std::string_view format, const QString& timeSeparator) {
    const QDate date = when.date();
    const QTime time = when.time();
    const std::string separator = timeSeparator.toStdString();
    std::string out;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const size_t run = RunLength(format, i);
        size_t used = run;
        switch (c) {
            case 'd':
            case 'D':
                used = std::min<size_t>(run, 2);
                out += Digits(date.day(), static_cast<int>(used));
                break;
            case 'm':
            case 'M':
                used = std::min<size_t>(run, 2);
                out += Digits(date.month(), static_cast<int>(used));
                break;
            case 'y':
            case 'Y':
                if (run >= 4) {
                    used = 4;
                    out += Digits(date.year(), 4);
                } else {
                    used = std::min<size_t>(run, 2);
                    out += Digits(date.year() % 100, 2);
                }
                break;
            case 'h':
            case 'H':
                used = std::min<size_t>(run, 2);
                out += Digits(time.hour(), static_cast<int>(used));
                break;
            case 'n':
            case 'N':
                used = std::min<size_t>(run, 2);
                out += Digits(time.minute(), static_cast<int>(used));
                break;
            case 's':
            case 'S':
                used = std::min<size_t>(run, 2);
                out += Digits(time.second(), static_cast<int>(used));
                break;
            case ':':
                used = 1;
                out += separator;
                break;
            default:
                used = 1;
                out += c;
                break;
        }
        i += used;
    }
    return out;
}

}  // namespace vor::app
