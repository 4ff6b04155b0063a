/*
 * Drives the open and save file dialogs with queued input and checks the path, offsets and result
 * they give back. The dialog call does not return until the dialog is answered, so a test that
 * expects one first queues its steps in answers, then calls GetOpenFileName or GetSaveFileName.
 * The steps run while the dialog is up: they copy lists or screen text into the test's locals and
 * queue keys or clicks, and a later step finds the dialog as the earlier input left it. The checks
 * follow once the call returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_test_support.h"
#include "platform/user/windows.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/test_user.h"

namespace zirt::testing {
namespace {

using zirt::display::MOD_ALT;

// The written \0 after the last pattern and the literal's own terminator together make the empty
// text that ends the list of pairs.
constexpr char SCRIPT_FILTER[] = "ZIRT Scripts (*.ZRT)\0*.ZRT\0All Files (*.*)\0*.*\0";
constexpr char LOG_FILTER[] = "ZIRT Log Files (*.LOG)\0*.LOG\0All Files (*.*)\0*.*\0";

HWND open_dialog(const char* title) {
    return FindWindow("#32770", title);
}

// What the person sees listed in the dialog with this title.
std::vector<std::string> listed(const char* title) {
    HWND list = child_of_class(open_dialog(title), "LISTBOX");
    std::vector<std::string> entries;
    auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXT is told no buffer size, so an entry may have at most 63 characters to fit
        // with its terminator.
        char text[64] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.emplace_back(text);
    }
    return entries;
}

// The screen cell of entry `index` of the dialog's list (placed on whole cells, inside a frame).
std::pair<int, int> entry_cell(const char* title, int index) {
    RECT rect{};
    GetWindowRect(child_of_class(open_dialog(title), "LISTBOX"), &rect);
    // A cell is 9 by 16 pixels. A list at left 90 and top 64 puts entry 3 at column 10 + 2 = 12
    // and row 4 + 1 + 3 = 8. Scrolling is not counted, so the list must show its first entry on
    // top.
    return {static_cast<int>(rect.left / 9) + 2, static_cast<int>(rect.top / 16) + 1 + index};
}

// Holds a small folder tree, a focused main window that owns the dialogs, and builders for
// requests and steps. A step from see_list keeps pointers to the title and vector, so both must
// live until the modal call has returned.
class FileDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir = test_directory();
        fs::create_directories("scripts/sub");
        // The capital Z tells a sort that ignores case from a byte sort, which would put Zeta
        // before scripts.
        fs::create_directory("Zeta");
        for (const char* name :
             {"top.zrt", "readme.txt", "scripts/knight.zrt", "scripts/mage.ZRT",
              "scripts/notes.txt", "scripts/.hidden.zrt", "scripts/sub/deep.zrt"}) {
            write_file(name, "x");
        }
        register_recorder_class();
        main = make_recorder("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 80 * 9, 24 * 16);
        SetFocus(main);
    }
    // The record as the program fills it for its script and log dialogs.
    OPENFILENAME request(const char* title, const char* filter, const char* extension,
                         DWORD flags) {
        OPENFILENAME record{};
        record.lStructSize = sizeof record;
        record.hwndOwner = main;
        record.lpstrFilter = filter;
        // The answer goes into the fixture's own buffer, so a second request in one test would
        // start from the first one's path unless the buffer is cleared.
        record.lpstrFile = file;
        record.nMaxFile = sizeof file;
        record.lpstrTitle = title;
        record.Flags = flags;
        record.lpstrDefExt = extension;
        return record;
    }
    OPENFILENAME script_request(DWORD more = 0) {
        return request("ZIRT Scripts", SCRIPT_FILTER, "ZRT",
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | more);
    }
    OPENFILENAME log_request(DWORD more = 0) {
        return request("ZIRT Log Files (append)", LOG_FILTER, "LOG",
                       OFN_HIDEREADONLY | OFN_CREATEPROMPT | more);
    }
    ModalAnswers::Step see_list(const char* title, std::vector<std::string>* seen) {
        return [title, seen](TestUser&) { *seen = listed(title); };
    }
    // Joins two steps into one, so that a list is read before the input that changes it is queued.
    static ModalAnswers::Step and_then(ModalAnswers::Step first, ModalAnswers::Step second) {
        return [first, second](TestUser& u) {
            first(u);
            second(u);
        };
    }
    static ModalAnswers::Step keys(std::vector<std::pair<int, std::uint8_t>> presses) {
        return [presses](TestUser& u) {
            for (auto [key, modifiers] : presses) {
                u.queue_press(key, modifiers);
            }
        };
    }

    TestUser user;
    // Built from user, so it must stay declared after it: members are initialised in the order of
    // declaration.
    ModalAnswers answers{user};
    std::string dir;
    HWND main = 0;
    char file[128] = {};
};

TEST_F(FileDialogs, PersonWalksTheFoldersAndPicksAScript) {
    const char* title = "ZIRT Scripts";
    std::vector<std::string> start, scripts, sub, back;
    // Starts as true so that the later check for false also proves the step ran.
    bool ownerEnabled = true;
    // Typing scripts opens that folder. Alt+F moves to the list, where the first Down lands on ..
    // and the second on sub/. The list keeps the focus after Enter, so one Down and Enter choose
    // .. and lead back; Alt+N then returns to the name field.
    answers
        .then(and_then(see_list(title, &start),
                       [&](TestUser& u) {
                           ownerEnabled = IsWindowEnabled(main);
                           u.queue_type("scripts\r");  // a typed folder is opened
                       }))
        .then(and_then(see_list(title, &scripts),
                       keys({{'F', MOD_ALT}, {VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}})))
        .then(and_then(see_list(title, &sub), keys({{VK_DOWN, 0}, {VK_RETURN, 0}})))
        .then(and_then(see_list(title, &back), [](TestUser& u) {
            u.queue_press('N', MOD_ALT);
            u.queue_type("knight\r");
        }));
    OPENFILENAME record = script_request();
    EXPECT_TRUE(GetOpenFileName(&record));
    EXPECT_EQ(start, (std::vector<std::string>{"..", "scripts/", "Zeta/", "top.zrt"}));
    EXPECT_EQ(scripts, (std::vector<std::string>{"..", "sub/", "knight.zrt", "mage.ZRT"}));
    EXPECT_EQ(sub, (std::vector<std::string>{"..", "deep.zrt"}));
    EXPECT_EQ(back, scripts);
    std::string chosen = dir + "/scripts/knight.zrt";  // the default extension in its own case
    EXPECT_EQ(std::string(file), chosen);
    // Offsets count from the start of the path. In /t/scripts/knight.zrt, 21 characters long, the
    // name starts at 11 and the extension, without its dot, at 21 - 3 = 18.
    EXPECT_EQ(record.nFileOffset, chosen.rfind('/') + 1);
    EXPECT_EQ(record.nFileExtension, chosen.size() - 3);
    EXPECT_EQ(record.nFilterIndex, 1u);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    EXPECT_EQ(GetFocus(), main);
}

TEST_F(FileDialogs, ChoosingAnotherFilterListsWhatItAdmits) {
    const char* title = "ZIRT Scripts";
    std::vector<std::string> all;
    answers.then(keys({{'T', MOD_ALT}, {VK_DOWN, 0}}))
        .then(and_then(see_list(title, &all), keys({{VK_ESCAPE, 0}})));
    std::strcpy(file, "unchanged");
    OPENFILENAME record = script_request();
    EXPECT_FALSE(GetOpenFileName(&record));
    EXPECT_EQ(all, (std::vector<std::string>{"..", "scripts/", "Zeta/", "readme.txt", "top.zrt"}));
    EXPECT_STREQ(file, "unchanged");
}

TEST_F(FileDialogs, DoubleClicksOpenAFolderAndChooseAFile) {
    const char* title = "ZIRT Scripts";
    // The cell is worked out when the step runs, since the list has no place on the screen before
    // the dialog opens.
    auto double_click = [title](int index) {
        return [title, index](TestUser& u) {
            auto [column, row] = entry_cell(title, index);
            u.queue_click_cell(column, row);
            u.queue_click_cell(column, row);
        };
    };
    answers.then(double_click(1)).then(double_click(3));  // "scripts/", then "mage.ZRT"
    OPENFILENAME record = script_request();
    EXPECT_TRUE(GetOpenFileName(&record));
    EXPECT_EQ(std::string(file), dir + "/scripts/mage.ZRT");
}

// The name in the buffer is offered, in its own folder.
TEST_F(FileDialogs, OfferedNameStartsInItsFolder) {
    std::string offered;
    char title[32] = {};
    answers.then([&](TestUser& u) {
        HWND name = child_of_class(open_dialog("ZIRT Scripts"), "EDIT");
        char text[64] = {};
        GetWindowText(name, text, sizeof text);
        offered = text;
        u.queue_press(VK_RETURN);
    });
    // The dialog splits this relative name, opening scripts and offering mage.ZRT alone, so a bare
    // Enter is enough to get the full path.
    std::strcpy(file, "scripts/mage.ZRT");
    OPENFILENAME record = script_request();
    record.lpstrFileTitle = title;
    record.nMaxFileTitle = sizeof title;
    EXPECT_TRUE(GetOpenFileName(&record));
    EXPECT_EQ(offered, "mage.ZRT");
    EXPECT_EQ(std::string(file), dir + "/scripts/mage.ZRT");
    EXPECT_STREQ(title, "mage.ZRT");
}

TEST_F(FileDialogs, MissingFileIsRefusedWhenItMustExist) {
    std::string message;
    // The default extension is added before the file is looked for, so the message names
    // missing.ZRT. Escape is needed at the end because the refusal does not end the call.
    answers.type("missing\r")
        .then([&](TestUser& u) {
            message = u.screen();
            u.queue_press(VK_RETURN);  // OK on the message; the dialog stays
        })
        .press(VK_ESCAPE);
    OPENFILENAME record = script_request();
    EXPECT_FALSE(GetOpenFileName(&record));
    EXPECT_NE(message.find("missing.ZRT"), std::string::npos);
    EXPECT_NE(message.find("This file does not exist."), std::string::npos);
    EXPECT_STREQ(file, "");
}

// The log dialog: a new name gets the default extension and is accepted only when the person
// agrees that it be made; the dialog itself makes no file.
TEST_F(FileDialogs, NewFileIsAcceptedOnlyAfterTheQuestion) {
    std::string question;
    // Answering n returns to the dialog with the name still in place, so Enter alone brings the
    // question again and y accepts it.
    answers.type("session\r")
        .then([&](TestUser& u) {
            question = u.screen();
            u.queue_type("n");
        })
        .press(VK_RETURN)
        .type("y");
    OPENFILENAME record = log_request();
    EXPECT_TRUE(GetSaveFileName(&record));
    EXPECT_NE(question.find("This file does not exist. Make it?"), std::string::npos);
    EXPECT_EQ(std::string(file), dir + "/session.LOG");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(FileDialogs, ExistingFileIsTakenWithoutQuestionUnlessOverwriteIsAsked) {
    write_file("old.LOG", "kept");
    answers.type("old\r");
    OPENFILENAME plain = log_request();
    EXPECT_TRUE(GetSaveFileName(&plain));
    EXPECT_EQ(std::string(file), dir + "/old.LOG");

    file[0] = '\0';
    answers.type("old\r").type("n").press(VK_RETURN).type("y");
    OPENFILENAME asking = log_request(OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(GetSaveFileName(&asking));
    EXPECT_EQ(std::string(file), dir + "/old.LOG");
    EXPECT_EQ(read_file("old.LOG"), "kept");
}

// The full path and its terminator must fit the buffer; one byte short is refused, never cut.
TEST_F(FileDialogs, PathThatDoesNotFitIsRefused) {
    std::string path = dir + "/top.zrt";
    struct Case {
        DWORD size;
        bool accepted;
    } cases[] = {{static_cast<DWORD>(path.size() + 1), true},
                 {static_cast<DWORD>(path.size()), false}};
    for (const Case& c : cases) {
        std::string message;
        std::memset(file, 0, sizeof file);
        answers.type("top\r");
        // A refusal needs two more answers, one for the message and one for the dialog behind it.
        // After an accepted path there would be no dialog left to take them.
        if (!c.accepted) {
            answers
                .then([&](TestUser& u) {
                    message = u.screen();
                    u.queue_press(VK_RETURN);
                })
                .press(VK_ESCAPE);
        }
        OPENFILENAME record = script_request();
        // Claims less room than the buffer has, so a terminator written one byte too far would
        // still land inside file.
        record.nMaxFile = c.size;
        EXPECT_EQ(GetOpenFileName(&record) != FALSE, c.accepted) << c.size;
        EXPECT_EQ(std::string(file), c.accepted ? path : "") << c.size;
        EXPECT_EQ(message.find("This path is too long") != std::string::npos, !c.accepted);
    }
}

// No answers are queued, since a bad record has to be refused before a dialog opens. The record is
// rebuilt between the cases so that one field is wrong at a time.
TEST_F(FileDialogs, MalformedRecordShowsNoDialog) {
    OPENFILENAME record = script_request();
    record.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&record));
    record = script_request();
    record.lpstrFile = nullptr;
    EXPECT_FALSE(GetSaveFileName(&record));
    EXPECT_FALSE(GetOpenFileName(nullptr));
}

}  // namespace
}  // namespace zirt::testing
