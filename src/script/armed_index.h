// A prefilter over a session's armed triggers, so that a received line is compared only where a
// pattern can begin: a trigger is keyed by the first two characters of its pattern (one for a
// one-character pattern), letters folded, and a position of the line is looked at only when its
// characters form such a key. It keeps the matching rules whole: candidates at a position come in
// file order, and each is still compared with compare_text in its own letter case. Most positions
// of a line begin no key; one bit (`startBits`) tells them apart before any other look.
#pragma once

#include "platform/api.h"

struct Session;
struct TriggerEntry;

struct ArmedKey {
    DWORD key;
    short trigger;
};

struct ArmedIndex {
    short armedCount;  // triggers whose expiry is not 0
    BYTE stale;        // arming changed since the keys were built
    DWORD nextLapse;   // the earliest time-limited expiry among the armed triggers; 0 for none
    DWORD singleBits[256 / 32];
    DWORD pairBits[65536 / 32];
    // Two characters as they stand in a line (first | second << 8) where the scan for a key
    // stops: a pair key in any letter case, any pair after a single key's character, and any
    // character before the terminator (so that the scan reads no further).
    DWORD startBits[65536 / 32];
    // Folded pair keys of patterns shorter than four characters, and the hashes (quad_hash) of
    // the first four folded characters of the longer ones: a position whose pair has no short
    // pattern and whose four characters hash to no bit begins no match.
    DWORD shortPairBits[65536 / 32];
    DWORD quadBits[65536 / 32];
    short keyCount;
    ArmedKey* keys;  // keyCount keys, sorted by key and then trigger; room for every trigger
};

// Time in the 10 ms units of `expiry`: GetTickCount / 10, but continuous across the wrap of the
// tick count, so that a time-out armed just before the wrap still ends when it says.
DWORD trigger_clock();
// Whether an expiry is still ahead of `now` (compared as a difference, so the wrap of the units
// themselves after 497 days does not matter either).
bool trigger_active(DWORD expiry, DWORD now);

// The one way an expiry changes, so that the counts and keys follow.
void set_expiry(Session* session, TriggerEntry* trigger, DWORD expiry);
// Rebuilds the keys when arming changed or a trigger lapsed, disarming the lapsed ones.
void refresh_armed_index(Session* session);

// The first position from `at` on where an armed trigger may begin (never a blank), the last
// character, or the terminator of an empty text.
inline const char* next_possible_start(const ArmedIndex& index, const char* at);

// Calls `visit` for each trigger that may match at `at` (not a blank), in file order, until it
// returns true; whether one did. Positions whose first four characters begin no armed pattern
// are passed over before any key is looked up.
template <typename Visit>
bool visit_candidates(const ArmedIndex& index, const char* at, Visit visit);

namespace armed_index_detail {
struct FoldTable {
    BYTE folded[256];
    constexpr FoldTable() : folded() {
        for (int b = 0; b < 256; ++b) {
            folded[b] = static_cast<BYTE>(b >= 'A' && b <= 'Z' ? b + 32 : b);
        }
    }
};
inline constexpr FoldTable FOLD;
inline BYTE fold(char c) {
    return FOLD.folded[static_cast<BYTE>(c)];
}
inline bool has_bit(const DWORD* bits, DWORD key) {
    return (bits[key >> 5] >> (key & 31)) & 1;
}
// Four folded characters to 16 bits.
inline DWORD quad_hash(BYTE a, BYTE b, BYTE c, BYTE d) {
    DWORD word =
        a | static_cast<DWORD>(b) << 8 | static_cast<DWORD>(c) << 16 | static_cast<DWORD>(d) << 24;
    return (word * 0x9E3779B1u) >> 16;
}
// The first key at or after `key`.
const ArmedKey* lower_bound(const ArmedIndex& index, DWORD key);
inline constexpr DWORD SINGLE_KEY = 0x10000;
}  // namespace armed_index_detail

inline const char* next_possible_start(const ArmedIndex& index, const char* at) {
    using namespace armed_index_detail;
    const DWORD* bits = index.startBits;
    const auto* p = reinterpret_cast<const BYTE*>(at);
    if (p[0] == 0) {
        return at;
    }
    // p[0] is never the terminator here: the scan stops before the character ahead of it.
    while (!has_bit(bits, p[0] | static_cast<DWORD>(p[1]) << 8)) {
        ++p;
    }
    return reinterpret_cast<const char*>(p);
}

template <typename Visit>
bool visit_candidates(const ArmedIndex& index, const char* at, Visit visit) {
    using namespace armed_index_detail;
    BYTE first = fold(at[0]);
    BYTE second = fold(at[1]);
    bool single = has_bit(index.singleBits, first);
    DWORD pairKey = first | static_cast<DWORD>(second) << 8;
    bool pair = second != 0 && has_bit(index.pairBits, pairKey);
    if (!single && !pair) {
        return false;
    }
    if (!single && !has_bit(index.shortPairBits, pairKey)) {
        // Every pattern of this pair has four characters or more: at[1] is no terminator here.
        if (at[2] == '\0' || at[3] == '\0' ||
            !has_bit(index.quadBits, quad_hash(first, second, fold(at[2]), fold(at[3])))) {
            return false;
        }
    }
    const ArmedKey* end = index.keys + index.keyCount;
    const ArmedKey* a = pair ? lower_bound(index, pairKey) : end;
    const ArmedKey* b = single ? lower_bound(index, SINGLE_KEY | first) : end;
    DWORD aKey = pairKey;
    DWORD bKey = SINGLE_KEY | first;
    // Two runs, each in file order: merged, they give the candidates in file order.
    for (;;) {
        bool aLive = a != end && a->key == aKey;
        bool bLive = b != end && b->key == bKey;
        if (!aLive && !bLive) {
            return false;
        }
        const ArmedKey*& next = !bLive || (aLive && a->trigger < b->trigger) ? a : b;
        if (visit(next->trigger)) {
            return true;
        }
        ++next;
    }
}
