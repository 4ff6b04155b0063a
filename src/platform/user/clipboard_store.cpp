#include "platform/user/clipboard_store.h"

namespace zirt::platform::user {
namespace {

std::optional<std::string>& stored() {
    static std::optional<std::string> text;
    return text;
}

}  // namespace

void store_clipboard_text(std::string text) {
    stored() = std::move(text);
}

std::optional<std::string> stored_clipboard_text() {
    return stored();
}

}  // namespace zirt::platform::user
