// Placeholder until the user configuration lands.
#include "persist/userConfig.h"

namespace persist {
int readUserConfiguration() { return 0; }
int chooseSaveFolder() { return 0; }
void applyConfigFields(ConfigState&, const uint32_t*) {}
std::string saveFolderFor(uint32_t, const std::string&, const std::string&) { return "save\\"; }
}  // namespace persist
