// The compiled files byte for byte: headers and records of every file, ztc.zbn against the
// catalogue, the label table's order and hash buckets, the scrambled script sections, and the
// gameId line of zethra.ini.
#include <gtest/gtest.h>

#include <algorithm>

#include "fs/fs.h"
#include "script/catalogue.h"
#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;

// Returns n raw bytes from offset at as a string with any zero bytes kept, so signatures such as
// "ZTC\0" compare exactly.
std::string textAt(const Bytes& b, size_t at, size_t n) { return std::string(b.begin() + at, b.begin() + at + n); }

// Reads a zero-terminated string starting at at and leaves at just past the terminator, so calls
// chain through back-to-back records; b.at throws if no zero byte comes before the end.
std::string cstringAt(const Bytes& b, size_t& at) {
    std::string s;
    while (b.at(at) != 0) s += static_cast<char>(b[at++]);
    at++;
    return s;
}

// Expected command file layout: "ZTC\0" and 121 in the 16-byte header, then per catalogue command
// its name, a definedArgCount byte, and one (name, type, check) triple for each argument id
// 0..definedArgCount-1; then the errno texts in code page 932 and a closing 256-byte table.
TEST(CommandFile, HoldsEveryCatalogueRowPaddedToItsDefinedCount) {
    std::string errors;
    Bytes b = ztcom::buildCommandFile(errors);
    ASSERT_FALSE(b.empty()) << errors;
    EXPECT_EQ(textAt(b, 0, 4), std::string("ZTC\0", 4));
    EXPECT_EQ(u32At(b, 8), 121u);
    size_t at = 16;
    for (int n = 0; n < script::COMMAND_COUNT; n++) {
        const script::CatalogueCommand& cmd = script::COMMAND_CATALOGUE[n];
        EXPECT_EQ(cstringAt(b, at), cmd.name) << n;
        // ASSERT rather than EXPECT because a wrong count would misalign every later read in this
        // loop.
        ASSERT_EQ(b.at(at++), cmd.definedArgCount) << n;
        for (int id = 0; id < cmd.definedArgCount; id++) {
            const script::CatalogueArg* a = script::findArgumentById(cmd, id);
            std::string name = cstringAt(b, at);
            uint8_t type = b.at(at++), check = b.at(at++);
            // An id the catalogue has no argument for is padding: empty name, VALUE_NONE and check
            // 0, so the reader can index arguments by id.
            if (!a) {
                EXPECT_EQ(name, "") << n << "/" << id;
                EXPECT_EQ(type, script::VALUE_NONE) << n << "/" << id;
                EXPECT_EQ(check, 0) << n << "/" << id;
                continue;
            }
            EXPECT_EQ(name, a->name) << n << "/" << id;
            EXPECT_EQ(type, a->valueType) << n << "/" << id;
            // The range-check byte is only written for int-valued arguments; every other type
            // carries 0.
            EXPECT_EQ(check, a->valueType == script::VALUE_INT ? a->rangeCheck : 0) << n << "/" << id;
        }
    }
    for (int k = 0; k < script::ERRNO_TEXT_COUNT; k++) EXPECT_EQ(cstringAt(b, at), cp932(script::ERRNO_TEXTS_UTF8[k])) << k;
    // Exactly 256 bytes must remain after the last errno text, and they must match
    // KEY_VARIABLE_MAP byte for byte.
    ASSERT_EQ(b.size() - at, 256u);
    EXPECT_TRUE(std::equal(b.begin() + static_cast<ptrdiff_t>(at), b.end(), script::KEY_VARIABLE_MAP));
}

// Message records follow the 16-byte header as a u32 message number then zero-terminated text in
// code page 932, and the last record must end exactly at the file's end.
TEST(MessageFile, HoldsEveryCatalogueTextInCodePage932) {
    std::string errors;
    Bytes b = ztcom::buildMessageFile(ztcom::MESSAGES_JAPANESE, errors);
    ASSERT_FALSE(b.empty()) << errors;
    EXPECT_EQ(u32At(b, 8), static_cast<uint32_t>(script::MESSAGE_CATALOGUE_COUNT));
    size_t at = 16;
    for (int k = 0; k < script::MESSAGE_CATALOGUE_COUNT; k++) {
        EXPECT_EQ(u32At(b, at), script::MESSAGE_CATALOGUE[k].number);
        at += 4;
        EXPECT_EQ(cstringAt(b, at), cp932(script::MESSAGE_CATALOGUE[k].textUtf8));
    }
    EXPECT_EQ(at, b.size());
}

TEST(ProjectFiles, HeaderListAndVariableLayouts) {
    ztcom::Settings settings;
    settings.projectValue = 0x12345678;
    // The second script's name holds non-ASCII text, which the list below stores in the game code
    // page rather than UTF-8.
    Compiled c = compileFiles({{"main.zs", "global int a[2, 3] = -5 class 2\nvar real r = 2.5\nvar str s = \"hi\"\nSYSTEM_START:\n  EXIT\n"},
                               {"sub/テキスト.zs", "b:\n  EXIT\n"}},
                              settings);
    ASSERT_EQ(c.rc, 0) << c.errors;
    // The key 0x01020304 given here is not stored itself; only its CRC-32 appears at offset 16,
    // while 555 and 1002 at offsets 4 and 8 do not depend on the input.
    Bytes header = ztcom::buildProjectHeader(c.project, 0x01020304u);
    ASSERT_EQ(header.size(), 20u);
    EXPECT_EQ(u32At(header, 4), 555u);
    EXPECT_EQ(u32At(header, 8), 1002u);
    EXPECT_EQ(u32At(header, 12), 0x12345678u);
    const uint8_t keyBytes[4] = {1, 2, 3, 4};   // the key's bytes, most significant first
    EXPECT_EQ(u32At(header, 16), fs::crc32(keyBytes, 4)) << "the key check";

    // Script list records start at 12: u32 index, u32 name length, the name bytes, 16 bytes not
    // checked here, then the u32 listValue.
    Bytes list = ztcom::buildScriptList(c.project);
    EXPECT_EQ(u32At(list, 8), 2u);
    size_t at = 12;
    for (uint32_t k = 0; k < 2; k++) {
        std::string name = k == 0 ? "main.zs" : gameText("sub/テキスト.zs");
        EXPECT_EQ(u32At(list, at), k);
        ASSERT_EQ(u32At(list, at + 4), name.size());
        EXPECT_EQ(textAt(list, at + 8, name.size()), name);
        // For "main.zs" the step is 8 + 7 + 16 = 31 bytes to reach listValue, then 4 more, so the
        // second record starts at 12 + 35 = 47.
        at += 8 + name.size() + 16;
        EXPECT_EQ(u32At(list, at), c.project.scripts[k].listValue);
        at += 4;
    }
    EXPECT_EQ(at, list.size());
    // listValue is the CRC-32 of the script's source text, here the 10 bytes of "b:\n  EXIT\n".
    EXPECT_EQ(c.project.scripts[1].listValue, fs::crc32("b:\n  EXIT\n", 10));

    // Variable records follow a 10-byte header ending with a u16 count; the three records come in
    // declaration order.
    Bytes vars = ztcom::buildVariableFile(c.project);
    EXPECT_EQ(textAt(vars, 0, 4), std::string("ZTV\0", 4));
    EXPECT_EQ(u16At(vars, 8), 3u);
    // The int array record: its bytes 4-5 read 0x03E8 (1000), the next records read 1001 and 1002
    // there, and the two dimensions 2 and 3 follow as u32 values before the 8-byte initial value.
    Bytes expected = {1, 2, 0, 0, 0xE8, 0x03, 1, 2, 2, 0, 0, 0, 3, 0, 0, 0};
    Bytes minus5 = le(static_cast<uint64_t>(-5), 8);
    expected.insert(expected.end(), minus5.begin(), minus5.end());
    Bytes real = {2, 1, 0, 0, 0xE9, 0x03, 2, 0};
    Bytes bits = F(2.5);
    // Skipping 3 bytes drops F's op header (code byte plus u16 length), leaving the 8 raw bytes of
    // the double 2.5.
    real.insert(real.end(), bits.begin() + 3, bits.end());
    // The 7,0 is a u16 length matching M("hi"): 'M' plus a 2-byte length plus the 4 operand bytes
    // "\"hi\"" make 7.
    Bytes text = {2, 1, 0, 0, 0xEA, 0x03, 3, 0, 7, 0};
    Bytes code = M("hi");
    text.insert(text.end(), code.begin(), code.end());
    Bytes all = cat({expected, real, text});
    EXPECT_EQ(Bytes(vars.begin() + 10, vars.end()), all);
}

TEST(ConfigFile, FieldsSitAtTheirOffsets) {
    ztcom::Settings s;
    s.title = "ゲーム";
    s.width = 1280;
    s.height = 720;
    s.showAtStart = 0;
    const uint8_t image[7] = {6, 1, 0, 0, 0, 0, 0};
    std::copy(image, image + 7, s.imageExtensionOrder);
    s.soundExtensionOrder[0] = 2;
    s.soundExtensionOrder[1] = 0;
    s.threadedFrameLoop = 1;
    s.developmentMode = 1;
    s.sound = 0;
    s.resizable = 1;
    s.borderless = 1;
    s.looseOverrideUnpacked = 1;
    s.looseOverridePackaged = 1;
    Bytes b = ztcom::buildConfigFile(s);
    std::string title = gameText("ゲーム");
    // The file is a fixed 78-byte part plus the title; without codePage set the title is encoded
    // in the default 936.
    ASSERT_EQ(b.size(), 78 + title.size());
    EXPECT_EQ(u32At(b, 72), 936u);             // the game code page
    EXPECT_EQ(textAt(b, 78, title.size()), title);
    // Changing codePage to 932 changes both the recorded value at 72 and how the title bytes are
    // encoded.
    s.codePage = 932;
    Bytes b932 = ztcom::buildConfigFile(s);
    EXPECT_EQ(u32At(b932, 72), 932u);
    EXPECT_EQ(textAt(b932, 78, b932.size() - 78), cp932("ゲーム"));
    EXPECT_EQ(u32At(b, 16), 1280u);
    EXPECT_EQ(u32At(b, 20), 720u);
    EXPECT_EQ(u32At(b, 24), 0u);
    // The seven image-order bytes sit in an 8-byte field at 28, the eighth byte 0; the two
    // sound-order bytes sit in a 4-byte field at 36.
    EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 36), (Bytes{6, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 36, b.begin() + 40), (Bytes{2, 0, 0, 0}));
    // Each switch is a whole u32 holding 0 or 1, eight of them at 40 through 68.
    const uint32_t switches[] = {1, 1, 0, 1, 1, 0, 1, 1};
    for (int k = 0; k < 8; k++) EXPECT_EQ(u32At(b, 40 + 4 * k), switches[k]) << k;
    // The u16 at 76 holds the title's byte length in the encoded code page, not its character
    // count.
    EXPECT_EQ(u16At(b, 76), title.size());
    EXPECT_EQ(textAt(b, 78, title.size()), title);
    // A default Settings writes 800 x 600, 1 at offset 24 and at offset 48, and an empty title of
    // length 0.
    ztcom::Settings defaults;
    Bytes d = ztcom::buildConfigFile(defaults);
    EXPECT_EQ(u32At(d, 16), 800u);
    EXPECT_EQ(u32At(d, 20), 600u);
    EXPECT_EQ(u32At(d, 24), 1u);
    EXPECT_EQ(u32At(d, 48), 1u);
    EXPECT_EQ(u16At(d, 76), 0u);
}

// What the engine's findLabel does: scan from the bucket start of the hash's top byte.
int findLabel(const Bytes& file, const std::string& name) {
    // Bucket 0 is taken to start at record 0 without reading its table entry; the test below also
    // checks that entry is 0.
    uint32_t hash = fs::murmurHash2(name.data(), name.size());
    uint32_t count = u32At(file, 8);
    uint32_t start = (hash >> 24) == 0 ? 0 : u32At(file, 12 + 4 * (hash >> 24));
    // Records begin at 1036: the 12-byte header plus 256 four-byte bucket starts.
    size_t at = 1036;
    for (uint32_t k = 0; k < count; k++) {
        uint32_t n = file.at(at);
        std::string label = textAt(file, at + 1, n);
        uint32_t h = u32At(file, at + 1 + n);
        // Records before the bucket start are still walked, since each has its own length, but
        // they cannot match.
        if (k >= start && h == hash && label == name) return static_cast<int>(k);
        // A record is 13 + n bytes: a length byte, n name bytes, a u32 hash and 8 more bytes.
        at += 13 + n;
    }
    return -1;
}

// 601 labels spread over many top-byte buckets, so empty buckets, shared buckets and a missing
// name are all exercised.
TEST(LabelFile, SortedByHashWithBucketStartsThatFindEveryLabel) {
    std::string src = "SYSTEM_START:\n  EXIT\n";
    std::vector<std::string> names{"SYSTEM_START"};
    for (int k = 0; k < 600; k++) {
        names.push_back("label" + std::to_string(k));
        src += names.back() + ":\n  EXIT\n";
    }
    Compiled c = compile(src);
    ASSERT_EQ(c.rc, 0) << c.errors;
    Bytes b = ztcom::buildLabelFile(c.project);
    EXPECT_EQ(textAt(b, 0, 4), "ZTLB");
    ASSERT_EQ(u32At(b, 8), 601u);
    // Records in hash order; each bucket starts at the first label whose top byte is at least its own.
    std::vector<uint32_t> hashes;
    size_t at = 1036;
    for (int k = 0; k < 601; k++) {
        uint32_t n = b.at(at);
        hashes.push_back(u32At(b, at + 1 + n));
        EXPECT_EQ(hashes.back(), fs::murmurHash2(b.data() + at + 1, n));
        at += 13 + n;
    }
    EXPECT_EQ(at, b.size());
    EXPECT_TRUE(std::is_sorted(hashes.begin(), hashes.end()));
    for (uint32_t bucket = 0; bucket < 256; bucket++) {
        uint32_t start = u32At(b, 12 + 4 * bucket);
        // lower_bound on bucket << 24 gives the first record whose hash top byte is at least
        // bucket, e.g. 0 for bucket 0 and 601 for a bucket above every hash.
        auto first = std::lower_bound(hashes.begin(), hashes.end(), bucket << 24);
        EXPECT_EQ(start, static_cast<uint32_t>(first - hashes.begin())) << bucket;
    }
    EXPECT_EQ(u32At(b, 12), 0u);
    for (const std::string& name : names) EXPECT_GE(findLabel(b, name), 0) << name;
    EXPECT_EQ(findLabel(b, "missing"), -1);
}

TEST(LabelFile, RecordLayout) {
    // Label x sits inside one loop and one if, which the depth bytes at 12 and 13 of its record
    // must show.
    Compiled c = compile("SYSTEM_START:\n  loop\n    if 1\nx:\n      EXIT\n    endif\n  endloop\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    Bytes b = ztcom::buildLabelFile(c.project);
    int k = findLabel(b, "x");
    ASSERT_GE(k, 0);
    size_t at = 1036;
    // Each record's first byte is its name length n, so adding 13 + n steps over one whole record.
    for (int j = 0; j < k; j++) at += 13 + b.at(at);
    // With the one-byte name "x", the hash takes bytes 2-5 and the fields below follow from byte
    // 6.
    EXPECT_EQ(b.at(at), 1);
    EXPECT_EQ(b.at(at + 1), 'x');
    EXPECT_EQ(u32At(b, at + 6), 2u);       // target instruction
    EXPECT_EQ(u16At(b, at + 10), 0u);      // script
    EXPECT_EQ(b.at(at + 12), 1);            // if depth
    EXPECT_EQ(b.at(at + 13), 1);            // loop depth
}

// The script file has a 32-byte header, then four sections whose sizes sit at 12..24: 4 bytes per
// instruction, 12 per descriptor, the argument data, and 4 line bytes per instruction.
TEST(ScriptFile, SectionsAreScrambledWithTheIdentifiersKey) {
    Compiled c = compile("global int i = 0\nSYSTEM_START:\n  i = 1 + 2\n  if i\n    call SYSTEM_START(1, \"a\")\n  endif\n> text\n  EXIT\n");
    ASSERT_EQ(c.rc, 0) << c.errors;
    const ztcom::Script& s = c.project.scripts[0];
    uint32_t key = ztcom::scriptKey("ZETHRA");
    // scriptKey is the CRC-32 of the identifier text.
    EXPECT_EQ(key, fs::crc32("ZETHRA", 6));
    // Key 0 yields the unscrambled bytes to compare against; the 7 passed here is stored in the
    // header at offset 28.
    Bytes plain = ztcom::buildScriptFile(s, 7, 0);
    Bytes scrambled = ztcom::buildScriptFile(s, 7, key);
    ASSERT_EQ(plain.size(), scrambled.size());
    EXPECT_EQ(textAt(plain, 0, 4), "ZTSC");
    uint32_t count = u32At(plain, 8);
    EXPECT_EQ(count, s.instructions.size());
    size_t descriptors = 0, data = 0;
    for (const auto& in : s.instructions) {
        descriptors += in.args.size();
        // Jump-target descriptors hold no bytes in the data section, so only other descriptors
        // count toward its size.
        for (const auto& d : in.args) data += d.kind == ztcom::DESC_JUMP_TARGET ? 0 : d.code.size();
    }
    EXPECT_EQ(u32At(plain, 12), 4 * count);
    EXPECT_EQ(u32At(plain, 16), 12 * descriptors);
    EXPECT_EQ(u32At(plain, 20), data);
    EXPECT_EQ(u32At(plain, 24), 4 * count);
    EXPECT_EQ(u32At(plain, 28), 7u);
    EXPECT_EQ(plain.size(), 32 + 8 * count + 12 * descriptors + data);
    // The header is left unscrambled; only the four sections after byte 32 change.
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + 32, scrambled.begin()));
    // Each section restarts the key at its own first byte, most significant byte first.
    const uint8_t k[4] = {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
    size_t at = 32;
    for (uint32_t size : {u32At(plain, 12), u32At(plain, 16), u32At(plain, 20), u32At(plain, 24)}) {
        Bytes section(scrambled.begin() + static_cast<ptrdiff_t>(at), scrambled.begin() + static_cast<ptrdiff_t>(at + size));
        // Byte i of a section is XORed with key byte i % 4, e.g. section byte 5 uses k[1], the
        // key's second-highest byte.
        for (size_t i = 0; i < section.size(); i++) EXPECT_EQ(section[i] ^ k[i % 4], plain[at + i]) << at + i;
        // XOR is its own inverse, so scrambling the scrambled section again must restore the plain
        // bytes.
        ztcom::scrambleSection(section.data(), section.size(), key);
        EXPECT_TRUE(std::equal(section.begin(), section.end(), plain.begin() + static_cast<ptrdiff_t>(at)));
        at += size;
    }
    // Instruction 0 is LET with 2 descriptors; the first descriptor points at offset 0 of the data.
    EXPECT_EQ(Bytes(plain.begin() + 32, plain.begin() + 36), (Bytes{53, 2, 0, 0}));
    // d0 is the first descriptor; it records a data length of 6 at bytes 4-7 and data offset 0 at
    // bytes 8-11.
    size_t d0 = 32 + 4 * count;
    EXPECT_EQ(Bytes(plain.begin() + static_cast<ptrdiff_t>(d0), plain.begin() + static_cast<ptrdiff_t>(d0) + 12),
              (Bytes{0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
    // The IF's jump descriptors carry their targets in the length field, offset 0, kind byte 1.
    size_t ifDesc = d0 + 2 * 12;
    const ztcom::Instruction& ifIn = s.instructions[1];
    uint8_t next = ifIn.args[1].argId, end = ifIn.args[2].argId;
    EXPECT_EQ(Bytes(plain.begin() + static_cast<ptrdiff_t>(ifDesc) + 12, plain.begin() + static_cast<ptrdiff_t>(ifDesc) + 36),
              (Bytes{next, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, end, 1, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    // Line numbers.
    size_t lines = 32 + 4 * count + 12 * descriptors + data;
    EXPECT_EQ(u32At(plain, lines), 3u);
    EXPECT_EQ(u32At(plain, lines + 4 * (count - 1)), 8u);
}

// Every line whose key is exactly gameId, whatever its spacing, becomes "gameId = NEW" with its
// line ending kept; comment lines and keys such as gameIdentity stay as they are, and when no such
// line exists one is appended, with a newline first added to an unterminated last line.
TEST(GameSettings, OnlyTheGameIdLineChanges) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"", "gameId = NEW\n"},
        {"runWhileInactive = 0\n", "runWhileInactive = 0\ngameId = NEW\n"},
        {"runWhileInactive = 0", "runWhileInactive = 0\ngameId = NEW\n"},
        {"# gameId = OLD\ngameId=OLD\nx = 1\n", "# gameId = OLD\ngameId = NEW\nx = 1\n"},
        {"gameId = A\r\nother = 2\r\n  gameId  = B", "gameId = NEW\r\nother = 2\r\ngameId = NEW"},
        {"gameIdentity = 3\n", "gameIdentity = 3\ngameId = NEW\n"},
    };
    for (const Case& tc : cases) EXPECT_EQ(ztcom::updateGameSettings(tc.before, "NEW"), tc.after) << tc.before;
}

}  // namespace
