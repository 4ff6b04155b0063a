#include "script/armed_index.h"

#include <algorithm>

#include "script/triggers.h"
#include "session/session.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

void set_bit(DWORD* bits, DWORD key) {
    bits[key >> 5] |= DWORD{1} << (key & 31);
}

// The characters that fold to `folded`: itself, and its capital for a small letter.
int unfolded(BYTE folded, BYTE (&out)[2]) {
    out[0] = folded;
    out[1] = static_cast<BYTE>(folded - 32);
    return folded >= 'a' && folded <= 'z' ? 2 : 1;
}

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
    if (trigger.patternLength < 4 || p[2] == '\0' || p[3] == '\0') {
        set_bit(index.shortPairBits, key);
        return;
    }
    set_bit(index.quadBits,
            armed_index_detail::quad_hash(fold(p[0]), fold(p[1]), fold(p[2]), fold(p[3])));
}

void rebuild(Session* session, DWORD now) {
    ArmedIndex& index = *session->armedIndex;
    std::fill(std::begin(index.singleBits), std::end(index.singleBits), 0);
    std::fill(std::begin(index.pairBits), std::end(index.pairBits), 0);
    std::fill(std::begin(index.startBits), std::end(index.startBits), 0);
    std::fill(std::begin(index.shortPairBits), std::end(index.shortPairBits), 0);
    std::fill(std::begin(index.quadBits), std::end(index.quadBits), 0);
    for (DWORD last = 0; last < 256; ++last) {
        set_bit(index.startBits, last);  // (last, terminator)
    }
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
        if (trigger.expiry != EXPIRY_NEVER &&
            (index.nextLapse == 0 ||
             static_cast<LONG>(trigger.expiry - now) < static_cast<LONG>(index.nextLapse - now))) {
            index.nextLapse = trigger.expiry;
        }
        DWORD key = 0;
        if (key_of(trigger, &key)) {
            index.keys[index.keyCount++] = {key, i};
            set_bit(key & armed_index_detail::SINGLE_KEY ? index.singleBits : index.pairBits,
                    key & 0xFFFF);
            set_start_bits(index, key);
            set_quad_bits(index, trigger, key);
        }
    }
    std::sort(index.keys, index.keys + index.keyCount, [](const ArmedKey& a, const ArmedKey& b) {
        return a.key != b.key ? a.key < b.key : a.trigger < b.trigger;
    });
    index.stale = 0;
}

}  // namespace

DWORD trigger_clock() {
    static bool started = false;
    static DWORD lastTick = 0;
    static unsigned long long elapsed = 0;
    DWORD tick = GetTickCount();
    if (!started) {
        started = true;
        elapsed = tick;
    } else {
        elapsed += static_cast<DWORD>(tick - lastTick);
    }
    lastTick = tick;
    return static_cast<DWORD>(elapsed / 10);
}

bool trigger_active(DWORD expiry, DWORD now) {
    return expiry == EXPIRY_NEVER || (expiry != 0 && static_cast<LONG>(expiry - now) > 0);
}

void set_expiry(Session* session, TriggerEntry* trigger, DWORD expiry) {
    ArmedIndex* index = session->armedIndex;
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
    return std::lower_bound(index.keys, index.keys + index.keyCount, key,
                            [](const ArmedKey& entry, DWORD k) { return entry.key < k; });
}

}  // namespace armed_index_detail
