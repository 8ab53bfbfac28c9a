#pragma once
// The application's test bench: a main window with the scripted UiServices,
// started with given arguments, a private folder for files, and the ways a
// person acts on it (keys into the current editor, actions of the menus).

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "app/frame/main_window.h"
#include "app/settings/presets.h"
#include "editor/edit.h"
#include "support/fake_ui_services.h"
#include "support/file_bytes.h"
#include "text/edit_lines.h"

namespace vor::app::testing {

inline std::string ReadBytes(const std::string& name) { return test::ReadFileBytes(name); }

// What every wait's notice adds to its words, all of them key words: input
// is not taken meanwhile; and to its short form.
inline const QString kInputNotTaken = QStringLiteral("; Eingaben werden bis dahin verworfen");
inline const QString kInputNotTakenShort = QStringLiteral("; Keine Eingabe");

// The texts of a tab row's tabs, in order.
inline QStringList Names(QTabBar* tabs) {
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i) names << tabs->tabText(i);
    return names;
}

// Throws where the file cannot be written whole: a test relies on what it wrote.
inline void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + name);
}

class AppTest : public ::testing::Test {
protected:
    // Every test starts without stored settings and leaves none behind.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        std::remove(SettingsFileName().c_str());
    }
    void TearDown() override {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::remove(SettingsFileName().c_str());
    }

    // A file in the private folder.
    std::string Path(const std::string& name) const { return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString(); }
    std::string MakeFile(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        WriteBytes(path, bytes);
        return path;
    }

    // Stores presets that replace no tabs, so that files are read and
    // written as they are. A window that is not closed writes no settings,
    // so a test's next window mostly finds the file this wrote: a file that
    // holds what this wrote before, with the mode the program gives it, is
    // left as it is.
    static void StorePlainFileSettings() {
        static std::set<std::string> written;
        const std::string name = SettingsFileName();
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 &&
            written.count(ReadBytes(name)) != 0)
            return;
        TSettings settings = ReadSettings({1024, 768});
        for (TPresetRecord& preset : settings.Presets) {
            preset.TabZuLeerOeffnen = false;
            preset.TabZuLeerSpeichern = false;
            preset.TabZuLeerEinfuegen = false;
        }
        WriteSettings(settings);
        written.insert(ReadBytes(name));
    }
    // Creates the window; with startUp the start-up sequence runs with args.
    // With plainFiles the stored presets replace no tabs, so that files are
    // read and written as they are (command-line files included).
    MainWindow& Start(const QStringList& args = {}, bool plainFiles = true) {
        if (plainFiles) StorePlainFileSettings();
        window_ = std::make_unique<MainWindow>(ui_);
        window_->startUp(args);
        return *window_;
    }
    // The window, with `file` to be opened through "Datei öffnen" (`opening`: the dialog's answer is queued), or
    // opened and changed ("neu " typed at its start), to be saved.
    void StartToOpenOrSave(const std::string& file, bool opening) {
        if (opening) {
            Start();
            ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
        } else {
            Start({QString::fromStdString(file)});
            Type(QStringLiteral("neu "));
        }
    }
    MainWindow& W() { return *window_; }
    AppState& S() { return window_->State(); }
    TVorEdit* Current() { return window_->Editor(S().AktTextfenster); }
    std::string Text(int32_t index) { return window_->Editor(index)->Lines()->GetText(); }

    void Trigger(const char* action) {
        QAction* a = window_->Action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        window_->CommandStatesUpdate();
        a->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Types into the current editor through its key events.
    // Characters outside ASCII arrive as a key event with their text, as an
    // input method or a layout delivers them.
    void Type(const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClicks(Current(), QString(c));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Current(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Current(), &release);
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Current(), key, modifiers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir_;
    FakeUiServices ui_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace vor::app::testing
