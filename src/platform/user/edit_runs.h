// The styles of an EDIT's text (EM_SETSTYLERUNS): a list of runs, each styling the bytes from its
// start to the next run's start (the last one to the end of the text); bytes before the first run
// have style 0. A text that was never styled has no runs at all, so the plain controls pay
// nothing.
//
// The list follows every edit of the document: removed bytes take their runs with them, inserted
// bytes have style 0 and the bytes after the edit keep theirs. Appending at the end costs a search
// and at most one run added; removing lines from the top shifts the runs that stay, a copy of a
// few bytes each, once per trim.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/user/controls.h"

namespace zirt::platform::user {

class StyleRuns {
  public:
    // 8 bytes a run: a text holds at most EditText::LARGEST_LIMIT bytes.
    struct Run {
        std::uint32_t start = 0;
        std::uint16_t style = TS_DEFAULT;

        bool operator==(const Run&) const = default;
    };

    bool empty() const { return runs_.empty(); }
    const std::vector<Run>& runs() const { return runs_; }
    void clear() { runs_.clear(); }

    // Bytes [offset, offset + removed) of a text of `oldLength` bytes became `inserted` bytes.
    void edit(std::size_t offset, std::size_t removed, std::size_t inserted, std::size_t oldLength);
    // Bytes [start, end) of a text of `length` bytes (cut to it) take the styles of `runs`, whose
    // offsets count from start; runs out of order or past the range are left out.
    void assign(std::size_t start, std::size_t end, const EditStyleRun* runs, std::size_t count,
                std::size_t length);

    std::uint16_t style_at(std::size_t offset) const;
    // The index of the run that styles `offset`; runs().size() when no run does (style 0).
    std::size_t index_at(std::size_t offset) const;

  private:
    // Replaces the runs that start in [from, to] with `replacement_`, keeping the list free of
    // neighbours with one style.
    void splice(std::size_t from, std::size_t to, std::uint16_t before);
    void append_styles(std::size_t start, std::size_t end, const EditStyleRun* runs,
                       std::size_t count);

    std::vector<Run> runs_;
    std::vector<Run> replacement_;  // scratch of edit and assign, kept for its capacity
};

}  // namespace zirt::platform::user
