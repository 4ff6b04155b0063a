/*
 * Hands out memory blocks through a fixed table indexed by handle. GlobalAlloc takes a handle and
 * fills its slot; the lock, unlock, free and size calls look the slot up through find_block, so a
 * freed or out-of-range handle gets their failure answer. Freed handles queue up and are drawn on
 * only after the fresh ones have run out. The table has no locking of its own, so calls from
 * several threads must not overlap.
 */
#include "platform/kernel/global_memory.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr unsigned char UNINITIALISED_FILL = 0xCD;
// Handles 0xC000 and above are module instances (instances.cpp), so a global handle is never
// mistaken for one.
constexpr HGLOBAL FIRST_HANDLE = 1;
constexpr HGLOBAL LAST_HANDLE = 0xBFFF;

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    DWORD size = 0;
    unsigned locks = 0;
};

struct BlockTable {
    // Sized once, with slot 0 left unused, so pointers to a Block stay valid while others are
    // allocated.
    std::vector<Block> blocks = std::vector<Block>(LAST_HANDLE + 1);
    std::deque<HGLOBAL> reusable;  // freed handles, oldest first
    HGLOBAL nextUnused = FIRST_HANDLE;
    unsigned live = 0;
    unsigned failCountdown = 0;
};

// Inlined: every chunk of text takes a block and frees it.
[[gnu::always_inline]] inline BlockTable& table() {
    static BlockTable instance;
    return instance;
}

Block* find_block(HGLOBAL handle) {
    if (handle < FIRST_HANDLE || handle > LAST_HANDLE) {
        return nullptr;
    }
    Block& block = table().blocks[handle];
    // Owning bytes is what marks a slot as live.
    return block.bytes ? &block : nullptr;
}

// With 2 set, the first call leaves 1 and returns false, the second reaches 0 and returns true,
// and later calls return false.
bool injected_failure_due() {
    BlockTable& t = table();
    if (t.failCountdown == 0) {
        return false;
    }
    return --t.failCountdown == 0;
}

HGLOBAL take_handle() {
    BlockTable& t = table();
    if (t.nextUnused <= LAST_HANDLE) {
        return t.nextUnused++;
    }
    if (t.reusable.empty()) {
        return 0;
    }
    HGLOBAL handle = t.reusable.front();
    t.reusable.pop_front();
    return handle;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    // The countdown is tested last, so a request refused for its size does not use it up.
    if (bytes == 0 || bytes > GLOBAL_MAX_BLOCK || injected_failure_due()) {
        return 0;
    }
    HGLOBAL handle = take_handle();
    if (handle == 0) {
        return 0;
    }
    Block& block = table().blocks[handle];
    block.bytes = std::make_unique_for_overwrite<unsigned char[]>(bytes);
    std::memset(block.bytes.get(), (flags & GMEM_ZEROINIT) ? 0 : UNINITIALISED_FILL, bytes);
    block.size = bytes;
    block.locks = 0;
    ++table().live;
    return handle;
}

void* GlobalLock(HGLOBAL handle) {
    Block* block = find_block(handle);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->locks;
    return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = find_block(handle);
    // A count of 0 is refused before the decrement, which would wrap the unsigned counter.
    if (block == nullptr || block->locks == 0) {
        return FALSE;
    }
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    Block* block = find_block(handle);
    if (block == nullptr) {
        return handle;
    }
    *block = Block{};
    --table().live;
    table().reusable.push_back(handle);
    return 0;
}

DWORD GlobalSize(HGLOBAL handle) {
    Block* block = find_block(handle);
    return block == nullptr ? 0 : block->size;
}

namespace zirt::platform {

void fail_nth_global_alloc(unsigned nth) {
    table().failCountdown = nth;
}

unsigned pending_global_alloc_failure() {
    return table().failCountdown;
}

unsigned live_global_blocks() {
    return table().live;
}

}  // namespace zirt::platform
