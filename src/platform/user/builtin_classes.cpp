#include "platform/user/window_internal.h"

namespace zirt::platform::user {

void register_static_class();
void register_button_class();
void register_edit_class();
void register_list_box_class();
void register_combo_box_class();
void register_dialog_class();
void register_mdi_client_class();

// The control classes exist from the first class lookup on, as they do on the original platform.
void ensure_builtin_classes() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    register_static_class();
    register_button_class();
    register_edit_class();
    register_list_box_class();
    register_combo_box_class();
    register_dialog_class();
    register_mdi_client_class();
}

}  // namespace zirt::platform::user
