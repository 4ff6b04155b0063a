/*
 * Builds the lookup tables that let a scan skip positions where no armed trigger can begin, and
 * runs that scan. set_expiry only records a change and marks the index stale; refresh_armed_index
 * later turns any number of such changes into one rebuild from the session's triggers.
 * next_candidate and lower_bound just read the tables, so a refresh has to precede a scan for it
 * to see the latest arming. The tables may let a false position through but must not miss a real
 * one.
 */
#include "script/armed_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZIRT_VECTOR_SCAN 1
#endif

#include "script/triggers.h"
#include "session/session.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

void set_bit(DWORD* bits, DWORD key) {
    // The pair "hi" is key 0x6968: bit 8 of word 843.
    bits[key >> 5] |= DWORD{1} << (key & 31);
}

// The characters that fold to `folded`: itself, and its capital for a small letter.
int unfolded(BYTE folded, BYTE (&out)[2]) {
    out[0] = folded;
    out[1] = static_cast<BYTE>(folded - 32);
    return folded >= 'a' && folded <= 'z' ? 2 : 1;
}

// The scan tests a line's characters unfolded, so each letter case needs its own bit: "hi" sets
// four, for hi, Hi, hI and HI. A single key says nothing about what follows, so it sets all 256
// pairs after each case of its character.
void set_start_bits(ArmedIndex& index, DWORD key) {
    BYTE firsts[2];
    int firstCount = unfolded(static_cast<BYTE>(key & 0xFF), firsts);
    BYTE seconds[2];
    int secondCount = unfolded(static_cast<BYTE>(key >> 8 & 0xFF), seconds);
    for (int f = 0; f < firstCount; ++f) {
        if (key & armed_index_detail::SINGLE_KEY) {
            for (DWORD second = 0; second < 256; ++second) {
                set_bit(index.startBits, firsts[f] | second << 8);
            }
            continue;
        }
        for (int n = 0; n < secondCount; ++n) {
            set_bit(index.startBits, firsts[f] | static_cast<DWORD>(seconds[n]) << 8);
        }
    }
}

// A pattern that is empty or begins with a blank can never match: it gets no key.
bool key_of(const TriggerEntry& trigger, DWORD* key) {
    using armed_index_detail::fold;
    const char* pattern = trigger.pattern;
    if (pattern == nullptr || pattern[0] == '\0' || is_blank(pattern[0])) {
        return false;
    }
    *key = pattern[1] == '\0' ? armed_index_detail::SINGLE_KEY | fold(pattern[0])
                              : fold(pattern[0]) | static_cast<DWORD>(fold(pattern[1])) << 8;
    return true;
}

void set_quad_bits(ArmedIndex& index, const TriggerEntry& trigger, DWORD key) {
    using armed_index_detail::fold;
    if (key & armed_index_detail::SINGLE_KEY) {
        return;
    }
    const char* p = trigger.pattern;
    // A pattern such as "hit" has no fourth character to hash, so its pair alone must let a
    // position through; visit_candidates skips the hash test for such pairs.
    if (trigger.patternLength < 4 || p[2] == '\0' || p[3] == '\0') {
        set_bit(index.shortPairBits, key);
        return;
    }
    set_bit(index.quadBits,
            armed_index_detail::quad_hash(fold(p[0]), fold(p[1]), fold(p[2]), fold(p[3])));
}

// Bit 5 set, as the vector scan looks at a line's characters.
BYTE widened(char c) {
    return static_cast<BYTE>(static_cast<BYTE>(c) | 0x20);
}

void set_nibbles(ArmedIndex& index, int place, int bucket, BYTE c) {
    index.nibbles[place][0][c & 0xF] |= static_cast<BYTE>(1 << bucket);
    index.nibbles[place][1][c >> 4] |= static_cast<BYTE>(1 << bucket);
}

void set_any(ArmedIndex& index, int place, int bucket) {
    for (BYTE n = 0; n < 16; ++n) {
        // The byte n << 4 | n touches entry n of both tables, so sixteen rounds set the bucket's
        // bit in all 32 entries.
        set_nibbles(index, place, bucket, static_cast<BYTE>(n << 4 | n));
    }
}

// The pattern's first three characters in the tables of its bucket; a place after its end takes
// any character.
void set_vector_tables(ArmedIndex& index, const TriggerEntry& trigger, BYTE (&bucketOf)[256],
                       int* buckets) {
    const char* p = trigger.pattern;
    BYTE first = widened(p[0]);
    if (bucketOf[first] == 0) {
        // 0 means no bucket yet, so the stored number is one higher than the bucket. A ninth
        // distinct first character goes back to bucket 0 and shares it, which can add candidates
        // but loses none.
        bucketOf[first] = static_cast<BYTE>(1 + (*buckets)++ % 8);
    }
    int bucket = bucketOf[first] - 1;
    set_nibbles(index, 0, bucket, first);
    bool ended = false;
    for (int place = 1; place < 3; ++place) {
        // Once ended stays ended: p[2] is not read after a terminator at p[1].
        ended = ended || place >= trigger.patternLength || p[place] == '\0';
        if (ended) {
            set_any(index, place, bucket);
        } else {
            set_nibbles(index, place, bucket, widened(p[place]));
        }
    }
}

// Laid out as widened_word lays out a line's characters.
ArmedKey with_prefix(ArmedKey key, const TriggerEntry& trigger) {
    // "Hi" gives the prefix 'h', 'i' and six zeros, and a mask of two 0xFF bytes and six zeros, so
    // whatever follows the pattern's end in a line is masked out.
    BYTE prefix[8] = {};
    BYTE mask[8] = {};
    for (int n = 0; n < 8 && n < trigger.patternLength && trigger.pattern[n] != '\0'; ++n) {
        prefix[n] = widened(trigger.pattern[n]);
        mask[n] = 0xFF;
    }
    std::memcpy(&key.prefix, prefix, sizeof prefix);
    std::memcpy(&key.prefixMask, mask, sizeof mask);
    return key;
}

void rebuild(Session* session, DWORD now) {
    ArmedIndex& index = *session->armedIndex;
    std::fill(std::begin(index.singleBits), std::end(index.singleBits), 0);
    std::fill(std::begin(index.pairBits), std::end(index.pairBits), 0);
    std::fill(std::begin(index.startBits), std::end(index.startBits), 0);
    std::fill(std::begin(index.shortPairBits), std::end(index.shortPairBits), 0);
    std::fill(std::begin(index.quadBits), std::end(index.quadBits), 0);
    // next_possible_start has no end check of its own: these bits stop it on the last character
    // even when no trigger is armed.
    for (DWORD last = 0; last < 256; ++last) {
        set_bit(index.startBits, last);  // (last, terminator)
    }
    std::memset(index.nibbles, 0, sizeof index.nibbles);
    BYTE bucketOf[256] = {};
    int buckets = 0;
    index.keyCount = 0;
    index.nextLapse = 0;
    for (short i = 0; i < session->triggerCount; ++i) {
        TriggerEntry& trigger = session->triggers[i];
        if (trigger.expiry != 0 && !trigger_active(trigger.expiry, now)) {
            set_expiry(session, &trigger, 0);  // lapsed
        }
        if (trigger.expiry == 0) {
            continue;
        }
        // Distances from now are compared, not the expiries: with now at 0xFFFFFFF0, 0xFFFFFFFA is
        // 10 units off and 4 is 20 off, though 4 is the smaller number.
        if (trigger.expiry != EXPIRY_NEVER &&
            (index.nextLapse == 0 ||
             static_cast<LONG>(trigger.expiry - now) < static_cast<LONG>(index.nextLapse - now))) {
            index.nextLapse = trigger.expiry;
        }
        DWORD key = 0;
        if (key_of(trigger, &key)) {
            index.keys[index.keyCount++] = with_prefix({key, i, 0, 0}, trigger);
            // The mask takes SINGLE_KEY off: 0x10068 for "h" becomes 0x68, which fits the 256 bits
            // of singleBits.
            set_bit(key & armed_index_detail::SINGLE_KEY ? index.singleBits : index.pairBits,
                    key & 0xFFFF);
            set_start_bits(index, key);
            set_quad_bits(index, trigger, key);
            set_vector_tables(index, trigger, bucketOf, &buckets);
        }
    }
    std::sort(index.keys, index.keys + index.keyCount, [](const ArmedKey& a, const ArmedKey& b) {
        return a.key != b.key ? a.key < b.key : a.trigger < b.trigger;
    });
    // Cleared only after the loop, because disarming a lapsed trigger there goes through
    // set_expiry, which marks the index stale again.
    index.stale = 0;
}

#ifdef ZIRT_VECTOR_SCAN

// Set before main: the processor's features are found first, as a static initializer must.
bool has_vector_scan() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

bool vectorScan = has_vector_scan();

// One table of a place: its entry for each character's low or high four bits.
[[gnu::target("ssse3")]] __m128i look_up(const BYTE (&table)[16], __m128i nibbles) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)), nibbles);
}

// The buckets a character may begin a pattern of at each of the 16 positions from `p` (which reads
// p[0] to p[17]): a bit a position where one may.
[[gnu::target("ssse3")]] unsigned block_candidates(const ArmedIndex& index, const BYTE* p) {
    const __m128i low = _mm_set1_epi8(0x0F);
    __m128i found = _mm_set1_epi8(-1);
    for (int place = 0; place < 3; ++place) {
        __m128i chars = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + place)),
                                     _mm_set1_epi8(0x20));
        __m128i lows = look_up(index.nibbles[place][0], _mm_and_si128(chars, low));
        // There is no shift of single bytes, so 16-bit lanes are shifted and the bits that come in
        // from the neighbouring byte are masked off.
        __m128i highs =
            look_up(index.nibbles[place][1], _mm_and_si128(_mm_srli_epi16(chars, 4), low));
        // A bucket's bit survives only if both halves of all three characters allow that bucket.
        found = _mm_and_si128(found, _mm_and_si128(lows, highs));
    }
    int none = _mm_movemask_epi8(_mm_cmpeq_epi8(found, _mm_setzero_si128()));
    return static_cast<unsigned>(~none) & 0xFFFF;
}

// Looks at the next block of the scan: sixteen positions, or the last ones, copied before zeros
// that stand for the terminator (a block reads the two characters after its positions: with
// seventeen or more left, the terminator at most).
void look_at_block(const ArmedIndex& index, CandidateScan& scan) {
    const auto* p = reinterpret_cast<const BYTE*>(scan.next);
    const auto left = static_cast<size_t>(scan.end - scan.next);
    scan.block = scan.next;
    if (left >= 17) {
        scan.found = block_candidates(index, p);
        scan.next += 16;
        return;
    }
    BYTE rest[32] = {};
    std::memcpy(rest, p, left);
    // Drops positions past the text: with 5 characters left the mask is 0x1F, with 16 it is
    // 0xFFFF.
    scan.found = block_candidates(index, rest) & ((1u << left) - 1);
    scan.next = scan.end;
}

const char* vector_next_candidate(const ArmedIndex& index, CandidateScan& scan) {
    while (scan.found == 0) {
        if (scan.next >= scan.end) {
            return scan.end;
        }
        look_at_block(index, scan);
    }
    const int at = std::countr_zero(scan.found);
    // Clears the lowest set bit: found 0b10100 hands out position 2, then 4.
    scan.found &= scan.found - 1;
    return scan.block + at;
}

#else

bool vectorScan = false;

#endif

}  // namespace

const char* next_candidate(const ArmedIndex& index, CandidateScan& scan) {
#ifdef ZIRT_VECTOR_SCAN
    // The vector functions are built for SSSE3 whatever the rest is built for, so this flag must
    // guard each way into them.
    if (vectorScan) {
        return vector_next_candidate(index, scan);
    }
#endif
    if (scan.next >= scan.end) {
        return scan.end;
    }
    const char* found = next_possible_start(index, scan.next);
    scan.next = found + 1;
    return found < scan.end ? found : scan.end;
}

// Switch between scans, not during one: the one-by-one path does not look at positions still
// waiting in scan.found.
void use_vector_scan(bool use) {
#ifdef ZIRT_VECTOR_SCAN
    vectorScan = use && has_vector_scan();
#else
    static_cast<void>(use);
#endif
}

DWORD trigger_clock() {
    static bool started = false;
    static DWORD lastTick = 0;
    static unsigned long long elapsed = 0;
    DWORD tick = GetTickCount();
    if (!started) {
        started = true;
        elapsed = tick;
    } else {
        // Unsigned subtraction spans the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. One wrap at most
        // may pass between two calls, or whole turns of the counter are lost.
        elapsed += static_cast<DWORD>(tick - lastTick);
    }
    lastTick = tick;
    return static_cast<DWORD>(elapsed / 10);
}

bool trigger_active(DWORD expiry, DWORD now) {
    // An expiry equal to now has already lapsed.
    return expiry == EXPIRY_NEVER || (expiry != 0 && static_cast<LONG>(expiry - now) > 0);
}

void set_expiry(Session* session, TriggerEntry* trigger, DWORD expiry) {
    ArmedIndex* index = session->armedIndex;
    // Only a change between zero and non-zero moves the count; a new time for an armed trigger
    // leaves it alone but still makes the index stale, since nextLapse may differ.
    if (index != nullptr && (trigger->expiry != 0) != (expiry != 0)) {
        index->armedCount = static_cast<short>(index->armedCount + (expiry != 0 ? 1 : -1));
    }
    if (index != nullptr && trigger->expiry != expiry) {
        index->stale = 1;
    }
    trigger->expiry = expiry;
}

void refresh_armed_index(Session* session) {
    ArmedIndex& index = *session->armedIndex;
    if (!index.stale && index.nextLapse == 0) {
        return;  // nothing can have lapsed: no clock to read
    }
    DWORD now = trigger_clock();
    if (index.stale || !trigger_active(index.nextLapse, now)) {
        rebuild(session, now);
    }
}

namespace armed_index_detail {

const ArmedKey* lower_bound(const ArmedIndex& index, DWORD key) {
    // Equal keys are sorted by trigger, so this lands on the earliest trigger of a run, or on the
    // end of the keys when none is left.
    return std::lower_bound(index.keys, index.keys + index.keyCount, key,
                            [](const ArmedKey& entry, DWORD k) { return entry.key < k; });
}

}  // namespace armed_index_detail
