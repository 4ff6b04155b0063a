/*
 * Formats the version into the notice and shows it in a modal box; having no owner, it disables no
 * other window.
 */
#include "shell/about_box.h"

#include "platform/api.h"
#include "shell/warnings.h"

void show_about() {
    MessageBox(0,
               format_message("ZIRT(tm) version %s\n\nA client for multi-user text games: one "
                              "window per connection, with scripts, triggers and hotkeys for "
                              "each character.",
                              PROGRAM_VERSION),
               "About ZIRT(tm)", MB_OK);
}
