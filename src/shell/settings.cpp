// Defaults and rules of the settings file. Numbers of a position, placement or font value go
// through parse_number: a missing field or one with any other character reads as 0.
#include "shell/settings.h"

#include <cstring>

#include "script/variables.h"
#include "shell/about_box.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr LPCSTR SETTINGS_FILE = "ZIRT.INI";
constexpr int FACE_NAME_SIZE = LF_FACESIZE;

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

// The key's value into buffer; whether it is there and not empty.
bool read_value(LPCSTR section, LPCSTR key, LPSTR buffer, int size) {
    return GetPrivateProfileString(section, key, "", buffer, size, SETTINGS_FILE) > 0;
}

BYTE read_byte(LPCSTR section, LPCSTR key, int defaultValue) {
    return static_cast<BYTE>(GetPrivateProfileInt(section, key, defaultValue, SETTINGS_FILE));
}

// The next field of *cursor as a 16-bit signed number.
short number_field(LPCSTR* cursor) {
    char field[TEXT_BUFFER_SIZE];
    *cursor = next_field(*cursor, field, sizeof field);
    return static_cast<short>(parse_number(field));
}

bool read_position(LPCSTR section, WindowPosition* position) {
    if (!read_value(section, "position", textBuffer, TEXT_BUFFER_SIZE)) {
        return false;
    }
    LPCSTR cursor = textBuffer;
    position->left = number_field(&cursor);
    position->top = number_field(&cursor);
    position->width = number_field(&cursor);
    position->height = number_field(&cursor);
    return true;
}

void check_host_address() {
    if (read_value("Options", "host_addr", workBuffer, static_cast<int>(WORK_BUFFER_SIZE)) &&
        inet_addr(workBuffer) == localAddress) {
        return;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(&localAddress);
    WritePrivateProfileString("Options", "host_addr",
                              format_message("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]),
                              SETTINGS_FILE);
    show_about();
}

// The frame sits centred at three quarters of the screen.
void default_app_position(int screenWidth, int screenHeight) {
    int q = screenWidth / 4;
    int r = screenHeight / 4;
    appPosition = {static_cast<short>(q / 2), static_cast<short>(r / 2), static_cast<short>(3 * q),
                   static_cast<short>(3 * r)};
}

// The weight field counts hundreds below 10; 10 to 99 mean the default weight.
int weight_from_field(short w) {
    if (w < 10) {
        return w * 100;
    }
    return w < 100 ? 0 : w;
}

void read_send_font(bool wide) {
    sendFontSpec = LOGFONT{};
    if (!read_value("Fonts", "send", textBuffer, TEXT_BUFFER_SIZE)) {
        std::strcpy(sendFontSpec.lfFaceName, "courier new");
        sendFontSpec.lfHeight = wide ? -12 : -14;
        sendFontSpec.lfWeight = 500;
        return;
    }
    LPCSTR cursor = next_field(textBuffer, sendFontSpec.lfFaceName, FACE_NAME_SIZE);
    sendFontSpec.lfHeight = number_field(&cursor);
    sendFontSpec.lfWidth = number_field(&cursor);
    sendFontSpec.lfWeight = weight_from_field(number_field(&cursor));
}

// The face name as a field that next_field gives back whole: quoted when it holds a comma or
// begins with a quote or a blank (which the settings file would trim from the value), with the
// quote character that does not end the field early.
LPCSTR face_field(LPCSTR face, char* field) {
    if (std::strchr(face, ',') == nullptr && !is_quote(face[0]) && face[0] != ' ' &&
        face[0] != '\t') {
        return face;
    }
    char quote = std::strstr(face, "\",") == nullptr ? '"' : '\'';
    field[0] = quote;
    std::strcpy(field + 1, face);
    size_t length = std::strlen(field);
    field[length] = quote;
    field[length + 1] = '\0';
    return field;
}

// The weight field of a weight: its hundreds, unless they would read as the default (10 to 99):
// a weight of 1000 and more is written whole, which the reader takes as it is.
int weight_field(int weight) {
    return weight / 100 < 10 ? weight / 100 : weight;
}

void write_position(LPCSTR section, const WindowPosition& position) {
    WritePrivateProfileString(
        section, "position",
        format_message("%d,%d,%d,%d", position.left, position.top, position.width, position.height),
        SETTINGS_FILE);
}

// Leading blanks, then decimal digits; anything after them is passed over, as for the profile's
// integers. Missing, empty, 0 or not a number gives the default; the value is held to the range.
DWORD read_scrollback() {
    if (!read_value("Options", "scrollback", textBuffer, TEXT_BUFFER_SIZE)) {
        return DEFAULT_SCROLLBACK;
    }
    const char* at = textBuffer;
    while (*at == ' ' || *at == '\t') {
        ++at;
    }
    DWORD value = 0;
    for (; *at >= '0' && *at <= '9' && value <= LARGEST_SCROLLBACK; ++at) {
        value = value * 10 + static_cast<DWORD>(*at - '0');
    }
    if (value == 0) {
        return DEFAULT_SCROLLBACK;
    }
    return value < SMALLEST_SCROLLBACK  ? SMALLEST_SCROLLBACK
           : value > LARGEST_SCROLLBACK ? LARGEST_SCROLLBACK
                                        : value;
}

void write_signed_byte(LPCSTR section, LPCSTR key, BYTE value) {
    WritePrivateProfileString(section, key, format_message("%d", static_cast<signed char>(value)),
                              SETTINGS_FILE);
}

}  // namespace

LPCSTR next_field(LPCSTR source, LPSTR destination, int capacity) {
    char quote = is_quote(source[0]) ? source[0] : '\0';
    LPCSTR at = quote != '\0' ? source + 1 : source;
    int stored = 0;
    for (; *at != '\0'; ++at) {
        if (quote != '\0' && *at == quote && (at[1] == ',' || at[1] == '\0')) {
            ++at;
            break;
        }
        if (quote == '\0' && *at == ',') {
            break;
        }
        if (stored < capacity - 1) {
            destination[stored++] = *at;
        }
    }
    if (*at == ',') {
        ++at;
    }
    destination[stored] = '\0';
    return at;
}

void load_settings() {
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    bool wide = screenWidth > 640;
    // Said once, here: every later read of it gives a default and every write is refused.
    if (zirt::platform::profile_file_refused(SETTINGS_FILE)) {
        show_warning("ZIRT.INI", "Settings file cannot be read - defaults used, nothing saved");
    }
    check_host_address();

    if (!read_value("Options", "log_file", logFilePath, REQUEST_STRING_SIZE)) {
        std::strcpy(logFilePath, "zirt.log");
    }
    echo_sends = read_byte("Options", "echo_sends", 1);
    telnet_enabled = read_byte("Options", "telnet", 1);
    ansi = read_byte("Options", "ansi", 1);
    mccp_enabled = read_byte("Options", "mccp", 1);
    cmd_prefix[0] = static_cast<char>(read_byte("Options", "cmd_prefix", ';'));
    cmd_prefix[1] = '\0';

    if (read_position("AppWindow", &appPosition)) {
        appMaximize = read_byte("AppWindow", "maximize", 0);
    } else {
        default_app_position(screenWidth, GetSystemMetrics(SM_CYSCREEN));
        appMaximize = wide ? 1 : 0;
    }
    if (!read_position("SessionWindow", &sessionPosition)) {
        sessionPosition = {10, 10, 300, 200};
    }
    sessionMaximize = read_byte("SessionWindow", "maximize", 0);

    promptPlacement = {10, 0};
    if (read_value("PromptWindow", "placement", textBuffer, TEXT_BUFFER_SIZE)) {
        LPCSTR cursor = textBuffer;
        promptPlacement.x = number_field(&cursor);
        promptPlacement.y = number_field(&cursor);
    }

    read_send_font(wide);
    sendFont = CreateFontIndirect(&sendFontSpec);
    scrollback = read_scrollback();
}

void save_settings() {
    write_position("AppWindow", appPosition);
    write_position("SessionWindow", sessionPosition);
    WritePrivateProfileString("PromptWindow", "placement",
                              format_message("%d,%d", promptPlacement.x, promptPlacement.y),
                              SETTINGS_FILE);
    write_signed_byte("Options", "cmd_prefix", static_cast<BYTE>(cmd_prefix[0]));
    WritePrivateProfileString("Options", "log_file", logFilePath, SETTINGS_FILE);
    write_signed_byte("Options", "echo_sends", echo_sends);
    if (ansi != 1) {  // written only when not the default: a file without it stays as it was
        write_signed_byte("Options", "ansi", ansi);
    }
    if (telnet_enabled != 1) {  // the same for telnet
        write_signed_byte("Options", "telnet", telnet_enabled);
    }
    if (mccp_enabled != 1) {  // and for compression
        write_signed_byte("Options", "mccp", mccp_enabled);
    }
    WritePrivateProfileString("AppWindow", "maximize", format_message("%d", appMaximize),
                              SETTINGS_FILE);
    WritePrivateProfileString("SessionWindow", "maximize", format_message("%d", sessionMaximize),
                              SETTINGS_FILE);
    char face[FACE_NAME_SIZE + 2];
    WritePrivateProfileString(
        "Fonts", "send",
        format_message("%s,%d,%d,%d", face_field(sendFontSpec.lfFaceName, face),
                       sendFontSpec.lfHeight, sendFontSpec.lfWidth,
                       weight_field(sendFontSpec.lfWeight)),
        SETTINGS_FILE);
    // Written only when it is not the default, so that a file without it stays as it was.
    if (scrollback != DEFAULT_SCROLLBACK) {
        WritePrivateProfileString("Options", "scrollback",
                                  format_message("%ld", static_cast<LONG>(scrollback)),
                                  SETTINGS_FILE);
    }
}
