/*
 * Checks the dialogs, menus and icon that the program registers for its own module, first by name
 * and then by running the dialogs on a simulated text screen. The fixture registers the resources
 * before each test. DialogBox returns only after its dialog ends, so a test queues steps first,
 * and these read the screen and queue keys while the dialog runs. Dialog procedures are plain
 * functions, so they pass results to the tests through namespace-level variables.
 */
#include "resources/program_resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/resources.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::platform::find_dialog_template;
using zirt::platform::find_menu_template;
using zirt::platform::program_instance;

// A screen row of 80 cells: the text (one cell per character) and blanks after it.
std::string padded(const std::string& text) {
    // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The
    // border character ═ is three bytes but adds one cell. The text must not exceed 80 characters,
    // or the unsigned 80 - cells below wraps to a huge length.
    size_t cells = 0;
    for (char byte : text) {
        cells += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return text + std::string(80 - cells, ' ');
}

class ProgramResources : public ::testing::Test {
  protected:
    void SetUp() override { zirt::resources::register_program_resources(program_instance()); }
    TestUser user;
    // Built from user, so it has to be declared after it.
    ModalAnswers answers{user};
};

TEST_F(ProgramResources, FoundByNameForTheProgramsModuleOnly) {
    for (const char* name :
         {"ZIRT_OPEN", "ZIRT_PROMPT", "ZIRT_CANCEL", "ZIRT_FIND", "zirt_prompt"}) {
        // The lower-case zirt_prompt must be found too: names match without regard to case.
        EXPECT_NE(find_dialog_template(program_instance(), name), nullptr) << name;
        EXPECT_EQ(find_dialog_template(0, name), nullptr) << name;
    }
    for (const char* name : {"ZIRT", "ZIRT_SESSION"}) {
        EXPECT_NE(find_menu_template(program_instance(), name), nullptr) << name;
    }
    // Menus and dialogs are looked up separately, so a name registered for one kind is not found
    // as the other.
    EXPECT_EQ(find_dialog_template(program_instance(), "ZIRT"), nullptr);
    EXPECT_EQ(find_menu_template(program_instance(), "ZIRT_OPEN"), nullptr);
    const DialogTemplate* prompt = find_dialog_template(program_instance(), "ZIRT_PROMPT");
    // SetUp has already registered once. A repeat must leave the template at the same address, so
    // pointers obtained earlier stay usable.
    zirt::resources::register_program_resources(program_instance());
    EXPECT_EQ(find_dialog_template(program_instance(), "ZIRT_PROMPT"), prompt);

    HICON icon = LoadIcon(program_instance(), "ZIRT");
    EXPECT_NE(icon, 0);
    EXPECT_EQ(LoadIcon(program_instance(), "zirt"), icon);
    EXPECT_EQ(LoadIcon(program_instance(), "ZIRT_SESSION"), 0);
    EXPECT_EQ(LoadIcon(0, "ZIRT"), 0);
}

// Start-up takes the second-to-last popup of each menu as the one the window list goes to: the
// File popup of "ZIRT", the Window popup of "ZIRT_SESSION". Both carry Echo Sends, checked.
TEST_F(ProgramResources, MenusHaveTheirWindowListPopupSecondToLast) {
    struct Case {
        const char* menu;
        const char* windowListPopup;
    } cases[] = {{"ZIRT", "&File"}, {"ZIRT_SESSION", "&Window"}};
    for (const Case& c : cases) {
        const MenuTemplate* menu = find_menu_template(program_instance(), c.menu);
        // Stops here on a menu that is too short, since size() - 2 is unsigned and would wrap for
        // fewer than two popups.
        ASSERT_GE(menu->items.size(), 2u) << c.menu;
        EXPECT_STREQ(menu->items[menu->items.size() - 2].text, c.windowListPopup) << c.menu;
        EXPECT_STREQ(menu->items.back().text, "\b&Help") << c.menu;
        int echo = 0;
        for (const MenuItemTemplate& popup : menu->items) {
            EXPECT_EQ(popup.flags & MF_POPUP, MF_POPUP) << c.menu;
            for (const MenuItemTemplate& item : popup.items) {
                bool separator = (item.flags & MF_SEPARATOR) != 0;
                // A separator has neither text nor id, and an ordinary item has both. Comparing
                // each with the flag checks both directions at once.
                EXPECT_EQ(item.text == nullptr, separator) << c.menu;
                EXPECT_EQ(item.id == 0, separator) << c.menu;
                if (item.id == 129) {
                    ++echo;
                    EXPECT_EQ(item.flags & MF_CHECKED, MF_CHECKED) << c.menu;
                }
            }
        }
        // Counting catches a menu without the item or with a duplicate, which the flag check
        // inside the loop would let through.
        EXPECT_EQ(echo, 1) << c.menu;
    }
}

// The session menu's File popup gains Find right after Close; the frame menu has none.
TEST_F(ProgramResources, TheSessionFilePopupHasFindAfterClose) {
    struct Case {
        const char* menu;
        // The popup's ids from top to bottom, with 0 for a separator. Besides 104, the session
        // menu also has 103, which the frame menu lacks.
        std::vector<WORD> ids;
    } cases[] = {
        {"ZIRT", {101, 0, 121, 122, 129, 0, 199}},
        {"ZIRT_SESSION", {101, 103, 104, 0, 121, 122, 129, 0, 199}},
    };
    for (const Case& c : cases) {
        const MenuTemplate* menu = find_menu_template(program_instance(), c.menu);
        const MenuItemTemplate& file = menu->items.front();
        EXPECT_STREQ(file.text, "&File");
        std::vector<WORD> ids;
        for (const MenuItemTemplate& item : file.items) {
            ids.push_back(item.id);
            if (item.id == 104) {
                EXPECT_STREQ(item.text, "&Find...\tCtrl+F");
            }
        }
        EXPECT_EQ(ids, c.ids) << c.menu;
    }
}

// The prompt dialog as its procedure sets it up: the question in place of "Enter:", the default
// answer in the field, the character's name as the caption.
std::string promptAnswer;

// Runs inside DialogBox. OK ends the dialog with 1 and Cancel with 0, which becomes DialogBox's
// return value; both store the field's text first, while the controls still exist.
BOOL prompt_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, "knight");
        SetDlgItemText(dialog, 310, "Your name?");
        SetDlgItemText(dialog, 320, "abc");
        // 18 by 16 pixels puts the corner at column 2, row 1 of the screen, as the expected rows
        // show. SWP_NOSIZE makes the two zeros for the size irrelevant.
        SetWindowPos(dialog, 0, 2 * 9, 16, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return TRUE;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        char answer[64] = {};
        GetDlgItemText(dialog, 320, answer, sizeof answer);
        promptAnswer = answer;
        EndDialog(dialog, wParam == IDOK ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

TEST_F(ProgramResources, PromptDialogAsThePersonSeesAndAnswersIt) {
    std::vector<std::string> rows;
    // Runs once the dialog is waiting for input. The screen is copied before the keys are queued,
    // so the rows show the default answer and not the typed one. The final \r presses OK.
    answers.then([&](TestUser& u) {
        for (int row = 1; row <= 11; ++row) {
            rows.push_back(u.screen_row(row));
        }
        u.queue_type("xyz\r");
    });
    EXPECT_EQ(DialogBox(program_instance(), "ZIRT_PROMPT", 0, prompt_proc), 1);
    EXPECT_EQ(promptAnswer, "xyz");  // typed over the default answer, which was selected
    // The active dialog in double lines, with its shadow.
    const char* expected[] = {
        "  ╔═ knight ═══════════════════════════════╗",
        "  ║                                        ║░",
        "  ║ Your name?                  [> OK  <]  ║░",
        "  ║                                        ║░",
        "  ║                             [Cancel ]  ║░",
        "  ║                                        ║░",
        "  ║                                        ║░",
        "  ║ │abc                               │   ║░",
        "  ║ │                                  │   ║░",
        "  ╚════════════════════════════════════════╝░",
        "   ░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    };
    // Both lists must have the same length before the loop indexes them together. Reading began at
    // screen row 1, hence i + 1 in the message.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], padded(expected[i])) << "row " << i + 1;
    }
}

// The Open dialog with two saved characters, as its procedure fills it: the person walks the
// fields with Tab in the template's order and picks a character from the list.
std::vector<std::string> openEvents;

BOOL open_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        for (const char* name : {"knight", "mage"}) {
            SendDlgItemMessage(dialog, 110, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        SetDlgItemText(dialog, 110, "knight");
        SetDlgItemText(dialog, 130, "127.0.0.1");
        SetDlgItemText(dialog, 140, "4000");
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    if (wParam == 110 && HIWORD(lParam) == CBN_SELCHANGE) {
        char name[32] = {};
        // The text is fetched from the list by index because a combo box sends CBN_SELCHANGE
        // before its field shows the new choice.
        auto index = SendDlgItemMessage(dialog, 110, CB_GETCURSEL, 0, 0);
        SendDlgItemMessage(dialog, 110, CB_GETLBTEXT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(name));
        openEvents.push_back(std::string("chose ") + name);
    } else if (wParam == IDOK || wParam == IDCANCEL || wParam == 199) {
        EndDialog(dialog, wParam == IDCANCEL ? 0 : 1);
    }
    return TRUE;
}

TEST_F(ProgramResources, OpenDialogAsThePersonSeesAndWalksIt) {
    openEvents.clear();
    std::vector<std::string> rows;
    std::vector<int> order;
    // Makes a step that records which control has the focus and then queues a key, so each entry
    // shows where the previous key led. key and modifiers are captured by value because the step
    // runs after note_then has returned.
    auto note_then = [&order](int key, std::uint8_t modifiers = 0) {
        return [&order, key, modifiers](TestUser& u) {
            HWND focus = GetFocus();
            HWND control = GetDlgCtrlID(focus) == 1001 ? GetParent(focus) : focus;  // combo's field
            order.push_back(GetDlgCtrlID(control));
            u.queue_press(key, modifiers);
        };
    };
    answers.then([&](TestUser& u) {
        for (int row = 0; row < 20; ++row) {
            rows.push_back(u.screen_row(row));
        }
        u.queue_press(VK_TAB);
    });
    // The first step already sent one Tab from 110, unrecorded. These ten record 120 through 190
    // and send ten more; the step after the loop records 110, which shows that the walk wraps
    // round to its start.
    for (int i = 0; i < 10; ++i) {
        answers.then(note_then(VK_TAB));
    }
    // Alt+Down opens the list, and one Down moves from knight to mage. The selection notice
    // arrives then, before the list closes, so openEvents has "chose mage" ahead of "field mage".
    answers.then(note_then(VK_DOWN, zirt::display::MOD_ALT))
        .press(VK_DOWN)
        .press(VK_RETURN)  // closes the list
        .then([&](TestUser& u) {
            char name[32] = {};
            // The handle belongs to the running DialogBox call, so the step finds the dialog by
            // #32770, the system's window class for dialogs.
            GetDlgItemText(FindWindow("#32770", ""), 110, name, sizeof name);
            openEvents.push_back(std::string("field ") + name);
            u.queue_press(VK_RETURN);  // OK
        });
    EXPECT_EQ(DialogBox(program_instance(), "ZIRT_OPEN", 0, open_proc), 1);
    EXPECT_EQ(order,
              (std::vector<int>{120, 130, 140, 150, 160, IDOK, 199, IDCANCEL, 180, 190, 110}));
    EXPECT_EQ(openEvents, (std::vector<std::string>{"chose mage", "field mage"}));
    // Rows and columns follow the template's dialog units, each edge at the nearest cell.
    const char* expected[] = {
        "  ╔════════════════════════════════════════╗",
        "  ║                                        ║░",
        "  ║ Character name:            [> OK  <]   ║░",
        "  ║ knight                  ▼              ║░",
        "  ║                            [  New  ]   ║░",
        "  ║ Password:                              ║░",
        "  ║ │                       │              ║░",
        "  ║ │                       │  [Cancel ]   ║░",
        "  ║ Port address:                          ║░",
        "  ║ │127.0.0.1              │              ║░",
        "  ║ │                       │              ║░",
        "  ║ Port number:                           ║░",
        "  ║                                        ║░",
        "  ║ │4000                   │  [Browse ]   ║░",
        "  ║ Script file:                           ║░",
        "  ║                                        ║░",
        "  ║ │                       │  [ Save  ]   ║░",
        "  ║                                        ║░",
        "  ║ [ ] TLS                                ║░",
        "  ╚════════════════════════════════════════╝░",
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], padded(expected[i])) << "row " << i;
    }
}

// The connect-cancel dialog runs modeless beside the connect wait: Cancel reaches its procedure,
// which leaves the dialog for its owner to destroy.
int cancels = 0;

BOOL cancel_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowText(dialog, "knight");
        SetDlgItemText(dialog, 320, "* ");
        return TRUE;
    }
    if (message == WM_COMMAND && wParam == IDCANCEL) {
        ++cancels;
        return TRUE;
    }
    return FALSE;
}

TEST_F(ProgramResources, CancelDialogShowsTheMarkAndReportsCancel) {
    cancels = 0;
    // Unlike DialogBox, this returns as soon as the dialog is set up, so the test can read the
    // screen and click without queued steps.
    HWND dialog = CreateDialogParam(program_instance(), "ZIRT_CANCEL", 0, cancel_proc, 0);
    ASSERT_NE(dialog, 0);
    std::string screen = user.screen();
    EXPECT_NE(screen.find("═ knight ═"), std::string::npos);
    EXPECT_NE(screen.find("Attempting to connect"), std::string::npos);
    EXPECT_NE(screen.find("* "), std::string::npos);
    user.click(GetDlgItem(dialog, IDCANCEL));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(IsWindow(dialog));
    DestroyWindow(dialog);
}

}  // namespace
}  // namespace zirt::testing
