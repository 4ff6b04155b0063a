// Painting through device contexts: solid brushes, fonts and FillRect.
//
// The terminal shows every window in its own font, so a font handle is a real, deletable object
// that WM_SETFONT keeps and WM_GETFONT gives back, but it changes nothing on the screen. What a
// program paints with FillRect is kept with the window and drawn in the brush's colour (the nearest
// of the terminal's sixteen) at every redraw until another fill covers it or the window's size
// changes. It shows over the window's children unless the window has WS_CLIPCHILDREN, as on the
// original platform. A rectangle that rounds to no cell on an axis takes the cell holding its
// centre on that axis.
#pragma once

#include "platform/types.h"
#include "platform/user/windows.h"

using HDC = HANDLE;
using HFONT = HANDLE;
using HGDIOBJ = HANDLE;
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}

inline constexpr int SYSTEM_FONT = 13;

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    int lfHeight;
    int lfWidth;
    int lfEscapement;
    int lfOrientation;
    int lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

// A device context for the window's client area, 0 for a window that does not exist. Each must be
// given back with ReleaseDC; a context whose window has gone paints nothing.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);  // 1 when released
// The rectangle in client coordinates; right and bottom are outside it. Nonzero on success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* font);
// Brushes and fonts. Stock objects are never deleted; deleting one answers TRUE and does nothing.
BOOL DeleteObject(HGDIOBJ object);
// SYSTEM_FONT only; 0 for any other index.
HGDIOBJ GetStockObject(int index);

namespace zirt::platform {

// Test seams: the colour a brush paints with (0 for no brush), the face a font was made with.
COLORREF brush_color(HBRUSH brush);
const char* font_face(HFONT font);
// Number of brushes and fonts made and not yet deleted, stock objects not counted.
unsigned live_gdi_objects();

}  // namespace zirt::platform
