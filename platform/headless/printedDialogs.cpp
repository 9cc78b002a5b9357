// Message boxes without a display: printed to stderr as one line and answered from the answers
// given on the command line (ctx.answers), in order. Headless runs use them, and so does every
// backend that lacks its own.
#include "platform/platformLocal.h"

namespace platform {

namespace {

struct AnswerWord {
    const char* word;                       // as written on the command line (any case)
    const char* shown;                      // as printed
    int answer;
};
constexpr AnswerWord ANSWER_WORDS[] = {
    {"ok", "OK", ANSWER_OK},     {"cancel", "Cancel", ANSWER_CANCEL}, {"yes", "Yes", ANSWER_YES},
    {"no", "No", ANSWER_NO},     {"edit", "Edit", ANSWER_EDIT},       {"exit", "Exit", ANSWER_EXIT},
};

int answerOf(std::string_view word) {
    for (const AnswerWord& row : ANSWER_WORDS)
        if (equalsNoCase(word, row.word)) return row.answer;
    return 0;
}

const char* answerShown(int answer) {
    for (const AnswerWord& row : ANSWER_WORDS)
        if (row.answer == answer) return row.shown;
    return "?";
}

bool fits(Buttons buttons, int answer) {
    switch (buttons) {
    case Buttons::OK: return answer == ANSWER_OK;
    case Buttons::YES_NO: return answer == ANSWER_YES || answer == ANSWER_NO;
    case Buttons::OK_CANCEL: return answer == ANSWER_OK || answer == ANSWER_CANCEL;
    }
    return false;
}

const char* buttonsShown(Buttons buttons) {
    switch (buttons) {
    case Buttons::OK: return "OK";
    case Buttons::YES_NO: return "Yes/No";
    case Buttons::OK_CANCEL: return "OK/Cancel";
    }
    return "?";
}

int firstButton(Buttons buttons) { return buttons == Buttons::YES_NO ? ANSWER_YES : ANSWER_OK; }

// The text on one line: each line break ("\r\n", "\r" or "\n") becomes one space.
std::string oneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') i++;
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

void warnSkipped(const std::string& word, const char* buttons) {
    writeStderr("zethra: warning: answer \"" + word + "\" does not fit the buttons " + buttons + "; skipped\n");
}

}  // namespace

int printedMessageBox(Context& ctx, const std::string& caption, const std::string& text, Buttons buttons) {
    int answer = 0;
    while (!answer && ctx.nextAnswer < ctx.answers.size()) {
        const std::string& word = ctx.answers[ctx.nextAnswer++];
        int a = answerOf(word);
        if (a && fits(buttons, a)) answer = a;
        else warnSkipped(word, buttonsShown(buttons));
    }
    if (!answer) answer = firstButton(buttons);
    writeStderr("zethra: message: " + oneLine(caption) + ": " + oneLine(text) + " -> " + answerShown(answer) + "\n");
    return answer;
}

int printedErrorDialog(Context& ctx, const std::string& title, const std::string& text, bool editEnabled) {
    // The error module prints the error line itself; only an "edit" or "exit" answer is taken.
    if (ctx.nextAnswer >= ctx.answers.size()) return ANSWER_EXIT;
    const std::string& word = ctx.answers[ctx.nextAnswer];
    int a = answerOf(word);
    if (a != ANSWER_EDIT && a != ANSWER_EXIT) return ANSWER_EXIT;
    ctx.nextAnswer++;
    if (a == ANSWER_EDIT && !editEnabled) {
        warnSkipped(word, "Exit");
        return ANSWER_EXIT;
    }
    return a;
}

namespace {

const char* dialogKindShown(DialogKind kind) {
    switch (kind) {
    case DialogKind::SAVE_FILE: return "save file";
    case DialogKind::CHOOSE_FOLDER: return "choose folder";
    case DialogKind::TEXT_ENTRY: return "text entry";
    }
    return "?";
}

}  // namespace

int printedDesktopDialog(Context& ctx, const DialogRequest& request, std::string& outUtf8) {
    outUtf8.clear();
    int answer = request.kind == DialogKind::TEXT_ENTRY ? ANSWER_OK : ANSWER_CANCEL;
    std::string given = request.initialUtf8;
    if (ctx.nextAnswer < ctx.answers.size()) {
        const std::string& word = ctx.answers[ctx.nextAnswer++];
        if (answerOf(word) == ANSWER_CANCEL) {
            answer = ANSWER_CANCEL;
        } else {
            answer = ANSWER_OK;
            if (answerOf(word) != ANSWER_OK) given = word;
        }
    }
    if (answer == ANSWER_OK) outUtf8 = given;
    writeStderr("zethra: dialog: " + std::string(dialogKindShown(request.kind)) + ": " + oneLine(request.titleUtf8) +
                ": " + oneLine(request.initialUtf8) + " -> " + (answer == ANSWER_OK ? oneLine(outUtf8) : "Cancel") + "\n");
    return answer;
}

}  // namespace platform
