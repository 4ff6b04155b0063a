// The EDIT, STATIC, BUTTON, COMBOBOX and LISTBOX control classes, registered by the layer itself.
//
// A COMBOBOX (CBS_DROPDOWN) is a single-line edit field with a list that drops below it: Alt+Down,
// Alt+Up and F4 open and close it, as does a click on the arrow at the field's right end; opened,
// it selects the entry the field names. Up and Down choose the previous or next entry whether it
// is open or not; Enter or Escape close it, and a click on an entry chooses that one. Choosing an
// entry puts it into the field, selected, and sends CBN_SELCHANGE; typing sends CBN_EDITCHANGE. The
// height given at creation is that of the field and the dropped list together (the list lies over
// the windows below the field, inside the parent); the window itself is one row high.
// CBS_DROPDOWNLIST makes the field read-only.
//
// A LISTBOX shows one entry per row; arrows, Home, End, Page Up and Page Down and a click select,
// and with LBS_NOTIFY it sends LBN_SELCHANGE when the person changes the selection and LBN_DBLCLK
// on a double click.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

// EDIT styles.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;

// EDIT messages.
inline constexpr UINT EM_GETSEL = WM_USER + 0;
inline constexpr UINT EM_SETSEL = WM_USER + 1;
inline constexpr UINT EM_GETRECT = WM_USER + 2;
inline constexpr UINT EM_SCROLL = WM_USER + 5;
inline constexpr UINT EM_LINESCROLL = WM_USER + 6;
inline constexpr UINT EM_GETMODIFY = WM_USER + 8;
inline constexpr UINT EM_SETMODIFY = WM_USER + 9;
inline constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
inline constexpr UINT EM_LINEINDEX = WM_USER + 11;
inline constexpr UINT EM_LINELENGTH = WM_USER + 17;
inline constexpr UINT EM_REPLACESEL = WM_USER + 18;
inline constexpr UINT EM_GETLINE = WM_USER + 20;
inline constexpr UINT EM_LIMITTEXT = WM_USER + 21;
inline constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;
inline constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
inline constexpr UINT EM_SETREADONLY = WM_USER + 31;

// Extensions of our own, for texts past 64 KB, which the messages above cannot address: they
// carry positions, lines and limits as 32-bit values in lParam. A negative position or line means
// what 0xFFFF (-1) means to the message it extends.
struct EditRange {
    LONG start;
    LONG end;
};
// lParam: EditRange* that receives the selection; returns 0.
inline constexpr UINT EM_EXGETSEL = WM_USER + 0x200;
// wParam as EM_SETSEL's (1 leaves the view where it is); lParam: const EditRange*.
inline constexpr UINT EM_EXSETSEL = WM_USER + 0x201;
// lParam: a position; returns its line, as EM_LINEFROMCHAR.
inline constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 0x202;
// lParam: a line; returns the position of its first byte, as EM_LINEINDEX.
inline constexpr UINT EM_EXLINEINDEX = WM_USER + 0x203;
// lParam: the most bytes the control holds, up to EDIT_LARGEST_LIMIT (0: that much).
inline constexpr UINT EM_EXLIMITTEXT = WM_USER + 0x204;
// lParam: EditTextRange*; copies the bytes from start to end (cut to the text) into the buffer,
// which has room for them and a terminator; returns their count.
struct EditTextRange {
    LONG start;
    LONG end;
    LPSTR buffer;
};
inline constexpr UINT EM_EXGETTEXTRANGE = WM_USER + 0x205;
// wParam: EDIT_FIND_DOWN and EDIT_FIND_MATCHCASE; lParam: EditFindText*. Returns where the first
// occurrence of the text at or after `from` begins (down), or the last one that begins before
// `from` (up); -1 when there is none or the text is empty. Without EDIT_FIND_MATCHCASE the letters
// A to Z match a to z.
struct EditFindText {
    LONG from;
    LPCSTR text;
};
inline constexpr WPARAM EDIT_FIND_DOWN = 0x0001;
inline constexpr WPARAM EDIT_FIND_MATCHCASE = 0x0004;
inline constexpr UINT EM_EXFINDTEXT = WM_USER + 0x206;

// Styled text, an extension of our own (the output pane shows the colours a host sends): the
// control keeps a style for each run of its text. Removed text takes its runs with it, inserted
// text has the control's own style, and the text around an edit keeps its styles; WM_SETTEXT
// leaves the whole text in the control's own style. A selection shows as it always does, and what
// is copied is the text alone.
//
// A style is a WORD: the foreground in bits 0-4 and the background in bits 5-9, each 0 for the
// control's own colour or 1 + one of the screen's 16 colours (TEXT_BLACK .. TEXT_BRIGHT_WHITE, a
// terminal's order of them), and the attributes TS_BOLD, TS_UNDERLINE and TS_REVERSE. 0 is the
// control's own style.
inline constexpr WORD TEXT_BLACK = 0;
inline constexpr WORD TEXT_RED = 1;
inline constexpr WORD TEXT_GREEN = 2;
inline constexpr WORD TEXT_YELLOW = 3;
inline constexpr WORD TEXT_BLUE = 4;
inline constexpr WORD TEXT_MAGENTA = 5;
inline constexpr WORD TEXT_CYAN = 6;
inline constexpr WORD TEXT_WHITE = 7;
inline constexpr WORD TEXT_GRAY = 8;  // bright black
inline constexpr WORD TEXT_BRIGHT_WHITE = 15;
inline constexpr WORD TS_DEFAULT = 0;
inline constexpr WORD TS_FOREGROUND = 0x001F;
inline constexpr WORD TS_BACKGROUND = 0x03E0;
inline constexpr WORD TS_BOLD = 0x0400;
inline constexpr WORD TS_UNDERLINE = 0x0800;
inline constexpr WORD TS_REVERSE = 0x1000;
constexpr WORD text_foreground(WORD colour) {
    return static_cast<WORD>(colour + 1);
}
constexpr WORD text_background(WORD colour) {
    return static_cast<WORD>((colour + 1) << 5);
}

// From `offset` bytes after the start of the range on, up to the next run, the text has `style`.
struct EditStyleRun {
    WORD offset;
    WORD style;
};
struct EditStyleRuns {
    LONG start;                // the range, cut to the text
    LONG end;                  //
    const EditStyleRun* runs;  // by rising offset; the range before the first has style 0
    WORD count;
};
// lParam: const EditStyleRuns*; the range takes the styles of the runs. Returns 0.
inline constexpr UINT EM_SETSTYLERUNS = WM_USER + 0x210;
// lParam: a position; returns the style of the byte there (0 past the end).
inline constexpr UINT EM_GETSTYLE = WM_USER + 0x211;

// EDIT notifications (high word of WM_COMMAND's lParam).
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_MAXTEXT = 0x0501;

// The text limit of an EDIT without a memory block of its own.
inline constexpr DWORD EDIT_DEFAULT_LIMIT = 30000;
// The most EM_EXLIMITTEXT lets an EDIT hold.
inline constexpr DWORD EDIT_LARGEST_LIMIT = 32u * 1024 * 1024;

// STATIC styles.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_NOPREFIX = 0x0080;

// BUTTON styles, messages and notifications. A check box shows "[x]" or "[ ]" before its text, a
// radio button "(*)" or "( )"; the automatic kinds change their own check when clicked (a radio
// button clears the others of its group: the automatic radio buttons from the nearest sibling with
// WS_GROUP at or before it to the next one with WS_GROUP) before they send BN_CLICKED.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;
inline constexpr UINT BM_GETSTATE = WM_USER + 2;
inline constexpr UINT BM_SETSTATE = WM_USER + 3;
inline constexpr UINT BM_SETSTYLE = WM_USER + 4;
inline constexpr WORD BN_CLICKED = 0;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// COMBOBOX styles, messages and notifications.
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
inline constexpr UINT CB_GETEDITSEL = WM_USER + 0;
inline constexpr UINT CB_LIMITTEXT = WM_USER + 1;
inline constexpr UINT CB_SETEDITSEL = WM_USER + 2;
inline constexpr UINT CB_ADDSTRING = WM_USER + 3;
inline constexpr UINT CB_GETCOUNT = WM_USER + 6;
inline constexpr UINT CB_GETCURSEL = WM_USER + 7;
inline constexpr UINT CB_GETLBTEXT = WM_USER + 8;
inline constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
inline constexpr UINT CB_RESETCONTENT = WM_USER + 11;
inline constexpr UINT CB_SETCURSEL = WM_USER + 14;
inline constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
inline constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
inline constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_EDITCHANGE = 5;

// LISTBOX styles, messages and notifications.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr UINT LB_ADDSTRING = WM_USER + 1;
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
