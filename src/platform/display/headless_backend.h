// The backend the tests use: a screen of a chosen size held in memory, and input that a test puts
// in. It has no descriptor; the message loop takes its input whenever it looks for input.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/backend.h"

namespace zirt::display {

class HeadlessBackend final : public Backend {
  public:
    explicit HeadlessBackend(CellSize size = {80, 24});

    CellSize screen_size() const override { return size_; }
    int input_descriptor() const override { return -1; }
    bool take_input(std::vector<InputEvent>& events) override;
    void present(const CellGrid& screen) override;
    // Runs the idle handler, which may push input; true when input is then waiting.
    bool idle() override;

    // Called whenever the program waits for input with nothing queued (a modal loop in
    // GetMessage): a test answers a dialog from here, as a person at the keyboard would.
    void set_idle_handler(std::function<void(HeadlessBackend&)> handler) {
        idleHandler_ = std::move(handler);
    }

    // Queues a resize event and changes the reported size when it is taken. Sizes, this one and
    // the constructor's, are cut to what a backend accepts (accepted_screen_size).
    void resize(CellSize size);
    void push(const InputEvent& event);
    void push_key(const KeyEvent& key);
    void push_mouse(const MouseEvent& mouse);
    void push_paste(const std::string& text);
    // Files dropped at a cell, or with no position (-1) onto the focused window.
    void push_drop(std::vector<std::string> paths, int column = -1, int row = -1);
    bool input_pending() const { return !pending_.empty(); }

    void set_clipboard_text(const std::string& text) override { clipboard_ = text; }
    // What the program last put on the clipboard, as a terminal would have received it.
    const std::optional<std::string>& clipboard_text() const { return clipboard_; }

    void ring_bell(unsigned type) override { beepTypes_.push_back(type); }
    // The beeps rung so far and the type of each, in order.
    int beeps() const { return static_cast<int>(beepTypes_.size()); }
    const std::vector<unsigned>& beep_types() const { return beepTypes_; }

    // The screen as last presented.
    const CellGrid& screen() const { return shown_; }
    unsigned presents() const { return presents_; }

  private:
    CellSize size_;
    std::deque<InputEvent> pending_;
    CellGrid shown_;
    unsigned presents_ = 0;
    std::function<void(HeadlessBackend&)> idleHandler_;
    std::optional<std::string> clipboard_;
    std::vector<unsigned> beepTypes_;
};

}  // namespace zirt::display
