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
SessionHarness::SessionHarness(const char* character, const char* password) {
    onOutputChange = nullptr;
    EXPECT_TRUE(allocate_program_buffers());
    std::strcpy(requestCharacter, character);
    std::strcpy(requestPassword, password);
    hInstance = zirt::platform::program_instance();
    echo_sends = 1;
    cmd_prefix[0] = ';';
    sendFont = 0;
    globalLogFile = 0;
    newCharacter = 0;
    debugMode = 0;
    WSADATA data{};
    WSAStartup(0x0101, &data);
    register_test_session_class();
}

SessionHarness::~SessionHarness() {
    onOutputChange = nullptr;
    if (IsWindow(hwnd_)) {
        DestroyWindow(hwnd_);
    }
    WSACleanup();
    free_program_buffers();
}

bool SessionHarness::open() {
    hwnd_ = CreateWindow(TEST_SESSION_CLASS, requestCharacter, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                         0, 80 * 9, 24 * 16, 0, 0, hInstance, nullptr);
    run();
    return hwnd_ != 0;
}

void SessionHarness::connect() {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    WSAAsyncSelect(s, hwnd_, SOCKET_NOTIFICATION, FD_READ | FD_CONNECT | FD_CLOSE);
    session()->socket = static_cast<short>(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener_.port());
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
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

std::string SessionHarness::output_text() const {
    Session* s = session();
    if (s == nullptr) {
        return {};
    }
    std::string text(static_cast<size_t>(GetWindowTextLength(s->hwndOutput)) + 1, '\0');
    text.resize(static_cast<size_t>(
        GetWindowText(s->hwndOutput, text.data(), static_cast<int>(text.size()))));
    return text;
}

Session* SessionHarness::session() const {
    return session_from_window(hwnd_);
}

}  // namespace zirt::testing
