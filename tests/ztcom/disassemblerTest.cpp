// The disassembler reads compiled files back as text: every prefix of each file of a compiled
// project says where it is cut and lists only what the whole file lists before that; many byte
// flips are listed without a fault.
// Also the fuzzed compiler: random and mutated sources are refused with messages, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ztcom/ztcomTestSupport.h"

namespace {

using namespace ztcomtest;

// The sample combines globals, an array with a class, a real, a text with escaped quotes, a
// constant, nested if/loop/elseif/else, a call with three parameters, a goto through a variable, a
// text line, an assignment to a whole array, an argument marked with a backquote, and a return
// with two values.
const char* const SAMPLE =
    "global int i = 0\n"
    "global int grid[3, 4] = 1 class 2\n"
    "var real r = 0.5\n"
    "var str s = \"text \\\"quoted\\\"\"\n"
    "const N = 3\n"
    "SYSTEM_START:\n"
    "  i = grid[1, 2] * -N + (i % 2)\n"
    "  s = s + r\n"
    "  if i == 1 or s == \"x\"\n"
    "    loop N\n"
    "      break\n"
    "    endloop\n"
    "  elseif not i\n"
    "    call sub(1, 2.5, \"t\")\n"
    "  else\n"
    "    goto (s)\n"
    "  endif\n"
    "> こんにちは\n"
    "  grid[] = 0\n"
    "  WAIT frames=`i\n"
    "  EXIT\n"
    "sub:\n"
    "  return $paramInt[1] + 1, \"done\"\n";

// Holds name/bytes pairs in a fixed order: the tests rely on files[4] being ztl.zbn and on back()
// being the script file.
struct CompiledFiles {
    std::vector<std::pair<std::string, Bytes>> files;
};

// EXPECT_EQ is used rather than ASSERT_EQ because gtest's ASSERT macros only work in functions
// that return void.
CompiledFiles sampleFiles() {
    Compiled c = compile(SAMPLE);
    EXPECT_EQ(c.rc, 0) << c.errors;
    std::string errors;
    CompiledFiles out;
    out.files.push_back({"ztc.zbn", ztcom::buildCommandFile(errors)});
    out.files.push_back({"zte.zbn", ztcom::buildMessageFile(ztcom::MESSAGES_JAPANESE, errors)});
    out.files.push_back({"ztt.zbn", ztcom::buildProjectHeader(c.project, ztcom::scriptKey("ZETHRA"))});
    out.files.push_back({"ztt_list.zbn", ztcom::buildScriptList(c.project)});
    out.files.push_back({"ztl.zbn", ztcom::buildLabelFile(c.project)});
    out.files.push_back({"ztcfg.zbn", ztcom::buildConfigFile(c.project.settings)});
    out.files.push_back({"ztv.zbn", ztcom::buildVariableFile(c.project)});
    // The header and the script are built with the key from "ZETHRA"; with default options the
    // script lists readably, while the "WRONG" id in the next test does not.
    out.files.push_back({"ztt00000.zbn", ztcom::buildScriptFile(c.project.scripts[0], 0, ztcom::scriptKey("ZETHRA"))});
    return out;
}

TEST(Disassembler, ListsTheSampleReadably) {
    CompiledFiles f = sampleFiles();
    std::string out;
    for (const auto& [name, bytes] : f.files) ASSERT_EQ(ztcom::disassembleFile(name, bytes, {}, out), 0) << name;
    // The variable numbers follow declaration order (i 1000, grid 1001, r 1002, s 1003). -N
    // appears as the folded -3. The jump targets @5, @7, @10 and @11 depend on the sample's
    // instruction order, so editing SAMPLE changes them.
    const char* expected[] = {
        "ztt.zbn: format 555, variableCount 1003, projectValue 0",
        "  v1001  global int class 2 [3, 4] = 1",
        "  v1003  var str class 1 script 0 = \"text \\\"quoted\\\"\"",
        "LET target=v1000 value=(v1001[1, 2] * -3 + v1000 % 2)",
        "LET target=v1003 value=(v1003 + str(v1002))",
        "IF condition=(v1000 == 1 or v1003 == \"x\") nextBranch=@7 endIf=@11",
        "LOOP count=3 endLoop=@5",
        "ELSE_IF condition=(v1000 == 0) nextBranch=@10",
        "GOSUB label=\"sub\" int1=1 real1=2.5 str1=\"t\"  [ints 1, reals 1, texts 1]",
        "GOTO label=v1003",
        "TEXT text=\"こんにちは\"",
        "LET target=v1001[] value=0",
        "WAIT frames=`v1000",
        "RETURN int1=($paramInt[1] + 1) str1=\"done\"  [ints 1, reals 0, texts 1]",
        "sub ",
        "121 commands",
    };
    for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    std::string postfix;
    ztcom::DisassemblyOptions options;
    options.postfix = true;
    ASSERT_EQ(ztcom::disassembleFile("ztt00000.zbn", f.files.back().second, options, postfix), 0);
    // The postfix option lists each operand and operator of a value separately, followed by its
    // expression type.
    EXPECT_NE(postfix.find("value={V v1001 | B 1 | , | B 2 | ) | B -3 | * | H v1000 | B 2 | % | + : type 1}"), std::string::npos) << postfix;
    std::string unknown;
    // A name that is not one of the known compiled files is refused with -1 and no listing.
    EXPECT_EQ(ztcom::disassembleFile("other.bin", {}, {}, unknown), -1);
}

TEST(Disassembler, AWrongIdentifierShowsGarbageButNoFault) {
    CompiledFiles f = sampleFiles();
    ztcom::DisassemblyOptions options;
    options.gameId = "WRONG";
    std::string out;
    // With the wrong id the script must still list with status 0, but its first assignment must
    // not read correctly.
    EXPECT_EQ(ztcom::disassembleFile("ztt00000.zbn", f.files.back().second, options, out), 0);
    EXPECT_EQ(out.find("LET target=v1000"), std::string::npos);
}

// A listing counts as cut when it contains any of the three phrases the disassembler uses to
// report missing bytes.
bool saysCut(const std::string& listing) {
    for (const char* words : {"cut short", "past the end", "larger than the file"})
        if (listing.find(words) != std::string::npos) return true;
    return false;
}

// Splits on '\n'. A final newline adds no empty last line, and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

TEST(Disassembler, EveryPrefixSaysWhereItIsCutAndByteFlipsAreListedWithoutFault) {
    CompiledFiles f = sampleFiles();
    // A fixed seed makes the damaged bytes the same on every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    for (const auto& [name, bytes] : f.files) {
        // every prefix says where the file is cut, and what it lists before that is what the whole
        // file lists
        std::string whole;
        ASSERT_EQ(ztcom::disassembleFile(name, bytes, {}, whole), 0) << name;
        ASSERT_FALSE(saysCut(whole)) << whole;
        const std::vector<std::string> wholeLines = linesOf(whole);
        // Every strict prefix, from 0 bytes up to one byte short of the whole, must still list
        // with status 0.
        for (size_t n = 0; n < bytes.size(); n++) {
            Bytes prefix(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
            std::string out;
            EXPECT_EQ(ztcom::disassembleFile(name, prefix, {}, out), 0) << name << " cut at " << n;
            // a project header of 16 bytes is whole: it was written before the key check existed
            const bool olderWholeFile = name == "ztt.zbn" && n == 16;
            EXPECT_EQ(saysCut(out), !olderWholeFile) << name << " cut at " << n << ":\n" << out;
            if (olderWholeFile) {
                EXPECT_NE(out.find("no key check"), std::string::npos) << out;
            }
            // Cut notices and the older-form note are skipped; every other line of a prefix must
            // appear somewhere in the whole file's listing.
            for (const std::string& line : linesOf(out)) {
                if (saysCut(line) || line.find("no key check") != std::string::npos) continue;
                EXPECT_NE(std::find(wholeLines.begin(), wholeLines.end(), line), wholeLines.end())
                    << name << " cut at " << n << " lists a line the whole file does not: " << line;
            }
        }
        for (int k = 0; k < 400; k++) {
            Bytes damaged = bytes;
            int flips = 1 + static_cast<int>(rng() % 4);
            // Each copy gets 1 to 4 XOR flips at random places. The mask 1 + rng() % 255 ranges
            // from 1 to 255, so no single flip leaves its byte unchanged. Only the absence of a
            // crash is checked.
            for (int j = 0; j < flips; j++) damaged[rng() % damaged.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
            std::string out;
            ztcom::disassembleFile(name, damaged, {}, out);
        }
    }
    for (int k = 0; k < 2000; k++) {
        Bytes code(rng() % 40);
        // Codes of 0 to 39 bytes. About one byte in four is drawn from a set of 30 characters and
        // the rest are random, so the decoder meets a mix of recognised and unrecognised bytes.
        for (uint8_t& b : code) b = static_cast<uint8_t>(rng() % 4 == 0 ? "BWILFMHVv)Rsi+-*/%=!><ZS&|AO^,"[rng() % 30] : rng());
        ztcom::expressionText(code.data(), code.size(), false);
        ztcom::expressionText(code.data(), code.size(), true);
    }
}

TEST(Disassembler, DamageIsReportedInTheListing) {
    CompiledFiles f = sampleFiles();
    Bytes script = f.files.back().second;
    std::string out;
    // Keeping only the first 40 bytes of the script must produce the section-size message.
    Bytes cut(script.begin(), script.begin() + 40);
    ztcom::disassembleFile("ztt00000.zbn", cut, {}, out);
    EXPECT_NE(out.find("the sections are larger than the file"), std::string::npos) << out;
    Bytes badCount = script;
    // Flipping the lowest bit of byte 8 must be reported as a mismatch with the instruction count.
    badCount[8] ^= 1;
    out.clear();
    ztcom::disassembleFile("ztt00000.zbn", badCount, {}, out);
    EXPECT_NE(out.find("do not match the instruction count"), std::string::npos) << out;
    Bytes labels = f.files[4].second;
    // Setting byte 8 of the label file to 200 must be reported as reading past the end of the
    // file.
    labels[8] = 200;
    out.clear();
    ztcom::disassembleFile("ztl.zbn", labels, {}, out);
    EXPECT_NE(out.find("run past the end of the file"), std::string::npos) << out;
    // Both calls pass an explicit length. A code that cannot be decoded must come back as text
    // showing its bytes, not as a read beyond the given length.
    EXPECT_EQ(ztcom::expressionText(reinterpret_cast<const uint8_t*>("B\x05\x00"), 3, false), "{<bad code: 42 05 00>}");
    EXPECT_EQ(ztcom::expressionText(reinterpret_cast<const uint8_t*>("B\x01\x00\x07+\x00\x00"), 7, false), "{B 7 | +}");
}

// ---- fuzzing the compiler

const char* const PIECES[] = {
    "if ", "elseif ", "else", "endif", "loop ", "endloop", "break ", "continue ", "goto ", "call ", "return ",
    "var ", "global ", "keep ", "const ", "int ", "real ", "str ", "class ", "and ", "or ", "not ", "i", "r", "s",
    "grid", "sub", "SYSTEM_START", "WAIT", "SYSTEM_CALL", "INT_DECLARE", "frames", "s1", "$pi", "$paramInt",
    "$", "`", "#", "(", ")", "[", "]", ",", ":", "=", "==", "+=", "-", "+", "*", "/", "%", "<", ">=", "&",
    "|", "^", "~", "0", "1", "255", "0x7F", "9223372036854775808", "2.5", "1e400", "\"", "\"text\"", "\"\\n\"",
    "\\", "\\\n", "//", "> ", "\n", "\n", "\n", " ", " ", "\t", "\r", "日本", "\xFF", "\xE3\x81", "\0",
};

// Round % 3 picks the kind of source. Kind 0 makes 1 to 6 edits to SAMPLE: inserting a piece,
// erasing up to 7 bytes, or overwriting one byte. Kind 1 joins up to 59 pieces. Kind 2 writes up
// to 199 characters, two in three of them printable ASCII. A source that compiles must also build
// and list; a refused one must have messages.
TEST(CompilerFuzz, RandomSourcesGiveMessagesNeverAFault) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 3000; round++) {
        std::string src;
        if (round % 3 == 0) {
            src = SAMPLE;
            int edits = 1 + static_cast<int>(rng() % 6);
            for (int k = 0; k < edits; k++) {
                // at may equal src.size(), so an insert can append at the end; for that reason the
                // overwrite case checks the bound first.
                size_t at = rng() % (src.size() + 1);
                switch (rng() % 3) {
                case 0: src.insert(at, PIECES[rng() % (sizeof PIECES / sizeof *PIECES)]); break;
                case 1: src.erase(at, rng() % 8); break;
                default: if (at < src.size()) src[at] = static_cast<char>(rng()); break;
                }
            }
        } else if (round % 3 == 1) {
            int n = static_cast<int>(rng() % 60);
            for (int k = 0; k < n; k++) {
                const char* piece = PIECES[rng() % (sizeof PIECES / sizeof *PIECES)];
                // The "\0" piece has length 0 as a C string, so one byte is appended explicitly to
                // get a NUL byte into the source.
                src.append(piece, piece[0] ? std::char_traits<char>::length(piece) : 1);
            }
        } else {
            src.resize(rng() % 200);
            for (char& ch : src) ch = static_cast<char>(rng() % 3 ? 32 + rng() % 95 : rng());
        }
        Compiled c = compile(src);
        if (c.rc == 0) {
            // Whatever compiled must also write and list.
            std::string errors, out;
            for (const ztcom::Script& s : c.project.scripts)
                ztcom::disassembleFile("ztt00000.zbn", ztcom::buildScriptFile(s, 0, ztcom::scriptKey("ZETHRA")), {}, out);
            continue;
        }
        ASSERT_FALSE(c.errors.empty()) << src;
        size_t pos = 0;
        while (pos < c.errors.size()) {
            size_t end = c.errors.find('\n', pos);
            // Each message line must end in '\n' and begin with "main.zs:"; a last line without
            // its newline fails here instead of being skipped.
            ASSERT_NE(end, std::string::npos) << c.errors;
            ASSERT_EQ(c.errors.compare(pos, 8, "main.zs:"), 0) << c.errors;
            pos = end + 1;
        }
    }
}

// Each text has 0 to 5 lines. A line holds one of the nine keys, usually " = ", and up to 11
// characters, half of them digits, and one line in five ends in "\r\n". A refused text must report
// errors that begin with "p.ini:".
TEST(CompilerFuzz, RandomSettingsFilesGiveMessagesNeverAFault) {
    std::mt19937 rng(77);
    const char* keys[] = {"title", "width", "height", "gameId", "sound", "imageExtensions", "soundExtensions", "projectValue", "x"};
    for (int round = 0; round < 2000; round++) {
        std::string text;
        int lines = static_cast<int>(rng() % 6);
        for (int k = 0; k < lines; k++) {
            text += keys[rng() % 9];
            if (rng() % 4) text += " = ";
            for (int n = static_cast<int>(rng() % 12); n > 0; n--) text += static_cast<char>(rng() % 2 ? '0' + rng() % 10 : rng());
            text += rng() % 5 ? "\n" : "\r\n";
        }
        ztcom::Settings settings;
        std::string errors;
        if (ztcom::parseSettings(text, "p.ini", settings, errors) < 0) {
            ASSERT_EQ(errors.compare(0, 6, "p.ini:"), 0) << errors;
        }
        // Building the configuration and updating the settings text run after every parse,
        // including failed ones, so they must also cope with whatever settings and text are left.
        ztcom::buildConfigFile(settings);
        ztcom::updateGameSettings(text, "ID");
    }
}

}  // namespace
