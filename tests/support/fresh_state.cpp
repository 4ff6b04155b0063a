/*
 * Gives a test its own temporary directory, as working directory and configuration home, and
 * resets the platform's clock, failure injection and profile cache. begin_fresh_state and
 * end_fresh_state work as a pair through two variables that hold the former working directory and
 * the private one. Paths from test_directory and settings_folder are meaningful just between the
 * two calls.
 */
#include "support/fresh_state.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/display/backend.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/instances.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/tick_clock.h"
#include "platform/user/test_seams.h"
#include "platform/winsock/winsock.h"

namespace zirt::testing {
namespace {

namespace fs = std::filesystem;

std::string current_directory;
fs::path original_directory;

}  // namespace

const std::string& test_directory() {
    return current_directory;
}

std::string settings_folder() {
    return current_directory + "/config/zirt";
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in error as well, so this one check covers both the open and
    // the write.
    if (!out) {
        throw std::runtime_error("cannot write test file " + path);
    }
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void begin_fresh_state() {
    original_directory = fs::current_path();
    // mkdtemp replaces the X characters in place, so this must be a writable string; afterwards it
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "zirt-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a test directory");
    }
    current_directory = pattern;
    fs::current_path(current_directory);
    setenv("XDG_CONFIG_HOME", (current_directory + "/config").c_str(), 1);
    zirt::platform::use_manual_clock(TEST_CLOCK_START);
    zirt::platform::fail_nth_global_alloc(0);
    zirt::platform::fail_nth_proc_instance(0);
    zirt::platform::clear_profile_cache();
}

// Winsock counts its startups, so WSACleanup is repeated until it reports that none is left, with
// 64 as a bound.
void end_fresh_state() {
    // Sockets first: their notifications travel through a window of the socket layer's own.
    for (int started = 0; started < 64 && WSACleanup() == 0; ++started) {
    }
    zirt::platform::reset_window_system();
    zirt::display::reset_backend();
    std::error_code ignored;
    // The working directory is left before it is removed. Errors go into a variable so that the
    // cleanup does not throw over them.
    fs::current_path(original_directory, ignored);
    fs::remove_all(current_directory, ignored);
    current_directory.clear();
    zirt::platform::clear_profile_cache();
}

}  // namespace zirt::testing
