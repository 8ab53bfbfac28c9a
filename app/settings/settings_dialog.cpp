#include "app/settings/settings_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>
#include <QStyle>

#include "app/frame/app_state.h"
#include "app/frame/guarded.h"
#include "app/frame/q_string.h"
#include "app/frame/window_placement.h"
#include "app/services/app_ui_services.h"
#include "platform/palette_colors.h"
#include "ui_settings_dialog.h"

namespace vor::app {

namespace {

// The three encodings the field offers.
constexpr int kEncodingCount = 3;

QString CssColor(TColor color) { return ToQColor(color).name(QColor::HexRgb); }

// How each kind of control shows its preset field (Show) and puts it back
// at OK (Store).

struct CheckBoxField {
    QCheckBox* Box;
    void Show(bool value) const { Box->setChecked(value); }
    void Store(bool& field) const { field = Box->isChecked(); }
};

struct SpinEditField {
    QSpinBox* Edit;
    void Show(int32_t value) const { Edit->setValue(value); }
    void Store(int32_t& field) const {
        // Text typed into the edit but not yet taken counts as well.
        Edit->interpretText();
        field = Edit->value();
    }
};

// The stored name is selected; a name that is none of the three items is
// shown as an extra item so that OK keeps it.
struct EncodingField {
    QComboBox* Box;
    void Show(const std::string& name) const {
        while (Box->count() > kEncodingCount) Box->removeItem(Box->count() - 1);
        int index = Box->findText(Q(name), Qt::MatchExactly);
        if (index < 0) {
            Box->addItem(Q(name));
            index = Box->count() - 1;
        }
        Box->setCurrentIndex(index);
    }
    void Store(std::string& field) const { field = Box->currentText().toStdString(); }
};

// The field holds one character; several from the settings file stay as
// they are unless the field was typed in.
struct LineCharacterField {
    QLineEdit* Edit;
    void Show(const std::string& value) const { Edit->setText(Q(value)); }
    void Store(std::string& field) const {
        if (Edit->isModified()) field = Edit->text().toStdString();
    }
};

// A start folder: the folder with its trailing delimiter when it exists,
// else the previous value.
struct FolderField {
    QLineEdit* Edit;
    void Show(const std::string& value) const { Edit->setText(Q(value)); }
    void Store(std::string& field) const {
        const QString text = Edit->text();
        if (text.isEmpty() || !QFileInfo(text).isDir()) return;
        field = text.toStdString();
        if (field.back() != '/') field += '/';
    }
};

// Every control that edits one preset field with its field, page by page in
// the order of the tabs. Font and colours are not among them: the dialog
// works on copies of those until OK.
template <class Record, class Visit>
void ForEachControlField(Ui::TfrmEinstellungen& form, Record& p, Visit&& visit) {
    visit(CheckBoxField{form.cbSynchronMarkieren}, p.SynchronMarkieren);
    visit(CheckBoxField{form.cbCursorXPosBehalten}, p.CursorXPosBehalten);
    visit(CheckBoxField{form.cbScrollUeberZeilenende}, p.ScrollUeberZeilenende);
    visit(CheckBoxField{form.cbKommaTausch}, p.KommaTausch);
    visit(CheckBoxField{form.cbZuletztGeoeffnetLoeschen}, p.ZuletztGeoeffnetLoeschen);
    visit(CheckBoxField{form.cbZuletztGesuchtLoeschen}, p.ZuletztGesuchtLoeschen);

    visit(SpinEditField{form.seBlockeinrueckung}, p.Blockeinrueckung);
    visit(SpinEditField{form.seTabweite}, p.Tabweite);
    visit(EncodingField{form.cobKodierung}, p.Standardkodierung);
    visit(SpinEditField{form.seUmbruchPos}, p.UmbruchPos);
    visit(CheckBoxField{form.cbTabZuLeerOeffnen}, p.TabZuLeerOeffnen);
    visit(CheckBoxField{form.cbTabZuLeerEinfuegen}, p.TabZuLeerEinfuegen);
    visit(CheckBoxField{form.cbTabZuLeerSpeichern}, p.TabZuLeerSpeichern);

    visit(CheckBoxField{form.cbSchalterleiste}, p.Schalterleiste);
    visit(CheckBoxField{form.cbStatusleiste}, p.Statusleiste);
    visit(CheckBoxField{form.cbSLeisteL}, p.SLeisteL);
    visit(CheckBoxField{form.cbSLeisteR}, p.SLeisteR);

    visit(FolderField{form.direditStartOrdnerOeffnen}, p.StartOrdnerOeffnen);
    visit(FolderField{form.direditStartOrdnerSpeichern}, p.StartOrdnerSpeichern);
    visit(FolderField{form.direditStartOrdnerImportieren}, p.StartOrdnerImportieren);

    visit(LineCharacterField{form.ediLinienzeichen}, p.Linienzeichen);
    visit(SpinEditField{form.seLinienzeichenZahl}, p.LinienzeichenZahl);
}

}  // namespace

TfrmEinstellungen::TfrmEinstellungen(AppState& state, UiServices& ui, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Ui::TfrmEinstellungen>()), state_(state), ui_(ui) {
    form_->setupUi(this);
    setObjectName(QStringLiteral("frmEinstellungen"));
    setProperty("helpKeyword", QStringLiteral("Hilfe/VorlindoHilfe.html#DateiEinstellungen"));
    KeepWindowPlace(*this);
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
    const TPresetRecord& p = state_.CurrentPreset();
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

    ForEachControlField(*form_, p, [](const auto& control, const auto& field) { control.Show(field); });
}

void TfrmEinstellungen::btnOkClick() {
    TPresetRecord& p = state_.CurrentPreset();
    p.ColorHG = colorHG_;
    p.ColorSLeisteL = colorSLeisteL_;
    p.FontName = dialogFont_.family().toStdString();
    p.FontSize = dialogFont_.pointSize();
    p.FontColor = dialogFontColor_;

    ForEachControlField(*form_, p, [](const auto& control, auto& field) { control.Store(field); });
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

}  // namespace vor::app
