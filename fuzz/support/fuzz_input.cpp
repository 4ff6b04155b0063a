/*
 * Resets the process-wide platform state around one fuzz input and plays the person at its modal
 * boxes. The FreshInput constructor hooks the test failures, enters the emptied shared directory
 * and resets the clock and profile cache; the destructor tears the platform down and looks at the
 * failures last. The directory and the path to return to are file-level variables, so two
 * FreshInputs must not overlap. ModalPerson hangs on the backend's idle handler, and each idle
 * call queues one answer.
 */
#include "support/fuzz_input.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/display/backend.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/input.h"
#include "platform/user/test_seams.h"
#include "platform/winsock/winsock.h"
#include "support/fresh_state.h"

namespace zirt::fuzzing {
namespace {

// The test support's failures (EXPECT_ and ADD_FAILURE outside of a test) gather here.
::testing::TestPartResultArray& failures() {
    static ::testing::TestPartResultArray results;
    // Being static, the reporter stays installed from the first call until the process exits. It
    // holds a pointer to the results, so it is declared after them and destroyed before them.
    static ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    return results;
}

void abort_on_failures() {
    ::testing::TestPartResultArray& results = failures();
    if (results.size() == 0) {
        return;
    }
    // The results are never cleared: one failure ends the process, so each input starts with none.
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?",
                     result.line_number(), result.message());
    }
    std::abort();
}

namespace fs = std::filesystem;

std::string directory;
fs::path original_directory;

void remove_directory() {
    // The error code overload keeps a failed removal from throwing inside an exit handler.
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}

void make_directory() {
    std::string pattern = (fs::temp_directory_path() / "zirt-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the pattern has to be a writable string.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("zirt fuzz: mkdtemp");
        std::abort();
    }
    directory = pattern;
    // Exit handlers do not run on abort, so the directory of an aborted run stays on disk.
    std::atexit(remove_directory);
}

void empty_directory() {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        fs::remove_all(entry.path());
    }
}

}  // namespace

const std::string& input_directory() {
    return directory;
}

std::string settings_folder() {
    return directory + "/config/zirt";
}

FreshInput::FreshInput() {
    // Called for its side effect: the reporter must be in place before anything below can fail.
    failures();
    if (directory.empty()) {
        make_directory();
    }
    original_directory = fs::current_path();
    empty_directory();
    fs::current_path(directory);
    setenv("XDG_CONFIG_HOME", (directory + "/config").c_str(), 1);
    zirt::platform::use_manual_clock(zirt::testing::TEST_CLOCK_START);
    zirt::platform::fail_nth_global_alloc(0);
    zirt::platform::clear_profile_cache();
}

// WSACleanup undoes one WSAStartup at a time, so it repeats until a call fails, 64 times at most.
FreshInput::~FreshInput() {
    // Sockets first: their notifications travel through a window of the socket layer's own.
    for (int started = 0; started < 64 && WSACleanup() == 0; ++started) {
    }
    zirt::platform::reset_window_system();
    zirt::display::reset_backend();
    zirt::platform::clear_profile_cache();
    fs::current_path(original_directory);
    // Last, so that failures reported by the teardown itself count too.
    abort_on_failures();
}

ModalPerson::ModalPerson(zirt::testing::TestUser& user, std::string_view choices)
    : user_(user), choices_(choices) {
    user_.backend().set_idle_handler([this](zirt::display::HeadlessBackend&) { answer(); });
}

ModalPerson::~ModalPerson() {
    // The handler captured this object's address and must not outlive it.
    user_.backend().set_idle_handler(nullptr);
}

void ModalPerson::answer() {
    // The count covers the whole life of the object, not one box; the 50001st call aborts.
    if (++answers_ > MAX_ANSWERS) {
        std::fprintf(stderr, "a modal box stays open after %d answers:\n%s\n", MAX_ANSWERS,
                     user_.screen().c_str());
        std::abort();
    }
    // A person whose keys do nothing to the box presses Enter in the end: only a box that ignores
    // that too stays open for good.
    if (answers_ % 64 == 0) {
        user_.queue_press(VK_RETURN);
        return;
    }
    // With choices of bytes 1 and 2, the answers run Escape, "north", Escape and so on, as the
    // index wraps round. The unsigned cast keeps byte 0xFF at 255, which gives 3 (Tab), not a
    // negative remainder. No choices means Enter each time.
    auto choice = choices_.empty()
                      ? 0
                      : static_cast<unsigned char>(
                            choices_[static_cast<size_t>(answers_ - 1) % choices_.size()]);
    switch (choice % 4) {
        case 1:
            user_.queue_press(VK_ESCAPE);
            break;
        case 2:
            user_.queue_type("north");
            break;
        case 3:
            user_.queue_press(VK_TAB);
            break;
        default:
            user_.queue_press(VK_RETURN);
            break;
    }
}

bool is_contained_script_text(std::string_view text) {
    if (text.find_first_of("/\\") != std::string_view::npos) {
        return false;
    }
    // Matches in either case and inside longer words, so "Executor" is refused too. Adding 4 to
    // the position, not subtracting it from the size, keeps texts under four bytes from wrapping
    // around.
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        if (strncasecmp(text.data() + at, "exec", 4) == 0) {
            return false;
        }
    }
    return true;
}

std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    // Only a view: the bytes must outlive it.
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace zirt::fuzzing
