// main() of the test programs that need a QApplication.
//
// The tests must run without a display and must never read or write the
// user's settings: the offscreen platform is chosen unless the caller chose
// another, and the settings folder is a fresh temporary one, set before Qt
// reads it. They draw and measure text with the fonts they were pinned to,
// whatever the machine and the user have installed and configured: the
// font configuration is the tests' own (support/fonts.conf).

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

// The application takes the modifiers of the last key event it handled for
// the keyboard's state (what QGuiApplication::queryKeyboardModifiers
// answers). A test whose last key event had Control held would leave it
// "pressed" for whichever test runs next; each test starts with every
// modifier let go, so no test depends on the order the tests run in.
class ReleaseModifiersBeforeEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        if (QApplication::keyboardModifiers() == Qt::NoModifier) return;
        // Sent as the platform sends it (spontaneous): only such an event
        // updates that state.
        QWidget elsewhere;
        QTest::keyRelease(&elsewhere, Qt::Key_Control, Qt::NoModifier);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no toolkit at all.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QTemporaryDir configDir;
    if (!configDir.isValid()) {
        return 2;
    }
    setenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit().constData(), 1);
    // The cache folder holds the notes and backups of saves in place.
    QTemporaryDir cacheDir;
    if (!cacheDir.isValid()) {
        return 2;
    }
    setenv("XDG_CACHE_HOME", cacheDir.path().toLocal8Bit().constData(), 1);
    setenv("FONTCONFIG_FILE", VOR_TEST_FONTCONFIG_FILE, 1);
    unsetenv("FONTCONFIG_SYSROOT");
    // A desktop's scaling, font resolution, style and theme would change
    // the sizes and pixels the tests pin.
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                             "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI",
                             "QT_FONT_DPI", "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME"}) {
        unsetenv(name);
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseModifiersBeforeEachTest);
        result = RUN_ALL_TESTS();
    }
    return result;
}
