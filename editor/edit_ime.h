#pragma once
// The editor as the input-method support sees it. The support (VorImeFull)
// talks to its editor through TVorImeEditor; this adapter answers for the
// editor control, which owns it together with the support and the bridge
// that turns Qt's input-method events into composition steps.

#include "model/input_method.h"
#include "highlight/selected_color.h"

namespace vor {

class TCustomVorEdit;

class TVorEditImeAdapter : public TVorImeEditor {
public:
    explicit TVorEditImeAdapter(TCustomVorEdit& edit) : edit_(edit) {}

    TVorObject* EditorObject() override;
    TVorEditStrings* GetViewedTextBuffer() override;
    TVorEditStringList* GetTextBuffer() override;
    TVorEditSelection* GetSelection() override;
    TVorEditCaret* GetCaret() override;
    TVorEditorOptions2 GetOptions2() override;
    const TVorSelectedColor& GetSelectedColor() override;
    void AddMarkup(TVorEditMarkup* markup, bool asFirst) override;
    void RemoveMarkup(TVorEditMarkup* markup) override;

    void BeginUpdate(bool withUndoBlock) override;
    void EndUpdate() override;
    void Undo() override;

    int32_t GetLeftChar() override;
    void SetLeftChar(int32_t value) override;
    int32_t GetCharsInWindow() override;
    int32_t GetCharWidth() override;
    int32_t GetLineHeight() override;
    TPoint TextXYToScreenXY(TPoint physPoint) override;
    TPoint RowColumnToPixels(TPoint rowColumn) override;
    TPoint ClientToScreen(TPoint clientPoint) override;
    TRect GetClientRect() override;

    bool HandleAllocated() override;
    bool Focused() override;
    void RefocusInputMethod() override;
    TVorInputContext* ImmGetContext() override;
    void ImmReleaseContext(TVorInputContext* context) override;

    void RegisterStatusChangedHandler(const TStatusChangeEvent& handler, TVorStatusChanges filter) override;
    void UnregisterStatusChangedHandler(const TStatusChangeEvent& handler) override;
    void RegisterCommandHandler(const TVorNotifyEvent& hook) override;
    void UnregisterCommandHandler(const TVorNotifyEvent& hook) override;
    void RegisterBeforeMouseDownHandler(const TVorNotifyEvent& handler) override;
    void UnregisterBeforeMouseDownHandler(const TVorNotifyEvent& handler) override;

    // The input context handed out while a Qt input-method event is handled.
    void SetInputContext(TVorInputContext* context) { context_ = context; }

private:
    TCustomVorEdit& edit_;
    TVorInputContext* context_ = nullptr;  // not owned
    // Answered while the editor has no selection colours of its own.
    TVorSelectedColor defaultSelectedColor_;
};

}  // namespace vor
