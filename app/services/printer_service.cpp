/*
 * Translates between printer names and positions in Printers(). Of equal names the first is
 * selected, and an index outside the list gives an empty name.
 */
#include "app/services/printer_service.h"

namespace vor::app {

bool PrinterService::SelectPrinterByName(const QString& name) {
    const qsizetype index = Printers().indexOf(name);
    if (index < 0) return false;
    SelectPrinter(static_cast<int32_t>(index));
    return true;
}

QString PrinterService::PrinterName() {
    const QStringList printers = Printers();
    const int32_t index = PrinterIndex();
    return index >= 0 && index < printers.size() ? printers.at(index) : QString();
}

}  // namespace vor::app
