// Dialogs "ZIRT_PROMPT", "ZIRT_CANCEL", "ZIRT_OPEN", "ZIRT_FIND" and "ZIRT_TRUST", menus "ZIRT" and
// "ZIRT_SESSION", icon "ZIRT". Where a table leaves a control's style open, the style is the one a
// resource script gives that kind of control by default: labels SS_LEFT or SS_CENTER with WS_GROUP,
// edit fields WS_BORDER and WS_TABSTOP, buttons and combo boxes WS_TABSTOP.
#include "resources/program_resources.h"

#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/resources.h"

namespace zirt::resources {
namespace {

constexpr DWORD VISIBLE_CHILD = WS_CHILD | WS_VISIBLE;
constexpr DWORD LABEL = VISIBLE_CHILD | WS_GROUP | SS_LEFT;
constexpr DWORD CENTRED_LABEL = VISIBLE_CHILD | WS_GROUP | SS_CENTER;
constexpr DWORD FIELD = VISIBLE_CHILD | WS_BORDER | WS_TABSTOP;
constexpr DWORD BUTTON = VISIBLE_CHILD | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD DEFAULT_BUTTON = VISIBLE_CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;

// The prompt dialog: the question (310) replaces "Enter:", the answer is typed into 320.
constexpr DialogItemTemplate PROMPT_ITEMS[] = {
    {310, "STATIC", "Enter:", 5, 5, 105, 40, VISIBLE_CHILD | WS_GROUP | SS_LEFT},
    {320, "EDIT", "", 5, 45, 145, 15, VISIBLE_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {IDOK, "BUTTON", "&OK", 115, 5, 35, 15,
     VISIBLE_CHILD | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, "BUTTON", "&Cancel", 115, 25, 35, 15,
     VISIBLE_CHILD | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON},
};

// The connect-cancel dialog: 320 shows the moving mark. Its place on the screen is always set by
// its procedure, so the template's position only follows the prompt dialog's.
constexpr DialogItemTemplate CANCEL_ITEMS[] = {
    {IDC_STATIC, "STATIC", "Attempting to connect", 5, 5, 150, 20, CENTRED_LABEL},
    {320, "STATIC", "", 5, 25, 150, 20, CENTRED_LABEL},
    {IDCANCEL, "BUTTON", "&Cancel", 63, 45, 35, 15, DEFAULT_BUTTON},
};

// The Open dialog: each field with its label 10 units above it, then the buttons.
constexpr DialogItemTemplate OPEN_ITEMS[] = {
    {IDC_STATIC, "STATIC", "Character name:", 5, 5, 80, 10, LABEL},
    {110, "COMBOBOX", "", 5, 15, 100, 120,
     VISIBLE_CHILD | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL},
    {IDC_STATIC, "STATIC", "Password:", 5, 30, 80, 10, LABEL},
    {120, "EDIT", "", 5, 40, 100, 12, FIELD | ES_PASSWORD},
    {IDC_STATIC, "STATIC", "Port address:", 5, 55, 80, 10, LABEL},
    {130, "EDIT", "", 5, 65, 100, 12, FIELD | ES_AUTOHSCROLL},
    {IDC_STATIC, "STATIC", "Port number:", 5, 80, 80, 10, LABEL},
    {140, "EDIT", "", 5, 90, 100, 12, FIELD},
    {IDC_STATIC, "STATIC", "Script file:", 5, 105, 80, 10, LABEL},
    {150, "EDIT", "", 5, 115, 100, 12, FIELD | ES_AUTOHSCROLL},
    {160, "BUTTON", "&TLS", 5, 130, 40, 10,
     VISIBLE_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX},
    {IDOK, "BUTTON", "&OK", 115, 5, 35, 15, DEFAULT_BUTTON},
    {199, "BUTTON", "&New", 115, 25, 35, 15, BUTTON},
    {IDCANCEL, "BUTTON", "&Cancel", 115, 45, 35, 15, BUTTON},
    {180, "BUTTON", "&Browse", 115, 95, 35, 15, BUTTON},
    {190, "BUTTON", "&Save", 115, 115, 35, 15, BUTTON},
};

// The find dialog over a session's output pane: the text (410), Match case (420), and the
// direction, Up (430) or Down (431). Find Next is the default button.
constexpr DialogItemTemplate FIND_ITEMS[] = {
    {IDC_STATIC, "STATIC", "Find &what:", 5, 5, 44, 10, LABEL},
    {410, "EDIT", "", 52, 5, 88, 12, FIELD | ES_AUTOHSCROLL},
    {IDOK, "BUTTON", "&Find Next", 148, 4, 60, 15, DEFAULT_BUTTON},
    {420, "BUTTON", "Match &case", 5, 25, 60, 10,
     VISIBLE_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX},
    {430, "BUTTON", "&Up", 72, 25, 28, 10,
     VISIBLE_CHILD | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {431, "BUTTON", "&Down", 104, 25, 36, 10, VISIBLE_CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {IDCANCEL, "BUTTON", "Cancel", 148, 22, 60, 15, BUTTON | WS_GROUP},
};

// The certificate question: why the certificate is not accepted and its fingerprint (510), then
// "Trust this certificate" (520) and Cancel, the default.
constexpr DialogItemTemplate TRUST_ITEMS[] = {
    {510, "STATIC", "", 5, 5, 200, 96, LABEL},
    {520, "BUTTON", "&Trust this certificate", 5, 104, 100, 15, BUTTON},
    {IDCANCEL, "BUTTON", "Cancel", 150, 104, 55, 15, DEFAULT_BUTTON},
};

constexpr DialogTemplate DIALOGS[] = {
    {"ZIRT_PROMPT", WS_POPUP | WS_VISIBLE | WS_CAPTION, "", 10, 10, 160, 65, PROMPT_ITEMS},
    {"ZIRT_CANCEL", WS_POPUP | WS_VISIBLE | WS_CAPTION, "", 10, 10, 160, 65, CANCEL_ITEMS},
    {"ZIRT_OPEN", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, "", 10, 10, 160, 145, OPEN_ITEMS},
    {"ZIRT_FIND", WS_POPUP | WS_VISIBLE | WS_CAPTION, "Find", 10, 10, 212, 40, FIND_ITEMS},
    {"ZIRT_TRUST", WS_POPUP | WS_VISIBLE | WS_CAPTION, "", 10, 10, 210, 124, TRUST_ITEMS},
};

constexpr MenuItemTemplate SEPARATOR = {MF_SEPARATOR, 0, nullptr};

constexpr MenuItemTemplate HELP_POPUP[] = {
    {MF_STRING, 198, "&About ZIRT(tm)..."},
};

constexpr MenuItemTemplate FRAME_FILE_POPUP[] = {
    {MF_STRING, 101, "&Open..."},     SEPARATOR,
    {MF_STRING, 121, "Open &Log..."}, {MF_STRING, 122, "&Stop Log"},
    {MF_CHECKED, 129, "&Echo Sends"}, SEPARATOR,
    {MF_STRING, 199, "E&xit"},
};

constexpr MenuItemTemplate SESSION_FILE_POPUP[] = {
    {MF_STRING, 101, "&Open..."},
    {MF_STRING, 103, "&Close"},
    {MF_STRING, 104, "&Find...\tCtrl+F"},
    SEPARATOR,
    {MF_STRING, 121, "Open &Log..."},
    {MF_STRING, 122, "&Stop Log"},
    {MF_CHECKED, 129, "&Echo Sends"},
    SEPARATOR,
    {MF_STRING, 199, "E&xit"},
};

constexpr MenuItemTemplate SESSION_WINDOW_POPUP[] = {
    {MF_STRING, 180, "&Cascade\tShift+F5"},
    {MF_STRING, 181, "&Tile\tShift+F4"},
    {MF_STRING, 182, "Arrange &Icons"},
    {MF_STRING, 183, "Close &All"},
};

// "\b" puts Help at the right end of the menu bar.
constexpr MenuItemTemplate FRAME_BAR[] = {
    {MF_POPUP, 0, "&File", FRAME_FILE_POPUP},
    {MF_POPUP, 0, "\b&Help", HELP_POPUP},
};

constexpr MenuItemTemplate SESSION_BAR[] = {
    {MF_POPUP, 0, "&File", SESSION_FILE_POPUP},
    {MF_POPUP, 0, "&Window", SESSION_WINDOW_POPUP},
    {MF_POPUP, 0, "\b&Help", HELP_POPUP},
};

constexpr MenuTemplate MENUS[] = {
    {"ZIRT", FRAME_BAR},
    {"ZIRT_SESSION", SESSION_BAR},
};

constexpr IconResource ICONS[] = {
    {"ZIRT"},
};

}  // namespace

void register_program_resources(HINSTANCE instance) {
    zirt::platform::register_resource_set(instance, {DIALOGS, MENUS, ICONS});
}

}  // namespace zirt::resources
