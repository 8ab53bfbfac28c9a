#pragma once
// The main window's editing, insert and text commands over the current
// document: undo, redo, the clipboard, select all, delete; dates, lines of
// a character, the character map and the text of another file; sorting,
// comments, letter case, tabs, indenting and wrapping. Each command is one
// undo step of the current editor; the transforms themselves are functions
// over lists of lines (text_transforms.h).
//
// One object per main window (a child of it), created by
// CreateTextCommands(); the action table runs its commands. It holds the character map, created on first use
// and kept for the rest of the run.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace vor {
class TVorEdit;
}

namespace vor::app {

class MainWindow;
class TCharacterMapForm;
class TWrappingButtons;

class TTextCommands : public QObject {
public:
    explicit TTextCommands(MainWindow& window);
    ~TTextCommands() override;

    // ---- links to windows built apart
    // Opens the settings dialog on its "Text" page and, when it ends with OK,
    // applies the current preset again (for actTextUmbrechenEinstellen).
    void SetWrapSettingsOpener(std::function<void()> opener);
    // Shows a help keyword ("Hilfe/VorlindoHilfe.html#Anchor"); unset, the
    // page is handed to the browser through UiServices.
    std::function<void(const QString& keyword)> ShowHelp;

    // ---- Bearbeiten
    void actBearbeitenRueckgaengigExecute();
    void actBearbeitenWiederherstellenExecute();
    void actBearbeitenAllesAuswaehlenExecute();
    void actBearbeitenAusschneidenExecute();
    void actBearbeitenKopierenExecute();
    void actBearbeitenEinfuegenExecute();
    void actBearbeitenEinfuegenAllesErsetzenExecute();
    void actBearbeitenLoeschenExecute();

    // ---- Einfügen
    void actEinfuegenDatumExecute();
    // Stores format 1 to 5 in the current preset, then inserts the date.
    void actEinfuegenDatumFormatExecute(int format);
    void actEinfuegenLinieExecute();
    void actEinfuegenZeichentabelleExecute();
    void actEinfuegenTextAusDateiExecute();
    void ZeichentabelleEinfuegen(const std::string& character);
    void ZeichentabelleHilfe();
    // Stores the character map's place, size, character size and page in
    // the current preset (nothing when it does not exist).
    void ZeichentabelleSchliessen();
    // Closes the character map (it stores its place as it goes); for the
    // main window closing and for applying another preset.
    void CloseCharacterMap();
    TCharacterMapForm* CharacterMap() const;

    // ---- Text
    void actTextSortAufExecute();
    void actTextSortAbExecute();
    void actTextKommentierenExecute();
    void actTextEntkommentierenExecute();
    void actTextGrossUmwandelnExecute();
    void actTextKleinUmwandelnExecute();
    void actTextTabsZuLeerzeichenExecute();
    void actTextEinrueckenExecute();
    void actTextAusrueckenExecute();
    void actTextUmbrechenExecute();
    void actTextUmbrechenFensterrandExecute();
    void actTextUmbrechenNachZeichenExecute();
    void actTextUmbrechenEinstellenExecute();

    TWrappingButtons* ToolBarButtons() const { return toolBarButtons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend TTextCommands* CreateTextCommands(MainWindow& window);
    // The editor of the current document; nullptr when there is none.
    TVorEdit* Editor() const;
    void Insert(const std::string& text);
    // The selection replaced by its conversion, in one undo step.
    void ReplaceSelection(void (*convert)(std::string_view, std::string&));
    // The file could not be read or inserted, and the German reason why.
    void ShowFileError(const std::string& fileName, const std::string& reason);

    MainWindow& window_;
    QPointer<TCharacterMapForm> characterMap_;
    std::function<void()> wrapSettingsOpener_;
    TWrappingButtons* toolBarButtons_ = nullptr;
};

// Creates the text commands of the window and turns the tool bar into the
// wrapping one. Called once while the window is being created.
TTextCommands* CreateTextCommands(MainWindow& window);

// The text commands of a window (nullptr before CreateTextCommands).
TTextCommands* TextCommandsOf(const MainWindow& window);

}  // namespace vor::app
