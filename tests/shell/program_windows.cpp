/*
 * Starts the program inside the test process, opens sessions in it and takes it down again. The
 * constructor resets the globals and writes the settings file before start_program runs. The
 * program then ends by one of two ways, run_to_end or the destructor, and running_ keeps the
 * second from ending it again.
 */
#include "program_windows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kernel/instances.h"
#include "session/session.h"
#include "shell/frame_window.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"

namespace zirt::testing {
namespace {

std::string this_machine() {
    start_winsock();
    // The bytes are taken in memory order, the first one leading the dotted form.
    const auto* bytes = reinterpret_cast<const BYTE*>(&localAddress);
    std::string dotted = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                         std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
    WSACleanup();
    // Zeroed again so that the program's own start does not find an address left from here.
    localAddress = 0;
    return dotted;
}

}  // namespace

HWND session_window_titled(const std::string& title) {
    for (HWND w = GetWindow(hwndMDIClient, GW_CHILD); w != 0; w = GetWindow(w, GW_HWNDNEXT)) {
        // A window with an owner is the icon title of a minimized child, which can carry the same
        // text; only the session window itself is wanted.
        if (ProgramWindows::text_of(w) == title && GetWindow(w, GW_OWNER) == 0) {
            return w;
        }
    }
    return 0;
}

ProgramWindows::ProgramWindows(const std::string& commandLine, zirt::display::CellSize screen)
    : user_(screen) {
    reset_program_values();
    std::filesystem::create_directories(settings_folder());
    write_file(settings_folder() + "/ZIRT.INI",
               "[Options]\r\nhost_addr=" + this_machine() + "\r\n");
    std::string text = commandLine;
    running_ = start_program(zirt::platform::program_instance(), 0, text.data());
    // A constructor cannot use gtest's fatal assertions, so a failed start is only recorded here;
    // the destructor then has nothing to end.
    EXPECT_TRUE(running_);
    run();
}

ProgramWindows::~ProgramWindows() {
    if (!running_) {
        return;
    }
    end_started_program();
}

void end_started_program() {
    if (IsWindow(hwndFrame)) {
        DestroyWindow(hwndFrame);
    }
    MSG msg{};
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // A quit message left in the queue would end the next program's main loop at once, so it
        // is taken out and dropped.
        if (msg.message != WM_QUIT) {
            DispatchMessage(&msg);
        }
    }
    end_program();
}

HWND ProgramWindows::open_session(const std::string& character, const std::string& script) {
    lstrcpyn(requestCharacter, character.c_str(), REQUEST_STRING_SIZE);
    // The request strings are global, so a password or script from an earlier session would
    // otherwise carry over.
    requestPassword[0] = '\0';
    requestScript[0] = '\0';
    if (!script.empty()) {
        std::string name = character + ".zrt";
        write_file(name, script);
        lstrcpyn(requestScript, name.c_str(), REQUEST_STRING_SIZE);
    }
    if (!create_session_window()) {
        return 0;
    }
    HWND window = session_window_titled(character);
    if (Session* s = session(window); s != nullptr && debugMode) {
        // The tests start from what the session itself showed: the debug notice goes.
        std::string notice =
            character + "!> Debugging ON - connection will not be attempted!\r\n\r\n";
        if (output(window).rfind(notice, 0) == 0) {
            // Start and end travel in the low and high word: for "Hero" the notice is 59
            // characters, so 0 to 59 is selected and then replaced by nothing.
            SendMessage(s->hwndOutput, EM_SETSEL, 1,
                        MAKELPARAM(0, static_cast<WORD>(notice.size())));
            SendMessage(s->hwndOutput, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        }
    }
    run();
    return window;
}

int ProgramWindows::exit_by_menu() {
    // Qualified because the member of the same name hides the free function.
    zirt::testing::exit_by_menu(answers_);
    return run_to_end();
}

int ProgramWindows::run_to_end() {
    int code = run_main_loop();
    end_program();
    running_ = false;
    return code;
}

Session* ProgramWindows::session(HWND window) {
    return window != 0 ? session_from_window(window) : nullptr;
}

std::string ProgramWindows::text_of(HWND window) {
    // One character more for the terminator GetWindowText writes, cut off again below.
    std::string text(static_cast<size_t>(GetWindowTextLength(window)) + 1, '\0');
    GetWindowText(window, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

std::string ProgramWindows::output(HWND window) {
    Session* s = session(window);
    // An empty result means either an empty pane or a window without a session.
    return s != nullptr ? text_of(s->hwndOutput) : std::string();
}

std::string ProgramWindows::input(HWND window) {
    Session* s = session(window);
    return s != nullptr ? text_of(s->hwndInput) : std::string();
}

}  // namespace zirt::testing
