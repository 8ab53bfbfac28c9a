#pragma once
// The X server's keyboard layout for tests that press keys through it
// (xdotool) on a virtual X server of their own: ask it, set it, give it
// back. Programs run while the event loop turns, so that what they make the
// server send reaches the widgets as it comes.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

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

}  // namespace vor::test
