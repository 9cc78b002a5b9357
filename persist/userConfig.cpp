// The player's settings file ztcfg.dat and the save folder choice ztsfs.dat.
#include "persist/userConfig.h"

#include <algorithm>

#include "buildSettings.h"
#include "core/engine.h"

namespace persist {

namespace {

// Reads up to CONFIG_FILE_SIZE bytes of a settings file into fields; returns the number of whole
// fields read (0 when the file is absent or unreadable).
int readConfigFields(const std::string& path, uint32_t fields[CONFIG_FIELD_COUNT]) {
    // Every field starts at 0, so the fields after the end of a short file, and all fields of a
    // missing one, read as 0. Callers tell them apart by the returned count, not by the zeros.
    std::fill(fields, fields + CONFIG_FIELD_COUNT, 0u);
    platform::File file;
    if (platform::openRead(path, file) < 0) return 0;
    uint8_t bytes[CONFIG_FILE_SIZE] = {};
    long got = platform::readFull(file, bytes, sizeof bytes);
    if (got <= 0) return 0;
    // Only whole 32-bit little-endian fields count, and at most CONFIG_FILE_SIZE bytes are ever
    // read. For example, a 10-byte file gives 2 fields and its last 2 bytes are dropped.
    int whole = static_cast<int>(got / 4);
    for (int i = 0; i < whole; i++) {
        const uint8_t* p = bytes + i * 4;
        fields[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return whole;
}

// 0/1 fields: any other value leaves the setting unchanged.
void setSwitch(uint8_t& setting, uint32_t value) {
    if (value <= 1) setting = static_cast<uint8_t>(value);
}

// Runs after applyConfigFields, so the tile limits and sampler filters always take these values
// whatever the file held, and cpuBilinearScaling ends at most 1.
void applyFixedValues(ConfigState& s) {
    s.maxTileWidth = 512;
    s.maxTileHeight = 256;
    s.samplerMagFilter = 1;
    s.samplerMinFilter = 1;
    s.samplerMipFilter = 0;
    s.cpuBilinearScaling = std::min<uint8_t>(s.cpuBilinearScaling, 1);
}

// Engine form of an operating-system folder: '/' becomes '\'.
std::string engineFolder(const std::string& osPath) {
    std::string out = osPath;
    std::replace(out.begin(), out.end(), '/', '\\');
    while (out.size() > 1 && out.back() == '\\') out.pop_back();
    return out;
}

}  // namespace

void applyConfigFields(ConfigState& s, const uint32_t f[CONFIG_FIELD_COUNT], int fieldCount) {
    // Fields at index fieldCount and above were not in the file, so their settings keep their
    // defaults. With an 8-byte file (count 2) only field 0 is applied, since field 1 is never
    // read.
    auto has = [&](int i) { return i < fieldCount; };
    if (has(0)) setSwitch(s.movieBackend, f[0]);
    if (has(2)) setSwitch(s.useSseRoutines, f[2]);
    if (has(3)) setSwitch(s.useSse2Routines, f[3]);
    // Field 4 can only lower maxWorkers to 1; any nonzero value leaves it unchanged.
    if (has(4) && f[4] == 0) s.maxWorkers = 1;
    // Field 6 is inverted: 0 turns resolution changes on and 1 turns them off. Other values are
    // ignored.
    if (has(6) && f[6] <= 1) s.changeResolution = f[6] == 0 ? 1 : 0;
    if (has(7)) {
        // Field 7 maps 0→1, 1→2, 2→3 and 3→0; values of 4 and above leave the stretch mode
        // unchanged.
        constexpr uint8_t STRETCH[4] = {1, 2, 3, 0};
        if (f[7] < 4) s.windowStretchMode = STRETCH[f[7]];
    }
    if (has(8)) {
        switch (f[8]) {
            // Field 8 picks the drawing method in reverse order (0→3 … 3→0). Values 2 and 3 also
            // forbid the GPU renderer, and 3 turns CPU bilinear scaling off. No case sets
            // gpuRendererAllowed back to 1.
            case 0: s.drawingMethod = 3; s.cpuBilinearScaling = 1; break;
            case 1: s.drawingMethod = 2; s.cpuBilinearScaling = 1; break;
            case 2: s.drawingMethod = 1; s.cpuBilinearScaling = 1; s.gpuRendererAllowed = 0; break;
            case 3: s.drawingMethod = 0; s.cpuBilinearScaling = 0; s.gpuRendererAllowed = 0; break;
            default: break;
        }
    }
    if (has(9)) setSwitch(s.captionDoubleClickReport, f[9]);
    if (has(10)) setSwitch(s.scriptReadableSwitch, f[10]);
    if (has(12)) setSwitch(s.preferMixedVertexProcessing, f[12]);
    if (has(13)) setSwitch(s.texture16Bit, f[13]);
    if (has(14)) setSwitch(s.texture16BitDither, f[14]);
    if (has(22)) setSwitch(s.disableDesktopComposition, f[22]);
}

int readUserConfiguration() {
    core::Engine& e = core::engine();
    uint32_t fields[CONFIG_FIELD_COUNT];
    // The file name is appended directly, so gameFolder must already end with a separator.
    int count = readConfigFields(e.host.gameFolder + "ztcfg.dat", fields);
    applyConfigFields(e.config, fields, count);
    applyFixedValues(e.config);
    return 0;
}

std::string saveFolderFor(uint32_t mode, const std::string& appData, const std::string& documents) {
    // For example, mode 1 with appData "C:/A/" gives "C:\A" followed by "\", the maker word,
    // "_SaveData\", the game word and "\save\".
    const std::string tail = std::string("\\") + ZETHRA_MAKER_WORD + "_SaveData\\" + ZETHRA_GAME_WORD + "\\save\\";
    switch (mode) {
        case 1: return engineFolder(appData) + tail;
        case 2: return engineFolder(documents) + tail;
        case 3: return engineFolder(documents) + "\\My Games" + tail;
        default: return "save\\";
    }
}

int chooseSaveFolder() {
    core::Engine& e = core::engine();
    uint32_t fields[CONFIG_FIELD_COUNT];
    int count = readConfigFields(e.host.gameFolder + "ztsfs.dat", fields);
    // The mode comes from field 21 only when the file held at least 22 fields (88 bytes); a
    // shorter or missing file gives mode 0.
    uint32_t mode = count > SAVE_MODE_FIELD ? fields[SAVE_MODE_FIELD] : 0;
    // Modes above 3 fall back to 0, the relative "save\" folder, so saveFolderMode always stays in
    // 0..3.
    if (mode > 3) mode = 0;
    e.config.saveFolderMode = mode;
    e.config.saveFolder = saveFolderFor(mode, e.config.appDataFolder, e.config.documentsFolder);
    return 0;
}

}  // namespace persist
