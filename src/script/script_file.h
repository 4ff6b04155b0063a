// A session's script file: its variables and triggers, loaded once when the session starts, and
// its "init" label run after them.
#pragma once

struct Session;

// Loads the script file the connection request names (none: success without script data) and
// runs "init"; false when the name is not valid or memory runs out (what was built is released
// by free_script_data with the session).
bool load_script_file(Session* session);
void free_script_data(Session* session);
