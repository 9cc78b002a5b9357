// Object path resolution: prefixes, absolute names, "." and "..", group marks, spaces and
// two-byte characters whose trail byte looks like a syntax character.
#include <gtest/gtest.h>

#include <string>

#include "script/scriptTestSupport.h"

namespace {

struct PathCase {
    std::string_view name;
    std::string_view prefix;
    int result;
    std::string_view path;
};

TEST(ResolveObjectPath, Table) {
    testsupport::EngineScope scope;
    const PathCase cases[] = {
        {"bg", "W0", 0, "W0/bg"},
        {"bg/", "W0", 1, "W0/bg"},
        {":/bg", "W0", 0, "bg"},
        {":W1/bg", "W0", 0, "W1/bg"},
        {"a/./b", "W0", 0, "W0/a/b"},
        {"a/../b", "W0", 0, "W0/b"},
        {"/bg", "W0", 0, "W0/bg"},
        {"bg", "", 0, "bg"},
        {"a/b/", "", 1, "a/b"},
        {"../x", "W0", 0, "x"},                 // ".." removes the prefix segment
        {"../../x", "W0", 0, "x"},              // nothing left to remove: dropped
        {":../x", "W0", 0, "x"},
        {"a/..", "W0", 0, "W0/a/.."},           // at the very end it is a name
        {"a/.", "W0", 0, "W0/a/."},
        {"a/./", "W0", 1, "W0/a"},
        {"a/../", "W0", 1, "W0"},
        {"a//b", "W0", 0, "W0/a//b"},          // runs of "/" are copied
        {"a.1", "W0", 0, "W0/a.1"},
        {"x:y", "W0", 0, "W0/x:y"},
        {"", "W0", 0, "W0/"},
        {":", "W0", 0, ""},                     // empty working path: the empty path
        {":/", "W0", 0, ""},
        {":./", "W0", 0, ""},
        {"../", "W0", 0, ""},
        // two-byte characters whose trail byte is "/" or "." stay inside the name
        {"\x83/", "W0", 0, "W0/\x83/"},
        {"a/\x83/", "W0", 0, "W0/a/\x83/"},
        {"a/\x83/b/", "W0", 1, "W0/a/\x83/b"},
        {"\x83.", "W0", 0, "W0/\x83."},
        {"a/\x83./x", "", 0, "a/\x83./x"},
        {"a/\x83", "W0", 0, "W0/a/\x83"},       // a lone lead byte at the end
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        int rc = core::resolveObjectPath(out, c.name, c.prefix, false);
        EXPECT_EQ(rc, c.result) << "name " << c.name << " prefix " << c.prefix;
        EXPECT_EQ(out, c.path) << "name " << c.name << " prefix " << c.prefix;
    }
    EXPECT_EQ(scope->host.stopRequested, 0);
}

TEST(ResolveObjectPath, Spaces) {
    testsupport::EngineScope scope;
    scripttest::loadTreeMessages(scope);
    std::string out;
    // a simple name is not checked for spaces
    EXPECT_EQ(core::resolveObjectPath(out, "a b", "W0", false), 0);
    EXPECT_EQ(out, "W0/a b");
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
    // with path syntax a space is refused unless allowed; the report names the working path
    EXPECT_EQ(core::resolveObjectPath(out, "g/a b", "W0", false), -1);
    EXPECT_EQ(scope->errors.lastReportNumber, 100242);
    EXPECT_NE(scope->errors.lastReportText.find("100242 [W0/g/a b]"), std::string::npos);
    EXPECT_EQ(scope->host.stopRequested, 1);
    EXPECT_EQ(core::resolveObjectPath(out, "g/a b", "W0", true), 0);
    EXPECT_EQ(out, "W0/g/a b");
    EXPECT_EQ(core::resolveObjectPath(out, "my g/a/", "", true), 1);
    EXPECT_EQ(out, "my g/a");
}

TEST(ResolveObjectPath, OutMayBeTheName) {
    testsupport::EngineScope scope;
    std::string text = "bg";
    EXPECT_EQ(core::resolveObjectPath(text, text, "W0", false), 0);
    EXPECT_EQ(text, "W0/bg");
    text = "a/../b/";
    EXPECT_EQ(core::resolveObjectPath(text, text, "W0", false), 1);
    EXPECT_EQ(text, "W0/b");
}

TEST(ResolveObjectPath, LongPathsHaveNoFixedLimit) {
    testsupport::EngineScope scope;
    std::string name;
    for (int i = 0; i < 500; i++) name += "seg" + std::to_string(i) + "/";
    name += "leaf";
    std::string out;
    ASSERT_EQ(core::resolveObjectPath(out, name, "W0", false), 0);
    EXPECT_EQ(out, "W0/" + name);
}

TEST(ObjectNameWithNumber, AppendsTheNumber) {
    EXPECT_EQ(core::objectNameWithNumber("bg", 3), "bg.3");
    EXPECT_EQ(core::objectNameWithNumber("bg", -12), "bg.-12");
    EXPECT_EQ(core::objectNameWithNumber("", 0), ".0");
}

}  // namespace
