#pragma once
// The busy mouse cursor for as long as a scope lasts (long commands: reading
// and writing files, inserting a file).

#include <QApplication>

namespace vor::app {

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace vor::app
