// Vorlindo, as far as it exists: one window holding one editor with the
// Pascal highlighter, showing the file named on the command line, or a
// generated Pascal sample without one. The application's own windows,
// documents and settings replace this start-up once they are built.

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

#include <clocale>
#include <csignal>
#include <exception>
#include <memory>
#include <string>

#include "bench/highlight/pascal_source_gen.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_line_overview.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "text/edit_lines.h"

namespace {

// A sample of about 200 KB of Pascal, so that there is something to
// scroll, fold and type into.
std::string SampleText() { return vor::bench::GeneratePascalSource(200 * 1024); }

// The right gutter shows the overview of the whole text: the modified lines
// and the visible page, and a click there scrolls to the clicked place.
void AddLineOverview(vor::TCustomVorEdit& edit) {
    using namespace vor;
    TVorGutter* gutter = edit.RightGutter();
    auto* overview = TVorObjectListItem::Create<TVorGutterLineOverview>(gutter->Parts());
    TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(overview->Providers())->SetPriority(9);
    TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(overview->Providers())->SetPriority(1);
    gutter->ResetMouseActions();
    gutter->GetMouseActions()->AddCommand(emcOverViewGutterScrollTo, true, mbLeft, ccSingle, cdUp, {}, {}, 0, 0, 0,
                                          false);
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond a file-size limit must fail with an error, not end
    // the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // X11 through xcb when there is a display and no platform was chosen:
    // Wayland clients cannot place their windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setOrganizationName(QStringLiteral("QMV"));
    QCoreApplication::setApplicationName(QStringLiteral("Vorlindo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vorlindo"));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new vor::TVorEdit(&window);
    layout->addWidget(edit);
    AddLineOverview(*edit);
    vor::TVorPasHighlighter highlighter;

    QString title = QStringLiteral("Vorlindo");
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() > 1) {
            const QString fileName = QFileInfo(args.at(1)).absoluteFilePath();
            edit->Lines()->LoadFromFile(fileName.toStdString());
            title = QFileInfo(fileName).fileName() + QStringLiteral(" - Vorlindo");
        } else {
            edit->Lines()->SetText(SampleText());
            title = QStringLiteral("Beispiel.pas - Vorlindo");
        }
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Vorlindo"), QString::fromStdString(e.what()));
        return 1;
    }
    edit->ClearUndo();
    edit->SetModified(false);
    edit->SetHighlighter(&highlighter);

    window.setWindowTitle(title);
    window.resize(1000, 750);
    window.show();
    window.activateWindow();
    edit->setFocus();
    const int result = QApplication::exec();
    // The editor lets go of the highlighter before it goes.
    edit->SetHighlighter(nullptr);
    return result;
}
