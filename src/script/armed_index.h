// A prefilter over a session's armed triggers, so that a received line is compared only where a
// pattern can begin: a trigger is keyed by the first two characters of its pattern (one for a
// one-character pattern), letters folded, and a position of the line is looked at only when its
// characters form such a key. It keeps the matching rules whole: candidates at a position come in
// file order, and each is still compared with compare_text in its own letter case. Most positions
// of a line begin no key; one bit (`startBits`) tells them apart before any other look.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/api.h"

struct Session;
struct TriggerEntry;

struct ArmedKey {
    DWORD key;
    short trigger;
    // The pattern's first eight characters (fewer when it is shorter: `prefixMask` covers them)
    // with bit 5 set, as visit_candidates looks at a position's: a candidate whose characters
    // differ there is passed over before any comparison.
    unsigned long long prefix;
    unsigned long long prefixMask;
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
    // The vector scan's tables (next_candidate): the patterns are put in eight buckets by their
    // first character, and bit b of entry n of a table is set when a pattern of bucket b may have,
    // at that place (first, second, third character), a character whose low (high) four bits are n.
    // Characters are looked at with bit 5 set (small letters for capitals), so that a position
    // may be taken that is none, never the other way round.
    BYTE nibbles[3][2][16];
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
// A scan of a text for positions where an armed trigger may begin, from `next` to `end` (the
// text's terminator), sixteen positions at a time where the processor can: `block` and `found`
// are the block looked at last and its positions not yet handed out.
struct CandidateScan {
    const char* next;
    const char* end;
    const char* block = nullptr;
    unsigned found = 0;
};
// The scan's next position, in order, never one before the last; `end` when none is left.
const char* next_candidate(const ArmedIndex& index, CandidateScan& scan);
// Whether next_candidate looks with vector instructions (the processor has them); false makes it
// look one position at a time, as where it has not.
void use_vector_scan(bool use);

// Calls `visit` for each trigger that may match at `at` (not a blank) of a text that ends at `end`,
// in file order, until it returns true; whether one did. Positions whose first four characters
// begin no armed pattern are passed over before any key is looked up.
template <typename Visit>
bool visit_candidates(const ArmedIndex& index, const char* at, const char* end, Visit visit);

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
// The eight characters from `at` (zeros after `end`), with bit 5 set, as one number.
inline unsigned long long widened_word(const char* at, const char* end) {
    unsigned long long word = 0;
    if (end - at >= 8) {
        std::memcpy(&word, at, 8);
    } else {
        std::memcpy(&word, at, static_cast<std::size_t>(end - at));
    }
    return word | 0x2020202020202020ULL;
}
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
bool visit_candidates(const ArmedIndex& index, const char* at, const char* textEnd, Visit visit) {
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
    const ArmedKey* keysEnd = index.keys + index.keyCount;
    const ArmedKey* a = pair ? lower_bound(index, pairKey) : keysEnd;
    const ArmedKey* b = single ? lower_bound(index, SINGLE_KEY | first) : keysEnd;
    DWORD aKey = pairKey;
    DWORD bKey = SINGLE_KEY | first;
    const unsigned long long word = widened_word(at, textEnd);
    // Two runs, each in file order: merged, they give the candidates in file order.
    for (;;) {
        bool aLive = a != keysEnd && a->key == aKey;
        bool bLive = b != keysEnd && b->key == bKey;
        if (!aLive && !bLive) {
            return false;
        }
        const ArmedKey*& next = !bLive || (aLive && a->trigger < b->trigger) ? a : b;
        if ((word & next->prefixMask) == next->prefix && visit(next->trigger)) {
            return true;
        }
        ++next;
    }
}
