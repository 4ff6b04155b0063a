#include "session/text_chunk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "connection/connecting.h"
#include "session/receive_path.h"
#include "session/session.h"

namespace {

DWORD chunk_bytes(int capacity) {
    return static_cast<DWORD>(offsetof(TextChunk, text) + static_cast<size_t>(capacity) + 1);
}

// Queues `length` bytes of `text`, then `tail` (CR LF or nothing), in one new display chunk; false
// when none could be had even after giving the input pane the focus (which releases held text).
bool queue_display_piece(Session* session, const char* text, int length, const char* tail) {
    int tailLength = static_cast<int>(std::strlen(tail));
    TextChunk* chunk = nullptr;
    session->displayQueue = append_chunk(session->displayQueue, &chunk, length + tailLength);
    if (chunk == nullptr && (session->status != 0 || session->mode != 0)) {
        SetFocus(session->hwndInput);
        session->displayQueue = append_chunk(session->displayQueue, &chunk, length + tailLength);
    }
    if (chunk == nullptr) {
        return false;
    }
    std::memcpy(chunk->text, text, static_cast<size_t>(length));
    std::memcpy(chunk->text + length, tail, static_cast<size_t>(tailLength) + 1);
    chunk->length = static_cast<short>(length + tailLength);
    return true;
}

}  // namespace

TextChunk* append_chunk(TextChunk* head, TextChunk** chunk, int capacity) {
    *chunk = nullptr;
    if (capacity < 1 || capacity >= CHUNK_TEXT_SIZE) {
        return head;
    }
    TextChunk* last = head;
    int count = head != nullptr ? 1 : 0;
    while (last != nullptr && last->next != nullptr) {
        last = last->next;
        ++count;
    }
    if (count >= MAX_QUEUED_CHUNKS) {
        return head;
    }
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, chunk_bytes(capacity));
    auto* fresh = static_cast<TextChunk*>(GlobalLock(handle));
    if (fresh == nullptr) {
        GlobalFree(handle);
        return head;
    }
    fresh->memoryHandle = handle;
    fresh->capacity = static_cast<short>(capacity);
    *chunk = fresh;
    if (last == nullptr) {
        return fresh;
    }
    last->next = fresh;
    return head;
}

TextChunk* take_chunk(TextChunk** head) {
    TextChunk* oldest = *head;
    if (oldest == nullptr || oldest->length == 0) {
        return nullptr;
    }
    *head = oldest->next;
    oldest->next = nullptr;
    return oldest;
}

void discard_chunk(TextChunk** head, TextChunk* chunk) {
    for (TextChunk** link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == chunk) {
            *link = chunk->next;
            free_chunk(chunk);
            return;
        }
    }
}

void free_chunk(TextChunk* chunk) {
    HGLOBAL handle = chunk->memoryHandle;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void free_chunk_list(TextChunk* head) {
    if (head == nullptr) {
        return;
    }
    free_chunk_list(head->next);
    free_chunk(head);
}

void drain_receive_queue(Session* session) {
    if (session->mode & MODE_RECEIVE_DRAIN) {
        return;
    }
    session->mode |= MODE_RECEIVE_DRAIN;
    hold_session(session);
    while (TextChunk* chunk = take_chunk(&session->receiveQueue)) {
        bool goOn = process_received_chunk(session, chunk);
        free_chunk(chunk);
        if (!goOn) {
            break;
        }
    }
    session->mode &= static_cast<BYTE>(~MODE_RECEIVE_DRAIN);
    resume_reading(session);
    resume_closing(session);
    release_session(session);
}

// A text longer than a chunk is spread over as many chunks as it needs, in order; the CR LF goes
// with the last piece, or on its own when that piece is full. An empty text is not queued. When a
// piece cannot get a chunk, the rest of the text is dropped; the pieces queued before it are
// shown all the same.
void display_text(Session* session, const char* text, bool addCrLf) {
    const char* tail = addCrLf ? "\r\n" : "";
    size_t rest = std::strlen(text) + std::strlen(tail);
    if (rest == 0) {
        return;
    }
    constexpr size_t MOST = CHUNK_TEXT_SIZE - 1;
    while (rest > 0) {
        size_t textLeft = rest - std::strlen(tail);
        bool last = rest <= MOST;
        size_t piece = last ? textLeft : std::min(textLeft, MOST);
        if (!queue_display_piece(session, text, static_cast<int>(piece), last ? tail : "")) {
            break;
        }
        text += piece;
        rest -= piece + (last ? std::strlen(tail) : 0);
    }
    drain_display_queue(session);
}

void drain_display_queue(Session* session) {
    if (session->mode & (MODE_OUTPUT_FOCUSED | MODE_DISPLAY_DRAIN)) {
        return;
    }
    session->mode |= MODE_DISPLAY_DRAIN;
    while (TextChunk* chunk = take_chunk(&session->displayQueue)) {
        show_chunk(session, chunk);
        free_chunk(chunk);
    }
    session->mode &= static_cast<BYTE>(~MODE_DISPLAY_DRAIN);
}
