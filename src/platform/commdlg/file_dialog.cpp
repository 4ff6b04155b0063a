// GetOpenFileName and GetSaveFileName: a dialog laid out in cells, centred on the screen, run
// through the window layer's modal loop (see commdlg.h for what the person can do).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/commdlg/commdlg.h"
#include "platform/commdlg/file_listing.h"
#include "platform/display/backend.h"
#include "platform/kernel/instances.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"

namespace zirt::platform::commdlg {
namespace {

using zirt::platform::user::create_dialog;
using zirt::platform::user::ModalScope;
using zirt::platform::user::run_modal_loop;
using zirt::platform::user::top_level_window;

// These ids tie ITEMS to the messages sent to the controls and to the cases in file_dialog_proc,
// so they must differ from one another and from IDOK and IDCANCEL.
constexpr int NAME_FIELD = 1152;
constexpr int FOLDER_TEXT = 1088;
constexpr int FILE_LIST = 1120;
constexpr int TYPE_LIST = 1136;

// The layout fills this area: the file list starts at row 5 and is 10 high, ending at row 15, and
// the buttons start at column 40 and are 12 wide, ending at 52. The folder text, 11 plus 26, ends
// at column 37 like the list below it.
constexpr int CLIENT_COLUMNS = 54;
constexpr int CLIENT_ROWS = 15;
constexpr int FOLDER_COLUMNS = 26;

// Dialog units are a quarter of a character's width and an eighth of its height, so columns(12) is
// 48 units and rows(10) is 80.
constexpr short columns(int cells) {
    return static_cast<short>(cells * 4);
}
constexpr short rows(int cells) {
    return static_cast<short>(cells * 8);
}

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

// In tab order; each label comes before the control its letter reaches.
constexpr DialogItemTemplate ITEMS[] = {
    {IDC_STATIC, "STATIC", "File &name:", columns(1), rows(0), columns(20), rows(1), CHILD},
    {NAME_FIELD, "EDIT", "", columns(1), rows(1), columns(36), rows(1),
     CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {IDC_STATIC, "STATIC", "&Files in:", columns(1), rows(4), columns(10), rows(1), CHILD},
    {FOLDER_TEXT, "STATIC", "", columns(11), rows(4), columns(FOLDER_COLUMNS), rows(1),
     CHILD | SS_NOPREFIX},
    {FILE_LIST, "LISTBOX", "", columns(1), rows(5), columns(36), rows(10),
     CHILD | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY},
    {IDC_STATIC, "STATIC", "List files of &type:", columns(1), rows(2), columns(24), rows(1),
     CHILD},
    {TYPE_LIST, "COMBOBOX", "", columns(1), rows(3), columns(36), rows(8),
     CHILD | WS_TABSTOP | CBS_DROPDOWNLIST},
    {IDOK, "BUTTON", "OK", columns(40), rows(1), columns(12), rows(1),
     CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {IDCANCEL, "BUTTON", "Cancel", columns(40), rows(3), columns(12), rows(1), CHILD | WS_TABSTOP},
};

// One row of the file list; the name is kept without the "/" that is shown after a folder.
struct Entry {
    std::string name;
    bool folder;
};

// The state of one running dialog. It lives on run_file_dialog's stack and the window keeps only a
// pointer to it; the request belongs to the caller. `filter` is a 0-based index into `filters`,
// and `entries` matches the list box row for row.
struct FileDialog {
    OPENFILENAME* request;
    bool save;
    std::string title;
    std::vector<FileFilter> filters;
    int filter = 0;
    std::string folder;
    std::string offered;  // the name first put into the name field
    std::vector<Entry> entries;
};

// Null until on_init has stored the pointer, which file_dialog_proc checks for.
FileDialog* dialog_of(HWND dialog) {
    return reinterpret_cast<FileDialog*>(GetWindowLong(dialog, DWL_USER));
}

// The end of a long path, behind "…", at a character boundary.
std::string shown_folder(const std::string& folder) {
    if (folder.size() <= static_cast<size_t>(FOLDER_COLUMNS)) {
        return folder;
    }
    // One column is kept for the "…". A 30-byte ASCII path starts at byte 5, so its last 25
    // characters follow the mark and fill all 26 columns.
    size_t from = folder.size() - (FOLDER_COLUMNS - 1);
    // Bytes of the form 10xxxxxx continue a UTF-8 character; skipping them keeps the cut from
    // landing inside one.
    while (from < folder.size() && (static_cast<unsigned char>(folder[from]) & 0xC0) == 0x80) {
        ++from;
    }
    return "…" + folder.substr(from);
}

// Rebuilds `entries` and the list box together, in the same order. The list box has no sort style,
// so a row number can serve directly as an index into `entries`; adding one would break
// selected_entry.
void fill_list(HWND dialog, FileDialog& state) {
    FolderListing listing =
        list_folder(state.folder, state.filters[static_cast<size_t>(state.filter)].patterns);
    state.entries.clear();
    for (const std::string& name : listing.folders) {
        state.entries.push_back({name, true});
    }
    for (const std::string& name : listing.files) {
        state.entries.push_back({name, false});
    }
    SendDlgItemMessage(dialog, FILE_LIST, LB_RESETCONTENT, 0, 0);
    for (const Entry& entry : state.entries) {
        std::string shown = entry.folder && entry.name != ".." ? entry.name + "/" : entry.name;
        SendDlgItemMessage(dialog, FILE_LIST, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(shown.c_str()));
    }
    SetDlgItemText(dialog, FOLDER_TEXT, shown_folder(state.folder).c_str());
}

// Any Entry pointer obtained earlier is dead after this call, because fill_list clears the vector;
// callers do nothing more with theirs.
void enter_folder(HWND dialog, FileDialog& state, const std::string& folder) {
    state.folder = folder;
    fill_list(dialog, state);
}

const Entry* selected_entry(HWND dialog, const FileDialog& state) {
    // With no row selected the index is negative, which gives null. The pointer returned is good
    // only until the next fill_list.
    auto index = static_cast<int>(SendDlgItemMessage(dialog, FILE_LIST, LB_GETCURSEL, 0, 0));
    return index >= 0 && index < static_cast<int>(state.entries.size())
               ? &state.entries[static_cast<size_t>(index)]
               : nullptr;
}

std::string typed_name(HWND dialog) {
    int length = static_cast<int>(SendDlgItemMessage(dialog, NAME_FIELD, WM_GETTEXTLENGTH, 0, 0));
    // One byte more than the text for the terminator that GetDlgItemText writes, cut off again
    // below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetDlgItemText(dialog, NAME_FIELD, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    // Only outer spaces are dropped: "  my hero.zrt " becomes "my hero.zrt", and a field of spaces
    // alone counts as empty.
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool ask(HWND dialog, const FileDialog& state, const std::string& text, UINT style) {
    return MessageBox(dialog, text.c_str(), state.title.c_str(), style) == IDYES;
}

void refuse(HWND dialog, const FileDialog& state, const std::string& text) {
    MessageBox(dialog, text.c_str(), state.title.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The checks of commdlg.h in their order; each refusal leaves the dialog open.
bool acceptable(HWND dialog, const FileDialog& state, const std::string& path) {
    // Counts the terminator: with nMaxFile 128 a path of 127 bytes passes and one of 128 is
    // refused. store_result copies without a check of its own and depends on this one.
    if (path.size() + 1 > state.request->nMaxFile) {
        refuse(dialog, state,
               path + "\nThis path is too long: at most " +
                   std::to_string(state.request->nMaxFile - 1) + " characters fit.");
        return false;
    }
    bool exists = is_file(path);
    DWORD flags = state.request->Flags;
    if ((flags & OFN_FILEMUSTEXIST) && !exists) {
        refuse(dialog, state, path + "\nThis file does not exist.");
        return false;
    }
    // The answer is the result: nothing further applies to a file that does not exist yet.
    if ((flags & OFN_CREATEPROMPT) && !exists) {
        return ask(dialog, state, path + "\nThis file does not exist. Make it?",
                   MB_YESNO | MB_ICONQUESTION);
    }
    if (state.save && (flags & OFN_OVERWRITEPROMPT) && exists) {
        return ask(dialog, state, path + "\nThis file exists already. Replace it?",
                   MB_YESNO | MB_ICONEXCLAMATION);
    }
    return true;
}

// Call only with a path that acceptable has passed. For "/home/a/hero.zrt" the name offset is 8
// and the extension offset 13.
void store_result(FileDialog& state, const std::string& path) {
    OPENFILENAME& request = *state.request;
    std::memcpy(request.lpstrFile, path.c_str(), path.size() + 1);
    // Without a slash, rfind gives npos, and adding 1 wraps it to 0, the start of the path.
    size_t nameAt = path.rfind('/') + 1;
    size_t dot = path.rfind('.');
    request.nFileOffset = static_cast<WORD>(nameAt);
    // The dot must come after the name's first character, so neither a dot in a folder's name nor
    // the leading dot of ".zrt" starts an extension; the offset is then that of the terminator.
    request.nFileExtension =
        static_cast<WORD>(dot != std::string::npos && dot > nameAt ? dot + 1 : path.size());
    request.nFilterIndex = static_cast<DWORD>(state.filter + 1);
    std::string name = path.substr(nameAt);
    // A name that does not fit with its terminator is left out, not cut, and the caller's buffer
    // stays as it was.
    if (request.lpstrFileTitle != nullptr && name.size() < request.nMaxFileTitle) {
        std::memcpy(request.lpstrFileTitle, name.c_str(), name.size() + 1);
    }
}

// OK, Enter, or a double click on a file: a folder chosen in the list or typed is opened; a file
// is checked and, when acceptable, ends the dialog.
void confirm(HWND dialog, FileDialog& state) {
    const Entry* entry = selected_entry(dialog, state);
    // A selected folder counts only while the list has the focus. Selecting a folder does not
    // change the name field, so from any other control the typed name decides.
    if (entry != nullptr && entry->folder && GetFocus() == GetDlgItem(dialog, FILE_LIST)) {
        enter_folder(dialog, state, resolve_path(state.folder, entry->name));
        return;
    }
    std::string typed = typed_name(dialog);
    if (typed.empty()) {
        return;
    }
    std::string path = resolve_path(state.folder, typed);
    // Tested before the default extension is added, so that typing "scripts" opens a folder of
    // that name and does not turn into a file name.
    if (is_folder(path)) {
        SetDlgItemText(dialog, NAME_FIELD, "");
        enter_folder(dialog, state, path);
        return;
    }
    const char* extension = state.request->lpstrDefExt;
    path = with_default_extension(path, extension != nullptr ? extension : "");
    // The result is stored before the dialog ends, since the caller reads its buffer as soon as
    // the modal loop returns IDOK.
    if (acceptable(dialog, state, path)) {
        store_result(state, path);
        EndDialog(dialog, IDOK);
    }
}

void on_list(HWND dialog, FileDialog& state, WORD code) {
    const Entry* entry = selected_entry(dialog, state);
    if (entry == nullptr) {
        return;
    }
    // A single click copies a file's name into the field but leaves the field alone for a folder,
    // so a typed name survives a walk through the folders.
    if (code == LBN_SELCHANGE && !entry->folder) {
        SetDlgItemText(dialog, NAME_FIELD, entry->name.c_str());
    } else if (code == LBN_DBLCLK && entry->folder) {
        enter_folder(dialog, state, resolve_path(state.folder, entry->name));
    } else if (code == LBN_DBLCLK) {
        // confirm takes the name from the field, where the selection change has put it, so a
        // double click goes through the same checks as OK.
        confirm(dialog, state);
    }
}

void on_init(HWND dialog, FileDialog& state) {
    // Stored first, because later messages find the state only through the window.
    SetWindowLong(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(&state));
    SetWindowText(dialog, state.title.c_str());
    for (const FileFilter& filter : state.filters) {
        SendDlgItemMessage(dialog, TYPE_LIST, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(filter.description.c_str()));
    }
    SendDlgItemMessage(dialog, TYPE_LIST, CB_SETCURSEL, static_cast<WPARAM>(state.filter), 0);
    SetDlgItemText(dialog, NAME_FIELD, state.offered.c_str());
    fill_list(dialog, state);
}

BOOL file_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        on_init(dialog, *reinterpret_cast<FileDialog*>(lParam));
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG find no state and are left to the default
    // handling.
    FileDialog* state = dialog_of(dialog);
    if (message != WM_COMMAND || state == nullptr) {
        return FALSE;
    }
    // wParam is the control's id alone; the notification code is in the high word of lParam.
    switch (wParam) {
        case IDOK:
            confirm(dialog, *state);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case FILE_LIST:
            on_list(dialog, *state, HIWORD(lParam));
            return TRUE;
        case TYPE_LIST:
            if (HIWORD(lParam) == CBN_SELCHANGE) {
                // Without a selection the combo box answers with a negative value, which becomes
                // the first filter so that the index stays usable.
                state->filter = std::max(
                    0, static_cast<int>(SendDlgItemMessage(dialog, TYPE_LIST, CB_GETCURSEL, 0, 0)));
                fill_list(dialog, *state);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Where the dialog starts: the folder of the name offered (when it exists), else the initial
// folder, else the current directory.
void choose_start(FileDialog& state) {
    // With an error code, current_path returns an empty path on failure and does not throw.
    std::error_code error;
    std::string current = std::filesystem::current_path(error).string();
    const OPENFILENAME& request = *state.request;
    std::string initial = request.lpstrInitialDir != nullptr && *request.lpstrInitialDir != '\0'
                              ? resolve_path(current, request.lpstrInitialDir)
                              : current;
    state.folder = is_folder(initial) ? initial : current;
    if (request.lpstrFile[0] == '\0') {
        return;
    }
    // Resolved against the folder just chosen. From "/home/a", the name "logs/a.log" offers
    // "a.log" and starts in "/home/a/logs" if that folder exists; otherwise the start folder stays
    // as it is.
    std::string offered = resolve_path(state.folder, request.lpstrFile);
    // When the caller's name is itself a folder, the dialog opens there with an empty name field.
    if (is_folder(offered)) {
        state.folder = offered;
    } else {
        state.offered = name_part(offered);
        if (is_folder(parent_folder(offered))) {
            state.folder = parent_folder(offered);
        }
    }
}

DialogTemplate centred_template() {
    display::CellSize screen = display::backend().screen_size();
    // The 2 allows for a frame cell on each side, and the 1 steps past the near one. A screen of
    // 80 by 25 gives column 13 and row 5; on one too small for the dialog both stay at 1.
    int column = std::max((screen.columns - CLIENT_COLUMNS - 2) / 2, 0) + 1;
    int row = std::max((screen.rows - CLIENT_ROWS - 2) / 2, 0) + 1;
    return {nullptr,
            WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_ABSALIGN,
            "",
            columns(column),
            rows(row),
            columns(CLIENT_COLUMNS),
            rows(CLIENT_ROWS),
            ITEMS};
}

// `save` changes only the default caption and whether an existing file may need the overwrite
// question; everything else is common to both dialogs.
BOOL run_file_dialog(OPENFILENAME* request, bool save) {
    if (request == nullptr || request->lStructSize != sizeof(OPENFILENAME) ||
        request->lpstrFile == nullptr || request->nMaxFile == 0) {
        return FALSE;
    }
    FileDialog state{request, save, {}, {}, 0, {}, {}, {}};
    state.title = request->lpstrTitle != nullptr ? request->lpstrTitle : save ? "Save As" : "Open";
    state.filters = parse_filter(request->lpstrFilter);
    // The request counts from 1, so 0 becomes -1 here and, like an index past the end, selects the
    // first filter.
    int wanted = static_cast<int>(request->nFilterIndex) - 1;
    state.filter = wanted >= 0 && wanted < static_cast<int>(state.filters.size()) ? wanted : 0;
    choose_start(state);
    HWND owner = top_level_window(request->hwndOwner);
    ModalScope scope(owner, false);
    // The window gets the address of `state`, which is sound because the modal loop below ends
    // before this function returns.
    HWND dialog = create_dialog(centred_template(), zirt::platform::program_instance(), owner,
                                file_dialog_proc, reinterpret_cast<LPARAM>(&state), true);
    if (dialog == 0) {
        return FALSE;
    }
    int result = run_modal_loop(dialog, IDCANCEL);
    scope.close(dialog);
    // Only the IDOK given by confirm counts as a choice; on any other result lpstrFile still holds
    // the name the caller put there.
    return result == IDOK ? TRUE : FALSE;
}

}  // namespace
}  // namespace zirt::platform::commdlg

BOOL GetOpenFileName(OPENFILENAME* request) {
    return zirt::platform::commdlg::run_file_dialog(request, false);
}

BOOL GetSaveFileName(OPENFILENAME* request) {
    return zirt::platform::commdlg::run_file_dialog(request, true);
}
