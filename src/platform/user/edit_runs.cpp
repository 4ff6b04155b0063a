#include "platform/user/edit_runs.h"

#include <algorithm>

namespace zirt::platform::user {

namespace {

using Run = StyleRuns::Run;

// The first run that starts at or after `offset`, and the first that starts after it.
std::size_t first_from(const std::vector<Run>& runs, std::size_t offset) {
    const auto at = std::lower_bound(runs.begin(), runs.end(), offset,
                                     [](const Run& run, std::size_t o) { return run.start < o; });
    return static_cast<std::size_t>(at - runs.begin());
}

std::size_t first_after(const std::vector<Run>& runs, std::size_t offset) {
    const auto at = std::upper_bound(runs.begin(), runs.end(), offset,
                                     [](std::size_t o, const Run& run) { return o < run.start; });
    return static_cast<std::size_t>(at - runs.begin());
}

}  // namespace

std::size_t StyleRuns::index_at(std::size_t offset) const {
    const std::size_t after = first_after(runs_, offset);
    return after == 0 ? runs_.size() : after - 1;
}

std::uint16_t StyleRuns::style_at(std::size_t offset) const {
    const std::size_t index = index_at(offset);
    return index < runs_.size() ? runs_[index].style : TS_DEFAULT;
}

// The runs [from, to) go, replacement_ comes in their place. A replacement run with the style of
// the one before it is left out; the run after the replaced ones always differs from the last
// style of the replacement (it followed the run that held that style), so neighbours keep
// differing and the first run never has style 0.
void StyleRuns::splice(std::size_t from, std::size_t to, std::uint16_t before) {
    std::size_t kept = 0;
    for (const Run& run : replacement_) {
        if (run.style != before) {
            replacement_[kept++] = run;
            before = run.style;
        }
    }
    replacement_.resize(kept);
    const auto first = runs_.begin() + static_cast<std::ptrdiff_t>(from);
    const std::size_t common = std::min(to - from, kept);
    std::copy_n(replacement_.begin(), common, first);
    if (kept < to - from) {
        runs_.erase(first + static_cast<std::ptrdiff_t>(common),
                    runs_.begin() + static_cast<std::ptrdiff_t>(to));
    } else {
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(to),
                     replacement_.begin() + static_cast<std::ptrdiff_t>(common),
                     replacement_.end());
    }
}

void StyleRuns::edit(std::size_t offset, std::size_t removed, std::size_t inserted,
                     std::size_t oldLength) {
    if (runs_.empty()) {
        return;
    }
    if (offset == oldLength) {  // an append: the common case, kept short
        if (inserted > 0 && runs_.back().style != TS_DEFAULT) {
            runs_.push_back({static_cast<std::uint32_t>(offset), TS_DEFAULT});
        }
        return;
    }
    const std::size_t end = offset + removed;
    const std::uint16_t before = offset > 0 ? style_at(offset - 1) : TS_DEFAULT;
    replacement_.clear();
    if (inserted > 0) {
        replacement_.push_back({static_cast<std::uint32_t>(offset), TS_DEFAULT});
    }
    if (end < oldLength) {
        replacement_.push_back({static_cast<std::uint32_t>(offset + inserted), style_at(end)});
    }
    const std::size_t from = first_from(runs_, offset);
    const std::size_t to = first_after(runs_, end);
    for (std::size_t i = to; i < runs_.size(); ++i) {
        runs_[i].start = static_cast<std::uint32_t>(runs_[i].start - removed + inserted);
    }
    splice(from, to, before);
}

// assign for text that was just appended: no run starts in it, and nothing follows it.
void StyleRuns::append_styles(std::size_t start, std::size_t end, const EditStyleRun* runs,
                              std::size_t count) {
    std::uint16_t last = runs_.empty() ? TS_DEFAULT : runs_.back().style;
    const auto add = [&](std::size_t at, std::uint16_t style) {
        if (!runs_.empty() && runs_.back().start == at) {
            runs_.pop_back();  // a run at `start` replaced, or two runs at one offset
            last = runs_.empty() ? TS_DEFAULT : runs_.back().style;
        }
        if (style != last) {
            runs_.push_back({static_cast<std::uint32_t>(at), style});
            last = style;
        }
    };
    add(start, TS_DEFAULT);
    std::size_t previous = start;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = start + runs[i].offset;
        if (at >= end) {
            break;
        }
        if (at >= previous) {
            add(at, runs[i].style);
            previous = at;
        }
    }
}

void StyleRuns::assign(std::size_t start, std::size_t end, const EditStyleRun* runs,
                       std::size_t count, std::size_t length) {
    end = std::min(end, length);
    if (start >= end) {
        return;
    }
    if (end == length && (runs_.empty() || runs_.back().start < start)) {
        append_styles(start, end, runs, count);
        return;
    }
    const std::uint16_t before = start > 0 ? style_at(start - 1) : TS_DEFAULT;
    replacement_.clear();
    replacement_.push_back({static_cast<std::uint32_t>(start), TS_DEFAULT});
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = start + runs[i].offset;
        if (at >= end) {
            break;
        }
        if (at == replacement_.back().start) {
            replacement_.back().style = runs[i].style;
        } else if (at > replacement_.back().start) {
            replacement_.push_back({static_cast<std::uint32_t>(at), runs[i].style});
        }
    }
    if (end < length) {
        replacement_.push_back({static_cast<std::uint32_t>(end), style_at(end)});
    }
    splice(first_from(runs_, start), first_after(runs_, end), before);
}

}  // namespace zirt::platform::user
