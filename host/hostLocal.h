// What the host's own files share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"

namespace host {

using core::Engine;                         // the host drives the engine aggregate
using core::engine;
using core::createEngine;
using core::destroyEngine;
using core::makeCurrent;

extern const char* const USAGE;             // the command-line summary

// ---- game settings file (zethra.ini: in the game folder, else in the packs)
constexpr const char* SETTINGS_FILE = "zethra.ini";
constexpr size_t MAX_SETTINGS_FILE_SIZE = 65536;   // bytes read at most
int loadGameSettings(Engine& e);            // gameId, closeRunningCopy, runWhileInactive; 0 or -1 (message shown)
// After the packs are mounted, when the game folder has no zethra.ini: the one the packs hold (a
// packed or appended game); absent is fine. The pack settings in it are not applied (those that
// found it are in force). 0, or -1 after a message or a reported error.
int loadPackedGameSettings(Engine& e);
// After the compiler link: the settings the compiler handed over (the identifier it scrambled the
// scripts with), when it handed any. 0, or -1 after a message.
int loadLinkedGameSettings(Engine& e);
// 0 or -1 with the line named; packSettings: apply packNameKey and packLengthSwaps (else skipped).
int parseGameSettings(Engine& e, const std::string& text, std::string& error, bool packSettings);

// ---- instance names
std::string instanceNameOf(const std::string& path);   // every '/' (and '\') becomes ':'
uint32_t scriptKeyOf(const std::string& gameId);       // CRC-32 of the identifier

// ---- windows and their events (frameLoop.cpp)
int createMainWindow();                     // window 0 from its record; 0 or -1 (message shown)
void closeWindow(int index);                // marks the slot closed, destroys it, posts the quit as the close mode says
int pumpWindowEvents();                     // dispatches pending events and instance requests; 1 after the quit
void handleSystemCommand(int index, platform::SystemCommand command);
void handleActivate(int index, bool active);
void handleRemoteRequest(int request);

// ---- threaded frame loop (frameLoop.cpp)
int startFrameThread();                     // runs frame steps on a thread of their own (runMainLoop does)
                                            // 0; -1 after the 100010 warning, the steps then run on the caller
void stopFrameThread();                     // ends the frame thread after its step and waits for it

// ---- screen saver (screenSaver.cpp)
struct PreviewImage {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;              // top-down B,G,R,A
};
int decodePreviewBitmap(const uint8_t* data, size_t size, PreviewImage& out);  // 0, or -1 when malformed
// Decides the screen-saver start mode from the first argument: 0 run the game, 1 end now (exit 0).
int screenSaverStart(Engine& e);

// ---- frame dumps (headless)
// Writes width × height B, G, R, A pixels as a PNG file (alpha kept). 0 or -1.
int dumpFrame(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace host
