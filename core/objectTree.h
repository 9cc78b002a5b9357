// Named object trees: CG objects, tasks, sound channels and menu items are nodes addressed by
// "/"-separated paths. Each parent keeps a hash index of its children (sorted keys in 256 buckets
// by the key's top byte) for leaf lookup and a child list in order-value order for iteration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

constexpr int INITIAL_CHILD_INDEX = 16;     // index entries allocated with a parent's first child; doubles when full
constexpr uint32_t GROUP_KEY_BIT = 0x80000000u;  // key bit of a group

enum FindMode { FIND_LEAF = 0, FIND_GROUP = 1, FIND_ANY = 2 };
enum TreeKind { CG_TREE = 0, TASK_TREE = 1, SOUND_TREE = 2, MENU_TREE = 3, TREE_COUNT = 4 };

struct ObjectNode;
using PayloadRelease = void (*)(ObjectNode* node);  // releases a node's payload record

// A parent's hash index: sorted keys with their nodes, delimited by the key's top byte.
struct ChildIndex {
    std::vector<uint32_t> keys;             // ascending; size() is the capacity
    std::vector<ObjectNode*> nodes;         // parallel to keys
    uint32_t bucketStart[257] = {};         // entries whose key's top byte is below b
    uint32_t bucketCount[257] = {};         // entries whose key's top byte is b
};

struct ObjectNode {
    ObjectNode* firstChild = nullptr;
    ObjectNode* lastChild = nullptr;
    ObjectNode* prevSibling = nullptr;
    ObjectNode* nextSibling = nullptr;
    ObjectNode* parent = nullptr;
    std::string name;                       // the node's own segment (no "/")
    uint32_t key = 0;                       // bit 31: group; bits 0..30: MurmurHash2 of the name
    std::unique_ptr<ChildIndex> index;      // hash index of the children (allocated with the first child)
    int32_t indexCount = 0;                 // entries in the index
    int32_t childCount = 0;                 // children in the list
    int64_t order = 0;                      // sort value among siblings, ascending
    uint8_t isGroup = 0;
    uint8_t isProtected = 0;                // the task "SYSTEM": commands must not end it
    void* payload = nullptr;                // the tree kind's record
    PayloadRelease release = nullptr;       // how the payload is released (null: nothing to release)
};

struct TreeState {
    ObjectNode* roots[TREE_COUNT] = {};     // created at start-up
    std::string prefixes[TREE_COUNT];       // default path prefix per tree: "W0", "", "S0", "M0"
};

int createTrees(TreeState& state);          // the four roots and their first nodes; 0 or -1 (reported)
void destroyTrees(TreeState& state);        // frees every tree

// ---- paths
// Writes the full path of `name` under `prefix` to `out`: 0 leaf path, 1 group path (the name
// ended with "/"), -1 error 100242 reported (a space in a segment when spaces are not allowed).
int resolveObjectPath(std::string& out, std::string_view name, std::string_view prefix, bool spacesAllowed);
std::string objectNameWithNumber(std::string_view name, int64_t number);   // "bg", 3 -> "bg.3"

// ---- nodes (errors are reported with the stop flag)
ObjectNode* createRoot(std::string_view name, bool isGroup, int64_t order);  // a parentless node
ObjectNode* findObject(ObjectNode* root, std::string_view path, int mode);   // null when absent
ObjectNode* createObject(ObjectNode* root, std::string_view path, bool isGroup, int64_t order);
                                                                 // null after 900020, 100230 or 100010
void setObjectOrder(ObjectNode* node, int64_t order);            // moves it among its siblings
void detachObject(ObjectNode* node);                             // out of the parent; stays allocated
// Gives a the name of b and b the name of a; each stays in its parent, re-indexed under its new
// name (keys keep each node's group bit), so both are found by their new paths.
void exchangeObjectNames(ObjectNode* a, ObjectNode* b);
void deleteSubtree(ObjectNode* node);                            // frees the node, its descendants and payloads
ObjectNode* childAt(ObjectNode* node, int k);                    // k-th child in list order, 1-based
uint32_t objectKey(std::string_view name, bool isGroup);

}  // namespace core
