#include <gtest/gtest.h>

#include "program_windows.h"
#include "session/session.h"
#include "shell/program_state.h"

namespace zirt::testing {
namespace {

TEST(SessionWindow, Smoke) {
    ProgramWindows program;
    HWND hero = program.open_session("Hero");
    ASSERT_NE(hero, 0);
    std::cout << program.user().screen() << "\n";
    SendMessage(hwndMDIClient, WM_MDIMAXIMIZE, hero, 0);
    program.run();
    std::cout << program.user().screen() << "\n";
    program.user().type("hello");
    program.user().press(VK_RETURN);
    std::cout << program.user().screen() << "\n";
}

}  // namespace
}  // namespace zirt::testing
