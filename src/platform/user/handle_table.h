// A table of records addressed by 16-bit handles, for the kinds of handle the window layer and the
// shell issue (menus, GDI objects, device contexts, drops). 0 is never issued. Freed handles are
// reissued as late as possible: the next handle is the one after the last issued, wrapping, so
// that a stale handle is more likely to miss than to reach a newer record.
//
// Pointers returned by find() stay valid until that record is erased (std::map keeps nodes put).
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace zirt::platform {

template <typename Record>
class HandleTable {
  public:
    // 0 when every handle is in use.
    std::uint16_t insert(Record record) {
        for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
            next_ = next_ == 0xFFFF ? 1 : static_cast<std::uint16_t>(next_ + 1);
            if (!records_.contains(next_)) {
                records_.emplace(next_, std::move(record));
                return next_;
            }
        }
        return 0;
    }
    Record* find(std::uint16_t handle) {
        auto at = records_.find(handle);
        return at == records_.end() ? nullptr : &at->second;
    }
    bool erase(std::uint16_t handle) { return records_.erase(handle) != 0; }
    void clear() {
        records_.clear();
        next_ = 0;
    }
    std::size_t size() const { return records_.size(); }

  private:
    std::map<std::uint16_t, Record> records_;
    std::uint16_t next_ = 0;
};

}  // namespace zirt::platform
