// Numbered error reports: the formatted text with its location header, the stop flag, the
// last-error state, the headless stderr line and the error dialog; and the plain message box.
#include <cstdio>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "fs/fs.h"
#include "platform/platform.h"

namespace core {

namespace {

constexpr std::string_view LINE_PREFIX = "zethra: ";

// Shows the error dialog; "Edit" runs the edit hook and the dialog comes back until "Exit".
void showErrorDialog(ErrorState& st, const std::string& text) {
    core::Engine& e = core::engine();
    if (st.showCursorHook) st.showCursorHook();
    std::string title = platform::toUtf8(st.dialogTitle, MESSAGE_CODE_PAGE);
    std::string body = platform::toUtf8(errorDialogText(text), MESSAGE_CODE_PAGE);
    for (;;) {
        bool editEnabled = errorEditEnabled();
        int answer = platform::errorDialog(e.platform, title, body, editEnabled);
        if (answer != platform::ANSWER_EDIT || !editEnabled) break;
        st.editHook();
    }
}

}  // namespace

// Formats the text first and puts the location header in front of the result, so that neither the
// arguments nor the file name are read as a format. The stop flag is only ever set here, never
// cleared; the first stopping and the first non-stopping report each show the dialog once.
int reportErrorArgs(int number, int stop, bool withLocation, const ErrorArg* args, int argCount) {
    if (!core::hasEngine()) return -1;
    core::Engine& e = core::engine();
    ErrorState& st = e.errors;
    st.lastErrorFile = nullptr;
    st.lastErrorLine = 1;
    size_t limit = number == LICENSE_NOTICE ? DIALOG_TEXT_SIZE : MESSAGE_BUFFER_SIZE;
    std::string text = formatMessage(messageText(number), args, argCount, limit);
    std::string detail = std::move(st.detail);
    st.detail.clear();
    ScriptLocation where;
    if (st.locationHook) where = st.locationHook();
    std::string line = headlessReportLine(number, text, where, detail);
    if (withLocation) {
        if (where.sourceName) {
            const ErrorArg place[] = {ErrorArg(where.sourceName), ErrorArg(where.line)};
            std::string header = formatMessage(st.locationFormat, place, 2, limit);
            text = std::string(cutAtCharacter(header + text, limit - 1));
            st.lastErrorFile = where.sourceName;
            st.lastErrorLine = where.line;
        }
    }
    if (stop) e.host.stopRequested = 1;
    st.lastReportNumber = number;
    st.lastReportText = text;
    if (e.platform.headless) platform::writeStderr(line);
    if (st.logHook) st.logHook(std::string_view(line).substr(LINE_PREFIX.size()));
    // A warning shown first must not hide a later stopping report; once a stopping report was
    // shown, later warnings stay quiet because the program is closing.
    bool show = stop ? !st.stopDialogShown : !st.warningDialogShown && !st.stopDialogShown;
    if (show) {
        (stop ? st.stopDialogShown : st.warningDialogShown) = true;
        showErrorDialog(st, text);
    }
    return -1;
}

void setReportDetail(std::string detail) {
    if (core::hasEngine()) core::engine().errors.detail = std::move(detail);
}

std::string headlessReportLine(int number, std::string_view text, const ScriptLocation& where, std::string_view detail) {
    std::string flat;
    flat.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (fs::isLeadByte(b) && i + 1 < text.size()) {
            flat.append(text.substr(i, 2));
            i++;
        } else if (b == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') flat += ' ';
        } else {
            flat += b == '\n' ? ' ' : static_cast<char>(b);
        }
    }
    char head[40];
    std::snprintf(head, sizeof head, "error %06d", number);
    // appended piece by piece: g++ 12 warns falsely on chains of string temporaries
    std::string out(LINE_PREFIX);
    out.append(head);
    int gameCodePage = core::hasEngine() ? core::engine().host.gameCodePage : fs::DEFAULT_GAME_CODE_PAGE;
    if (where.sourceName) {
        out.append(" at ").append(platform::toUtf8(where.sourceName, gameCodePage));
        out.append(":").append(std::to_string(where.line));
        if (!where.task.empty()) out.append(" (task ").append(platform::toUtf8(where.task, gameCodePage)).append(")");
    }
    out.append(": ").append(platform::toUtf8(flat, MESSAGE_CODE_PAGE));
    if (!detail.empty()) out.append(" [").append(platform::toUtf8(detail, gameCodePage)).append("]");
    out.append("\n");
    return out;
}

std::string errorDialogText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    for (size_t i = 0; i < text.size() && out.size() < DIALOG_TEXT_SIZE; i++) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        if (fs::isLeadByte(b) && i + 1 < text.size()) {
            out.append(text.substr(i, 2));
            i++;
        } else if (b == '\n') {
            out += "\r\n";
        } else {
            out += static_cast<char>(b);
        }
    }
    std::string_view cut = cutAtCharacter(out, DIALOG_TEXT_SIZE - 1);
    if (!cut.empty() && cut.back() == '\r' && cut.size() < out.size() && out[cut.size()] == '\n')
        cut.remove_suffix(1);               // never half of a line break
    return std::string(cut);
}

bool errorEditEnabled() {
    if (!core::hasEngine()) return false;
    const ErrorState& st = core::engine().errors;
    return st.editHook && st.lastErrorFile;
}

int showSystemMessageArgs(const char* caption, const char* format, const ErrorArg* args, int argCount) {
    if (!core::hasEngine()) return -1;
    core::Engine& e = core::engine();
    std::string text = formatMessage(format ? format : "", args, argCount, MESSAGE_BUFFER_SIZE);
    platform::messageBox(e.platform, platform::toUtf8(caption ? caption : "", MESSAGE_CODE_PAGE),
                         platform::toUtf8(text, MESSAGE_CODE_PAGE), platform::Buttons::OK);
    return 0;
}

}  // namespace core
