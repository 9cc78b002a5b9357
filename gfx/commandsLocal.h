// What the CG object command handlers of this folder share: reading the fetched arguments by
// argument id, building an object's name from arguments 0 and 1, and finding CG objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/layers.h"
#include "script/eval.h"

namespace gfx {

// ---- fetched arguments (after script::fetchArguments of the running command)
inline script::EvalState& ev() { return core::engine().eval; }
inline int slotOf(int argId) { return script::argSlot(argId); }   // 0 when the argument is absent
inline int64_t argInt(int slot) { return ev().argInt[slot]; }
inline int argOp(int slot) { return ev().argSubKind[slot]; }       // assignment operator of an integer
inline std::string_view argText(int slot) {
    const script::EvalState& st = ev();
    return std::string_view(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
}

// ---- CG objects by name
// The name of arguments nameId and numberId ("bg", 3 -> "bg.3") made absolute with the CG tree's
// default prefix; 1 for a layer set, 0 for a plain layer, -1 after a path report.
inline int objectPath(int nameId, int numberId, std::string& path) {
    core::Engine& e = core::engine();
    int nameSlot = slotOf(nameId), numberSlot = slotOf(numberId);
    std::string name(nameSlot ? argText(nameSlot) : std::string_view());
    if (numberSlot) name = core::objectNameWithNumber(name, argInt(numberSlot));
    return core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], false);
}

// The node of a resolved path (kind as objectPath gave it), or null.
inline core::ObjectNode* findNode(const std::string& path, int kind) {
    return core::findObject(core::engine().trees.roots[core::CG_TREE], path, kind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
}

// A CG object named by a script text (default prefix rules), or null.
inline core::ObjectNode* findNamed(std::string_view name) {
    core::Engine& e = core::engine();
    std::string path;
    int kind = core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], true);
    if (kind < 0) return nullptr;
    core::ObjectNode* node = findNode(path, kind);
    return cgPayload(node) ? node : nullptr;
}

}  // namespace gfx
