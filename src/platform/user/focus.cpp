// Keyboard focus, activation of top-level windows and enabling.
#include <unordered_map>

#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

struct FocusState {
    HWND focus = 0;
    HWND active = 0;
    // The focus each top-level window had when it was last deactivated, given back when it is
    // activated again.
    std::unordered_map<HWND, HWND> remembered;
};

FocusState& state() {
    static FocusState instance;
    return instance;
}

HWND top_level_of(HWND hwnd) {
    Window* window = find_window(hwnd);
    while (window != nullptr && window->parent != 0) {
        window = find_window(window->parent);
    }
    return window == nullptr ? 0 : window->hwnd;
}

bool within(HWND hwnd, HWND ancestor) {
    return hwnd == ancestor || IsChild(ancestor, hwnd);
}

// Whether `hwnd` belongs to `owner` through a chain of owners (owned windows go with their owner).
bool owned_by(HWND hwnd, HWND owner) {
    for (Window* window = find_window(hwnd); window != nullptr && window->owner != 0;
         window = find_window(window->owner)) {
        if (window->owner == owner) {
            return true;
        }
    }
    return false;
}

bool can_take_focus(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && !window->destroying && is_effectively_enabled(hwnd) &&
           is_shown(hwnd);
}

}  // namespace

// The focus leaves a window that is going away or being hidden: it goes to the nearest ancestor
// that can take it, or nowhere. The window losing it gets no WM_KILLFOCUS when it is being
// destroyed, since its handlers may already have released what they would touch.
void forget_focus_within(HWND dying) {
    FocusState& s = state();
    for (auto& [topLevel, remembered] : s.remembered) {
        if (remembered != 0 && within(remembered, dying)) {
            remembered = 0;
        }
    }
    s.remembered.erase(dying);
    if (s.focus == 0 || !within(s.focus, dying)) {
        return;
    }
    Window* window = find_window(dying);
    HWND heir = window != nullptr && (window->style & WS_CHILD) ? window->parent : 0;
    while (heir != 0 && !can_take_focus(heir)) {
        Window* up = find_window(heir);
        heir = up != nullptr && (up->style & WS_CHILD) ? up->parent : 0;
    }
    if (window == nullptr || window->destroying) {
        s.focus = 0;
        // A box still waiting for its answer (one without an owner leaves the other windows
        // usable) takes the keys back from a window that goes with them: with no window manager
        // to switch to it, the mouse would be the only way left to answer it.
        HWND box = innermost_modal_dialog();
        if (box != 0 && !within(dying, box) && !owned_by(box, dying) && can_take_focus(box)) {
            SetActiveWindow(box);
            if (s.focus == 0) {
                SetFocus(box);
            }
            return;
        }
    }
    SetFocus(heir);
}

void reset_focus() {
    state() = FocusState{};
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

HWND SetFocus(HWND hwnd) {
    FocusState& s = state();
    HWND old = s.focus;
    if (hwnd != 0 && !can_take_focus(hwnd)) {
        return 0;
    }
    if (hwnd == old) {
        return old;
    }
    HWND topLevel = top_level_of(hwnd);
    if (hwnd != 0 && topLevel != s.active && IsWindowEnabled(topLevel)) {
        SetActiveWindow(topLevel);
        if (s.focus == hwnd) {
            return old;
        }
        old = s.focus;
    }
    s.focus = hwnd;
    if (old != 0 && IsWindow(old)) {
        SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    }
    // The old window's handler may have moved the focus on; only a focus still ours is announced.
    if (hwnd != 0 && s.focus == hwnd && IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SETFOCUS, old, 0);
    }
    request_redraw();
    return old;
}

HWND GetFocus() {
    return IsWindow(state().focus) ? state().focus : 0;
}

HWND SetActiveWindow(HWND hwnd) {
    FocusState& s = state();
    HWND old = s.active;
    hwnd = top_level_of(hwnd);
    if (hwnd == old) {
        return old;
    }
    if (old != 0 && IsWindow(old)) {
        if (s.focus != 0 && within(s.focus, old)) {
            s.remembered[old] = s.focus;
        }
        SendMessage(old, WM_ACTIVATE, 0, MAKELPARAM(hwnd, 0));
    }
    s.active = hwnd;
    if (hwnd == 0 || !IsWindow(hwnd)) {
        request_redraw();
        return old;
    }
    bring_to_top(hwnd);
    SendMessage(hwnd, WM_ACTIVATE, 1, MAKELPARAM(old, IsIconic(hwnd) ? 1 : 0));
    if (s.active == hwnd && (s.focus == 0 || !within(s.focus, hwnd))) {
        HWND back = s.remembered[hwnd];
        SetFocus(back != 0 && can_take_focus(back) ? back : hwnd);
    }
    return old;
}

HWND GetActiveWindow() {
    return IsWindow(state().active) ? state().active : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* window = find_window(hwnd);
    if (window == nullptr) {
        return FALSE;
    }
    BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    if ((enable != FALSE) == !wasDisabled) {
        return wasDisabled;
    }
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        if (state().focus != 0 && within(state().focus, hwnd)) {
            SetFocus(0);
        }
    }
    request_redraw();
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}
