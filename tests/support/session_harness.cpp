/*
 * Builds a running session for a test: it gives the program's globals fixed values, points new
 * connections at a loopback listener in the same process, and opens the session window. open()
 * comes first, then connect(), which accepts at the host end and gives the host_ functions a peer
 * to work with. The calling thread drives both ends, so transfers alternate socket calls with
 * message pumping. MdiClientStandIn is independent of the harness and fills hwndMDIClient while it
 * lives.
 */
#include "support/session_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/api.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/test_session_window.h"

namespace zirt::testing {
namespace {

constexpr const char* MDI_STAND_IN = "TEST_MDI_CLIENT";

LRESULT mdi_stand_in_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MDIDESTROY) {
        DestroyWindow(static_cast<HWND>(wParam));
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

MdiClientStandIn::MdiClientStandIn() {
    WNDCLASS windowClass{};
    if (!GetClassInfo(hInstance, MDI_STAND_IN, &windowClass)) {
        windowClass = WNDCLASS{};
        windowClass.lpfnWndProc = mdi_stand_in_proc;
        windowClass.hInstance = hInstance;
        windowClass.lpszClassName = MDI_STAND_IN;
        RegisterClass(&windowClass);
    }
    hwnd_ = CreateWindow(MDI_STAND_IN, "", WS_POPUP, 0, 0, 0, 0, 0, 0, hInstance, nullptr);
    hwndMDIClient = hwnd_;
}

MdiClientStandIn::~MdiClientStandIn() {
    // Cleared before the window goes, so that nothing run by its destruction finds a handle to a
    // dying window.
    hwndMDIClient = 0;
    DestroyWindow(hwnd_);
}

SessionHarness::SessionHarness(const char* character, const char* password) {
    // A hook left by an earlier test may refer to locals that are gone.
    onOutputChange = nullptr;
    onSocketEvent = nullptr;
    EXPECT_TRUE(allocate_program_buffers());
    std::strcpy(requestCharacter, character);
    std::strcpy(requestPassword, password);
    // Must precede register_test_session_class(), which copies hInstance into the window class.
    hInstance = zirt::platform::program_instance();
    echo_sends = 1;
    telnet_enabled = 1;
    mccp_enabled = 1;
    ansi = 1;
    cmd_prefix[0] = ';';
    sendFont = 0;
    globalLogFile = 0;
    newCharacter = 0;
    debugMode = 0;
    WSADATA data{};
    WSAStartup(0x0101, &data);
    register_test_session_class();
    // Sessions connect to the harness's own host.
    resolvedAddress = inet_addr("127.0.0.1");
    requestPortNumber = listener_.port();
}

SessionHarness::~SessionHarness() {
    onOutputChange = nullptr;
    onSocketEvent = nullptr;
    // The session may have ended itself and taken its window along. Otherwise the window goes
    // here, while Winsock and the program buffers still exist for destroy_session.
    if (IsWindow(hwnd_)) {
        DestroyWindow(hwnd_);
    }
    WSACleanup();
    free_program_buffers();
}

bool SessionHarness::open(bool visible) {
    hwnd_ = CreateWindow(TEST_SESSION_CLASS, requestCharacter,
                         WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0, 80 * 9, 24 * 16, 0,
                         0, hInstance, nullptr);
    run();
    return hwnd_ != 0;
}

// A failed ASSERT leaves only this function; the calling test carries on.
void SessionHarness::connect() {
    ASSERT_NE(session(), nullptr);
    ASSERT_NE(session()->socket, -1);
    // Both ends know once the session saw FD_CONNECT and the host accepted.
    ASSERT_TRUE(pump_until([&] { return (session()->status & STATUS_CONNECTED) && host_.valid(); },
                           [&] {
                               if (host_.valid()) {
                                   return false;
                               }
                               host_ = listener_.accept();
                               return host_.valid();
                           }));
}

// write_some may take only part of the text, so the program runs after each piece to drain its end
// and make room. Empty input runs nothing.
void SessionHarness::host_sends(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        sent += host_.write_some(std::string_view(bytes).substr(sent));
        run();
    }
}

void SessionHarness::host_resets() {
    host_.reset();
}

std::string SessionHarness::host_received() {
    pump_until([&] { return host_.read_available() == 0; });
    return host_.received();
}

std::string SessionHarness::host_received_since() {
    std::string all = host_received();
    host_.acknowledge_now();
    // hostSeen_ is an offset into the host's whole text: after "ab" it is 2, and once "abcd" has
    // arrived the next call returns "cd". Clearing the host's text between calls would break this.
    std::string fresh = all.substr(hostSeen_);
    hostSeen_ = all.size();
    return fresh;
}

std::string SessionHarness::output_text() const {
    Session* s = session();
    if (s == nullptr) {
        return {};
    }
    // Past 64 KB the whole text comes by its range (GetWindowText stops there).
    auto length = static_cast<LONG>(GetWindowTextLength(s->hwndOutput));
    // One extra byte for the terminator: five characters need a buffer of six, and the count
    // returned, 5, trims it again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    EditTextRange range{0, length, text.data()};
    text.resize(static_cast<size_t>(
        SendMessage(s->hwndOutput, EM_EXGETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
    return text;
}

Session* SessionHarness::session() const {
    return session_from_window(hwnd_);
}

}  // namespace zirt::testing
