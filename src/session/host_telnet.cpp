#include "session/host_telnet.h"

#include <cstdlib>
#include <cstring>

#include "protocol/telnet.h"
#include "session/host_mccp.h"
#include "session/session.h"
#include "shell/program_state.h"

namespace {

// The screen's character cell in pixels.
constexpr LONG CELL_WIDTH = 9;
constexpr LONG CELL_HEIGHT = 16;
constexpr int ESCAPED_SIZE = 1024;
constexpr WPARAM MASK_CHARACTER = '*';

// Answers are a few bytes at a time; one the socket refuses (its output queue full) is lost: the
// host misses an answer, the session goes on.
void send_answers(Session* session, TelnetAnswers* answers) {
    if (answers->length > 0 && session->socket != -1) {
        send(static_cast<SOCKET>(session->socket), answers->bytes, answers->length, 0);
    }
    answers->length = 0;
}

void add_window_size(Session* session, TelnetAnswers* answers) {
    RECT client{};
    GetClientRect(session->hwndOutput, &client);
    telnet_window_size(&session->telnet, static_cast<int>(client.right / CELL_WIDTH),
                       static_cast<int>(client.bottom / CELL_HEIGHT), answers);
}

// What was typed while the host echoed is never shown in clear: the input pane is emptied when
// its mask goes.
void follow_host_echo(Session* session) {
    BYTE echoes = telnet_host_echoes(&session->telnet) ? 1 : 0;
    if (echoes == session->hostEchoes) {
        return;
    }
    session->hostEchoes = echoes;
    if (session->hwndInput == 0) {
        return;
    }
    SendMessage(session->hwndInput, EM_SETPASSWORDCHAR, echoes ? MASK_CHARACTER : 0, 0);
    if (!echoes) {
        SetWindowText(session->hwndInput, "");
    }
}

}  // namespace

// The display shows UTF-8; with `ansi` the colour decoder takes the 16 colours and maps 256 and
// 24-bit ones to them.
void start_telnet(Session* session) {
    unsigned mtts = MTTS_UTF8;
    if (ansi) {
        mtts |= MTTS_ANSI | MTTS_256_COLOURS | MTTS_TRUECOLOUR;
    }
    telnet_start(&session->telnet, std::getenv("TERM"), mtts);
    telnet_allow_compression(&session->telnet, mccp_enabled != 0);
    session->hostEchoes = 0;
}

// A start of compression inside a compressed stream is no start: decoding goes on.
int decode_telnet(Session* session, char* text, int count) {
    TelnetAnswers answers;
    answers.length = 0;
    answers.windowSizeWanted = false;
    answers.compressionStarts = false;
    int decoded = 0;
    int length = 0;
    while (decoded < count) {
        TelnetResult result = telnet_decode(&session->telnet, text + decoded, count - decoded,
                                            text + length, &answers);
        decoded += result.consumed;
        length += result.produced;
        if (answers.windowSizeWanted) {
            answers.windowSizeWanted = false;
            add_window_size(session, &answers);
        }
        send_answers(session, &answers);
        if (answers.compressionStarts && !compressing(session)) {
            start_compression(session, text + decoded, count - decoded);
            break;  // the rest is the inflater's
        }
        answers.compressionStarts = false;
    }
    follow_host_echo(session);
    return length;
}

// A minimized window keeps the size it had for the host: its text goes on as it was.
void telnet_window_changed(Session* session) {
    if (!telnet_enabled || session->socket == -1 || session->hwndOutput == 0 ||
        IsIconic(session->hwndSession)) {
        return;
    }
    TelnetAnswers answers;
    answers.length = 0;
    answers.windowSizeWanted = false;
    answers.compressionStarts = false;
    add_window_size(session, &answers);
    send_answers(session, &answers);
}

void send_to_host(Session* session, const char* text, size_t count) {
    if (session->socket == -1) {
        return;
    }
    auto socket = static_cast<SOCKET>(session->socket);
    if (!telnet_enabled || std::memchr(text, 0xFF, count) == nullptr) {
        send(socket, text, static_cast<int>(count), 0);
        return;
    }
    char escaped[ESCAPED_SIZE];
    while (count > 0) {
        int piece = count < ESCAPED_SIZE ? static_cast<int>(count) : ESCAPED_SIZE;
        int written = 0;
        int taken = telnet_escape(text, piece, escaped, ESCAPED_SIZE, &written);
        send(socket, escaped, written, 0);
        text += taken;
        count -= static_cast<size_t>(taken);
    }
}
