// Save data: prepared blocks, the memory save slots and the save file format (magic "ZTSD"),
// written by DATA_SAVE (86) and read back by DATA_LOAD (54); DATA_BLOCKS_CLEAR (87) drops the
// prepared blocks. The state lives in the engine; its layout is private to persist/.
#pragma once

#include <array>
#include <memory>

namespace persist {

struct SaveState;                           // prepared blocks 1..1024 and memory slots 0..500
struct SaveStateDeleter { void operator()(SaveState* state) const; };
using SaveStatePtr = std::unique_ptr<SaveState, SaveStateDeleter>;

// ---- life cycle (current engine)
int clearSaveData();                        // start-up: no prepared block, every slot empty; 0 or -1 (reported)
void registerSaveCommands(std::array<int (*)(), 121>& handlers);   // 54 DATA_LOAD, 86 DATA_SAVE, 87 DATA_BLOCKS_CLEAR

}  // namespace persist
