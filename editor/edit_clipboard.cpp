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
#include "display/fold/folded_view.h"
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
    DoCopyToClipboard(GetSelText(), FoldRecordsOfSelection());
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
        TVorSelectionMode mode = forceColumnMode ? smColumn : stream.GetSelectionMode();
        TVorCopyPasteAction action = scaContinue;
        const bool overwrite =
            selection_->SelAvail() && !selection_->Persistent() && Options2().Contains(eoOverwriteBlock);
        // A line longer than the store can hold refuses the paste before
        // anything changes: with the selection it overwrites, or at the
        // caret. Without an event that may change the text, also before
        // the text is copied.
        const auto checkLineLimit = [&](std::string_view pasted, TVorSelectionMode pasteMode) {
            if (overwrite) {
                CheckLineLimit(*selection_, pasteMode, pasted);
                return;
            }
            internalSelection_->SetActiveSelectionMode(smNormal);
            internalSelection_->SetStartLineBytePos(caret_->LineBytePos());
            CheckLineLimit(*internalSelection_, pasteMode, pasted);
        };
        if (!OnPaste && textData && !textData->empty()) checkLineLimit(*textData, KnownMode(mode, smNormal));
        std::string text = textData ? std::string(*textData) : std::string();
        if (OnPaste) {
            if (stream.TextIsPlain()) action = scaPlainText;
            const TPoint start = overwrite ? selection_->FirstLineBytePos() : caret_->LineBytePos();
            OnPaste(this, text, mode, start, action);
            if (text.empty() || action == scaAbort) return;
        }
        if (!textData || text.empty()) return;
        mode = KnownMode(mode, smNormal);
        if (OnPaste) checkLineLimit(text, mode);
        // The fold records are read before the text goes in: a corrupt
        // record raises while the text is still unchanged. A column block
        // carries no folds (its lines are slices of other lines).
        std::optional<std::string_view> folds;
        if (action != scaPlainText && mode != smColumn && Options2().Contains(eoFoldedCopyPaste))
            folds = stream.GetTag(VorClipTagFolds);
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

        if (folds && !folds->empty()) ApplyFoldRecords(insertAt, after, *folds);
    });
    return result;
}

bool TCustomVorEdit::CanPaste() {
    const TVorClipboard clipboard;
    return clipboard.HasText() || clipboard.HasFormat(TVorClipboardStream::ClipboardFormatId());
}

// ---------------------------------------------------------------- folds of the copied range

std::string TCustomVorEdit::FoldRecordsOfSelection() {
    // A column block's lines are slices of other lines: no fold of them
    // can be folded again where the block goes.
    if (!Options2().Contains(eoFoldedCopyPaste) || !selection_->SelAvail() ||
        selection_->ActiveSelectionMode() == smColumn)
        return {};
    return FoldRecordsOfRange(selection_->FirstLineBytePos(), selection_->LastLineBytePos());
}

std::string TCustomVorEdit::FoldRecordsOfRange(TPoint first, TPoint last) {
    if (foldedView_ == nullptr) return {};
    return foldedView_->GetFoldDescription(first.y - 1, first.x, last.y - 1, last.x, false);
}

void TCustomVorEdit::ApplyFoldRecords(TPoint start, TPoint end, std::string_view records) {
    if (foldedView_ == nullptr || highlighter_ == nullptr || records.empty()) return;
    // The highlighter's ranges must be current for the pasted lines before
    // their fold blocks can be matched against the records.
    highlighter_->SetCurrentLines(textBuffer_);
    highlighter_->ScanRanges();
    // Records that do not match the text now (moved keywords, other line
    // counts, lines beyond the text, a partial last record) fold nothing.
    foldedView_->ApplyFoldDescription(start.y - 1, start.x, end.y - 1, end.x, records.data(), records.size(),
                                      false);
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
    const std::string folds = FoldRecordsOfSelection();
    if (!folds.empty()) stream.AddTag(VorClipTagFolds, folds);
    return stream.GetMemory();
}

}  // namespace vor
