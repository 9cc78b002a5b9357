// The engine host: process start, instance guards, the start-up order, the main loop, one frame
// step per pass, frame pacing, the pause while the game window is inactive, and shut-down with
// optional restart. It owns the four window records that graphics, input and window code share.
#pragma once

#include <cstdint>
#include <string>

#include "core/hostState.h"

namespace host {

// The host's state lives with the engine aggregate; these names keep the host's own code short.
using core::MAX_WINDOWS;
using core::MAX_FRAME_WIDTH;
using core::DEFAULT_FRAME_RATE;
using core::MAX_LATENESS_MS;
using core::OS_VERSION_CODE;
using core::CloseMode;
using core::CLOSE_REPORT;
using core::CLOSE_CONFIRM;
using core::CLOSE_STOP;
using core::CLOSE_SYSTEM;
using core::WindowRecord;
using core::StartOptions;
using core::HostState;

// ---- process
int runProgram(int argc, char** argv);      // the program's entry: parse, guard, start, loop, shut down
int parseCommandLine(int argc, char** argv, StartOptions& out, std::string& error);  // 0 or -1 with a message

// ---- engine start, loop and end (the current engine)
int startEngine();                          // 0 on success; nonzero when start-up failed or the program must end
int runMainLoop();                          // until the quit; returns the exit code
int frameStep();                            // one frame; nonzero when the program must close
int paceFrame();                            // sleeps to the frame rate; nonzero when the next frame skips drawing
int shutdownEngine();                       // releases the engine; returns the exit code

// ---- pause while inactive
bool checkInactivePause();                  // enters or leaves the pause; true while paused

// ---- window records
WindowRecord& window(int index);            // index 0..3 (checked)
void requestStop();                         // sets stopRequested

}  // namespace host
