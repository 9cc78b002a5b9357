// Placeholder until error reporting and the object trees land.
#include "host/engine.h"
#include "script/errors.h"
#include "script/objectTree.h"

namespace script {
void initErrorState(ErrorState& s) { s.dialogTitle = "ZETHRA Debug Info."; }
int loadMessageTexts() { return -1; }
const char* messageText(int) { return ""; }
int reportErrorArgs(int number, int stop, bool, const ErrorArg*, int) {
    host::Engine& e = host::engine();
    e.errors.lastReportNumber = number;
    if (stop) e.host.stopRequested = 1;
    return -1;
}
std::string formatMessage(std::string_view f, const ErrorArg*, int, size_t) { return std::string(f); }
int showSystemMessageArgs(const char*, const char*, const ErrorArg*, int) { return 0; }
int createTrees(TreeState&) { return 0; }
void destroyTrees(TreeState&) {}
int resolveObjectPath(std::string&, std::string_view, std::string_view, bool) { return -1; }
std::string objectNameWithNumber(std::string_view n, int64_t) { return std::string(n); }
ObjectNode* createRoot(std::string_view, bool, int64_t) { return nullptr; }
ObjectNode* findObject(ObjectNode*, std::string_view, int) { return nullptr; }
ObjectNode* createObject(ObjectNode*, std::string_view, bool, int64_t) { return nullptr; }
void setObjectOrder(ObjectNode*, int64_t) {}
void detachObject(ObjectNode*) {}
void deleteSubtree(ObjectNode*) {}
ObjectNode* childAt(ObjectNode*, int) { return nullptr; }
uint32_t objectKey(std::string_view, bool) { return 0; }
}  // namespace script
