#include "connection/open_dialog.h"

#include <cstring>

#include "connection/log_files.h"
#include "script/variables.h"
#include "shell/frame_window.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/settings.h"
#include "shell/warnings.h"

namespace {

constexpr int CHARACTER_ID = 110;
constexpr int PASSWORD_ID = 120;
constexpr int ADDRESS_ID = 130;
constexpr int PORT_ID = 140;
constexpr int SCRIPT_ID = 150;
constexpr int TLS_ID = 160;
constexpr WPARAM BROWSE_ID = 180;
constexpr WPARAM SAVE_ID = 190;
constexpr WPARAM NEW_ID = 199;

constexpr LPCSTR SETTINGS_FILE = "ZIRT.INI";
constexpr LPCSTR CHARACTERS = "Characters";
constexpr LPARAM WHOLE_TEXT = MAKELPARAM(0, static_cast<WORD>(-1));

void copy_request(char* request, const char* text) {
    lstrcpyn(request, text, REQUEST_STRING_SIZE);
}

void read_field(HWND dialog, int id, char* request) {
    GetDlgItemText(dialog, id, request, REQUEST_STRING_SIZE);
}

// Selects the field's text, gives it the focus and says what is wrong; always false.
bool refuse(HWND dialog, int id, LPCSTR message) {
    HWND field = GetDlgItem(dialog, id);
    SendMessage(field, id == CHARACTER_ID ? CB_SETEDITSEL : EM_SETSEL, 0, WHOLE_TEXT);
    SetFocus(field);
    show_warning("Select Port", message);
    return false;
}

// A dotted address as it stands, else the first address the name resolves to.
bool resolve_address() {
    resolvedAddress = inet_addr(requestAddress);
    if (resolvedAddress != INADDR_NONE) {
        return true;
    }
    hostent* host = gethostbyname(requestAddress);
    if (host == nullptr || host->h_addr_list[0] == nullptr) {
        return false;
    }
    std::memcpy(&resolvedAddress, host->h_addr_list[0], sizeof resolvedAddress);
    return true;
}

// The fields into the request, in the order that decides which failure is reported first.
bool validate(HWND dialog) {
    read_field(dialog, CHARACTER_ID, requestCharacter);
    if (requestCharacter[0] == '\0' && !autoOpen) {
        return refuse(dialog, CHARACTER_ID, "Missing Character Name");
    }
    read_field(dialog, ADDRESS_ID, requestAddress);
    if (requestAddress[0] == '\0') {
        return refuse(dialog, ADDRESS_ID, "Missing Port Address");
    }
    if (!resolve_address()) {
        return refuse(dialog, ADDRESS_ID, "Unresolvable Port Address");
    }
    read_field(dialog, PORT_ID, requestPort);
    if (requestPort[0] == '\0') {
        return refuse(dialog, PORT_ID, "Missing Port Number");
    }
    requestPortNumber = static_cast<WORD>(parse_number(requestPort));
    if (requestPortNumber == 0) {
        return refuse(dialog, PORT_ID, "Invalid Port Number");
    }
    read_field(dialog, SCRIPT_ID, requestScript);
    OFSTRUCT record{};
    if (requestScript[0] != '\0' && OpenFile(requestScript, &record, OF_EXIST) == HFILE_ERROR) {
        return refuse(dialog, SCRIPT_ID, "Script File not found");
    }
    read_field(dialog, PASSWORD_ID, requestPassword);
    requestTls = IsDlgButtonChecked(dialog, TLS_ID) == 1 ? 1 : 0;
    return true;
}

// A field of a saved entry as it is read back: a text that holds a comma, or that begins with a
// quote, is put in quotes (one it does not hold), since it would otherwise be cut or misread.
void put_field(char* entry, const char* text) {
    bool plain = std::strchr(text, ',') == nullptr && text[0] != '"' && text[0] != '\'';
    const char* quote = std::strchr(text, '"') == nullptr ? "\"" : "'";
    if (plain || std::strchr(text, quote[0]) != nullptr) {
        std::strcat(entry, text);
    } else {
        std::strcat(entry, quote);
        std::strcat(entry, text);
        std::strcat(entry, quote);
    }
}

// The entry: an empty password, the resolved address, the port and the script as typed; a TLS
// character adds ",1" and keeps the address as typed, since its certificate names the host, not
// the address it resolved to.
void save_character() {
    if (requestCharacter[0] == '\0') {  // only with autoOpen: named after the host as typed
        copy_request(requestCharacter, format_message("%s:%s", requestAddress, requestPort));
        return;
    }
    const auto* bytes = reinterpret_cast<const BYTE*>(&resolvedAddress);
    char entry[4 * REQUEST_STRING_SIZE + 16] = {};
    if (requestTls) {
        std::strcpy(entry, ",");
        put_field(entry, requestAddress);
        std::strcat(entry, ",");
    } else {
        std::strcpy(entry, format_message(",%d.%d.%d.%d,", bytes[0], bytes[1], bytes[2], bytes[3]));
    }
    put_field(entry, requestPort);
    std::strcat(entry, ",");
    put_field(entry, requestScript);
    if (requestTls) {
        std::strcat(entry, ",1");
    }
    WritePrivateProfileString(CHARACTERS, requestCharacter, entry, SETTINGS_FILE);
}

// OK, New and Save: a failed check leaves the dialog open at the field to mend.
void confirm(HWND dialog, WPARAM id) {
    if (!validate(dialog)) {
        return;
    }
    save_character();
    if (id == SAVE_ID) {
        return;
    }
    if (id == NEW_ID) {
        newCharacter = 1;
    }
    EndDialog(dialog, 1);
}

void fill_from_request(HWND dialog) {
    SetDlgItemText(dialog, ADDRESS_ID, requestAddress);
    SetDlgItemText(dialog, PORT_ID, requestPort);
    SetDlgItemText(dialog, SCRIPT_ID, requestScript);
    SetDlgItemText(dialog, CHARACTER_ID, requestCharacter);
    SetDlgItemText(dialog, PASSWORD_ID, requestPassword);
    CheckDlgButton(dialog, TLS_ID, requestTls ? 1 : 0);
}

// Every saved character into the list, in the file's order; the first is shown.
void fill_character_list(HWND dialog) {
    if (GetPrivateProfileString(CHARACTERS, nullptr, "", workBuffer,
                                static_cast<int>(WORK_BUFFER_SIZE), SETTINGS_FILE) == 0) {
        return;
    }
    HWND combo = GetDlgItem(dialog, CHARACTER_ID);
    for (const char* key = workBuffer; *key != '\0'; key += std::strlen(key) + 1) {
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key));
    }
    copy_request(requestCharacter, workBuffer);
    SetWindowText(combo, requestCharacter);
    show_character(dialog);
    newCharacter = 0;
}

// A name of the list, as long as the profile made it, is cut to the request's size.
void choose_listed(HWND dialog) {
    HWND combo = GetDlgItem(dialog, CHARACTER_ID);
    LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) {
        return;
    }
    auto entry = static_cast<WPARAM>(index);
    LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, entry, 0);
    if (length < 0 || length >= static_cast<LRESULT>(WORK_BUFFER_SIZE)) {
        return;
    }
    SendMessage(combo, CB_GETLBTEXT, entry, reinterpret_cast<LPARAM>(workBuffer));
    copy_request(requestCharacter, workBuffer);
    show_character(dialog);
    // Moving the focus out of the field and back would close a dropped list the person is in.
    HWND focus = GetFocus();
    if (focus != combo && !IsChild(combo, focus)) {
        SetFocus(combo);
    }
}

void browse(HWND dialog) {
    read_field(dialog, SCRIPT_ID, requestScript);
    HFILE file = choose_file(CHOOSE_SCRIPT_FILE);
    if (file != 0) {
        _lclose(file);
        SetDlgItemText(dialog, SCRIPT_ID, requestScript);
    }
}

BOOL on_init(HWND dialog) {
    if (autoOpen) {
        fill_from_request(dialog);
    } else {
        fill_character_list(dialog);
    }
    PostMessage(GetDlgItem(dialog, CHARACTER_ID), WM_SETFOCUS, 0, 0);
    return TRUE;
}

BOOL on_command(HWND dialog, WPARAM id, LPARAM lParam) {
    switch (id) {
        case CHARACTER_ID:
            if (HIWORD(lParam) == CBN_SELCHANGE) {
                choose_listed(dialog);
            }
            return TRUE;
        case BROWSE_ID:
            browse(dialog);
            return TRUE;
        case IDOK:
        case NEW_ID:
        case SAVE_ID:
            confirm(dialog, id);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

int open_dialog() {
    DLGPROC procedure = MakeProcInstance(&open_dialog_proc, hInstance);
    if (procedure == nullptr) {
        return 0;
    }
    int result = DialogBoxParam(hInstance, "ZIRT_OPEN", hwndFrame, procedure, 0);
    FreeProcInstance(procedure);
    bool confirmed = result == 1;  // -1: the dialog could not be made, taken as cancelled
    if (confirmed) {
        EnumChildWindows(hwndMDIClient, &activate_session_by_title,
                         reinterpret_cast<LPARAM>(requestCharacter));
        if (requestCharacter[0] != '\0') {
            create_session_window();
        } else {
            MessageBeep(static_cast<UINT>(-1));
        }
    }
    autoOpen = 0;
    return confirmed ? 1 : 0;
}

BOOL open_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return on_init(dialog);
        case WM_COMMAND:
            return on_command(dialog, wParam, lParam);
        default:
            return FALSE;
    }
}

void show_character(HWND dialog) {
    GetPrivateProfileString(CHARACTERS, requestCharacter, "", workBuffer,
                            static_cast<int>(WORK_BUFFER_SIZE), SETTINGS_FILE);
    if (workBuffer[0] != '\0') {
        char* requests[] = {requestPassword, requestAddress, requestPort, requestScript};
        const int ids[] = {PASSWORD_ID, ADDRESS_ID, PORT_ID, SCRIPT_ID};
        LPCSTR rest = workBuffer;
        for (int i = 0; i < 4; ++i) {
            rest = next_field(rest, requests[i], REQUEST_STRING_SIZE);
            SetDlgItemText(dialog, ids[i], requests[i]);
        }
        // An entry of an older version has no fifth field: no TLS.
        char tls[4] = {};
        next_field(rest, tls, sizeof tls);
        requestTls = lstrcmp(tls, "1") == 0 ? 1 : 0;
        CheckDlgButton(dialog, TLS_ID, requestTls);
    }
    SendDlgItemMessage(dialog, CHARACTER_ID, CB_SETEDITSEL, 0, WHOLE_TEXT);
}
