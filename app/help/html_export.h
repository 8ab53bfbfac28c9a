#pragma once
// Exporting the current document with its highlighting as an HTML file:
// the save dialog with the overwrite question, then the main window's HTML
// exporter writes the file through the safe writer. The document, its
// name, its modified state and the save folder stay as they were.

#include <cstdint>
#include <string>

#include "highlight/exporter_html.h"

namespace vor::app {

class MainWindow;

// The name the save dialog proposes for a document's file name: the
// file-name part with its extension replaced by ".html" (appended when it
// has none); "Noname.html" for an untitled document.
std::string HtmlExportName(const std::string& documentFileName);

// Whether the export is offered for the document: its text is not empty and
// it has a highlighter other than the HTML one.
bool HtmlExportOffered(const MainWindow& window, int32_t document);

class THtmlExport {
public:
    explicit THtmlExport(MainWindow& window);

    // The exporter with the settings the program gives it.
    TVorExporterHTML& Exporter() { return exporter_; }

    // Exports the current document (nothing when the export is not offered
    // for it). A failed write is reported with the system's reason; an
    // existing file then keeps its content.
    void actDateiHTMLExportExecute();

private:
    MainWindow& window_;
    TVorExporterHTML exporter_;
};

}  // namespace vor::app
