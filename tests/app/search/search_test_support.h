#pragma once
// The search windows' test bench: documents opened as files, the find and
// replace windows with their own controls, and the ways a person uses them
// (typing into a box, Enter, clicking a choice or a button).

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

#include <cmath>
#include <string>
#include <vector>

#include "app/frame/tab_row.h"
#include "app/search/find_window.h"
#include "app/search/replace_window.h"
#include "app/search/search_box.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {

// Where a selection starts: document, line, byte column.
struct TSpot {
    int32_t Doc;
    int32_t Line;
    int32_t Col;
    bool operator==(const TSpot&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TSpot& s) {
    return os << "(doc " << s.Doc << ", line " << s.Line << ", col " << s.Col << ")";
}

class SearchTest : public AppTest {
protected:
    // Opens one file per text (each line ended by CR LF when written) and
    // shows the first document.
    void Documents(const std::vector<std::string>& texts) {
        QStringList args;
        for (size_t i = 0; i < texts.size(); ++i)
            args << QString::fromStdString(MakeFile("doc" + std::to_string(i) + ".txt", texts[i]));
        Start(args);
        ASSERT_EQ(W().DocumentCount(), static_cast<int32_t>(texts.size()));
        W().resize(800, 600);
        QCoreApplication::processEvents();
    }

    TfrmSuchen* Find() { return qobject_cast<TfrmSuchen*>(W().ToolWindow(QStringLiteral("frmSuchen"))); }
    TfrmErsetzen* Replace() { return qobject_cast<TfrmErsetzen*>(W().ToolWindow(QStringLiteral("frmErsetzen"))); }

    template <typename T>
    T* Control(QWidget* window, const char* name) {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Clicks a tool button as a person does: after the idle moment in which
    // the command states have enabled it.
    void ClickTool(QWidget* window, const char* name) {
        QCoreApplication::processEvents();
        Control<QToolButton>(window, name)->click();
    }

    // Replaces the box's text by typing it.
    void TypeInto(TSearchMemo* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    void Enter(QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }

    // The find window opened with the find command, the text typed and the
    // choice made.
    TfrmSuchen* OpenFind(const QString& text, const char* choice) {
        Trigger("actBearbeitenSuchen");
        TfrmSuchen* f = Find();
        EXPECT_TRUE(f->isVisible());
        if (text.size() > 0) TypeInto(f->SearchBox(), text);
        Control<QRadioButton>(f, choice)->click();
        return f;
    }

    // Where the current selection starts.
    TSpot Spot() {
        const TPoint b = Current()->GetBlockBegin();
        return {S().AktTextfenster, b.y, b.x};
    }

    bool Centred(TVorEdit* edit) {
        const int32_t expected = edit->GetCaretY() - static_cast<int32_t>(std::trunc(edit->GetLinesInWindow() * 0.5));
        return edit->GetTopLine() == std::max(1, expected);
    }

    QString TabText(int32_t index) { return W().TabControl1()->Tabs()->tabText(index); }
};

}  // namespace vor::app::testing
