/*
 * Builds a session for one fuzz input and presses keys in it. The order of the members matters:
 * the program values are reset first, then the harness is made, and the person who answers boxes
 * goes before the harness does. The constructor body then puts the script and mode in place before
 * the window opens.
 */
#include "support/fuzz_session.h"

#include <cstring>
#include <string>

#include "platform/api.h"
#include "resources/program_resources.h"
#include "script/variables.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell_fixture.h"
#include "support/fresh_state.h"

namespace zirt::fuzzing {
namespace {

constexpr const char* SCRIPT_FILE = "hero.zrt";

}  // namespace

FuzzSession::ProgramValues::ProgramValues() {
    zirt::testing::reset_program_values();
}

FuzzSession::FuzzSession(Mode mode, std::string_view script, std::string_view answers,
                         const std::function<void()>& settings)
    : harness_("Hero", "pw"), person_(harness_.user(), answers) {
    if (settings) {
        settings();
    }
    // The relative name lands in the working directory, which is why a FreshInput must already
    // exist.
    zirt::testing::write_file(SCRIPT_FILE, std::string(script));
    reset_random();
    zirt::resources::register_program_resources(hInstance);
    std::strcpy(requestScript, SCRIPT_FILE);
    debugMode = mode == Mode::Debug ? 1 : 0;
    // A failed open skips the connect, and debug mode never connects.
    if (harness_.open() && mode == Mode::Connected) {
        harness_.connect();
    }
}

FuzzSession::~FuzzSession() = default;

// The remainder by 16 picks the key and the next bit adds Shift: 25 gives entry 9 with Shift, so
// Shift+Up. Higher bits change nothing, so 57 presses the same.
void FuzzSession::press_hotkey(unsigned char choice) {
    struct Key {
        int key;
        bool extended;
    };
    static constexpr Key KEYS[] = {
        {VK_F1, false},          {VK_F1 + 1, false}, {VK_F1 + 2, false},  {VK_F1 + 3, false},
        {VK_F1 + 4, false},      {VK_F10, false},    {VK_F1 + 11, false}, {VK_NUMPAD0, false},
        {VK_NUMPAD0 + 8, false}, {VK_UP, true},      {VK_DOWN, true},     {VK_LEFT, false},
        {VK_RIGHT, false},       {VK_ESCAPE, false}, {VK_RETURN, false},  {VK_PRIOR, true}};
    constexpr size_t COUNT = sizeof KEYS / sizeof KEYS[0];
    const Key& chosen = KEYS[choice % COUNT];
    std::uint8_t modifiers = (choice / COUNT) % 2 != 0 ? zirt::display::MOD_SHIFT : 0;
    harness_.user().press(chosen.key, modifiers, chosen.extended);
}

}  // namespace zirt::fuzzing
