#include "app/help/info_window.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>

#include "app/frame/app_state.h"
#include "app/frame/version_info.h"
#include "ui_info_window.h"

namespace vor::app {

namespace {

// The window's ground, red 219, green 138, blue 0, and the footer band's.
const QColor kBaseColor(219, 138, 0);
const QColor kFooterColor(219, 227, 226);

// The picture: the product's name and what it is, in white on the ground.
QPixmap BackgroundImage(const QString& product) {
    QPixmap picture(660, 200);
    picture.fill(kBaseColor);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(72);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 10, 660, 120), Qt::AlignCenter, product);
    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(22);
    painter.setFont(subtitle);
    painter.drawText(QRect(0, 130, 660, 50), Qt::AlignCenter, QStringLiteral("Text- und Quelltexteditor"));
    return picture;
}

}  // namespace

TfrmInfo::TfrmInfo(const AppState& state, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TfrmInfo>()), state_(state) {
    // Must come first: the footer band, label and button used below exist only after it.
    form_->setupUi(this);
    setObjectName(QStringLiteral("frmInfo"));
    // No border and no border icons.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(760, 410);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, kBaseColor);
    setPalette(ground);
    setAutoFillBackground(true);
    // One arg() call fills both %1 places, here with "#dbe3e2".
    form_->shpFussleiste->setStyleSheet(
        QStringLiteral("QFrame#shpFussleiste { background-color: %1; border: 1px solid %1; }").arg(kFooterColor.name()));
    QPalette white = form_->lblCopyright->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    form_->lblCopyright->setPalette(white);
    connect(form_->btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the header only forward-declares Ui::TfrmInfo, and unique_ptr needs the
// complete type to delete it.
TfrmInfo::~TfrmInfo() = default;

// The modality is set before show() because Qt ignores a change to it while the window is visible.
void TfrmInfo::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

QString TfrmInfo::CopyrightText() const { return form_->lblCopyright->text(); }

void TfrmInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; the contents are kept then.
    if (!event->spontaneous()) FormShow();
}

void TfrmInfo::FormShow() {
    const QString product =
        QString::fromStdString(state_.Caption());
    form_->imgHintergrund->setPixmap(BackgroundImage(product));
    form_->lblCopyright->setText(QStringLiteral("Version ") + QString::fromStdString(VersionsnummerLesen(4)) +
                                 QStringLiteral(" - Copyright ") + QString::fromStdString(state_.CopyrightText) +
                                 QStringLiteral("\nEin Editor für Texte und Quelltexte mit Syntaxhervorhebung") +
                                 QStringLiteral("\nQt ") + QString::fromLatin1(qVersion()));
    // Centred on the band, its bottom 8 pixels above it.
    QLabel* label = form_->lblCopyright;
    // The label takes the size of its new text first, since the position is worked out from it: a
    // label 300 wide in the 760 wide window starts at x = 230.
    label->adjustSize();
    const int bandTop = form_->shpFussleiste->y();
    label->move((width() - label->width()) / 2, bandTop - 8 - label->height());
}

}  // namespace vor::app
