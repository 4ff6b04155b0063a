// The platform layer as the program sees it: every operation the program calls, by service.
#pragma once

#include "platform/types.h"

#include "platform/kernel/dos_files.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/strings.h"
#include "platform/kernel/tick_clock.h"

#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/mdi.h"
#include "platform/user/menus.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/user/painting.h"
#include "platform/user/resources.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"

#include "platform/commdlg/commdlg.h"

#include "platform/shellapi/shellapi.h"

#include "platform/winsock/winsock.h"
