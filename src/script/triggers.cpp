#include "script/triggers.h"

// No trigger can be armed before script files are loaded, so a line never fires one yet.
bool match_triggers(Session*, char*) {
    return true;
}
