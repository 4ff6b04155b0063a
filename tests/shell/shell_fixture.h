// What the shell's tests share: the program-wide values back at their first state (earlier tests
// of the same run leave theirs), and the person's way of reading and closing a message box.
#pragma once

#include <string>

#include "support/modal_answers.h"

namespace zirt::testing {

// The program-wide values as a fresh process has them, before start-up.
void reset_program_values();

// A step of the person: a message box with this caption is up and shows the text; Enter closes it.
ModalAnswers::Step acknowledge_box(const std::string& caption, const std::string& text);

// The person chooses File, Exit from the frame's menu (two steps: the menu is a modal loop).
void exit_by_menu(ModalAnswers& answers);

// The bytes of ZIRT.INI, empty when there is none.
std::string settings_file();

}  // namespace zirt::testing
