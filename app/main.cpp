// Vorlindo: the application object, the program's identity, the language
// highlighters, and the main window's start-up with the files named on the
// command line.

#include <QApplication>

#include <clocale>
#include <csignal>

#include "app/frame/main_window.h"
#include "app/frame/program_setup.h"
#include "app/services/qt_ui_services.h"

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
    vor::app::SetUpProgram();

    vor::app::QtUiServices ui;
    int result = 0;
    {
        vor::app::MainWindow window(ui);
        QStringList args = QCoreApplication::arguments();
        if (!args.isEmpty()) args.removeFirst();
        window.startUp(args);
        result = QApplication::exec();
    }
    return result;
}
