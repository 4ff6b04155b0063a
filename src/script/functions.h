// The script functions (chance, equstr, findstr, yesno) and the text comparison they share with
// xlat and trigger matching.
#pragma once

struct Session;

// The result ("1" or "0") of a call such as "equstr(a,b,0" (the closing parenthesis already cut
// off; the text is writable), or null for a function the program does not know.
const char* call_function(Session* session, char* callText);

// text1 from character `offset` against text2: with length > 0 at most that many characters
// (equal when they agree in all of them or up to where both end), with length 0 the whole rest
// of text1 against the whole of text2. ignoreCase folds ASCII letters.
bool compare_text(const char* text1, const char* text2, int offset, int length, bool ignoreCase);
