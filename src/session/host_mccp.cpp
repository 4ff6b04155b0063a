#include "session/host_mccp.h"

#include "connection/connecting.h"
#include "protocol/mccp.h"
#include "session/receive_path.h"
#include "session/session.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr UINT PAUSE_TIMER_ID = 292;

void end_pause(HWND hwndSession, UINT, UINT id, DWORD) {
    KillTimer(hwndSession, id);
    Session* session = session_from_window(hwndSession);
    if (session != nullptr && session->socket != -1) {
        read_socket_data(session, static_cast<SOCKET>(session->socket));
    }
}

// Another round is to come: for what the inflater holds, or for the read that follows a round
// without one. It is the FD_READ owed, which the receive drain posts when it ends: the drain pumps
// messages for every line, so keys, paints and timers have been served by then. A round that gives
// the drain nothing (bytes that were all telnet, NUL or escape sequences) has no drain to post it;
// the timer does, a millisecond on and only once nothing else waits. Each round sets it again, so
// that it fires only when the rounds have stopped coming.
void keep_going(Session* session) {
    session->readDeferred = 1;
    SetTimer(session->hwndSession, PAUSE_TIMER_ID, 1, &end_pause);
}

}  // namespace

int receive_host_bytes(Session* session, SOCKET socket, char* text, int capacity) {
    MccpState* state = &session->mccp;
    if (!mccp_active(state)) {
        return recv(socket, text, capacity, 0);
    }
    bool held = mccp_holds(state);
    if (!held) {
        int n = recv(socket, mccp_input_room(state), MCCP_HELD_SIZE, 0);
        if (n <= 0) {
            return n;
        }
        mccp_input_added(state, n);
    }
    // A take that gives nothing while more is held has just met the end of a compressed stream
    // (the plain bytes after it come with the next) or drained what zlib might have held back.
    int n = mccp_take(state, text, capacity);
    for (int again = 0; n == 0 && again < 2 && mccp_holds(state) && !state->fault; ++again) {
        n = mccp_take(state, text, capacity);
    }
    if (held || mccp_holds(state)) {
        keep_going(session);
    } else {
        KillTimer(session->hwndSession, PAUSE_TIMER_ID);
        resume_closing(session);
    }
    if (n == 0) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return n;
}

// A start comes once a stream: its first round follows at once.
void start_compression(Session* session, const char* rest, int count) {
    mccp_start(&session->mccp, rest, count);
    if (mccp_holds(&session->mccp)) {
        keep_going(session);
        if (!(session->mode & MODE_RECEIVE_DRAIN)) {
            resume_reading(session);
        }
    }
}

bool compressing(const Session* session) {
    return mccp_compressing(&session->mccp);
}

bool compression_holds(const Session* session) {
    return mccp_holds(&session->mccp);
}

bool compression_failed(Session* session) {
    if (session->mccp.fault == MCCP_NO_FAULT) {
        return false;
    }
    if (session->mode & MODE_RECEIVE_DRAIN) {
        session->readDeferred = 1;  // the drain's end brings the round back
        return true;
    }
    if (session->mccpFaultShown) {
        return true;
    }
    session->mccpFaultShown = 1;
    hold_session(session);
    show_warning("Session End", session->mccp.fault == MCCP_CORRUPT ? "Compressed data corrupt"
                                                                    : "Insufficient memory");
    if (!session->released) {  // not closed by other means while the box was up
        PostMessage(hwndMDIClient, WM_MDIDESTROY, session->hwndSession, 0);
    }
    release_session(session);
    return true;
}

void end_compression(Session* session) {
    KillTimer(session->hwndSession, PAUSE_TIMER_ID);
    mccp_end(&session->mccp);
}
