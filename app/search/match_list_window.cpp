// The match list window: its controls, the list search over the current
// document and the choice of a row.

#include "app/search/match_list_window.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "app/files/recent_menu.h"
#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "app/frame/window_placement.h"
#include "app/search/drop_down_key.h"
#include "app/services/app_ui_services.h"
#include "base/first_error.h"
#include "editor/edit.h"
#include "editor/edit_line_access.h"
#include "editor/edit_search.h"
#include "editor/regex_engine.h"
#include "ui_match_list_window.h"

namespace vor::app {

namespace {

// Pixels given at 96 dots per inch, for the pixel density of `widget`.
int Scaled(const QWidget& widget, int pixels) {
    return static_cast<int>(std::lround(pixels * widget.logicalDpiY() / 96.0));
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The screen column of the character at p (byte column, line): counted
// here while only printable ASCII and tabs stand before it (every line of
// most texts), else by the editor's own conversion (double-width,
// combining and multi-byte characters).
int32_t ScreenColumn(TVorEdit& edit, std::string_view line, TPoint p) {
    const int32_t before = std::min(p.x - 1, static_cast<int32_t>(line.size()));
    const int32_t tabWidth = std::max(edit.TabWidth(), 1);
    int32_t cells = 0;
    for (int32_t i = 0; i < before; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t')
            cells += tabWidth - cells % tabWidth;
        else if (c >= 0x20 && c < 0x7F)
            ++cells;
        else
            return edit.LogicalToPhysicalPos(p).x;
    }
    return cells + 1;
}

// Every match of `text` in the editor's text from its start to its end, in
// text order, as the editor's own search finds them, without moving the
// caret per match. Answers the engine's sentence when it gave up (the
// result is then incomplete).
std::string CollectMatches(TVorEdit& edit, const std::string& text, TVorSearchReplaceOptions options,
                           TMatchListResult& result) {
    const TVorSearchStatus status = edit.ForEachMatch(text, options, [&](const TVorMatch& match) {
        const TPoint start = match.Start;
        if (result.NeedsLine(start.y)) result.StartLine(match.Line);
        const int32_t bytes = match.End.y == start.y ? std::max(match.End.x - start.x, 0) : 0;
        result.Add(start.y, ScreenColumn(edit, match.Line, start), start.x, bytes);
        return true;
    });
    return status == TVorSearchStatus::ssLimit ? edit.SearchEngine().GetLastStatusText() : std::string();
}

}  // namespace

TfrmFundstellen::TfrmFundstellen(MainWindow& main)
    : QDialog(&main), main_(main), ui_(std::make_unique<Ui::TfrmFundstellen>()) {
    ui_->setupUi(this);
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    struct TButtonImage {
        QToolButton* Button;
        const char* Image;
    };
    for (const TButtonImage& b : {TButtonImage{ui_->tbToolBarListSucheSchliessen, "window-close"},
                                  TButtonImage{ui_->tbToolBarListSucheOptionen, "preferences-system"},
                                  TButtonImage{ui_->tbToolBarListSucheLetzteSuche, "document-open-recent"},
                                  TButtonImage{ui_->tbToolBarListSucheSuchen, "edit-find"},
                                  TButtonImage{ui_->tbToolBarListSucheLoechen, "edit-clear"}}) {
        b.Button->setIcon(ActionImage(b.Image));
        b.Button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }

    // The options menu: two items that check themselves.
    popSuchOptionen_ = new QMenu(this);
    popSuchOptionen_->setObjectName(QStringLiteral("PopSuchOptionen"));
    auto option = [this](const char* name, const char* caption) {
        QAction* item = popSuchOptionen_->addAction(QString::fromUtf8(caption));
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        return item;
    };
    menSuchOptGanzesWort_ = option("menSuchOptGanzesWort", "Nur ganzes Wort suchen");
    menSuchOptGrossKlein_ = option("menSuchOptGrossKlein", "Groß-/Kleinschreibung beachten");
    popSuchOptionen_->setStyleSheet(QStringLiteral("QMenu::item { min-height: %1px; }").arg(Scaled(*this, 26)));
    ui_->tbToolBarListSucheOptionen->setMenu(popSuchOptionen_);
    ui_->tbToolBarListSucheOptionen->setPopupMode(QToolButton::InstantPopup);
    if (QMenu* recent = main_.Menu(QStringLiteral("popZuletztGesucht"))) {
        ui_->tbToolBarListSucheLetzteSuche->setMenu(recent);
        ui_->tbToolBarListSucheLetzteSuche->setPopupMode(QToolButton::InstantPopup);
    }
    // The tool buttons take no focus: the search box opens the recent
    // searches by key, and the options open by key anywhere in the window.
    const TGuard guard = [this](const std::function<void()>& body) { return Guard(body); };
    OpenMenuByKey(*ui_->ediSuchtext, Qt::WidgetShortcut, DropDownKey(), *ui_->tbToolBarListSucheLetzteSuche, guard);
    OpenMenuByKey(*this, Qt::WindowShortcut, OptionsKey(), *ui_->tbToolBarListSucheOptionen, guard);

    connect(ui_->tbToolBarListSucheSchliessen, &QToolButton::clicked, this, [this] { close(); });
    connect(ui_->tbToolBarListSucheSuchen, &QToolButton::clicked, this,
            [this] { Guard([this] { tbToolBarListSucheSuchenClick(); }); });
    connect(ui_->tbToolBarListSucheLoechen, &QToolButton::clicked, this,
            [this] { Guard([this] { tbToolBarListSucheLoechenClick(); }); });
    connect(ui_->ediSuchtext, &QLineEdit::textChanged, this, [this] { ColorSearchText(false); });

    QTableView* list = ui_->lvFundstellen;
    list->setModel(&model_);
    // Rows of one height: the view then lays out only what it shows.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + Scaled(*this, 4));
    list->horizontalHeader()->setSectionsClickable(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                if (selected.isEmpty() || selected.indexes().isEmpty()) return;
                const int row = selected.indexes().first().row();
                Guard([this, row] { lvFundstellenSelectItem(row); });
            });

    // The window sees keys before its controls.
    // (Its menus keep their own Enter and Esc.)
    for (QWidget* child : findChildren<QWidget*>())
        if (qobject_cast<QMenu*>(child) == nullptr) child->installEventFilter(this);
}

TfrmFundstellen::~TfrmFundstellen() = default;

QLineEdit* TfrmFundstellen::Suchtext() const { return ui_->ediSuchtext; }
QTableView* TfrmFundstellen::List() const { return ui_->lvFundstellen; }
QToolButton* TfrmFundstellen::Button(const char* objectName) const {
    return findChild<QToolButton*>(QString::fromLatin1(objectName));
}

QKeySequence TfrmFundstellen::OptionsKey() { return QKeySequence(Qt::AltModifier | Qt::Key_O); }

QColor TfrmFundstellen::NotFoundColor() { return QColor(0xFF, 0x7D, 0x7D); }

bool TfrmFundstellen::Guard(const std::function<void()>& body) { return main_.RunGuarded(body); }

TVorEdit* TfrmFundstellen::CurrentEditor() const {
    const AppState& state = main_.State();
    if (state.AktTextfenster < 0 || state.AktTextfenster >= state.DocumentCount()) return nullptr;
    return main_.Editor(state.AktTextfenster);
}

// ---------------------------------------------------------------- entry points

void TfrmFundstellen::ShowSearch(const std::string& text) {
    AppState& state = main_.State();
    state.ListenSuchOptionen = state.SuchOptionen;
    // Already showing, the window is not shown anew: the options of the
    // search that handed over apply all the same.
    CheckMarksFrom(state.ListenSuchOptionen);
    show();
    raise();
    // The list searches one line.
    ui_->ediSuchtext->setText(QString::fromStdString(text.substr(0, text.find_first_of("\r\n"))));
    tbToolBarListSucheSuchenClick();
}

void TfrmFundstellen::SetSearchText(const std::string& text) {
    ui_->ediSuchtext->setText(QString::fromStdString(text));
    if (isVisible()) tbToolBarListSucheSuchenClick();
}

void TfrmFundstellen::DocumentEntered() {
    if (!isVisible()) return;
    ColorSearchText(false);
    model_.Clear();
    SucheFundstellen();
}

void TfrmFundstellen::DocumentLeft() { ui_->lvFundstellen->clearSelection(); }

// ---------------------------------------------------------------- showing and hiding

void TfrmFundstellen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) Guard([this] { FormShow(); });
}

void TfrmFundstellen::FormShow() {
    LoadBounds();
    ColumnWidths();
    AppState& state = main_.State();
    state.ListenSuchOptionen = state.SuchOptionen;
    CheckMarksFrom(state.ListenSuchOptionen);
}

void TfrmFundstellen::hideEvent(QHideEvent* event) {
    if (!event->spontaneous()) Guard([this] { SaveBounds(); });
    QDialog::hideEvent(event);
}

void TfrmFundstellen::LoadBounds() {
    const TMatchListSettings& bounds = main_.State().CurrentPreset().Suchliste;
    resize(bounds.Width, bounds.Height);
    PlaceWindow(*this, StoredPlace(bounds), TPlaceAnchor::Inside);
}

void TfrmFundstellen::SaveBounds() {
    TMatchListSettings& bounds = main_.State().CurrentPreset().Suchliste;
    const QRect r = geometry();
    bounds.PosX = r.x();
    bounds.PosY = r.y();
    bounds.Width = r.width();
    bounds.Height = r.height();
}

void TfrmFundstellen::LeavePreset() {
    if (isVisible()) SaveBounds();
}

void TfrmFundstellen::EnterPreset() {
    if (isVisible()) LoadBounds();
}

void TfrmFundstellen::CheckMarksFrom(TVorSearchReplaceOptions options) {
    menSuchOptGanzesWort_->setChecked(options.Contains(sroWholeWord));
    menSuchOptGrossKlein_->setChecked(options.Contains(sroMatchCase));
}

void TfrmFundstellen::ColumnWidths() {
    QTableView* list = ui_->lvFundstellen;
    const QFontMetrics metrics(list->font());
    QHeaderView* header = list->horizontalHeader();
    header->resizeSection(TMatchListModel::colLine,
                          metrics.horizontalAdvance(QStringLiteral("Zeile")) + Scaled(*list, 20));
    header->resizeSection(TMatchListModel::colColumn,
                          metrics.horizontalAdvance(QStringLiteral("Spalte")) + Scaled(*list, 12));
    header->setMinimumSectionSize(
        std::min(metrics.horizontalAdvance(QStringLiteral("Text")) + Scaled(*list, 20),
                 metrics.horizontalAdvance(QStringLiteral("Zeile")) + Scaled(*list, 20)));
}

// ---------------------------------------------------------------- keys

void TfrmFundstellen::keyPressEvent(QKeyEvent* event) {
    if (IsEnterKey(event->key())) {
        Guard([this] { tbToolBarListSucheSuchenClick(); });
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmFundstellen::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The search box's own clipboard keys, before any shortcut.
    if (watched == ui_->ediSuchtext && key->modifiers() == Qt::ControlModifier &&
        (key->key() == Qt::Key_X || key->key() == Qt::Key_C || key->key() == Qt::Key_V)) {
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_X) ui_->ediSuchtext->cut();
        if (key->key() == Qt::Key_C) ui_->ediSuchtext->copy();
        if (key->key() == Qt::Key_V) ui_->ediSuchtext->paste();
        return true;
    }
    if (type == QEvent::KeyPress && (IsEnterKey(key->key()) || key->key() == Qt::Key_Escape)) {
        keyPressEvent(key);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- search box

void TfrmFundstellen::ColorSearchText(bool notFound) {
    QPalette palette = ui_->ediSuchtext->style()->standardPalette();
    if (notFound) palette.setColor(QPalette::Base, NotFoundColor());
    ui_->ediSuchtext->setPalette(palette);
}

void TfrmFundstellen::tbToolBarListSucheLoechenClick() {
    ui_->ediSuchtext->clear();
    ui_->ediSuchtext->setFocus();
}

// ---------------------------------------------------------------- the list search

void TfrmFundstellen::tbToolBarListSucheSuchenClick() {
    if (SucheFundstellen() && model_.MatchCount() > 0) {
        QTableView* list = ui_->lvFundstellen;
        list->selectRow(0);
        list->scrollTo(model_.index(0, 0));
    }
    main_.StatusAktualisieren();
}

bool TfrmFundstellen::SucheFundstellen() {
    AppState& state = main_.State();
    const std::string text = ui_->ediSuchtext->text().toStdString();
    state.ListenSuchtext = text;
    // An empty text is no search to remember.
    if (!text.empty()) main_.ZuletztGesuchtHinzufuegen(QString::fromStdString(text));
    state.ListenSuchOptionen.Include(sroEntireScope);
    if (menSuchOptGanzesWort_->isChecked())
        state.ListenSuchOptionen.Include(sroWholeWord);
    else
        state.ListenSuchOptionen.Exclude(sroWholeWord);
    if (menSuchOptGrossKlein_->isChecked())
        state.ListenSuchOptionen.Include(sroMatchCase);
    else
        state.ListenSuchOptionen.Exclude(sroMatchCase);

    // The list search always walks forwards through the whole text, one
    // match after the other: the editor's match iteration heeds of the bits
    // taken over from the last find or replace search only those that say
    // what matches are kept (a backwards, selection-only or replacing bit
    // would list wrong places or change the text).
    const TVorSearchReplaceOptions options = state.ListenSuchOptionen;

    TMatchListResult result;
    std::string failure;
    if (TVorEdit* edit = CurrentEditor(); edit != nullptr && !text.empty()) {
        const int32_t topLine = edit->GetTopLine();
        TVorFirstError steps;
        edit->BeginUpdate(false);
        steps.Run([&] {
            try {
                failure = CollectMatches(*edit, text, options, result);
            } catch (const EVorRegExprError& e) {
                failure = e.what();
            } catch (const EVorSearchError& e) {
                failure = e.what();
            }
        });
        steps.Run([&] { edit->SetTopLine(topLine); });
        steps.Run([&] { edit->EndUpdate(); });
        steps.Rethrow();
    }

    if (!failure.empty()) {
        // Nothing changes: the list keeps what it showed.
        TTaskDialogRequest request;
        request.Caption = QStringLiteral("Fundstellen");
        request.Title = QStringLiteral("Die Suche ist fehlgeschlagen.");
        request.Text = QString::fromStdString(failure);
        request.Icon = TTaskDialogIcon::tdiError;
        main_.Ui().TaskDialog(this, request);
        return false;
    }

    // Following searches go on after a match, as a search that walked
    // from match to match leaves the bits.
    if (!result.Empty()) state.ListenSuchOptionen.Exclude(sroEntireScope);
    model_.SetResult(std::move(result));
    if (model_.MatchCount() > 0) {
        ui_->lvFundstellen->setFocus();
        ColorSearchText(false);
        QString caption = QStringLiteral("Suchtext %1 mal").arg(model_.MatchCount());
        if (model_.LineCount() > 1) caption += QStringLiteral(" in %1 Zeilen").arg(model_.LineCount());
        setWindowTitle(caption + QStringLiteral(" gefunden."));
    } else {
        ColorSearchText(true);
        setWindowTitle(QStringLiteral("Suchtext nicht gefunden."));
    }
    main_.StatusAktualisieren();
    return true;
}

// ---------------------------------------------------------------- choosing a row

void TfrmFundstellen::lvFundstellenSelectItem(int32_t row) {
    if (row < 0 || row >= model_.MatchCount()) return;
    TVorEdit* edit = CurrentEditor();
    if (edit != nullptr) {
        const TMatchRow& match = model_.Row(row);
        const int32_t lineCount = LineCountOf(*edit);
        if (match.Line >= 1 && match.Line <= lineCount) {
            // The listed screen column in the line as it is now; its text
            // there must still be the match (in any case), or the document
            // was edited since the list was built and nothing is selected.
            const TPoint start = edit->PhysicalToLogicalPos(TPoint{match.Column, match.Line});
            const std::string line = LineTextOf(*edit, match.Line);
            const std::string expected = model_.MatchText(row);
            const size_t from = static_cast<size_t>(std::max(start.x - 1, 0));
            const bool present =
                from <= line.size() && line.size() - from >= expected.size() &&
                QString::fromUtf8(line.substr(from, expected.size()))
                        .compare(QString::fromUtf8(expected), Qt::CaseInsensitive) == 0;
            if (present) {
                const TPoint end{start.x + static_cast<int32_t>(expected.size()), match.Line};
                edit->PlaceCaretAndSelection(TPoint{match.Column, match.Line}, start, end);
                edit->SetTopLine(edit->GetCaretY() - static_cast<int32_t>(std::trunc(edit->GetLinesInWindow() * 0.5)));
            }
        }
    }
    main_.StatusAktualisieren();
}

}  // namespace vor::app
