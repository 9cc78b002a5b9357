// The glyphsheet window on the private X display of the "display" fixture: its texts, the source
// modes, the input checks with their boxes, and a replacement started from it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QSpinBox>

#include <cstdlib>

#include "glyphsheet/glyphTestSupport.h"
#include "tools/glyphsheet/window.h"

using namespace glyph;

namespace {

// Converts a UTF-8 std::string for comparison with Qt texts.
QString qs(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// All window tests share one QApplication, made once for the suite.
class GlyphWindow : public ::testing::Test {
protected:
    // One application for the tests, on the fixture's display (else the terminal's).
    static void SetUpTestSuite() {
        // Qt allows only one QApplication per process, so an existing one is reused.
        if (qApp) return;
        std::string display;
        {
            // The display name is the first line of TEST_DISPLAY_FILE; if that is empty, the
            // DISPLAY environment variable is used instead.
            std::ifstream in(TEST_DISPLAY_FILE);
            std::getline(in, display);
        }
        if (display.empty() && std::getenv("DISPLAY")) display = std::getenv("DISPLAY");
        ASSERT_FALSE(display.empty()) << "no X display: run with ctest (its fixture starts Xvfb)";
        // Both variables must be set before QApplication is built, because Qt picks its platform
        // and display at construction.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "test_glyphsheet_window";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // Deleting the application clears qApp, so a later SetUpTestSuite builds a fresh one.
    static void TearDownTestSuite() { delete qApp; }

    // Gives two names for the same fixture font, one in CJK characters and one in Latin letters.
    // The list shows only the first until all fonts are shown.
    std::vector<SystemFont> fixtureMap() { return {{"字形样例", {glyphtest::fixtureFont(), 0}}, {"Glyph Fixture", {glyphtest::fixtureFont(), 0}}}; }

    // The one message box open on the window: title and text; closes it.
    static std::pair<QString, QString> takeBox(FontBitmapApp& window) {
        // Any number of boxes other than one is reported in the title as "<n boxes>", so the
        // mismatch shows in the failure text.
        QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
        if (boxes.size() != 1) return {QStringLiteral("<%1 boxes>").arg(boxes.size()), QString()};
        std::pair<QString, QString> out{boxes[0]->windowTitle(), boxes[0]->text()};
        // Deleting the box removes it from the window's children, so the next call starts with
        // none.
        delete boxes[0];
        return out;
    }
};

TEST_F(GlyphWindow, OpensWithItsTexts) {
    FontBitmapApp window(fixtureMap());
    window.show();
    // Waits until the X server has shown the window before its widgets are checked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("字体位图替换工具"));
    QStringList labels;
    for (QLabel* l : window.findChildren<QLabel*>()) labels << l->text();
    for (const char* text : {"字体来源", "系统字体", "字体文件", "目标目录", "描边宽度", "描边颜色"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(window.status->text(), QStringLiteral("输出目录: ") + qs(defaultTargetDir()));
    EXPECT_EQ(window.systemRadio->text(), QStringLiteral("系统字体"));
    EXPECT_EQ(window.fileRadio->text(), QStringLiteral("字体文件"));
    EXPECT_EQ(window.showAllCheck->text(), QStringLiteral("显示所有字体"));
    EXPECT_EQ(window.browseFontButton->text(), QStringLiteral("浏览"));
    EXPECT_EQ(window.replaceButton->text(), QStringLiteral("更换字体"));
    EXPECT_EQ(window.boldCheck->text(), QStringLiteral("加粗字形"));
    EXPECT_EQ(window.colorButton->text(), QStringLiteral("选颜色"));
    EXPECT_EQ(window.colorEdit->text(), QStringLiteral("#4B4B4BE0"));
    EXPECT_EQ(window.strokeSpin->value(), 1);
    EXPECT_EQ(window.strokeSpin->maximum(), 8);
    EXPECT_EQ(window.targetEdit->text(), qs(defaultTargetDir()));
    // the status line wraps at 520 pixels; the window cannot be resized
    EXPECT_EQ(window.status->width(), 520);
    // Equal minimum and maximum sizes mean the window keeps one fixed size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    // advanced section: hidden, shown, hidden again
    EXPECT_FALSE(window.advanced->isVisible());
    EXPECT_EQ(window.advancedButton->text(), QStringLiteral("高级设置"));
    // toggleAdvanced flips the section's visibility and the button text together.
    window.toggleAdvanced();
    EXPECT_TRUE(window.advanced->isVisible());
    EXPECT_EQ(window.advancedButton->text(), QStringLiteral("收起高级设置"));
    window.toggleAdvanced();
    EXPECT_FALSE(window.advanced->isVisible());
    EXPECT_EQ(window.advancedButton->text(), QStringLiteral("高级设置"));
}

// The system-font radio enables the list and the show-all box; the file radio enables the file
// entry and the browse button instead.
TEST_F(GlyphWindow, SourceModesAndFontList) {
    {
        FontBitmapApp window(fixtureMap());
        EXPECT_TRUE(window.systemRadio->isChecked());
        EXPECT_TRUE(window.fontList->isEnabled());
        EXPECT_TRUE(window.showAllCheck->isEnabled());
        EXPECT_FALSE(window.fontFileEdit->isEnabled());
        EXPECT_FALSE(window.browseFontButton->isEnabled());
        // CJK names only, until "显示所有字体" is ticked
        ASSERT_EQ(window.fontList->count(), 1);
        EXPECT_EQ(window.fontList->currentText(), QStringLiteral("字形样例"));
        window.showAllCheck->setChecked(true);
        EXPECT_EQ(window.fontList->count(), 2);
        // Widening the list keeps the current choice.
        EXPECT_EQ(window.fontList->currentText(), QStringLiteral("字形样例"));  // kept
        window.fileRadio->setChecked(true);
        EXPECT_FALSE(window.fontList->isEnabled());
        EXPECT_TRUE(window.fontFileEdit->isEnabled());
        EXPECT_TRUE(window.browseFontButton->isEnabled());
    }
    {
        // With no system fonts the window starts in file mode. Ticking the system radio then
        // leaves the list disabled and the file entry on.
        FontBitmapApp window({});
        EXPECT_TRUE(window.fileRadio->isChecked());
        EXPECT_FALSE(window.fontList->isEnabled());
        EXPECT_EQ(window.fontList->count(), 0);
        window.systemRadio->setChecked(true);  // an empty map keeps the file controls
        EXPECT_FALSE(window.fontList->isEnabled());
        EXPECT_TRUE(window.fontFileEdit->isEnabled());
    }
}

// Each bad input is caught when the replacement starts. Nothing runs, the button stays enabled,
// and one box appears with the shared title and the case's message.
TEST_F(GlyphWindow, InputErrorsShowABoxAndStartNothing) {
    glyphtest::TempDir dir;
    struct Case {
        bool system;
        std::string font, target, color, message;
    } cases[] = {
        {false, "  ", dir.path, "#4B4B4BE0", "请选择字体文件"},
        {false, dir.file("none.ttf"), dir.path, "#4B4B4BE0", "字体文件不存在: " + dir.file("none.ttf")},
        {false, glyphtest::fixtureFont(), " ", "#4B4B4BE0", "请输入目标目录"},
        {false, glyphtest::fixtureFont(), dir.path, "#4B4B", "描边颜色格式错误，请使用 #RRGGBB 或 #RRGGBBAA"},
        {false, glyphtest::fixtureFont(), dir.path, "#4B4B4X", "描边颜色格式错误，请使用十六进制颜色值"},
        {true, "", dir.path, "#4B4B4BE0", "请选择系统字体"},
    };
    for (const Case& c : cases) {
        FontBitmapApp window(fixtureMap());
        (c.system ? window.systemRadio : window.fileRadio)->setChecked(true);
        // Index -1 clears the selection, leaving no system font chosen.
        if (c.system) window.fontList->setCurrentIndex(-1);
        window.fontFileEdit->setText(qs(c.font));
        window.targetEdit->setText(qs(c.target));
        window.colorEdit->setText(qs(c.color));
        // The check is synchronous: the box already exists when startReplacement returns.
        window.startReplacement();
        EXPECT_FALSE(window.running());
        EXPECT_TRUE(window.replaceButton->isEnabled());
        auto box = takeBox(window);
        EXPECT_EQ(box.first, QStringLiteral("字体选择错误")) << c.message;
        EXPECT_EQ(box.second, qs(c.message));
    }
    // No case wrote anything into the target folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST_F(GlyphWindow, ReplacementRunsAndEndsWithTheSuccessBox) {
    glyphtest::TempDir dir;
    FontBitmapApp window(fixtureMap());
    window.show();
    window.targetEdit->setText(qs(dir.path));
    window.colorEdit->setText(QStringLiteral("#102030"));
    // The spy is attached before the start so the finished signal cannot be missed.
    QSignalSpy finished(&window, &FontBitmapApp::replacementFinished);
    window.startReplacement();
    // running: every control is off and the status names the font
    EXPECT_FALSE(window.replaceButton->isEnabled());
    EXPECT_FALSE(window.fontList->isEnabled());
    EXPECT_FALSE(window.targetEdit->isEnabled());
    EXPECT_EQ(window.status->text(), QStringLiteral("正在生成位图字体: ") + qs(glyphtest::fixtureFont()));
    // Waits up to 120 seconds while processing events; the signal's first argument is true on
    // success.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    auto box = takeBox(window);
    EXPECT_EQ(box.first, QStringLiteral("完成"));
    EXPECT_EQ(box.second, QStringLiteral("字体替换完成"));
    EXPECT_EQ(window.status->text(), QStringLiteral("替换完成，输出目录: ") + qs(dir.path));
    EXPECT_TRUE(window.replaceButton->isEnabled());
    EXPECT_TRUE(window.fontList->isEnabled());
    // After the run the controls follow the source mode again; the mode is system, so the file
    // entry stays off.
    EXPECT_FALSE(window.fontFileEdit->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(dir.file("font_c20/fnt_s20_n89.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("font_c10/fnt_s10_n89.png")));
    // the outline colour from the entry, alpha FF added: the ring around 一 (cell 0 of page 4)
    glyph::Page page = glyphtest::readPng(dir.file("font_c20/fnt_s20_n4.png"));
    // #102030 has no alpha, so 0xFF is added. Pixel (14, 24) lies on the outline just left of 一 in
    // cell 0.
    EXPECT_EQ(page.at(14, 24), (Rgba{0x10, 0x20, 0x30, 0xFF}));
}

// With no system fonts the window is in file mode. The broken font passes the input checks and
// fails inside the run, so the result comes through the signal.
TEST_F(GlyphWindow, FailureEndsWithTheFailureBox) {
    glyphtest::TempDir dir;
    glyphtest::writeFile(dir.file("broken.ttf"), "not a font");
    FontBitmapApp window({});
    window.fontFileEdit->setText(qs(dir.file("broken.ttf")));
    window.targetEdit->setText(qs(dir.file("out")));
    QSignalSpy finished(&window, &FontBitmapApp::replacementFinished);
    window.startReplacement();
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    std::string message = "无法读取字体文件: " + dir.file("broken.ttf");
    auto box = takeBox(window);
    EXPECT_EQ(box.first, QStringLiteral("处理失败"));
    EXPECT_EQ(box.second, qs(message));
    // The status repeats the box's message after its own prefix.
    EXPECT_EQ(window.status->text(), QStringLiteral("处理失败: ") + qs(message));
    EXPECT_TRUE(window.replaceButton->isEnabled());
}

}  // namespace
