/*
 * Checks the backend that keeps its screen and input in memory, and the process-wide choice of
 * backend. Input goes into a queue and comes out in one take_input call; a resize travels in the
 * same queue and changes the screen size only when it is taken. present stores a copy of the grid
 * for later inspection. The BackendInUse tests change process-wide state, so each begins with a
 * BackendReset.
 */
#include "platform/display/headless_backend.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/display/display_printers.h"

namespace {

using zirt::display::Backend;
using zirt::display::CellGrid;
using zirt::display::CellSize;
using zirt::display::HeadlessBackend;
using zirt::display::InputEvent;
using zirt::display::InputKind;
using zirt::display::KeyEvent;
using zirt::display::MouseAction;
using zirt::display::MouseEvent;

// Leaves the process-wide backend as a fresh default whatever the test did.
class BackendReset {
  public:
    // Resetting here too keeps a test independent of what ran before it.
    BackendReset() { zirt::display::reset_backend(); }
    // Runs even when an ASSERT leaves the test early, so no pointer to a test's local backend
    // stays in use.
    ~BackendReset() { zirt::display::reset_backend(); }
};

TEST(HeadlessBackend, TakesAllPendingInputInOrderAndAppends) {
    HeadlessBackend headless({20, 5});
    EXPECT_EQ(headless.input_descriptor(), -1);
    headless.push_key({'A', false, zirt::display::MOD_SHIFT, "A"});
    headless.push_mouse({MouseAction::Press, zirt::display::MouseButton::Left, 3, 4, 0});
    InputEvent paste;
    paste.kind = InputKind::Paste;
    paste.pasted = "look\r\n";
    headless.push(paste);
    headless.resize({30, 6});
    EXPECT_TRUE(headless.input_pending());

    std::vector<InputEvent> events(1);  // what the caller already had stays first
    ASSERT_TRUE(headless.take_input(events));
    // One event was there before and four were added: key, mouse, paste and resize.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].kind, InputKind::Key);
    EXPECT_EQ(events[1].key.text, "A");
    EXPECT_EQ(events[2].kind, InputKind::Mouse);
    EXPECT_EQ(events[2].mouse.row, 4);
    EXPECT_EQ(events[3].kind, InputKind::Paste);
    EXPECT_EQ(events[3].pasted, "look\r\n");
    EXPECT_EQ(events[4].kind, InputKind::Resize);
    EXPECT_EQ(events[4].size, (CellSize{30, 6}));

    EXPECT_FALSE(headless.input_pending());
    // With nothing queued the call answers false and leaves the vector as it was.
    EXPECT_FALSE(headless.take_input(events));
    EXPECT_EQ(events.size(), 5u);
}

TEST(HeadlessBackend, SizeChangesWhenTheResizeIsTaken) {
    HeadlessBackend headless({20, 5});
    headless.resize({40, 10});
    headless.resize({50, 12});
    // Neither resize counts yet, so code that has not seen the event still works with the old
    // size.
    EXPECT_EQ(headless.screen_size(), (CellSize{20, 5}));

    std::vector<InputEvent> events;
    headless.take_input(events);
    // Both resizes are delivered, not merged into one; the last one taken sets the size.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].size, (CellSize{40, 10}));
    EXPECT_EQ(headless.screen_size(), (CellSize{50, 12}));

    // A negative side is raised to 0 on its own, so {-1, 3} becomes {0, 3}.
    headless.resize({-1, 3});
    headless.take_input(events);
    EXPECT_EQ(headless.screen_size(), (CellSize{0, 3}));
}

// Each side is cut to 1000 separately: {65535, 40} gives {1000, 40}. The limit holds for the
// constructor, for resize and for a resize event pushed directly, and the event handed out carries
// the cut size too.
TEST(HeadlessBackend, SizesAreCutToTheLargestScreen) {
    HeadlessBackend headless({65535, 65535});
    EXPECT_EQ(headless.screen_size(), (CellSize{1000, 1000}));
    headless.resize({65535, 40});
    InputEvent resize;
    resize.kind = InputKind::Resize;
    resize.size = {30, 65535};  // pushed as it stands
    headless.push(resize);
    std::vector<InputEvent> events;
    headless.take_input(events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].size, (CellSize{1000, 40}));
    EXPECT_EQ(events[1].size, (CellSize{30, 1000}));
    EXPECT_EQ(headless.screen_size(), (CellSize{30, 1000}));
}

TEST(HeadlessBackend, PresentKeepsACopyWithItsDamageAndCounts) {
    HeadlessBackend headless({3, 2});
    EXPECT_EQ(headless.presents(), 0u);
    EXPECT_EQ(headless.screen().text(), "   \n   ");

    CellGrid screen({3, 2});
    // Cleared first, so that the damage checked below can come only from the put that follows.
    screen.clear_damage();
    screen.put(1, 1, {U'x', {}});
    headless.present(screen);
    // Drawn after present, so it would show up in the backend if that had kept a reference instead
    // of a copy.
    screen.put(0, 0, {U'y', {}});
    EXPECT_EQ(headless.presents(), 1u);
    EXPECT_EQ(headless.screen().text(), "   \n x ");
    // Damage is a column range whose end is not included: {0, 0} is an untouched row, {1, 2} is
    // column 1 alone.
    EXPECT_EQ(headless.screen().damage(0), (std::pair{0, 0}));
    EXPECT_EQ(headless.screen().damage(1), (std::pair{1, 2}));

    headless.present(screen);
    EXPECT_EQ(headless.presents(), 2u);
    EXPECT_EQ(headless.screen().text(), "y  \n x ");
}

TEST(BackendInUse, DefaultsToAHeadlessScreenUntilAnotherIsSet) {
    BackendReset reset;
    Backend& fallback = zirt::display::backend();
    EXPECT_EQ(fallback.screen_size(), (CellSize{80, 24}));
    EXPECT_EQ(fallback.input_descriptor(), -1);

    HeadlessBackend mine({10, 3});
    zirt::display::set_backend(&mine);
    EXPECT_EQ(&zirt::display::backend(), &mine);
    zirt::display::set_backend(nullptr);
    // The same address as before: setting null goes back to the existing default and does not make
    // a new one.
    EXPECT_EQ(&zirt::display::backend(), &fallback);
}

TEST(BackendInUse, ResetRenewsTheDefault) {
    BackendReset reset;
    // The cast to a reference throws if the default is of another type, which fails the test.
    auto& fallback = dynamic_cast<HeadlessBackend&>(zirt::display::backend());
    fallback.resize({100, 40});
    std::vector<InputEvent> events;
    fallback.take_input(events);
    // Pushed after take_input, so it is still waiting when the reset comes. Together with the new
    // size, the present and the bell it gives the reset something to clear in each place checked
    // below.
    fallback.push_key({});
    fallback.present(CellGrid({1, 1}));
    fallback.ring_bell(0xFFFF);
    ASSERT_EQ(fallback.beeps(), 1);

    HeadlessBackend mine;
    zirt::display::set_backend(&mine);
    zirt::display::reset_backend();
    // Fetched again, since the earlier reference need not outlive the reset.
    auto& renewed = dynamic_cast<HeadlessBackend&>(zirt::display::backend());
    EXPECT_NE(&renewed, &mine);
    EXPECT_EQ(renewed.screen_size(), (CellSize{80, 24}));
    EXPECT_FALSE(renewed.input_pending());
    EXPECT_EQ(renewed.presents(), 0u);
    EXPECT_EQ(renewed.beeps(), 0);
    EXPECT_TRUE(renewed.beep_types().empty());
}

}  // namespace
