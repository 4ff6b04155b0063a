#include "platform/terminal/terminal_input.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/user/input.h"

namespace zirt::terminal {
namespace {

using display::InputEvent;
using display::InputKind;
using display::KeyEvent;
using display::MOD_ALT;
using display::MOD_CTRL;
using display::MOD_SHIFT;
using display::MouseAction;
using display::MouseButton;
using display::MouseEvent;
using KeyTable = std::map<std::string, KeyEvent, std::less<>>;

constexpr char ESC = '\x1b';
constexpr std::string_view PASTE_START = "\x1b[200~";
constexpr std::string_view PASTE_END = "\x1b[201~";
// No key or report the reader knows is longer. The first bytes of a control sequence that runs on
// past this are dropped, so that stray bytes cannot hold back the keys behind them.
constexpr std::size_t LONGEST_SEQUENCE = 64;
// Parameters are clamped here: no sequence the reader knows has a larger one.
constexpr int LARGEST_PARAMETER = 100000;

unsigned char byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// What one step of reading found at the start of the bytes.
enum class StepKind : std::uint8_t { Need, Drop, Event, PasteStart };

struct Step {
    StepKind kind = StepKind::Need;
    std::size_t length = 0;  // bytes taken (at least 1 for all but Need)
    InputEvent event;
};

Step need() {
    return {};
}

Step drop(std::size_t length) {
    return {StepKind::Drop, length, {}};
}

Step key_step(std::size_t length, KeyEvent key) {
    Step step{StepKind::Event, length, {}};
    step.event.kind = InputKind::Key;
    step.event.key = std::move(key);
    return step;
}

Step mouse_step(std::size_t length, const MouseEvent& mouse) {
    Step step{StepKind::Event, length, {}};
    step.event.kind = InputKind::Mouse;
    step.event.mouse = mouse;
    return step;
}

KeyEvent typing(int virtualKey, std::string text, std::uint8_t modifiers = 0) {
    return {virtualKey, false, modifiers, std::move(text)};
}

KeyEvent gray(int virtualKey, std::uint8_t modifiers) {
    return {virtualKey, true, modifiers, {}};
}

// The key of one byte that is not ESC and not part of a UTF-8 character.
KeyEvent byte_key(unsigned char byte) {
    const std::string text(1, static_cast<char>(byte));
    switch (byte) {
        case '\r':
            return typing(VK_RETURN, text);
        case '\t':
            return typing(VK_TAB, text);
        case 0x08:
        case 0x7F:
            return typing(VK_BACK, "\b");
        case 0x1B:
            return typing(VK_ESCAPE, text);
        case 0x00:
            return typing(VK_SPACE, {}, MOD_CTRL);  // Ctrl+Space types nothing
        default:
            break;
    }
    if (byte < 0x1B) {
        return typing('A' + byte - 1, text, MOD_CTRL);
    }
    if (byte < 0x20) {
        return typing(VK_PACKET, text, MOD_CTRL);  // Ctrl with \ ] ^ _
    }
    if (byte >= 'a' && byte <= 'z') {
        return typing(byte - 'a' + 'A', text);
    }
    if (byte >= 'A' && byte <= 'Z') {
        return typing(byte, text, MOD_SHIFT);
    }
    if ((byte >= '0' && byte <= '9') || byte == ' ') {
        return typing(byte, text);
    }
    return typing(VK_PACKET, text);
}

// The length of the UTF-8 character at the start of `bytes`: 0 when the first byte starts none,
// -1 when the bytes so far are a valid beginning of one that is cut off.
int utf8_length(std::string_view bytes) {
    const unsigned char lead = byte_at(bytes, 0);
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;    // overlong
        high = lead == 0xED ? 0x9F : high;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;    // overlong
        high = lead == 0xF4 ? 0x8F : high;  // past U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) {
            return -1;
        }
        const unsigned char next = byte_at(bytes, i);
        const bool fits = i == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        if (!fits) {
            return 0;
        }
    }
    return static_cast<int>(length);
}

// A byte or a UTF-8 character that is not an escape sequence.
Step plain(std::string_view bytes, bool quiet) {
    if (byte_at(bytes, 0) >= 0x80) {
        const int length = utf8_length(bytes);
        if (length < 0 && !quiet) {
            return need();
        }
        if (length > 1) {
            const auto size = static_cast<std::size_t>(length);
            return key_step(size, typing(VK_PACKET, std::string(bytes.substr(0, size))));
        }
    }
    return key_step(1, byte_key(byte_at(bytes, 0)));
}

// The modifier parameter of xterm's sequences: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8.
std::uint8_t xterm_modifiers(int parameter) {
    const int bits = std::max(parameter - 1, 0);
    std::uint8_t modifiers = 0;
    if (bits & 1) {
        modifiers |= MOD_SHIFT;
    }
    if (bits & (2 | 8)) {
        modifiers |= MOD_ALT;
    }
    if (bits & 4) {
        modifiers |= MOD_CTRL;
    }
    return modifiers;
}

// Numbers separated by ';'; an empty one is 0. Other parameter bytes (a leading '<' or '?') are
// passed over.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> values(1, 0);
    for (const char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = std::min(values.back() * 10 + (c - '0'), LARGEST_PARAMETER);
        }
    }
    return values;
}

int parameter(const std::vector<int>& values, std::size_t index, int otherwise) {
    return index < values.size() && values[index] != 0 ? values[index] : otherwise;
}

// Final bytes shared by ESC [ and ESC O: the cursor keys, Home, End, F1..F4 and the keypad's middle
// key (which types nothing with Num Lock off).
bool cursor_key(char final, std::uint8_t modifiers, KeyEvent& key) {
    switch (final) {
        case 'A':
            key = gray(VK_UP, modifiers);
            return true;
        case 'B':
            key = gray(VK_DOWN, modifiers);
            return true;
        case 'C':
            key = gray(VK_RIGHT, modifiers);
            return true;
        case 'D':
            key = gray(VK_LEFT, modifiers);
            return true;
        case 'H':
            key = gray(VK_HOME, modifiers);
            return true;
        case 'F':
            key = gray(VK_END, modifiers);
            return true;
        case 'E':
            key = typing(VK_CLEAR, {}, modifiers);
            return true;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            key = typing(VK_F1 + (final - 'P'), {}, modifiers);
            return true;
        default:
            return false;
    }
}

// ESC [ n ~ (xterm, VT220) and its rxvt forms with $ (Shift), ^ (Ctrl) and @ (both) for ~.
bool tilde_key(int number, std::uint8_t modifiers, KeyEvent& key) {
    constexpr struct {
        int number;
        int virtualKey;
    } TILDE_KEYS[] = {
        {1, VK_HOME},    {2, VK_INSERT},  {3, VK_DELETE},  {4, VK_END},      {5, VK_PRIOR},
        {6, VK_NEXT},    {7, VK_HOME},    {8, VK_END},     {11, VK_F1},      {12, VK_F1 + 1},
        {13, VK_F1 + 2}, {14, VK_F1 + 3}, {15, VK_F1 + 4}, {17, VK_F1 + 5},  {18, VK_F1 + 6},
        {19, VK_F1 + 7}, {20, VK_F1 + 8}, {21, VK_F1 + 9}, {23, VK_F1 + 10}, {24, VK_F12},
    };
    for (const auto& entry : TILDE_KEYS) {
        if (entry.number == number) {
            const bool function = entry.virtualKey >= VK_F1;
            key = function ? typing(entry.virtualKey, {}, modifiers)
                           : gray(entry.virtualKey, modifiers);
            return true;
        }
    }
    return false;
}

// ESC [ < b ; x ; y M (pressed or moved) or m (released). b: the button in its low two bits
// (0 left, 1 middle, 2 right, 3 none), Shift 4, Alt 8, Ctrl 16, motion 32, wheel 64; x and y count
// from 1. Example: ESC [ < 34 ; 5 ; 2 M is a move with the right button down at column 4, row 1.
Step sgr_mouse(const std::vector<int>& values, char final, std::size_t length) {
    if (values.size() < 3 || values[1] < 1 || values[2] < 1) {
        return drop(length);
    }
    const int code = values[0];
    MouseEvent mouse;
    mouse.column = values[1] - 1;
    mouse.row = values[2] - 1;
    mouse.modifiers = static_cast<std::uint8_t>(
        ((code & 4) ? MOD_SHIFT : 0) | ((code & 8) ? MOD_ALT : 0) | ((code & 16) ? MOD_CTRL : 0));
    constexpr MouseButton BUTTONS[] = {MouseButton::Left, MouseButton::Middle, MouseButton::Right,
                                       MouseButton::None};
    const int low = code & 3;
    if (code & 64) {
        if (final == 'm' || low > 1) {
            return drop(length);  // no wheel has a release; sideways scrolling means nothing here
        }
        mouse.action = low == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
        return mouse_step(length, mouse);
    }
    mouse.button = BUTTONS[low];
    if (code & 32) {
        mouse.action = MouseAction::Move;
    } else if (final == 'M' && mouse.button != MouseButton::None) {
        mouse.action = MouseAction::Press;
    } else if (final == 'm') {
        mouse.action = MouseAction::Release;
    } else {
        return drop(length);
    }
    return mouse_step(length, mouse);
}

// ESC [ M b x y, each a byte holding its value plus 32 (a terminal without the SGR form). A
// release does not say which button.
Step x10_mouse(std::string_view bytes) {
    if (bytes.size() < 6) {
        return need();
    }
    const int code = byte_at(bytes, 3) - 32;
    const int column = byte_at(bytes, 4) - 33;
    const int row = byte_at(bytes, 5) - 33;
    if (code < 0 || column < 0 || row < 0) {
        return drop(6);
    }
    const bool released = (code & (3 | 32 | 64)) == 3;
    return sgr_mouse({code, column + 1, row + 1}, released ? 'm' : 'M', 6);
}

// A sequence with a private marker (ESC [ ? ..., ESC [ > ...) is a terminal's report, no key.
Step csi_key(std::string_view sequence, char final) {
    const std::string_view text = sequence.substr(2, sequence.size() - 3);
    if (!text.empty() && text[0] >= 0x3C && text[0] <= 0x3F) {
        return drop(sequence.size());
    }
    const std::vector<int> values = parameters(text);
    const std::uint8_t modifiers = xterm_modifiers(parameter(values, 1, 1));
    const std::size_t length = sequence.size();
    KeyEvent key;
    if (cursor_key(final, modifiers, key)) {
        return key_step(length, std::move(key));
    }
    switch (final) {
        case 'G':
            return key_step(length, typing(VK_CLEAR, {}, modifiers));  // the Linux console's
        case 'Z':
            return key_step(length, typing(VK_TAB, "\t", MOD_SHIFT));
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            if (!text.empty()) {
                return drop(length);
            }
            cursor_key(static_cast<char>(final - 'a' + 'A'), MOD_SHIFT, key);  // rxvt
            return key_step(length, std::move(key));
        case '~':
        case '$':
        case '^':
        case '@': {
            const std::uint8_t extra = final == '$'   ? MOD_SHIFT
                                       : final == '^' ? MOD_CTRL
                                       : final == '@' ? MOD_SHIFT | MOD_CTRL
                                                      : 0;
            const auto all = static_cast<std::uint8_t>(modifiers | extra);
            return tilde_key(parameter(values, 0, 0), all, key) ? key_step(length, std::move(key))
                                                                : drop(length);
        }
        default:
            return drop(length);
    }
}

std::optional<KeyEvent> known_key(const KeyTable& keys, std::string_view sequence) {
    const auto found = keys.find(sequence);
    return found != keys.end() ? std::optional<KeyEvent>(found->second) : std::nullopt;
}

// ESC [ then parameter bytes, then a final byte. '$', an intermediate byte in the standard, ends
// rxvt's shifted keys, and terminals send no sequences with intermediates as input. The first
// `scanned` bytes were read before and found to be no whole sequence: the scan goes on after them.
Step csi(std::string_view bytes, const KeyTable& keys, std::size_t scanned) {
    if (bytes.size() < 3) {
        return need();
    }
    if (bytes[2] == 'M') {
        return x10_mouse(bytes);
    }
    if (bytes[2] == '[') {  // the Linux console's F1..F5: ESC [ [ A .. E
        if (bytes.size() < 4) {
            return need();
        }
        if (const auto key = known_key(keys, bytes.substr(0, 4))) {
            return key_step(4, *key);
        }
        const char letter = bytes[3];
        return letter >= 'A' && letter <= 'E' ? key_step(4, typing(VK_F1 + (letter - 'A'), {}))
                                              : drop(4);
    }
    std::size_t at = std::clamp<std::size_t>(scanned, 2, std::min(bytes.size(), LONGEST_SEQUENCE));
    while (at < bytes.size() && at < LONGEST_SEQUENCE && byte_at(bytes, at) >= 0x30 &&
           byte_at(bytes, at) <= 0x3F) {
        ++at;
    }
    if (at == LONGEST_SEQUENCE) {
        return drop(at);
    }
    if (at >= bytes.size()) {
        return need();
    }
    const unsigned char final = byte_at(bytes, at);
    if ((final < 0x40 || final > 0x7E) && final != '$') {
        return drop(at);  // cut short: the byte that broke in is read again by itself
    }
    const std::string_view sequence = bytes.substr(0, at + 1);
    if (const auto key = known_key(keys, sequence)) {
        return key_step(sequence.size(), *key);
    }
    if (sequence == PASTE_START) {
        return {StepKind::PasteStart, sequence.size(), {}};
    }
    if (bytes[2] == '<') {
        return sgr_mouse(parameters(sequence.substr(3, sequence.size() - 4)),
                         static_cast<char>(final), sequence.size());
    }
    return csi_key(sequence, static_cast<char>(final));
}

// ESC O then an optional modifier digit (some terminals send ESC O 2 P for Shift+F1) and a final
// byte: the cursor keys in application mode, F1..F4 and the keypad in application mode. As for
// csi, the first `scanned` bytes were read before.
Step ss3(std::string_view bytes, const KeyTable& keys, std::size_t scanned) {
    std::size_t at = std::clamp<std::size_t>(scanned, 2, std::min(bytes.size(), LONGEST_SEQUENCE));
    while (at < bytes.size() && at < LONGEST_SEQUENCE && bytes[at] >= '0' && bytes[at] <= '9') {
        ++at;
    }
    if (at == LONGEST_SEQUENCE) {
        return drop(at);
    }
    if (at >= bytes.size()) {
        return need();
    }
    const char final = bytes[at];
    if (byte_at(bytes, at) < 0x40 || byte_at(bytes, at) > 0x7E) {
        return drop(at);
    }
    const std::size_t length = at + 1;
    if (const auto key = known_key(keys, bytes.substr(0, length))) {
        return key_step(length, *key);
    }
    const std::vector<int> values = parameters(bytes.substr(2, at - 2));
    const std::uint8_t modifiers = xterm_modifiers(parameter(values, 0, 1));
    KeyEvent key;
    if (cursor_key(final, modifiers, key)) {
        return key_step(length, std::move(key));
    }
    if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl with the cursor keys
        cursor_key(static_cast<char>(final - 'a' + 'A'), MOD_CTRL, key);
        return key_step(length, std::move(key));
    }
    if (final >= 'p' && final <= 'y') {
        const char digit = static_cast<char>('0' + (final - 'p'));
        return key_step(length, typing(VK_NUMPAD0 + (final - 'p'), std::string(1, digit)));
    }
    switch (final) {
        case 'M':
            return key_step(length, {VK_RETURN, true, modifiers, "\r"});
        case 'j':
            return key_step(length, typing(VK_MULTIPLY, "*"));
        case 'k':
            return key_step(length, typing(VK_ADD, "+"));
        case 'l':
            return key_step(length, typing(VK_SEPARATOR, ","));
        case 'm':
            return key_step(length, typing(VK_SUBTRACT, "-"));
        case 'n':
            return key_step(length, typing(VK_DECIMAL, "."));
        case 'o':
            return key_step(length, {VK_DIVIDE, true, 0, "/"});
        default:
            return drop(length);
    }
}

// A step with ESC before it: the same key with Alt.
Step with_alt(Step step) {
    if (step.kind == StepKind::Need) {
        return step;
    }
    ++step.length;
    if (step.kind == StepKind::Event && step.event.kind == InputKind::Key) {
        step.event.key.modifiers |= MOD_ALT;
    }
    return step;
}

// ESC and what follows it when that is no second ESC.
Step escape_sequence(std::string_view bytes, bool quiet, const KeyTable& keys,
                     std::size_t scanned) {
    if (bytes.size() == 1) {
        return quiet ? key_step(1, byte_key(0x1B)) : need();
    }
    const char next = bytes[1];
    if (next == '[' || next == 'O') {
        const Step step = next == '[' ? csi(bytes, keys, scanned) : ss3(bytes, keys, scanned);
        if (step.kind != StepKind::Need || !quiet) {
            return step;
        }
        // Cut off by quiet: ESC [ alone was Alt+[; anything longer is a sequence cut short.
        return bytes.size() == 2 ? with_alt(plain(bytes.substr(1), true)) : drop(bytes.size());
    }
    return with_alt(plain(bytes.substr(1), quiet));
}

// ESC ESC is Alt with what the second ESC starts (Alt+Escape by itself, Alt+Up before [ A). In a
// longer run of ESC bytes each but the last two is an Escape press of its own, so that a run of
// any length is read one byte at a time, never by nesting.
Step escape(std::string_view bytes, bool quiet, const KeyTable& keys, std::size_t scanned) {
    if (bytes.size() < 2 || bytes[1] != ESC) {
        return escape_sequence(bytes, quiet, keys, scanned);
    }
    if (bytes.size() > 2 && bytes[2] == ESC) {
        return key_step(1, byte_key(0x1B));
    }
    return with_alt(escape_sequence(bytes.substr(1), quiet, keys, scanned > 0 ? scanned - 1 : 0));
}

Step decode(std::string_view bytes, bool quiet, const KeyTable& keys, std::size_t scanned) {
    return bytes[0] == ESC ? escape(bytes, quiet, keys, scanned) : plain(bytes, quiet);
}

// Where the first CR or LF is, or npos. (find_first_of looks each byte up in the set.)
std::size_t first_line_end(std::string_view bytes) {
    const auto found =
        std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; });
    return found != bytes.end() ? static_cast<std::size_t>(found - bytes.begin())
                                : std::string_view::npos;
}

// Drops the beginning of a UTF-8 character that the end of `text` cuts off.
void drop_cut_character(std::string& text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        if (utf8_length(std::string_view(text).substr(text.size() - back)) < 0) {
            text.resize(text.size() - back);
            return;
        }
    }
}

// How many of the last bytes of `text` are the beginning of `mark`.
std::size_t partial_mark(std::string_view text, std::string_view mark) {
    for (std::size_t keep = std::min(text.size(), mark.size() - 1); keep > 0; --keep) {
        if (text.substr(text.size() - keep) == mark.substr(0, keep)) {
            return keep;
        }
    }
    return 0;
}

}  // namespace

const std::vector<DescribedKey>& described_keys() {
    static const std::vector<DescribedKey> keys = [] {
        std::vector<DescribedKey> all = {
            {"kcuu1", gray(VK_UP, 0)},
            {"kcud1", gray(VK_DOWN, 0)},
            {"kcub1", gray(VK_LEFT, 0)},
            {"kcuf1", gray(VK_RIGHT, 0)},
            {"khome", gray(VK_HOME, 0)},
            {"kend", gray(VK_END, 0)},
            {"kich1", gray(VK_INSERT, 0)},
            {"kdch1", gray(VK_DELETE, 0)},
            {"kpp", gray(VK_PRIOR, 0)},
            {"knp", gray(VK_NEXT, 0)},
            {"kcbt", typing(VK_TAB, "\t", MOD_SHIFT)},
            {"kent", {VK_RETURN, true, 0, "\r"}},
        };
        for (int n = 0; n < 24; ++n) {
            const std::uint8_t modifiers = n < 12 ? 0 : MOD_SHIFT;
            all.push_back({"kf" + std::to_string(n + 1), typing(VK_F1 + n % 12, {}, modifiers)});
        }
        return all;
    }();
    return keys;
}

void TerminalInput::add_key(std::string sequence, const KeyEvent& key) {
    keys_.insert_or_assign(std::move(sequence), key);
}

void TerminalInput::tick(DWORD now, std::vector<InputEvent>& events) {
    now_ = now;
    if (pasting_ && now - lastFed_ >= PASTE_SILENCE) {
        add_to_paste(held_);  // what may have begun an end mark was pasted after all
        held_.clear();
        end_paste(events);
    }
}

DWORD TerminalInput::paste_silence_left() const {
    const DWORD silent = now_ - lastFed_;
    return silent < PASTE_SILENCE ? PASTE_SILENCE - silent : 1;
}

void TerminalInput::feed(std::string_view bytes, std::vector<InputEvent>& events) {
    lastFed_ = now_;
    held_.append(bytes);
    take(events, false);
}

void TerminalInput::flush(std::vector<InputEvent>& events) {
    take(events, true);
}

void TerminalInput::take(std::vector<InputEvent>& events, bool quiet) {
    const std::string_view held = held_;
    const std::size_t scanned = std::exchange(scanned_, 0);
    std::size_t at = 0;
    while (at < held.size()) {
        if (pasting_) {
            at = take_paste(at, events);
            if (pasting_) {
                break;
            }
            continue;
        }
        Step step = decode(held.substr(at), quiet, keys_, at == 0 ? scanned : 0);
        if (step.kind == StepKind::Need) {
            scanned_ = held.size() - at;
            break;
        }
        at += step.length;
        if (step.kind == StepKind::Event) {
            events.push_back(std::move(step.event));
        } else if (step.kind == StepKind::PasteStart) {
            pasting_ = true;
        }
    }
    held_.erase(0, at);
}

// Moves pasted bytes from `at` on into the paste, up to its end mark; a tail that may be the start
// of the end mark stays held. Returns where reading goes on.
std::size_t TerminalInput::take_paste(std::size_t at, std::vector<InputEvent>& events) {
    const std::string_view rest = std::string_view(held_).substr(at);
    const std::size_t end = rest.find(PASTE_END);
    if (end == std::string_view::npos) {
        const std::size_t keep = partial_mark(rest, PASTE_END);
        add_to_paste(rest.substr(0, rest.size() - keep));
        return held_.size() - keep;
    }
    add_to_paste(rest.substr(0, end));
    end_paste(events);
    return at + end + PASTE_END.size();
}

// Line ends become CR LF (a CR LF pair, a lone CR as most terminals paste a line end, a lone LF),
// a pair cut between two reads included. Past LARGEST_PASTE the rest is dropped, and a character
// the cut split with it.
void TerminalInput::add_to_paste(std::string_view bytes) {
    while (!bytes.empty() && !pasteFull_) {
        if (pasteAfterCr_ && bytes[0] == '\n') {
            bytes.remove_prefix(1);
        }
        pasteAfterCr_ = false;
        const std::size_t lineEnd = first_line_end(bytes);
        const std::string_view text = bytes.substr(0, lineEnd);
        const std::size_t room = LARGEST_PASTE - paste_.size();
        paste_.append(text.substr(0, room));
        if (text.size() > room) {
            drop_cut_character(paste_);
            pasteFull_ = true;
        } else if (lineEnd != std::string_view::npos) {
            if (room - text.size() < 2) {
                pasteFull_ = true;
            } else {
                paste_.append("\r\n");
                pasteAfterCr_ = bytes[lineEnd] == '\r';
            }
            bytes.remove_prefix(lineEnd + 1);
            continue;
        }
        break;
    }
}

void TerminalInput::end_paste(std::vector<InputEvent>& events) {
    InputEvent event;
    event.kind = InputKind::Paste;
    event.pasted = std::move(paste_);
    events.push_back(std::move(event));
    paste_.clear();
    pasting_ = false;
    pasteFull_ = false;
    pasteAfterCr_ = false;
}

}  // namespace zirt::terminal
