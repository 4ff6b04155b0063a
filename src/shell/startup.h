// The program's entry point and its end: start-up in its fixed order, the main message loop, and
// the clean-up that both a failed start-up and the normal end run.
#pragma once

#include "platform/api.h"

// Called once the command line has been read, with the text as it then is (its password values
// overwritten), so that the caller can show the same in the process's argument list.
using CommandLineParsed = void (*)(LPCSTR commandLine);

// Runs the program: start-up, the main loop until WM_QUIT, then the settings are saved and
// everything is released. Returns the exit code, 0 also after a failed start-up (its "Init" box
// has been shown). SIGHUP, SIGTERM or SIGINT during the loop end it the same way, with 128 + the
// signal's number (zirt::platform::loop_end_signal() then names the signal). With a previous
// instance the running copy's frame is brought to the front and nothing else happens. The show
// command is not used: the frame opens as the settings say.
int zirt_main(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand,
              CommandLineParsed parsed = nullptr);

// The parts of zirt_main. start_program runs every step up to the main loop and is false when
// the program is not to run (the failure box shown, everything released). run_main_loop returns
// the exit code of WM_QUIT. end_program saves the settings and releases everything.
bool start_program(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   CommandLineParsed parsed = nullptr);
int run_main_loop();
void end_program();

// Registers "ZIRT" and "ZIRT_SESSION"; on success `hInstance` = instance.
bool register_classes(HINSTANCE instance);
// Forgets the frame and MDI client handles and unregisters both classes.
void unregister_classes();
// Starts Winsock 1.1 and finds `localAddress` (255.255.255.255 when the machine's name gives
// none). False only when Winsock cannot start.
bool start_winsock();

// Closes the program-wide log, deletes the brushes, shows the "Init" box with the message when
// there is one, deletes the font, cleans up Winsock once it was started, unregisters the classes
// once they were registered, and frees the program-wide buffers.
void release_program_resources(LPCSTR message);
