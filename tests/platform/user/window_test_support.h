// A window class for tests that records the messages its windows receive, by window name.
#pragma once

#include <string>
#include <vector>

#include "platform/user/messages.h"
#include "platform/user/windows.h"

namespace zirt::testing {

// "name:MESSAGE" for every recorded message, in order. Only the messages named in message_name
// are recorded (creation, destruction, sizing, focus, activation, keys, mouse, commands, timers).
std::vector<std::string>& message_log();
std::string message_name(UINT message);

// Registers "RECORDER" (4 extra bytes) once per test. Windows of it record messages under their
// title and pass everything to DefWindowProc, unless a per-window hook (extra slot 0) answers.
using RecorderHook = bool (*)(HWND, UINT, WPARAM, LPARAM, LRESULT* result);
void register_recorder_class();
HWND make_recorder(const char* name, DWORD style, int x, int y, int width, int height,
                   HWND parent = 0, int id = 0);
void set_recorder_hook(HWND hwnd, RecorderHook hook);
// The hook of the next window made, in place from its WM_NCCREATE on.
void set_next_recorder_hook(RecorderHook hook);

// The log entries from `first` on, joined with spaces.
std::string log_since(size_t first = 0);

}  // namespace zirt::testing
