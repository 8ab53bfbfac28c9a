#pragma once
// An editor of a fixed size shown in a window of its own (offscreen in the
// tests), focused and holding the given lines: the base of the fixtures that
// paint, click or type into a real widget.

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "edit_test_support.h"

namespace vor::test {

template <class Edit>
class TShownEditor {
public:
    TShownEditor(const std::vector<std::string>& text, int w, int h) {
        window = std::make_unique<QWidget>();
        window->resize(w, h);
        edit = new Edit(window.get());
        edit->setGeometry(0, 0, w, h);
        window->show();
        window->activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        SetLinesText(*edit, text);
        QApplication::processEvents();
    }
    ~TShownEditor() {
        window.reset();
        QApplication::processEvents();
    }
    TShownEditor(const TShownEditor&) = delete;
    TShownEditor& operator=(const TShownEditor&) = delete;

    int32_t Cw() const { return edit->GetCharWidth(); }
    int32_t Lh() const { return edit->GetLineHeight(); }

    std::unique_ptr<QWidget> window;
    Edit* edit = nullptr;  // owned by the window
};

}  // namespace vor::test
