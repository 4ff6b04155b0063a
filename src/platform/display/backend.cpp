#include "platform/display/backend.h"

#include <optional>

#include "platform/display/headless_backend.h"

namespace zirt::display {
namespace {

Backend* current = nullptr;

// Made on first use, so that it exists before any static object of another file asks for it.
std::optional<HeadlessBackend>& fallback() {
    static std::optional<HeadlessBackend> headless{std::in_place, CellSize{80, 24}};
    return headless;
}

}  // namespace

Backend& backend() {
    return current != nullptr ? *current : *fallback();
}

void set_backend(Backend* backend) {
    current = backend;
}

void reset_backend() {
    current = nullptr;
    fallback().emplace(CellSize{80, 24});
}

}  // namespace zirt::display
