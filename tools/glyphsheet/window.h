// The glyphsheet window (Qt 6 Widgets): pick a system font or a font file and replace both page
// sets of a game's font folder on a background thread.
#pragma once

#include <QWidget>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tools/glyphsheet/glyphsheet.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace glyph {

class FontBitmapApp : public QWidget {
    Q_OBJECT
public:
    // `fonts`: the system font map (systemFontMap(), or a test's own).
    explicit FontBitmapApp(std::vector<SystemFont> fonts, QWidget* parent = nullptr);
    ~FontBitmapApp() override;  // stops a running replacement after its pages in progress

    bool running() const { return worker.joinable() && !idle; }

    // controls, for the tests
    QRadioButton *systemRadio, *fileRadio;
    QCheckBox* showAllCheck;
    QComboBox* fontList;
    QLineEdit* fontFileEdit;
    QPushButton *browseFontButton, *replaceButton, *advancedButton;
    QWidget* advanced;
    QLineEdit* targetEdit;
    QPushButton* browseTargetButton;
    QCheckBox* boldCheck;
    QSpinBox* strokeSpin;
    QLineEdit* colorEdit;
    QPushButton* colorButton;
    QLabel* status;

signals:
    // after the success or failure box was opened
    void replacementFinished(bool ok);

public slots:
    void startReplacement();        // "更换字体"
    void toggleAdvanced();          // "高级设置" / "收起高级设置"
    void refillFontList();
    void updateSourceMode();
    void browseFontFile();
    void browseTarget();
    void chooseColor();

private:
    void setControlsEnabled(bool on);
    void showBox(bool error, const QString& title, const QString& text);
    void finish(bool ok, const QString& message, const QString& target);

    std::vector<SystemFont> fonts;
    std::thread worker;
    std::atomic<bool> stopRequested{false};
    bool idle = true;
};

// Window mode: runs the Qt event loop until the window closes; the program's exit status.
int runWindow(int argc, char** argv);

}  // namespace glyph
