// The program's menus, dialog templates and icon, as data. Start-up registers them with the window
// layer once, with the program's module instance, before it registers its window classes (which
// load the icon); they are found by name from then on.
#pragma once

#include "platform/types.h"

namespace zirt::resources {

// Registering again changes nothing.
void register_program_resources(HINSTANCE instance);

}  // namespace zirt::resources
