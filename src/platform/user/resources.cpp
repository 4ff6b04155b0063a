// The resource registry: borrowed tables per module instance, searched newest first.
#include "platform/user/resources.h"

#include <strings.h>

#include <vector>

namespace zirt::platform {
namespace {

struct Registered {
    HINSTANCE instance;
    ResourceSet set;
};

struct Registry {
    std::vector<Registered> sets;
    // Icon handles are 1 + the index here; an icon keeps its handle for the whole run.
    std::vector<const IconResource*> icons;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// A null name matches nothing, not even another null.
bool same_name(const char* a, const char* b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// Compares where the tables start, not what they hold; equal copies at other addresses count as a
// different set.
bool same_tables(const ResourceSet& a, const ResourceSet& b) {
    return a.dialogs.data() == b.dialogs.data() && a.menus.data() == b.menus.data() &&
           a.icons.data() == b.icons.data();
}

// The member pointer picks which table of each set to search, so one search serves dialogs, menus
// and icons. The result points into the program's own table, not into the registry, and so stays
// valid when more sets are registered.
template <typename Resource>
const Resource* find_named(HINSTANCE instance, LPCSTR name,
                           std::span<const Resource> ResourceSet::*tables) {
    const std::vector<Registered>& sets = registry().sets;
    for (auto at = sets.rbegin(); at != sets.rend(); ++at) {
        if (at->instance != instance) {
            continue;
        }
        for (const Resource& resource : at->set.*tables) {
            if (same_name(resource.name, name)) {
                return &resource;
            }
        }
    }
    return nullptr;
}

}  // namespace

// A repeated set keeps its old place in the search order; it does not become the newest.
void register_resource_set(HINSTANCE instance, const ResourceSet& set) {
    for (const Registered& known : registry().sets) {
        if (known.instance == instance && same_tables(known.set, set)) {
            return;
        }
    }
    registry().sets.push_back({instance, set});
}

const DialogTemplate* find_dialog_template(HINSTANCE instance, LPCSTR name) {
    return find_named(instance, name, &ResourceSet::dialogs);
}

const MenuTemplate* find_menu_template(HINSTANCE instance, LPCSTR name) {
    return find_named(instance, name, &ResourceSet::menus);
}

}  // namespace zirt::platform

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    using namespace zirt::platform;
    const IconResource* icon = find_named(instance, name, &ResourceSet::icons);
    if (icon == nullptr) {
        return 0;
    }
    std::vector<const IconResource*>& icons = registry().icons;
    // Icons are matched by address, so names differing only in case lead to one handle. A newer
    // set with the same name has its own icon and gets a new handle, while the old handle stays as
    // it was.
    for (size_t i = 0; i < icons.size(); ++i) {
        if (icons[i] == icon) {
            return static_cast<HICON>(i + 1);
        }
    }
    // Entries are only ever appended, since removing one would shift the handles after it. The
    // first icon gets 1, which leaves 0 to mean failure.
    icons.push_back(icon);
    return static_cast<HICON>(icons.size());
}
