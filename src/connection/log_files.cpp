/*
 * Turns a menu or button choice into an open file handle, or into 0 when there is none to use.
 * choose_file picks the description, extension, flags and program-wide path buffer for one kind of
 * file, builds the filter and caption from them, runs the dialog, and passes the chosen path to
 * the opener for that kind. The openers turn HFILE_ERROR into 0, so callers have a single value to
 * test. The path buffer is both the dialog's starting name and its result, which is why a later
 * dialog starts from the last choice.
 */
#include "connection/log_files.h"

#include <cstring>

#include "session/session.h"
#include "shell/program_buffers.h"
#include "shell/program_state.h"
#include "shell/warnings.h"

namespace {

constexpr int FILTER_SIZE = 128;
constexpr int TITLE_SIZE = 64;

struct FileKind {
    const char* description;
    const char* extension;
    DWORD flags;
    char* path;  // the program-wide 128-byte buffer the dialog starts from and writes back
};

// Copies one text and its NUL into the filter; the buffer is zero-filled, so the final NUL that
// ends the list is already there.
size_t put_filter_text(char* filter, size_t at, const char* text) {
    size_t length = std::strlen(text);
    std::memcpy(filter + at, text, length + 1);
    return at + length + 1;
}

// "D (*.E)", "*.E", then all files: the program's own kind first.
void build_filter(char* filter, const FileKind& kind) {
    // For a log this gives "ZIRT Log Files (*.LOG)", "*.LOG", "All Files (*.*)" and "*.*": 49
    // bytes with their NULs, 50 with the list's end, well inside FILTER_SIZE. Each formatted text
    // is copied before the next is made.
    size_t at =
        put_filter_text(filter, 0, format_message("%s (*.%s)", kind.description, kind.extension));
    at = put_filter_text(filter, at, format_message("*.%s", kind.extension));
    at = put_filter_text(filter, at, "All Files (*.*)");
    put_filter_text(filter, at, "*.*");
}

HFILE open_for_reading(LPCSTR path) {
    HFILE file = _lopen(path, OF_READ);
    return file == HFILE_ERROR ? 0 : file;
}

}  // namespace

HFILE choose_file(int kind) {
    FileKind chosen{};
    if (kind == CHOOSE_LOG_FILE) {
        // There is no overwrite question for a log, because an existing one is only added to.
        chosen = {"ZIRT Log Files", "LOG", OFN_HIDEREADONLY | OFN_CREATEPROMPT, logFilePath};
    } else if (kind == CHOOSE_SCRIPT_FILE) {
        chosen = {"ZIRT Scripts", "ZRT", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, requestScript};
    } else {
        return 0;
    }
    char filter[FILTER_SIZE] = {};
    build_filter(filter, chosen);
    char title[TITLE_SIZE] = {};
    std::strcpy(title, kind == CHOOSE_LOG_FILE ? format_message("%s (append)", chosen.description)
                                               : chosen.description);

    OPENFILENAME request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = hwndFrame;
    request.lpstrFilter = filter;
    request.nFilterIndex = 0;
    request.lpstrFile = chosen.path;
    request.nMaxFile = REQUEST_STRING_SIZE;
    request.lpstrTitle = title;
    request.Flags = chosen.flags;
    request.lpstrDefExt = chosen.extension;
    if (kind == CHOOSE_SCRIPT_FILE) {
        return GetOpenFileName(&request) ? open_for_reading(chosen.path) : 0;
    }
    return GetSaveFileName(&request) ? open_log_for_append(chosen.path) : 0;
}

HFILE open_log_for_append(LPCSTR path) {
    HFILE file = _lopen(path, OF_WRITE);
    if (file != HFILE_ERROR) {
        // Opening leaves the position at the start, where writing would replace the oldest text.
        _llseek(file, 0, FILE_END);
        return file;
    }
    // Reached only after the open failed, since _lcreat empties a file that exists.
    file = _lcreat(path, ATTR_NORMAL);
    if (file != HFILE_ERROR) {
        return file;
    }
    show_warning("Open Log File", "Open LOG file failed");
    return 0;
}

HFILE create_file_confirmed(Session* session, LPCSTR path) {
    HFILE existing = _lopen(path, OF_WRITE);
    if (existing != HFILE_ERROR) {
        // This handle only tested for existence; it is closed before the question so that the file
        // is not held open while the user decides.
        _lclose(existing);
        if (MessageBox(0, "OK to overwrite file?", session->characterName,
                       MB_YESNO | MB_TASKMODAL) != IDYES) {
            return 0;
        }
    }
    HFILE file = _lcreat(path, ATTR_NORMAL);
    return file == HFILE_ERROR ? 0 : file;
}
