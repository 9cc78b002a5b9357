// What the CG object commands share: reading the fetched arguments by slot, building object names
// from a name and a number argument, finding CG objects and marking them dirty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "script/eval.h"

namespace core {
struct ObjectNode;
}

namespace gfx::cgcmd {

inline script::EvalState& ev() { return core::engine().eval; }
inline int slotOf(int argId) { return script::argSlot(argId); }      // 0 when the argument is absent
inline int64_t argInt(int slot) { return ev().argInt[slot]; }
inline int argOp(int slot) { return ev().argSubKind[slot]; }          // the assignment operator
inline std::string_view argText(int slot) {
    const script::EvalState& st = ev();
    if (!st.argStr[slot]) return std::string_view();
    return std::string_view(st.argStr[slot].get(), static_cast<size_t>(st.argStrLength[slot]));
}

// The name of arguments nameId and numberId ("bg" and 3 give "bg.3") made absolute with the CG
// tree's prefix; 1 for a layer set, 0 for a plain layer, -1 after a path report.
int objectPath(int nameId, int numberId, std::string& path);
// The node of a resolved path: a layer set for kind 1, else a plain layer; null when absent.
core::ObjectNode* findNode(const std::string& path, int kind);
// A CG object named by a script text (default prefix rules), or null.
core::ObjectNode* findNamed(std::string_view name);
// Marks a layer set (its drawn children) or a plain layer (its area) dirty.
void markNode(core::ObjectNode* node);

}  // namespace gfx::cgcmd
