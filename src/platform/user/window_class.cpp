/*
 * Keeps the table of window classes, the built-in ones and those the program registers, and looks
 * them up by name without regard to case. Both ways of registering end in add_class, which copies
 * the caller's record into the table. The program's calls go through find_class first, which has
 * the built-in classes set up before it searches, so a program cannot take a name that a built-in
 * class holds.
 */
#include <strings.h>

#include <memory>
#include <vector>

#include "platform/user/window_internal.h"

namespace zirt::platform::user {
namespace {

struct ClassTable {
    // Held by pointer so that a WindowClass keeps its address while the vector grows or shrinks;
    // each Window stores a plain pointer to its class.
    std::vector<std::unique_ptr<WindowClass>> classes;
    // reset_classes does not rewind this, since the built-in classes that survive a reset keep
    // their atoms.
    WORD nextAtom = 0xC000;
};

ClassTable& class_table() {
    static ClassTable table;
    return table;
}

bool complete(const WNDCLASS* info) {
    return info != nullptr && info->lpfnWndProc != nullptr && info->lpszClassName != nullptr &&
           info->lpszClassName[0] != '\0' && info->cbWndExtra >= 0 && info->cbWndExtra <= 1024 &&
           info->cbClsExtra >= 0;
}

WORD add_class(const WNDCLASS& info, PaintHook paint, bool builtIn) {
    auto record = std::make_unique<WindowClass>();
    // The name must be copied before the pointer is cleared below; GetClassInfo later points the
    // caller at this copy.
    record->name = info.lpszClassName;
    record->info = info;
    record->info.lpszClassName = nullptr;  // the caller's text need not outlive the call
    record->info.lpszMenuName = nullptr;
    record->paint = paint;
    record->builtIn = builtIn;
    record->atom = class_table().nextAtom++;
    WORD atom = record->atom;
    class_table().classes.push_back(std::move(record));
    return atom;
}

}  // namespace

WindowClass* find_class(LPCSTR name) {
    if (name == nullptr) {
        return nullptr;
    }
    // register_builtin_class goes straight to add_class without a lookup, so registering built-in
    // classes does not come back into this function.
    ensure_builtin_classes();
    for (auto& record : class_table().classes) {
        if (strcasecmp(record->name.c_str(), name) == 0) {
            return record.get();
        }
    }
    return nullptr;
}

void register_builtin_class(const WNDCLASS& info, PaintHook paint) {
    add_class(info, paint, true);
}

void reset_classes() {
    std::erase_if(class_table().classes, [](const auto& entry) { return !entry->builtIn; });
}

}  // namespace zirt::platform::user

using namespace zirt::platform::user;

WORD RegisterClass(const WNDCLASS* windowClass) {
    // The order matters: complete rejects a null record or name before the name is read for the
    // lookup.
    if (!complete(windowClass) || find_class(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    return add_class(*windowClass, nullptr, false);
}

// Built-in classes cannot be unregistered; a class with live windows neither.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    WindowClass* record = find_class(className);
    // The count of live windows guards their windowClass pointers, because erasing the entry frees
    // the record.
    if (record == nullptr || record->builtIn || record->windows > 0) {
        return FALSE;
    }
    auto& classes = class_table().classes;
    std::erase_if(classes, [record](const auto& entry) { return entry.get() == record; });
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* windowClass) {
    WindowClass* record = find_class(className);
    if (record == nullptr || windowClass == nullptr) {
        return FALSE;
    }
    *windowClass = record->info;
    // The text belongs to the table, so the pointer is good only while the class stays registered.
    windowClass->lpszClassName = record->name.c_str();
    return TRUE;
}
