// Queues of text chunks: the received bytes waiting to be split into lines, and the texts waiting
// for the output pane. A queue is a pointer to its oldest chunk, null when empty, and never holds
// more than MAX_QUEUED_CHUNKS. Every piece of text gets a fresh chunk, but for a bare-LF host's
// lines, gathered in one (gather_received_line); a chunk is owned by its queue until taken, then by
// the drain that took it, which frees it.
#pragma once

#include "platform/api.h"
#include "protocol/ansi.h"

struct Session;

inline constexpr int MAX_QUEUED_CHUNKS = 52;
inline constexpr int CHUNK_TEXT_SIZE = 32768;  // at most 32767 characters and the terminator

// One moveable, zero-filled global block, locked from allocation to release. The block is sized to
// the text it is made for (`capacity` characters and the terminator), so that a short echo line
// does not cost a whole 32 KB block; `text` is its last field for that reason.
//
// The text's colours go beside it: `runCount` runs (protocol/ansi.h) whose offsets count from
// the start of `text`; none when all of it has the default colour. A display chunk keeps them in
// its own block, after the text; a received chunk in a block of their own (`runsHandle`), since
// how many there are is known only once the read is decoded.
struct TextChunk {
    short length;  // characters in text, 0 while unfilled
    HGLOBAL memoryHandle;
    TextChunk* next;  // the next (younger) chunk
    short capacity;   // characters text can hold, without the terminator
    short runCount;
    ColourRun* runs;
    HGLOBAL runsHandle;  // 0 when the runs live in the chunk's block, or there are none
    char text[1];        // capacity + 1 bytes
};

// The colours of a text that goes to the output pane: runs numbered from `base` (the text's first
// byte is at offset `base` of the runs), as a received chunk's runs are for a line inside it.
struct TextColours {
    const ColourRun* runs;
    int count;
    int base;
};

// Links a new chunk for `capacity` characters (1 to 32767) and room for `runCapacity` colour runs
// (at most one a character) behind the last one and reports it; reports null, linking nothing, when
// the queue holds MAX_QUEUED_CHUNKS or memory cannot be had. Returns the queue head for the caller
// to store back.
// With `spare` (a block kept by keep_spare_chunk) the new chunk takes that block when it is large
// enough, and a fresh block is made with room to spare for the next one.
TextChunk* append_chunk(TextChunk* head, TextChunk** chunk, int capacity, int runCapacity = 0,
                        HGLOBAL* spare = nullptr);
// Gives a received chunk a copy of its `count` runs; false, the chunk left without colours, when
// no memory can be had.
bool attach_runs(TextChunk* chunk, const ColourRun* runs, int count);
// Unlinks and returns the oldest chunk; null when the queue is empty or its oldest chunk is empty.
TextChunk* take_chunk(TextChunk** head);
// Unlinks a chunk that was just appended and turned out not to be needed, and frees it.
void discard_chunk(TextChunk** head, TextChunk* chunk);
void free_chunk(TextChunk* chunk);
// Frees a chunk but keeps its block in `spare` when that holds none (a display chunk is shown and
// freed at once, and the next one comes soon); free_spare_chunk frees it.
void keep_spare_chunk(TextChunk* chunk, HGLOBAL* spare);
void free_spare_chunk(HGLOBAL* spare);
// Frees every chunk of the queue, the youngest first.
void free_chunk_list(TextChunk* head);

// Processes the oldest received chunk, one a call, so that sessions flooded at once take turns
// through the message queue: when chunks are left, or other sessions' text waits for this drain,
// their FD_READs (this session's last) are posted. While another session's drain is dispatching
// messages between its lines (see line_pump_started), the chunk only waits: its session is
// noted and its turn posted when that drain ends.
void drain_receive_queue(Session* session);
// Whether the receive queue holds a chunk that a drain can take.
bool has_received_text(const Session* session);
// The line pump of a receive drain (pump_messages between two received lines) starts and ends:
// a drain of another session that a message starts meanwhile waits for its turn.
void line_pump_started();
void line_pump_ended();
// A destroyed session's window leaves the sessions waiting for their turn.
void forget_drain_turn(HWND hwndSession);
// Queues a text for the output pane and the logs (with CR LF added when asked) and shows what the
// pane may show now. A text longer than a chunk is spread over as many chunks as it needs; an empty
// text is not queued.
void display_text(Session* session, const char* text, bool addCrLf);
// As display_text, the text shown in its colours (null: the default colour); the CR LF added has
// the colour the text ends in.
void display_coloured_text(Session* session, const char* text, bool addCrLf,
                           const TextColours* colours);
// A bare-LF host's received line, with CR LF added, in its colours. It joins the lines before it
// in one display chunk (the session's displayBatch) and waits there until something could look at
// the output pane: drain_display_queue, which any other text's display, a dispatched message, a
// firing trigger and the end of the received chunk call, shows it with them in one append, as a
// CR LF host's chunk is shown. While the pane holds its text (it has the focus), or for a line
// too long for a chunk, it is queued as display_coloured_text queues it.
void gather_received_line(Session* session, const char* text, const TextColours* colours);
// Shows what the display queue holds, unless the output pane holds it.
void drain_display_queue(Session* session);
