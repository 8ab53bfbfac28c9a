#pragma once
// The program-information window: the product's picture, its version with
// four fields and the copyright line on an orange ground with a light
// footer band, closed with "Ok".

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmInfo;
}

namespace vor::app {

struct AppState;

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(const AppState& state, QWidget* parent = nullptr);
    ~TfrmInfo() override;

    // Shows the window application-modal; returns at once.
    void ShowModal();
    // The text of the copyright label (set when the window is shown).
    QString CopyrightText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TfrmInfo> form_;
    const AppState& state_;
};

}  // namespace vor::app
