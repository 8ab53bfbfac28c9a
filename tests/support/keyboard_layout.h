#pragma once
// The X server's keyboard layout for tests that press keys through it
// (xdotool) on a virtual X server of their own: ask it, set it, give it
// back. Programs run while the event loop turns, so that what they make the
// server send reaches the widgets as it comes.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

namespace vor::test {

// Runs a program to its end while the event loop turns (its keys arrive
// through the loop). The exit code; -1 when it did not start or did not end
// within a minute, far more than it needs. Its output goes to `output` where
// given, else to the test's.
inline int RunWhileEventsFlow(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(output != nullptr ? QProcess::SeparateChannels : QProcess::ForwardedChannels);
    if (output != nullptr) process.setReadChannel(QProcess::StandardOutput);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) return -1;
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
        process.waitForFinished(10);
        QApplication::processEvents();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output != nullptr) *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The keyboard layout the X server has, as setxkbmap names it.
struct TXkbNames {
    QString Rules, Model, Layout, Variant, Options;
    bool operator==(const TXkbNames&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TXkbNames& names) {
    return out << "rules " << names.Rules.toStdString() << ", model " << names.Model.toStdString() << ", layout "
               << names.Layout.toStdString() << ", variant " << names.Variant.toStdString() << ", options "
               << names.Options.toStdString();
}

// The X server's layout from `setxkbmap -query` ("layout:     de" and the
// like, a line each). False where setxkbmap fails or names no layout.
inline bool QueryLayout(const QString& setxkbmap, TXkbNames& names) {
    QString output;
    if (RunWhileEventsFlow(setxkbmap, {QStringLiteral("-query")}, &output) != 0) return false;
    names = {};
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QString name = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (name == QLatin1String("rules")) names.Rules = value;
        if (name == QLatin1String("model")) names.Model = value;
        if (name == QLatin1String("layout")) names.Layout = value;
        if (name == QLatin1String("variant")) names.Variant = value;
        if (name == QLatin1String("options")) names.Options = value;
    }
    return !names.Layout.isEmpty();
}

// Gives the X server that layout again, options and all.
inline bool RestoreLayout(const QString& setxkbmap, const TXkbNames& names) {
    return RunWhileEventsFlow(setxkbmap, {QStringLiteral("-rules"), names.Rules, QStringLiteral("-model"), names.Model,
                                          QStringLiteral("-layout"), names.Layout, QStringLiteral("-variant"),
                                          names.Variant, QStringLiteral("-option"), QString(),
                                          QStringLiteral("-option"), names.Options}) == 0;
}

// A layout set for one test and given back at its end, options and all,
// with the tools that press keys and set layouts.
class TTestLayout {
public:
    QString Xdotool;
    QString Setxkbmap;

    // Finds the tools, keeps the layout the server has and sets `layout`
    // with the options given (replacing the server's). A failure is a
    // set-up error.
    ::testing::AssertionResult Set(const QString& layout, const QStringList& options = {}) {
        Xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (Xdotool.isEmpty()) return ::testing::AssertionFailure() << "xdotool is not installed";
        Setxkbmap = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
        if (Setxkbmap.isEmpty()) return ::testing::AssertionFailure() << "setxkbmap is not installed (x11-xkb-utils)";
        if (!QueryLayout(Setxkbmap, found_)) return ::testing::AssertionFailure() << "setxkbmap -query named no layout";
        foundKnown_ = true;
        QStringList arguments{QStringLiteral("-layout"), layout, QStringLiteral("-option"), QString()};
        for (const QString& option : options) arguments << QStringLiteral("-option") << option;
        if (RunWhileEventsFlow(Setxkbmap, arguments) != 0) return ::testing::AssertionFailure() << "setxkbmap failed";
        TXkbNames now;
        if (!QueryLayout(Setxkbmap, now) || now.Layout != layout)
            return ::testing::AssertionFailure() << "the layout " << layout.toStdString() << " is not in force";
        return ::testing::AssertionSuccess();
    }

    // Gives the server the layout it had, where one was kept.
    void GiveBack() {
        if (!foundKnown_) return;
        foundKnown_ = false;
        EXPECT_TRUE(RestoreLayout(Setxkbmap, found_)) << "setxkbmap failed to give back " << found_;
        TXkbNames after;
        EXPECT_TRUE(QueryLayout(Setxkbmap, after));
        EXPECT_EQ(after, found_) << "the X server did not get its layout back";
    }

private:
    TXkbNames found_;
    bool foundKnown_ = false;
};

// No window manager gives a window the focus: it takes it itself, and its
// control the keyboard focus. False where that did not come about.
inline bool TakeKeyboardFocus(QWidget& window, QWidget& control) {
    window.activateWindow();
    control.setFocus();
    for (int i = 0; i < 500 && !(window.isActiveWindow() && control.hasFocus()); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return window.isActiveWindow() && control.hasFocus();
}

}  // namespace vor::test
