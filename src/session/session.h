// The Session record: everything that belongs to one connection, owned by its session window.
//
// Lifetime under re-entry: session code that lets messages be dispatched (the pump, a dialog, a
// message box) may see its window closed meanwhile. Such code holds the record with hold_session
// before the nested loop and lets go with release_session after it; destroy_session releases what
// the record owns at once but keeps the record itself readable, with `status` bit 0x02 set, until
// the last hold is let go. A released record is never read again by anyone else: the window's extra
// long is cleared, so lookups from the window or a pane find nothing.
#pragma once

#include "platform/api.h"
#include "protocol/ansi.h"
#include "protocol/mccp.h"
#include "protocol/telnet.h"

struct TextChunk;
struct VariableEntry;
struct TriggerEntry;
struct ArmedIndex;
struct CommandHistory;
struct AliasEntry;

inline constexpr int HOTKEY_SLOTS = 1024;
inline constexpr int HOTKEY_LABEL_SIZE = 17;

// `status` bits.
inline constexpr BYTE STATUS_CONNECTED = 0x01;
inline constexpr BYTE STATUS_CLOSING = 0x02;
inline constexpr BYTE STATUS_FAILURE_SHOWN = 0x04;
inline constexpr BYTE STATUS_TIMED_OUT = 0x08;
inline constexpr BYTE STATUS_RETRY = 0x10;  // the connect starts again (a certificate was trusted)

// `mode` bits.
inline constexpr BYTE MODE_LINE_ENDING_DECIDED = 0x01;
inline constexpr BYTE MODE_BARE_LF_HOST = 0x02;
inline constexpr BYTE MODE_NEW_CHARACTER = 0x04;
inline constexpr BYTE MODE_OUTPUT_FOCUSED = 0x08;
inline constexpr BYTE MODE_RECEIVE_DRAIN = 0x10;
inline constexpr BYTE MODE_DISPLAY_DRAIN = 0x20;

inline constexpr int OUTPUT_PANE_ID = 220;
inline constexpr int INPUT_PANE_ID = 210;
inline constexpr DWORD EDIT_HEAP_SIZE = 64768;
inline constexpr DWORD LINE_BUFFER_SIZE = 32767;
inline constexpr int HELD_LINE_SIZE = 1024;   // a received line a read cut, and its terminator
inline constexpr int RECORD_HELD_SIZE = 128;  // a password has at most 127 characters

struct Session {
    BYTE status;
    BYTE mode;
    RECT focusStrip;
    BOOL (*cancelDialogProc)(HWND, UINT, WPARAM, LPARAM);  // a dialog procedure
    char recordFileName[128];
    HFILE recordFile;
    HFILE logFile;
    HGLOBAL editHeap;
    HGLOBAL selfHandle;
    HWND hwndSession;
    WNDPROC editClassProc;
    HWND hwndInput;
    WNDPROC inputPaneProc;
    HWND hwndOutput;
    WNDPROC outputPaneProc;
    TextChunk* receiveQueue;
    TextChunk* displayQueue;
    HGLOBAL spareDisplayChunk;  // the block of the chunk shown last, for the next (text_chunk.h)
    HGLOBAL lineBufferHandle;
    char* lineBuffer;
    HGLOBAL characterNameHandle;
    char* characterName;
    HGLOBAL passwordHandle;
    char* password;
    HGLOBAL scriptPathHandle;
    char* scriptPath;
    HGLOBAL variablesHandle;
    VariableEntry* variables;
    short variableCount;
    HGLOBAL triggersHandle;
    TriggerEntry* triggers;
    short triggerCount;
    short timerId;
    TIMERPROC timerProc;
    HGLOBAL triggerLineHandle;
    char* triggerLine;
    short triggerIndex;
    short socket;
    char timeoutLabel[18];
    short pendingKey;
    char hotkeys[HOTKEY_SLOTS][HOTKEY_LABEL_SIZE];
    // Not part of the session's data proper: the prefilter of the armed triggers (with the
    // script data), the count of holds (see the top of this file), whether destroy_session has
    // run while they were held, whether an FD_READ found the receive queue full (reading then
    // resumes once the drain has made room), whether an FD_CLOSE came while the receive drain was
    // working (the close is handled once the drain has ended), and whether the last received
    // chunk ended with CR (so that an LF starting the next one completes a CR LF). Then the record
    // file's password masking (send_path.cpp): the end of a sent block that may be the start of
    // the password, held back until the next block, and whether the last byte written was inside
    // a word. Then the telnet decoder's state for the host's stream.
    HGLOBAL armedIndexHandle;
    ArmedIndex* armedIndex;
    short holds;
    BYTE released;
    BYTE readDeferred;
    BYTE closeDeferred;
    BYTE lastChunkEndedWithCr;
    char heldLine[HELD_LINE_SIZE];  // what the triggers saw of a line the last read ended in
    short heldLineLength;
    BYTE heldLineFired;  // a trigger fired on it: the line has had its one
    char recordHeld[RECORD_HELD_SIZE];
    short recordHeldLength;
    BYTE recordInWord;
    TelnetState telnet;
    // The lines submitted from the input pane (command_history.h), from the first one on.
    HGLOBAL historyHandle;
    CommandHistory* history;
    // The script file's aliases (aliases.h), and the typed line that ran the last one, with
    // the text after its first word, for ALIAS_LINE and ALIAS_ARGS.
    HGLOBAL aliasesHandle;
    AliasEntry* aliases;
    short aliasCount;
    HGLOBAL aliasLineHandle;
    char* aliasLine;
    char* aliasArgs;
    // Set while the host echoes (it has said WILL ECHO): what is typed then is a password.
    BYTE hostEchoes;
    // The host's colours: the decoder's state between reads, and the received chunk the receive
    // drain is working through (the text shown from it takes its colour runs along).
    AnsiDecoder ansiDecoder;
    const TextChunk* drainedChunk;
    // The display chunk at the end of displayQueue that a bare-LF host's lines of the received
    // chunk under way are gathered in (text_chunk.h); null when none is open.
    TextChunk* displayBatch;
    // TLS (connecting.cpp): whether the session speaks it, and the key its host's certificate is
    // trusted under ("host:port").
    BYTE tls;
    char certificateKey[160];
    // The host's compressed stream (host_mccp.h): the inflater, and whether its fault has been
    // reported.
    MccpState mccp;
    BYTE mccpFaultShown;
};

bool create_session(HWND hwndSession);
bool destroy_session(HWND hwndSession);

// The record of a session window or of one of its panes; null when the window has none.
Session* session_from_window(HWND hwndSession);
Session* session_from_pane(HWND pane);

// Whether the session is closing: every wait, and a script after a box, stops when it is.
inline bool is_closing(const Session* session) {
    return (session->status & STATUS_CLOSING) != 0;
}

// After a script's box: the script must not go on as if nothing had happened when, while the box
// was up, an end of the program was asked for (WM_QUIT, which ends the box and is left queued for
// the main loop) or the host closed the connection (the close then follows, "Connection closed"
// once). Marks the session closing in either case; returns is_closing.
bool closing_after_box(Session* session);

void hold_session(Session* session);
// Lets go of a hold; frees the record when it was the last one after destroy_session.
void release_session(Session* session);
