// Object trees: lookup of leaves and groups, creation errors, sibling order, index growth past
// its first size, detaching, deletion with payload release, and the start-up trees.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "script/scriptTestSupport.h"

namespace {

using core::ObjectNode;

// Counts release calls that saw a non-null payload. Each TreeTest constructor resets it to 0, so a
// test counts only its own releases.
int releasedPayloads = 0;
void countRelease(ObjectNode* node) {
    if (node->payload) releasedPayloads++;
}

// Owns one unnamed root group per test, and the destructor deletes the whole subtree. create hands
// the path straight to createObject, so no prefix or "." / ".." handling is applied.
struct TreeTest : ::testing::Test {
    testsupport::EngineScope scope;
    ObjectNode* root = nullptr;
    TreeTest() {
        releasedPayloads = 0;
        root = core::createRoot("", true, 0);
    }
    ~TreeTest() override { core::deleteSubtree(root); }
    ObjectNode* create(std::string_view path, bool group, int64_t order = 0) {
        return core::createObject(root, path, group, order);
    }
    std::vector<std::string> childNames(ObjectNode* parent) {
        std::vector<std::string> names;
        // Walks the sibling list from firstChild, which gives the children in their stored order.
        for (ObjectNode* c = parent->firstChild; c; c = c->nextSibling) names.push_back(c->name);
        return names;
    }
    // The child list and the index agree with each other and with the counts.
    void expectConsistent(ObjectNode* parent) {
        int count = 0;
        ObjectNode* prev = nullptr;
        for (ObjectNode* c = parent->firstChild; c; c = c->nextSibling) {
            ASSERT_EQ(c->parent, parent);
            ASSERT_EQ(c->prevSibling, prev);
            if (prev) {
                // Siblings are kept in non-decreasing order; equal orders may sit next to each
                // other.
                ASSERT_LE(prev->order, c->order);
            }
            prev = c;
            count++;
        }
        ASSERT_EQ(parent->lastChild, prev);
        ASSERT_EQ(parent->childCount, count);
        // The index holds exactly one key per child.
        ASSERT_EQ(parent->indexCount, count);
        for (int i = 1; i < parent->indexCount; i++) ASSERT_LE(parent->index->keys[i - 1], parent->index->keys[i]);
        uint32_t start = 0;
        // Keys are grouped into 256 buckets by their top 8 bits. bucketStart[b] must equal the sum
        // of the counts of all lower buckets; for example, counts 2, 0, 3 give starts 0, 2, 2.
        for (int b = 0; b < 256; b++) {
            ASSERT_EQ(parent->index->bucketStart[b], start) << "bucket " << b;
            for (uint32_t i = start; i < start + parent->index->bucketCount[b]; i++) ASSERT_EQ(parent->index->keys[i] >> 24, uint32_t(b));
            start += parent->index->bucketCount[b];
        }
        // Together the buckets cover exactly indexCount keys, with none left over.
        ASSERT_EQ(start, static_cast<uint32_t>(parent->indexCount));
    }
};

TEST_F(TreeTest, KeysCarryTheGroupBitAndTheNameHash) {
    // A key is the 31-bit masked murmurHash2 of the name, and a group also sets GROUP_KEY_BIT. So
    // a leaf and a group with the same name never share a key.
    uint32_t leaf = core::objectKey("bg", false);
    uint32_t group = core::objectKey("bg", true);
    EXPECT_EQ(leaf & core::GROUP_KEY_BIT, 0u);
    EXPECT_EQ(group, leaf | core::GROUP_KEY_BIT);
    EXPECT_EQ(leaf, fs::murmurHash2("bg", 2) & 0x7FFFFFFFu);
}

TEST_F(TreeTest, GroupAndLeafWithTheSameNameAreDistinct) {
    // A group and a leaf named "x" coexist. FIND_ANY returns the group because, with order 1
    // against 2, it comes first in the child list.
    ObjectNode* g = create("x", true, 1);
    ObjectNode* l = create("x", false, 2);
    ASSERT_TRUE(g && l);
    EXPECT_NE(g, l);
    std::string path;
    EXPECT_EQ(core::resolveObjectPath(path, "x/", "", false), 1);
    EXPECT_EQ(core::findObject(root, path, core::FIND_GROUP), g);
    EXPECT_EQ(core::resolveObjectPath(path, "x", "", false), 0);
    EXPECT_EQ(core::findObject(root, path, core::FIND_LEAF), l);
    EXPECT_EQ(core::findObject(root, "x", core::FIND_ANY), g);  // first in the list
    // The middle segment of "x/y" goes to the group. The leaf of the same name can never hold
    // children.
    ObjectNode* inner = create("x/y", false);
    EXPECT_EQ(inner->parent, g);
    EXPECT_EQ(core::findObject(root, "x/y", core::FIND_LEAF), inner);
    EXPECT_EQ(core::findObject(root, "x/y", core::FIND_GROUP), nullptr);
    EXPECT_EQ(core::findObject(root, "x/z", core::FIND_LEAF), nullptr);
    // Both an empty path and a null root yield nullptr rather than a report.
    EXPECT_EQ(core::findObject(root, "", core::FIND_ANY), nullptr);
    EXPECT_EQ(core::findObject(nullptr, "x", core::FIND_ANY), nullptr);
    expectConsistent(root);
}

TEST_F(TreeTest, NamesWithTwoByteCharactersAreSegments) {
    ObjectNode* g = create("\x83/", true);     // the trail byte is "/", not a separator
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "\x83/");
    // After the lead byte 0x83, the first "/" is its trail byte and the second "/" is the
    // separator. The path therefore splits into group "\x83/" and leaf "\x82\xa0".
    ObjectNode* l = create("\x83//\x82\xa0", false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->parent, g);
    EXPECT_EQ(l->name, "\x82\xa0");
    EXPECT_EQ(core::findObject(root, "\x83//\x82\xa0", core::FIND_LEAF), l);
}

TEST_F(TreeTest, CreationUnderAMissingGroupReports100230WithTheSegment) {
    scripttest::loadTreeMessages(scope);
    ASSERT_NE(create("W0", true), nullptr);
    // The segment "a" is missing, so creation stops there and nothing is created. The report names
    // the missing segment.
    EXPECT_EQ(create("W0/a/b", false), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 100230);
    EXPECT_NE(scope->errors.lastReportText.find("100230 [a]"), std::string::npos);
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(core::findObject(root, "W0/a", core::FIND_ANY), nullptr);  // never created on the way
    // a leaf does not serve as a group
    scope->host.stopRequested = 0;
    ASSERT_NE(create("W0/leaf", false), nullptr);
    // "leaf" exists, but a leaf does not serve as a group on the way to "b", so this gives the
    // same report.
    EXPECT_EQ(create("W0/leaf/b", false), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 100230);
}

TEST_F(TreeTest, CreationWithoutAPathReports900020) {
    EXPECT_EQ(create("", false), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 900020);
    EXPECT_EQ(scope->host.stopRequested, 1);
    // A default string_view is treated the same as an empty path.
    EXPECT_EQ(core::createObject(root, std::string_view(), false, 0), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 900020);
    // the resolved empty path behaves the same
    std::string path;
    ASSERT_EQ(core::resolveObjectPath(path, ":/", "W0", false), 0);
    EXPECT_EQ(core::findObject(root, path, core::FIND_ANY), nullptr);
    // Cleared here so the 900020 checked next can only come from this create.
    scope->errors.lastReportNumber = 0;
    EXPECT_EQ(create(path, false), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 900020);
}

TEST_F(TreeTest, EqualOrdersKeepCreationOrderAndReorderMoves) {
    ObjectNode* p = create("p", true);
    ObjectNode* a = create("p/a", false, 1);
    ObjectNode* b = create("p/b", false, 5);
    ObjectNode* c = create("p/c", false, 5);
    // With orders 1, 5, 5, 5, a new node goes after the existing ones of equal order.
    ObjectNode* n = create("p/new", false, 5);
    ASSERT_TRUE(a && b && c && n);
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"a", "b", "c", "new"}));
    core::setObjectOrder(n, 0);
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"new", "a", "b", "c"}));
    // childAt counts from 1, so 0 and 5 fall outside the four children.
    EXPECT_EQ(core::childAt(p, 1), n);
    EXPECT_EQ(core::childAt(p, 4), c);
    EXPECT_EQ(core::childAt(p, 0), nullptr);
    EXPECT_EQ(core::childAt(p, 5), nullptr);
    core::setObjectOrder(a, 5);            // to the end of the equal run
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"new", "b", "c", "a"}));
    // Orders are 64-bit. This value is below the 32-bit range and sorts b first.
    core::setObjectOrder(b, -9000000000LL);
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"b", "new", "c", "a"}));
    ObjectNode* mid = create("p/mid", false, 3);
    // Order 3 falls between new (0) and c (5), and the index still finds mid.
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"b", "new", "mid", "c", "a"}));
    EXPECT_EQ(core::findObject(root, "p/mid", core::FIND_LEAF), mid);
    expectConsistent(p);
    // The root has no parent, so setObjectOrder leaves it unchanged.
    core::setObjectOrder(root, 7);         // no parent: left alone
    EXPECT_EQ(root->order, 0);
}

TEST_F(TreeTest, DetachKeepsTheSubtreeAllocated) {
    ObjectNode* g = create("g", true);
    ObjectNode* l = create("g/l", false);
    create("h", false);
    // Unlinks g from root's list and index. g keeps its own children and can serve as a root for
    // lookups.
    core::detachObject(g);
    EXPECT_EQ(g->parent, nullptr);
    EXPECT_EQ(g->nextSibling, nullptr);
    EXPECT_EQ(core::findObject(root, "g/l", core::FIND_LEAF), nullptr);
    EXPECT_EQ(core::findObject(g, "l", core::FIND_LEAF), l);
    expectConsistent(root);
    EXPECT_EQ(root->childCount, 1);
    core::detachObject(g);                 // twice is harmless
    // The fixture's destructor no longer reaches a detached subtree, so it is freed here.
    core::deleteSubtree(g);
}

// Creates `count` leaves under one group in shuffled order (orders id % orderKinds), finds every
// one, detaches them in another order and checks the index stays right all the way.
void manyChildren(TreeTest& t, int count, int orderKinds) {
    ObjectNode* p = t.create("many", true);
    std::vector<int> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) ids[static_cast<size_t>(i)] = i;
    // The fixed seed makes both shuffles, and so the insertion and detach orders, repeat on every
    // run.
    std::mt19937 rng(12345);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<ObjectNode*> nodes(static_cast<size_t>(count));
    for (int id : ids) {
        nodes[static_cast<size_t>(id)] = t.create("many/obj" + std::to_string(id), false, id % orderKinds);
        ASSERT_NE(nodes[static_cast<size_t>(id)], nullptr);
    }
    t.expectConsistent(p);
    // The key store has grown to hold at least every child.
    EXPECT_GE(p->index->keys.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        ASSERT_EQ(core::findObject(t.root, "many/obj" + std::to_string(i), core::FIND_LEAF), nodes[static_cast<size_t>(i)]) << i;
    std::shuffle(ids.begin(), ids.end(), rng);
    for (size_t k = 0; k < ids.size(); k++) {
        int id = ids[k];
        core::detachObject(nodes[static_cast<size_t>(id)]);
        // Every 997th detach checks that the detached name is gone. In the first half it also
        // checks a node from the far end of the shuffled order: index size-1-k is above k, so that
        // node is still attached.
        if (k % 997 == 0) {
            ASSERT_EQ(core::findObject(t.root, "many/obj" + std::to_string(id), core::FIND_LEAF), nullptr);
            int other = ids[ids.size() - 1 - k];
            if (k < ids.size() / 2) {
                ASSERT_EQ(core::findObject(t.root, "many/obj" + std::to_string(other), core::FIND_LEAF),
                          nodes[static_cast<size_t>(other)]);
            }
        }
        // Each detached leaf is freed on its own, because deleting the root no longer reaches it.
        core::deleteSubtree(nodes[static_cast<size_t>(id)]);
    }
    t.expectConsistent(p);
    EXPECT_EQ(p->childCount, 0);
    EXPECT_EQ(p->firstChild, nullptr);
}

// Seven order values give long runs of equal orders among 5000 siblings.
TEST_F(TreeTest, FiveThousandChildrenGrowTheIndex) { manyChildren(*this, 5000, 7); }
// More than 65535 entries: bucket positions need more than 16 bits.
TEST_F(TreeTest, SeventyThousandChildrenStayFindable) { manyChildren(*this, 70000, 1); }

TEST_F(TreeTest, DeleteReleasesEveryPayloadOnce) {
    int marker = 0;
    ObjectNode* g = create("g", true);
    // A path ending in "/" is made a group after the slash is dropped. Together with g and
    // g/sub/x, six nodes carry a payload.
    for (const char* path : {"g/a", "g/b", "g/sub/", "g/c"}) {
        std::string p = path;
        bool group = p.back() == '/';
        if (group) p.pop_back();
        ObjectNode* n = create(p, group);
        n->payload = &marker;
        n->release = countRelease;
    }
    ObjectNode* deep = create("g/sub/x", false);
    deep->payload = &marker;
    deep->release = countRelease;
    create("g/sub/nopayload", false);        // no release routine
    g->payload = &marker;
    g->release = countRelease;
    ObjectNode* keep = create("keep", false);
    core::deleteSubtree(g);
    EXPECT_EQ(releasedPayloads, 6);
    EXPECT_EQ(core::findObject(root, "g", core::FIND_GROUP), nullptr);
    EXPECT_EQ(core::findObject(root, "keep", core::FIND_LEAF), keep);
    expectConsistent(root);
}

// Release routine that looks up its siblings while the parent is being deleted.
ObjectNode* lookupParent = nullptr;
// Counts every call, payload or not. Whichever node is being released, looking up "a" under the
// parent must give nullptr, so no release routine can reach a freed sibling through the parent.
void lookupWhileReleasing(ObjectNode* node) {
    releasedPayloads++;
    if (lookupParent) {
        EXPECT_EQ(core::findObject(lookupParent, "a", core::FIND_LEAF), nullptr);
    }
}

TEST_F(TreeTest, ReleaseRoutinesNeverMeetFreedSiblings) {
    ObjectNode* g = create("g", true);
    for (const char* name : {"g/a", "g/b", "g/c"}) create(name, false)->release = lookupWhileReleasing;
    lookupParent = g;
    core::deleteSubtree(g);
    lookupParent = nullptr;
    // These leaves have no payload, yet each release routine still ran exactly once.
    EXPECT_EQ(releasedPayloads, 3);
}

void* deleteChain(void* chain) {
    core::deleteSubtree(static_cast<ObjectNode*>(chain));
    return nullptr;
}

TEST_F(TreeTest, DeepNestingIsDeletedWithoutDeepRecursion) {
    // 20000 nested groups, deleted on a thread with a 128 KiB stack: recursion would overflow it.
    constexpr int DEPTH = 20000;
    ObjectNode* top = core::createRoot("top", true, 0);
    ObjectNode* current = top;
    for (int i = 0; i < DEPTH; i++) {
        current = core::createObject(current, "g", true, 0);
        ASSERT_NE(current, nullptr);
        // The payload points at the node itself only so that countRelease counts it.
        current->payload = current;
        current->release = countRelease;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, deleteChain, top), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // The chain root comes from createRoot with no release routine, so it adds nothing to the
    // 20000.
    EXPECT_EQ(releasedPayloads, DEPTH);
}

TEST(Trees, StartUpTreesAndPrefixes) {
    testsupport::EngineScope scope;
    core::TreeState& t = scope->trees;
    // Each tree's root is an unnamed group with a single child group named by its prefix, carrying
    // the order listed below.
    ASSERT_EQ(core::createTrees(t), 0);
    const char* prefixes[] = {"W0", "", "S0", "M0"};
    const int64_t orders[] = {1, 100, 1, 0};
    for (int k = 0; k < core::TREE_COUNT; k++) {
        ObjectNode* r = t.roots[k];
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->parent, nullptr);
        EXPECT_TRUE(r->isGroup);
        EXPECT_EQ(r->name, "");
        EXPECT_EQ(t.prefixes[k], prefixes[k]);
        ObjectNode* first = r->firstChild;
        ASSERT_NE(first, nullptr) << k;
        EXPECT_EQ(r->childCount, 1);
        EXPECT_TRUE(first->isGroup);
        EXPECT_EQ(first->name, prefixes[k]);
        // findObject gives nullptr for an empty path, and TASK_TREE is skipped from this lookup.
        if (k != core::TASK_TREE) {
            EXPECT_EQ(core::findObject(r, prefixes[k], core::FIND_GROUP), first);
        }
        EXPECT_EQ(first->order, orders[k]);
        EXPECT_EQ(first->payload, nullptr);
    }
    // The task tree also holds a protected leaf /SYSTEM with order 100.
    ObjectNode* system = core::findObject(t.roots[core::TASK_TREE], "/SYSTEM", core::FIND_LEAF);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isProtected);
    EXPECT_EQ(system->order, 100);
    std::string path;
    ASSERT_EQ(core::resolveObjectPath(path, "bg", t.prefixes[core::CG_TREE], false), 0);
    EXPECT_NE(core::createObject(t.roots[core::CG_TREE], path, false, 0), nullptr);
    // created again: the old trees are freed first (sanitizer builds see leaks)
    ASSERT_EQ(core::createTrees(t), 0);
    // bg was in the old CG tree, so it is absent from the newly built one.
    EXPECT_EQ(core::findObject(t.roots[core::CG_TREE], "W0/bg", core::FIND_LEAF), nullptr);
    core::destroyTrees(t);
    // destroyTrees frees each root and sets its pointer to nullptr.
    for (ObjectNode* r : t.roots) EXPECT_EQ(r, nullptr);
}

// Exchanged names: each node stays in its parent and is found by its new name (leaf lookups go
// through the index, which must follow the new keys); a group keeps its group bit.
TEST_F(TreeTest, ExchangedNamesAreFoundInTheirParents) {
    struct Case {
        const char* a;
        bool aGroup;
        const char* b;
        bool bGroup;
    };
    const Case cases[] = {
        {"p/x", false, "p/y", false},       // siblings
        {"p/x", false, "q/z", false},       // different parents
        {"p/x", false, "p/g", true},        // a leaf and a group
        {"p/x", false, "p/x", false},       // the same node: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " <-> " + c.b);
        // Each case starts from a fresh root, so a swap from an earlier case cannot affect a later
        // one.
        core::deleteSubtree(root);
        root = core::createRoot("", true, 0);
        create("p", true);
        create("q", true);
        // Forty siblings fill p's index, so a key left unchanged by the exchange would misdirect
        // lookups.
        for (int k = 0; k < 40; k++) create("p/n" + std::to_string(k), false);
        ObjectNode* a = create(c.a, c.aGroup);
        // In the last case b is found rather than created, so a and b are the same node.
        ObjectNode* b = core::findObject(root, c.b, c.bGroup ? core::FIND_GROUP : core::FIND_LEAF);
        if (!b) b = create(c.b, c.bGroup);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const std::string aName = a->name, bName = b->name;
        ObjectNode* aParent = a->parent;
        ObjectNode* bParent = b->parent;
        core::exchangeObjectNames(a, b);
        EXPECT_EQ(a->name, bName);
        EXPECT_EQ(b->name, aName);
        EXPECT_EQ(a->parent, aParent);
        EXPECT_EQ(b->parent, bParent);
        // Each key is recomputed from the new name and keeps the node's own group flag.
        EXPECT_EQ(a->key, core::objectKey(bName, c.aGroup));
        EXPECT_EQ(b->key, core::objectKey(aName, c.bGroup));
        // The first two characters, "p/" or "q/", name the parent; each node is looked up there
        // under its new name.
        const std::string aPath = std::string(c.a).substr(0, 2) + bName, bPath = std::string(c.b).substr(0, 2) + aName;
        EXPECT_EQ(core::findObject(root, aPath, c.aGroup ? core::FIND_GROUP : core::FIND_LEAF), a);
        EXPECT_EQ(core::findObject(root, bPath, c.bGroup ? core::FIND_GROUP : core::FIND_LEAF), b);
        for (int k = 0; k < 40; k++) EXPECT_NE(core::findObject(root, "p/n" + std::to_string(k), core::FIND_LEAF), nullptr);
        expectConsistent(aParent);
        expectConsistent(bParent);
    }
}

}  // namespace
