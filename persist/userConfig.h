// The player's settings (ztcfg.dat) and the save folder choice (ztsfs.dat), read once at start-up.
// The engine never writes either file.
#pragma once

#include <cstdint>
#include <string>

namespace persist {

constexpr int CONFIG_FIELD_COUNT = 32;      // u32 fields in each file
constexpr int CONFIG_FILE_SIZE = 128;       // bytes read at most
constexpr int SAVE_MODE_FIELD = 21;         // field of ztsfs.dat holding the save folder mode

struct ConfigState {
    // ---- from ztcfg.dat (defaults when absent)
    uint8_t movieBackend = 1;               // 1 overlay movies through the media framework, 0 simple player
    uint8_t useSseRoutines = 1;
    uint8_t useSse2Routines = 1;
    uint8_t maxWorkers = 4;                 // pixel worker threads at most
    uint8_t minWorkers = 1;                 // pixel worker threads at least
    uint8_t changeResolution = 1;           // full screen changes the display resolution
    uint8_t windowStretchMode = 1;
    uint8_t drawingMethod = 0;
    uint8_t cpuBilinearScaling = 1;         // at most 1
    uint8_t gpuRendererAllowed = 1;         // 0 when the drawing method forbids the GPU renderer
    uint8_t captionDoubleClickReport = 0;
    uint8_t scriptReadableSwitch = 0;       // system variable 121
    uint8_t preferMixedVertexProcessing = 0;
    uint8_t texture16Bit = 0;
    uint8_t texture16BitDither = 1;
    uint8_t disableDesktopComposition = 0;
    // ---- fixed after the fields
    int32_t maxTileWidth = 512, maxTileHeight = 256;
    uint8_t samplerMagFilter = 1, samplerMinFilter = 1, samplerMipFilter = 0;
    // ---- from ztsfs.dat
    uint32_t saveFolderMode = 0;            // 0..3 (system variable 13)
    std::string saveFolder;                 // engine path ('\' separated), ends with '\' (system variable 105)
    std::string appDataFolder;              // obtained at start-up
    std::string documentsFolder;
};

int readUserConfiguration();                // ztcfg.dat of the game folder; always 0 (defaults when absent or short)
int chooseSaveFolder();                     // ztsfs.dat; sets saveFolderMode and saveFolder; always 0
// Translates the first fieldCount fields; fields the file did not hold keep their defaults.
void applyConfigFields(ConfigState& state, const uint32_t fields[CONFIG_FIELD_COUNT], int fieldCount);
// The save folder of a mode in engine form ('\' separated, ending with '\'); absolute folders start with '\'.
std::string saveFolderFor(uint32_t mode, const std::string& appData, const std::string& documents);

}  // namespace persist
