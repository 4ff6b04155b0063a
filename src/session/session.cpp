#include "session/session.h"

#include <cstring>

#include "connection/connecting.h"
#include "script/script_file.h"
#include "session/host_mccp.h"
#include "session/host_telnet.h"
#include "session/receive_path.h"
#include "session/text_chunk.h"
#include "shell/command_history.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/session_panes.h"
#include "shell/warnings.h"

namespace {

constexpr DWORD PANE_STYLE =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL;
// Keeps every pane size positive in a tiny window: 25 gives a width of 15 and a quarter of 6, so
// the output pane is 8 high and the input pane 1.
constexpr LONG MINIMUM_CLIENT = 25;

HWND create_pane(HWND hwndSession, int x, int y, int width, int height, int id,
                 HINSTANCE instance) {
    return CreateWindow("EDIT", "", PANE_STYLE, x, y, width, height, hwndSession,
                        static_cast<HMENU>(id), instance, nullptr);
}

void create_panes(Session* session) {
    RECT client{};
    GetClientRect(session->hwndSession, &client);
    client.right = client.right < MINIMUM_CLIENT ? MINIMUM_CLIENT : client.right;
    client.bottom = client.bottom < MINIMUM_CLIENT ? MINIMUM_CLIENT : client.bottom;
    int width = static_cast<int>(client.right) - 10;
    int quarter = static_cast<int>(client.bottom) / 4;
    // The output pane gets the editHeap block as its instance handle, so the block must outlive
    // the pane; release_panes frees it after DestroyWindow.
    session->hwndOutput = create_pane(session->hwndSession, 5, 5, width, 3 * quarter - 10,
                                      OUTPUT_PANE_ID, session->editHeap);
    session->hwndInput = create_pane(session->hwndSession, 5, 3 * quarter, width, quarter - 5,
                                     INPUT_PANE_ID, hInstance);
    // A scrollback setting past what the pane's block holds raises the pane's limit.
    DWORD capacity = output_pane_capacity(session);
    if (capacity > GlobalSize(session->editHeap)) {
        SendMessage(session->hwndOutput, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(capacity));
    }
}

// Without both instances neither is installed (a pane without a window procedure would take no
// message): false, and the caller takes the failure exit.
bool subclass_panes(Session* session) {
    session->editClassProc =
        reinterpret_cast<WNDPROC>(GetWindowLong(session->hwndOutput, GWL_WNDPROC));
    session->outputPaneProc = MakeProcInstance(&output_pane_proc, hInstance);
    session->inputPaneProc = MakeProcInstance(&input_pane_proc, hInstance);
    if (session->outputPaneProc == nullptr || session->inputPaneProc == nullptr) {
        return false;
    }
    SetWindowLong(session->hwndOutput, GWL_WNDPROC,
                  reinterpret_cast<LONG_PTR>(session->outputPaneProc));
    SetWindowLong(session->hwndInput, GWL_WNDPROC,
                  reinterpret_cast<LONG_PTR>(session->inputPaneProc));
    return true;
}

// The shared send font, or the system font again, so that no pane keeps a font that is about to
// be deleted. Nothing happens when the program has no send font.
void set_pane_fonts(Session* session, HANDLE font) {
    if (sendFont == 0) {
        return;
    }
    // A pane that could not be created has a null handle and is skipped.
    for (HWND pane : {session->hwndOutput, session->hwndInput}) {
        if (pane != 0) {
            SendMessage(pane, WM_SETFONT, font, FALSE);
        }
    }
}

// Returns false so that a failing caller can warn and return in one statement.
bool insufficient_memory() {
    show_warning(requestCharacter, "Insufficient memory");
    return false;
}

void free_record(Session* session) {
    free_spare_chunk(&session->spareDisplayChunk);  // kept by a show that outlived the close
    HGLOBAL self = session->selfHandle;
    GlobalUnlock(self);
    GlobalFree(self);
}

void release_panes(Session* session) {
    // Both panes get the class procedure back before either is destroyed, so messages sent during
    // destruction no longer reach the pane procedures.
    HWND panes[] = {session->hwndOutput, session->hwndInput};
    for (HWND pane : panes) {
        if (pane != 0 && session->editClassProc != nullptr) {
            SetWindowLong(pane, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(session->editClassProc));
        }
    }
    for (HWND pane : panes) {
        if (pane != 0) {
            DestroyWindow(pane);
        }
    }
    session->hwndOutput = session->hwndInput = 0;
    // Freed only now, when no window can call through these two pointers any more.
    FreeProcInstance(session->outputPaneProc);
    FreeProcInstance(session->inputPaneProc);
    session->outputPaneProc = session->inputPaneProc = nullptr;
    if (session->editHeap != 0) {
        GlobalFree(session->editHeap);
        session->editHeap = 0;
    }
}

void close_files(Session* session) {
    // Zero means no open file; resetting the handle keeps a later close from touching it again.
    if (session->logFile != 0) {
        _lclose(session->logFile);
        session->logFile = 0;
    }
    if (session->recordFile != 0) {
        _lclose(session->recordFile);
        session->recordFile = 0;
    }
}

}  // namespace

// The record, the panes and the per-session buffers; then the connection code connects the
// session (the socket, the wait and the script file). Nothing reads the record after that: it may
// have been released while the connect wait ran.
bool create_session(HWND hwndSession) {
    HGLOBAL self = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Session));
    auto* session = static_cast<Session*>(GlobalLock(self));
    if (session == nullptr) {
        GlobalFree(self);
        return false;
    }
    session->editHeap = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE | GMEM_NOT_BANKED,
                                    EDIT_HEAP_SIZE);
    if (session->editHeap == 0) {
        GlobalUnlock(self);  // never attached: nobody else can release it
        GlobalFree(self);
        return insufficient_memory();
    }
    if (newCharacter) {
        session->mode |= MODE_NEW_CHARACTER;
    }
    session->hwndSession = hwndSession;
    session->selfHandle = self;
    session->socket = -1;
    SetWindowLong(hwndSession, 0, reinterpret_cast<LONG_PTR>(session));
    create_panes(session);
    if (!subclass_panes(session)) {
        return insufficient_memory();
    }
    set_pane_fonts(session, sendFont);
    DragAcceptFiles(session->hwndInput, TRUE);
    PostMessage(hwndSession, WM_SETFOCUS, 0, 0);
    session->characterName = copy_to_global_block(&session->characterNameHandle, requestCharacter);
    session->password = session->characterName
                            ? copy_to_global_block(&session->passwordHandle, requestPassword)
                            : nullptr;
    session->lineBuffer = session->password
                              ? new_global_block(&session->lineBufferHandle, LINE_BUFFER_SIZE)
                              : nullptr;
    if (session->lineBuffer == nullptr) {
        return insufficient_memory();
    }
    start_telnet(session);
    return connect_session(session);
}

bool destroy_session(HWND hwndSession) {
    Session* session = session_from_window(hwndSession);
    if (session == nullptr) {
        return false;
    }
    set_pane_fonts(session, GetStockObject(SYSTEM_FONT));
    session->status |= STATUS_CLOSING;
    if (session->socket != -1) {
        auto socket = static_cast<SOCKET>(session->socket);
        WSAAsyncSelect(socket, hwndSession, 0, 0);
        closesocket(socket);
        session->socket = -1;
    }
    if (session->scriptPath != nullptr) {
        free_script_data(session);
    }
    end_compression(session);
    forget_drain_turn(session->hwndSession);
    free_chunk_list(session->receiveQueue);
    free_chunk_list(session->displayQueue);
    free_spare_chunk(&session->spareDisplayChunk);
    session->receiveQueue = session->displayQueue = session->displayBatch = nullptr;
    HGLOBAL* blocks[] = {&session->lineBufferHandle, &session->characterNameHandle,
                         &session->passwordHandle};
    for (HGLOBAL* block : blocks) {
        free_global_block(*block);
        *block = 0;
    }
    session->lineBuffer = session->characterName = session->password = nullptr;
    free_history(session);
    release_panes(session);
    close_files(session);
    SetWindowLong(hwndSession, 0, 0);
    session->released = 1;
    if (session->holds == 0) {
        free_record(session);
    }
    return true;
}

Session* session_from_window(HWND hwndSession) {
    return reinterpret_cast<Session*>(GetWindowLong(hwndSession, 0));
}

Session* session_from_pane(HWND pane) {
    return session_from_window(GetParent(pane));
}

void hold_session(Session* session) {
    ++session->holds;
}

void release_session(Session* session) {
    // In a live session the count also returns to 0, but released is still 0 then and the record
    // stays.
    if (--session->holds == 0 && session->released) {
        free_record(session);
    }
}

bool closing_after_box(Session* session) {
    MSG msg{};
    if (PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
        session->status |= STATUS_CLOSING;
    } else if (session->closeDeferred && !is_closing(session)) {
        // The host closed while the box was up, under a receive drain that put the close off.
        // Posted now, before the flag stops the drain, the close comes once the drain is done.
        resume_closing(session);
        session->status |= STATUS_CLOSING;
    }
    return is_closing(session);
}
