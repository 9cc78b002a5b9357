// One game code page from the author's UTF-8 to the engine: a game with Chinese and Japanese text
// and file names is compiled by ztcom, packed by ztpack, and the engine finds the names the script
// holds both in the pack and as loose files, under 936 and under 932.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "fs/fs.h"
#include "script/scriptFiles.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"
#include "tools/ztpack/ztpack.h"

namespace {

using testsupport::EngineScope;
using testsupport::TempDir;

// Characters both code pages hold; a name in half-width katakana (written full-width by the tools).
constexpr char DATA_NAME[] = "中文/ゲーム画.txt";
constexpr char KANA_NAME[] = "ｶﾞｿﾞｳ.txt";
constexpr char TITLE[] = "中文ゲーム";

struct CompiledGame {
    TempDir src, game;                      // sources; the compiled game with its data file
    std::string scriptName;                 // the text line's bytes: the name as the script holds it
    std::string kanaName;                   // the second text line's bytes
};

void compileGame(CompiledGame& g, int codePage) {
    g.src.write("project.ini", "codePage = " + std::to_string(codePage) + "\ntitle = " + TITLE + "\n");
    g.src.write("main.zs", std::string("SYSTEM_START:\n> ") + DATA_NAME + "\n> " + KANA_NAME + "\n  EXIT\n");
    g.game.write(DATA_NAME, "data");
    g.game.write(KANA_NAME, "kana");
    std::string errors;
    ztcom::Options options;
    ASSERT_EQ(ztcom::compileProject(g.src.path, g.game.path, options, errors), 0) << errors;
    ztcom::Settings settings;
    std::vector<ztcom::SourceText> sources;
    ztcom::Project project;
    ASSERT_EQ(ztcom::readSourceFolder(g.src.path, settings, sources, errors), 0) << errors;
    ASSERT_EQ(ztcom::compileSources(sources, settings, project, errors), 0) << errors;
    const ztcom::Descriptor& d = project.scripts.at(0).instructions.at(0).args.at(0);
    g.scriptName.assign(d.code.begin(), d.code.end());
    for (char& c : g.scriptName)
        if (c == '/') c = '\\';
    const ztcom::Descriptor& k = project.scripts.at(0).instructions.at(1).args.at(0);
    g.kanaName.assign(k.code.begin(), k.code.end());
}

// The engine on `folder`: packs mounted, the runtime configuration read; 0 or the failing step.
int startEngine(EngineScope& e, const std::string& folder) {
    e->fs.gameFolder = folder + "/";
    e->host.gameFolder = folder + "/";
    if (fs::mountPacks() < 0) return 1;
    if (script::loadRuntimeConfiguration() < 0) return 2;
    return 0;
}

TEST(GameCodePage, NamesAreFoundInPacksAndAsLooseFilesUnderBothCodePages) {
    for (int codePage : {936, 932}) {
        SCOPED_TRACE("code page " + std::to_string(codePage));
        CompiledGame g;
        compileGame(g, codePage);
        if (HasFatalFailure()) return;
        std::string expected;
        size_t bad = 0;
        ASSERT_EQ(fs::encodeGameText(DATA_NAME, codePage, expected, bad), 0);
        for (char& c : expected)
            if (c == '/') c = '\\';
        EXPECT_EQ(g.scriptName, expected);

        {   // loose files: the engine turns the name into UTF-8 with the recorded code page
            EngineScope e;
            ASSERT_EQ(startEngine(e, g.game.path), 0);
            EXPECT_EQ(e->host.gameCodePage, codePage);
            EXPECT_EQ(core::gameTextToUtf8(e->host.gameTitle), TITLE);
            fs::ResourceLookup lookup;
            EXPECT_EQ(fs::findResource(lookup, g.scriptName), fs::LOOSE_FILE);
            fs::ResourceLookup kana;
            EXPECT_EQ(fs::findResource(kana, g.kanaName), fs::LOOSE_FILE);   // ガゾウ finds ｶﾞｿﾞｳ on disk
            EXPECT_EQ(kana.loosePath, g.game.path + "/" + KANA_NAME);
            // the other code page's reading of the bytes names no file
            e->host.gameCodePage = codePage == 936 ? 932 : 936;
            fs::ResourceLookup other;
            EXPECT_EQ(fs::findResource(other, g.scriptName), fs::SOURCE_NONE);
        }
        {   // a pack of the whole game folder: ztpack takes the code page from ztbin/ztcfg.zbn
            TempDir shipped;
            std::string out, err;
            ASSERT_EQ(ztpack::runCommandLine({"create", shipped.path + "/game.zpf", g.game.path}, out, err), 0) << err;
            EngineScope e;
            ASSERT_EQ(startEngine(e, shipped.path), 0);
            EXPECT_EQ(e->fs.packagedMode, 1);
            EXPECT_EQ(e->host.gameCodePage, codePage);
            fs::ResourceLookup lookup;
            EXPECT_EQ(fs::findResource(lookup, g.scriptName), fs::PACK_ENTRY);
            ASSERT_EQ(fs::loadResource(lookup, g.scriptName), 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(lookup.data.get()), static_cast<size_t>(lookup.size)), "data");
            fs::ResourceLookup kana;
            EXPECT_EQ(fs::findResource(kana, g.kanaName), fs::PACK_ENTRY);
            // listing shows the names as the author wrote them
            std::string listing;
            ASSERT_EQ(ztpack::listPack(shipped.path + "/game.zpf", fs::PackSettings(), listing, err), 0) << err;
            EXPECT_NE(listing.find("中文\\ゲーム画.txt"), std::string::npos) << listing;
        }
        {   // packed with the other code page, the entry's name bytes differ and nothing is found
            TempDir shipped;
            std::string out, err;
            std::string other = codePage == 936 ? "932" : "936";
            ASSERT_EQ(ztpack::runCommandLine({"create", shipped.path + "/game.zpf", g.game.path, "--code-page", other},
                                             out, err), 0) << err;
            EngineScope e;
            ASSERT_EQ(startEngine(e, shipped.path), 0);
            fs::ResourceLookup lookup;
            EXPECT_EQ(fs::findResource(lookup, g.scriptName), fs::SOURCE_NONE);
        }
    }
}

TEST(GameCodePage, ToolOptionsAndRecordedValues) {
    std::string out, err;
    EXPECT_EQ(ztpack::runCommandLine({"create", "x.zpf", ".", "--code-page", "950"}, out, err), 2);
    EXPECT_NE(err.find("--code-page takes 936 or 932"), std::string::npos) << err;
    TempDir folder;
    EXPECT_EQ(ztpack::gameCodePage(folder.path), 936);   // nothing compiled: the default
    std::vector<uint8_t> config(78, 0);
    config[72] = 0xA4;                                   // 932 = 0x03A4
    config[73] = 0x03;
    folder.write("ztbin/ztcfg.zbn", config);
    EXPECT_EQ(ztpack::gameCodePage(folder.path), 932);
    EXPECT_EQ(fs::recordedGameCodePage(config.data(), 76), 932);
    EXPECT_EQ(fs::recordedGameCodePage(config.data(), 75), 0);   // cut short
    config[72] = 0xB6;                                   // 950 = 0x03B6: not a game code page
    EXPECT_EQ(fs::recordedGameCodePage(config.data(), config.size()), 0);
}

TEST(GameCodePage, TheEngineRefusesAnUnknownRecordedCodePage) {
    struct Case {
        uint32_t recorded;
        int result, codePage;
    };
    const Case cases[] = {{0, 0, 936}, {932, 0, 932}, {936, 0, 936}, {950, -1, 936}, {65001, -1, 936}};
    for (const Case& c : cases) {
        EngineScope e;
        std::vector<uint8_t> config(78, 0);
        config[16] = 0x20;                               // 800 x 600
        config[17] = 0x03;
        config[20] = 0x58;
        config[21] = 0x02;
        for (int k = 0; k < 4; k++) config[72 + static_cast<size_t>(k)] = static_cast<uint8_t>(c.recorded >> (8 * k));
        e.dir.write("ztbin/ztcfg.zbn", config);
        EXPECT_EQ(script::loadRuntimeConfiguration(), c.result) << c.recorded;
        EXPECT_EQ(e->host.gameCodePage, c.codePage) << c.recorded;
        EXPECT_EQ(e->errors.lastReportNumber, c.result < 0 ? 901020 : 0) << c.recorded;
    }
}

}  // namespace
