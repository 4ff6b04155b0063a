// Basic types of the platform layer, with the widths of the 16-bit platform the program was written
// for. Handles are 16-bit values issued from a table per kind; 0 is none. LPARAM and LRESULT are
// pointer-sized so that they can carry the pointers the program passes in them; LOWORD, HIWORD and
// MAKELONG work on the low 32 bits.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;

using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

using HANDLE = std::uint16_t;
using HGLOBAL = HANDLE;
using HINSTANCE = HANDLE;
using HFILE = std::int16_t;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

constexpr WORD LOWORD(LPARAM value) {
    return static_cast<WORD>(static_cast<DWORD>(value) & 0xFFFF);
}
constexpr WORD HIWORD(LPARAM value) {
    return static_cast<WORD>(static_cast<DWORD>(value) >> 16);
}
constexpr LONG MAKELONG(WORD low, WORD high) {
    return static_cast<LONG>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
