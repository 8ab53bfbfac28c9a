// Copy, cut and paste through the platform clipboard with the editor's
// tagged payload beside the plain text (so that a paste restores the
// selection mode and the folds of the copied text), the events that let the
// application change or refuse the text, and the primary selection that the
// editor offers while it has a selection.
//
// What comes from the clipboard was written by any program: the payload's
// records are checked by the stream, a selection mode outside the known
// ones reads as normal, and fold records that do not match are skipped.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/edit.h"
#include "highlight/highlighter_base.h"
#include "model/clipboard_stream.h"
#include "platform/clipboard.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// The primary selection's request handler: installed by one editor at a
// time for the whole program. The provision lasts while the token is held.
struct TPrimarySelectionHandler {
    TCustomVorEdit* Editor = nullptr;
    TVorClipboardProvisionToken Token;
};

TPrimarySelectionHandler& PrimaryHandler() {
    static TPrimarySelectionHandler handler;
    return handler;
}

TVorSelectionMode KnownMode(TVorSelectionMode mode, TVorSelectionMode fallback) {
    if (mode == smNormal || mode == smLine || mode == smColumn) return mode;
    return fallback;
}

}  // namespace

// ---------------------------------------------------------------- copy and cut

void TCustomVorEdit::CopyToClipboard() {
    if (!selection_->SelAvail()) return;
    std::string folds;
    if (Options2().Contains(eoFoldedCopyPaste))
        folds = FoldRecordsOfRange(selection_->FirstLineBytePos(), selection_->LastLineBytePos());
    DoCopyToClipboard(GetSelText(), folds);
}

void TCustomVorEdit::CutToClipboard() {
    if (!selection_->SelAvail()) return;
    CopyToClipboard();
    // Whatever the event answered, the cut deletes the selection.
    SetSelText(std::string());
}

void TCustomVorEdit::DoCopyToClipboard(std::string text, const std::string& foldInfo) {
    TVorCopyPasteAction action = foldInfo.empty() ? scaPlainText : scaContinue;
    const TVorSelectionMode active = KnownMode(selection_->ActiveSelectionMode(), smNormal);
    TVorSelectionMode mode = active;
    if (OnCutCopy) {
        OnCutCopy(this, text, mode, selection_->FirstLineBytePos(), action);
        if (action == scaAbort) return;
    }
    if (text.empty()) return;
    TVorClipboardStream stream;
    stream.SetInternalText(text);
    stream.SetSelectionMode(KnownMode(mode, active));
    if (action == scaContinue && !foldInfo.empty()) stream.AddTag(VorClipTagFolds, foldInfo);
    TVorClipboard clipboard;
    stream.WriteToClipboard(clipboard);
}

// ---------------------------------------------------------------- paste

bool TCustomVorEdit::PasteFromClipboard(bool forceColumnMode) {
    TVorClipboard clipboard;
    TVorClipboardStream stream;
    stream.ReadFromClipboard(clipboard);
    return PasteFromClipboardStream(stream, forceColumnMode);
}

bool TCustomVorEdit::PasteFromClipboardStream(TVorClipboardStream& stream, bool forceColumnMode) {
    bool result = false;
    RunInUndoBlock([&] {
        const std::optional<std::string_view> textData = stream.TextData();
        std::string text = textData ? std::string(*textData) : std::string();
        TVorSelectionMode mode = forceColumnMode ? smColumn : stream.GetSelectionMode();
        TVorCopyPasteAction action = scaContinue;
        const bool overwrite =
            selection_->SelAvail() && !selection_->Persistent() && Options2().Contains(eoOverwriteBlock);
        if (OnPaste) {
            if (stream.TextIsPlain()) action = scaPlainText;
            const TPoint start = overwrite ? selection_->FirstLineBytePos() : caret_->LineBytePos();
            OnPaste(this, text, mode, start, action);
            if (text.empty() || action == scaAbort) return;
        }
        if (!textData || text.empty()) return;
        mode = KnownMode(mode, smNormal);
        result = true;
        if (overwrite) SetSelText(std::string());

        const TPoint insertAt = caret_->LineBytePos();
        internalSelection_->SetActiveSelectionMode(smNormal);
        internalSelection_->SetStartLineBytePos(insertAt);
        internalSelection_->SetEndLineBytePos(insertAt);
        internalSelection_->SetSelTextPrimitive(mode, text, false, true);
        const TPoint after = internalSelection_->LastLineBytePos();
        caret_->IncAllowPastEOL();
        try {
            caret_->MarkTouched();
            caret_->SetLineBytePos(after);
        } catch (...) {
            caret_->DecAllowPastEOL();
            throw;
        }
        caret_->DecAllowPastEOL();

        if (action == scaPlainText || !Options2().Contains(eoFoldedCopyPaste)) return;
        const std::optional<std::string_view> folds = stream.GetTag(VorClipTagFolds);
        if (folds && !folds->empty()) ApplyFoldRecords(insertAt, after, *folds);
    });
    return result;
}

bool TCustomVorEdit::CanPaste() {
    const TVorClipboard clipboard;
    return clipboard.HasText() || clipboard.HasFormat(TVorClipboardStream::ClipboardFormatId());
}

// ---------------------------------------------------------------- folds of the copied range

std::string TCustomVorEdit::FoldRecordsOfRange(TPoint /*first*/, TPoint /*last*/) {
    // The folded view describes the folds of a range in binary fold
    // records; until it does, a copy carries no fold record (and therefore
    // no tag 4), which is what a copy of unfolded text writes anyway.
    return {};
}

void TCustomVorEdit::ApplyFoldRecords(TPoint /*start*/, TPoint /*end*/, std::string_view /*records*/) {
    // The highlighter's ranges must be current for the pasted lines before
    // their fold blocks can be matched against the records.
    if (highlighter_ != nullptr) {
        highlighter_->SetCurrentLines(textBuffer_);
        highlighter_->ScanRanges();
    }
    // Folding by the records is the folded view's; until it can, pasted
    // text stays unfolded (records are ignored, the text is unchanged).
}

// ---------------------------------------------------------------- primary selection

void TCustomVorEdit::TakePrimarySelection() {
    if (!selection_->SelAvail()) return;
    TPrimarySelectionHandler& handler = PrimaryHandler();
    TVorClipboard primary(TVorClipboardChannel::cbPrimarySelection);
    // Installed by this or another editor and still on the channel: kept.
    if (handler.Editor != nullptr && primary.HoldsProvision(handler.Token)) return;
    TVorClipboardProvider provider;
    provider.Formats = {cfText, TVorClipboardStream::ClipboardFormatId()};
    provider.Produce = [this](TVorClipboardFormat format) -> std::string {
        // Called from the platform's clipboard machinery: nothing may
        // unwind into it.
        try {
            return AnswerPrimarySelectionRequest(format);
        } catch (const std::exception&) {
            return {};
        }
    };
    handler.Token = primary.Provide(std::move(provider));
    handler.Editor = this;
}

void TCustomVorEdit::DropPrimarySelection() {
    TPrimarySelectionHandler& handler = PrimaryHandler();
    if (handler.Editor == nullptr) return;
    // Dropping the token empties the lazy formats: no request reaches an
    // editor any more.
    handler.Token.reset();
    handler.Editor = nullptr;
}

std::string TCustomVorEdit::AnswerPrimarySelectionRequest(TVorClipboardFormat format) {
    if (!selection_->SelAvail()) return {};
    const std::string text = GetSelText();
    if (text.empty()) return {};
    if (format == cfText) return text;
    if (format != TVorClipboardStream::ClipboardFormatId()) return {};
    TVorClipboardStream stream;
    stream.SetSelectionMode(KnownMode(selection_->ActiveSelectionMode(), smNormal));
    stream.SetText(text);
    if (Options2().Contains(eoFoldedCopyPaste)) {
        const std::string folds = FoldRecordsOfRange(selection_->FirstLineBytePos(), selection_->LastLineBytePos());
        if (!folds.empty()) stream.AddTag(VorClipTagFolds, folds);
    }
    return stream.GetMemory();
}

}  // namespace vor
