// Script values: the session's variables, the tokens of a script line and what they evaluate to,
// the number parser the whole program shares, and the program's random generator.
#pragma once

#include "platform/api.h"

struct Session;

inline constexpr int VARIABLE_NAME_SIZE = 17;  // 16 characters and the terminator

struct VariableEntry {
    char name[VARIABLE_NAME_SIZE];
    short capacity;   // longest value in characters
    short allocated;  // 1 once the value buffer exists
    HGLOBAL valueHandle;
    char* value;  // capacity + 1 bytes, or null for a variable without storage
};

// Cuts the next token out of the writable line at *cursor (terminators and "\n" rewrites land in
// the line), moves the cursor past it and its separators, and returns its value: with `raw` the
// token's own text, else a quoted text, a function's result, a built-in name's or a variable's
// value (in the result buffer), or the word itself. Null when the line holds no further token.
char* evaluate_token(Session* session, char** cursor, bool raw);

// The index of the first variable named `name` (letter case ignored), else variableCount; with
// `report`, an unknown name is echoed as the notice "Unknown variable!".
int find_variable(Session* session, const char* name, bool report);

// All remaining values of the line, joined with nothing between them, in the text buffer; whether
// the result is not empty. A result longer than the buffer is cut to it.
bool join_values(Session* session, char** cursor);

// Stores word `wordNumber` of `text` (counted from the end when negative; 0 means the word of the
// last trigger, or 1) as the whole value of variable `name`.
void set_word(Session* session, const char* name, const char* text, int wordNumber);

// Optional blanks, one optional minus sign, then decimal digits to the end; 0 for anything else
// or for a magnitude above 65535. Callers keep the low 16 bits as a signed number.
long parse_number(const char* text);

// The C run time's rand: state = state * 214013 + 2531011, bits 16 to 30; the state starts at 1
// and is never reseeded, so a fresh program always draws the same sequence.
int next_random();
// Test seam: a fresh program's generator.
void reset_random();
