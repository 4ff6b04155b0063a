/*
 * Stands in for a terminal with a queue of input events and a stored copy of the last presented
 * grid. Events are queued by resize and the push functions, and take_input hands them over in that
 * order and empties the queue.
 */
#include "platform/display/headless_backend.h"

#include <utility>

namespace zirt::display {

// shown_ is built from size_, so size_ must stay declared before it.
HeadlessBackend::HeadlessBackend(CellSize size)
    : size_(accepted_screen_size(size)), shown_(size_) {}

bool HeadlessBackend::take_input(std::vector<InputEvent>& events) {
    if (pending_.empty()) {
        return false;
    }
    for (InputEvent& event : pending_) {
        // The size is cut again here because push can queue a resize event that did not pass
        // through resize. With several queued, the last one sets size_.
        if (event.kind == InputKind::Resize) {
            event.size = accepted_screen_size(event.size);
            size_ = event.size;
        }
        events.push_back(std::move(event));
    }
    pending_.clear();
    return true;
}

void HeadlessBackend::present(const CellGrid& screen) {
    shown_ = screen;
    ++presents_;
}

void HeadlessBackend::resize(CellSize size) {
    InputEvent event;
    event.kind = InputKind::Resize;
    event.size = accepted_screen_size(size);
    pending_.push_back(std::move(event));
}

void HeadlessBackend::push(const InputEvent& event) {
    pending_.push_back(event);
}

void HeadlessBackend::push_key(const KeyEvent& key) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.key = key;
    pending_.push_back(std::move(event));
}

void HeadlessBackend::push_mouse(const MouseEvent& mouse) {
    InputEvent event;
    event.kind = InputKind::Mouse;
    event.mouse = mouse;
    pending_.push_back(std::move(event));
}

void HeadlessBackend::push_paste(const std::string& text) {
    InputEvent event;
    event.kind = InputKind::Paste;
    event.pasted = text;
    pending_.push_back(std::move(event));
}

void HeadlessBackend::push_drop(std::vector<std::string> paths, int column, int row) {
    InputEvent event;
    event.kind = InputKind::Drop;
    event.drop = {std::move(paths), column, row};
    pending_.push_back(std::move(event));
}

bool HeadlessBackend::idle() {
    // The handler runs only when the queue is empty, and the queue is then looked at again for
    // what it pushed.
    if (idleHandler_ && pending_.empty()) {
        idleHandler_(*this);
    }
    return !pending_.empty();
}

}  // namespace zirt::display
