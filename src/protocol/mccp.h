// Compressed host streams (MCCP2, telnet option 86): once the host has sent IAC SB 86 IAC SE, the
// rest of its stream is a zlib stream, which ends either with the connection or with the zlib
// stream's own end, after which the host's bytes are plain again (and a later IAC SB 86 IAC SE
// starts a new one). This unit inflates it and holds back what has not been passed on yet; it calls
// nothing outside itself and zlib.
//
// Memory stays bounded whatever the host sends: at most MCCP_HELD_SIZE received bytes are held,
// new ones are read only once all of them have been inflated, and each take inflates at most what
// the caller has room for, so that a small stream that inflates to gigabytes comes out piece by
// piece, as fast as the caller takes it.
//
// A reader's round, while mccp_active holds:
//
//     if (!mccp_holds(&state)) {                    // nothing held back: read from the host
//         n = recv(socket, mccp_input_room(&state), MCCP_HELD_SIZE, 0);
//         mccp_input_added(&state, n);              // n > 0
//     }
//     n = mccp_take(&state, text, capacity);        // the host's stream as it was before
//                                                   // compression; then mccp_fault()
#pragma once

inline constexpr int MCCP_HELD_SIZE = 32767;

enum MccpFault {
    MCCP_NO_FAULT,
    MCCP_CORRUPT,       // the host's compressed data is no valid zlib stream
    MCCP_OUT_OF_MEMORY  // no memory for the inflater
};

struct MccpInflater;  // zlib's stream and the bytes held back

struct MccpState {
    MccpInflater* inflater;  // null until the first compressed stream starts; owned
    int fault;               // an MccpFault; once set, nothing more is taken
};

// A compressed stream starts (the host's IAC SB 86 IAC SE was just decoded, outside one): the
// `count` bytes that came after it in the same read, and any plain bytes still held back behind
// them, are compressed. They must fit in MCCP_HELD_SIZE together, as they do when `rest` is what
// is left of the last take or of one read of at most MCCP_HELD_SIZE bytes. False, with the fault
// set, when the inflater cannot be had or they do not fit.
bool mccp_start(MccpState* state, const char* rest, int count);

// Whether a compressed stream is under way.
bool mccp_compressing(const MccpState* state);
// Whether the host's stream is in its hands: compressing, or plain bytes that followed the end
// of a compressed stream still held back.
bool mccp_active(const MccpState* state);
// Whether mccp_take may have more without a new read: held input, output zlib may still hold, or
// a fault not yet taken notice of. While it holds, the caller reads nothing from the host.
bool mccp_holds(const MccpState* state);
// The received bytes held back, at most MCCP_HELD_SIZE.
int mccp_held(const MccpState* state);

// Where the next read from the host goes (MCCP_HELD_SIZE bytes of room), while mccp_active holds
// and mccp_holds does not; then mccp_input_added says how many arrived.
char* mccp_input_room(MccpState* state);
void mccp_input_added(MccpState* state, int count);

// Up to `capacity` bytes of the host's stream as it was before compression, from the held bytes.
// It stops at the end of a compressed stream: the plain bytes after it come with the next take.
// On corrupt data it returns what was inflated before the fault, and sets the fault.
int mccp_take(MccpState* state, char* out, int capacity);

// Frees the inflater; the state is then as new.
void mccp_end(MccpState* state);
