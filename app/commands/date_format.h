#pragma once
// The date and time the insert commands write: a small format language of
// its own ("dd.mm.yyyy - hh:nn:ss"), with ":" standing for the time
// separator of the user's locale.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <string>
#include <string_view>

namespace vor::app {

// The five formats of the date commands, in menu order.
inline constexpr const char* kDateFormats[5] = {"dd.mm.yyyy", "dd.mm.yyyy - hh:nn:ss", "yyyy-mm-dd",
                                                 "yyyy-mm-dd - hh:nn:ss", "hh:nn:ss"};

// The separator between hours and minutes of the locale's short time format
// (":" when the format has none that can be told apart).
QString TimeSeparator(const QLocale& locale = QLocale());

// Formats `when`: "dd" day, "mm" month, "yyyy" year, "yy" year of the
// century, "hh" hour (24-hour clock), "nn" minutes, "ss" seconds, each with
// leading zeros; a single "d", "m", "h", "n" or "s" without them. ":" becomes
// `timeSeparator`; every other character is copied. The result is UTF-8.
std::string FormatDate(const QDateTime& when, std::string_view format, const QString& timeSeparator);

}  // namespace vor::app
