// Every test starts from a fresh platform state: its own empty working directory and settings
// folder ($XDG_CONFIG_HOME), the manual clock at TEST_CLOCK_START, no pending allocation failure
// and no cached profile file. test_main installs this for every test of every test program.
#pragma once

#include <string>

#include "platform/types.h"

namespace zirt::testing {

// Near enough to the wrap of the 32-bit tick count that code which compares ticks the wrong way
// shows it within a test's first minutes.
inline constexpr DWORD TEST_CLOCK_START = 0xFFF00000u;

// The current test's private directory (the working directory) and its settings folder.
const std::string& test_directory();
std::string settings_folder();

// Writes a file relative to the test directory (or at an absolute path) with exactly these bytes.
void write_file(const std::string& path, const std::string& bytes);
// The file's bytes, or an empty text when it cannot be read.
std::string read_file(const std::string& path);

void begin_fresh_state();
void end_fresh_state();

}  // namespace zirt::testing
