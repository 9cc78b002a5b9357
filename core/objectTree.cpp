// Object tree nodes: lookup through each parent's hash index (leaves) or child list (groups),
// creation, ordering among siblings, detaching and deletion of whole subtrees.
//
// The hash index of a parent is a sorted key array with a parallel node array; bucketStart[b] and
// bucketCount[b] delimit the keys whose top byte is b. It starts at INITIAL_CHILD_INDEX entries
// and doubles when full, so any number of children stays findable.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/coreLocal.h"
#include "core/engine.h"
#include "core/errors.h"
#include "core/objectTree.h"
#include "fs/fs.h"

namespace core {

namespace {

constexpr uint32_t HASH_MASK = 0x7FFFFFFFu;  // key bits that hold the name's hash

uint32_t bucketOf(uint32_t key) { return key >> 24; }

bool sameName(const ObjectNode* node, std::string_view name) { return node->name == name; }

// The child group of `parent` with this name, walking the child list.
ObjectNode* findChildGroup(const ObjectNode* parent, std::string_view name) {
    uint32_t key = objectKey(name, true);
    for (ObjectNode* c = parent->firstChild; c; c = c->nextSibling)
        if (c->key == key && sameName(c, name)) return c;
    return nullptr;
}

// First index position of `key` (or where it would go) within its bucket.
uint32_t indexLowerBound(const ObjectNode* parent, uint32_t key) {
    uint32_t b = bucketOf(key);
    const uint32_t* first = parent->index->keys.data() + parent->index->bucketStart[b];
    const uint32_t* last = first + parent->index->bucketCount[b];
    return static_cast<uint32_t>(std::lower_bound(first, last, key) - parent->index->keys.data());
}

ObjectNode* findChildLeaf(const ObjectNode* parent, std::string_view name) {
    if (parent->indexCount == 0) return nullptr;
    uint32_t key = objectKey(name, false);
    uint32_t end = static_cast<uint32_t>(parent->indexCount);
    for (uint32_t i = indexLowerBound(parent, key); i < end && parent->index->keys[i] == key; i++)
        if (sameName(parent->index->nodes[i], name)) return parent->index->nodes[i];
    return nullptr;
}

ObjectNode* findChildAny(const ObjectNode* parent, std::string_view name) {
    uint32_t hash = objectKey(name, false);
    for (ObjectNode* c = parent->firstChild; c; c = c->nextSibling)
        if ((c->key & HASH_MASK) == hash && sameName(c, name)) return c;
    return nullptr;
}

// Makes room for one more index entry (may throw std::bad_alloc).
void reserveIndexEntry(ObjectNode* parent) {
    if (!parent->index) parent->index = std::make_unique<ChildIndex>();
    size_t capacity = parent->index->keys.size();
    if (static_cast<size_t>(parent->indexCount) < capacity) return;
    size_t grown = capacity ? capacity * 2 : INITIAL_CHILD_INDEX;
    parent->index->keys.resize(grown, 0);
    parent->index->nodes.resize(grown, nullptr);
}

// Inserts the node before the first entry whose key is not below its own.
void indexInsert(ObjectNode* parent, ObjectNode* node) {
    uint32_t pos = indexLowerBound(parent, node->key);
    uint32_t count = static_cast<uint32_t>(parent->indexCount);
    uint32_t* keys = parent->index->keys.data();
    ObjectNode** nodes = parent->index->nodes.data();
    std::memmove(keys + pos + 1, keys + pos, (count - pos) * sizeof *keys);
    std::memmove(nodes + pos + 1, nodes + pos, (count - pos) * sizeof *nodes);
    keys[pos] = node->key;
    nodes[pos] = node;
    uint32_t b = bucketOf(node->key);
    for (uint32_t above = b + 1; above <= 256; above++) parent->index->bucketStart[above]++;
    parent->index->bucketCount[b]++;
    parent->indexCount++;
}

// Takes the node out of its parent's index; false when it was not indexed.
bool indexRemove(ObjectNode* parent, ObjectNode* node) {
    if (!parent->index) return false;   // the parent's index was dropped (parent being deleted)
    uint32_t count = static_cast<uint32_t>(parent->indexCount);
    uint32_t pos = indexLowerBound(parent, node->key);
    while (pos < count && parent->index->keys[pos] == node->key && parent->index->nodes[pos] != node) pos++;
    if (pos >= count || parent->index->nodes[pos] != node) return false;  // not indexed (parent being deleted)
    uint32_t* keys = parent->index->keys.data();
    ObjectNode** nodes = parent->index->nodes.data();
    std::memmove(keys + pos, keys + pos + 1, (count - pos - 1) * sizeof *keys);
    std::memmove(nodes + pos, nodes + pos + 1, (count - pos - 1) * sizeof *nodes);
    keys[count - 1] = 0;
    nodes[count - 1] = nullptr;
    uint32_t b = bucketOf(node->key);
    for (uint32_t above = b + 1; above <= 256; above++) parent->index->bucketStart[above]--;
    parent->index->bucketCount[b]--;
    parent->indexCount--;
    return true;
}

void clearIndex(ObjectNode* parent) {
    parent->index.reset();
    parent->indexCount = 0;
}

// Puts the node into its parent's child list before the first sibling with a greater order;
// equal orders keep their arrival order. The list is sorted, so a node whose order is not below
// the last sibling's goes straight to the end, one below the first sibling's straight to the front.
void insertByOrder(ObjectNode* parent, ObjectNode* node) {
    ObjectNode* before = nullptr;
    if (parent->lastChild && parent->lastChild->order > node->order) {
        before = parent->firstChild;
        while (before->order <= node->order) before = before->nextSibling;
    }
    node->nextSibling = before;
    node->prevSibling = before ? before->prevSibling : parent->lastChild;
    if (node->prevSibling)
        node->prevSibling->nextSibling = node;
    else
        parent->firstChild = node;
    if (before)
        before->prevSibling = node;
    else
        parent->lastChild = node;
    node->parent = parent;
    parent->childCount++;
}

void unlinkFromList(ObjectNode* node) {
    ObjectNode* parent = node->parent;
    if (node->prevSibling)
        node->prevSibling->nextSibling = node->nextSibling;
    else
        parent->firstChild = node->nextSibling;
    if (node->nextSibling)
        node->nextSibling->prevSibling = node->prevSibling;
    else
        parent->lastChild = node->prevSibling;
    node->prevSibling = node->nextSibling = nullptr;
    parent->childCount--;
}

ObjectNode* newNode(std::string_view name, bool isGroup, int64_t order) {
    ObjectNode* node = new (std::nothrow) ObjectNode();
    if (!node) return nullptr;
    try {
        node->name.assign(name);
    } catch (const std::bad_alloc&) {
        delete node;
        return nullptr;
    }
    node->key = objectKey(name, isGroup);
    node->isGroup = isGroup ? 1 : 0;
    node->order = order;
    return node;
}

// A new child named `name` (one segment) under `parent`; null after 100010.
ObjectNode* createChild(ObjectNode* parent, std::string_view name, bool isGroup, int64_t order) {
    ObjectNode* node = newNode(name, isGroup, order);
    if (!node) {
        reportError(100010, 1);
        return nullptr;
    }
    try {
        reserveIndexEntry(parent);
    } catch (const std::bad_alloc&) {
        delete node;
        reportError(100010, 1);
        return nullptr;
    }
    indexInsert(parent, node);
    insertByOrder(parent, node);
    return node;
}

// Frees a node that is already out of its parent, after its payload release routine ran.
void releaseNode(ObjectNode* node) {
    node->parent = nullptr;
    if (node->release) node->release(node);
    delete node;
}

}  // namespace

uint32_t objectKey(std::string_view name, bool isGroup) {
    return (fs::murmurHash2(name.data(), name.size()) & HASH_MASK) | (isGroup ? GROUP_KEY_BIT : 0);
}

ObjectNode* createRoot(std::string_view name, bool isGroup, int64_t order) {
    ObjectNode* node = newNode(name, isGroup, order);
    if (!node) reportError(100010, 1);
    return node;
}

ObjectNode* findObject(ObjectNode* root, std::string_view path, int mode) {
    if (!root || path.empty()) return nullptr;
    ObjectNode* current = root;
    size_t pos = 0;
    for (;;) {
        size_t end = nextSeparator(path, pos);
        std::string_view segment = path.substr(pos, end - pos);
        if (end == path.size()) {
            if (mode == FIND_LEAF) return findChildLeaf(current, segment);
            if (mode == FIND_GROUP) return findChildGroup(current, segment);
            return findChildAny(current, segment);
        }
        current = findChildGroup(current, segment);
        if (!current) return nullptr;
        pos = end + 1;
    }
}

ObjectNode* createObject(ObjectNode* root, std::string_view path, bool isGroup, int64_t order) {
    if (!root || path.empty()) {
        reportError(900020, 1);
        return nullptr;
    }
    ObjectNode* parent = root;
    size_t pos = 0;
    for (;;) {
        size_t end = nextSeparator(path, pos);
        std::string_view segment = path.substr(pos, end - pos);
        if (end == path.size()) return createChild(parent, segment, isGroup, order);
        parent = findChildGroup(parent, segment);
        if (!parent) {
            reportError(100230, 1, segment);
            return nullptr;
        }
        pos = end + 1;
    }
}

void setObjectOrder(ObjectNode* node, int64_t order) {
    if (!node || !node->parent) return;
    ObjectNode* parent = node->parent;
    unlinkFromList(node);
    node->order = order;
    insertByOrder(parent, node);
}

void detachObject(ObjectNode* node) {
    if (!node || !node->parent) return;
    indexRemove(node->parent, node);
    unlinkFromList(node);
    node->parent = nullptr;
}

void exchangeObjectNames(ObjectNode* a, ObjectNode* b) {
    if (!a || !b || a == b) return;
    // each parent loses one entry before it gains one, so the index never needs to grow
    const bool aIndexed = a->parent && indexRemove(a->parent, a);
    const bool bIndexed = b->parent && indexRemove(b->parent, b);
    std::swap(a->name, b->name);
    a->key = objectKey(a->name, a->isGroup != 0);
    b->key = objectKey(b->name, b->isGroup != 0);
    if (aIndexed) indexInsert(a->parent, a);
    if (bIndexed) indexInsert(b->parent, b);
}

// Children go in list order, each after its own descendants, the node last. The walk keeps no
// stack of its own and does not recurse, so any depth of nested groups is safe. A parent's index
// is emptied before its children go, so a payload release routine never meets a freed child.
void deleteSubtree(ObjectNode* node) {
    if (!node) return;
    detachObject(node);
    ObjectNode* current = node;
    for (;;) {
        if (current->firstChild) {
            if (current->indexCount) clearIndex(current);
            current = current->firstChild;
            continue;
        }
        if (current == node) {
            releaseNode(current);
            return;
        }
        ObjectNode* parent = current->parent;
        unlinkFromList(current);
        releaseNode(current);
        current = parent;
    }
}

ObjectNode* childAt(ObjectNode* node, int k) {
    if (!node || k < 1 || k > node->childCount) return nullptr;
    ObjectNode* c = node->firstChild;
    for (int i = 1; c && i < k; i++) c = c->nextSibling;
    return c;
}

// ---- the four trees

int createTrees(TreeState& state) {
    destroyTrees(state);
    struct FirstNode {
        const char* prefix;
        int64_t order;
    };
    constexpr FirstNode FIRST_NODES[TREE_COUNT] = {{"W0", 1}, {"", 100}, {"S0", 1}, {"M0", 0}};
    for (int t = 0; t < TREE_COUNT; t++) {
        ObjectNode* root = createRoot("", true, 0);
        if (!root) {
            destroyTrees(state);
            return -1;
        }
        state.roots[t] = root;
        state.prefixes[t] = FIRST_NODES[t].prefix;
        ObjectNode* first = createChild(root, FIRST_NODES[t].prefix, true, FIRST_NODES[t].order);
        if (!first) {
            destroyTrees(state);
            return -1;
        }
        if (t == TASK_TREE) {
            ObjectNode* system = createChild(first, "SYSTEM", false, 100);
            if (!system) {
                destroyTrees(state);
                return -1;
            }
            system->isProtected = 1;
        }
    }
    return 0;
}

void destroyTrees(TreeState& state) {
    for (int t = 0; t < TREE_COUNT; t++) {
        deleteSubtree(state.roots[t]);
        state.roots[t] = nullptr;
        state.prefixes[t].clear();
    }
}

}  // namespace core
