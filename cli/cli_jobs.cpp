// Where the command line finds the web interface's deferred jobs.
#include "cli/cli.h"

namespace {
const cli_job_calls* job_calls = nullptr;
}

void cli_job_calls_set(const cli_job_calls* calls) { job_calls = calls; }
const cli_job_calls* cli_job_calls_get() { return job_calls; }
