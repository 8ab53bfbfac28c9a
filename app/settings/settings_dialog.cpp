#include "app/settings/settings_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>
#include <QStyle>

#include "app/frame/app_state.h"
#include "app/frame/guarded.h"
#include "app/frame/window_placement.h"
#include "app/services/app_ui_services.h"
#include "platform/palette_colors.h"
#include "ui_settings_dialog.h"

namespace vor::app {

namespace {

// The three encodings the field offers.
constexpr int kKodierungen = 3;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString CssColor(TColor color) { return ToQColor(color).name(QColor::HexRgb); }

// A folder field's value at OK: the folder with its trailing delimiter when
// it exists, else the previous value.
std::string FolderValue(const QString& text, const std::string& previous) {
    if (text.isEmpty() || !QFileInfo(text).isDir()) return previous;
    std::string folder = text.toStdString();
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

TfrmEinstellungen::TfrmEinstellungen(AppState& state, UiServices& ui, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TfrmEinstellungen>()), state_(state), ui_(ui) {
    form_->setupUi(this);
    setObjectName(QStringLiteral("frmEinstellungen"));
    setProperty("helpKeyword", QStringLiteral("Hilfe/VorlindoHilfe.html#DateiEinstellungen"));
    FensterPlatzHalten(*this);
    // A fixed border with only the system menu; white, the footer band in
    // the menu colour.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(490, 380);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    QPalette footer = form_->pnlFuss->palette();
    footer.setColor(QPalette::Window, ToQColor(clMenu));
    form_->pnlFuss->setPalette(footer);
    form_->btnAbbrechen->setAutoDefault(false);

    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    for (QToolButton* button : {form_->btnStartOrdnerOeffnen, form_->btnStartOrdnerSpeichern,
                                form_->btnStartOrdnerImportieren})
        button->setIcon(folderIcon);

    connect(form_->btnOk, &QPushButton::clicked, this, [this] {
        bool stored = false;
        Guarded(ui_, this, state_.Produktname, [&] {
            btnOkClick();
            stored = true;
        });
        if (stored) accept();
    });
    connect(form_->btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    const auto guarded = [this](void (TfrmEinstellungen::*handler)()) {
        return [this, handler] { Guarded(ui_, this, state_.Produktname, [&] { (this->*handler)(); }); };
    };
    connect(form_->btnSchrift, &QPushButton::clicked, this, guarded(&TfrmEinstellungen::btnSchriftClick));
    connect(form_->btnSLeisteLfarbe, &QPushButton::clicked, this,
            guarded(&TfrmEinstellungen::btnSLeisteLfarbeClick));
    connect(form_->btnHintergrundfarbe, &QPushButton::clicked, this,
            guarded(&TfrmEinstellungen::btnHintergrundfarbeClick));
    const auto folderButton = [this](QToolButton* button, QLineEdit* edit) {
        connect(button, &QToolButton::clicked, this,
                [this, edit] { Guarded(ui_, this, state_.Produktname, [&] { ChooseFolder(edit); }); });
    };
    folderButton(form_->btnStartOrdnerOeffnen, form_->direditStartOrdnerOeffnen);
    folderButton(form_->btnStartOrdnerSpeichern, form_->direditStartOrdnerSpeichern);
    folderButton(form_->btnStartOrdnerImportieren, form_->direditStartOrdnerImportieren);
}

TfrmEinstellungen::~TfrmEinstellungen() = default;

void TfrmEinstellungen::ShowPage(int32_t page) {
    if (page >= 0 && page < form_->PageControlEinstellungen->count())
        form_->PageControlEinstellungen->setCurrentIndex(page);
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void TfrmEinstellungen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show (the window system restoring it) is no new showing.
    if (!event->spontaneous()) Guarded(ui_, this, state_.Produktname, [this] { FormShow(); });
}

void TfrmEinstellungen::FormShow() {
    const TPresetRecord& p = state_.AktuellesPreset();
    setWindowTitle(QStringLiteral("Einstellungen - Preset ") + QString::number(state_.AktPreset + 1));

    // The font dialog's working font keeps its style; name, size and colour
    // come from the preset.
    dialogFont_.setFamily(Q(p.FontName));
    if (p.FontSize > 0) dialogFont_.setPointSize(p.FontSize);
    dialogFontColor_ = p.FontColor;
    form_->lblSchrift->setFont(dialogFont_);
    form_->lblSchrift->setText(Q(p.FontName));
    colorHG_ = p.ColorHG;
    colorSLeisteL_ = p.ColorSLeisteL;
    ShowColors();

    form_->cbKommaTausch->setChecked(p.KommaTausch);
    form_->cbTabZuLeerOeffnen->setChecked(p.TabZuLeerOeffnen);
    form_->cbTabZuLeerEinfuegen->setChecked(p.TabZuLeerEinfuegen);
    form_->cbTabZuLeerSpeichern->setChecked(p.TabZuLeerSpeichern);
    form_->cbCursorXPosBehalten->setChecked(p.CursorXPosBehalten);
    form_->cbScrollUeberZeilenende->setChecked(p.ScrollUeberZeilenende);
    form_->cbZuletztGeoeffnetLoeschen->setChecked(p.ZuletztGeoeffnetLoeschen);
    form_->cbZuletztGesuchtLoeschen->setChecked(p.ZuletztGesuchtLoeschen);

    form_->seTabweite->setValue(p.Tabweite);
    form_->seBlockeinrueckung->setValue(p.Blockeinrueckung);
    form_->seUmbruchPos->setValue(p.UmbruchPos);
    SetEncoding(p.Standardkodierung);

    form_->cbSchalterleiste->setChecked(p.Schalterleiste);
    form_->cbStatusleiste->setChecked(p.Statusleiste);
    form_->cbSLeisteL->setChecked(p.SLeisteL);
    form_->cbSLeisteR->setChecked(p.SLeisteR);
    form_->cbSynchronMarkieren->setChecked(p.SynchronMarkieren);

    form_->ediLinienzeichen->setText(Q(p.Linienzeichen));
    form_->seLinienzeichenZahl->setValue(p.LinienzeichenZahl);

    form_->direditStartOrdnerOeffnen->setText(Q(p.StartOrdnerOeffnen));
    form_->direditStartOrdnerSpeichern->setText(Q(p.StartOrdnerSpeichern));
    form_->direditStartOrdnerImportieren->setText(Q(p.StartOrdnerImportieren));
}

void TfrmEinstellungen::btnOkClick() {
    TPresetRecord& p = state_.AktuellesPreset();
    p.ColorHG = colorHG_;
    p.ColorSLeisteL = colorSLeisteL_;
    p.FontName = dialogFont_.family().toStdString();
    p.FontSize = dialogFont_.pointSize();
    p.FontColor = dialogFontColor_;

    p.KommaTausch = form_->cbKommaTausch->isChecked();
    p.TabZuLeerOeffnen = form_->cbTabZuLeerOeffnen->isChecked();
    p.TabZuLeerEinfuegen = form_->cbTabZuLeerEinfuegen->isChecked();
    p.TabZuLeerSpeichern = form_->cbTabZuLeerSpeichern->isChecked();
    p.CursorXPosBehalten = form_->cbCursorXPosBehalten->isChecked();
    p.ScrollUeberZeilenende = form_->cbScrollUeberZeilenende->isChecked();
    p.ZuletztGeoeffnetLoeschen = form_->cbZuletztGeoeffnetLoeschen->isChecked();
    p.ZuletztGesuchtLoeschen = form_->cbZuletztGesuchtLoeschen->isChecked();
    // Text typed into a spin edit but not yet taken counts as well.
    for (QSpinBox* edit : {form_->seTabweite, form_->seBlockeinrueckung, form_->seUmbruchPos,
                           form_->seLinienzeichenZahl})
        edit->interpretText();
    p.Tabweite = form_->seTabweite->value();
    p.Blockeinrueckung = form_->seBlockeinrueckung->value();
    p.UmbruchPos = form_->seUmbruchPos->value();
    p.Standardkodierung = form_->cobKodierung->currentText().toStdString();
    p.Schalterleiste = form_->cbSchalterleiste->isChecked();
    p.Statusleiste = form_->cbStatusleiste->isChecked();
    p.SLeisteL = form_->cbSLeisteL->isChecked();
    p.SLeisteR = form_->cbSLeisteR->isChecked();
    p.SynchronMarkieren = form_->cbSynchronMarkieren->isChecked();
    // The field holds one character; several from the settings file stay
    // as they are unless the field was typed in.
    if (form_->ediLinienzeichen->isModified()) p.Linienzeichen = form_->ediLinienzeichen->text().toStdString();
    p.LinienzeichenZahl = form_->seLinienzeichenZahl->value();

    p.StartOrdnerOeffnen = FolderValue(form_->direditStartOrdnerOeffnen->text(), p.StartOrdnerOeffnen);
    p.StartOrdnerSpeichern = FolderValue(form_->direditStartOrdnerSpeichern->text(), p.StartOrdnerSpeichern);
    p.StartOrdnerImportieren = FolderValue(form_->direditStartOrdnerImportieren->text(), p.StartOrdnerImportieren);
}

void TfrmEinstellungen::btnSchriftClick() {
    const std::optional<TFontChoice> chosen = ui_.ChooseFontWithColor(this, {dialogFont_, ToQColor(dialogFontColor_)});
    if (!chosen) return;
    // Only name, size and colour count: the style is always plain.
    dialogFont_ = chosen->Font;
    dialogFont_.setBold(false);
    dialogFont_.setItalic(false);
    dialogFont_.setUnderline(false);
    dialogFont_.setStrikeOut(false);
    if (chosen->Color.isValid()) dialogFontColor_ = FromQColor(chosen->Color);
    form_->lblSchrift->setText(dialogFont_.family());
    form_->lblSchrift->setFont(dialogFont_);
    ShowColors();
}

void TfrmEinstellungen::btnSLeisteLfarbeClick() {
    if (const std::optional<QColor> chosen = ui_.ChooseColor(this, ToQColor(colorSLeisteL_)))
        colorSLeisteL_ = FromQColor(*chosen);
    ShowColors();
}

void TfrmEinstellungen::btnHintergrundfarbeClick() {
    if (const std::optional<QColor> chosen = ui_.ChooseColor(this, ToQColor(colorHG_))) colorHG_ = FromQColor(*chosen);
    ShowColors();
}

void TfrmEinstellungen::ShowColors() {
    form_->shpHintergrund->setStyleSheet(QStringLiteral("QFrame#shpHintergrund { background-color: %1; border: 1px "
                                                        "solid %2; }")
                                             .arg(CssColor(colorHG_), CssColor(clActiveBorder)));
    form_->shpSLeisteL->setStyleSheet(
        QStringLiteral("QFrame#shpSLeisteL { background-color: %1; border: none; }").arg(CssColor(colorSLeisteL_)));
    QPalette palette = form_->lblSchrift->palette();
    palette.setColor(QPalette::WindowText, ToQColor(dialogFontColor_));
    form_->lblSchrift->setPalette(palette);
}

void TfrmEinstellungen::ChooseFolder(QLineEdit* edit) {
    const std::optional<QString> chosen = ui_.ChooseFolder(this, QStringLiteral("Ordner wählen"), edit->text());
    if (chosen) edit->setText(QDir::fromNativeSeparators(*chosen));
}

void TfrmEinstellungen::SetEncoding(const std::string& name) {
    QComboBox* box = form_->cobKodierung;
    while (box->count() > kKodierungen) box->removeItem(box->count() - 1);
    int index = box->findText(Q(name), Qt::MatchExactly);
    if (index < 0) {
        box->addItem(Q(name));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

}  // namespace vor::app
