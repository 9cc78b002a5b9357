// CG buffers and CG objects: allocation with the size limits, the blank CG, the transparent fill,
// the layer sets created with a size, and the helpers the decoders share.
#include "gfx/cgBuffer.h"

#include <cstring>
#include <new>

#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "gfx/imageDecoders.h"
#include "gfx/imageLoad.h"
#include "gfx/windows.h"
#include "platform/platform.h"

namespace gfx {

namespace {

constexpr const char* CG_TOO_LARGE_TEXT = "ＣＧサイズが大きすぎます。X=%d, Y=%d";

void recordLoadTime(CgObject& object) {
    if (core::hasEngine()) object.lastLoadTime = platform::nowMs(core::engine().platform.clock);
}

}  // namespace

int allocateCgPixels(CgBuffer& buffer, int32_t width, int32_t height, const char* fileName) {
    if (width < 0 || height < 0 || width > CG_MAX_WIDTH || height > CG_MAX_HEIGHT) {
        std::string format = platform::fromUtf8(CG_TOO_LARGE_TEXT, core::MESSAGE_CODE_PAGE);
        core::showSystemMessage("", format.c_str(), width, height);
        return core::reportError(ERROR_CG_MEMORY, 1, fileName ? fileName : "");
    }
    uint64_t words = cgAllocationBytes(width, height) / 4;
    if (buffer.words && buffer.wordCount == words) return 0;   // same size: the allocation is reused
    // a failed allocation leaves the old buffer as it was
    std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[words]);
    if (!fresh) {
        if (fileName) return core::reportError(ERROR_CG_MEMORY, 1, fileName);
        return core::reportError(ERROR_NO_MEMORY, 1, "");
    }
    buffer.words = std::move(fresh);
    buffer.wordCount = words;
    return 0;
}

int clearCgToBlank(CgObject& object) {
    object.toneCache = CgBuffer();
    object.gifFrames.clear();
    object.hasAlpha = 0;
    object.width = object.height = 1;
    object.loadedWidth = object.loadedHeight = 1;
    int rc = allocateCgPixels(object.basePixels, 1, 1, nullptr);
    if (rc < 0) {
        object.width = object.height = object.loadedWidth = object.loadedHeight = 0;
        object.pixels = nullptr;
        return rc;
    }
    std::memset(object.basePixels.data(), 0, object.basePixels.wordCount * 4);
    object.pixels = object.basePixels.data();
    recordLoadTime(object);
    return 0;
}

// A plain loop over 32-bit words that the compiler turns into vector compares and blends.
void normaliseTransparentPixels(CgObject& object) {
    uint32_t* p = object.basePixels.data();
    if (!p || object.width <= 0 || object.height <= 0) return;
    uint64_t count = static_cast<uint64_t>(object.width) * static_cast<uint64_t>(object.height);
    if (count > object.basePixels.wordCount) count = object.basePixels.wordCount;
    for (uint64_t i = 0; i < count; i++) p[i] = (p[i] >> 24) == 0 ? TRANSPARENT_FILL : p[i];
}

CgObject* cgPayload(core::ObjectNode* node) {
    return node && node->release == releaseCgPayload ? static_cast<CgObject*>(node->payload) : nullptr;
}

// A record shared by several nodes goes with the last of them.
void releaseCgPayload(core::ObjectNode* node) {
    if (!node) return;
    forgetWindowNode(node);                 // no window keeps a drag map (or paints a root) that is gone
    forgetCgNode(node);
    CgObject* object = static_cast<CgObject*>(node->payload);
    if (object && --object->shareCount == 0) delete object;
    node->payload = nullptr;
    node->release = nullptr;
}

CgObject* makeCgObject(std::string_view path, int32_t width, int32_t height, int64_t priority, bool layerSet) {
    core::Engine& e = core::engine();
    core::ObjectNode* root = e.trees.roots[core::CG_TREE];
    core::ObjectNode* node = core::findObject(root, path, layerSet ? core::FIND_GROUP : core::FIND_LEAF);
    if (node && node->payload && !cgPayload(node)) {
        core::reportError(900020, 1);     // a node of this path carries another kind of record
        return nullptr;
    }
    bool created = !node;
    if (node) {
        markLayerDirty(node);             // the area it covered until now
        setPriority(node, priority);
    } else {
        node = core::createObject(root, path, layerSet, priority);
        if (!node) return nullptr;
    }
    CgObject* object = cgPayload(node);
    if (!object) {
        object = new (std::nothrow) CgObject();
        if (!object) {
            core::reportError(ERROR_CG_MEMORY, 1, "");
            return nullptr;
        }
        node->payload = object;
        node->release = releaseCgPayload;
    }
    if (allocateCgPixels(object->basePixels, width, height, nullptr) < 0) {
        if (created) core::deleteSubtree(node);   // no half-made layer stays behind
        return nullptr;
    }
    std::memset(object->basePixels.data(), 0, object->basePixels.wordCount * 4);
    object->width = object->loadedWidth = width;
    object->height = object->loadedHeight = height;
    object->pixels = object->basePixels.data();
    object->toneCache = CgBuffer();
    object->hasAlpha = 0;
    object->isLayerSet = layerSet ? 1 : 0;
    markLayerDirty(node);
    return object;
}

CgObject* createCgObject(std::string_view path, int32_t width, int32_t height, int64_t priority) {
    return makeCgObject(path, width, height, priority, true);
}

int allocateImage(CgObject& object, int32_t width, int32_t height, const char* fileName) {
    object.width = width;
    object.height = height;
    object.pixels = nullptr;
    if (allocateCgPixels(object.basePixels, width, height, fileName) < 0) return -1;
    object.pixels = object.basePixels.data();
    return 0;
}

void showImageMessage(const char* utf8Format) {
    std::string format = platform::fromUtf8(utf8Format, core::MESSAGE_CODE_PAGE);
    core::showSystemMessage("", format.c_str());
}

void showImageMessage(const char* utf8Format, const char* text) {
    std::string format = platform::fromUtf8(utf8Format, core::MESSAGE_CODE_PAGE);
    core::showSystemMessage("", format.c_str(), text ? text : "");
}

}  // namespace gfx
