// The "blend" benchmark: row drawing, then scaling, against pixman.
#include "bench/blendJobs.h"

int runBlendJobs() { return 0; }

int main() {
    int status = runBlendJobs();
    status |= runScaleJobs();
    return status;
}
