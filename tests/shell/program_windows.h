// The program as a player has it: started by the real start-up code on the headless screen, with
// its frame, MDI client and menus, and session windows opened as the Open dialog opens them (the
// connection request filled, then create_session_window). Sessions run in debug mode unless the
// command line says otherwise, so that they need no host.
#pragma once

#include <string>

#include "platform/api.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

struct Session;

namespace zirt::testing {

class ProgramWindows {
  public:
    // `commandLine` as the program gets it; the settings file already knows this machine, so no
    // About box comes up.
    explicit ProgramWindows(const std::string& commandLine = "-D",
                            zirt::display::CellSize screen = {80, 24});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // A session window for the character, with this script file text ("" for none); 0 when none
    // came. The program then runs until idle.
    HWND open_session(const std::string& character, const std::string& script = "");

    // Exit from the menu, then the main loop runs to its end and the program ends as zirt_main
    // ends it. The exit code.
    int exit_by_menu();
    // Runs the program's own main loop and end until WM_QUIT (the answers drive it meanwhile).
    int run_to_end();

    TestUser& user() { return user_; }
    ModalAnswers& answers() { return answers_; }
    int run() { return user_.run_until_idle(); }

    static Session* session(HWND window);
    static std::string text_of(HWND window);
    // The output and input panes' texts.
    static std::string output(HWND window);
    static std::string input(HWND window);

  private:
    TestUser user_;
    ModalAnswers answers_{user_};
    bool running_ = false;
};

// Ends a program that start_program started: the frame destroyed, what that posts dispatched (the
// quit it ends with dropped), then end_program.
void end_started_program();

// The session window below the MDI client with this title, 0 when there is none.
HWND session_window_titled(const std::string& title);

}  // namespace zirt::testing
