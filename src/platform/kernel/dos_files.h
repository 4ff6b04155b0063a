// DOS-style file handles over POSIX files, and OpenFile with its OFSTRUCT.
//
// Handles are small positive numbers (the lowest free one is issued, as DOS does); 0 is never a
// valid handle and HFILE_ERROR (-1) reports failure. Only regular files and the null device can be
// opened: a directory, a FIFO, a terminal or any other device is an error, so nothing here can
// block, run without end or write to the terminal. Names are used as given: relative names resolve
// against the current directory.
#pragma once

#include "platform/types.h"

inline constexpr HFILE HFILE_ERROR = -1;

// Access modes of _lopen and OpenFile; the sharing bits are accepted and have no effect.
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_SHARE_COMPAT = 0x0000;
inline constexpr UINT OF_SHARE_EXCLUSIVE = 0x0010;
inline constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;
inline constexpr UINT OF_SHARE_DENY_READ = 0x0030;
inline constexpr UINT OF_SHARE_DENY_NONE = 0x0040;
// Actions of OpenFile.
inline constexpr UINT OF_PARSE = 0x0100;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;

// _lcreat attributes: 0 normal, 1 read-only (the file is created without write permission).
inline constexpr int ATTR_NORMAL = 0;
inline constexpr int ATTR_READONLY = 1;

// _llseek origins.
inline constexpr int FILE_BEGIN = 0;
inline constexpr int FILE_CURRENT = 1;
inline constexpr int FILE_END = 2;

inline constexpr int OFS_MAXPATHNAME = 128;

// The 136-byte record of the original platform: cBytes is set to its size by OpenFile.
struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;  // DOS error code of a failure: 2 not found, 3 path not found, 5 denied, ...
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};
static_assert(sizeof(OFSTRUCT) == 136);

HFILE _lopen(LPCSTR path, int mode);
// Creates the file, or cuts an existing one to length 0, and opens it for reading and writing.
HFILE _lcreat(LPCSTR path, int attribute);
// Bytes read (0 at the end of the file), or (UINT)HFILE_ERROR.
UINT _lread(HFILE file, void* buffer, UINT count);
// Bytes taken (all of them; small writes are buffered and reach the file within about 200 ms, see
// dos_files.cpp), or (UINT)HFILE_ERROR for a handle not open for writing, and once when handing
// earlier writes to the file failed (then nothing is taken).
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// The new position from the start of the file, or HFILE_ERROR.
LONG _llseek(HFILE file, LONG offset, int origin);
// 0, or HFILE_ERROR for a handle that is not open or when what was written through it did not all
// reach the file (the handle is closed either way).
HFILE _lclose(HFILE file);

// OF_PARSE: fills szPathName with the fully qualified name ("." and ".." folded, relative names
// resolved against the current directory) and returns 0; no file needs to exist. OF_EXIST: the
// same, then opens and closes the file and returns a positive value when that worked and it is a
// regular file (the null device does not exist in this sense). Otherwise
// opens the file with the access mode (created or cut to 0 bytes with OF_CREATE) and returns its
// handle. A name that is empty or whose full path does not fit szPathName is an error, never cut.
HFILE OpenFile(LPCSTR name, OFSTRUCT* record, UINT style);

namespace zirt::platform {

// Number of DOS file handles currently open.
unsigned open_dos_files();

// Hands every buffered write to the operating system; the message loop calls it before it waits.
void flush_dos_files();

// The same once the oldest buffered write is old enough; the message loop calls it as it goes.
void flush_due_dos_files();

// The same with write() alone, for the fatal-signal path (process_signals.h).
void flush_dos_files_from_signal();

// Whether two open handles are one and the same file (device and inode), however each was named:
// through a symbolic or hard link a file is still itself. False when either handle is not open.
bool same_dos_file(HFILE first, HFILE second);

}  // namespace zirt::platform
