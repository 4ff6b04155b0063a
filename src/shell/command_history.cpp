/*
 * Keeps a session's submitted lines back to back, terminators included, in one block made when the
 * first line is remembered. remember_line appends and drops the oldest lines to make room;
 * step_history moves `back`, the number of steps from the newest line, where 0 is the user's own
 * unsent draft.
 */
#include "shell/command_history.h"

#include <cstring>

#include "session/session.h"
#include "shell/warnings.h"

namespace {

DWORD line_start(const CommandHistory* history, int index) {
    return index == 0 ? 0 : history->ends[index - 1];
}

const char* line_at(const CommandHistory* history, int index) {
    return history->text + line_start(history, index);
}

// Needs at least one line. Dropping "look" before "go" moves 3 bytes to the front and turns the
// end 8 into 3.
void drop_oldest(CommandHistory* history) {
    DWORD first = history->ends[0];
    std::memmove(history->text, history->text + first, history->used - first);
    for (int i = 1; i < history->count; ++i) {
        history->ends[i - 1] = history->ends[i] - first;
    }
    history->used -= first;
    --history->count;
}

void drop_draft(CommandHistory* history) {
    free_global_block(history->draftHandle);
    history->draftHandle = 0;
    history->draft = nullptr;
}

CommandHistory* history_of(Session* session) {
    if (session->history == nullptr) {
        session->history = reinterpret_cast<CommandHistory*>(
            new_global_block(&session->historyHandle, sizeof(CommandHistory)));
    }
    return session->history;
}

void show_in_input(Session* session, const char* text) {
    SetWindowText(session->hwndInput, text);
    auto end = static_cast<WORD>(GetWindowTextLength(session->hwndInput));
    SendMessage(session->hwndInput, EM_SETSEL, 0, MAKELONG(end, end));
}

}  // namespace

void remember_line(Session* session, const char* line) {
    size_t length = std::strlen(line);
    if (session->hostEchoes || length == 0 || length + 1 > HISTORY_BYTES) {
        return;
    }
    CommandHistory* history = history_of(session);
    if (history == nullptr) {
        return;
    }
    // Submitting returns to the newest position even when the line repeats the last one and is not
    // stored again.
    history->back = 0;
    drop_draft(history);
    if (history->count > 0 && std::strcmp(line_at(history, history->count - 1), line) == 0) {
        return;
    }
    // Ends at the latest with an empty history, because a line too long for the whole buffer was
    // turned away above.
    while (history->count == HISTORY_LINES || history->used + length + 1 > HISTORY_BYTES) {
        drop_oldest(history);
    }
    std::memcpy(history->text + history->used, line, length + 1);
    history->used += static_cast<DWORD>(length + 1);
    history->ends[history->count++] = history->used;
}

bool step_history(Session* session, bool older) {
    CommandHistory* history = session->history;
    if (history == nullptr || (older ? history->back >= history->count : history->back == 0)) {
        return false;
    }
    // Leaving the draft saves it first; without memory for it the step is refused and the input
    // stays as it is.
    if (older && history->back == 0) {
        int length = GetWindowTextLength(session->hwndInput);
        history->draft = new_global_block(&history->draftHandle, static_cast<DWORD>(length) + 1);
        if (history->draft == nullptr) {
            return false;
        }
        GetWindowText(session->hwndInput, history->draft, length + 1);
    }
    history->back = static_cast<short>(history->back + (older ? 1 : -1));
    if (history->back == 0) {
        show_in_input(session, history->draft != nullptr ? history->draft : "");
        drop_draft(history);
    } else {
        // With 3 lines, back 1 shows index 2, the newest, and back 3 shows index 0.
        show_in_input(session, line_at(history, history->count - history->back));
    }
    return true;
}

void free_history(Session* session) {
    if (session->history != nullptr) {
        // The draft's handle is kept in the history block, so it goes first.
        drop_draft(session->history);
    }
    free_global_block(session->historyHandle);
    session->historyHandle = 0;
    session->history = nullptr;
}
