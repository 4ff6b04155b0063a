// The command line: switches and positional words that fill the connection request.
#pragma once

#include "platform/api.h"

// Empties the five request strings and clears `debugMode` and `requestTls`, then reads the text:
//   -D or /d           debug mode; nothing behind it is read
//   -T or /t           the session speaks TLS (a value after "=" is passed over); sets nothing
//                      else, so it opens nothing by itself
//   -A= -N= -S= -C= -P=  address, port, script, character, password (either case, "-" or "/");
//                      each sets `autoOpen`; the value replaces the string's earlier contents
//   -x=value           any other letter: skipped with its value
//   word               the first still empty of address, port, script, character, password;
//                      one that lands in the port sets `autoOpen`; a sixth is dropped
// A word beginning with "/" is a switch only as "/x" alone or "/x=value"; any other, such as an
// absolute path, is a word. Values run to the next space, have no quoting and keep at most 127
// characters. A word that begins with ";" ends the reading; a ";" inside a value belongs to it.
// Example: "mud.example.org 4000 -c=Hero" fills address, port and character and sets autoOpen.
//
// Every value taken as the password is overwritten in `text` with '*', so that the password does
// not stay in memory that other users can read (the caller mirrors the text into the process's
// argument list).
void parse_command_line(LPSTR text);
