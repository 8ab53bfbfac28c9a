#include "platform/event_guard.h"

#include <QApplication>
#include <QtGlobal>

#include <utility>

namespace vor {
namespace {

TVorErrorReport& InstalledReport() {
    static TVorErrorReport report;
    return report;
}

void DefaultReport(const std::string& message) noexcept {
    qWarning("Vorlindo: %s", message.c_str());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
}

}  // namespace

TVorErrorReport SetErrorReport(TVorErrorReport report) {
    return std::exchange(InstalledReport(), std::move(report));
}

void ReportError(const std::string& message) noexcept {
    // A copy: the report may install another one while it runs.
    try {
        const TVorErrorReport report = InstalledReport();
        if (report) {
            report(message);
            return;
        }
    } catch (...) {
        // The report failed itself: the message still reaches the log.
    }
    DefaultReport(message);
}

}  // namespace vor
