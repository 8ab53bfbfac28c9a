#include "app/files/status_notices.h"

#include <QStringList>

#include <array>

namespace vor::app {

namespace {

struct TNoticeText {
    TNoticeKind Kind;
    const char16_t* KeyWords;
    const char16_t* Rest;  // the words after the key words
    const char16_t* Short;
};

// Every notice: its key words, the rest of its words, and its short form.
// The key words say what happened, the rest why or what follows; the short
// form names the event in a few words.
constexpr std::array<TNoticeText, 14> kNotices{{
    {TNoticeKind::nkSaveFinished, u"Das unterbrochene Speichern wurde abgeschlossen", u"", u"Speichern beendet"},
    {TNoticeKind::nkRestoreFinished, u"Das unterbrochene Wiederherstellen wurde abgeschlossen",
     u", die Datei enthält wieder ihren vorherigen Inhalt", u"Wiederhergestellt"},
    {TNoticeKind::nkBlockedOpening, u"Ein unterbrochenes Speichern wurde beim Öffnen nicht abgeschlossen",
     u": Unter dem Namen der Sperrdatei liegt etwas anderes als eine Sperrdatei", u"Speichern offen"},
    {TNoticeKind::nkRunning, u"Ein Speichern läuft möglicherweise noch und wurde beim Öffnen nicht angetastet", u"",
     u"Speichern läuft"},
    {TNoticeKind::nkUnreadable, u"Ein unterbrochenes Speichern wurde nicht bereinigt",
     u", seine Dateien können nicht gelesen oder entfernt werden", u"Nicht bereinigt"},
    {TNoticeKind::nkForeign, u"Dateien eines unterbrochenen Speicherns stammen nicht von diesem Benutzer",
     u" und bleiben unverändert", u"Fremde Dateien"},
    {TNoticeKind::nkWaiting, u"Wartet auf ein anderes Speichern der Datei", u"", u"Speichern wartet"},
    {TNoticeKind::nkBlockedWaiting, u"Unter dem Namen der Sperrdatei liegt etwas anderes; das Speichern wartet", u"",
     u"Sperre blockiert"},
    {TNoticeKind::nkLeaseWaiting, u"Wartet auf ein anderes Programm, das die Datei hält", u"", u"Datei gehalten"},
    {TNoticeKind::nkOpeningWaiting, u"Das Öffnen wartet auf ein anderes Programm, das die Datei hält", u"",
     u"Öffnen wartet"},
    // All key words: a status bar of a common width shows key words, and
    // the wait's notice is read whole in a window 980 px wide.
    {TNoticeKind::nkInputNotTaken, u"Eingaben werden bis dahin verworfen", u"", u"Keine Eingabe"},
    {TNoticeKind::nkInputDropped, u"Was Sie während des Wartens getippt haben, wurde nicht übernommen", u"",
     u"Nicht übernommen"},
    {TNoticeKind::nkSavedAfterWait, u"Nach dem Warten gespeichert", u"", u"Gespeichert"},
    {TNoticeKind::nkOpenedAfterWait, u"Nach dem Warten geöffnet", u"", u"Geöffnet"},
}};

}  // namespace

TNotice MakeNotice(TNoticeKind kind, const QString& more) {
    for (const TNoticeText& text : kNotices) {
        if (text.Kind != kind) continue;
        const QString key = QString::fromUtf16(text.KeyWords);
        return {key + QString::fromUtf16(text.Rest) + more, key, QString::fromUtf16(text.Short), QString()};
    }
    return {};
}

TNotice WaitingNotice(TNoticeKind kind, const QString& more) {
    // Whatever the room: input is not taken meanwhile is said in the key
    // words and the short form too, since no tool tip can be looked at
    // while the window waits.
    const TNotice waiting = MakeNotice(kind, more), notTaken = MakeNotice(TNoticeKind::nkInputNotTaken);
    const QString separator = QStringLiteral("; ");
    return {waiting.Words + separator + notTaken.Words, waiting.KeyWords + separator + notTaken.KeyWords,
            waiting.Short + separator + notTaken.Short, notTaken.Short};
}

QString DroppedInputSentence() { return MakeNotice(TNoticeKind::nkInputDropped).Words + QLatin1Char('.'); }

TNotice JoinNotices(const std::vector<TNotice>& notices) {
    QStringList words, keys, shorts;
    for (const TNotice& notice : notices) {
        if (notice.Words.isEmpty()) continue;
        words << notice.Words;
        keys << notice.KeyWords;
        shorts << notice.Short;
    }
    const QString separator = QStringLiteral("; ");
    return {words.join(separator), keys.join(separator), shorts.join(separator), QString()};
}

}  // namespace vor::app
