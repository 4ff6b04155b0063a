// Moveable global memory blocks addressed by 16-bit handles.
//
// Blocks never move in this layer, so GlobalLock returns the same pointer for the whole life of a
// block; the lock count is kept only so that GlobalUnlock answers as callers expect. A handle stays
// valid until GlobalFree; freed handles are reissued as late as possible, so that a stale handle
// is more likely to be caught as invalid than to reach someone else's block.
#pragma once

#include "platform/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_NOT_BANKED = 0x1000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Largest block: 16 MB less 64 KB, the limit of the original platform. Sizes of 0 and above it
// fail, so a 16-bit size that went negative and was widened is refused instead of honoured.
inline constexpr DWORD GLOBAL_MAX_BLOCK = 0x00FF0000;

// Returns a new block's handle, or 0 when the size is 0 or too large, the handle table is full or
// an injected failure is due. Without GMEM_ZEROINIT the contents are filled with 0xCD, so code that
// forgets to ask for zeroed memory does not work by accident.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// The block's address, or null for a handle that is not a live block.
void* GlobalLock(HGLOBAL handle);
// FALSE once the lock count is 0 (or for a bad handle), TRUE while the block is still locked.
BOOL GlobalUnlock(HGLOBAL handle);
// 0 on success, the handle itself when it is not a live block. A locked block is freed too.
HGLOBAL GlobalFree(HGLOBAL handle);
// The size given to GlobalAlloc; 0 for a handle that is not a live block.
DWORD GlobalSize(HGLOBAL handle);

namespace zirt::platform {

// Test seam: the nth allocation from now (1 = the next one) fails as if memory had run out.
// 0 cancels a pending failure.
void fail_nth_global_alloc(unsigned nth);
// The allocations still to come before the failure set by fail_nth_global_alloc; 0 once it has
// happened or when none is set. A path that leaves it above 0 made fewer allocations than asked.
unsigned pending_global_alloc_failure();
// Number of blocks allocated and not yet freed.
unsigned live_global_blocks();

}  // namespace zirt::platform
