// Dragging the selection out of the editor: the drag carries the selected
// text as plain text and the editor's tagged clipboard payload (selection
// mode and folds), so that an editor receiving it can restore both. The
// target does the moving or copying; the source only starts the drag and
// afterwards ends the press, whose release the drag swallowed.

#include <QDrag>
#include <QMimeData>

#include <memory>
#include <string>

#include "editor/edit.h"
#include "editor/edit_scope_guard.h"
#include "model/clipboard_stream.h"

namespace vor {

std::unique_ptr<QMimeData> TCustomVorEdit::CreateDragMimeData() {
    auto data = std::make_unique<QMimeData>();
    const std::string text = AnswerPrimarySelectionRequest(cfText);
    data->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    const TVorClipboardFormat format = TVorClipboardStream::ClipboardFormatId();
    const std::string payload = AnswerPrimarySelectionRequest(format);
    if (!payload.empty())
        data->setData(QString::fromStdString(ClipboardFormatName(format)),
                      QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    return data;
}

void TCustomVorEdit::BeginDrag() {
    const TVorScopeExit end([this] { EndMousePress(); });
    RunDrag(CreateDragMimeData());
}

void TCustomVorEdit::RunDrag(std::unique_ptr<QMimeData> data) {
    // The drag's source object is the editor: a target editor recognises
    // it by that.
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void TCustomVorEdit::EndMousePress() {
    if (destroying_) return;
    for (TVorStateFlag f : {sfIsDragging, sfWaitForDragging, sfWaitForDraggingNoCaret, sfWaitForMouseSelecting,
                            sfMouseSelecting, sfMouseDoneSelecting, sfIgnoreUpClick, sfInClick, sfDblClicked,
                            sfTripleClicked, sfQuadClicked, sfLeftGutterClick, sfRightGutterClick})
        stateFlags_.Exclude(f);
    scrollTimer_->SetEnabled(false);
    SetMouseCapture(false);
}

}  // namespace vor
