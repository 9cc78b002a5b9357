// The engine instance: one object owns the state of every subsystem. The host makes one instance
// current for a frame step; handlers and subsystem routines reach it through engine().
#pragma once

#include <cassert>

#include "core/errors.h"
#include "core/objectTree.h"
#include "devtools/devtools.h"
#include "fs/fs.h"
#include "gfx/gfx.h"
#include "host/host.h"
#include "input/input.h"
#include "persist/saves.h"
#include "persist/userConfig.h"
#include "platform/platform.h"
#include "script/commands.h"
#include "script/eval.h"
#include "script/runtime.h"
#include "script/scriptFiles.h"
#include "script/tasks.h"
#include "script/variables.h"
#include "sound/sound.h"

namespace core {

struct Engine {
    platform::Context platform;             // backend, clock, headless answers
    HostState host;                         // window records, frame pacing, start mode
    persist::ConfigState config;            // user configuration and save folder
    fs::FsState fs;                         // file sources and memory cache
    ErrorState errors;              // message texts and the error dialog state
    TreeState trees;                // the named object trees
    // ---- script runtime: loaded at start-up and kept for the run
    script::CommandState commands;          // command definitions and the handler table
    script::ScriptState scripts;            // script list, labels, loaded scripts, runtime configuration
    script::VariableState variables;        // the variable table
    // ---- script runtime: working state of the scheduler and the evaluator
    script::TaskState tasks;                // current task and instruction
    script::EvalState eval;                 // value stack, string buffers, argument slots
    script::RuntimeState runtime;           // text record, runtime defaults, random generator
    devtools::DevState dev;                 // debug log
    gfx::GfxState gfx;                      // pixel tables and the pixel worker pool
    sound::SoundState sound;                // the sound queue and thread (channels live on the sound tree)
    input::InputState input;                // pseudo-keys and counters, cursor, the file list
    persist::SaveStatePtr saves;            // prepared save blocks and memory slots (made on first use)
};

Engine* createEngine();                     // a fresh engine with every state at its defaults
void destroyEngine(Engine* engine);         // frees everything the engine owns; clears current when it was current
void makeCurrent(Engine* engine);           // the engine that engine() returns (null allowed)
bool hasEngine();                           // whether an engine is current

// Set only by makeCurrent and destroyEngine; engine() is inline because every handler reaches
// state through it.
extern constinit Engine* currentEngine;

// The current engine; asserts that one is current.
inline Engine& engine() {
    assert(currentEngine && "no engine is current");
    return *currentEngine;
}

// Game texts at the platform boundary (window titles, dialogs, the clipboard, folder names), in
// the game code page of the current engine; the engine's own message texts use MESSAGE_CODE_PAGE.
inline std::string gameTextToUtf8(std::string_view text) { return platform::toUtf8(text, engine().host.gameCodePage); }
inline std::string gameTextFromUtf8(std::string_view utf8) { return platform::fromUtf8(utf8, engine().host.gameCodePage); }

}  // namespace core
