// The helpers the CG object commands share: object names from the name and number arguments,
// lookups in the CG object tree and dirty marking by the kind of node.
#include "core/objectTree.h"
#include "gfx/cgCommandsLocal.h"
#include "gfx/layers.h"

namespace gfx::cgcmd {

int objectPath(int nameId, int numberId, std::string& path) {
    core::Engine& e = core::engine();
    int nameSlot = slotOf(nameId), numberSlot = slotOf(numberId);
    std::string name(nameSlot ? argText(nameSlot) : std::string_view());
    if (numberSlot) name = core::objectNameWithNumber(name, argInt(numberSlot));
    return core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], false);
}

core::ObjectNode* findNode(const std::string& path, int kind) {
    return core::findObject(core::engine().trees.roots[core::CG_TREE], path, kind == 1 ? core::FIND_GROUP : core::FIND_LEAF);
}

core::ObjectNode* findNamed(std::string_view name) {
    core::Engine& e = core::engine();
    std::string path;
    int kind = core::resolveObjectPath(path, name, e.trees.prefixes[core::CG_TREE], true);
    if (kind < 0) return nullptr;
    core::ObjectNode* node = findNode(path, kind);
    return cgPayload(node) ? node : nullptr;
}

void markNode(core::ObjectNode* node) {
    CgObject* r = cgPayload(node);
    if (r && r->isLayerSet)
        markLayerSetDirty(node);
    else
        markLayerDirty(node);
}

}  // namespace gfx::cgcmd
