// The ANSI colour decoder: a host's text with its escape sequences in, the plain text and the
// colour runs that go beside it out. Pure: no platform call, all state in the session's
// AnsiDecoder, and input may be cut anywhere (a sequence split across reads is finished by the
// next one).
//
// What it takes out of the text:
//   - SGR sequences (ESC [ ... m) set the style of the text that follows: 0 reset, 1 bold,
//     4 underline, 7 reverse, 22 / 24 / 27 their ends, 30-37 and 90-97 the 16 foreground colours,
//     40-47 and 100-107 the backgrounds, 39 / 49 the default colours, 38 and 48 with ;5;n (256
//     colours) or ;2;r;g;b (24-bit), also with colons, mapped to the nearest of the 16 colours the
//     screen has. Other codes (italic, blink, ...) change nothing.
//   - Every other escape sequence is dropped whole: CSI sequences (cursor movement, erasing,
//     private modes), OSC, DCS, SOS, PM and APC strings up to BEL or ESC \, and ESC with its
//     intermediate and final bytes. CAN and SUB end a sequence, ESC starts a new one, and a byte
//     of 0x80 or above ends it as well and stays text. Other control bytes inside a sequence are
//     text, as a terminal carries them out there (a line end inside a broken sequence is kept).
//   - Bounds: a CSI keeps at most ANSI_PARAMETER_SIZE parameter bytes (a longer one is dropped
//     without effect), and no sequence swallows more than ANSI_LONGEST_SEQUENCE bytes: past that
//     it is given up and what follows is text again. So the state has a fixed size and a broken
//     sequence cannot hide the rest of a session.
//
// Readability. Text keeps the pane's own colours until a host sets others, and returns to them on
// a reset: ansi=0 and a host without colours look the same. Colours are shown as the host set
// them (bold makes one of the first 8 foregrounds its bright one), but where that could leave
// text unreadable on a dark or a light screen:
//   - on the default background, a black, white or bright white foreground shows in the default
//     foreground (bright white in bold), since one of them vanishes on either kind of screen;
//   - on a set background, the default foreground and a foreground of the background's own colour
//     show in black on a light background (white, bright white, yellow, green, cyan and their
//     bright ones) and in white on a dark one.
#pragma once

#include "platform/api.h"

// A colour run: from `offset` of the decoded text on, up to the next run, the text has `style`
// (a style word of the output pane, controls.h: TS_DEFAULT is the pane's own). Laid out as the
// pane takes runs.
using ColourRun = EditStyleRun;

inline constexpr int ANSI_PARAMETER_SIZE = 64;
inline constexpr int ANSI_LONGEST_SEQUENCE = 4096;

struct AnsiDecoder {
    BYTE state;       // where in a sequence the last input ended (all zero: in text)
    BYTE foreground;  // as the host set them: 0 the default, else 1 + colour
    BYTE background;
    BYTE attributes;  // TS_BOLD, TS_UNDERLINE, TS_REVERSE, shifted down to the low bits
    BYTE notSgr;      // the CSI under way has an intermediate or private byte, or is too long
    BYTE held;        // parameter bytes kept
    WORD length;      // bytes of the sequence under way
    WORD style;       // the style word of the text that follows
    char parameters[ANSI_PARAMETER_SIZE];
};

// The most runs a decode of `count` bytes can give: one for the style the text starts in, one for
// a sequence finished from an earlier read, and one for each further sequence (3 bytes at least).
constexpr int ansi_most_runs(int count) {
    return count / 3 + 2;
}

// Decodes `count` bytes of `in` into `out`, which may be `in` itself (the text only shrinks), and
// returns the bytes written. The runs of the written text go to `runs` (at most `capacity`;
// ansi_most_runs(count) is always enough), their count to *runCount: none when all of it has the
// default style, else one from offset 0 on and one wherever the style changes.
int ansi_decode(AnsiDecoder* decoder, const char* in, int count, char* out, ColourRun* runs,
                int capacity, int* runCount);

// A 256-colour number and a 24-bit colour as the nearest of the 16 (TEXT_BLACK ..
// TEXT_BRIGHT_WHITE).
WORD ansi_palette_colour(int number);
WORD ansi_nearest_colour(int red, int green, int blue);
