// Asynchronous selection: what each socket waits for in the message loop's poll, the notifications
// it posts, and the time-outs.
//
// Notifications are posted to a hidden window of the layer's own ("ZIRT_WINSOCK"), with the
// program's message number, the socket in wParam and, in lParam, the event and error in the low 32
// bits and the selection's generation above them. The hidden window's procedure passes a
// notification on to the selected window (SendMessage, with the generation stripped) only if the
// socket still exists and its selection still has that generation. Every WSAAsyncSelect takes a
// new generation and closesocket removes the record, so notifications already queued for an
// earlier selection die on the way; the queue itself is never searched.
//
// Connect time-outs and lingering closes are measured on GetTickCount. They are checked at every
// call into the layer, at every readiness callback and by a timer on the hidden window that is set
// for the next one due, so a loop that only waits still sees them (and a test clock reaches them).
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/kernel/instances.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/io_sources.h"
#include "platform/user/message_queue.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"
#include "platform/winsock/net.h"
#include "platform/winsock/socket_internal.h"

namespace zirt::platform::winsock {
namespace {

static_assert(sizeof(LPARAM) >= 8, "notifications carry their generation above the low 32 bits");

constexpr const char* RELAY_CLASS = "ZIRT_WINSOCK";
constexpr UINT DEADLINE_TIMER = 1;
constexpr long ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

struct EventState {
    HWND relay = 0;
    DWORD generation = 0;
    DWORD connectTimeout = DEFAULT_CONNECT_TIMEOUT;
    bool deadlinesPending = false;  // a connect or lingering close may be due
    bool timerSet = false;
    DWORD timerDue = 0;
};

EventState& state() {
    static EventState instance;
    return instance;
}

DWORD next_generation() {
    DWORD& generation = state().generation;
    if (++generation == 0) {
        generation = 1;
    }
    return generation;
}

void deliver(SOCKET handle, UINT message, LPARAM packed) {
    auto generation = static_cast<DWORD>(static_cast<std::uint64_t>(packed) >> 32);
    Socket* socket = find_socket(handle);
    if (socket == nullptr || socket->selection.generation != generation ||
        socket->selection.message != message) {
        return;  // posted for a selection that no longer exists
    }
    auto notification = static_cast<LONG>(static_cast<DWORD>(packed));
    SendMessage(socket->selection.hwnd, message, handle, notification);
}

// Queued notifications die with the window; the FD_READ offers they carried are made again.
void relay_destroyed() {
    EventState& s = state();
    s.relay = 0;
    s.timerSet = false;
    for (Socket* socket : all_sockets()) {
        socket->readOffered = false;
        update_polling(*socket);
    }
}

LRESULT relay_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCDESTROY && hwnd == state().relay) {
        relay_destroyed();
    }
    if (message < WM_USER) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    deliver(wParam, message, lParam);
    return 0;
}

// Made on first need; the window layer's reset may take it (and its class) away at any time.
HWND relay_window() {
    EventState& s = state();
    if (s.relay != 0 && IsWindow(s.relay)) {
        return s.relay;
    }
    HINSTANCE instance = program_instance();
    WNDCLASS info{};
    if (!GetClassInfo(instance, RELAY_CLASS, &info)) {
        info = WNDCLASS{};
        info.lpfnWndProc = relay_procedure;
        info.hInstance = instance;
        info.lpszClassName = RELAY_CLASS;
        RegisterClass(&info);
    }
    s.relay = CreateWindow(RELAY_CLASS, "", WS_POPUP, 0, 0, 0, 0, 0, 0, instance, nullptr);
    s.timerSet = false;
    return s.relay;
}

void on_deadline_timer(HWND, UINT, UINT, DWORD) {
    state().timerSet = false;
    check_deadlines();
}

// delay: milliseconds to the next deadline, or -1 for none.
void set_deadline_timer(long delay) {
    EventState& s = state();
    if (delay < 0) {
        if (s.timerSet) {
            KillTimer(s.relay, DEADLINE_TIMER);
            s.timerSet = false;
        }
        return;
    }
    DWORD due = GetTickCount() + static_cast<DWORD>(delay);
    if (s.timerSet && due == s.timerDue) {
        return;
    }
    HWND relay = relay_window();
    if (relay == 0) {
        return;
    }
    SetTimer(relay, DEADLINE_TIMER, static_cast<UINT>(std::max(delay, 1L)), on_deadline_timer);
    s.timerSet = true;
    s.timerDue = due;
}

bool reads_polled(const Socket& socket) {
    return !socket.inputEnded && !socket.readOffered && !socket.closeOffered &&
           (socket.selection.events & (FD_READ | FD_CLOSE)) != 0;
}

short wanted_events(const Socket& socket) {
    if (socket.phase == Phase::Connecting) {
        if (!socket.nonBlocking) {
            return 0;
        }
        if (tls_handshaking(socket)) {
            return static_cast<short>(POLLIN | (socket.output.empty() ? 0 : POLLOUT));
        }
        return POLLOUT;
    }
    if (socket.phase != Phase::Connected) {
        return 0;
    }
    int events = socket.output.empty() ? 0 : POLLOUT;
    if (reads_polled(socket)) {
        // Without FD_READ only the peer's close matters: waiting for POLLIN would spin on data
        // nobody reads.
        events |= (socket.selection.events & FD_READ) ? (POLLIN | POLLRDHUP) : POLLRDHUP;
    }
    return static_cast<short>(events);
}

// The read side is ready: data waits (FD_READ), or the stream ended with nothing left before the
// end (FD_CLOSE). A plain POLLIN without any hang-up means data, without asking the system again;
// on a TLS socket only a whole record of application bytes does.
void offer_input(Socket& socket, short ready) {
    bool hangUp = (ready & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    int found = 0;
    if (socket.tls != nullptr) {
        found = tls_probe(socket);
    } else {
        found = (ready & POLLIN) && !hangUp ? 1 : net::probe_input(socket.descriptor);
    }
    if (found == -EAGAIN || found == -EINTR) {
        return;
    }
    if (found > 0) {
        if (socket.selection.events & FD_READ) {
            socket.readOffered = true;
            notify(socket, FD_READ, 0);
        } else if (hangUp) {
            socket.closeOffered = true;  // the program reads nothing: the close is news at once
            notify(socket, FD_CLOSE, 0);
        }
        return;
    }
    end_input(socket, found == 0 ? 0 : error_from_errno(-found));
}

void on_socket_ready(void* context, int, short ready) {
    auto handle = static_cast<SOCKET>(reinterpret_cast<std::uintptr_t>(context));
    check_deadlines();
    Socket* socket = find_socket(handle);
    if (socket == nullptr) {
        return;
    }
    if (socket->phase == Phase::Connecting && tls_handshaking(*socket)) {
        if ((ready & POLLOUT) && !socket->output.empty()) {
            flush_output(*socket);
        }
        advance_handshake(*socket);
    } else if (socket->phase == Phase::Connecting) {
        finish_connect(*socket, net::connect_outcome(socket->descriptor));
    } else if (socket->phase == Phase::Connected) {
        if ((ready & (POLLOUT | POLLERR | POLLHUP)) && !socket->output.empty()) {
            flush_output(*socket);
        }
        if ((ready & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) && reads_polled(*socket)) {
            offer_input(*socket, ready);
        }
    }
    update_polling(*socket);
}

}  // namespace

// A socket is a source only while it waits for something, so that a loop under the test clock
// that can never receive anything is still told so by GetMessage.
void update_polling(Socket& socket) {
    short events = wanted_events(socket);
    if (events == 0) {
        forget_polling(socket);
    } else if (socket.source == 0) {
        void* context = reinterpret_cast<void*>(static_cast<std::uintptr_t>(socket.handle));
        socket.source = user::add_io_source(socket.descriptor, events, on_socket_ready, context);
    } else if (events != socket.polled) {
        user::set_io_events(socket.source, events);
    }
    socket.polled = events;
}

void forget_polling(Socket& socket) {
    if (socket.source != 0) {
        user::remove_io_source(socket.source);
    }
    socket.source = 0;
    socket.polled = 0;
}

void notify(Socket& socket, long event, int error) {
    if ((socket.selection.events & event) == 0) {
        return;
    }
    HWND relay = relay_window();
    if (relay == 0) {
        return;
    }
    auto low = static_cast<DWORD>(MAKELONG(static_cast<WORD>(event), static_cast<WORD>(error)));
    auto packed = (static_cast<std::uint64_t>(socket.selection.generation) << 32) | low;
    PostMessage(relay, socket.selection.message, socket.handle, static_cast<LPARAM>(packed));
}

void become_connected(Socket& socket) {
    socket.phase = Phase::Connected;
    notify(socket, FD_CONNECT, 0);
    if (!socket.output.empty()) {
        flush_output(socket);
    }
    if (socket.sendError == 0) {
        notify(socket, FD_WRITE, 0);
    }
}

void finish_connect(Socket& socket, int errnoValue) {
    if (errnoValue != 0) {
        socket.phase = Phase::Idle;
        socket.output.clear();
        notify(socket, FD_CONNECT, connect_error_from_errno(errnoValue));
        return;
    }
    if (socket.tls != nullptr) {
        tls_begin_handshake(socket);
        advance_handshake(socket);
        return;
    }
    become_connected(socket);
}

void advance_handshake(Socket& socket) {
    int error = 0;
    switch (tls_advance_handshake(socket, error)) {
        case Handshake::Waiting:
            return;
        case Handshake::Accepted:
            become_connected(socket);
            offer_held_input(socket);
            return;
        case Handshake::Failed:
            socket.phase = Phase::Idle;
            socket.output.clear();
            notify(socket, FD_CONNECT, error);
            return;
    }
}

void offer_held_input(Socket& socket) {
    if (socket.phase != Phase::Connected || !reads_polled(socket) || !tls_holds_input(socket)) {
        return;
    }
    int found = tls_probe(socket);
    if (found == -EAGAIN || found == -EINTR) {
        return;  // part of a record: the descriptor tells when the rest comes
    }
    if (found > 0) {
        if (socket.selection.events & FD_READ) {
            socket.readOffered = true;
            notify(socket, FD_READ, 0);
        }
        return;
    }
    end_input(socket, found == 0 ? 0 : error_from_errno(-found));
}

void end_input(Socket& socket, int error) {
    if (error == 0 && socket.sendError == WSAECONNRESET) {
        error = WSAECONNRESET;  // the reset was already reported to a write
    } else if (error != 0 && error != WSAECONNRESET && error != WSAENETDOWN) {
        error = WSAECONNABORTED;
    }
    socket.inputEnded = true;
    socket.endError = error;
    if (!socket.closeOffered && (socket.selection.events & FD_CLOSE)) {
        socket.closeOffered = true;
        notify(socket, FD_CLOSE, error);
    }
}

void flush_output(Socket& socket) {
    int error = socket.output.flush_to(socket.descriptor);
    if (error != 0) {
        socket.sendError = error_from_errno(error);
        socket.output.clear();
    }
    if (socket.output.empty() && socket.writeOwed && socket.sendError == 0) {
        socket.writeOwed = false;
        notify(socket, FD_WRITE, 0);
    }
}

DWORD connect_timeout() {
    return state().connectTimeout;
}

void watch_deadlines() {
    state().deadlinesPending = true;
    check_deadlines();
}

void check_deadlines() {
    EventState& s = state();
    if (!s.deadlinesPending) {
        return;
    }
    DWORD now = GetTickCount();
    long next = expire_lingering(now);
    for (Socket* socket : all_sockets()) {
        if (socket->phase != Phase::Connecting || !socket->nonBlocking) {
            continue;
        }
        DWORD waited = now - socket->connectStarted;
        if (waited >= s.connectTimeout) {
            net::abort_connect(socket->descriptor);
            finish_connect(*socket, ETIMEDOUT);
            update_polling(*socket);
            continue;
        }
        long left = static_cast<long>(s.connectTimeout - waited);
        next = next < 0 ? left : std::min(next, left);
    }
    s.deadlinesPending = next >= 0;
    set_deadline_timer(next);
}

void destroy_relay() {
    if (state().relay != 0) {
        DestroyWindow(state().relay);
    }
    state().relay = 0;
    state().timerSet = false;
}

}  // namespace zirt::platform::winsock

using namespace zirt::platform::winsock;

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
    Socket* socket = checked_socket(s);
    if (socket == nullptr) {
        return SOCKET_ERROR;
    }
    // Messages below WM_USER are the window system's own; the relay could not tell them apart.
    if ((events & ~ALL_EVENTS) != 0 || (events != 0 && (!IsWindow(hwnd) || message < WM_USER))) {
        return fail(WSAEINVAL);
    }
    socket->nonBlocking = true;
    socket->selection = {hwnd, message, events, next_generation()};
    socket->readOffered = false;
    socket->closeOffered = false;
    socket->writeOwed = false;
    if (events != 0) {
        relay_window();  // made now, in the program's call, rather than inside a poll callback
    }
    if (socket->phase == Phase::Connected && socket->sendError == 0) {
        notify(*socket, FD_WRITE, 0);
    }
    if (socket->inputEnded) {
        end_input(*socket, socket->endError);
    }
    offer_held_input(*socket);
    update_polling(*socket);
    return 0;
}

void zirt::platform::set_connect_timeout(DWORD milliseconds) {
    state().connectTimeout = milliseconds != 0 ? milliseconds : DEFAULT_CONNECT_TIMEOUT;
}
