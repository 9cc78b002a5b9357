// Shared test helpers (see testSupport.h).
#include "support/testSupport.h"

#include "support/gameFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zethra-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TempDir::file(std::string_view relative) const { return path + "/" + std::string(relative); }

void TempDir::write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path p = file(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(std::string_view relative, const std::vector<uint8_t>& bytes) const {
    write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TempDir::mkdir(std::string_view relative) const { std::filesystem::create_directories(file(relative)); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeMinimalGame(const TempDir& dir) {
    dir.write("ztbin/zte.zbn", Bytes().raw("ZTE-TEST").u32(0).u32(0).b);
    dir.write("ztbin/ztc.zbn", commandDefinitionFile({}));
    dir.write("ztbin/ztt.zbn", projectHeaderFile());
    dir.write("ztbin/ztt_list.zbn", scriptListFile({}));
    dir.write("ztbin/ztl.zbn", labelFile({}));
    dir.write("ztbin/ztv.zbn", Bytes().raw("ZTV-TEST").u16(0).b);
    dir.write("ztbin/ztcfg.zbn", runtimeConfigFile(ConfigFields{}));
}

EngineScope::EngineScope() {
    engine = core::createEngine();
    core::makeCurrent(engine);
    engine->platform.clock.virtualMode = true;
    platform::openBackend(engine->platform, "headless");
    engine->fs.gameFolder = dir.path + "/";
    engine->host.gameFolder = dir.path + "/";
}

EngineScope::~EngineScope() { core::destroyEngine(engine); }

}  // namespace testsupport
