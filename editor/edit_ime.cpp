// The input-method adapter of the editor control, and the control's Qt
// input-method entry points: Qt's input-method events become the
// composition steps of the support, its queries are answered from the
// editor's caret and text.

#include "editor/edit_ime.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QWidget>

#include <exception>

#include "display/markup/markup_manager.h"
#include "editor/edit.h"
#include "model/input_method_qt.h"

namespace vor {

namespace {
// Tags of the wrapped hooks: one command hook and one mouse-down handler per
// support object.
const char kCommandHookTag = 0;
const char kMouseDownTag = 0;
}  // namespace

TVorObject* TVorEditImeAdapter::EditorObject() { return &edit_; }
TVorEditStrings* TVorEditImeAdapter::GetViewedTextBuffer() { return edit_.GetViewedTextBuffer(); }
TVorEditStringList* TVorEditImeAdapter::GetTextBuffer() { return edit_.GetTextBuffer(); }
TVorEditSelection* TVorEditImeAdapter::GetSelection() { return edit_.Selection(); }
TVorEditCaret* TVorEditImeAdapter::GetCaret() { return edit_.GetCaret(); }
TVorEditorOptions2 TVorEditImeAdapter::GetOptions2() { return edit_.Options2(); }

const TVorSelectedColor& TVorEditImeAdapter::GetSelectedColor() {
    const TVorSelectedColor* color = edit_.GetSelectedColor();
    return color != nullptr ? *color : defaultSelectedColor_;
}

void TVorEditImeAdapter::AddMarkup(TVorEditMarkup* markup, bool asFirst) {
    if (TVorEditMarkupManager* manager = edit_.GetMarkupManager()) manager->AddMarkup(markup, asFirst);
}

void TVorEditImeAdapter::RemoveMarkup(TVorEditMarkup* markup) {
    if (TVorEditMarkupManager* manager = edit_.GetMarkupManager()) manager->RemoveMarkup(markup);
}

void TVorEditImeAdapter::BeginUpdate(bool withUndoBlock) { edit_.BeginUpdate(withUndoBlock); }
void TVorEditImeAdapter::EndUpdate() { edit_.EndUpdate(); }
void TVorEditImeAdapter::Undo() { edit_.Undo(); }

int32_t TVorEditImeAdapter::GetLeftChar() { return edit_.GetLeftChar(); }
void TVorEditImeAdapter::SetLeftChar(int32_t value) { edit_.SetLeftChar(value); }
int32_t TVorEditImeAdapter::GetCharsInWindow() { return edit_.GetCharsInWindow(); }
int32_t TVorEditImeAdapter::GetCharWidth() { return edit_.GetCharWidth(); }
int32_t TVorEditImeAdapter::GetLineHeight() { return edit_.GetLineHeight(); }
TPoint TVorEditImeAdapter::TextXYToScreenXY(TPoint physPoint) { return edit_.TextXYToScreenXY(physPoint); }
TPoint TVorEditImeAdapter::RowColumnToPixels(TPoint rowColumn) { return edit_.RowColumnToPixels(rowColumn); }

TPoint TVorEditImeAdapter::ClientToScreen(TPoint clientPoint) {
    const QPoint p = edit_.viewport()->mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    return TPoint{p.x(), p.y()};
}

TRect TVorEditImeAdapter::GetClientRect() { return edit_.ClientRect(); }
bool TVorEditImeAdapter::HandleAllocated() { return edit_.HandleAllocated(); }
bool TVorEditImeAdapter::Focused() { return edit_.Focused(); }

void TVorEditImeAdapter::RefocusInputMethod() {
    // Qt asks the focused widget for positions again on an update.
    if (edit_.hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

TVorInputContext* TVorEditImeAdapter::ImmGetContext() { return context_; }
void TVorEditImeAdapter::ImmReleaseContext(TVorInputContext* /*context*/) {}

void TVorEditImeAdapter::RegisterStatusChangedHandler(const TStatusChangeEvent& handler, TVorStatusChanges filter) {
    edit_.RegisterStatusChangedHandler(handler, filter);
}

void TVorEditImeAdapter::UnregisterStatusChangedHandler(const TStatusChangeEvent& handler) {
    edit_.UnregisterStatusChangedHandler(handler);
}

void TVorEditImeAdapter::RegisterCommandHandler(const TVorNotifyEvent& hook) {
    const TVorNotifyEvent call = hook;
    edit_.RegisterCommandHandler(
        THookedCommandEvent(hook.Object(), &kCommandHookTag,
                            [call](TVorObject* sender, bool, bool&, TVorEditorCommand&, std::string&, void*, void*) {
                                call(sender);
                            }),
        nullptr, {hcpBeforeEvents});
}

void TVorEditImeAdapter::UnregisterCommandHandler(const TVorNotifyEvent& hook) {
    // Found by its identity; the function only has to exist.
    edit_.UnregisterCommandHandler(THookedCommandEvent(
        hook.Object(), &kCommandHookTag, [](TVorObject*, bool, bool&, TVorEditorCommand&, std::string&, void*, void*) {}));
}

void TVorEditImeAdapter::RegisterBeforeMouseDownHandler(const TVorNotifyEvent& handler) {
    const TVorNotifyEvent call = handler;
    edit_.RegisterBeforeMouseDownHandler(TVorMouseDownEvent(
        handler.Object(), &kMouseDownTag,
        [call](TVorObject* sender, TVorMouseButton, TShiftState, int32_t, int32_t) { call(sender); }));
}

void TVorEditImeAdapter::UnregisterBeforeMouseDownHandler(const TVorNotifyEvent& handler) {
    edit_.UnregisterBeforeMouseDownHandler(TVorMouseDownEvent(
        handler.Object(), &kMouseDownTag, [](TVorObject*, TVorMouseButton, TShiftState, int32_t, int32_t) {}));
}

// ---------------------------------------------------------------- the control

void TCustomVorEdit::CreateInputMethod() {
    // The support adds its three composition markups to the manager and
    // registers its handlers with the editor; it repaints through the
    // editor's line invalidation.
    imeAdapter_ = std::make_unique<TVorEditImeAdapter>(*this);
    ime_ = std::make_unique<VorImeFull>(imeAdapter_.get());
    ime_->SetInvalidateLinesMethod([this](int32_t first, int32_t last) { InvalidateLines(first, last); });
    imeBridge_ = std::make_unique<TVorImeQtBridge>(ime_.get());
    // Qt asks the focus widget (the control) for rectangles in its own
    // coordinates; the support answers in client (viewport) pixels.
    imeBridge_->SetMapFromClient([this](QPoint p) { return viewport()->mapTo(this, p); });
    imeAdapter_->SetInputContext(imeBridge_.get());
    setAttribute(Qt::WA_InputMethodEnabled);
}

void TCustomVorEdit::ReleaseInputMethod() {
    // The support takes its markups out of the manager, which still exists.
    if (imeAdapter_) imeAdapter_->SetInputContext(nullptr);
    imeBridge_.reset();
    ime_.reset();
    imeAdapter_.reset();
}

void TCustomVorEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (destroying_ || !imeBridge_) {
        TVorEditBase::inputMethodEvent(event);
        return;
    }
    // A read-only editor takes no composition (typed characters are refused
    // there too); one already running when the editor became read-only is
    // still brought to its end.
    if (GetReadOnly() && !ime_->Composing()) {
        event->ignore();
        return;
    }
    // No exception may unwind through Qt: a failing step is reported and
    // the composition dropped; the text stays whole (the support's edits
    // run inside the editor's update and undo brackets).
    RunGuarded([&] { imeBridge_->InputMethodEvent(*event); });
    event->accept();
}

QVariant TCustomVorEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (destroying_ || !imeBridge_) return TVorEditBase::inputMethodQuery(query);
    if (query == Qt::ImEnabled && const_cast<TCustomVorEdit*>(this)->GetReadOnly()) return false;
    QVariant answer;
    if (!RunEventGuarded([&] { answer = imeBridge_->InputMethodQuery(query); })) return QVariant();
    if (answer.isValid()) return answer;
    return TVorEditBase::inputMethodQuery(query);
}

}  // namespace vor
