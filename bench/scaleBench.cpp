// Scaling jobs of the "blend" benchmark (placeholder).
#include "bench/blendJobs.h"

int runScaleJobs() { return 0; }
