/*
 * Puts the shell's program-wide values back between tests and supplies the scripted steps that
 * answer message boxes and choose the exit menu while the program sits in a modal loop.
 */
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include "platform/api.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"

namespace zirt::testing {

// Handles are just set to 0, not released, so whatever fonts, brushes or windows they named must
// have been freed before.
void reset_program_values() {
    echo_sends = 1;
    telnet_enabled = 1;
    mccp_enabled = 1;
    ansi = 1;
    cmd_prefix[0] = ';';
    cmd_prefix[1] = '\0';
    appPosition = {};
    appMaximize = 0;
    sessionPosition = {};
    sessionMaximize = 0;
    promptPlacement = {};
    sendFontSpec = {};
    sendFont = 0;
    scrollback = DEFAULT_SCROLLBACK;
    findText[0] = '\0';
    findMatchCase = 0;
    findUp = 1;
    hInstance = 0;
    hwndFrame = 0;
    hwndMDIClient = 0;
    frameMenu = sessionMenu = frameWindowMenu = sessionWindowMenu = 0;
    redBrush = greenBrush = 0;
    globalLogFile = 0;
    cancelDialog = 0;
    newCharacter = 0;
    debugMode = 0;
    autoOpen = 0;
    requestTls = 0;
    localAddress = 0;
}

ModalAnswers::Step acknowledge_box(const std::string& caption, const std::string& text) {
    // Captures copies, because the step runs later, when the caller's strings may be gone.
    return [caption, text](TestUser& user) {
        std::string screen = user.screen();
        EXPECT_NE(FindWindow("#32770", caption.c_str()), 0) << "no box \"" << caption << "\"\n"
                                                            << screen;
        EXPECT_NE(screen.find(text), std::string::npos) << "no \"" << text << "\"\n" << screen;
        // Pressed even if a check above failed, so that an unexpected box is closed and does not
        // hold up the test.
        user.queue_press(VK_RETURN);
    };
}

void exit_by_menu(ModalAnswers& answers) {
    answers.press('F', zirt::display::MOD_ALT).type("x");
}

std::string settings_file() {
    return read_file(settings_folder() + "/ZIRT.INI");
}

}  // namespace zirt::testing
