// The dialog layer's own pieces, shared by the dialog class, the modal loop, the message box and
// the file dialogs. Only platform/ includes this.
#pragma once

#include <memory>
#include <vector>

#include "platform/user/dialogs.h"
#include "platform/user/resources.h"

namespace zirt::platform::user {

// What a dialog's loop needs to know. Shared, so that a loop can still read the result after the
// dialog (and its record) is gone.
struct DialogState {
    bool ended = false;
    int result = 0;
};

// The dialog's record from its creation until its WM_NCDESTROY; null for any other window.
std::shared_ptr<DialogState> dialog_state(HWND hwnd);
bool is_dialog(HWND hwnd);

// Makes the dialog and its controls, shows it when `show` (else when the template has WS_VISIBLE),
// then sends WM_INITDIALOG. 0 when a window cannot be made or the dialog was destroyed meanwhile.
HWND create_dialog(const DialogTemplate& dialogTemplate, HINSTANCE instance, HWND owner,
                   DLGPROC procedure, LPARAM param, bool show);

// The top-level window a window belongs to (itself when it is one); 0 for none.
HWND top_level_window(HWND hwnd);

// What a modal window takes away on the way in and gives back on the way out. On the way in: the
// focus and the active window are noted, then the owner (or, task-modal, every top-level window)
// is disabled. close(): every window it disabled and that still exists is enabled again, the
// dialog is destroyed, and if the focus then lies nowhere it goes back to where it was.
class ModalScope {
  public:
    ModalScope(HWND owner, bool taskModal);
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    ~ModalScope();

    void close(HWND dialog);

  private:
    void disable(HWND hwnd);

    HWND focus_ = 0;
    HWND active_ = 0;
    std::vector<HWND> disabled_;
    bool closed_ = false;
};

// Dispatches every window's messages, through the dialog manager for the dialog, until the dialog
// is ended or destroyed, or WM_QUIT arrives (posted again for the outer loop). Returns the result
// of EndDialog, or `failure`.
int run_modal_loop(HWND dialog, int failure);
// The dialog of the innermost modal loop that is running and whose dialog still exists; 0 when
// none is.
HWND innermost_modal_dialog();

// Gives a control of a dialog the focus as the dialog manager does: an edit field's text selected.
void focus_dialog_control(HWND control);
// The first control of the dialog that takes the focus (WS_TABSTOP, visible, enabled), or 0.
HWND first_tab_stop(HWND dialog);

}  // namespace zirt::platform::user
