#include "connection/open_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/api.h"
#include "resources/program_resources.h"
#include "session/session.h"
#include "shell/frame_window.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/program_windows.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "support/fresh_state.h"
#include "support/loopback_peer.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

constexpr int NAME = 110;
constexpr int PASSWORD = 120;
constexpr int ADDRESS = 130;
constexpr int PORT = 140;
constexpr int SCRIPT = 150;
constexpr int TLS = 160;

// The Open dialog has no caption; message boxes all have one.
HWND open_window() {
    return FindWindow("#32770", "");
}

std::string field(int id) {
    char text[REQUEST_STRING_SIZE] = {};
    GetDlgItemText(open_window(), id, text, sizeof text);
    return text;
}

// The field's whole text is selected.
void expect_selected(int id) {
    HWND control = GetDlgItem(open_window(), id);
    LRESULT selection = SendMessage(control, id == NAME ? CB_GETEDITSEL : EM_GETSEL, 0, 0);
    EXPECT_EQ(LOWORD(selection), 0) << id;
    EXPECT_EQ(HIWORD(selection), GetWindowTextLength(control)) << id;
}

// The file holds the line whole (lines end with LF, or CR LF as the tests write them).
bool has_line(const std::string& file, const std::string& line) {
    for (const char* end : {"\n", "\r\n"}) {
        if (file.find("\n" + line + end) != std::string::npos || file.rfind(line + end, 0) == 0) {
            return true;
        }
    }
    return false;
}

// The frame and its MDI client, made by the start-up code's own functions; the sessions the dialog
// opens run in debug mode. The loopback host gives the port a real number.
class OpenDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_program_values();
        ASSERT_TRUE(allocate_program_buffers());
        HINSTANCE instance = zirt::platform::program_instance();
        zirt::resources::register_program_resources(instance);
        ASSERT_TRUE(register_classes(instance));
        WSADATA data{};
        WSAStartup(0x0101, &data);
        ASSERT_TRUE(create_frame_window());
        ShowWindow(hwndFrame, SW_SHOW);
        port = std::to_string(host.port());
        debugMode = 1;  // the sessions opened need no host
    }
    void TearDown() override {
        DestroyWindow(hwndFrame);
        release_program_resources(nullptr);
    }

    static std::vector<std::string> session_titles() {
        std::vector<std::string> titles;
        for (HWND child = GetWindow(hwndMDIClient, GW_CHILD); child != 0;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char title[REQUEST_STRING_SIZE] = {};
            GetWindowText(child, title, sizeof title);
            titles.emplace_back(title);
        }
        return titles;
    }

    TestUser user;
    ModalAnswers answers{user};
    LoopbackListener host;
    std::string port;
};

// The checks run in order, each failure naming the first problem, with the offending field's
// text selected and focused; the dialog stays open and nothing is saved.
TEST_F(OpenDialog, ValidationReportsTheFirstProblemAtItsField) {
    struct Case {
        const char* keys;  // name, password, address, port, script
        const char* message;
        int field;
    } cases[] = {
        {"\tpw\t\tx\tmissing.zrt", "Missing Character Name", NAME},
        {"Hero\tpw\t\tx\tmissing.zrt", "Missing Port Address", ADDRESS},
        {"Hero\tpw\tno-such-host.invalid\tx\tmissing.zrt", "Unresolvable Port Address", ADDRESS},
        {"Hero\tpw\t127.0.0.1\t\tmissing.zrt", "Missing Port Number", PORT},
        {"Hero\tpw\t127.0.0.1\t0\tmissing.zrt", "Invalid Port Number", PORT},
        {"Hero\tpw\t127.0.0.1\t65536\t", "Invalid Port Number", PORT},
        {"Hero\tpw\t127.0.0.1\t2x3\t", "Invalid Port Number", PORT},
        {"Hero\tpw\t127.0.0.1\t23\tmissing.zrt", "Script File not found", SCRIPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        answers.type(std::string(c.keys) + "\r")
            .then(acknowledge_box("Select Port", c.message))
            .then([&c](TestUser& u) {
                ASSERT_NE(open_window(), 0);
                HWND control = GetDlgItem(open_window(), c.field);
                HWND focus = GetFocus();
                EXPECT_TRUE(focus == control || GetParent(focus) == control);
                expect_selected(c.field);
                u.queue_press(VK_ESCAPE);
            });
        EXPECT_EQ(open_dialog(), 0);
        EXPECT_EQ(open_window(), 0);
    }
    EXPECT_TRUE(session_titles().empty());
    EXPECT_EQ(settings_file().find("Characters"), std::string::npos);
}

// Save writes the entry (the host name resolved, no password) and leaves the dialog open; OK then
// opens the session, titled with the character's name, from the request the dialog filled.
TEST_F(OpenDialog, SaveKeepsTheDialogOpenAndOkOpensTheSession) {
    write_file("hero.zrt", "[Scripts]\n");
    std::string saved;
    answers.type("Hero\tsecret\tlocalhost\t" + port + "\thero.zrt")
        .press('S', MOD_ALT)
        .then([&](TestUser& u) {
            EXPECT_NE(open_window(), 0);
            EXPECT_TRUE(session_titles().empty());
            saved = settings_file();
            u.queue_press(VK_RETURN);
        });
    EXPECT_EQ(open_dialog(), 1);
    EXPECT_TRUE(has_line(saved, "Hero=,127.0.0.1," + port + ",hero.zrt")) << saved;
    EXPECT_EQ(saved.find("secret"), std::string::npos);
    EXPECT_EQ(session_titles(), std::vector<std::string>{"Hero"});
    EXPECT_STREQ(requestCharacter, "Hero");
    EXPECT_STREQ(requestPassword, "secret");
    EXPECT_STREQ(requestAddress, "localhost");
    EXPECT_EQ(resolvedAddress, inet_addr("127.0.0.1"));
    EXPECT_EQ(requestPortNumber, host.port());
    EXPECT_STREQ(requestScript, "hero.zrt");
    EXPECT_EQ(newCharacter, 0);
    EXPECT_EQ(settings_file().find("secret"), std::string::npos);
}

// New confirms as OK does and marks the session as a new character.
TEST_F(OpenDialog, NewMarksTheSessionAsANewCharacter) {
    answers.type("Newbie\t\t127.0.0.1\t" + port).press('N', MOD_ALT);
    EXPECT_EQ(open_dialog(), 1);
    EXPECT_EQ(newCharacter, 1);
    EXPECT_EQ(session_titles(), std::vector<std::string>{"Newbie"});
    EXPECT_TRUE(has_line(settings_file(), "Newbie=,127.0.0.1," + port + ",")) << settings_file();
}

// The saved characters in file order, the first one shown; choosing an entry that is empty keeps
// what the fields showed; a password saved by an earlier version fills its field and is gone from
// the entry after Save; a script path with a comma is written so that it reads back whole.
TEST_F(OpenDialog, SavedCharactersFillTheFields) {
    std::filesystem::create_directories(settings_folder());
    write_file(settings_folder() + "/ZIRT.INI",
               "[Characters]\r\nOld=oldpw,10.0.0.1,23,old.zrt\r\nEmpty=\r\n"
               "Quoted=,127.0.0.1,4000,\"my, script.zrt\"\r\n");
    write_file("old.zrt", "");
    write_file("my, script.zrt", "");
    newCharacter = 1;
    answers
        .then([](TestUser& u) {
            HWND combo = GetDlgItem(open_window(), NAME);
            ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 3);
            char entry[16] = {};
            SendMessage(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(entry));
            EXPECT_STREQ(entry, "Quoted");
            EXPECT_EQ(field(NAME), "Old");
            EXPECT_EQ(field(PASSWORD), "oldpw");
            EXPECT_EQ(field(ADDRESS), "10.0.0.1");
            EXPECT_EQ(field(PORT), "23");
            EXPECT_EQ(field(SCRIPT), "old.zrt");
            expect_selected(NAME);
            EXPECT_EQ(newCharacter, 0);
            u.queue_press(VK_F4);  // the list drops at the entry the field names
            u.queue_press(VK_DOWN);
        })
        .then([](TestUser& u) {
            EXPECT_EQ(field(NAME), "Empty");
            EXPECT_EQ(field(ADDRESS), "10.0.0.1");
            EXPECT_EQ(field(SCRIPT), "old.zrt");
            expect_selected(NAME);
            u.queue_press(VK_DOWN);
        })
        .then([](TestUser& u) {
            EXPECT_EQ(field(NAME), "Quoted");
            EXPECT_EQ(field(PASSWORD), "");
            EXPECT_EQ(field(SCRIPT), "my, script.zrt");
            EXPECT_EQ(SendDlgItemMessage(open_window(), NAME, CB_GETDROPPEDSTATE, 0, 0), 1);
            u.queue_press(VK_ESCAPE);  // the list closes
            u.queue_press('S', MOD_ALT);
        })
        .press(VK_UP)
        .press(VK_UP)
        .then([](TestUser& u) {
            EXPECT_EQ(field(NAME), "Old");
            EXPECT_EQ(field(PASSWORD), "oldpw");
            u.queue_press('S', MOD_ALT);
        })
        .press(VK_ESCAPE);
    EXPECT_EQ(open_dialog(), 0);
    std::string file = settings_file();
    EXPECT_TRUE(has_line(file, "Old=,10.0.0.1,23,old.zrt")) << file;
    EXPECT_TRUE(has_line(file, "Quoted=,127.0.0.1,4000,\"my, script.zrt\"")) << file;
    EXPECT_TRUE(has_line(file, "Empty=")) << file;
    EXPECT_EQ(file.find("oldpw"), std::string::npos);
    EXPECT_TRUE(session_titles().empty());
}

// Browse starts from the field's name and puts the chosen file's path there; cancelled, it leaves
// the field alone.
TEST_F(OpenDialog, BrowsePutsTheChosenScriptIntoItsField) {
    write_file("knight.zrt", "");
    answers.type("Hero\t\t127.0.0.1\t" + port + "\tstart")
        .press('B', MOD_ALT)
        .press(VK_ESCAPE)
        .then([](TestUser& u) {
            EXPECT_EQ(field(SCRIPT), "start");
            u.queue_press('B', MOD_ALT);
        })
        .type("knight.zrt\r")
        .then([](TestUser& u) {
            EXPECT_EQ(field(SCRIPT), test_directory() + "/knight.zrt");
            u.queue_press(VK_ESCAPE);
        });
    EXPECT_EQ(open_dialog(), 0);
}

// A character whose session is open: OK activates that window with a beep and opens no second
// one; the entry is still saved.
TEST_F(OpenDialog, AnOpenCharacterIsActivatedInsteadOfOpenedTwice) {
    for (const char* name : {"Hero", "Other"}) {
        std::strcpy(requestCharacter, name);
        ASSERT_TRUE(create_session_window());
    }
    auto active = [] {
        return static_cast<HWND>(SendMessage(hwndMDIClient, WM_MDIGETACTIVE, 0, 0));
    };
    char title[16] = {};
    GetWindowText(active(), title, sizeof title);
    ASSERT_STREQ(title, "Other");
    answers.type("Hero\t\t127.0.0.1\t" + port + "\r");
    EXPECT_EQ(open_dialog(), 1);
    EXPECT_EQ(session_titles().size(), 2u);
    GetWindowText(active(), title, sizeof title);
    EXPECT_STREQ(title, "Hero");
    EXPECT_EQ(user.backend().beeps(), 1);
    EXPECT_TRUE(has_line(settings_file(), "Hero=,127.0.0.1," + port + ",")) << settings_file();
}

// The TLS box: an entry without the fifth field (an older version's) means no TLS, one with ",1"
// checks it; a TLS character is saved with its address as typed and ",1" at the end, its
// session's title says TLS, and the character is still found by its name.
TEST_F(OpenDialog, TheTlsBoxIsSavedAtTheEndOfTheEntryAndMarksTheTitle) {
    std::filesystem::create_directories(settings_folder());
    write_file(settings_folder() + "/ZIRT.INI",
               "[Characters]\r\nOld=,10.0.0.1,23,\r\nSecure=,localhost," + port + ",,1\r\n");
    answers
        .then([](TestUser& u) {
            EXPECT_EQ(field(NAME), "Old");
            EXPECT_EQ(IsDlgButtonChecked(open_window(), TLS), 0u);
            u.queue_press(VK_F4);
            u.queue_press(VK_DOWN);
        })
        .then([](TestUser& u) {
            EXPECT_EQ(field(NAME), "Secure");
            EXPECT_EQ(field(ADDRESS), "localhost");
            EXPECT_EQ(IsDlgButtonChecked(open_window(), TLS), 1u);
            u.queue_press(VK_ESCAPE);  // the list closes
            u.queue_press(VK_RETURN);
        });
    EXPECT_EQ(open_dialog(), 1);
    EXPECT_EQ(requestTls, 1);
    EXPECT_EQ(session_titles(), std::vector<std::string>{"Secure [TLS]"});

    // A new one, the box ticked with a click; then the same character again is only activated.
    answers.type("Mage\t\t127.0.0.1\t" + port)
        .then([](TestUser& u) { u.queue_click(GetDlgItem(open_window(), TLS)); })
        .then([](TestUser& u) {
            EXPECT_EQ(IsDlgButtonChecked(open_window(), TLS), 1u);
            u.queue_press(VK_RETURN);
        });
    EXPECT_EQ(open_dialog(), 1);
    std::string file = settings_file();
    EXPECT_TRUE(has_line(file, "Old=,10.0.0.1,23,")) << file;
    EXPECT_TRUE(has_line(file, "Secure=,localhost," + port + ",,1")) << file;
    EXPECT_TRUE(has_line(file, "Mage=,127.0.0.1," + port + ",,1")) << file;
    answers.type("Mage\r");
    EXPECT_EQ(open_dialog(), 1);
    EXPECT_EQ(user.backend().beeps(), 1);
    EXPECT_EQ(session_titles(), (std::vector<std::string>{"Mage [TLS]", "Secure [TLS]"}));
}

// Started with connection values: the dialog shows them instead of the saved characters; an
// empty name is allowed then, the session is titled with the address as typed, a colon and the
// port, nothing is saved, and autoOpen is cleared.
TEST_F(OpenDialog, AutoOpenTakesTheCommandLineValues) {
    std::filesystem::create_directories(settings_folder());
    write_file(settings_folder() + "/ZIRT.INI", "[Characters]\r\nOld=,10.0.0.1,23,\r\n");
    autoOpen = 1;
    std::strcpy(requestAddress, "127.0.0.1");
    std::strcpy(requestPort, port.c_str());
    std::strcpy(requestPassword, "pw");
    answers.then([&](TestUser& u) {
        EXPECT_EQ(field(NAME), "");
        EXPECT_EQ(field(PASSWORD), "pw");
        EXPECT_EQ(field(ADDRESS), "127.0.0.1");
        EXPECT_EQ(field(PORT), port);
        EXPECT_EQ(SendDlgItemMessage(open_window(), NAME, CB_GETCOUNT, 0, 0), 0);
        u.queue_press(VK_RETURN);
    });
    EXPECT_EQ(open_dialog(), 1);
    EXPECT_EQ(autoOpen, 0);
    EXPECT_EQ(session_titles(), std::vector<std::string>{"127.0.0.1:" + port});
    EXPECT_EQ(settings_file(), "[Characters]\r\nOld=,10.0.0.1,23,\r\n");

    // The next dialog lists the saved characters again.
    answers.then([](TestUser& u) {
        EXPECT_EQ(field(NAME), "Old");
        u.queue_press(VK_ESCAPE);
    });
    EXPECT_EQ(open_dialog(), 0);
}

// A whole run: the character chosen in the dialog is in the settings file after Exit, without its
// password, next to the settings the program saves.
TEST(OpenDialogRun, TheSettingsFileAfterExitHoldsTheCharacterWithoutItsPassword) {
    reset_program_values();
    TestUser user;
    ModalAnswers answers(user);
    LoopbackListener host;
    std::string port = std::to_string(host.port());
    answers.then(acknowledge_box("About ZIRT(tm)", "version 0.1k"));
    std::string text = "-D";  // the session needs no host
    ASSERT_TRUE(start_program(zirt::platform::program_instance(), 0, text.data()));
    answers.type("Hero\tsecret\t127.0.0.1\t" + port + "\r");
    EXPECT_EQ(open_dialog(), 1);
    exit_by_menu(answers);
    EXPECT_EQ(run_main_loop(), 0);
    end_program();
    std::string file = settings_file();
    EXPECT_TRUE(has_line(file, "Hero=,127.0.0.1," + port + ",")) << file;
    EXPECT_TRUE(has_line(file, "echo_sends=1")) << file;
    EXPECT_EQ(file.find("secret"), std::string::npos) << file;
}

// From the dialog to the game: the person types the character and the host into the Open
// dialog, and the session window that comes up is connected and shows what the host sends.
TEST(OpenDialogRun, TypedIntoTheDialogAConnectedSessionShowsTheHostsBanner) {
    LoopbackListener host;
    ProgramWindows program("");
    program.answers().type("Hero\tpw\t127.0.0.1\t" + std::to_string(host.port()) + "\r");
    EXPECT_EQ(open_dialog(), 1);
    HWND window = session_window_titled("Hero");
    ASSERT_NE(window, 0);
    ASSERT_NE(ProgramWindows::session(window), nullptr);
    EXPECT_EQ(ProgramWindows::session(window)->status, STATUS_CONNECTED);
    EXPECT_TRUE(IsWindowVisible(window));
    LoopbackPeer game;
    ASSERT_TRUE(pump_until([&] {
        game = host.accept();
        return game.valid();
    }));
    game.write_some("Welcome to the test host!\r\nBy what name do you go? ");
    ASSERT_TRUE(pump_until(
        [&] { return ProgramWindows::output(window).find("go? ") != std::string::npos; }));
    EXPECT_EQ(ProgramWindows::output(window),
              "Welcome to the test host!\r\nBy what name do you go? ");
    EXPECT_NE(program.user().screen().find("Welcome to the test host!"), std::string::npos)
        << program.user().screen();
    EXPECT_EQ(GetFocus(), ProgramWindows::session(window)->hwndInput);
}

}  // namespace
}  // namespace zirt::testing
