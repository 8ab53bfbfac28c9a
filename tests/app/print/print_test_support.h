#pragma once
// The application's test bench for printing: the German locale (decimal
// comma), as a person in Germany has it, for every test of the print window.

#include <QLocale>

#include "tests/app/app_test_support.h"

namespace vor::app::testing {

class GermanAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override {
        AppTest::TearDown();
        QLocale::setDefault(savedLocale_);
    }

private:
    QLocale savedLocale_;
};

}  // namespace vor::app::testing
