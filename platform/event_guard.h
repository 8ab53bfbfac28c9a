#pragma once
// No exception may unwind through Qt's event dispatch, its drag manager, a
// timer or a queued call: a handling that fails is reported through the
// error report and dropped. What it left half done is closed on the way
// out by the scope guards of the code it ran (locks, undo blocks), so the
// program stays usable.

#include <exception>
#include <functional>
#include <string>

namespace vor {

// Shows the message of a failed handling to the user. The application
// installs its own (its error dialog); without one the message goes to the
// debug log, with a beep.
using TVorErrorReport = std::function<void(const std::string& message)>;

// Installs `report` as the error report; an empty one restores the default.
// Returns the one installed before.
TVorErrorReport SetErrorReport(TVorErrorReport report);

// Reports `message` through the installed error report. Never throws: a
// report that fails itself falls back to the default.
void ReportError(const std::string& message) noexcept;

// Runs `body`; an exception it raises is reported and goes no further.
// Returns whether the body ran to its end.
template <class F>
bool RunEventGuarded(F&& body) noexcept {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what());
    } catch (...) {
        ReportError("Unbekannter Fehler");
    }
    return false;
}

}  // namespace vor
