// The platform layer as the program sees it: every operation the program calls, by service.
#pragma once

#include "platform/types.h"

#include "platform/kernel/dos_files.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/tick_clock.h"
