// Start-up runs once, strictly in order; a step that fails releases what the earlier ones made,
// shows its "Init" box and ends the program with 0. Settings are saved only on the normal end,
// which SIGHUP, SIGTERM and SIGINT also take (the loop ends as on WM_QUIT).
#include "shell/startup.h"

#include <cstring>

#include "platform/user/end_signals.h"
#include "resources/program_resources.h"
#include "shell/command_line.h"
#include "shell/frame_window.h"
#include "shell/keyboard.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/session_window.h"
#include "shell/settings.h"
#include "shell/warnings.h"

namespace {

constexpr DWORD UNKNOWN_ADDRESS = 0xFFFFFFFFu;
constexpr WPARAM OPEN_COMMAND = 101;

bool register_class(LPCSTR name, WNDPROC procedure, int windowExtra, int background,
                    HINSTANCE instance) {
    WNDCLASS windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = windowExtra;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(instance, "ZIRT");
    windowClass.hbrBackground = static_cast<HBRUSH>(background + 1);
    windowClass.lpszClassName = name;
    return RegisterClass(&windowClass) != 0;
}

// The second-to-last popup of each menu takes the window list.
void load_menus() {
    frameMenu = LoadMenu(hInstance, "ZIRT");
    sessionMenu = LoadMenu(hInstance, "ZIRT_SESSION");
    frameWindowMenu = GetSubMenu(frameMenu, GetMenuItemCount(frameMenu) - 2);
    sessionWindowMenu = GetSubMenu(sessionMenu, GetMenuItemCount(sessionMenu) - 2);
}

void delete_object(HANDLE* object) {
    if (*object != 0) {
        DeleteObject(*object);
        *object = 0;
    }
}

// Shift+F1 to F12 reach the focused window untranslated, for its hotkeys.
bool is_shifted_function_key(const MSG& msg) {
    bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ||
                      msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP;
    return keyMessage && msg.wParam >= VK_F1 && msg.wParam <= VK_F12 && key_is_down(VK_SHIFT);
}

}  // namespace

bool register_classes(HINSTANCE instance) {
    if (!register_class("ZIRT", &frame_window_proc, 0, COLOR_APPWORKSPACE, instance) ||
        !register_class("ZIRT_SESSION", &session_window_proc, 4, COLOR_WINDOW, instance)) {
        return false;
    }
    hInstance = instance;
    return true;
}

void unregister_classes() {
    hwndFrame = 0;
    hwndMDIClient = 0;
    UnregisterClass("ZIRT_SESSION", hInstance);
    UnregisterClass("ZIRT", hInstance);
}

bool start_winsock() {
    localAddress = UNKNOWN_ADDRESS;
    WSADATA data{};
    if (WSAStartup(0x0101, &data) != 0) {
        return false;
    }
    char name[128];
    if (gethostname(name, static_cast<int>(sizeof name)) == 0) {
        hostent* host = gethostbyname(name);
        if (host != nullptr && host->h_addr_list[0] != nullptr) {
            std::memcpy(&localAddress, host->h_addr_list[0], sizeof localAddress);
        }
    }
    if (localAddress == 0) {
        localAddress = UNKNOWN_ADDRESS;
    }
    return true;
}

void release_program_resources(LPCSTR message) {
    if (globalLogFile != 0) {
        _lclose(globalLogFile);
        globalLogFile = 0;
    }
    delete_object(&redBrush);
    delete_object(&greenBrush);
    if (message != nullptr) {
        show_warning("Init", message);
    }
    delete_object(&sendFont);
    if (localAddress != 0) {
        WSACleanup();
        localAddress = 0;
    }
    if (hInstance != 0) {
        unregister_classes();
        hInstance = 0;
    }
    free_program_buffers();
}

bool start_program(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   CommandLineParsed parsed) {
    if (previousInstance != 0) {
        HWND running = FindWindow("ZIRT", "ZIRT");
        if (running != 0) {
            SetActiveWindow(running);
        }
        return false;
    }
    if (!allocate_program_buffers()) {
        return false;
    }
    parse_command_line(commandLine);
    if (parsed != nullptr) {
        parsed(commandLine);
    }
    // The classes load the icon and the menus come next: the resources must be known first.
    zirt::resources::register_program_resources(instance);
    if (!register_classes(instance)) {
        release_program_resources("Class error");
        return false;
    }
    if (!start_winsock()) {
        release_program_resources("Check Winsock installation");
        return false;
    }
    load_settings();
    load_menus();
    if (!create_frame_window()) {
        release_program_resources("Close some apps and try again");
        return false;
    }
    ShowWindow(hwndFrame, SW_SHOW);
    UpdateWindow(hwndFrame);
    if (autoOpen != 0) {
        PostMessage(hwndFrame, WM_COMMAND, OPEN_COMMAND, 0);
    }
    return true;
}

int run_main_loop() {
    MSG msg{};
    while (GetMessage(&msg, 0, 0, 0)) {
        if (is_shifted_function_key(msg)) {
            DispatchMessage(&msg);
        } else if (!TranslateMDISysAccel(hwndMDIClient, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

void end_program() {
    save_settings();
    release_program_resources(nullptr);
}

int zirt_main(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand,
              CommandLineParsed parsed) {
    (void)showCommand;
    // From the start, so that a signal while the About box is up ends the program in order too.
    zirt::platform::end_loop_on_signals();
    int exitCode = 0;
    if (start_program(instance, previousInstance, commandLine, parsed)) {
        exitCode = run_main_loop();
        end_program();
    }
    zirt::platform::stop_ending_loop_on_signals();
    return exitCode;
}
