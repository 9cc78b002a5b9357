// The script runtime's shared working state outside the scheduler: the text record that text
// commands append to and the text layer reads, the runtime defaults consulted by commands whose
// optional arguments are absent, and the engine's random generator.
#pragma once

#include <cstdint>

namespace script {

constexpr int TEXT_RECORD_SIZE = 8192;      // bytes of the text buffer and of the kind stream
constexpr int RUNTIME_DEFAULT_COUNT = 128;  // entries 1..121 are used

// The text of the block being written and one kind byte per character ('1', '2', 'E').
struct TextRecord {
    char text[TEXT_RECORD_SIZE] = {};
    char kinds[TEXT_RECORD_SIZE] = {};
    uint32_t textLength = 0;
    uint32_t kindLength = 0;
    uint8_t pendingReset = 0;               // set by TEXT_END: the next reset empties both buffers
};

// MT19937: the engine's random generator.
struct RandomGenerator {
    uint32_t state[624] = {};
    uint32_t index = 625;                   // 625: not seeded yet
};

struct RuntimeState {
    TextRecord text;
    uint8_t runtimeDefaults[RUNTIME_DEFAULT_COUNT];
    RandomGenerator random;
    RuntimeState() { for (uint8_t& b : runtimeDefaults) b = 1; }
};

void resetTextRecord();                     // empties both buffers when the pending-reset byte is set

}  // namespace script
