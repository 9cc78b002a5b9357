// The save loader against damaged and hostile save images: every prefix of a valid file, each
// field pushed past its bound (and kept just inside it), wrong kinds, magic and version, sizes
// that do not fit, and the merge of prepared blocks into a file whose records are damaged. Each
// gives its error or message and leaves the target as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/objectTree.h"
#include "gfx/cgBuffer.h"
#include "gfx/layers.h"
#include "persist/saveLocal.h"
#include "persist/saveTestSupport.h"
#include "platform/platformTestSupport.h"
#include "script/variables.h"
#include "support/testSupport.h"

namespace {

using savetest::Bytes;

// Variable numbers for the fixture. UNDEFINED is never declared, so loads into it must fail.
constexpr int INTS = 1000, REAL = 1001, TEXTS = 1002, INT_ONE = 1003, GRID = 1004, UNDEFINED = 1500;

// An engine with a few variables and a 2 × 2 CG object "W0/dst".
struct LoadFixture {
    // Holds the engine for the test; the fixture's trees, variables and error state live in it.
    testsupport::EngineScope scope;
    LoadFixture() {
        EXPECT_EQ(core::createTrees(scope->trees), 0);
        EXPECT_EQ(script::allocateVariableTable(2000), 0);
        // The values declared below are exactly what untouched() checks: INTS is three 5s, REAL is
        // 1.5, TEXTS is two "old", INT_ONE is 9, GRID is six 4s, and dst is 2 × 2.
        const int64_t three[] = {3}, two[] = {2}, grid[] = {2, 3};
        EXPECT_EQ(script::declareVariable(INTS, script::VAR_INT, 1, three, 5, 0, nullptr, 0), 0);
        EXPECT_EQ(script::declareVariable(REAL, script::VAR_REAL, 0, nullptr, 0, 1.5, nullptr, 0), 0);
        EXPECT_EQ(script::declareVariable(TEXTS, script::VAR_STRING, 1, two, 0, 0, "old", 3), 0);
        EXPECT_EQ(script::declareVariable(INT_ONE, script::VAR_INT, 0, nullptr, 9, 0, nullptr, 0), 0);
        EXPECT_EQ(script::declareVariable(GRID, script::VAR_INT, 2, grid, 4, 0, nullptr, 0), 0);
        EXPECT_NE(gfx::createLayer("W0/dst", 1, 2, 2), nullptr);
    }
    // Everything the loads may touch, as it was made.
    bool untouched() const {
        // Returns false at the first value that differs, so any store a load makes is detected.
        for (int i = 0; i < 3; i++)
            if (script::userVariable(INTS)->intElements[i] != 5) return false;
        for (int i = 0; i < 6; i++)
            if (script::userVariable(GRID)->intElements[i] != 4) return false;
        // The CG object must still exist at "W0/dst" and keep its 2 × 2 size.
        const gfx::CgObject* cg = gfx::cgPayload(core::findObject(scope->trees.roots[core::CG_TREE], "W0/dst", core::FIND_LEAF));
        return script::userVariable(REAL)->realElements[0] == 1.5 && script::userVariable(INT_ONE)->intElements[0] == 9 &&
               std::string(script::getString(TEXTS, 0)) == "old" && std::string(script::getString(TEXTS, 1)) == "old" &&
               cg && cg->width == 2 && cg->height == 2;
    }
};

struct Outcome {
    // loadBlock's return value: -1 when refused, 0 when stored, and 1 when a group yields.
    int rc = 0;
    int error = 0;                          // the number reported, 0 for none
    std::string printed;                    // message boxes and error lines
};

Outcome load(LoadFixture& f, const Bytes& image, int block, const persist::LoadTarget& target) {
    // The error number and stop flag are cleared first, so a number left by an earlier load in the
    // same fixture is not read as this load's.
    f.scope->errors.lastReportNumber = 0;
    f.scope->host.stopRequested = 0;
    // stderr is captured for the call, so message boxes and error lines can be searched as text.
    platformtest::StderrCapture capture;
    Outcome o;
    // "save\\x.sd" is the name the messages show, and the 4097-byte text case looks for it.
    o.rc = persist::loadBlock(image.data(), image.size(), block, target, "save\\x.sd");
    o.error = f.scope->errors.lastReportNumber;
    o.printed = capture.text;
    return o;
}

// A target that loads a whole variable, checked against its declared dimensions.
persist::LoadTarget wholeVar(int number) {
    persist::LoadTarget t;
    t.varNo = number;
    t.whole = true;
    return t;
}
// A target that loads one element; whole stays false, so the record must carry no dimensions.
persist::LoadTarget elementOf(int number, int64_t element) {
    persist::LoadTarget t;
    t.varNo = number;
    t.element = element;
    return t;
}
// A target that replaces the CG object "W0/dst"; no variable number is set.
persist::LoadTarget cgDst() {
    persist::LoadTarget t;
    t.cg = true;
    t.cgPath = "W0/dst";
    return t;
}

// A one-dimensional record of three ints, 1 to 3, matching the shape of INTS.
Bytes ints3() { return savetest::rawInts({3}, {1, 2, 3}); }
// Stores a packed block as block 1 of an otherwise empty save file.
Bytes file1(const Bytes& block) { return savetest::saveImage({{1, block}}); }
// count pixels of 4 bytes each, all set to one fill byte.
Bytes pixels(size_t count) { return Bytes(count * 4, 0x5A); }

// Field offsets in a one-record file.
constexpr size_t REC = 4112, HDR = REC + 4;

// b is taken by value, so cutting bytes off its end leaves the caller's image intact.
Bytes cut(Bytes b, size_t bytesOff) {
    b.resize(b.size() - bytesOff);
    return b;
}
// Overwrites one u32 field of a copy, for pushing a single field past its bound.
Bytes with(Bytes b, size_t at, uint32_t v) {
    savetest::setU32(b, at, v);
    return b;
}
Bytes withByte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

}  // namespace

TEST(SaveLoad, EveryPrefixOfAValidFileIsRefusedAndChangesNothing) {
    // One file per record kind: Snappy ints, Snappy texts, a zlib CG and a group of two members.
    const Bytes files[] = {
        file1(savetest::snappyBlock(INTS, ints3())),
        file1(savetest::snappyBlock(TEXTS, savetest::rawStrings({2}, {"ab", "cd"}))),
        file1(savetest::zlibBlock(savetest::cgRaw(3, 2, pixels(6)))),
        file1(savetest::groupBlock({savetest::snappyBlock(INTS, ints3()), savetest::snappyBlock(GRID, savetest::rawInts({2, 3}, {1, 2, 3, 4, 5, 6}))})),
    };
    // targets[k] goes with files[k]; the group takes an empty target because its members name
    // their own variables.
    const persist::LoadTarget targets[] = {wholeVar(INTS), wholeVar(TEXTS), cgDst(), persist::LoadTarget()};
    for (size_t k = 0; k < std::size(files); k++) {
        LoadFixture f;
        const Bytes& full = files[k];
        // Every length from 0 to size − 1 is tried, so each possible cut point of the file is
        // refused.
        for (size_t n = 0; n < full.size(); n++) {
            const Outcome o = load(f, Bytes(full.begin(), full.begin() + n), 1, targets[k]);
            ASSERT_EQ(o.rc, -1) << "file " << k << " cut at " << n;
            ASSERT_TRUE(o.error != 0 || !o.printed.empty()) << "file " << k << " cut at " << n;
            ASSERT_TRUE(f.untouched()) << "file " << k << " cut at " << n;
        }
        // the whole file loads (the last case of the table, as a control)
        const Outcome o = load(f, full, 1, targets[k]);
        EXPECT_GE(o.rc, 0) << k << " " << o.printed;
        EXPECT_EQ(o.rc, k == 3 ? 1 : 0) << k;   // a group yields
        EXPECT_FALSE(f.untouched()) << k;       // and it did store
    }
}

TEST(SaveLoad, DamagedFilesGiveTheirErrorAndChangeNothing) {
    const Bytes good = file1(savetest::snappyBlock(INTS, ints3()));
    const Bytes cgGood = file1(savetest::zlibBlock(savetest::cgRaw(2, 2, pixels(4))));
    // raw packs raw variable data as a Snappy block for varNo, INTS by default; cg packs raw CG
    // data as a zlib block.
    auto raw = [](const Bytes& r, uint16_t varNo = INTS) { return file1(savetest::snappyBlock(varNo, r)); };
    auto cg = [](const Bytes& r) { return file1(savetest::zlibBlock(r)); };
    const Bytes ints(24, 1);
    // Builds an int record by hand: the fields 1, 1 and 3 (one dimension of size 3), then the
    // value-size field v, then `bytes` zero bytes of values. With 8-byte ints, three elements need
    // 24 bytes, so the 16 and 32 cases are refused.
    auto intsWithSize = [&](uint32_t v, size_t bytes) {
        Bytes r;
        savetest::u32(r, 1), savetest::u32(r, 1), savetest::u32(r, 3), savetest::u32(r, v);
        r.resize(r.size() + bytes, 0);
        return r;
    };
    const struct Case {
        const char* what;
        Bytes image;
        int block;
        persist::LoadTarget target;
        int error;                              // expected number; 0: a message box with `message`
        const char* message;
    } cases[] = {
        {"empty", {}, 1, wholeVar(INTS), 108030, nullptr},
        {"wrong magic", withByte(good, 0, 'X'), 1, wholeVar(INTS), 108030, nullptr},
        {"magic only", Bytes(good.begin(), good.begin() + 7), 1, wholeVar(INTS), 108040, nullptr},
        {"version 481", with(good, 4, 481), 1, wholeVar(INTS), 108040, nullptr},
        {"table cut short", Bytes(good.begin(), good.begin() + 100), 1, wholeVar(INTS), 900000, nullptr},
        {"block not present", good, 2, wholeVar(INTS), 102110, nullptr},
        {"offset past the end", with(good, 16, uint32_t(good.size())), 1, wholeVar(INTS), 900000, nullptr},
        {"offset 0xFFFFFFFF", with(good, 16, 0xFFFFFFFFu), 1, wholeVar(INTS), 900000, nullptr},
        {"offset into the table", with(good, 16, 20), 1, wholeVar(INTS), 900000, nullptr},
        {"record of another block", with(good, REC, 2), 1, wholeVar(INTS), 900000, nullptr},
        {"payload past the end", with(good, HDR + 4, uint32_t(good.size())), 1, wholeVar(INTS), 900000, nullptr},
        {"huge payload", with(good, HDR + 4, 0xFFFFFFF0u), 1, wholeVar(INTS), 900000, nullptr},
        {"kind 3", withByte(good, HDR, 3), 1, wholeVar(INTS), 900000, nullptr},
        {"kind 255", withByte(good, HDR, 255), 1, wholeVar(INTS), 900000, nullptr},
        {"second byte 0", withByte(good, HDR + 1, 0), 1, wholeVar(INTS), 900000, nullptr},
        {"raw size not the stream's", with(good, HDR + 8, 0x7FFFFFFF), 1, wholeVar(INTS), 0, "Snp Uncompress Error."},
        {"not a Snappy stream", withByte(withByte(good, HDR + 12, 0xFF), HDR + 13, 0xFF), 1, wholeVar(INTS), 0, "Snp Uncompress Error."},
        {"type 0", raw(savetest::rawInts({3}, {1, 2, 3}, 0)), 1, wholeVar(INTS), 900000, nullptr},
        {"type 4", raw(savetest::rawInts({3}, {1, 2, 3}, 4)), 1, wholeVar(INTS), 900000, nullptr},
        {"type real into int", raw(savetest::rawInts({3}, {1, 2, 3}, 2)), 1, wholeVar(INTS), 102120, nullptr},
        {"undefined target", good, 1, wholeVar(UNDEFINED), 101140, nullptr},
        {"9 dimensions", raw(savetest::rawInts({1, 1, 1, 1, 1, 1, 1, 1, 3}, {1, 2, 3})), 1, wholeVar(INTS), 900000, nullptr},
        {"dimension count -1", raw(with(ints3(), 4, 0xFFFFFFFFu)), 1, wholeVar(INTS), 900000, nullptr},
        {"2 dimensions for 1", raw(savetest::rawInts({3, 1}, {1, 2, 3})), 1, wholeVar(INTS), 108080, nullptr},
        {"size 4 for 3", raw(savetest::rawInts({4}, {1, 2, 3, 4})), 1, wholeVar(INTS), 108090, nullptr},
        {"size 2 for 3", raw(savetest::rawInts({2}, {1, 2})), 1, wholeVar(INTS), 108090, nullptr},
        {"dimensions into an element", good, 1, elementOf(INT_ONE, 0), 108080, nullptr},
        {"values cut short", raw(cut(ints3(), 1)), 1, wholeVar(INTS), 900000, nullptr},
        {"value size 40000001", raw(intsWithSize(40000001, 0)), 1, wholeVar(INTS), 108070, nullptr},
        {"value size 40000000", raw(intsWithSize(40000000, 0)), 1, wholeVar(INTS), 900000, nullptr},
        {"value size 16 for 3 elements", raw(intsWithSize(16, 16)), 1, wholeVar(INTS), 900000, nullptr},
        {"value size 32 for 3 elements", raw(intsWithSize(32, 32)), 1, wholeVar(INTS), 900000, nullptr},
        {"element value size 4", raw(with(savetest::rawInts({}, {7}), 8, 4)), 1, elementOf(INT_ONE, 0), 900000, nullptr},
        {"text length past the values", raw(with(savetest::rawStrings({2}, {"ab", "cd"}), 16, 200), TEXTS), 1, wholeVar(TEXTS), 900000, nullptr},
        {"texts leave bytes over", raw(with(savetest::rawStrings({2}, {"ab", "cd"}), 16, 1), TEXTS), 1, wholeVar(TEXTS), 900000, nullptr},
        {"text of 4097 bytes", raw(savetest::rawStrings({2}, {"a", std::string(4097, 'x')}), TEXTS), 1, wholeVar(TEXTS), 0, "save\\x.sd"},
        {"CG block into a variable", cgGood, 1, wholeVar(INTS), 108050, nullptr},
        {"variable block into a CG", good, 1, cgDst(), 108100, nullptr},
        {"CG descriptor 1679", cg(savetest::cgRaw(2, 2, pixels(4), 1679)), 1, cgDst(), 108110, nullptr},
        {"CG width 0", cg(savetest::cgRaw(0, 2, {})), 1, cgDst(), 108110, nullptr},
        {"CG height 0", cg(savetest::cgRaw(2, 0, {})), 1, cgDst(), 108110, nullptr},
        {"CG width -1", cg(savetest::cgRaw(-1, 2, {}, 1680, 0)), 1, cgDst(), 108110, nullptr},
        {"CG width 8193", cg(savetest::cgRaw(8193, 1, pixels(8193))), 1, cgDst(), 108110, nullptr},
        {"CG height 8193", cg(savetest::cgRaw(1, 8193, pixels(8193))), 1, cgDst(), 108110, nullptr},
        {"CG pixel field one short", cg(savetest::cgRaw(2, 2, pixels(4), 1680, 15)), 1, cgDst(), 108110, nullptr},
        {"CG pixels missing", cg(savetest::cgRaw(2, 2, pixels(3), 1680, 16)), 1, cgDst(), 108110, nullptr},
        {"CG not a zlib stream", withByte(withByte(cgGood, HDR + 12, 0), HDR + 13, 0), 1, cgDst(), 0, "Uncompress Error."},
        {"CG raw size past its stream", with(cgGood, HDR + 8, 0x7FFFFFFF), 1, cgDst(), 0, "Uncompress Error."},
        {"group member of an undefined number",
         file1(savetest::groupBlock({savetest::snappyBlock(UNDEFINED, ints3())})), 1, {}, 900000, nullptr},
        {"group member of a system number", file1(savetest::groupBlock({savetest::snappyBlock(5, ints3())})), 1, {}, 900000, nullptr},
        {"group member larger than the group buffer",
         file1(savetest::groupBlock({savetest::snappyBlock(INTS, ints3())}, 12 + 35)), 1, {}, 900000, nullptr},
        {"group member of kind 1", file1(savetest::groupBlock({withByte(savetest::snappyBlock(INTS, ints3()), 0, 1)})), 1, {}, 900000, nullptr},
        {"group member past the group",
         file1(savetest::groupBlock({with(savetest::snappyBlock(INTS, ints3()), 4, 1000)})), 1, {}, 900000, nullptr},
        {"group member header cut", file1(savetest::groupBlock({Bytes(8, 0)})), 1, {}, 900000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFixture f;
        // A fresh fixture per case, so untouched() sees only this load.
        const Outcome o = load(f, c.image, c.block, c.target);
        EXPECT_EQ(o.rc, -1);
        // A case with an error number is checked by that number; otherwise its message must appear
        // on stderr.
        if (c.error) EXPECT_EQ(o.error, c.error) << o.printed;
        else EXPECT_NE(o.printed.find(c.message), std::string::npos) << o.printed;
        EXPECT_TRUE(f.untouched());
    }
}

TEST(SaveLoad, BoundsJustInsideLoad) {
    const struct Case {
        const char* what;
        Bytes image;
        persist::LoadTarget target;
    } cases[] = {
        {"CG 1 x 1", file1(savetest::zlibBlock(savetest::cgRaw(1, 1, pixels(1)))), cgDst()},
        {"CG 8192 x 1", file1(savetest::zlibBlock(savetest::cgRaw(8192, 1, pixels(8192)))), cgDst()},
        {"CG 1 x 8192", file1(savetest::zlibBlock(savetest::cgRaw(1, 8192, pixels(8192)))), cgDst()},
        {"element value size 8", file1(savetest::snappyBlock(INT_ONE, with(savetest::rawInts({}, {7}), 8, 8))), elementOf(INT_ONE, 0)},
        {"element into an array element", file1(savetest::snappyBlock(INTS, savetest::rawInts({}, {7}))), elementOf(INTS, 2)},
        {"text of 4096 bytes", file1(savetest::snappyBlock(TEXTS, savetest::rawStrings({2}, {"a", std::string(4096, 'x')}))), wholeVar(TEXTS)},
        {"block 1024 as a variable is the archive", Bytes(), {}},
    };
    for (const Case& c : cases) {
        // The entry without an image is skipped; block 1024 is loaded in SlotArchiveSizesMustFit.
        if (c.image.empty()) continue;
        SCOPED_TRACE(c.what);
        LoadFixture f;
        const Outcome o = load(f, c.image, 1, c.target);
        EXPECT_EQ(o.rc, 0) << o.printed;
        // A load just inside its bounds must store without reporting any number.
        EXPECT_EQ(o.error, 0);
    }
    LoadFixture f;
    // An element record must land only in its element: [2] becomes 7 and [1] keeps 5.
    ASSERT_EQ(load(f, file1(savetest::snappyBlock(INTS, savetest::rawInts({}, {7}))), 1, elementOf(INTS, 2)).rc, 0);
    EXPECT_EQ(script::userVariable(INTS)->intElements[2], 7);
    EXPECT_EQ(script::userVariable(INTS)->intElements[1], 5);
    // A 1 × 8192 image replaces the 2 × 2 object and gives it the new size.
    ASSERT_EQ(load(f, file1(savetest::zlibBlock(savetest::cgRaw(1, 8192, pixels(8192)))), 1, cgDst()).rc, 0);
    const gfx::CgObject* cg = gfx::cgPayload(core::findObject(f.scope->trees.roots[core::CG_TREE], "W0/dst", core::FIND_LEAF));
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->width, 1);
    EXPECT_EQ(cg->height, 8192);
    // cgAllocationBytes gives bytes, so dividing by 4 gives the word count.
    EXPECT_GE(cg->basePixels.wordCount, gfx::cgAllocationBytes(1, 8192) / 4);   // the spare row and pixel
}

namespace {

// The archive block of slots 0..499: entries of (used, packed bytes).
Bytes archiveBlock(const std::vector<std::pair<uint32_t, Bytes>>& entries, int64_t rawField = -1) {
    // Each slot gets a used size, a packed length and the packed bytes. raw sums used + 8 over all
    // slots, so one slot of 100 with the rest empty gives 100 + 8 × 500 = 4100. rawField overrides
    // that total.
    Bytes payload;
    uint32_t raw = 0;
    for (int k = 0; k < persist::ARCHIVED_SLOTS; k++) {
        const uint32_t used = k < int(entries.size()) ? entries[k].first : 0;
        const Bytes data = k < int(entries.size()) ? entries[k].second : Bytes();
        savetest::u32(payload, used);
        savetest::u32(payload, uint32_t(data.size()));
        payload.insert(payload.end(), data.begin(), data.end());
        raw += used + 8;
    }
    // A 12-byte header carrying the payload length and the raw total.
    Bytes b = savetest::blockHeader(0, 0, uint32_t(payload.size()), rawField >= 0 ? uint32_t(rawField) : raw);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
Bytes packed(const Bytes& data) {
    // Drops the 12-byte block header of a zlib block and keeps only its stream.
    Bytes z = savetest::zlibBlock(data);
    return Bytes(z.begin() + 12, z.end());
}

}  // namespace

TEST(SaveLoad, SlotArchiveSizesMustFit) {
    const Bytes slot0(100, 7);
    const struct Case {
        const char* what;
        Bytes block;
        bool ok;
    } cases[] = {
        {"good", archiveBlock({{100, packed(slot0)}}), true},
        {"raw total off by one", archiveBlock({{100, packed(slot0)}}, 100 + 8 * 500 + 1), false},
        {"used size not the stream's", archiveBlock({{99, packed(slot0)}}), false},
        {"used size beyond what the stream can hold", archiveBlock({{0x7FFFFFFF, packed(slot0)}}), false},
        {"packed bytes for an empty slot", archiveBlock({{0, packed(slot0)}}), false},
        {"entries cut", cut(archiveBlock({}), 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFixture f;
        persist::SaveState& s = persist::saveState();
        // Slot 3 holds data before each load. The good archive lists it as empty, so it must
        // become empty; a refused archive must leave it at 10.
        s.slots[3].bytes.assign(10, 1);
        s.slots[3].usedSize = 10;
        Bytes block = c.block;
        // For "entries cut", the header's payload length at offset 4 is set to the shortened
        // payload, so only the missing entries are wrong.
        if (!c.ok && std::string(c.what) == "entries cut") savetest::setU32(block, 4, uint32_t(block.size() - 12));
        // The archive is stored and loaded as block 1024 with no target.
        const Outcome o = load(f, savetest::saveImage({{1024, block}}), 1024, {});
        if (c.ok) {
            EXPECT_EQ(o.rc, 0) << o.printed;
            EXPECT_EQ(s.slots[0].usedSize, 100u);
            EXPECT_EQ(s.slots[3].usedSize, 0u);       // empty when archived: empty again
        } else {
            EXPECT_EQ(o.rc, -1);
            EXPECT_NE(o.printed.find("Load Error."), std::string::npos) << o.printed;
            EXPECT_EQ(s.slots[3].usedSize, 10u);      // nothing changed
            EXPECT_EQ(s.slots[0].usedSize, 0u);
        }
    }
}

TEST(SaveLoad, MergeRefusesDamagedRecordsAndBadBlockNumbers) {
    const Bytes member = savetest::snappyBlock(INTS, ints3());
    const struct Case {
        const char* what;
        uint32_t recordBlock;                   // the old record's block number
        int error;                              // 0: merged; -1: the block number message
    } cases[] = {
        {"block 1", 1, 0},
        {"block 1024", 1024, 0},
        {"block 0", 0, -1},
        {"block 1025", 1025, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFixture f;
        persist::SaveState& s = persist::saveState();
        s.prepared[2].assign(member.begin(), member.end());
        // the old file names block 2 in its table, so the records are walked
        Bytes old = savetest::saveImage({{c.recordBlock, member}, {2, member}});
        persist::ByteBuffer out;
        platformtest::StderrCapture capture;
        // mergeFileImage builds the new file image in out from the old image and the prepared
        // blocks.
        const int rc = persist::mergeFileImage(s, old.data(), old.size(), out);
        if (c.error == 0) {
            EXPECT_EQ(rc, 0);
            // The old record is kept and block 2 is replaced in place, so there are still two
            // records.
            EXPECT_EQ(savetest::walkRecords(Bytes(out.begin(), out.end())).size(), 2u);
        } else {
            EXPECT_EQ(rc, -1);
            // The refusal names the bad block number as "DNO = n".
            EXPECT_NE(capture.text.find("DNO = " + std::to_string(c.recordBlock)), std::string::npos) << capture.text;
        }
    }
    // a record whose length runs past the end, and a few bytes after the last record
    LoadFixture f;
    persist::SaveState& s = persist::saveState();
    s.prepared[1].assign(member.begin(), member.end());
    const Bytes old = savetest::saveImage({{1, member}});
    persist::ByteBuffer out;
    // One byte short, so the last record runs past the end.
    EXPECT_EQ(persist::mergeFileImage(s, old.data(), old.size() - 1, out), -1);
    Bytes tail = old;
    tail.resize(tail.size() + 5, 0);
    // Five bytes left after the last record are refused.
    EXPECT_EQ(persist::mergeFileImage(s, tail.data(), tail.size(), out), -1);
    // The untrimmed image still merges, so the two refusals above came from the damage alone.
    EXPECT_EQ(persist::mergeFileImage(s, old.data(), old.size(), out), 0);
    const Bytes wrongMagic = withByte(old, 1, 'x');
    // The number is cleared so that 108030 must come from this call.
    f.scope->errors.lastReportNumber = 0;
    EXPECT_EQ(persist::mergeFileImage(s, wrongMagic.data(), wrongMagic.size(), out), -1);
    EXPECT_EQ(f.scope->errors.lastReportNumber, 108030);
    const Bytes wrongVersion = with(old, 4, 479);
    // Version 479 is refused with 108040, the same number a load gives for 481.
    EXPECT_EQ(persist::mergeFileImage(s, wrongVersion.data(), wrongVersion.size(), out), -1);
    EXPECT_EQ(f.scope->errors.lastReportNumber, 108040);
}

TEST(SaveFile, OnlyTheRelativeSaveFolderIsMadeAndOnlyItsLastLevel) {
    const struct Case {
        const char* what;
        std::string folder;                     // saveFolder (engine form) below the game folder or absolute
        bool absolute;
        bool written;
    } cases[] = {
        {"mode 0 folder made", "save\\", false, true},
        {"relative folder of two levels: only the last level is made", "a\\b\\", false, false},
        {"absolute folder not made, though its parent exists", "absave\\", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFixture f;
        std::string folder = c.folder;
        if (c.absolute) {
            // The absolute folder is built under the test directory and turned into engine form
            // with backslashes.
            folder = f.scope.dir.path + "/" + c.folder;
            for (char& ch : folder)
                if (ch == '/') ch = '\\';
        }
        f.scope->config.saveFolder = folder;
        std::string enginePath, osPath;
        // saveFilePath lowercases the name and adds ".sd". enginePath keeps the folder in engine
        // form, while osPath is used to write.
        ASSERT_EQ(persist::saveFilePath("Slot", enginePath, osPath), 0);
        EXPECT_EQ(enginePath, folder + "slot.sd");
        const persist::ByteBuffer image(5000, 7);
        f.scope->errors.lastReportNumber = 0;
        platformtest::StderrCapture capture;
        // A 5000-byte image is written through the full path, including the folder creation under
        // test.
        const int rc = persist::writeSaveFile(osPath, enginePath, image);
        EXPECT_EQ(rc, c.written ? 0 : -1);
        EXPECT_EQ(f.scope->errors.lastReportNumber, c.written ? 0 : 102140);
        // A refused write leaves no file, so readFile returns nothing.
        EXPECT_EQ(testsupport::readFile(osPath).size(), c.written ? 5000u : 0u);
        // The parent directory exists only when the write succeeded: "a" is missing so "b" is not
        // made, and the absolute folder is never made.
        EXPECT_EQ(platform::pathKind(osPath.substr(0, osPath.rfind('/'))) == platform::PathKind::DIRECTORY, c.written);
    }
}
