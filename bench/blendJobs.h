// The jobs of the "blend" benchmark: the row drawing jobs and the scaling jobs, each against
// pixman on the same buffers. Each prints its figures and its "NAME ratio: R (goal <= G)" line.
#pragma once

int runBlendJobs();                         // 0, or 1 when a job could not run
int runScaleJobs();
