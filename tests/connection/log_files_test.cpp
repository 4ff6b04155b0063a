/*
 * Tests how log, record and script files are opened, with real files on disk and simulated key
 * presses for the boxes and dialogs. A box or dialog holds up the call that opened it, so each
 * test queues its answers first, then makes the call, then checks the returned handle, the stored
 * path and the file's content. What a step sees while the box is open is kept in `seen` or in an
 * Offered record and checked after the call has returned.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "connection/log_files.h"
#include "platform/api.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "support/fresh_state.h"
#include "support/modal_answers.h"
#include "support/session_harness.h"

namespace zirt::testing {
namespace {

// The session only gives the question its caption; the frame is the harness's window.
class LogFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(harness.open());
        // The frame handle is program-wide state: the file dialogs disable this window while they
        // are open, which the log dialog test checks.
        hwndFrame = harness.window();
    }
    // Runs before the harness member is destroyed, so the global never outlives the window it
    // names.
    void TearDown() override { hwndFrame = 0; }

    // Answers the next box with a key after noting the screen.
    ModalAnswers::Step note_screen_then(int key) {
        // The screen is read before the key is queued, since the key closes the box and its text
        // would be gone.
        return [this, key](TestUser& user) {
            seen = user.screen();
            user.queue_press(key);
        };
    }
    bool seen_text(const char* text) const { return seen.find(text) != std::string::npos; }

    SessionHarness harness{"Hero"};
    // Declared after the harness because it is built from the harness's user; members are
    // initialised in the order of declaration.
    ModalAnswers answers{harness.user()};
    std::string seen;
};

void append_and_close(HFILE file, const char* text) {
    _lwrite(file, text, static_cast<UINT>(std::strlen(text)));
    _lclose(file);
}

std::string read_and_close(HFILE file) {
    std::string text;
    char block[256];
    // _lread gives 0 at the end of the file and HFILE_ERROR, as an unsigned number, on failure.
    // Without the second test a failure would count as a huge length and append would read far
    // past the 256 bytes.
    for (UINT count = _lread(file, block, sizeof block); count > 0 && count != UINT(HFILE_ERROR);
         count = _lread(file, block, sizeof block)) {
        text.append(block, count);
    }
    _lclose(file);
    return text;
}

TEST_F(LogFiles, LogOpensAtTheEndOfAnExistingFileOrCreatesIt) {
    write_file("old.log", "before\r\n");
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {{"old.log", "before\r\nafter\r\n"}, {"new.log", "after\r\n"}};
    for (const Case& c : cases) {
        HFILE file = open_log_for_append(c.path);
        ASSERT_NE(file, 0) << c.path;
        append_and_close(file, "after\r\n");
        // The text stands after "before\r\n" only if the handle was positioned at the end; at the
        // start, "after\r\n" would have overwritten the old line.
        EXPECT_EQ(read_file(c.path), c.expected) << c.path;
    }
}

TEST_F(LogFiles, LogThatCanNeitherBeOpenedNorCreatedIsReported) {
    answers.then(note_screen_then(VK_RETURN));
    EXPECT_EQ(open_log_for_append("no/such/folder/x.log"), 0);
    EXPECT_TRUE(seen_text("Open Log File"));
    EXPECT_TRUE(seen_text("Open LOG file failed"));
}

// Both No and Escape must return 0 and leave "kept" in place; only Yes gives a handle.
TEST_F(LogFiles, ExistingRecordFileIsOverwrittenOnlyAfterYes) {
    struct Case {
        int key;
        bool created;
        const char* left;
    } cases[] = {{'N', false, "kept"}, {VK_ESCAPE, false, "kept"}, {'Y', true, ""}};
    for (const Case& c : cases) {
        // Written anew for each key, so that every case starts from the same content.
        write_file("out.txt", "kept");
        answers.then(note_screen_then(c.key));
        HFILE file = create_file_confirmed(harness.session(), "out.txt");
        EXPECT_EQ(file != 0, c.created) << c.key;
        EXPECT_TRUE(seen_text("OK to overwrite file?")) << c.key;
        EXPECT_TRUE(seen_text("Hero")) << c.key;
        // Read while the handle is still open and nothing has been written: after Yes the file is
        // already empty, so the old content goes at creation and not with the first write.
        EXPECT_EQ(read_file("out.txt"), c.left) << c.key;
        if (file != 0) {
            append_and_close(file, "new");
            EXPECT_EQ(read_file("out.txt"), "new");
        }
    }
}

// No step is given: a question here would fail the test.
TEST_F(LogFiles, MissingRecordFileIsCreatedWithoutAQuestion) {
    HFILE file = create_file_confirmed(harness.session(), "fresh.txt");
    ASSERT_NE(file, 0);
    _lclose(file);
    EXPECT_TRUE(std::filesystem::exists("fresh.txt"));
    // With no step queued, this also shows that a failed creation returns 0 without a box, unlike
    // a log that cannot be opened.
    EXPECT_EQ(create_file_confirmed(harness.session(), "no/such/folder/x.txt"), 0);
}

// The file dialogs, as the person sees them.
class ChooseFile : public LogFiles {
  protected:
    static HWND dialog(const char* title) { return FindWindow("#32770", title); }
    // Works for combo boxes and list boxes alike, as the caller passes the matching messages. The
    // text messages carry no buffer size, so every item must be shorter than 64 characters.
    static std::vector<std::string> items(HWND control, UINT countMessage, UINT textMessage) {
        std::vector<std::string> texts;
        auto count = static_cast<int>(SendMessage(control, countMessage, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessage(control, textMessage, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(text));
            texts.emplace_back(text);
        }
        return texts;
    }
    // What the dialog with this title offers: its file types, its listed files, its file name.
    struct Offered {
        bool found = false;
        // The starting values are the opposite of what the log test expects, so a step that never
        // ran cannot pass for a good result.
        bool ownerEnabled = true;
        std::vector<std::string> types;
        std::vector<std::string> files;
        std::string name;
    };
    // The step keeps the pointer, so the record must live until the dialog has closed; the keys
    // are copied.
    ModalAnswers::Step look_then_type(const char* title, Offered* offered, std::string keys) {
        return [title, offered, keys](TestUser& user) {
            HWND found = dialog(title);
            offered->found = found != 0;
            offered->ownerEnabled = IsWindowEnabled(hwndFrame) != FALSE;
            offered->types = items(child_of_class(found, "COMBOBOX"), CB_GETCOUNT, CB_GETLBTEXT);
            offered->files = items(child_of_class(found, "LISTBOX"), LB_GETCOUNT, LB_GETTEXT);
            char name[128] = {};
            GetWindowText(child_of_class(found, "EDIT"), name, sizeof name);
            offered->name = name;
            // Queued last, because these keys may close the dialog whose controls are read above.
            user.queue_type(keys);
        };
    }
};

TEST_F(ChooseFile, LogDialogOffersTheLogPathAndAppendsToTheChosenFile) {
    write_file("old.LOG", "kept\r\n");
    write_file("notes.txt", "x");
    std::strcpy(logFilePath, "old.LOG");
    Offered offered;
    // Enter alone accepts the name the dialog offers, which comes from logFilePath.
    answers.then(look_then_type("ZIRT Log Files (append)", &offered, "\r"));
    HFILE file = choose_file(CHOOSE_LOG_FILE);
    ASSERT_NE(file, 0);
    append_and_close(file, "more\r\n");
    EXPECT_TRUE(offered.found);
    EXPECT_FALSE(offered.ownerEnabled);
    EXPECT_EQ(offered.types,
              (std::vector<std::string>{"ZIRT Log Files (*.LOG)", "All Files (*.*)"}));
    // notes.txt is missing from the list because the first file type filters it out; ".." is the
    // parent folder.
    EXPECT_EQ(offered.files, (std::vector<std::string>{"..", "old.LOG"}));
    EXPECT_EQ(offered.name, "old.LOG");
    // The short name put in before the call has been replaced by the full path of the choice.
    EXPECT_EQ(std::string(logFilePath), test_directory() + "/old.LOG");
    EXPECT_EQ(read_file("old.LOG"), "kept\r\nmore\r\n");
    EXPECT_TRUE(IsWindowEnabled(hwndFrame));
}

// A new name gets the extension, the dialog asks before it is made, and the log then makes it.
TEST_F(ChooseFile, NewLogIsCreatedAfterTheDialogsQuestion) {
    Offered offered;
    // The first step types a name without an extension; the "y" answers the question that follows,
    // and "session" ends up as session.LOG.
    answers.then(look_then_type("ZIRT Log Files (append)", &offered, "session\r")).type("y");
    HFILE file = choose_file(CHOOSE_LOG_FILE);
    ASSERT_NE(file, 0);
    _lclose(file);
    EXPECT_EQ(offered.name, "");
    EXPECT_EQ(std::string(logFilePath), test_directory() + "/session.LOG");
    EXPECT_TRUE(std::filesystem::exists("session.LOG"));
}

// The chosen name is a link into a folder that does not exist: the dialog takes it as a new file,
// and the log can then neither open nor create it.
TEST_F(ChooseFile, ChosenLogPathIsKeptWhenTheLogCannotBeOpened) {
    ASSERT_EQ(symlink("no/such/folder/x.LOG", "broken.LOG"), 0);
    std::strcpy(logFilePath, "first.LOG");
    // Three steps in the order the boxes appear: the name, yes to making a new file, then Enter on
    // the failure box, whose text is noted.
    answers.type("broken\r").type("y").then(note_screen_then(VK_RETURN));
    EXPECT_EQ(choose_file(CHOOSE_LOG_FILE), 0);
    EXPECT_TRUE(seen_text("Open LOG file failed"));
    // The choice is stored although no handle came back: logFilePath has gone from first.LOG to
    // broken.LOG.
    EXPECT_EQ(std::string(logFilePath), test_directory() + "/broken.LOG");
}

TEST_F(ChooseFile, ScriptDialogListsScriptsAndOpensTheChoiceForReading) {
    write_file("knight.zrt", "[Variables]\r\n");
    write_file("readme.txt", "x");
    std::strcpy(requestScript, "knight.zrt");
    Offered offered;
    answers.then(look_then_type("ZIRT Scripts", &offered, "\r"));
    HFILE file = choose_file(CHOOSE_SCRIPT_FILE);
    ASSERT_NE(file, 0);
    EXPECT_EQ(read_and_close(file), "[Variables]\r\n");
    EXPECT_TRUE(offered.found);
    EXPECT_EQ(offered.types, (std::vector<std::string>{"ZIRT Scripts (*.ZRT)", "All Files (*.*)"}));
    // The type is written *.ZRT and still finds knight.zrt, so the filter ignores case; readme.txt
    // is left out.
    EXPECT_EQ(offered.files, (std::vector<std::string>{"..", "knight.zrt"}));
    EXPECT_EQ(offered.name, "knight.zrt");
    EXPECT_EQ(std::string(requestScript), test_directory() + "/knight.zrt");
}

TEST_F(ChooseFile, ScriptMustExistAndCancelLeavesThePathAlone) {
    std::strcpy(requestScript, "start.zrt");
    // Enter on the refusal closes only that box, so a further Escape is needed to leave the dialog
    // itself.
    answers.type("missing\r")
        .then(note_screen_then(VK_RETURN))  // the dialog's refusal; it stays open
        .press(VK_ESCAPE);
    EXPECT_EQ(choose_file(CHOOSE_SCRIPT_FILE), 0);
    EXPECT_TRUE(seen_text("This file does not exist."));
    // Neither the refused name nor the cancel has touched the path; it changes only with an
    // accepted choice.
    EXPECT_STREQ(requestScript, "start.zrt");
}

TEST_F(ChooseFile, OtherKindsShowNoDialog) {
    // No step is queued, so a dialog opening here would fail the test; the result is 0, as after a
    // cancel.
    EXPECT_EQ(choose_file(122), 0);
}

}  // namespace
}  // namespace zirt::testing
