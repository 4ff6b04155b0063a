/*
 * Forwards a beep request to the display backend, type unchanged.
 */
#include "platform/display/backend.h"
#include "platform/user/message_box.h"

void MessageBeep(UINT type) {
    zirt::display::backend().ring_bell(type);
}
