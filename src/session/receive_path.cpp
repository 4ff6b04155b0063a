#include "session/receive_path.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "protocol/ansi.h"
#include "protocol/telnet.h"
#include "script/triggers.h"
#include "session/file_writes.h"
#include "session/host_mccp.h"
#include "session/host_telnet.h"
#include "session/session.h"
#include "session/text_chunk.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr int RECEIVE_SIZE = CHUNK_TEXT_SIZE - 1;
// A session reads no further ahead of its drain than this many chunks: the rest waits with the
// socket, so that many sessions flooded at once hold little memory.
constexpr int READ_AHEAD = 4;

int queued_chunks(const TextChunk* head) {
    int count = 0;
    for (; head != nullptr && count < READ_AHEAD; head = head->next) {
        ++count;
    }
    return count;
}
constexpr WPARAM CANCEL_COMMAND = 2;  // IDCANCEL

bool is_line_end(char c) {
    return c == '\r' || c == '\n';
}

// Once per session: a first LF at the very start or without a CR before it makes a bare-LF host.
void decide_line_ending(Session* session, const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            if (i == 0 || text[i - 1] != '\r') {
                session->mode |= MODE_BARE_LF_HOST;
            }
            break;
        }
    }
    session->mode |= MODE_LINE_ENDING_DECIDED;
}

// The pane's text from `start` to `end` selected, by 32-bit positions: with a large scrollback they
// pass what EM_SETSEL's words hold.
void select_output(HWND pane, LRESULT start, LRESULT end) {
    EditRange range{static_cast<LONG>(start), static_cast<LONG>(end)};
    SendMessage(pane, EM_EXSETSEL, 1, reinterpret_cast<LPARAM>(&range));
}

LRESULT line_start_at(HWND pane, LRESULT offset) {
    LRESULT line = SendMessage(pane, EM_EXLINEFROMCHAR, 0, offset);
    return SendMessage(pane, EM_EXLINEINDEX, 0, line);
}

// Removes the pane's text before `index` (the start of a line); returns the new text length.
int remove_top_lines(HWND pane, LRESULT index) {
    select_output(pane, 0, index);
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    return GetWindowTextLength(pane);
}

// The pane keeps about its last `scrollback` / 2 characters once it passes `scrollback` (10000
// and 20000 by default): the lines before the one that holds character scrollback / 2 go.
int trim_output(HWND pane, int length) {
    if (static_cast<DWORD>(length) <= scrollback) {
        return length;
    }
    LRESULT index = line_start_at(pane, static_cast<LRESULT>(scrollback / 2));
    return index > 0 ? remove_top_lines(pane, index) : length;
}

// The pane holds what output_pane_capacity says; a large chunk may not fit after the usual trim.
// Whole lines go from the top until it does, so that no text is ever refused.
int make_room(HWND pane, int length, int needed, DWORD capacity) {
    long excess = static_cast<long>(length) + needed - static_cast<long>(capacity);
    if (excess <= 0) {
        return length;
    }
    LRESULT line = SendMessage(pane, EM_EXLINEFROMCHAR, 0, excess);
    LRESULT index = SendMessage(pane, EM_EXLINEINDEX, 0, line);
    if (index < excess) {
        LRESULT next = SendMessage(pane, EM_EXLINEINDEX, 0, line + 1);
        index = next < 0 ? length : next;
    }
    return remove_top_lines(pane, index);
}

void write_logs(Session* session, const TextChunk* chunk) {
    auto length = static_cast<UINT>(chunk->length);
    write_kept_file(session, KeptFile::sessionLog, chunk->text, length);
    write_kept_file(session, KeptFile::programLog, chunk->text, length);
}

// Received text is handled as NUL-terminated strings from here on, so a NUL byte (telnet hosts
// send CR NUL for a bare CR) would end a chunk's text and lose the rest of the read. They go;
// returns the count left.
int drop_nul_bytes(char* text, int count) {
    char* end = std::remove(text, text + count, '\0');
    return static_cast<int>(end - text);
}

// With `ansi` set, the host's escape sequences leave the text and its colours go beside it, as the
// chunk's runs; returns the count left. The runs are gathered here first: how many a read has is
// known only once it is decoded.
int decode_colours(Session* session, TextChunk* chunk, int count) {
    static ColourRun decoded[ansi_most_runs(RECEIVE_SIZE)];
    if (!ansi) {
        return count;
    }
    int runCount = 0;
    count = ansi_decode(&session->ansiDecoder, chunk->text, count, chunk->text, decoded,
                        ansi_most_runs(RECEIVE_SIZE), &runCount);
    attach_runs(chunk, decoded, runCount);  // without memory for them, the text goes uncoloured
    return count;
}

// The colours of a text inside the received chunk under way; false when it has none.
bool received_colours(const Session* session, const char* text, TextColours* colours) {
    const TextChunk* chunk = session->drainedChunk;
    if (chunk == nullptr || chunk->runCount == 0 || std::less<const char*>()(text, chunk->text) ||
        std::less<const char*>()(chunk->text + chunk->length, text)) {
        return false;
    }
    *colours = {chunk->runs, chunk->runCount, static_cast<int>(text - chunk->text)};
    return true;
}

// Text from the received chunk under way goes to the pane in the chunk's colours.
void display_received_text(Session* session, const char* text) {
    TextColours colours{};
    display_coloured_text(session, text, false,
                          received_colours(session, text, &colours) ? &colours : nullptr);
}

// A bare-LF host's line, with CR LF added.
void display_received_line(Session* session, const char* line) {
    TextColours colours{};
    gather_received_line(session, line,
                         received_colours(session, line, &colours) ? &colours : nullptr);
}

// A CR LF host's chunk for the pane: the text between its prompt marks (a chunk has them where a
// prompt was followed by more text in the same read), each piece as it stands in the chunk, in its
// colours. `text[length]` is a NUL byte.
void display_received(Session* session, const char* text, int length) {
    const char* end = text + length;
    for (const char* piece = text; piece < end; piece += std::strlen(piece) + 1) {
        display_received_text(session, piece);
    }
}

// A read that brought no text drains only text already waiting: a drain with nothing to do would
// post the next read at once, and an inflater's rounds that give nothing would then come one
// after another ahead of the keys (they wait for its timer instead).
void drain_waiting_text(Session* session) {
    if (has_received_text(session)) {
        drain_receive_queue(session);
    }
}

}  // namespace

void read_socket_data(Session* session, SOCKET socket) {
    if (is_closing(session) || compression_failed(session)) {
        return;
    }
    // Text already waiting is drained whatever this read brings: the notification may be the
    // turn that drain_receive_queue posted.
    TextChunk* chunk = nullptr;
    if (queued_chunks(session->receiveQueue) < READ_AHEAD) {
        session->receiveQueue = append_chunk(session->receiveQueue, &chunk, RECEIVE_SIZE);
    }
    if (chunk == nullptr) {
        session->readDeferred = 1;
        drain_receive_queue(session);
        return;
    }
    int n = receive_host_bytes(session, socket, chunk->text, RECEIVE_SIZE);
    if (n > 0) {
        n = telnet_enabled ? decode_telnet(session, chunk->text, n)
                           : drop_nul_bytes(chunk->text, n);
        n = decode_colours(session, chunk, n);
        if (n == 0) {
            // nothing but telnet commands, NUL bytes or escape sequences
            discard_chunk(&session->receiveQueue, chunk);
            drain_waiting_text(session);
            return;
        }
    }
    if (n >= 0) {
        chunk->text[n] = '\0';
        chunk->length = static_cast<short>(n);
        drain_receive_queue(session);
        return;
    }
    if (WSAGetLastError() == WSAEWOULDBLOCK) {
        discard_chunk(&session->receiveQueue, chunk);
        drain_waiting_text(session);
        return;
    }
    hold_session(session);
    show_winsock_error("Read failure");
    // The window may have been closed while the box was open.
    if (!is_closing(session)) {
        PostMessage(hwndMDIClient, WM_MDIDESTROY, session->hwndSession, 0);
    }
    release_session(session);
}

void repost_deferred(Session* session, BYTE* deferred, WORD event) {
    if (*deferred && !is_closing(session) && session->socket != -1) {
        *deferred = 0;
        PostMessage(session->hwndSession, SOCKET_NOTIFICATION, static_cast<WPARAM>(session->socket),
                    MAKELPARAM(event, 0));
    }
}

void resume_reading(Session* session) {
    repost_deferred(session, &session->readDeferred, FD_READ);
}

// A read may end between the CR and the LF of a CR LF pair. An LF that starts a chunk right after
// one that ended with CR completes that pair: it neither makes the host a bare-LF host (which
// would cost every later line a chunk and a pane append of its own) nor ends an empty line.
//
// The telnet decoder marks the end of a prompt with a NUL byte (TELNET_PROMPT_MARK). It ends a
// line for the triggers, but never adds to the pane: a CR LF host's chunk is shown without its
// marks, a bare-LF host shows the prompt as a line, as it shows the end of a read. A mark that
// starts a chunk ends what the end of the previous chunk ended already: it goes.
bool process_received_chunk(Session* session, TextChunk* chunk) {
    char* text = chunk->text;
    int length = chunk->length;
    if (length > 0 && text[0] == TELNET_PROMPT_MARK) {
        session->heldLineLength = 0;
        ++text;
        --length;
    }
    if (length == 0) {
        return true;
    }
    bool completesCrLf = session->lastChunkEndedWithCr && text[0] == '\n';
    session->lastChunkEndedWithCr = text[length - 1] == '\r';
    if (!(session->mode & MODE_LINE_ENDING_DECIDED)) {
        decide_line_ending(session, text, length);
    }
    if (!(session->mode & MODE_BARE_LF_HOST)) {
        if (text[0] == '\n' && !completesCrLf) {
            session->mode |= MODE_BARE_LF_HOST;
        } else {
            display_received(session, text, length);
        }
    }
    int lineStart = completesCrLf ? 1 : 0;
    for (int i = lineStart; i < length;) {
        // To the next line end, prompt mark (a NUL byte) or the text's terminator.
        i += static_cast<int>(std::strcspn(text + i, "\r\n"));
        if (i >= length) {
            break;
        }
        bool promptEnd = text[i] == TELNET_PROMPT_MARK;
        text[i++] = '\0';
        if (!process_received_line(session, text + lineStart)) {
            return false;
        }
        if (!promptEnd && i < length && is_line_end(text[i])) {
            ++i;
        }
        lineStart = i;
    }
    if (lineStart < length && text[lineStart] != '\0') {
        return process_received_line(session, text + lineStart, false);
    }
    return true;
}

// A line a read cut reaches the triggers whole: the piece before the cut is matched as it arrives
// (a prompt waits for no line end) and held, and the rest is matched joined to it, so that a
// pattern across the cut fires, one before it does not fire again, and a line fires one trigger
// at most. A line too long to hold goes to the triggers in its pieces.
bool process_received_line(Session* session, char* line, bool ends) {
    if (session->mode & MODE_BARE_LF_HOST) {
        display_received_line(session, line);
    }
    // Closing ends the scripts, not the showing: while the session has its panes, what it received
    // is still shown and logged.
    if (is_closing(session)) {
        return !session->released;
    }
    line_pump_started();
    const bool goOn = pump_messages(session, 5);
    line_pump_ended();
    if (!goOn) {
        return !session->released;
    }
    const auto held = static_cast<std::size_t>(session->heldLineLength);
    if (held == 0 && ends) {  // the common line: whole, nothing held before it
        match_triggers(session, line);
        return !session->released;
    }
    const bool heldFired = held > 0 && session->heldLineFired != 0;
    const std::size_t length = std::strlen(line);
    session->heldLineLength = 0;
    session->heldLineFired = 0;
    char joined[HELD_LINE_SIZE];
    char* whole = line;
    std::size_t fresh = 0;
    if (held > 0 && held + length < sizeof joined) {
        std::memcpy(joined, session->heldLine, held);
        std::memcpy(joined + held, line, length + 1);
        whole = joined;
        fresh = held;
    }
    const std::size_t wholeLength = whole == joined ? held + length : length;
    const bool holds = !ends && wholeLength < sizeof session->heldLine;
    if (holds) {
        std::memcpy(session->heldLine, whole, wholeLength + 1);
        session->heldLineLength = static_cast<short>(wholeLength);
    }
    if (heldFired && whole == joined) {
        session->heldLineFired = holds ? 1 : 0;
        return !session->released;
    }
    bool fired = false;
    match_triggers(session, whole, fresh, &fired);
    if (holds && fired) {
        session->heldLineFired = 1;
    }
    return !session->released;
}

DWORD output_pane_capacity(const Session* session) {
    DWORD block = GlobalSize(session->editHeap);
    DWORD needed = scrollback + CHUNK_TEXT_SIZE;
    return needed > block ? needed : block;
}

namespace {

// Asked of the EDIT class itself: the pane's subclass passes this query on untouched, and a
// bare-LF host's every line asks it.
int output_text_length(Session* session) {
    return static_cast<int>(
        CallWindowProc(session->editClassProc, session->hwndOutput, WM_GETTEXTLENGTH, 0, 0));
}

}  // namespace

void show_chunk(Session* session, TextChunk* chunk) {
    HWND pane = session->hwndOutput;
    int n = trim_output(pane, output_text_length(session));
    n = make_room(pane, n, chunk->length, output_pane_capacity(session));
    select_output(pane, n, n + 1);
    SendMessage(pane, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(chunk->text));
    if (chunk->runCount > 0) {
        EditStyleRuns runs{n, n + chunk->length, chunk->runs, static_cast<WORD>(chunk->runCount)};
        SendMessage(pane, EM_SETSTYLERUNS, 0, reinterpret_cast<LPARAM>(&runs));
    }
    write_logs(session, chunk);
}

bool pump_messages(Session* session, int count) {
    hold_session(session);
    for (int round = 0; round < count; ++round) {
        if (is_closing(session)) {
            break;
        }
        // Nothing waiting ends the pump: looking again at once finds nothing new (the queue looks
        // at the operating system on its own rhythm), and every line pays for the looks.
        MSG msg{};
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            break;
        }
        if (msg.message == WM_QUIT) {
            // Left for the main loop: taking it only cleared the request, which this restores.
            PostQuitMessage(static_cast<int>(msg.wParam));
            session->status |= STATUS_CLOSING;
            break;
        }
        drain_display_queue(session);  // the message may look at the pane: the lines gathered first
        if (cancelDialog != 0 && msg.message == WM_KEYDOWN &&
            (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
            SendMessage(cancelDialog, WM_COMMAND, CANCEL_COMMAND, 0);
            DispatchMessage(&msg);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    bool goOn = !is_closing(session);
    release_session(session);
    return goOn;
}
