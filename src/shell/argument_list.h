// The process's arguments as the one command-line text the entry point reads.
#pragma once

#include <string>

// The arguments after the program's name, joined with single spaces.
// Example: {"zirt", "mud.example.org", "4000"} gives "mud.example.org 4000".
std::string join_arguments(int argc, char** argv);

// Copies a text made by join_arguments back over the arguments, byte for byte (the joining spaces
// skipped), so that what the program overwrote in the text (the password) is overwritten in the
// process's argument list as well, where other users can read it. A text shorter than the joined
// arguments copies as far as it reaches.
void copy_into_arguments(const char* text, int argc, char** argv);
