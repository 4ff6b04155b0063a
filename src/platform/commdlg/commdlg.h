// The common file dialogs: the person walks the folders, picks or types a file name, and confirms
// or cancels.
//
// The dialog lists "..", the sub-folders (shown with a trailing "/") and the files that the chosen
// filter admits, each group sorted; names that begin with "." are not listed. Patterns match
// without regard to letter case, as on the original platform, and "*.*" admits every name. The
// person may type a name, a relative or absolute path, or a folder (which is then opened). A typed
// name whose last part has no extension gets lpstrDefExt; when a file of that name exists with the
// extension in other letter case, its own spelling is taken. Checks before the dialog accepts,
// each refusal shown in a message box over the dialog, which then stays open:
//   - the full path must fit lpstrFile (nMaxFile bytes with the terminator); it is never cut;
//   - OFN_FILEMUSTEXIST: the file must exist;
//   - OFN_CREATEPROMPT: a file that does not exist is accepted only when the person agrees that it
//     be made (the dialog itself makes nothing);
//   - OFN_OVERWRITEPROMPT (save): an existing file only when the person agrees to replace it.
// The dialog starts in the folder of the name in lpstrFile (relative names resolve against the
// current directory) and offers its last part; else in lpstrInitialDir, else the current
// directory. OFN_HIDEREADONLY is accepted: the dialog never shows a read-only choice.
#pragma once

#include "platform/types.h"
#include "platform/user/messages.h"

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;

struct OPENFILENAME {
    DWORD lStructSize;    // sizeof(OPENFILENAME)
    HWND hwndOwner;       // disabled while the dialog runs; may be 0
    HINSTANCE hInstance;  // not used
    // Pairs of NUL-terminated texts, a description and its patterns ("*.ZRT", or several joined by
    // ";"), ending with an empty text.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;  // not used
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based pair shown first (0: the first); the chosen one on return
    LPSTR lpstrFile;     // in: the name offered, may be empty; out: the full path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out when not null: the name without its folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;  // the caption; null: "Open" or "Save As"
    DWORD Flags;
    WORD nFileOffset;     // out: where the name starts in lpstrFile
    WORD nFileExtension;  // out: where its extension starts, or the terminator when it has none
    LPCSTR lpstrDefExt;   // without the dot; null or empty: none
    LPARAM lCustData;
};

// TRUE when the person confirmed a file (lpstrFile then holds its full path); FALSE when they
// cancelled, or the record is malformed (lStructSize, no file buffer), or the dialog cannot be
// made.
BOOL GetOpenFileName(OPENFILENAME* request);
BOOL GetSaveFileName(OPENFILENAME* request);
