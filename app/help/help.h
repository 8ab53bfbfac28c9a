#pragma once
// The help pages: German HTML pages of our own in the folder "Hilfe" beside
// the program (or under share/ once installed), shown in the default web
// browser. A help keyword names a page of that folder after the prefix
// "Hilfe/", with an optional anchor after "#" ("Hilfe/VorlindoHilfe.html#
// DateiNeu"); the main window, its actions and its dialogs carry theirs in
// the property "helpKeyword". F1 shows the keyword of the focused control,
// or of the window that holds it.

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>

class QWidget;

namespace vor::app {

class MainWindow;

// The keyword of the help start page, and of the main window.
inline constexpr const char* kHelpStartPage = "Hilfe/VorlindoHilfe.html";

// The help folder for a program folder: "Hilfe" beside the program, else
// "../share/vorlindo/Hilfe" when that exists, else the first (which then
// does not exist). Absolute, without a trailing delimiter.
QString FindHelpFolder(const QString& programFolder);

// The address of a keyword's page in the help folder: the file address of
// the page with the anchor as its fragment. Nothing for a keyword without
// the prefix or whose page part is empty or leaves the folder.
std::optional<QUrl> HilfeUrl(const QString& helpFolder, const QString& keyword);

// The keyword F1 shows for a widget: an open menu's highlighted action's,
// a tool button's action's, else the first keyword of the widget and its
// parents (the window that holds it); empty when there is none.
QString HilfeKeyword(const QWidget* widget);

// Opens the keyword's page in the browser; a missing help folder or page is
// reported in a message instead.
void OpenHelp(MainWindow& window, const QString& keyword);

// Shows the context help when F1 is pressed in the main window or in one of
// its windows (installed on the application).
class TContextHelp : public QObject {
    Q_OBJECT
public:
    explicit TContextHelp(MainWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
};

}  // namespace vor::app
