#pragma once
// No exception may unwind through Qt's event loop: every slot, action
// handler and event override of the application runs its body through
// Guarded, which turns an escaping exception into the default error report
// (a task dialog with the product name as caption, the error icon and the
// message) and returns normally.

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace vor::app {

class UiServices;

// Shows the default error report for a failure.
void ShowErrorReport(UiServices& ui, QWidget* parent, const std::string& caption, const std::string& message);

// Runs body; an exception becomes the default error report. Answers whether
// body ran to its end.
bool Guarded(UiServices& ui, QWidget* parent, const std::string& caption, const std::function<void()>& body);

// The busy cursor for as long as the scope lasts.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace vor::app
