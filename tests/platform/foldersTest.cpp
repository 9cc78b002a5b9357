// User folders: $HOME and the XDG variables (relative values ignored), the documents folder from
// user-dirs.dirs, and the environment.
#include <pwd.h>
#include <unistd.h>

#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

using platformtest::ScopedEnv;

// HOME points at a new temporary folder and both XDG variables are unset for each test. homeEnv is
// declared after home so that home.path already exists when homeEnv is built, because members are
// initialised in declaration order.
class FoldersTest : public platformtest::SysCallsFixture {
protected:
    testsupport::TempDir home;
    ScopedEnv homeEnv{"HOME", home.path.c_str()};
    ScopedEnv dataEnv{"XDG_DATA_HOME", nullptr};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(FoldersTest, DefaultsBelowHome) {
    EXPECT_EQ(platform::homeFolder(), home.path);
    EXPECT_EQ(platform::appDataFolder(), home.path + "/.local/share");
    EXPECT_EQ(platform::configFolder(), home.path + "/.config");
    EXPECT_EQ(platform::documentsFolder(), home.path + "/Documents");
}

// An absolute XDG value is used with its trailing slash removed. A relative value is ignored, and
// the default under HOME applies.
TEST_F(FoldersTest, XdgVariablesWhenAbsolute) {
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ(platform::appDataFolder(), "/srv/data");
        EXPECT_EQ(platform::configFolder(), "/srv/config");
    }
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(platform::appDataFolder(), home.path + "/.local/share");
}

// A HOME that is not absolute falls back to the password entry of the current user. Trailing
// slashes are removed there too, but a root "/" keeps its single slash (size > 1). A HOME ending
// in "//" loses both slashes.
TEST_F(FoldersTest, HomeFallsBackToThePasswordDatabase) {
    ScopedEnv unset("HOME", "not/absolute/");
    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    std::string expected = entry->pw_dir;
    while (expected.size() > 1 && expected.back() == '/') expected.pop_back();
    EXPECT_EQ(platform::homeFolder(), expected);
    ScopedEnv slash("HOME", (home.path + "//").c_str());
    EXPECT_EQ(platform::homeFolder(), home.path);
}

// $HOME is expanded only as a whole word, so $HOMEWORK is not. The last matching line wins,
// escaped quotes become quotes, and comments and leading spaces are skipped. An unterminated,
// unquoted, relative or garbled value falls back to ~/Documents.
TEST_F(FoldersTest, DocumentsFromUserDirs) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home.path + "/Dokumente"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "/data/docs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home.path},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home.path + "/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", home.path + "/b"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", home.path + "/Documents"},
        {"XDG_DOCUMENTS_DIR=relative\n", home.path + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"docs\"\n", home.path + "/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", home.path + "/Documents"},
        {"garbage\x01\xFF\n", home.path + "/Documents"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file before the folder is asked for again.
        home.write(".config/user-dirs.dirs", std::string_view(c.text));
        EXPECT_EQ(platform::documentsFolder(), c.expected) << c.text;
    }
}

// An unset variable and a null name both give an empty string.
TEST_F(FoldersTest, EnvironmentValues) {
    ScopedEnv set("ZETHRA_TEST_VALUE", "v a l");
    ScopedEnv unset("ZETHRA_TEST_UNSET", nullptr);
    EXPECT_EQ(platform::environmentValue("ZETHRA_TEST_VALUE"), "v a l");
    EXPECT_EQ(platform::environmentValue("ZETHRA_TEST_UNSET"), "");
    EXPECT_EQ(platform::environmentValue(nullptr), "");
}

}  // namespace
