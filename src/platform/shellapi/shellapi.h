// The shell services: dropped files, and starting a program or opening a document (ShellExecute,
// below).
//
// Dropped files. A window that called DragAcceptFiles receives WM_DROPFILES with an HDROP in wParam
// when files are dropped onto it or onto a descendant that does not accept them itself (with no
// position, onto the focus). The receiver reads the paths with DragQueryFile and must end the drop
// with DragFinish, after which the handle is invalid.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

using HDROP = HANDLE;

inline constexpr UINT WM_DROPFILES = 0x0233;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFF: the number of files. Otherwise the length of that file's path (without the
// NUL) when buffer is null, or the bytes copied into buffer, at most size - 1 and then a NUL.
// 0 for a bad handle or index.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);

// ShellExecute's results below 32: the reasons it started nothing.
inline constexpr HINSTANCE SE_ERR_FAILED = 0;  // any failure not named below
inline constexpr HINSTANCE SE_ERR_FNF = 2;     // no such file
inline constexpr HINSTANCE SE_ERR_PNF = 3;     // the directory to start in cannot be entered
inline constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
inline constexpr HINSTANCE SE_ERR_OOM = 8;         // the system is out of memory or processes
inline constexpr HINSTANCE SE_ERR_BADFORMAT = 11;  // the program is not one the system can run
inline constexpr HINSTANCE SE_ERR_NOASSOC = 31;    // nothing opens the file
// What ShellExecute returns when it started the program or the document's opener.
inline constexpr HINSTANCE SE_STARTED = 33;

// Starts a program or opens a document; never through a shell, so no character of the file or
// the parameters has a meaning of its own.
// - The file is a program when it is a regular file the user may execute and its name holds a '/'
//   or, as a bare name, is found in a directory of PATH (empty PATH entries are skipped, as the
//   current directory is never searched for programs). The program starts with argv[0] the file
//   as given and then the parameters cut at blanks (spaces and tabs; runs of blanks give no empty
//   arguments, and quotes are plain characters).
// - Any other existing file (a bare name not found on PATH is looked for as a relative name) is a
//   document, opened with the opener xdg-open found on PATH, given the document's absolute path;
//   no opener: SE_ERR_NOASSOC.
// - A relative name is taken relative to the directory when one is given, else the current one;
//   the child starts in the directory when one is given, else in the current one.
// The child's standard input, output and error are /dev/null, it is in a session of its own (the
// terminal is not its controlling terminal) and it inherits no other descriptor. It is not our
// child: nothing has to wait for it. The operation is null, empty or "open" (any letter case) for
// the default action; the desktop's other verbs are not offered, so any other gives
// SE_ERR_NOASSOC. The owner and the show command are not used: the child has no window of ours.
// Returns SE_STARTED, or one of the SE_ERR values when nothing started (also when the program
// could not be executed after all).
HINSTANCE ShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                       LPCSTR directory, int showCommand);

namespace zirt::platform {

// Test seam: drops delivered and not yet finished.
unsigned live_drops();

}  // namespace zirt::platform
