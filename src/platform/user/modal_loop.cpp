// The nested loop of modal windows and what they take away and give back.
#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

// The dialogs whose modal loops are running, the innermost last.
std::vector<HWND>& running_dialogs() {
    static std::vector<HWND> dialogs;
    return dialogs;
}

// Keeps a dialog on the list for the length of its loop, however the loop is left.
class RunningDialog {
  public:
    explicit RunningDialog(HWND dialog) { running_dialogs().push_back(dialog); }
    ~RunningDialog() { running_dialogs().pop_back(); }
    RunningDialog(const RunningDialog&) = delete;
    RunningDialog& operator=(const RunningDialog&) = delete;
};

}  // namespace

HWND innermost_modal_dialog() {
    for (auto at = running_dialogs().rbegin(); at != running_dialogs().rend(); ++at) {
        if (IsWindow(*at)) {
            return *at;
        }
    }
    return 0;
}

ModalScope::ModalScope(HWND owner, bool taskModal)
    : focus_(GetFocus()), active_(GetActiveWindow()) {
    if (taskModal) {
        // Disabling sends WM_ENABLE, whose handlers may make or destroy windows: walk a copy.
        for (HWND hwnd : std::vector<HWND>(top_level_windows())) {
            disable(hwnd);
        }
    } else if (owner != 0) {
        disable(owner);
    }
}

ModalScope::~ModalScope() {
    close(0);
}

void ModalScope::disable(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->destroying) {
        return;
    }
    if (!EnableWindow(hwnd, FALSE)) {
        disabled_.push_back(hwnd);
    }
}

// Windows are enabled before the dialog goes, so that the activation that follows can land on
// them; a window that was disabled before the scope began stays disabled.
void ModalScope::close(HWND dialog) {
    if (closed_) {
        return;
    }
    closed_ = true;
    for (auto at = disabled_.rbegin(); at != disabled_.rend(); ++at) {
        if (IsWindow(*at)) {
            EnableWindow(*at, TRUE);
        }
    }
    if (dialog != 0 && IsWindow(dialog)) {
        DestroyWindow(dialog);
    }
    if (GetFocus() != 0) {
        return;  // the person put the focus somewhere else meanwhile
    }
    if (IsWindow(active_) && is_effectively_enabled(active_)) {
        SetActiveWindow(active_);
    }
    if (IsWindow(focus_)) {
        SetFocus(focus_);
    }
}

int run_modal_loop(HWND dialog, int failure) {
    std::shared_ptr<DialogState> state = dialog_state(dialog);
    if (state == nullptr) {
        return failure;
    }
    // The dialog's handle could be issued again once it is gone: the record tells them apart.
    auto running = [&] { return !state->ended && dialog_state(dialog) == state; };
    RunningDialog listed(dialog);
    MSG msg{};
    while (running()) {
        if (!GetMessage(&msg, 0, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return failure;
        }
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return state->ended ? state->result : failure;
}

}  // namespace zirt::platform::user
