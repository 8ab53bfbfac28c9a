#pragma once
// The application's state, owned by the main window: the documents (two
// parallel lists, an editor and a record at the same index), the current
// document, the view mode, the presets and the start folders. No mutable
// globals: every part of the application reaches this through the main
// window.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/files/save_recovery.h"
#include "app/files/status_notices.h"
#include "app/settings/presets.h"
#include "editor/search_replace_options.h"
#include "text/file_stamp.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/text_file.h"
#include "text/text_form.h"

namespace vor {
class TVorEdit;
}

namespace vor::app {

// The record of one document beside its editor.
struct TPropClass {
    // The full path of the file, or "Unbenannt" with a number for a
    // document that has no file yet.
    std::string FileName;
    // The encoding the document is written in (see the encoding commands).
    std::string Encoding;
    // The form it is written in: the line break of the file it was read
    // from (LF for a new document) and whether the last line ends with one.
    TVorLineBreakKind LineBreak = lbkLf;
    TVorFinalBreak FinalBreak = fbUnlessEmpty;
    // What writing it back to its file changes beyond the user's edits (see
    // ReadDocumentFile); empty once it has been written.
    std::string SaveChanges;
    // The backup of the file's content from before a save that did not
    // finish, while the document holds the file as that save left it
    // (opened damaged); empty otherwise. The backup stays on disk, and so
    // does the complete new content of that save, where there is one.
    std::string KeptBackup;
    std::string KeptNewContent;
    // Backups of saves of this document that failed here and kept their
    // copies: the next successful save ends their questions.
    std::vector<std::string> FailedSaves;
    // The saves of its file that the opening left alone (running, its
    // files unreadable or another user's, or its lock blocked): the text
    // may be what a stopped copy left, not the file's content. The first
    // save looks at them again before it writes; one that has written the
    // document ends them here.
    std::vector<TVorInterruptedSave> LeftAlone;
    // Of those, the ones an answer in this window has settled since
    // (restored, or their files removed), oldest first: the next save's
    // question tells what was done and what the file holds. Cleared with
    // LeftAlone.
    std::vector<TSettledSave> SettledHere;
    // What the status bar says of the document in place of its file's name
    // whenever it is the current one ("" for nothing), and the key words it
    // keeps where the panel is short. It lasts while LeftAlone holds saves
    // (it tells of them); else it goes once it has been seen.
    TNotice Notice;
    // The file as it was on disk when it was last read or written here; a
    // save compares it with the file now, to find what another program
    // wrote meanwhile.
    TVorFileStamp DiskStamp;
    // Which file that was: where the name led (symbolic links followed)
    // and the file's key, from the descriptor read at the opening and from
    // each save's own file. A save writes only that file: where the name
    // leads elsewhere now, it asks ("Datei geändert") only about a regular
    // file of one link, and ends as replaced for anything else.
    std::optional<TVorKnownFile> DiskFile;
    // Whether the file, as it was last read or written here, holds text:
    // more than the one empty line of an empty file.
    bool FileHasText = false;

    // Whether a text of one empty line is a change: only where the document
    // has a file that holds text, whose text emptying it takes away. A new
    // document, and one whose file is empty, are unchanged when empty.
    bool EmptyingIsChange() const;
};

// The untitled test: the name starts with "Unbenannt". Names from dialogs,
// drops and the command line are absolute paths, which never do.
bool IsUntitled(const std::string& fileName);

inline bool TPropClass::EmptyingIsChange() const { return FileHasText && !IsUntitled(FileName); }

struct AppState {
    // The editors; freeing is the main window's business (an editor may be
    // closed from inside its own key handler, so it is released later).
    std::vector<TVorEdit*> Textfenster;
    // Each document where it was made: a reference taken before a question,
    // a file dialog or a wait stays good whatever documents come meanwhile.
    std::vector<std::unique_ptr<TPropClass>> PropListe;
    int32_t AktTextfenster = -1;
    int32_t Ansicht = 0;
    int32_t ZweitesTextfenster = 0;
    int32_t ErstesTextfensterGeteilt = 0;
    bool TextLeer = true;
    bool KeypadKomma = false;
    bool AlleSpeichern = false;

    TPresetList Presets{};
    int32_t AktPreset = 0;

    // Start folders of the open dialog and of the save dialogs for untitled
    // documents; each ends with '/' when set.
    std::string OrdnerOeffnen;
    std::string OrdnerSpeichern;
    // Start folder of the insert-from-file dialog; ends with '/' when set.
    std::string OrdnerImportieren;

    // From the version information.
    std::string Firmenname;
    std::string CopyrightText;
    std::string Produktname;
    // The caption of the program's windows, error reports and messages: the
    // product name, or the program's own where the version information
    // names none.
    std::string Caption() const { return Produktname.empty() ? std::string("Vorlindo") : Produktname; }

    // The folder of the help pages ("Hilfe" beside the program, or the
    // installed one), a plain path; addresses are made from it with
    // QUrl::fromLocalFile.
    std::string HelpBase;

    // The search state of the find, replace and match-list windows: the
    // current search text (find next, the recent searches), the option bits
    // of the last search from the find or replace window, the current
    // replacement text, and the match list's own text and option bits.
    std::string Suchtext;
    TVorSearchReplaceOptions SuchOptionen{};
    std::string Ersetzentext;
    std::string ListenSuchtext;
    TVorSearchReplaceOptions ListenSuchOptionen{};

    int32_t DocumentCount() const { return static_cast<int32_t>(Textfenster.size()); }
    TPresetRecord& CurrentPreset() { return Presets.at(static_cast<size_t>(AktPreset)); }
    const TPresetRecord& CurrentPreset() const { return Presets.at(static_cast<size_t>(AktPreset)); }
};

}  // namespace vor::app
