// Development support: the debug log and the SYSTEM_CALL functions.
#pragma once

#include <cstdint>

namespace devtools {

struct DevState {
    uint8_t placeholder = 0;
};

}  // namespace devtools
