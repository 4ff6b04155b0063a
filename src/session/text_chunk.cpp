#include "session/text_chunk.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "connection/connecting.h"
#include "session/receive_path.h"
#include "session/session.h"

namespace {

// Where a chunk's runs start in its block: after the text's terminator, aligned for them.
size_t runs_offset(int capacity) {
    size_t end = offsetof(TextChunk, text) + static_cast<size_t>(capacity) + 1;
    return (end + alignof(ColourRun) - 1) / alignof(ColourRun) * alignof(ColourRun);
}

DWORD chunk_bytes(int capacity, int runCapacity) {
    if (runCapacity == 0) {
        return static_cast<DWORD>(offsetof(TextChunk, text) + static_cast<size_t>(capacity) + 1);
    }
    return static_cast<DWORD>(runs_offset(capacity) +
                              static_cast<size_t>(runCapacity) * sizeof(ColourRun));
}

// The runs of `colours` that style [from, from + length) of their text, renumbered from `from`:
// the one in force at `from` (unless it is the default style) and those that start inside. Only
// counted when `out` is null.
int slice_runs(const TextColours* colours, int from, int length, ColourRun* out) {
    if (colours == nullptr) {
        return 0;
    }
    const ColourRun* runs = colours->runs;
    const ColourRun* end = runs + colours->count;
    const ColourRun* next = std::upper_bound(
        runs, end, from, [](int offset, const ColourRun& run) { return offset < run.offset; });
    int count = 0;
    if (next != runs && next[-1].style != TS_DEFAULT) {
        if (out != nullptr) {
            out[count] = {0, next[-1].style};
        }
        ++count;
    }
    for (; next != end && next->offset < from + length; ++next, ++count) {
        if (out != nullptr) {
            out[count] = {static_cast<WORD>(next->offset - from), next->style};
        }
    }
    return count;
}

// Queues `length` bytes of `text` (at `from` in the numbering of `colours`), then `tail` (CR LF or
// nothing), in one new display chunk; false when none could be had even after giving the input
// pane the focus (which releases held text).
bool queue_display_piece(Session* session, const char* text, int length, const char* tail,
                         const TextColours* colours, int from) {
    int tailLength = static_cast<int>(std::strlen(tail));
    int runCount = slice_runs(colours, from, length, nullptr);
    TextChunk* chunk = nullptr;
    session->displayQueue = append_chunk(session->displayQueue, &chunk, length + tailLength,
                                         runCount, &session->spareDisplayChunk);
    if (chunk == nullptr && (session->status != 0 || session->mode != 0)) {
        SetFocus(session->hwndInput);
        session->displayQueue = append_chunk(session->displayQueue, &chunk, length + tailLength,
                                             runCount, &session->spareDisplayChunk);
    }
    if (chunk == nullptr) {
        return false;
    }
    std::memcpy(chunk->text, text, static_cast<size_t>(length));
    std::memcpy(chunk->text + length, tail, static_cast<size_t>(tailLength) + 1);
    chunk->length = static_cast<short>(length + tailLength);
    chunk->runCount = static_cast<short>(slice_runs(colours, from, length, chunk->runs));
    session->displayBatch = nullptr;  // no longer the last chunk
    return true;
}

// A batch holds a received chunk's worth of lines and their runs; a line that does not fit starts
// the next batch.
constexpr int BATCH_TEXT_SIZE = CHUNK_TEXT_SIZE - 1;
constexpr int BATCH_RUNS = 1024;

// Whether `batch` has room for `length` more characters, with `runCount` more runs and one to go
// back to the default colour.
bool batch_holds(const TextChunk* batch, std::size_t length, int runCount) {
    return batch != nullptr &&
           static_cast<std::size_t>(batch->length) + length <=
               static_cast<std::size_t>(batch->capacity) &&
           batch->runCount + runCount + 1 <= BATCH_RUNS;
}

TextChunk* open_batch(Session* session) {
    TextChunk* chunk = nullptr;
    session->displayQueue = append_chunk(session->displayQueue, &chunk, BATCH_TEXT_SIZE, BATCH_RUNS,
                                         &session->spareDisplayChunk);
    session->displayBatch = chunk;
    return chunk;
}

// Appends `length` characters of `text` and `tail` (CR LF or nothing) to `batch`, with the runs of
// `colours` from `from` moved to where the text goes. Each text's colours start afresh: one that
// begins in the default colour after a text that ended in another gets a run back to it.
void append_to_batch(TextChunk* batch, const char* text, std::size_t length, const char* tail,
                     const TextColours* colours, int from) {
    ColourRun* runs = batch->runs + batch->runCount;
    int added = slice_runs(colours, from, static_cast<int>(length), runs);
    bool startsInDefault = added == 0 || runs[0].offset != 0;
    if (startsInDefault && batch->runCount > 0 &&
        batch->runs[batch->runCount - 1].style != TS_DEFAULT) {
        std::memmove(runs + 1, runs, static_cast<std::size_t>(added) * sizeof(ColourRun));
        runs[0] = {0, TS_DEFAULT};
        ++added;
    }
    for (int i = 0; i < added; ++i) {
        runs[i].offset = static_cast<WORD>(runs[i].offset + batch->length);
    }
    const std::size_t tailLength = std::strlen(tail);
    char* end = batch->text + batch->length;
    std::memcpy(end, text, length);
    std::memcpy(end + length, tail, tailLength + 1);
    batch->length = static_cast<short>(batch->length + static_cast<int>(length + tailLength));
    batch->runCount = static_cast<short>(batch->runCount + added);
}

// Text for the pane while a batch is open joins it (the drain that follows shows both in one
// append); false when it does not fit.
bool join_batch(Session* session, const char* text, std::size_t length, const char* tail,
                const TextColours* colours, int from) {
    TextChunk* batch = session->displayBatch;
    if (batch == nullptr || (session->mode & MODE_OUTPUT_FOCUSED) ||
        !batch_holds(batch, length + std::strlen(tail),
                     slice_runs(colours, from, static_cast<int>(length), nullptr))) {
        return false;
    }
    append_to_batch(batch, text, length, tail, colours, from);
    return true;
}

// Receive drains take turns (see drain_receive_queue): the line pumps running now, and the session
// windows whose text waits for the drains under them to end, in the order they came. A window is
// noted once; one that finds the list full posts its turn at once, so nothing waits unnoticed.
constexpr int MOST_WAITING = 64;
int linePumps = 0;
HWND waiting[MOST_WAITING];
int waitingCount = 0;

void post_turn(Session* session) {
    session->readDeferred = 1;
    resume_reading(session);
}

void wait_for_turn(Session* session) {
    HWND window = session->hwndSession;
    if (std::find(waiting, waiting + waitingCount, window) != waiting + waitingCount) {
        return;
    }
    if (waitingCount == MOST_WAITING) {
        post_turn(session);
        return;
    }
    waiting[waitingCount++] = window;
}

void post_waiting_turns() {
    HWND posting[MOST_WAITING];
    int count = waitingCount;
    std::copy(waiting, waiting + count, posting);
    waitingCount = 0;
    for (int i = 0; i < count; ++i) {
        if (Session* other = session_from_window(posting[i])) {
            post_turn(other);
        }
    }
}

// Blocks made for the display queue are rounded up to this, so that the next line, a little
// longer, still fits the block kept of the last.
constexpr DWORD SPARE_ROUNDING = 128;

// The kept block, its fields and first character cleared as a fresh block's are, when it holds
// `bytes`; null, the block still kept, when it does not. The rest is written before it is read
// (a chunk's text up to its terminator, its runs up to their count): clearing a batch's 36 KB
// each time would cost as much as copying the text in.
TextChunk* reuse_spare(HGLOBAL* spare, DWORD bytes) {
    if (*spare == 0 || GlobalSize(*spare) < bytes) {
        return nullptr;
    }
    auto* block = static_cast<TextChunk*>(GlobalLock(*spare));
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, offsetof(TextChunk, text) + 1);
    block->memoryHandle = std::exchange(*spare, HGLOBAL{0});
    return block;
}

}  // namespace

TextChunk* append_chunk(TextChunk* head, TextChunk** chunk, int capacity, int runCapacity,
                        HGLOBAL* spare) {
    *chunk = nullptr;
    if (capacity < 1 || capacity >= CHUNK_TEXT_SIZE || runCapacity < 0 || runCapacity > capacity) {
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
    DWORD bytes = chunk_bytes(capacity, runCapacity);
    auto* fresh = spare != nullptr ? reuse_spare(spare, bytes) : nullptr;
    HGLOBAL handle = fresh != nullptr ? fresh->memoryHandle : 0;
    if (fresh == nullptr) {
        DWORD size = spare != nullptr
                         ? (bytes + SPARE_ROUNDING - 1) / SPARE_ROUNDING * SPARE_ROUNDING
                         : bytes;
        handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        fresh = static_cast<TextChunk*>(GlobalLock(handle));
    }
    if (fresh == nullptr) {
        GlobalFree(handle);
        return head;
    }
    fresh->memoryHandle = handle;
    fresh->capacity = static_cast<short>(capacity);
    if (runCapacity > 0) {
        fresh->runs =
            reinterpret_cast<ColourRun*>(reinterpret_cast<char*>(fresh) + runs_offset(capacity));
    }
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

bool attach_runs(TextChunk* chunk, const ColourRun* runs, int count) {
    if (count <= 0 || count > chunk->capacity || chunk->runCount > 0) {
        return count == 0;
    }
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(count) * sizeof(ColourRun));
    auto* copy = static_cast<ColourRun*>(GlobalLock(handle));
    if (copy == nullptr) {
        GlobalFree(handle);
        return false;
    }
    std::memcpy(copy, runs, static_cast<size_t>(count) * sizeof(ColourRun));
    chunk->runsHandle = handle;
    chunk->runs = copy;
    chunk->runCount = static_cast<short>(count);
    return true;
}

void free_chunk(TextChunk* chunk) {
    if (chunk->runsHandle != 0) {
        GlobalUnlock(chunk->runsHandle);
        GlobalFree(chunk->runsHandle);
    }
    HGLOBAL handle = chunk->memoryHandle;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void keep_spare_chunk(TextChunk* chunk, HGLOBAL* spare) {
    // The larger block stays: a batch's, taken again by the next batch, is not to be given up for
    // an echo line's that came while the batch was open.
    if (*spare != 0 && GlobalSize(*spare) >= GlobalSize(chunk->memoryHandle)) {
        free_chunk(chunk);
        return;
    }
    free_spare_chunk(spare);
    if (chunk->runsHandle != 0) {
        GlobalUnlock(chunk->runsHandle);
        GlobalFree(chunk->runsHandle);
    }
    *spare = chunk->memoryHandle;
    GlobalUnlock(*spare);
}

void free_spare_chunk(HGLOBAL* spare) {
    if (*spare != 0) {
        GlobalFree(*spare);
        *spare = 0;
    }
}

void free_chunk_list(TextChunk* head) {
    if (head == nullptr) {
        return;
    }
    free_chunk_list(head->next);
    free_chunk(head);
}

namespace {

bool drain_one_chunk(Session* session) {
    TextChunk* chunk = take_chunk(&session->receiveQueue);
    if (chunk == nullptr) {
        return true;
    }
    session->drainedChunk = chunk;
    bool goOn = process_received_chunk(session, chunk);
    session->drainedChunk = nullptr;
    if (!session->released) {
        drain_display_queue(session);  // the lines gathered last
        session->displayBatch = nullptr;
    }
    free_chunk(chunk);
    return goOn;
}

}  // namespace

void drain_receive_queue(Session* session) {
    if (session->mode & MODE_RECEIVE_DRAIN) {
        return;
    }
    if (linePumps > 0) {
        wait_for_turn(session);
        return;
    }
    session->mode |= MODE_RECEIVE_DRAIN;
    hold_session(session);
    bool goOn = drain_one_chunk(session);
    // A closing session gets no turn again: what it still holds is shown now (it runs no triggers
    // and pumps no messages, so this is quick), and the host's close then finds nothing waiting.
    while (is_closing(session) && !session->released && has_received_text(session)) {
        drain_one_chunk(session);
    }
    session->mode &= static_cast<BYTE>(~MODE_RECEIVE_DRAIN);
    if (linePumps == 0) {
        post_waiting_turns();
    }
    if (goOn && has_received_text(session)) {
        session->readDeferred = 1;  // the next turn reads on (when there is room) and drains
    }
    resume_reading(session);
    resume_closing(session);
    release_session(session);
}

bool has_received_text(const Session* session) {
    return session->receiveQueue != nullptr && session->receiveQueue->length > 0;
}

void line_pump_started() {
    ++linePumps;
}

void line_pump_ended() {
    --linePumps;
}

void forget_drain_turn(HWND hwndSession) {
    HWND* end = std::remove(waiting, waiting + waitingCount, hwndSession);
    waitingCount = static_cast<int>(end - waiting);
}

// A text longer than a chunk is spread over as many chunks as it needs, in order; the CR LF goes
// with the last piece, or on its own when that piece is full. An empty text is not queued. When a
// piece cannot get a chunk, the rest of the text is dropped; the pieces queued before it are
// shown all the same.
void display_text(Session* session, const char* text, bool addCrLf) {
    display_coloured_text(session, text, addCrLf, nullptr);
}

void display_coloured_text(Session* session, const char* text, bool addCrLf,
                           const TextColours* colours) {
    const char* tail = addCrLf ? "\r\n" : "";
    int from = colours != nullptr ? colours->base : 0;
    size_t rest = std::strlen(text) + std::strlen(tail);
    if (rest == 0) {
        return;
    }
    if (join_batch(session, text, rest - std::strlen(tail), tail, colours, from)) {
        drain_display_queue(session);
        return;
    }
    constexpr size_t MOST = CHUNK_TEXT_SIZE - 1;
    while (rest > 0) {
        size_t textLeft = rest - std::strlen(tail);
        bool last = rest <= MOST;
        size_t piece = last ? textLeft : std::min(textLeft, MOST);
        if (!queue_display_piece(session, text, static_cast<int>(piece), last ? tail : "", colours,
                                 from)) {
            break;
        }
        text += piece;
        from += static_cast<int>(piece);
        rest -= piece + (last ? std::strlen(tail) : 0);
    }
    drain_display_queue(session);
}

void gather_received_line(Session* session, const char* text, const TextColours* colours) {
    const std::size_t length = std::strlen(text);
    const int from = colours != nullptr ? colours->base : 0;
    const int runCount = slice_runs(colours, from, static_cast<int>(length), nullptr);
    // A line that the pane holds back, or that a fresh batch could not hold, goes as other text.
    if ((session->mode & MODE_OUTPUT_FOCUSED) || length + 2 > BATCH_TEXT_SIZE ||
        runCount + 1 > BATCH_RUNS) {
        display_coloured_text(session, text, true, colours);
        return;
    }
    if (!batch_holds(session->displayBatch, length + 2, runCount) &&
        open_batch(session) == nullptr) {
        display_coloured_text(session, text, true, colours);  // which knows what to do without
        return;
    }
    append_to_batch(session->displayBatch, text, length, "\r\n", colours, from);
}

void drain_display_queue(Session* session) {
    if (session->mode & (MODE_OUTPUT_FOCUSED | MODE_DISPLAY_DRAIN)) {
        return;
    }
    session->mode |= MODE_DISPLAY_DRAIN;
    while (TextChunk* chunk = take_chunk(&session->displayQueue)) {
        if (chunk == session->displayBatch) {
            session->displayBatch = nullptr;
        }
        show_chunk(session, chunk);
        keep_spare_chunk(chunk, &session->spareDisplayChunk);
    }
    session->mode &= static_cast<BYTE>(~MODE_DISPLAY_DRAIN);
}
