/*
 * Turns F1 into a help page in the browser. An application-wide event filter catches the key,
 * walks from the widget that got it to a keyword, and hands that to OpenHelp, which maps it to a
 * file address below the help folder and checks that the file exists before opening it. Failures
 * end in a warning dialog of the main window.
 */
#include "app/help/help.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include "app/frame/main_window.h"
#include "app/services/app_ui_services.h"

namespace vor::app {

namespace {

const QString kPrefix = QStringLiteral("Hilfe/");

// A null action and an action without the property both give an empty string, so callers need only
// test for emptiness.
QString ActionKeyword(const QAction* action) {
    return action != nullptr ? action->property("helpKeyword").toString() : QString();
}

}  // namespace

QString FindHelpFolder(const QString& programFolder) {
    const QDir program(programFolder);
    const QString beside = QDir::cleanPath(program.absoluteFilePath(QStringLiteral("Hilfe")));
    // For a program in /usr/bin, cleanPath folds the ".." and this becomes
    // /usr/share/vorlindo/Hilfe.
    const QString installed = QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../share/vorlindo/Hilfe")));
    if (!QFileInfo(beside).isDir() && QFileInfo(installed).isDir()) return installed;
    return beside;
}

std::optional<QUrl> HilfeUrl(const QString& helpFolder, const QString& keyword) {
    if (!keyword.startsWith(kPrefix)) return std::nullopt;
    const QString rest = keyword.mid(kPrefix.size());
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    // "Hilfe/A.html#B" leaves "A.html#B", with the hash at 6 and "A.html" as the page.
    const QString page = hash < 0 ? rest : rest.left(hash);
    // Keywords name pages of the folder itself, nothing above or beside it.
    if (page.isEmpty() || page.contains(QLatin1Char('/')) || page.contains(QLatin1Char('\\')) ||
        page == QLatin1String("..") || page == QLatin1String("."))
        return std::nullopt;
    // The folder and the page make the path; the anchor is the fragment (a
    // "#" in the folder's name stays part of the path).
    QUrl url = QUrl::fromLocalFile(QDir(helpFolder).absoluteFilePath(page));
    // A keyword that ends in a bare "#" gets no fragment and opens the page at its top.
    if (hash >= 0 && hash + 1 < rest.size()) url.setFragment(rest.mid(hash + 1));
    return url;
}

QString HilfeKeyword(const QWidget* widget) {
    // A menu with no highlighted action, or one without a keyword, falls through to the walk over
    // the parents below.
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        const QString keyword = ActionKeyword(menu->activeAction());
        if (!keyword.isEmpty()) return keyword;
    }
    if (const auto* button = qobject_cast<const QToolButton*>(widget)) {
        const QString keyword = ActionKeyword(button->defaultAction());
        if (!keyword.isEmpty()) return keyword;
    }
    // parentWidget also leads from a dialog to its owner, so a dialog without a keyword of its own
    // takes that of the window behind it.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QString keyword = w->property("helpKeyword").toString();
        if (!keyword.isEmpty()) return keyword;
    }
    return {};
}

void OpenHelp(MainWindow& window, const QString& keyword) {
    const QString folder = QString::fromStdString(window.State().HelpBase);
    const std::optional<QUrl> url = HilfeUrl(folder, keyword);
    // toLocalFile leaves out the fragment, so the check below looks for the page's file alone.
    const QString page = url ? url->toLocalFile() : QString();
    if (!url || !QFileInfo(page).isFile()) {
        TTaskDialogRequest report;
        report.Caption = QStringLiteral("Hilfe");
        report.Title = QStringLiteral("Hilfe nicht gefunden");
        // A missing folder is told apart from a missing page, since only the first calls for
        // reinstalling.
        report.Text = !QFileInfo(folder).isDir()
                          ? QStringLiteral("Der Ordner mit den Hilfeseiten wurde nicht gefunden:\r\n\r\n") + folder +
                                QStringLiteral("\r\n\r\nBitte installieren Sie das Programm erneut.")
                          : QStringLiteral("Zu diesem Stichwort gibt es keine Hilfeseite:\r\n\r\n") + keyword;
        report.Icon = TTaskDialogIcon::tdiWarning;
        window.Ui().TaskDialog(&window, report);
        return;
    }
    if (window.Ui().OpenUrl(*url)) return;
    // No browser is set up (or none could be started): the person learns
    // where the page is, to open it by hand.
    TTaskDialogRequest report;
    report.Caption = QStringLiteral("Hilfe");
    report.Title = QStringLiteral("Hilfe kann nicht angezeigt werden");
    report.Text = QStringLiteral("Die Hilfeseite konnte nicht im Browser geöffnet werden:\r\n\r\n") +
                  url->toDisplayString() +
                  QStringLiteral("\r\n\r\nBitte richten Sie einen Standardbrowser ein oder öffnen Sie die Seite "
                                 "von Hand.");
    report.Icon = TTaskDialogIcon::tdiWarning;
    window.Ui().TaskDialog(&window, report);
}

TContextHelp::TContextHelp(MainWindow& window) : QObject(&window), window_(window) {
    // Installed on the application, the filter sees events before their receivers do, in dialogs
    // too.
    qApp->installEventFilter(this);
}

bool TContextHelp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    // A key press reaches the native window object first, which is no widget; letting it pass
    // brings it here again for the focused widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) return false;
    // Only the main window and the windows it holds.
    bool ours = false;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (w == &window_) ours = true;
    if (!ours) return false;
    const QString keyword = HilfeKeyword(widget);
    if (keyword.isEmpty()) return false;
    // The lambda holds the keyword by reference, so it has to run before this method returns.
    window_.RunGuarded([&] { OpenHelp(window_, keyword); });
    // Consuming the key keeps it from travelling on to the parent widgets, where this filter would
    // meet it again.
    return true;
}

}  // namespace vor::app
