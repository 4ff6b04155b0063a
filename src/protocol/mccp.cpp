/*
 * Inflates a host's byte stream through one heap-allocated zlib inflater that hangs from the
 * caller's MccpState, and passes plain bytes through once a compressed stream has ended. Received
 * bytes wait in a fixed buffer: mccp_start or a read into mccp_input_room fills it, and mccp_take
 * drains it through inflate_some or take_plain. The inflater is created at the first start and
 * serves later streams too, until mccp_end frees it. A fault stays in the state and stops further
 * takes until then.
 */
#include "protocol/mccp.h"

#include <zlib.h>

#include <cstring>
#include <new>

struct MccpInflater {
    z_stream stream;
    bool compressing;
    bool outputMayWait;  // the last inflate filled all the room it had: zlib may hold more
    int start;           // the first held byte
    int length;          // held bytes from `start` on
    char held[MCCP_HELD_SIZE];
};

namespace {

// The braces zero the z_stream, which inflateInit needs: null allocator fields select zlib's own
// allocator. Null comes back when either allocation or initialisation fails, with nothing left
// allocated.
MccpInflater* new_inflater() {
    auto* inflater = new (std::nothrow) MccpInflater{};
    if (inflater == nullptr) {
        return nullptr;
    }
    if (inflateInit(&inflater->stream) != Z_OK) {
        delete inflater;
        return nullptr;
    }
    return inflater;
}

int fault_of(int zlibResult) {
    switch (zlibResult) {
        case Z_OK:
        case Z_STREAM_END:
        case Z_BUF_ERROR:  // no progress possible until more input comes: not an error
            return MCCP_NO_FAULT;
        case Z_MEM_ERROR:
            return MCCP_OUT_OF_MEMORY;
        default:  // Z_DATA_ERROR, and Z_NEED_DICT: a host has no dictionary to offer
            return MCCP_CORRUPT;
    }
}

void consume(MccpInflater* inflater, int count) {
    inflater->start += count;
    inflater->length -= count;
    // Going back to 0 once empty gives the next read the whole buffer; otherwise the room would
    // shrink by `start`.
    if (inflater->length == 0) {
        inflater->start = 0;
    }
}

int take_plain(MccpInflater* inflater, char* out, int capacity) {
    int count = inflater->length < capacity ? inflater->length : capacity;
    std::memcpy(out, inflater->held + inflater->start, static_cast<size_t>(count));
    consume(inflater, count);
    return count;
}

int inflate_some(MccpState* state, char* out, int capacity) {
    MccpInflater* inflater = state->inflater;
    z_stream& stream = inflater->stream;
    stream.next_in = reinterpret_cast<Bytef*>(inflater->held + inflater->start);
    stream.avail_in = static_cast<uInt>(inflater->length);
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(capacity);
    int result = inflate(&stream, Z_NO_FLUSH);
    // zlib leaves its unread count in avail_in: with 1000 bytes held and 400 left over, 600 are
    // consumed.
    consume(inflater, inflater->length - static_cast<int>(stream.avail_in));
    int produced = capacity - static_cast<int>(stream.avail_out);
    // An exactly full output may leave more inside zlib even with no input held. The next take
    // then settles it: if nothing comes, Z_BUF_ERROR counts as no fault and this turns false.
    inflater->outputMayWait = stream.avail_out == 0;
    state->fault = fault_of(result);
    if (result == Z_STREAM_END) {
        // What follows is plain; a later start begins a new stream.
        inflateReset(&stream);
        inflater->compressing = false;
        inflater->outputMayWait = false;
    }
    return produced;
}

}  // namespace

bool mccp_start(MccpState* state, const char* rest, int count) {
    if (state->inflater == nullptr) {
        state->inflater = new_inflater();
    }
    MccpInflater* inflater = state->inflater;
    // Subtracting keeps the test from overflowing: with 100 bytes held, a count of 32667 fits and
    // 32668 does not.
    if (inflater == nullptr || count < 0 || count > MCCP_HELD_SIZE - inflater->length) {
        state->fault = MCCP_OUT_OF_MEMORY;
        return false;
    }
    // The plain bytes still held came after the start, behind the rest of its read.
    std::memmove(inflater->held + count, inflater->held + inflater->start,
                 static_cast<size_t>(inflater->length));
    // Copied only after the move above, since `rest` lands on the front of the buffer where held
    // bytes may lie.
    if (count > 0) {
        std::memcpy(inflater->held, rest, static_cast<size_t>(count));
    }
    inflater->start = 0;
    inflater->length += count;
    inflater->compressing = true;
    inflater->outputMayWait = false;
    return true;
}

bool mccp_compressing(const MccpState* state) {
    return state->inflater != nullptr && state->inflater->compressing;
}

bool mccp_active(const MccpState* state) {
    return state->inflater != nullptr &&
           (state->inflater->compressing || state->inflater->length > 0);
}

bool mccp_holds(const MccpState* state) {
    const MccpInflater* inflater = state->inflater;
    return state->fault != MCCP_NO_FAULT ||
           (inflater != nullptr && (inflater->length > 0 || inflater->outputMayWait));
}

int mccp_held(const MccpState* state) {
    return state->inflater != nullptr ? state->inflater->length : 0;
}

char* mccp_input_room(MccpState* state) {
    return state->inflater->held + state->inflater->start + state->inflater->length;
}

void mccp_input_added(MccpState* state, int count) {
    MccpInflater* inflater = state->inflater;
    int room = MCCP_HELD_SIZE - inflater->start - inflater->length;
    // A negative count, as from a failed read, adds nothing, and a large one is cut to the room
    // left.
    inflater->length += count < 0 ? 0 : (count > room ? room : count);
}

int mccp_take(MccpState* state, char* out, int capacity) {
    MccpInflater* inflater = state->inflater;
    if (inflater == nullptr || state->fault != MCCP_NO_FAULT || capacity <= 0) {
        return 0;
    }
    if (!inflater->compressing) {
        return take_plain(inflater, out, capacity);
    }
    return inflate_some(state, out, capacity);
}

void mccp_end(MccpState* state) {
    if (state->inflater != nullptr) {
        // Must precede the delete, because zlib's own memory is reached through the stream.
        inflateEnd(&state->inflater->stream);
        delete state->inflater;
    }
    state->inflater = nullptr;
    state->fault = MCCP_NO_FAULT;
}
