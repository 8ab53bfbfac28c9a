#pragma once
// The notices the status bar shows in place of a document's file name: what
// the program did or does on its own and tells without a question. Each has
// its words; its key words, which the status bar keeps where it lacks the
// room for the words (the rest goes to the label's tool tip); and a short
// form for where not even the key words fit. The status bar adds the file's
// name after them. Every notice is in the table of status_notices.cpp.

#include <QString>

#include <vector>

namespace vor::app {

// A notice: all "" when there is nothing to tell. `Least`: where not even
// the short form fits, fewer words still that say what matters most (""
// for none: the short form, then the mark).
struct TNotice {
    QString Words;
    QString KeyWords;
    QString Short;
    QString Least;
};

enum class TNoticeKind {
    nkSaveFinished,     // an opening finished a stopped save
    nkRestoreFinished,  // an opening finished a stopped restore
    nkBlockedOpening,   // an opening could not finish a save: something lies under the lock file's name
    nkRunning,          // an opening left a save alone that may still run
    nkUnreadable,       // an opening left a save alone whose files it cannot read or remove
    nkForeign,          // an opening left another user's save files alone
    nkWaiting,          // a save waits for another save of the file
    nkBlockedWaiting,   // a save waits for something under the lock file's name
    nkLeaseWaiting,     // a save waits for another program to give the file up (its lease)
    nkOpeningWaiting,   // an opening waits for another program to give the file up (its lease)
    nkInputNotTaken,    // in a wait's notice: input is not taken until the wait is over
    nkInputDropped,     // keys typed during a wait were dropped (no message of the action said it)
    nkSavedAfterWait,   // a save, the HTML export or a print into a file was written once its wait was over
    nkOpenedAfterWait,  // an opening read the file once its wait was over
};

// The notice of `kind`; `more` follows its words (it is never a key word).
TNotice MakeNotice(TNoticeKind kind, const QString& more = {});

// The notice of a wait of `kind` (nkWaiting to nkOpeningWaiting), `more`
// after its words: what it waits for, and that input is not taken
// meanwhile (nkInputNotTaken), in its key words and short form too, and
// alone where the room holds no more.
TNotice WaitingNotice(TNoticeKind kind, const QString& more = {});

// Notices told at once, in their order, joined part by part with "; ".
TNotice JoinNotices(const std::vector<TNotice>& notices);

// The sentence a message or question of an action that waited ends with
// where keys typed during the wait were dropped.
QString DroppedInputSentence();

}  // namespace vor::app
