// Connecting runs inside the session window's WM_CREATE and keeps the program running through the
// session's bounded pump; the outcome arrives as FD_CONNECT, handled inside that pump. The record
// is held for the whole of it: a nested loop may close the window meanwhile, and the wait then
// still reads the closing flag.
#include "connection/connecting.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "connection/certificate_trust.h"
#include "script/hotkeys.h"
#include "script/prompt_dialog.h"
#include "script/script_file.h"
#include "session/host_mccp.h"
#include "session/receive_path.h"
#include "session/send_path.h"
#include "session/session.h"
#include "shell/program_buffers.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr int NOVASYNC_MISSING = 20050;
constexpr DWORD CANCEL_DIALOG_DELAY = 1000;
constexpr DWORD MARK_PERIOD = 250;
constexpr int MARK_ID = 320;

bool insufficient_memory(const Session* session) {
    show_warning(session->characterName, "Insufficient memory");
    return false;
}

bool start_without_connection(Session* session) {
    send_line(session, "Debugging ON - connection will not be attempted!\r\n", ECHO_ONLY_NOTICE);
    if (!load_script_file(session)) {
        return insufficient_memory(session);
    }
    if (is_closing(session)) {  // "init" closed it
        return false;
    }
    load_hotkeys(session);
    return true;
}

// The certificate is checked against the host as the person named it (a saved character keeps the
// name for a TLS session), or against the address when no name was given.
void note_tls_host(Session* session) {
    session->tls = requestTls;
    if (!session->tls) {
        return;
    }
    char host[REQUEST_STRING_SIZE] = {};
    if (requestAddress[0] != '\0') {
        lstrcpyn(host, requestAddress, sizeof host);
    } else {
        const auto* bytes = reinterpret_cast<const BYTE*>(&resolvedAddress);
        lstrcpyn(host, format_message("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]),
                 sizeof host);
    }
    certificate_key(session->certificateKey, sizeof session->certificateKey, host,
                    requestPortNumber);
}

// The host part of the certificate key: all before its last ":".
void key_host(const Session* session, char* host, int size) {
    lstrcpyn(host, session->certificateKey, size);
    char* colon = std::strrchr(host, ':');
    if (colon != nullptr) {
        *colon = '\0';
    }
}

bool make_tls(Session* session, SOCKET s) {
    char host[sizeof session->certificateKey] = {};
    char pin[zirt::platform::TLS_FINGERPRINT_SIZE] = {};
    key_host(session, host, sizeof host);
    trusted_fingerprint(session->certificateKey, pin, sizeof pin);
    if (zirt::platform::make_tls_socket(s, host, pin) == 0) {
        return true;
    }
    show_winsock_error("Could not start TLS");
    return false;
}

// A socket whose notifications go to the session window, or INVALID_SOCKET after the box.
SOCKET open_socket(Session* session) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        show_winsock_error("Could not open socket");
        return INVALID_SOCKET;
    }
    if (WSAAsyncSelect(s, session->hwndSession, SOCKET_NOTIFICATION, SESSION_SOCKET_EVENTS) != 0) {
        int error = WSAGetLastError();
        closesocket(s);  // not in the record yet: nobody else would ever close it
        WSASetLastError(error);
        if (error == NOVASYNC_MISSING) {
            show_warning("Winsock", "This Winsock requires NOVASYNC.EXE in your path");
        } else {
            show_winsock_error("No async support");
        }
        return INVALID_SOCKET;
    }
    if (session->tls && !make_tls(session, s)) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Later than the deadline, also when the tick count wraps in between.
bool is_past(DWORD deadline) {
    return static_cast<std::int32_t>(GetTickCount() - deadline) > 0;
}

void show_cancel_dialog(Session* session) {
    session->cancelDialogProc = MakeProcInstance(&prompt_dialog_proc, hInstance);
    if (session->cancelDialogProc == nullptr) {
        return;
    }
    cancelDialog = CreateDialogParam(hInstance, "ZIRT_CANCEL", session->hwndSession,
                                     session->cancelDialogProc, reinterpret_cast<LPARAM>(session));
    if (cancelDialog == 0) {  // tried again at the next turn of the mark
        FreeProcInstance(session->cancelDialogProc);
        session->cancelDialogProc = nullptr;
    }
}

// The dialog goes with the session window when that is closed during the wait; its handle is then
// no longer this session's dialog.
void end_cancel_dialog(Session* session) {
    if (session->cancelDialogProc == nullptr) {
        return;
    }
    if (IsWindow(cancelDialog) &&
        GetWindowLong(cancelDialog, DWL_USER) == reinterpret_cast<LONG_PTR>(session)) {
        DestroyWindow(cancelDialog);
    }
    cancelDialog = 0;
    FreeProcInstance(session->cancelDialogProc);
    session->cancelDialogProc = nullptr;
    if (!is_closing(session)) {
        SetFocus(session->hwndInput);
    }
}

// Runs until any status bit is set: the outcome of the connect, Cancel, Enter or Escape, the
// window closed, or WM_QUIT. A second after the start the dialog appears; its mark turns every
// quarter second from then on.
void wait_for_connection(Session* session) {
    DWORD deadline = GetTickCount() + CANCEL_DIALOG_DELAY;
    char mark[] = {'\xB0', ' ', '\0'};
    while (session->status == 0) {
        if (!pump_messages(session, 1) || !is_past(deadline)) {
            continue;
        }
        if (session->cancelDialogProc == nullptr) {
            show_cancel_dialog(session);
        }
        if (cancelDialog != 0) {
            SetDlgItemText(cancelDialog, MARK_ID, mark);
        }
        std::swap(mark[0], mark[1]);
        deadline += MARK_PERIOD;
    }
    end_cancel_dialog(session);
}

bool connect_outcome(Session* session) {
    BYTE status = session->status;
    if (status & (STATUS_CLOSING | STATUS_RETRY)) {
        return false;
    }
    if (status & STATUS_CONNECTED) {
        return (status & STATUS_FAILURE_SHOWN) ? insufficient_memory(session) : true;
    }
    if (status & STATUS_FAILURE_SHOWN) {
        return false;
    }
    show_warning("Winsock", "Connection timed out");
    return false;
}

bool connect_once(Session* session) {
    SOCKET s = open_socket(session);
    if (s == INVALID_SOCKET) {
        return false;
    }
    session->socket = static_cast<short>(s);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(requestPortNumber);
    address.sin_addr.s_addr = resolvedAddress;
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;  // FD_CONNECT finishes the start
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
        show_winsock_error("Could not connect");
        return false;
    }
    wait_for_connection(session);
    return connect_outcome(session);
}

// A certificate the person has just trusted is met again by a new connect: the old connection
// ended at the handshake. Each round needs the person's answer, so the rounds are theirs to end.
bool connect_and_wait(Session* session) {
    note_tls_host(session);
    for (;;) {
        bool made = connect_once(session);
        if (!(session->status & STATUS_RETRY) || is_closing(session)) {
            return made;
        }
        session->status &= static_cast<BYTE>(~STATUS_RETRY);
        if (session->socket != -1) {
            auto s = static_cast<SOCKET>(session->socket);
            WSAAsyncSelect(s, session->hwndSession, 0, 0);
            closesocket(s);
            session->socket = -1;
        }
    }
}

void report_connect_failure(Session* session, LPCSTR text) {
    hold_session(session);
    show_warning("Winsock", text);
    session->status |= STATUS_FAILURE_SHOWN;
    release_session(session);
}

// Why the handshake ended, in the words of the box.
LPCSTR tls_failure_text(WORD error, const zirt::platform::TlsFailure& failure) {
    switch (error) {
        case zirt::platform::TLS_EREFUSED:
            return format_message("TLS handshake refused by the host: %s", failure.detail);
        case zirt::platform::TLS_EPROTOCOL:
            return format_message("TLS failed - the host does not speak TLS on this port (%s)",
                                  failure.detail);
        case zirt::platform::TLS_ERESET:
            return format_message("TLS failed - %s", failure.detail);
        case zirt::platform::TLS_ECERTUNKNOWN:
        case zirt::platform::TLS_ECERTCHANGED:
            return format_message("Certificate refused: %s", failure.detail);
        default:
            return format_message("TLS handshake failed: %s", failure.detail);
    }
}

// A certificate that does not verify, or that changed, is the person's to trust; until they do,
// the connect has failed. Any other failure of the handshake gets its box.
void on_tls_failure(Session* session, WORD error) {
    zirt::platform::TlsFailure failure{};
    if (session->socket == -1 ||
        !zirt::platform::tls_failure(static_cast<SOCKET>(session->socket), &failure)) {
        failure = zirt::platform::TlsFailure{};
        lstrcpyn(failure.detail, "no reason given", sizeof failure.detail);
    }
    bool question =
        error == zirt::platform::TLS_ECERTUNKNOWN || error == zirt::platform::TLS_ECERTCHANGED;
    if (!question) {
        report_connect_failure(session, tls_failure_text(error, failure));
        return;
    }
    hold_session(session);
    int answer = ask_to_trust(session->certificateKey, failure);
    if (answer == 1) {
        trust_fingerprint(session->certificateKey, failure.fingerprint);
    }
    if (answer < 0) {  // never asked: the refusal is said all the same
        report_connect_failure(session, tls_failure_text(error, failure));
    } else if (!is_closing(session)) {
        session->status |= answer == 1 ? STATUS_RETRY : STATUS_FAILURE_SHOWN;
    }
    release_session(session);
}

// "init" may close the session; what follows it is then left undone.
void finish_start(Session* session) {
    session->status |= STATUS_CONNECTED;
    hold_session(session);
    if (!load_script_file(session)) {
        session->status |= STATUS_FAILURE_SHOWN;  // the connect wait reports it
    } else if (!is_closing(session)) {
        load_hotkeys(session);
        ShowWindow(session->hwndSession, SW_SHOW);
    }
    release_session(session);
}

// A session that is being closed (Cancel pressed as the connect completed) starts nothing.
void on_connect(Session* session, WORD error) {
    if (is_closing(session)) {
        return;
    }
    switch (error) {
        case 0:
            finish_start(session);
            break;
        case WSAETIMEDOUT:
            session->status |= STATUS_TIMED_OUT;
            break;
        case WSAECONNREFUSED:
            report_connect_failure(session, "Host refused connection");
            break;
        case zirt::platform::TLS_ECERTUNKNOWN:
        case zirt::platform::TLS_ECERTCHANGED:
        case zirt::platform::TLS_EREFUSED:
        case zirt::platform::TLS_EPROTOCOL:
        case zirt::platform::TLS_ERESET:
        case zirt::platform::TLS_EFAILED:
            on_tls_failure(session, error);
            break;
        default:
            report_connect_failure(
                session, format_message("Failed to connect - Winsock Error: %d", error - 10000));
            break;
    }
}

// While the receive drain works through received text, received text waits for its turn, or the
// inflater still holds some, the close waits for it to end (see resume_closing): the lines
// received before the close still fire their triggers.
void on_close(Session* session, SOCKET socket) {
    if ((session->mode & MODE_RECEIVE_DRAIN) || has_received_text(session) ||
        compression_holds(session)) {
        session->closeDeferred = 1;
        return;
    }
    session->status |= STATUS_CLOSING;
    if (session->socket != -1 && static_cast<SOCKET>(session->socket) == socket) {
        closesocket(socket);
        session->socket = -1;
    }
    if (!(session->status & STATUS_CONNECTED)) {
        return;
    }
    HWND hwndSession = session->hwndSession;
    hold_session(session);
    show_warning("Session End", "Connection closed");
    if (!session->released) {  // not closed by other means while the box was up
        PostMessage(hwndMDIClient, WM_MDIDESTROY, hwndSession, 0);
    }
    release_session(session);
}

}  // namespace

bool connect_session(Session* session) {
    hold_session(session);
    bool made = debugMode ? start_without_connection(session) : connect_and_wait(session);
    release_session(session);
    return made;
}

void on_socket_event(HWND hwndSession, SOCKET socket, WORD event, WORD error) {
    Session* session = session_from_window(hwndSession);
    if (session == nullptr) {
        return;
    }
    switch (event) {
        case FD_CLOSE:
            on_close(session, socket);
            break;
        case FD_READ:
            read_socket_data(session, socket);
            break;
        case FD_CONNECT:
            on_connect(session, error);
            break;
        default:
            break;
    }
}

void resume_closing(Session* session) {
    repost_deferred(session, &session->closeDeferred, FD_CLOSE);
}
