// The About box and the program's version.
#pragma once

inline constexpr const char* PROGRAM_VERSION = "0.1k";

// A message box with no owner window, caption "About ZIRT(tm)": the version line and a notice.
// Returns when the user closes it.
void show_about();
