// The save commands: DATA_LOAD (54) reads one block from a save file or memory slot, DATA_SAVE (86)
// prepares blocks and writes them to a save file or a memory slot (or builds the slot archive),
// DATA_BLOCKS_CLEAR (87) drops the prepared blocks. The save state is made on first use.
#include <cerrno>
#include <new>
#include <string>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/layers.h"
#include "persist/saveLocal.h"
#include "script/commands.h"
#include "script/eval.h"

namespace persist {

void SaveStateDeleter::operator()(SaveState* state) const { delete state; }

SaveState& saveState() {
    core::Engine& e = core::engine();
    if (!e.saves) e.saves.reset(new SaveState());
    return *e.saves;
}

int clearSaveData() {
    core::Engine& e = core::engine();
    e.saves.reset(new (std::nothrow) SaveState());
    if (!e.saves) return core::reportError(100010, 1);
    return 0;
}

namespace {

constexpr int DATA_LOAD = 54, DATA_SAVE = 86, DATA_BLOCKS_CLEAR = 87;
// argument ids shared by both commands
enum : int { A_FILE = 0, A_SLOT = 1, A_BLOCK = 2, A_VARIABLE = 3, A_CG = 4, A_CG_NUMBER = 5, A_FIRST_SELECTOR = 6 };
constexpr int SELECTOR_COUNT = 12;          // ids 6..17: type t (0..2) × 4 + scope s - 1

const script::EvalState& ev() { return core::engine().eval; }


void releasePrepared(SaveState& s) {
    for (ByteBuffer& b : s.prepared) b.clear();
}

// The CG object of arguments 4 and 5: its full path and kind; 101250 when it does not exist.
int cgTarget(int command, std::string& path, int& kind, core::ObjectNode*& node) {
    core::Engine& e = core::engine();
    std::string name = script::textArg(A_CG);
    if (script::givenArg(A_CG_NUMBER)) name = core::objectNameWithNumber(name, script::intArg(A_CG_NUMBER));
    kind = core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], false);
    if (kind < 0) return -1;
    node = core::findObject(e.trees.roots[core::CG_TREE], path, kind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
    if (!gfx::cgPayload(node)) return core::reportScriptError(101250, 1, script::commandName(command), path);
    return 0;
}

// A memory slot argument: 0..500, and for DATA_SAVE also the archive request.
int checkSlot(int command, int64_t slot) {
    if (slot >= 0 && slot < SLOT_COUNT) return 0;
    if (command == DATA_SAVE && slot == ARCHIVE_REQUEST) return 0;
    return core::reportScriptError(101000, 1, script::commandName(command), script::argumentName(command, A_SLOT), slot,
                                   0, SLOT_COUNT - 1);
}

// Step 1 of DATA_SAVE: block `block` from a group, a CG object or a variable.
int prepareBlock(SaveState& s, int block) {
    if (!s.prepared[block].empty())
        return core::reportScriptError(102170, 1, script::commandName(DATA_SAVE), script::argumentName(DATA_SAVE, A_BLOCK),
                                       block);
    ByteBuffer& built = s.prepared[block];  // built in place: a failure leaves it empty again
    int scope = 0, type = 0;
    for (int k = 0; k < SELECTOR_COUNT; k++) {
        if (!script::givenArg(A_FIRST_SELECTOR + k)) continue;
        // several selectors: the highest scope and the highest type, each on its own
        if (k % 4 + 1 > scope) scope = k % 4 + 1;
        if (k / 4 + 1 > type) type = k / 4 + 1;
    }
    int rc = 0;
    if (scope) {
        rc = buildGroupBlock(scope, type, built);
    } else if (script::givenArg(A_CG)) {
        std::string path;
        int kind = 0;
        core::ObjectNode* node = nullptr;
        rc = cgTarget(DATA_SAVE, path, kind, node);
        if (rc == 0) rc = buildCgBlock(*gfx::cgPayload(node), built);
    } else if (script::givenArg(A_VARIABLE)) {
        const int slot = script::argSlot(A_VARIABLE);
        const script::EvalState& st = ev();
        const int32_t number = st.argVarTarget[slot] >= 0 ? st.argVarTarget[slot] : st.argVarNo[slot];
        rc = number < 0 ? core::reportScriptError(101140, 1)
                        : buildVariableBlock(number, st.argVarWhole[slot] != 0, st.argVarIndex[slot], built);
    }                                       // nothing named: nothing prepared
    if (rc < 0) built.clear();
    return rc;
}

// Step 3 of DATA_SAVE: the prepared blocks into a save file; released once written.
int writeFile(SaveState& s) {
    std::string enginePath, osPath;
    if (saveFilePath(script::textArg(A_FILE), enginePath, osPath) < 0) return -1;
    ByteBuffer& image = s.fileImage;
    if (platform::pathKind(osPath) == platform::PathKind::NONE) {
        if (buildNewFileImage(s, image) < 0) return -1;
    } else {
        // the old file is read only where its records are kept
        platform::File file;
        int rc = platform::pathKind(osPath) == platform::PathKind::DIRECTORY ? -EISDIR : platform::openRead(osPath, file);
        const int64_t length = rc < 0 ? rc : platform::fileLength(file);
        if (length < 0) return reportSaveFailure(enginePath, static_cast<int>(-length));
        if (static_cast<uint64_t>(length) > MAX_SAVE_FILE_SIZE) return reportSaveFailure(enginePath, EFBIG);
        ImageSource src;
        src.file = &file;
        src.size = static_cast<uint64_t>(length);
        if (mergeImage(s, src, image) < 0) return -1;
    }
    if (writeSaveFile(osPath, enginePath, image) < 0) return -1;   // the prepared blocks stay
    releasePrepared(s);
    return 0;
}

// DATA_LOAD (54): one block from a memory slot (argument 1) or a save file (argument 0)
int cmdDataLoad() {
    if (script::fetchArguments(DATA_LOAD) < 0) return -1;
    if (!script::givenArg(A_BLOCK)) return 0;
    const int block = static_cast<int>(script::intArg(A_BLOCK));   // 1..1024 by the catalogue
    LoadTarget target;
    if (script::givenArg(A_CG)) {
        core::ObjectNode* node = nullptr;
        if (cgTarget(DATA_LOAD, target.cgPath, target.cgKind, node) < 0) return -1;
        target.cg = true;
    } else if (script::givenArg(A_VARIABLE)) {
        const int slot = script::argSlot(A_VARIABLE);
        const script::EvalState& st = ev();
        target.varNo = st.argVarTarget[slot] >= 0 ? st.argVarTarget[slot] : st.argVarNo[slot];
        target.whole = st.argVarWhole[slot] != 0;
        target.element = st.argVarIndex[slot];
    }
    if (script::givenArg(A_SLOT)) {
        const int64_t k = script::intArg(A_SLOT);
        if (checkSlot(DATA_LOAD, k) < 0) return -1;
        MemorySlot& slot = saveState().slots[k];
        if (slot.usedSize == 0)
            return core::reportScriptError(102110, 1, script::commandName(DATA_LOAD), script::argumentName(DATA_LOAD, A_BLOCK));
        return loadBlock(slot.bytes.data(), slot.usedSize, block, target, std::string());
    }
    if (!script::givenArg(A_FILE)) return 0;
    std::string enginePath, osPath;
    if (saveFilePath(script::textArg(A_FILE), enginePath, osPath) < 0) return -1;
    return loadBlockFromFile(osPath, enginePath, block, target);
}

// DATA_SAVE (86): prepare block argument 2, then write to the slot of argument 1 or the file of argument 0
int cmdDataSave() {
    if (script::fetchArguments(DATA_SAVE) < 0) return -1;
    SaveState& s = saveState();
    if (script::givenArg(A_SLOT) && checkSlot(DATA_SAVE, script::intArg(A_SLOT)) < 0) return -1;
    if (script::givenArg(A_BLOCK) && prepareBlock(s, static_cast<int>(script::intArg(A_BLOCK))) < 0) return -1;
    if (script::givenArg(A_SLOT)) {
        const int64_t k = script::intArg(A_SLOT);
        if (k == ARCHIVE_REQUEST) {
            ByteBuffer archive;
            if (buildSlotArchive(archive) < 0) return -1;
            s.prepared[ARCHIVE_BLOCK].swap(archive);
            return 0;
        }
        if (writeSlotImage(s, s.slots[k]) < 0) return -1;
        releasePrepared(s);
        return 0;
    }
    if (script::givenArg(A_FILE)) return writeFile(s);
    return 0;
}

// DATA_BLOCKS_CLEAR (87): every prepared block released
int cmdDataBlocksClear() {
    if (script::fetchArguments(DATA_BLOCKS_CLEAR) < 0) return -1;
    releasePrepared(saveState());
    return 0;
}

}  // namespace

void registerSaveCommands(std::array<int (*)(), 121>& handlers) {
    handlers[DATA_LOAD] = cmdDataLoad;
    handlers[DATA_SAVE] = cmdDataSave;
    handlers[DATA_BLOCKS_CLEAR] = cmdDataBlocksClear;
}

}  // namespace persist
