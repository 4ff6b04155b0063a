// Queues of text chunks: the received bytes waiting to be split into lines, and the texts waiting
// for the output pane. A queue is a pointer to its oldest chunk, null when empty, and never holds
// more than MAX_QUEUED_CHUNKS. Every piece of text gets a fresh chunk; a chunk is owned by its
// queue until taken, then by the drain that took it, which frees it.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr int MAX_QUEUED_CHUNKS = 52;
inline constexpr int CHUNK_TEXT_SIZE = 32768;  // at most 32767 characters and the terminator

// One moveable, zero-filled global block, locked from allocation to release. The block is sized to
// the text it is made for (`capacity` characters and the terminator), so that a short echo line
// does not cost a whole 32 KB block; `text` is its last field for that reason.
struct TextChunk {
    short length;  // characters in text, 0 while unfilled
    HGLOBAL memoryHandle;
    TextChunk* next;  // the next (younger) chunk
    short capacity;   // characters text can hold, without the terminator
    char text[1];     // capacity + 1 bytes
};

// Links a new chunk for `capacity` characters (1 to 32767) behind the last one and reports it;
// reports null, linking nothing, when the queue holds MAX_QUEUED_CHUNKS or memory cannot be had.
// Returns the queue head for the caller to store back.
TextChunk* append_chunk(TextChunk* head, TextChunk** chunk, int capacity);
// Unlinks and returns the oldest chunk; null when the queue is empty or its oldest chunk is empty.
TextChunk* take_chunk(TextChunk** head);
// Unlinks a chunk that was just appended and turned out not to be needed, and frees it.
void discard_chunk(TextChunk** head, TextChunk* chunk);
void free_chunk(TextChunk* chunk);
// Frees every chunk of the queue, the youngest first.
void free_chunk_list(TextChunk* head);

void drain_receive_queue(Session* session);
// Queues a text for the output pane and the logs (with CR LF added when asked) and shows what the
// pane may show now. A text longer than a chunk is spread over as many chunks as it needs; an empty
// text is not queued.
void display_text(Session* session, const char* text, bool addCrLf);
void drain_display_queue(Session* session);
