#include "platform/display/headless_backend.h"

#include <algorithm>
#include <utility>

namespace zirt::display {
namespace {

CellSize non_negative(CellSize size) {
    return {std::max(size.columns, 0), std::max(size.rows, 0)};
}

}  // namespace

HeadlessBackend::HeadlessBackend(CellSize size) : size_(non_negative(size)), shown_(size_) {}

bool HeadlessBackend::take_input(std::vector<InputEvent>& events) {
    if (pending_.empty()) {
        return false;
    }
    for (InputEvent& event : pending_) {
        if (event.kind == InputKind::Resize) {
            size_ = non_negative(event.size);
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
    event.size = non_negative(size);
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
    if (idleHandler_ && pending_.empty()) {
        idleHandler_(*this);
    }
    return !pending_.empty();
}

}  // namespace zirt::display
