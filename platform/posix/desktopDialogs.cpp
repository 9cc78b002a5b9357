// The desktop dialogs of the sdl backend: the desktop's dialog helper (zenity, else kdialog) started
// without a shell, every text one argument; the answer is what it prints. Without a helper the
// dialog counts as cancelled.
#include <errno.h>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr size_t MAX_DIALOG_OUTPUT = 64 * 1024;   // bytes of a helper's answer kept

std::vector<std::string> zenityArguments(const DialogRequest& r) {
    switch (r.kind) {
    case DialogKind::SAVE_FILE:
        return {"--file-selection", "--save", "--title=" + r.titleUtf8, "--filename=" + r.initialUtf8,
                "--file-filter=" + r.filterName + " | " + r.filterPattern};
    case DialogKind::CHOOSE_FOLDER: return {"--file-selection", "--directory", "--title=" + r.titleUtf8};
    case DialogKind::TEXT_ENTRY: return {"--entry", "--title=" + r.titleUtf8, "--entry-text=" + r.initialUtf8};
    }
    return {};
}

std::vector<std::string> kdialogArguments(const DialogRequest& r) {
    // A positional text starting with '-' would be read as an option.
    auto positional = [](const std::string& s) { return !s.empty() && s[0] == '-' ? "./" + s : s; };
    switch (r.kind) {
    case DialogKind::SAVE_FILE:
        return {"--title", r.titleUtf8, "--getsavefilename", r.initialUtf8.empty() ? "." : positional(r.initialUtf8),
                r.filterPattern + "|" + r.filterName};
    case DialogKind::CHOOSE_FOLDER: return {"--title", r.titleUtf8, "--getexistingdirectory", homeFolder()};
    case DialogKind::TEXT_ENTRY: return {"--title", r.titleUtf8, "--inputbox", "", r.initialUtf8};
    }
    return {};
}

}  // namespace

int helperDesktopDialog(Context&, const DialogRequest& request, std::string& outUtf8) {
    outUtf8.clear();
    struct Helper {
        const char* program;
        std::vector<std::string> (*arguments)(const DialogRequest&);
    };
    const Helper helpers[] = {{"zenity", zenityArguments}, {"kdialog", kdialogArguments}};
    for (const Helper& h : helpers) {
        std::string printed;
        int status = runForOutput(h.program, h.arguments(request), printed, MAX_DIALOG_OUTPUT);
        if (status == -ENOENT || status == 127) continue;   // not installed: the next one
        if (status != 0) return ANSWER_CANCEL;
        while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
        outUtf8 = std::move(printed);
        return ANSWER_OK;
    }
    return ANSWER_CANCEL;
}

}  // namespace platform
