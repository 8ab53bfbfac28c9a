#include "app/frame/program_setup.h"

#include <QApplication>
#include <QIcon>

#include "app/frame/highlighter_registration.h"
#include "platform/palette_colors.h"

namespace vor::app {

void SetUpProgram() {
    QCoreApplication::setOrganizationName(QStringLiteral("QMV"));
    QCoreApplication::setApplicationName(QStringLiteral("Vorlindo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vorlindo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vorlindo/vorlindo.svg")));
    InstallPaletteColorResolver();
    RegisterHighlighters();
}

}  // namespace vor::app
