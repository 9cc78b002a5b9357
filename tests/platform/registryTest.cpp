// The registry store: round trips of awkward bytes, case-insensitive names, deletion, garbage
// lines, a store that cannot be read, and every prefix of a valid store.
#include <errno.h>

#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace {

// Each test gets a fresh temporary directory as XDG_CONFIG_HOME, so the store lives at
// config/zethra/registry and no test sees another's data; the base fixture's TearDown restores the
// real system calls.
class RegistryTest : public platformtest::SysCallsFixture {
protected:
    testsupport::TempDir config;
    // Declared after config because it reads config.path while being built; members are destroyed
    // in reverse order, so the variable is restored before the directory goes away.
    platformtest::ScopedEnv env{"XDG_CONFIG_HOME", config.path.c_str()};
    std::string storePath() const { return config.file("zethra/registry"); }
};

TEST_F(RegistryTest, RoundTripsAwkwardBytes) {
    // Each case holds bytes a line-based text store could take for structure: brackets, equals
    // signs, CR and LF, comment-like starts, embedded NULs (built with explicit lengths), trailing
    // backslashes, an empty name, an empty value and bytes that are not UTF-8. Each must come back
    // byte for byte.
    struct Case {
        std::string key, name, value;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Game", "Path", "C:\\Games\\Game\\"},
        {"key]with[brackets", "name=with=equals", "value=with]brackets["},
        {"lines\nin\r\nkey", "name\nline", "value\nline\r\n"},
        {"#comment-like", ";also", "#not a comment"},
        {std::string("nul\0key", 7), std::string("nul\0name", 8), std::string("a\0b", 3)},
        {"trailing\\", "back\\", "slash\\"},
        {"k", "", "the default value"},
        {"k", "empty", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA", "\x93\xFA\x96\x7B"},
    };
    // All writes run before any read, so every read sees the store holding all nine values. Key
    // "k" gets two names, which checks that writing one name keeps the other.
    for (const Case& c : cases) ASSERT_EQ(platform::registryWrite(c.key, c.name, c.value), 0) << c.key;
    for (const Case& c : cases) {
        // out starts non-empty, so the empty-value case proves that a read assigns the result
        // rather than leaving out untouched.
        std::string out = "unchanged";
        ASSERT_EQ(platform::registryRead(c.key, c.name, out), 0) << c.key << " / " << c.name;
        EXPECT_EQ(out, c.value) << c.key << " / " << c.name;
    }
    // The store path follows XDG_CONFIG_HOME, as set by the fixture.
    EXPECT_EQ(platform::registryPath(), storePath());
    std::vector<std::string> names;
    ASSERT_EQ(platform::listDirectory(config.file("zethra"), names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"registry"});   // no temporary file left
}

// Keys and names are compared without regard to case. The second write replaces the first value
// rather than adding a sibling, so the read gets "20".
TEST_F(RegistryTest, NamesIgnoreCaseAndDeletionWorks) {
    std::string out;
    EXPECT_EQ(platform::registryRead("Key", "Name", out), -ENOENT);   // no store yet
    ASSERT_EQ(platform::registryWrite("Software\\Maker", "Volume", "10"), 0);
    ASSERT_EQ(platform::registryWrite("SOFTWARE\\maker", "VOLUME", "20"), 0);   // the same value
    ASSERT_EQ(platform::registryWrite("Software\\Maker", "Other", "x"), 0);
    ASSERT_EQ(platform::registryRead("software\\MAKER", "volume", out), 0);
    EXPECT_EQ(out, "20");
    EXPECT_EQ(platform::registryDelete("Software\\Maker", "volume"), 0);
    EXPECT_EQ(platform::registryRead("Software\\Maker", "Volume", out), -ENOENT);
    // Deleting a name that is already gone and deleting under a key that never existed both give
    // -ENOENT.
    EXPECT_EQ(platform::registryDelete("Software\\Maker", "Volume"), -ENOENT);
    EXPECT_EQ(platform::registryDelete("No\\Such", "Volume"), -ENOENT);
    ASSERT_EQ(platform::registryRead("Software\\Maker", "Other", out), 0);
    // Deleting a key removes every name under it, here "Other", and the key's spelling may differ
    // in case.
    EXPECT_EQ(platform::registryDeleteKey("software\\maker"), 0);
    EXPECT_EQ(platform::registryRead("Software\\Maker", "Other", out), -ENOENT);
    EXPECT_EQ(platform::registryDeleteKey("Software\\Maker"), -ENOENT);
}

TEST_F(RegistryTest, GarbageLinesAreIgnored) {
    // The store mixes LF and CRLF endings, lines before any header, lines without '=', a header
    // without ']', a header with trailing text, a comment line and the same [Good] section three
    // times.
    config.write("zethra/registry",
                 "orphan=before any key\n"
                 "[Good]\r\n"
                 "a=1\r\n"
                 "no equals sign here\n"
                 "[broken header\n"
                 "b=belongs to no key\n"
                 "[Good]\n"
                 "c=3\n"
                 "\n"
                 "# comment=x\n"
                 "[x] trailing text\n"
                 "d=4\n"
                 "\\\n"
                 "[Good]\n"
                 "a=last one counts\n"
                 "e=\\q\\\n");
    std::string out;
    // "a" appears in the first and third [Good] sections; the later line wins.
    EXPECT_EQ(platform::registryRead("Good", "a", out), 0);
    EXPECT_EQ(out, "last one counts");
    EXPECT_EQ(platform::registryRead("Good", "c", out), 0);
    EXPECT_EQ(out, "3");
    EXPECT_EQ(platform::registryRead("Good", "e", out), 0);
    EXPECT_EQ(out, "q\\");
    // "orphan" precedes any header, "b" follows a malformed header, "d" follows a header with
    // trailing text, and "# comment" is a comment line, so none of them belongs to Good.
    for (const char* missing : {"orphan", "b", "d", "# comment"})
        EXPECT_EQ(platform::registryRead("Good", missing, out), -ENOENT) << missing;
    // A change keeps the good values and drops the garbage.
    ASSERT_EQ(platform::registryWrite("New", "v", "1"), 0);
    // Rewriting the whole store for an unrelated key must carry the parsed [Good] values over.
    EXPECT_EQ(platform::registryRead("Good", "c", out), 0);
    EXPECT_EQ(out, "3");
    std::string text = testsupport::readFile(storePath());
    EXPECT_EQ(text.find("no equals"), std::string::npos) << text;
}

// A directory at the store's path cannot be parsed. The write must fail and leave it as it is, and
// the read reports -EISDIR.
TEST_F(RegistryTest, UnreadableStoreIsNeverOverwritten) {
    config.mkdir("zethra/registry");            // a folder where the file belongs
    EXPECT_LT(platform::registryWrite("k", "v", "x"), 0);
    EXPECT_EQ(platform::pathKind(storePath()), platform::PathKind::DIRECTORY);
    std::string out;
    EXPECT_EQ(platform::registryRead("k", "v", out), -EISDIR);
}

// Every truncation and every single-byte corruption of a valid store must give either success or
// -ENOENT, never another error or a crash.
TEST_F(RegistryTest, EveryPrefixOfAStoreReadsSafely) {
    ASSERT_EQ(platform::registryWrite("Key\\One", "alpha", "first\nvalue"), 0);
    ASSERT_EQ(platform::registryWrite("Key]Two", "be=ta", "second\\value"), 0);
    std::string full = testsupport::readFile(storePath());
    ASSERT_FALSE(full.empty());
    for (size_t cut = 0; cut <= full.size(); cut++) {
        config.write("zethra/registry", full.substr(0, cut));
        std::string out;
        int rc = platform::registryRead("Key]Two", "be=ta", out);
        EXPECT_TRUE(rc == 0 || rc == -ENOENT) << "cut " << cut;
        if (rc == 0) {
            // A cut inside the value line may yield a shorter value, which must then be a prefix
            // of the real one. For example, if out is "seco", it is compared with the first four
            // characters of "second\value".
            EXPECT_EQ(out, std::string("second\\value").substr(0, out.size())) << "cut " << cut;
        }
    }
    for (size_t flip = 0; flip < full.size(); flip++) {
        std::string bad = full;
        // XOR with 0x5A changes every byte to a different one, so each position is corrupted
        // exactly once.
        bad[flip] = static_cast<char>(bad[flip] ^ 0x5A);
        config.write("zethra/registry", bad);
        std::string out;
        int rc = platform::registryRead("Key\\One", "alpha", out);
        EXPECT_TRUE(rc == 0 || rc == -ENOENT) << "flip " << flip;
    }
}

}  // namespace
