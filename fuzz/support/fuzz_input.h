// What every fuzz target does around one input: a fresh platform state (a directory of its own as
// the working directory and settings folder, the manual clock, no cached profile file), and a
// person who answers every modal box, so that one input's run never depends on an earlier one and
// a crash reproduces from its input alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/test_user.h"

namespace zirt::fuzzing {

// Makes the fresh state for its lifetime: the directory is the same one for every input of the
// process, emptied before each (a new one each time would grow the environment by a new
// XDG_CONFIG_HOME, which libFuzzer's leak check per input would take for a leak). The test support
// reports misuse as test failures; any such failure while the input ran ends the process, so that
// libFuzzer keeps the input.
class FreshInput {
  public:
    FreshInput();
    ~FreshInput();
    FreshInput(const FreshInput&) = delete;
    FreshInput& operator=(const FreshInput&) = delete;
};

// The input's directory (the working directory while it runs) and its settings folder.
const std::string& input_directory();
std::string settings_folder();

// Answers each modal box (a message box, the prompt dialog) the way a person might: Enter,
// Escape, Tab or typing a word, chosen in turn by the bytes of `choices`. More than MAX_ANSWERS
// answers in one input is taken for a box that none of them closes: the process aborts, showing
// the screen (libFuzzer's -timeout catches a slower hang as well).
class ModalPerson {
  public:
    static constexpr int MAX_ANSWERS = 50000;

    ModalPerson(zirt::testing::TestUser& user, std::string_view choices);
    ~ModalPerson();
    ModalPerson(const ModalPerson&) = delete;
    ModalPerson& operator=(const ModalPerson&) = delete;

  private:
    void answer();

    zirt::testing::TestUser& user_;
    std::string_view choices_;
    int answers_ = 0;
};

// Inputs for targets that run script text: no `exec` (it would start programs) and no path
// separator, so that `log`, `rec` and `send` reach only files in the input's own directory.
bool is_contained_script_text(std::string_view text);

std::string_view as_text(const std::uint8_t* data, std::size_t size);

}  // namespace zirt::fuzzing
