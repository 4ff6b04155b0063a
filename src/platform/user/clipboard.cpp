// The clipboard functions on the layer's clipboard store.
#include "platform/user/clipboard.h"

#include <cstring>
#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard_store.h"

namespace zirt::platform::user {
namespace {

// One state for the whole program. The open flag does not record which window opened the
// clipboard.
struct ClipboardState {
    bool open = false;
    // The block the clipboard owns, holding the stored text as of `generation`.
    HGLOBAL block = 0;
    unsigned generation = 0;
};

ClipboardState& state() {
    static ClipboardState instance;
    return instance;
}

// Clears the handle along with the block, so a second call cannot free it again.
void free_block() {
    ClipboardState& s = state();
    if (s.block != 0) {
        GlobalFree(s.block);
        s.block = 0;
    }
}

std::string block_text(HGLOBAL block) {
    const auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (bytes == nullptr) {
        return {};
    }
    // The block's size bounds the search, so a text without a NUL ends at the end of the block.
    std::string text(bytes, strnlen(bytes, GlobalSize(block)));
    GlobalUnlock(block);
    return text;
}

// A block with the stored text, made again whenever the text has changed since.
HGLOBAL current_block() {
    ClipboardState& s = state();
    std::optional<std::string> text = stored_clipboard_text();
    if (!text) {
        return 0;
    }
    // A store from elsewhere, such as a terminal paste, raises the store's generation. A block
    // made at 3 is stale once the counter reads 4 and is made anew.
    if (s.block != 0 && s.generation == clipboard_generation()) {
        return s.block;
    }
    free_block();
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(text->size() + 1));
    auto* bytes = static_cast<char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return 0;
    }
    // The terminator is not copied: the extra zeroed byte supplies it. For "abc" four bytes are
    // allocated and three written.
    std::memcpy(bytes, text->data(), text->size());
    GlobalUnlock(block);
    s.block = block;
    s.generation = clipboard_generation();
    return block;
}

}  // namespace

void reset_clipboard() {
    // Must come before the state is overwritten, or the block's handle would be lost.
    free_block();
    state() = ClipboardState{};
    clear_clipboard_text();
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

BOOL OpenClipboard(HWND) {
    if (state().open) {
        return FALSE;
    }
    state().open = true;
    return TRUE;
}

BOOL CloseClipboard() {
    bool wasOpen = state().open;
    state().open = false;
    return wasOpen ? TRUE : FALSE;
}

BOOL EmptyClipboard() {
    if (!state().open) {
        return FALSE;
    }
    free_block();
    clear_clipboard_text();
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
    ClipboardState& s = state();
    if (!s.open || format != CF_TEXT || GlobalSize(block) == 0) {
        return 0;
    }
    std::string text = block_text(block);
    // A program may hand back the very block it was lent; that one stays in use and must not be
    // freed here.
    if (block != s.block) {
        free_block();
    }
    // A block with no NUL is taken over but not lent out again: readers expect a terminated text.
    bool terminated = text.size() < GlobalSize(block);
    // Storing raises the generation, so it has to precede the line that records it; otherwise the
    // next read would take the new block for stale.
    store_clipboard_text(std::move(text));
    if (terminated) {
        s.block = block;
        s.generation = clipboard_generation();
    } else {
        GlobalFree(block);
        s.block = 0;
    }
    return block;
}

HANDLE GetClipboardData(UINT format) {
    if (!state().open || format != CF_TEXT) {
        return 0;
    }
    return current_block();
}

BOOL IsClipboardFormatAvailable(UINT format) {
    // Answers without the clipboard being open, unlike the functions that read or change it.
    return format == CF_TEXT && stored_clipboard_text().has_value() ? TRUE : FALSE;
}
