/*
 * Sets the application's identity, then runs the one-time set-up steps; failing to load Qt's
 * translations does not stop the steps after it.
 */
#include "app/frame/program_setup.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/frame/highlighter_registration.h"
#include "platform/palette_colors.h"

namespace vor::app {

void SetUpProgram() {
    QCoreApplication::setOrganizationName(QStringLiteral("QMV"));
    QCoreApplication::setApplicationName(QStringLiteral("Vorlindo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vorlindo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vorlindo/vorlindo.svg")));
    LoadGermanQtTranslations();
    InstallPaletteColorResolver();
    RegisterHighlighters();
}

QTranslator* LoadGermanQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The load tries names from the most specific on, qtbase_de_DE before qtbase_de; only a
    // translator that loaded is installed.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deleting also detaches it from the application, its parent, which would otherwise keep
        // it until exit.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace vor::app
