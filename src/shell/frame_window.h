// The frame window: class "ZIRT", title "ZIRT", with the MDI client in which the session windows
// live, its two menus and their commands.
#pragma once

#include "platform/api.h"

// Menu command ids of the two menus "ZIRT" and "ZIRT_SESSION".
inline constexpr WPARAM CMD_OPEN = 101;
inline constexpr WPARAM CMD_CLOSE = 103;
// The session menu's Find: no case of the frame takes it, so it reaches the active session window.
inline constexpr WPARAM CMD_FIND = 104;
inline constexpr WPARAM CMD_OPEN_LOG = 121;
inline constexpr WPARAM CMD_STOP_LOG = 122;
inline constexpr WPARAM CMD_ECHO_SENDS = 129;
inline constexpr WPARAM CMD_CASCADE = 180;
inline constexpr WPARAM CMD_TILE = 181;
inline constexpr WPARAM CMD_ARRANGE_ICONS = 182;
inline constexpr WPARAM CMD_CLOSE_ALL = 183;
// Not in a menu: a session window posts it to install a menu pair, MAKELONG(menu, window menu).
inline constexpr WPARAM CMD_SET_MENU = 189;
inline constexpr WPARAM CMD_ABOUT = 198;
inline constexpr WPARAM CMD_EXIT = 199;

// Makes the focus strip's brushes, then the frame (normal or maximized, at `appPosition`, with
// `frameMenu`) into `hwndFrame`; whether there is one.
bool create_frame_window();

LRESULT frame_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void frame_command(HWND hwnd, WPARAM id, LPARAM lParam);

// Asks the MDI client for a session window titled `requestCharacter` (with TLS_TITLE_MARK behind
// it when `requestTls` is set), placed as `sessionPosition`
// and `sessionMaximize` say; its creation reads the rest of the connection request. Whether a
// window came back.
bool create_session_window();

// EnumChildWindows callbacks over the MDI client's windows (the walk visits the panes too).
// Close All: restores and destroys each session window, keeping `sessionMaximize`. Always TRUE.
BOOL close_session_window(HWND hwnd, LPARAM lParam);
// Activates the session window titled with the NUL-terminated name that lParam points to (case
// counts) and then empties the name; FALSE (stop) once found.
BOOL activate_session_by_title(HWND hwnd, LPARAM lParam);

// What a TLS session's title adds to the character's name.
inline constexpr char TLS_TITLE_MARK[] = " [TLS]";
