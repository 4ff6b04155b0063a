// The host's one loop: a poll over the listening socket, the clients and the stop signals.
#pragma once

#include "options.h"

namespace demo_host {

// Serves until SIGINT or SIGTERM. The exit status: 0 when stopped by a signal, 1 when the host
// cannot listen or its loop fails.
int serve(const Options& options);

}  // namespace demo_host
