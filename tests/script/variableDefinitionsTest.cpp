// The variable definition file ztbin\ztv.zbn: definitions at start-up and when a script loads,
// resets by storage class, and damaged files (every prefix, byte flips, too many dimensions,
// numbers outside the table) that must give a clear error and never a crash.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "script/variableTestSupport.h"

namespace {

using namespace vtest;
using testsupport::Bytes;

// One definition as definitionFile writes it: dims holds each dimension size, and the type decides
// which of intValue, realValue or textCode becomes the value.
struct Entry {
    uint8_t scope = 1, storageClass = 1;
    uint16_t script = 0, number = 1000;
    uint8_t type = script::VAR_INT;
    std::vector<uint32_t> dims;
    int64_t intValue = 0;
    double realValue = 0;
    std::string textCode;
};

std::string definitionFile(const std::vector<Entry>& entries, int count = -1) {
    Bytes o;
    // An 8-byte marker comes first, then the entry count; a count given explicitly can claim more
    // entries than follow.
    o.raw("ZTV-TEST").u16(static_cast<uint32_t>(count < 0 ? int(entries.size()) : count));
    for (const Entry& e : entries) {
        // Each entry holds scope, storage class, script, number, type and dimension count, then
        // one u32 per dimension. Next come eight value bytes for an integer or real (the real as
        // its bit pattern), or a u16 length followed by the text code.
        o.u8(e.scope).u8(e.storageClass).u16(e.script).u16(e.number).u8(e.type).u8(static_cast<uint32_t>(e.dims.size()));
        for (uint32_t d : e.dims) o.u32(d);
        if (e.type == script::VAR_INT) o.u64(static_cast<uint64_t>(e.intValue));
        else if (e.type == script::VAR_REAL) o.u64(std::bit_cast<uint64_t>(e.realValue));
        else o.u16(static_cast<uint32_t>(e.textCode.size())).raw(e.textCode);
    }
    return o.b;
}

// Scopes 1 and 3 are defined at start-up; scope 2 entries wait for their script, which is script 0
// for 1003 and script 5 for 1004.
const std::vector<Entry> SAMPLE = {
    {1, 1, 0, 1000, script::VAR_INT, {3}, 7},
    {3, 2, 0, 1001, script::VAR_REAL, {2, 2}, 0, 1.5},
    {1, 3, 0, 1002, script::VAR_STRING, {}, 0, 0, M("hi") + M("!") + op('+')},
    {2, 1, 0, 1003, script::VAR_INT, {}, 4},     // script 0's own variable
    {2, 1, 5, 1004, script::VAR_INT, {}, 5},     // another script's
};

struct DefinitionsTest : ::testing::Test {
    Program p;
    void SetUp() override { ASSERT_EQ(p.load({let(H(1000), 0, B(1))}), 0); }
    // Each call serves the bytes as the definition file and loads them afresh, so one test can try
    // many files.
    int load(const std::string& bytes) {
        serve(script::VARIABLE_FILE, bytes);
        p.s.at(0);
        return script::loadVariableDefinitions();
    }
};

TEST_F(DefinitionsTest, StartUpDefinesScopesOneAndThree) {
    ASSERT_EQ(load(definitionFile(SAMPLE)), 0);
    EXPECT_EQ(p.var(1000).elementCount, 3u);
    EXPECT_EQ(p.intAt(1000, 2), 7);
    EXPECT_EQ(p.var(1001).storageClass, 2);
    EXPECT_EQ(p.var(1001).dimCount, 2);
    EXPECT_DOUBLE_EQ(p.realAt(1001, 3), 1.5);
    EXPECT_EQ(p.textAt(1002, 0), "hi!");
    EXPECT_EQ(p.var(1003).varType, script::VAR_UNDEFINED);
    // Defining script 0 gives 1003 its value 4, while script 5's 1004 stays undefined.
    ASSERT_EQ(script::defineVariables(0), 0);
    EXPECT_EQ(p.intAt(1003, 0), 4);
    EXPECT_EQ(p.var(1004).varType, script::VAR_UNDEFINED);
}

TEST_F(DefinitionsTest, LoadingAScriptDefinesItsVariables) {
    serve(script::VARIABLE_FILE, definitionFile({{2, 1, 1, 1010, script::VAR_INT, {2}, 9}}));
    ASSERT_EQ(script::loadVariableDefinitions(), 0);
    // a second script in the list, loaded through the loader
    p.s.scope->scripts.scriptCount = 2;
    p.s.scope->scripts.scripts.resize(2);
    p.s.scope->scripts.scriptSourceNames.resize(2);
    // Script 1's file is written so ensureScriptLoaded can read it; its scope-2 entry 1010 is
    // defined only then.
    p.s.scope.dir.write(scriptName(1), testsupport::scriptFile({let(H(1000), 0, B(1))}, ScriptScope::KEY));
    EXPECT_EQ(p.var(1010).varType, script::VAR_UNDEFINED);
    ASSERT_EQ(script::ensureScriptLoaded(1), 1);
    EXPECT_EQ(p.intAt(1010, 1), 9);
}

TEST_F(DefinitionsTest, ResetAppliesTheSelectedClassesAgain) {
    ASSERT_EQ(load(definitionFile(SAMPLE)), 0);
    ASSERT_EQ(script::setInt(1000, 0, 99), 0);
    ASSERT_EQ(script::setString(1002, 0, "changed", 7), 0);
    ASSERT_EQ(script::setReal(1001, 0, 8.0), 0);
    // Indexed first by type (integer, real, text), then by storage class minus 1.
    bool selected[3][4] = {};
    selected[0][1] = true;                  // integers of class 2: none
    selected[1][1] = true;                  // reals of class 2: only in scope 3, never reset
    selected[2][2] = true;                  // texts of class 3
    // Only the class-3 text comes back. 1000 keeps 99 because class-1 integers are not selected
    // yet, and 1001 is in scope 3.
    ASSERT_EQ(script::resetVariables(selected), 0);
    EXPECT_EQ(p.intAt(1000, 0), 99);
    EXPECT_DOUBLE_EQ(p.realAt(1001, 0), 8.0);
    EXPECT_EQ(p.textAt(1002, 0), "hi!");
    selected[0][0] = true;
    ASSERT_EQ(script::resetVariables(selected), 0);
    // Selecting class-1 integers restores the defined 7.
    EXPECT_EQ(p.intAt(1000, 0), 7);
}

TEST_F(DefinitionsTest, TooManyDimensionsAndNumbersOutsideTheTable) {
    // Nine dimensions, a number past the table and a system number all report 900070; dimensions
    // whose product is too large report 101100, as a declaration does.
    Entry nine{1, 1, 0, 1000, script::VAR_INT, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 0};
    EXPECT_EQ(load(definitionFile({nine})), -1);
    EXPECT_EQ(p.reported(), 900070);
    Entry beyond{1, 1, 0, 2001, script::VAR_INT, {}, 0};   // the table has 2001 records
    EXPECT_EQ(load(definitionFile({SAMPLE[0], beyond})), -1);
    EXPECT_EQ(p.reported(), 900070);
    Entry system{1, 1, 0, 15, script::VAR_INT, {}, 0};
    EXPECT_EQ(load(definitionFile({system})), -1);
    EXPECT_EQ(p.reported(), 900070);
    Entry huge{1, 1, 0, 1000, script::VAR_INT, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 0};
    EXPECT_EQ(load(definitionFile({huge})), -1);
    EXPECT_EQ(p.reported(), 101100);
}

TEST_F(DefinitionsTest, EveryPrefixAndByteFlipGivesAClearResult) {
    const std::string good = definitionFile(SAMPLE);
    // Every cut-short file, from empty up to one byte short, must fail with a report.
    for (size_t n = 0; n < good.size(); n++) {
        EXPECT_EQ(load(good.substr(0, n)), -1) << "prefix " << n;
        EXPECT_NE(p.reported(), 0) << "prefix " << n;
    }
    // Flips start after the 8-byte marker; a flipped file may load, but if it does not, it must
    // report.
    for (size_t i = 8; i < good.size(); i++) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0xFF);
        int rc = load(bad);
        EXPECT_TRUE(rc == 0 || p.reported() != 0) << "flip at " << i;
    }
    // a count larger than the entries
    EXPECT_EQ(load(definitionFile(SAMPLE, 6)), -1);
    EXPECT_EQ(p.reported(), 104010);
}

}  // namespace
