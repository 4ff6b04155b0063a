#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display/glyphs.h"
#include "platform/kernel/tick_clock.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_output.h"

// Last: curses defines macros that would clash with the standard headers. termcap.h declares
// tputs without term.h's macros for every capability name.
#include <curses.h>
#include <termcap.h>

namespace zirt::terminal {
namespace {

using display::CellSize;
using display::InputEvent;

// How long the terminal must stay quiet after an ESC before it counts as the Escape key, as
// curses' ESCDELAY: long enough for the rest of a sequence to follow, short enough not to be felt.
constexpr long QUIET_MILLISECONDS = 25;
// Reads of standard input per take_input: a large paste is taken in parts, so that the loop goes on
// drawing and serving sockets in between (the descriptor stays readable for the rest).
constexpr int READS_PER_TAKE = 16;

constexpr std::string_view ENTER_MODES = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
constexpr std::string_view LEAVE_MODES = "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Cancels a control sequence that a signal may have cut in half, so that the restore is read as
// written.
constexpr std::string_view CANCEL = "\x18";

// ---- process-wide: the resize signal

int wakeDescriptor = -1;
struct sigaction previousResize {};

void on_resize_signal(int) {
    const int savedErrno = errno;
    const char byte = 0;
    const ssize_t written = ::write(wakeDescriptor, &byte, 1);  // a full pipe has a wake-up waiting
    (void)written;
    errno = savedErrno;
}

// ---- terminfo

const char* capability(const char* name) {
    char* value = tigetstr(name);
    return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string* expansionTarget = nullptr;

int append_to_expansion(int c) {
    *expansionTarget += static_cast<char>(c);
    return c;
}

// A capability's bytes with its padding worked out, or nothing when the terminal lacks it.
std::string expand(const char* name) {
    std::string bytes;
    if (const char* value = capability(name)) {
        expansionTarget = &bytes;
        tputs(value, 1, append_to_expansion);
        expansionTarget = nullptr;
    }
    return bytes;
}

// Curses takes its first screen size from LINES and COLUMNS when they are set, else from the
// terminal, and allocates its screens at that size in newterm. For as long as one of these lives,
// they say the size the backend accepts, so that a terminal reporting 65535 x 65535 does not make
// curses allocate for it; the environment is put back after.
class CursesSizeHint {
  public:
    explicit CursesSizeHint(const std::optional<CellSize>& reported)
        : lines_("LINES", reported ? std::optional<int>(reported->rows) : std::nullopt),
          columns_("COLUMNS", reported ? std::optional<int>(reported->columns) : std::nullopt) {}

  private:
    // One variable: set to `value`, or with no value only cut to the largest side when larger.
    class Variable {
      public:
        Variable(const char* name, std::optional<int> value) : name_(name) {
            const char* old = std::getenv(name);
            if (old != nullptr) {
                old_ = old;
            }
            if (!value && old != nullptr) {
                const long given = std::strtol(old, nullptr, 10);
                if (given > display::LARGEST_SCREEN_SIDE) {
                    value = display::LARGEST_SCREEN_SIDE;
                }
            }
            if (value) {
                setenv(name, std::to_string(*value).c_str(), 1);
                changed_ = true;
            }
        }
        ~Variable() {
            if (changed_ && old_) {
                setenv(name_, old_->c_str(), 1);
            } else if (changed_) {
                unsetenv(name_);
            }
        }
        Variable(const Variable&) = delete;
        Variable& operator=(const Variable&) = delete;

      private:
        const char* name_;
        std::optional<std::string> old_;
        bool changed_ = false;
    };

    Variable lines_;
    Variable columns_;
};

bool utf8_locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

struct TerminalState {
    bool ready = false;
    std::string failure;
    CellSize size{80, 24};
    SCREEN* screen = nullptr;
    termios settings{};
    std::string savedLocale;
    bool localeSet = false;
    bool signalsTaken = false;
    bool resizeHandlerSet = false;
    int epoll = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int quietTimer = -1;
    bool watchingKeyboard = false;
    bool timerArmed = false;
    TerminalInput input;
    bool cursorShown = false;
    int colors = 0;              // 0 (none), 8 or 16
    bool defaultColors = false;  // the terminal's own colours can be asked for, as -1
    std::vector<short> pairs;  // by (foreground + 1) * (colors + 1) + background + 1; -1 until made
    short nextPair = 1;
    std::string leaveModes;  // written before curses puts the rest back
    char32_t unknownGlyph = U'?';

    bool open();
    bool watch();
    void take_over_signals();
    bool start_curses();
    void enter_modes();
    void close();
    void stop_watching_keyboard();
    bool read_keyboard(std::vector<InputEvent>& events);
    bool quiet_time_passed();
    void set_quiet_timer(long milliseconds);
    void notice_resize(std::vector<InputEvent>& events);
    CellSize terminal_size() const;
    std::optional<CellSize> reported_size() const;
    short pair_for(short foreground, short background);
    void draw_run(const ScreenRun& run);
    void put_glyph(int row, int column, char32_t glyph, int width, attr_t attributes, short pair);
};

namespace {

// The state of the backend that owns the terminal, for the exit handler.
TerminalState* active = nullptr;

void restore_at_exit() {
    if (active != nullptr) {
        active->close();
    }
}

// NO_COLOR set to anything but the empty text asks for no colours.
bool colour_wanted() {
    const char* noColor = std::getenv("NO_COLOR");
    return noColor == nullptr || noColor[0] == '\0';
}

}  // namespace

bool TerminalState::open() {
    if (active != nullptr) {
        failure = "another terminal backend is active";
        return false;
    }
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        failure = "standard input and output must be a terminal";
        return false;
    }
    if (tcgetattr(STDOUT_FILENO, &settings) != 0) {
        failure = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
        return false;
    }
    if (!watch()) {
        failure = std::string("cannot watch the terminal: ") + std::strerror(errno);
        return false;
    }
    savedLocale = std::setlocale(LC_CTYPE, nullptr);
    localeSet = true;
    if (std::setlocale(LC_CTYPE, "") == nullptr || !utf8_locale()) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    take_over_signals();
    if (!start_curses()) {
        const char* type = std::getenv("TERM");
        failure =
            std::string("the terminal type \"") + (type != nullptr ? type : "") + "\" is not known";
        return false;
    }
    enter_modes();
    return true;
}

// Standard input, the resize wake-up and the quiet timer, gathered in one epoll set.
bool TerminalState::watch() {
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    wakeRead = wake[0];
    wakeWrite = wake[1];
    quietTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll = epoll_create1(EPOLL_CLOEXEC);
    if (quietTimer < 0 || epoll < 0) {
        return false;
    }
    for (const int descriptor : {STDIN_FILENO, wakeRead, quietTimer}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = descriptor;
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, descriptor, &event) != 0) {
            return false;
        }
    }
    watchingKeyboard = true;
    return true;
}

// Before curses starts, so that it leaves these signals to us; armed at once, so that a signal
// during the start already gets the terminal's settings back.
void TerminalState::take_over_signals() {
    signalsTaken = true;
    install_terminal_guard(restore_at_exit);
    arm_terminal_guard(STDOUT_FILENO, settings, {});
    wakeDescriptor = wakeWrite;
    struct sigaction handler {};
    handler.sa_handler = on_resize_signal;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    resizeHandlerSet = sigaction(SIGWINCH, &handler, &previousResize) == 0;
}

bool TerminalState::start_curses() {
    {
        const CursesSizeHint hint(reported_size());
        screen = newterm(nullptr, stdout, stdin);
    }
    if (screen == nullptr) {
        return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (colour_wanted() && has_colors() && start_color() == OK && COLORS >= 8) {
        colors = COLORS >= 16 ? 16 : 8;
        defaultColors = use_default_colors() == OK;
        pairs.assign(static_cast<std::size_t>((colors + 1) * (colors + 1)), -1);
    }
    unknownGlyph = wcwidth(0xFFFD) == 1 ? U'\uFFFD' : U'?';
    curs_set(0);
    cursorShown = false;
    size = terminal_size();
    if (size.rows != LINES || size.columns != COLS) {
        resizeterm(size.rows, size.columns);
    }
    wrefresh(stdscr);  // the alternate screen, cleared
    return true;
}

// The modes curses does not set, the bytes that undo everything for the signal handler, and the
// keys the terminal's description names.
void TerminalState::enter_modes() {
    write_all(STDOUT_FILENO, expand("smkx") + std::string(ENTER_MODES));
    leaveModes = std::string(LEAVE_MODES) + expand("rmkx");
    const std::string leave =
        std::string(CANCEL) + leaveModes + expand("sgr0") + expand("cnorm") + expand("rmcup");
    arm_terminal_guard(STDOUT_FILENO, settings, leave);
    for (const DescribedKey& described : described_keys()) {
        const char* sequence = capability(described.capability.c_str());
        if (sequence != nullptr && sequence[0] == '\x1b' && sequence[1] != '\0') {
            input.add_key(sequence, described.key);
        }
    }
}

// Undoes as much of open() as was done; the process-wide parts only if this backend took them.
void TerminalState::close() {
    if (signalsTaken) {
        disarm_terminal_guard();
    }
    if (screen != nullptr) {
        write_all(STDOUT_FILENO, leaveModes);
        endwin();
        delscreen(screen);
        screen = nullptr;
    }
    if (resizeHandlerSet) {
        sigaction(SIGWINCH, &previousResize, nullptr);
        resizeHandlerSet = false;
    }
    if (signalsTaken) {
        wakeDescriptor = -1;
        remove_terminal_guard();
        signalsTaken = false;
    }
    if (localeSet) {
        std::setlocale(LC_CTYPE, savedLocale.c_str());
        localeSet = false;
    }
    for (int* descriptor : {&epoll, &wakeRead, &wakeWrite, &quietTimer}) {
        if (*descriptor >= 0) {
            ::close(*descriptor);
            *descriptor = -1;
        }
    }
    ready = false;
    if (active == this) {
        active = nullptr;
    }
}

// The size the terminal reports, cut to what the backend accepts; nothing when it reports none.
std::optional<CellSize> TerminalState::reported_size() const {
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0) {
        return display::accepted_screen_size({window.ws_col, window.ws_row});
    }
    return std::nullopt;
}

CellSize TerminalState::terminal_size() const {
    return reported_size().value_or(display::accepted_screen_size({COLS, LINES}));
}

// ---- input

void TerminalState::stop_watching_keyboard() {
    epoll_ctl(epoll, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
    watchingKeyboard = false;
}

// True when bytes came. A terminal that has gone away (end of input, an error) is no longer
// watched, since its descriptor would stay readable and keep the loop awake for nothing, and the
// program is sent SIGHUP.
bool TerminalState::read_keyboard(std::vector<InputEvent>& events) {
    bool typed = false;
    char buffer[4096];
    for (int reads = 0; watchingKeyboard && reads < READS_PER_TAKE; ++reads) {
        pollfd keyboard{STDIN_FILENO, POLLIN, 0};
        if (poll(&keyboard, 1, 0) <= 0) {
            break;
        }
        const ssize_t got =
            (keyboard.revents & POLLIN) != 0 ? ::read(STDIN_FILENO, buffer, sizeof buffer) : 0;
        if (got > 0) {
            input.feed({buffer, static_cast<std::size_t>(got)}, events);
            typed = true;
        } else if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            break;
        } else {
            stop_watching_keyboard();
            // The terminal hung up (its window closed). The hang-up signal may never come, as
            // when a shell script waits for the program: end as that signal would end it.
            raise(SIGHUP);
        }
    }
    return typed;
}

bool TerminalState::quiet_time_passed() {
    std::uint64_t expirations = 0;
    const bool passed = ::read(quietTimer, &expirations, sizeof expirations) ==
                        static_cast<ssize_t>(sizeof expirations);
    if (passed) {
        timerArmed = false;
    }
    return passed;
}

// 0 disarms.
void TerminalState::set_quiet_timer(long milliseconds) {
    itimerspec due{};
    due.it_value.tv_sec = milliseconds / 1000;
    due.it_value.tv_nsec = milliseconds % 1000 * 1000000L;
    timerfd_settime(quietTimer, 0, &due, nullptr);
    timerArmed = milliseconds > 0;
}

void TerminalState::notice_resize(std::vector<InputEvent>& events) {
    char sink[64];
    bool woken = false;
    while (::read(wakeRead, sink, sizeof sink) > 0) {
        woken = true;
    }
    const CellSize now = woken ? terminal_size() : size;
    if (now == size) {
        return;
    }
    resizeterm(now.rows, now.columns);
    clearok(curscr, TRUE);  // the terminal may have moved or dropped what it showed
    size = now;
    InputEvent event;
    event.kind = display::InputKind::Resize;
    event.size = now;
    events.push_back(std::move(event));
}

// ---- drawing

short TerminalState::pair_for(short foreground, short background) {
    if (colors == 0 || (foreground < 0 && background < 0)) {
        return 0;  // pair 0 is the terminal's own colours
    }
    short& pair = pairs[static_cast<std::size_t>((foreground + 1) * (colors + 1) + background + 1)];
    if (pair < 0) {
        // Out of pairs, the terminal's own colours are the best left.
        const bool made =
            nextPair < COLOR_PAIRS && init_pair(nextPair, foreground, background) == OK;
        pair = made ? nextPair++ : 0;
    }
    return pair;
}

void TerminalState::put_glyph(int row, int column, char32_t glyph, int width, attr_t attributes,
                              short pair) {
    // Where curses measures a glyph otherwise than the grid does, it would shift the rest of the
    // row: such a glyph is drawn as one that both measure alike.
    wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    const int measured = wcwidth(text[0]);
    const bool blankAfter = width == 2 && measured != 2;
    if (measured != width && !(width == 2 && measured == 1)) {
        text[0] = static_cast<wchar_t>(unknownGlyph);
    }
    cchar_t cell{};
    setcchar(&cell, text, attributes, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
    if (blankAfter) {
        wchar_t blank[2] = {L' ', L'\0'};
        setcchar(&cell, blank, attributes, pair, nullptr);
        mvwadd_wch(stdscr, row, column + 1, &cell);
    }
}

void TerminalState::draw_run(const ScreenRun& run) {
    attr_t attributes = A_NORMAL;
    short pair = 0;
    if (colors > 0) {
        const TerminalPair colours = terminal_pair(run.style, colors, defaultColors);
        pair = pair_for(colours.foreground.index, colours.background);
        if (colours.foreground.bold) {
            attributes |= A_BOLD;
        }
    }
    if (run.style.attributes & display::ATTR_BOLD) {
        attributes |= A_BOLD;
    }
    if (run.style.attributes & display::ATTR_DIM) {
        attributes |= A_DIM;
    }
    if (run.style.attributes & display::ATTR_UNDERLINE) {
        attributes |= A_UNDERLINE;
    }
    if (run.style.attributes & display::ATTR_REVERSE) {
        attributes |= A_REVERSE;
    }
    int column = run.column;
    std::u32string shaded;
    const std::u32string& glyphs = colors > 0 ? run.glyphs : (shaded = monochrome_glyphs(run));
    for (const char32_t glyph : glyphs) {
        const int width = display::glyph_width(glyph);
        put_glyph(run.row, column, glyph, width, attributes, pair);
        column += width;
    }
}

// ---- the backend

TerminalBackend::TerminalBackend() : state_(std::make_unique<TerminalState>()) {
    if (state_->open()) {
        state_->ready = true;
        active = state_.get();
    } else {
        state_->close();
    }
}

// After an exit handler restored the terminal there is nothing left to do.
TerminalBackend::~TerminalBackend() {
    if (state_->ready) {
        state_->close();
    }
}

bool TerminalBackend::ready() const {
    return state_->ready;
}

const std::string& TerminalBackend::failure() const {
    return state_->failure;
}

CellSize TerminalBackend::screen_size() const {
    return state_->ready ? state_->size : CellSize{80, 24};
}

int TerminalBackend::input_descriptor() const {
    return state_->ready ? state_->epoll : -1;
}

bool TerminalBackend::take_input(std::vector<InputEvent>& events) {
    TerminalState& s = *state_;
    if (!s.ready) {
        return false;
    }
    const std::size_t before = events.size();
    s.notice_resize(events);
    s.input.tick(GetTickCount(), events);  // a paste silent long enough ends before new bytes
    const bool typed = s.read_keyboard(events);
    // Bytes that came restart the wait; a wait that ran out with nothing new ends it.
    if (s.quiet_time_passed() && !typed && s.input.waiting()) {
        s.input.flush(events);
    }
    // The timer also wakes the loop when a paste's silence runs out (measured on the tick clock:
    // if that is ahead, the next take ends the paste; if behind, the timer is set again).
    const bool waiting = s.input.waiting();
    const bool pasting = s.input.pasting();
    if ((waiting || pasting) && (typed || !s.timerArmed)) {
        s.set_quiet_timer(waiting ? QUIET_MILLISECONDS
                                  : static_cast<long>(s.input.paste_silence_left()));
    } else if (!waiting && !pasting && s.timerArmed) {
        s.set_quiet_timer(0);
    }
    return events.size() > before;
}

void TerminalBackend::present(const display::CellGrid& screen) {
    TerminalState& s = *state_;
    if (!s.ready) {
        return;
    }
    for (const ScreenRun& run : damaged_runs(screen)) {
        s.draw_run(run);
    }
    const int column = screen.cursor_column();
    const int row = screen.cursor_row();
    const bool visible = column >= 0 && row >= 0 && column < s.size.columns && row < s.size.rows;
    if (visible != s.cursorShown) {
        curs_set(visible ? 1 : 0);
        s.cursorShown = visible;
    }
    if (visible) {
        wmove(stdscr, row, column);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

// Written straight to the terminal: curses has nothing of its own waiting between presents.
void TerminalBackend::set_clipboard_text(const std::string& text) {
    if (state_->ready) {
        write_all(STDOUT_FILENO, clipboard_report(text));
    }
}

void TerminalBackend::ring_bell(unsigned type) {
    (void)type;
    if (state_->ready) {
        beep();
    }
}

}  // namespace zirt::terminal
