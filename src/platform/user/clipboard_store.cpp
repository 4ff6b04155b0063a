/*
 * Keeps the clipboard's text in a single static instance with a counter that storing and clearing
 * both raise. Text from the program goes to the display backend first, before it is moved into the
 * store.
 */
#include "platform/user/clipboard_store.h"

#include "platform/display/backend.h"

namespace zirt::platform::user {
namespace {

struct Store {
    std::optional<std::string> text;
    unsigned generation = 0;
};

Store& store() {
    static Store instance;
    return instance;
}

}  // namespace

void store_clipboard_text(std::string text, ClipboardSource source) {
    if (source == ClipboardSource::Program) {
        display::backend().set_clipboard_text(text);
    }
    store().text = std::move(text);
    ++store().generation;
}

void clear_clipboard_text() {
    store().text.reset();
    ++store().generation;
}

std::optional<std::string> stored_clipboard_text() {
    return store().text;
}

unsigned clipboard_generation() {
    return store().generation;
}

}  // namespace zirt::platform::user
