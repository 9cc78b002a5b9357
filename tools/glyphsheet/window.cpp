// The glyphsheet window: controls, input checks, and the replacement on a background thread that
// posts its status texts to the window's thread.
#include "tools/glyphsheet/window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <filesystem>

namespace glyph {

namespace {

// Converts between std::string and QString as UTF-8, so file paths and messages keep non-ASCII
// text.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string str(const QString& s) { return s.toUtf8().toStdString(); }

// Reads the executable's path from /proc. When that link cannot be read it returns an empty
// string, and browseTarget then opens the dialog with no starting directory.
std::string programDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// Builds the controls inside nested layouts. Every widget is parented through `this` or a layout,
// so Qt frees them with the window. The advanced section starts hidden.
FontBitmapApp::FontBitmapApp(std::vector<SystemFont> fontMap, QWidget* parent)
    : QWidget(parent), fonts(std::move(fontMap)) {
    setWindowTitle(QStringLiteral("字体位图替换工具"));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("字体来源")));
    auto* sourceRow = new QHBoxLayout;
    systemRadio = new QRadioButton(QStringLiteral("系统字体"));
    fileRadio = new QRadioButton(QStringLiteral("字体文件"));
    auto* group = new QButtonGroup(this);
    group->addButton(systemRadio);
    group->addButton(fileRadio);
    sourceRow->addWidget(systemRadio);
    sourceRow->addWidget(fileRadio);
    sourceRow->addStretch();
    layout->addLayout(sourceRow);

    auto* systemRow = new QHBoxLayout;
    systemRow->addWidget(new QLabel(QStringLiteral("系统字体")));
    systemRow->addStretch();
    showAllCheck = new QCheckBox(QStringLiteral("显示所有字体"));
    systemRow->addWidget(showAllCheck);
    layout->addLayout(systemRow);
    fontList = new QComboBox;
    fontList->setEditable(false);
    fontList->setMinimumWidth(420);
    layout->addWidget(fontList);

    layout->addWidget(new QLabel(QStringLiteral("字体文件")));
    auto* fileRow = new QHBoxLayout;
    fontFileEdit = new QLineEdit;
    browseFontButton = new QPushButton(QStringLiteral("浏览"));
    fileRow->addWidget(fontFileEdit);
    fileRow->addWidget(browseFontButton);
    layout->addLayout(fileRow);

    auto* actionRow = new QHBoxLayout;
    replaceButton = new QPushButton(QStringLiteral("更换字体"));
    advancedButton = new QPushButton(QStringLiteral("高级设置"));
    actionRow->addWidget(replaceButton);
    actionRow->addWidget(advancedButton);
    actionRow->addStretch();
    layout->addLayout(actionRow);

    advanced = new QWidget;
    auto* adv = new QVBoxLayout(advanced);
    adv->setContentsMargins(0, 0, 0, 0);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel(QStringLiteral("目标目录")));
    targetEdit = new QLineEdit(qs(defaultTargetDir()));
    browseTargetButton = new QPushButton(QStringLiteral("浏览"));
    targetRow->addWidget(targetEdit);
    targetRow->addWidget(browseTargetButton);
    adv->addLayout(targetRow);
    boldCheck = new QCheckBox(QStringLiteral("加粗字形"));
    adv->addWidget(boldCheck);
    auto* strokeRow = new QHBoxLayout;
    strokeRow->addWidget(new QLabel(QStringLiteral("描边宽度")));
    strokeSpin = new QSpinBox;
    strokeSpin->setRange(0, MAX_STROKE);
    strokeSpin->setValue(1);
    strokeRow->addWidget(strokeSpin);
    strokeRow->addStretch();
    adv->addLayout(strokeRow);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("描边颜色")));
    colorEdit = new QLineEdit(QStringLiteral("#4B4B4BE0"));
    colorButton = new QPushButton(QStringLiteral("选颜色"));
    colorRow->addWidget(colorEdit);
    colorRow->addWidget(colorButton);
    adv->addLayout(colorRow);
    advanced->setVisible(false);
    layout->addWidget(advanced);

    status = new QLabel(QStringLiteral("输出目录: ") + qs(defaultTargetDir()));
    status->setWordWrap(true);
    status->setFixedWidth(520);
    layout->addWidget(status);
    // fixed size: the window follows its contents (the advanced section) but cannot be resized
    layout->setSizeConstraint(QLayout::SetFixedSize);

    (fonts.empty() ? fileRadio : systemRadio)->setChecked(true);
    // These run before any connect, so the radio button set just above has triggered no slot, and
    // the initial state is applied by these explicit calls.
    refillFontList();
    updateSourceMode();

    // Toggling either radio button changes systemRadio's checked state, so this one connection
    // covers both.
    connect(systemRadio, &QRadioButton::toggled, this, &FontBitmapApp::updateSourceMode);
    connect(showAllCheck, &QCheckBox::toggled, this, &FontBitmapApp::refillFontList);
    connect(browseFontButton, &QPushButton::clicked, this, &FontBitmapApp::browseFontFile);
    connect(replaceButton, &QPushButton::clicked, this, &FontBitmapApp::startReplacement);
    connect(advancedButton, &QPushButton::clicked, this, &FontBitmapApp::toggleAdvanced);
    connect(browseTargetButton, &QPushButton::clicked, this, &FontBitmapApp::browseTarget);
    connect(colorButton, &QPushButton::clicked, this, &FontBitmapApp::chooseColor);
}

FontBitmapApp::~FontBitmapApp() {
    // pages are written whole or not at all, so stopping between pages leaves no broken file
    stopRequested = true;
    // Waits for the worker to end its current page and return. Status texts it posts afterwards
    // are dropped, because they check the QPointer to this window.
    if (worker.joinable()) worker.join();
}

// Reselects the previous entry by its text when it is still listed. Otherwise it picks the first
// entry, or none when the list is empty.
void FontBitmapApp::refillFontList() {
    QString current = fontList->currentText();
    std::vector<std::string> names = fontListNames(fonts, showAllCheck->isChecked());
    fontList->clear();
    for (const std::string& n : names) fontList->addItem(qs(n));
    int keep = fontList->findText(current);
    fontList->setCurrentIndex(keep >= 0 ? keep : (names.empty() ? -1 : 0));
}

void FontBitmapApp::updateSourceMode() {
    // System mode requires at least one known system font, so with none only the file controls
    // stay usable even if that radio is checked.
    bool system = systemRadio->isChecked() && !fonts.empty();
    fontList->setEnabled(system);
    showAllCheck->setEnabled(system);
    fontFileEdit->setEnabled(!system);
    browseFontButton->setEnabled(!system);
}

void FontBitmapApp::toggleAdvanced() {
    // The layout's fixed size constraint makes the window grow or shrink along with this section.
    bool show = !advanced->isVisible();
    advanced->setVisible(show);
    advancedButton->setText(show ? QStringLiteral("收起高级设置") : QStringLiteral("高级设置"));
}

void FontBitmapApp::browseFontFile() {
    QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择字体文件"), QString(),
                                                QStringLiteral("字体文件 (*.ttf *.otf *.ttc);;所有文件 (*.*)"));
    if (!file.isEmpty()) fontFileEdit->setText(file);
}

void FontBitmapApp::browseTarget() {
    QString start = targetEdit->text().trimmed();
    if (start.isEmpty()) start = qs(programDir());
    QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("选择目标目录"), start);
    if (!dir.isEmpty()) targetEdit->setText(dir);
}

void FontBitmapApp::chooseColor() {
    // Only the first seven characters, "#RRGGBB", are parsed as the start colour; an unparsable
    // text starts from (75, 75, 75).
    QColor initial(colorEdit->text().left(7));
    QColor chosen = QColorDialog::getColor(initial.isValid() ? initial : QColor(75, 75, 75), this,
                                           QStringLiteral("选择描边颜色"));
    // A picked colour is written with alpha "FF", so any alpha typed earlier is replaced by full
    // opacity.
    if (chosen.isValid()) colorEdit->setText(chosen.name(QColor::HexRgb).toUpper() + QStringLiteral("FF"));
}

// On enabling, the font-source widgets are set by updateSourceMode instead of being turned on
// blindly, so only the active source is editable.
void FontBitmapApp::setControlsEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(systemRadio), static_cast<QWidget*>(fileRadio),
                       static_cast<QWidget*>(replaceButton), static_cast<QWidget*>(advancedButton),
                       static_cast<QWidget*>(targetEdit), static_cast<QWidget*>(browseTargetButton),
                       static_cast<QWidget*>(boldCheck), static_cast<QWidget*>(strokeSpin),
                       static_cast<QWidget*>(colorEdit), static_cast<QWidget*>(colorButton)})
        w->setEnabled(on);
    if (on) {
        updateSourceMode();
    } else {
        for (QWidget* w : {static_cast<QWidget*>(fontList), static_cast<QWidget*>(showAllCheck),
                           static_cast<QWidget*>(fontFileEdit), static_cast<QWidget*>(browseFontButton)})
            w->setEnabled(false);
    }
}

void FontBitmapApp::showBox(bool error, const QString& title, const QString& text) {
    // window-modal and not blocking: the event loop (and a test driving it) goes on
    auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Information, title, text,
                                QMessageBox::Ok, this);
    // The box deletes itself when closed, so nothing has to keep or free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Checks the inputs in order and shows the first error found. When all pass, it locks the controls
// and runs replaceAllFonts on a worker thread, which ends by posting finish.
void FontBitmapApp::startReplacement() {
    if (running()) return;
    Settings s;
    std::string error;
    int rc = 0;
    // The lookup is by display name, so the name chosen in the list must match a SystemFont's name
    // exactly.
    if (systemRadio->isChecked() && !fonts.empty()) {
        std::string name = str(fontList->currentText());
        auto it = std::find_if(fonts.begin(), fonts.end(), [&](const SystemFont& f) { return f.name == name; });
        if (name.empty()) {
            rc = -1, error = "请选择系统字体";
        } else if (it == fonts.end()) {
            rc = -1, error = "未找到系统字体文件: " + name;
        } else {
            s.fontPath = it->font.path;
            s.faceIndex = it->font.faceIndex;
        }
    } else {
        std::string path = str(fontFileEdit->text().trimmed());
        std::error_code ec;
        if (path.empty()) {
            rc = -1, error = "请选择字体文件";
        } else if (!std::filesystem::is_regular_file(path, ec)) {
            rc = -1, error = "字体文件不存在: " + path;
        } else {
            s.fontPath = path;
        }
    }
    if (rc == 0) {
        s.targetDir = str(targetEdit->text().trimmed());
        if (s.targetDir.empty()) rc = -1, error = "请输入目标目录";
    }
    // The spin box's cleanText goes through the same parsers as any other input.
    if (rc == 0) rc = parseStrokeWidth(strokeSpin->cleanText().toStdString(), s.strokeWidth, error);
    if (rc == 0) rc = parseColor(str(colorEdit->text()), s.strokeColor, error);
    if (rc < 0) {
        showBox(true, QStringLiteral("字体选择错误"), qs(error));
        return;
    }
    s.bold = boldCheck->isChecked();
    s.workers = defaultWorkers();

    setControlsEnabled(false);
    status->setText(QStringLiteral("正在生成位图字体: ") + qs(s.fontPath));
    // finish normally joins the previous thread already; this join covers a thread that has ended
    // but has not been joined yet.
    if (worker.joinable()) worker.join();  // the previous run has ended (idle)
    idle = false;
    stopRequested = false;
    QPointer<FontBitmapApp> self(this);
    // The settings are captured by value, so the thread owns its own copy while the controls can
    // change.
    worker = std::thread([this, self, s] {
        // every text goes to the window's thread through its event queue
        auto post = [this, self](std::function<void()> f) {
            QMetaObject::invokeMethod(this, [self, f] {
                if (self) f();
            }, Qt::QueuedConnection);
        };
        // Each line is also written to stdout and flushed at once. The lambda refers to `post` by
        // reference, which is fine because it is used only within this thread's run.
        ReportFn report = [&](const std::string& line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            post([this, text = qs(line)] { status->setText(text); });
        };
        std::string error;
        int rc = replaceAllFonts(s, report, error, &stopRequested);
        // Posting is the thread's last step, so when finish joins it, the thread is already
        // returning.
        post([this, rc, message = qs(error), target = qs(s.targetDir)] { finish(rc == 0, message, target); });
    });
}

// Runs on the GUI thread. It marks the run idle, joins the thread, unlocks the controls and shows
// the outcome; replacementFinished is emitted last.
void FontBitmapApp::finish(bool ok, const QString& message, const QString& target) {
    idle = true;
    if (worker.joinable()) worker.join();
    setControlsEnabled(true);
    if (ok) {
        status->setText(QStringLiteral("替换完成，输出目录: ") + target);
        showBox(false, QStringLiteral("完成"), QStringLiteral("字体替换完成"));
    } else {
        status->setText(QStringLiteral("处理失败: ") + message);
        showBox(true, QStringLiteral("处理失败"), message);
    }
    emit replacementFinished(ok);
}

int runWindow(int argc, char** argv) {
    // Qt reports its own failures (no display) and returns; nothing of it throws past here
    QApplication app(argc, argv);
    // The QApplication must exist before any widget is built; the window gets the system fonts
    // found at start-up.
    FontBitmapApp window(systemFontMap());
    window.show();
    return app.exec();
}

}  // namespace glyph
