#include "protocol/ansi.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char ESC = 0x1B;
constexpr unsigned char BEL = 0x07;
constexpr unsigned char CAN = 0x18;
constexpr unsigned char SUB = 0x1A;
constexpr unsigned char DEL = 0x7F;

enum : BYTE {
    IN_TEXT = 0,
    IN_ESCAPE,               // after ESC
    IN_ESCAPE_INTERMEDIATE,  // ESC and bytes of 0x20..0x2F
    IN_CSI,                  // ESC [
    IN_STRING,               // ESC ] (OSC), ESC P (DCS), ESC X, ESC ^, ESC _
    IN_STRING_ESCAPE,        // ESC inside a string: ESC \ ends it
};

// Attribute bits of AnsiDecoder::attributes; shifted up by 10 they are the TS_ bits.
constexpr BYTE BOLD = 0x01;
constexpr BYTE UNDERLINE = 0x02;
constexpr BYTE REVERSE = 0x04;
constexpr int ATTRIBUTE_SHIFT = 10;
static_assert(BOLD << ATTRIBUTE_SHIFT == TS_BOLD && UNDERLINE << ATTRIBUTE_SHIFT == TS_UNDERLINE &&
              REVERSE << ATTRIBUTE_SHIFT == TS_REVERSE);

// The 16 colours as a terminal shows them by default, to measure the others against.
struct Rgb {
    int red;
    int green;
    int blue;
};
constexpr Rgb PALETTE[16] = {
    {0, 0, 0},     {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238}, {205, 0, 205},
    {0, 205, 205}, {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {92, 92, 255}, {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

bool is_light(WORD colour) {
    const Rgb& c = PALETTE[colour];
    return 2126 * c.red + 7152 * c.green + 722 * c.blue > 128 * 10000;
}

// Where the decoded text goes.
struct Output {
    char* text;
    int length;
    ColourRun* runs;
    int capacity;
    int count;
};

// The style changes to `style` at the current end of the text.
void add_run(Output* out, WORD style) {
    const auto at = static_cast<WORD>(out->length);
    if (out->count > 0 && out->runs[out->count - 1].offset == at) {
        out->runs[out->count - 1].style = style;
        WORD before = out->count > 1 ? out->runs[out->count - 2].style : TS_DEFAULT;
        if (before == style) {
            --out->count;
        }
        return;
    }
    WORD last = out->count > 0 ? out->runs[out->count - 1].style : TS_DEFAULT;
    if (style != last && out->count < out->capacity) {
        out->runs[out->count++] = {at, style};
    }
}

// The style word of what the host set, made readable (see the header).
WORD shown_style(const AnsiDecoder* d) {
    int foreground = d->foreground;
    const int background = d->background;
    auto attributes = static_cast<WORD>(d->attributes << ATTRIBUTE_SHIFT);
    if ((d->attributes & BOLD) && foreground >= 1 && foreground <= 8) {
        foreground += 8;
    }
    if (background == 0) {
        if (foreground == 1 + TEXT_BLACK || foreground == 1 + TEXT_WHITE) {
            foreground = 0;
        } else if (foreground == 1 + TEXT_BRIGHT_WHITE) {
            foreground = 0;
            attributes |= TS_BOLD;
        }
    } else if (foreground == 0 || foreground == background) {
        foreground = 1 + (is_light(static_cast<WORD>(background - 1)) ? TEXT_BLACK : TEXT_WHITE);
    }
    return static_cast<WORD>(foreground | background << 5 | attributes);
}

struct Parameters {
    int values[ANSI_PARAMETER_SIZE + 1];
    bool afterColon[ANSI_PARAMETER_SIZE + 1];  // a sub-parameter: ':' came before it
    int count;
};

// The held parameter bytes as numbers; an empty one is 0, a huge one stays 9999.
void parse_parameters(const AnsiDecoder* d, Parameters* p) {
    p->count = 0;
    int value = 0;
    bool colon = false;
    for (int i = 0; i <= d->held; ++i) {
        const char c = i < d->held ? d->parameters[i] : ';';
        if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), 9999);
            continue;
        }
        p->values[p->count] = value;
        p->afterColon[p->count] = colon;
        ++p->count;
        colon = c == ':';
        value = 0;
    }
}

// 38 or 48 at index k: the colour it names (-1 for none) into *colour; returns the index of its
// last parameter. With colons the sub-parameters are 5:n, 2:r:g:b or 2:space:r:g:b.
int extended_colour(const Parameters& p, int k, int* colour) {
    *colour = -1;
    const int* v = p.values;
    if (k + 1 < p.count && p.afterColon[k + 1]) {
        int end = k + 1;
        while (end < p.count && p.afterColon[end]) {
            ++end;
        }
        const int subs = end - (k + 1);
        if (v[k + 1] == 5 && subs >= 2) {
            *colour = v[k + 2] <= 255 ? ansi_palette_colour(v[k + 2]) : -1;
        } else if (v[k + 1] == 2 && subs >= 4) {
            const int rgb = subs >= 5 ? k + 3 : k + 2;
            *colour = ansi_nearest_colour(v[rgb], v[rgb + 1], v[rgb + 2]);
        }
        return end - 1;
    }
    if (k + 2 < p.count && v[k + 1] == 5) {
        *colour = v[k + 2] <= 255 ? ansi_palette_colour(v[k + 2]) : -1;
        return k + 2;
    }
    if (k + 4 < p.count && v[k + 1] == 2) {
        *colour = ansi_nearest_colour(v[k + 2], v[k + 3], v[k + 4]);
        return k + 4;
    }
    return std::min(k + 1, p.count - 1);
}

void apply_code(AnsiDecoder* d, const Parameters& p, int* k) {
    const int code = p.values[*k];
    if (code >= 30 && code <= 37) {
        d->foreground = static_cast<BYTE>(code - 30 + 1);
    } else if (code >= 90 && code <= 97) {
        d->foreground = static_cast<BYTE>(code - 90 + 9);
    } else if (code >= 40 && code <= 47) {
        d->background = static_cast<BYTE>(code - 40 + 1);
    } else if (code >= 100 && code <= 107) {
        d->background = static_cast<BYTE>(code - 100 + 9);
    } else if (code == 38 || code == 48) {
        int colour = -1;
        *k = extended_colour(p, *k, &colour);
        if (colour >= 0) {
            (code == 38 ? d->foreground : d->background) = static_cast<BYTE>(colour + 1);
        }
    } else if (code == 0) {
        d->foreground = d->background = d->attributes = 0;
    } else if (code == 1) {
        d->attributes |= BOLD;
    } else if (code == 4 || code == 21) {
        d->attributes |= UNDERLINE;
    } else if (code == 7) {
        d->attributes |= REVERSE;
    } else if (code == 22) {
        d->attributes &= static_cast<BYTE>(~BOLD);
    } else if (code == 24) {
        d->attributes &= static_cast<BYTE>(~UNDERLINE);
    } else if (code == 27) {
        d->attributes &= static_cast<BYTE>(~REVERSE);
    } else if (code == 39) {
        d->foreground = 0;
    } else if (code == 49) {
        d->background = 0;
    }
}

void apply_sgr(AnsiDecoder* d, Output* out) {
    Parameters p;
    parse_parameters(d, &p);
    for (int k = 0; k < p.count; ++k) {
        apply_code(d, p, &k);
    }
    const WORD style = shown_style(d);
    if (style != d->style) {
        d->style = style;
        add_run(out, style);
    }
}

void start_escape(AnsiDecoder* d) {
    d->state = IN_ESCAPE;
    d->length = 1;
}

// A byte outside the sequence's own classes.
void control_byte(AnsiDecoder* d, unsigned char c, Output* out) {
    if (c == static_cast<unsigned char>(ESC)) {
        start_escape(d);
    } else if (c == CAN || c == SUB) {
        d->state = IN_TEXT;
    } else if (c == DEL) {
        return;
    } else {
        if (c >= 0x80) {
            d->state = IN_TEXT;
        }
        out->text[out->length++] = static_cast<char>(c);
    }
}

void escape_byte(AnsiDecoder* d, unsigned char c, Output* out) {
    if (c == '[') {
        d->state = IN_CSI;
        d->held = 0;
        d->notSgr = 0;
    } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
        d->state = IN_STRING;
    } else if (c >= 0x20 && c <= 0x2F) {
        d->state = IN_ESCAPE_INTERMEDIATE;
    } else if (c >= 0x30 && c <= 0x7E) {
        d->state = IN_TEXT;
    } else {
        control_byte(d, c, out);
    }
}

void csi_byte(AnsiDecoder* d, unsigned char c, Output* out) {
    if (c >= 0x30 && c <= 0x3F) {
        if (c >= '<' || d->held == ANSI_PARAMETER_SIZE) {
            d->notSgr = 1;  // a private marker, or more than the decoder holds
        } else {
            d->parameters[d->held++] = static_cast<char>(c);
        }
    } else if (c >= 0x20 && c <= 0x2F) {
        d->notSgr = 1;
    } else if (c >= 0x40 && c <= 0x7E) {
        d->state = IN_TEXT;
        if (c == 'm' && !d->notSgr) {
            apply_sgr(d, out);
        }
    } else {
        control_byte(d, c, out);
    }
}

// One byte of a sequence under way; false when the sequence was given up for its length and the
// byte is to be read as text.
bool sequence_byte(AnsiDecoder* d, unsigned char c, Output* out) {
    if (d->length >= ANSI_LONGEST_SEQUENCE) {
        d->state = IN_TEXT;
        return false;
    }
    ++d->length;
    switch (d->state) {
        case IN_ESCAPE:
            escape_byte(d, c, out);
            break;
        case IN_ESCAPE_INTERMEDIATE:
            if (c >= 0x20 && c <= 0x2F) {
                break;
            }
            if (c >= 0x30 && c <= 0x7E) {
                d->state = IN_TEXT;
            } else {
                control_byte(d, c, out);
            }
            break;
        case IN_CSI:
            csi_byte(d, c, out);
            break;
        case IN_STRING:
            if (c == BEL || c == CAN || c == SUB) {
                d->state = IN_TEXT;
            } else if (c == static_cast<unsigned char>(ESC)) {
                d->state = IN_STRING_ESCAPE;
            }
            break;
        default:  // IN_STRING_ESCAPE: ESC \ ends the string, any other ESC starts a sequence
            if (c == '\\') {
                d->state = IN_TEXT;
            } else {
                d->state = IN_ESCAPE;
                escape_byte(d, c, out);
            }
            break;
    }
    return true;
}

}  // namespace

int ansi_decode(AnsiDecoder* decoder, const char* in, int count, char* out, ColourRun* runs,
                int capacity, int* runCount) {
    Output output{out, 0, runs, capacity, 0};
    if (decoder->style != TS_DEFAULT && capacity > 0) {
        runs[output.count++] = {0, decoder->style};
    }
    int i = 0;
    while (i < count) {
        if (decoder->state != IN_TEXT) {
            if (sequence_byte(decoder, static_cast<unsigned char>(in[i]), &output)) {
                ++i;
            }
            continue;
        }
        const void* escape = std::memchr(in + i, ESC, static_cast<size_t>(count - i));
        const int stop =
            escape != nullptr ? static_cast<int>(static_cast<const char*>(escape) - in) : count;
        if (out + output.length != in + i) {
            std::memmove(out + output.length, in + i, static_cast<size_t>(stop - i));
        }
        output.length += stop - i;
        i = stop;
        if (escape != nullptr) {
            start_escape(decoder);
            ++i;
        }
    }
    // A run that starts at the end styles nothing here; the next decode starts in its style.
    while (output.count > 0 && output.runs[output.count - 1].offset == output.length) {
        --output.count;
    }
    *runCount = output.count;
    return output.length;
}

WORD ansi_palette_colour(int number) {
    if (number < 16) {
        return static_cast<WORD>(std::max(number, 0));
    }
    if (number >= 232) {
        const int grey = 8 + 10 * (number - 232);
        return ansi_nearest_colour(grey, grey, grey);
    }
    const int cube = number - 16;
    const auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
    return ansi_nearest_colour(level(cube / 36), level(cube / 6 % 6), level(cube % 6));
}

// By the distance that weighs red and blue by how red the two colours are ("redmean"), which
// follows what the eye sees far better than the plain one at no cost.
WORD ansi_nearest_colour(int red, int green, int blue) {
    red = std::clamp(red, 0, 255);
    green = std::clamp(green, 0, 255);
    blue = std::clamp(blue, 0, 255);
    WORD best = 0;
    long bestDistance = -1;
    for (WORD colour = 0; colour < 16; ++colour) {
        const Rgb& c = PALETTE[colour];
        const long mean = (red + c.red) / 2;
        const long r = red - c.red;
        const long g = green - c.green;
        const long b = blue - c.blue;
        const long distance = ((512 + mean) * r * r >> 8) + 4 * g * g + ((767 - mean) * b * b >> 8);
        if (bestDistance < 0 || distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return best;
}
