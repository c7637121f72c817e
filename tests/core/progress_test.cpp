/*
 * Tests ProgressState, a stack of captioned levels whose begin and end calls show, update and hide
 * the host's progress display; ScriptedHost records each display event as a string. aborted()
 * pumps the host and reports an abort, and a close request made during an operation turns into an
 * abort instead. The Callbacks from callbacks() forward reports and abort checks to the state, and
 * ProgressScope pairs begin and end on the application-wide state.
 */
#include "core/progress.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_host.h"

namespace quill {
namespace {

using Events = std::vector<std::string>;

TEST(Progress, PercentagesTruncate)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    ProgressState state;
    state.begin("Work");
    state.progress(1, 3);
    // 1 of 3 is 33.3 percent, which truncates to 33.
    EXPECT_EQ(state.percent(1), 33);
    state.progress(3, 3);
    EXPECT_EQ(state.percent(1), 100);
    state.progress(5, 0); // no division by zero
    // A zero total reports 0 percent.
    EXPECT_EQ(state.percent(1), 0);
    state.end();
}

TEST(Progress, NestedCaptionsRestoreTheOuterLevel)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    ProgressState state;
    state.begin("A");
    state.progress(1, 2);
    state.begin("B");
    state.progress(1, 4);
    state.end();
    EXPECT_EQ(state.depth(), 1);
    state.end();
    EXPECT_EQ(state.depth(), 0);
    // Ending B restores A's caption and its 50 percent, and ending A hides the display.
    EXPECT_EQ(host.progressEvents,
              (Events{"show:A", "text:A", "percent:50", "text:B", "percent:25", "text:A", "percent:50", "hide"}));
}

TEST(Progress, LevelsBeyond127KeepTheOuterCaption)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    ProgressState state;
    for (int i = 1; i <= 130; ++i)
        state.begin("level " + std::to_string(i));
    EXPECT_EQ(state.depth(), 130);
    // Level 127 still stores its caption; deeper levels count in depth but are not stored.
    EXPECT_EQ(state.caption(127), "level 127");
    host.progressEvents.clear();
    state.begin("deeper");
    EXPECT_TRUE(host.progressEvents.empty()); // nothing stored or shown
    // The 131 ends match the 131 begins, including the one that was not stored.
    for (int i = 0; i < 131; ++i)
        state.end();
    EXPECT_EQ(state.depth(), 0);
    EXPECT_EQ(host.progressEvents.back(), "hide");
    state.end(); // unbalanced end is harmless
    EXPECT_EQ(state.depth(), 0);
}

TEST(Progress, AbortComesFromTheHostOrACloseRequest)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    ProgressState state;
    // The host signals an abort on the third pump, and each aborted() call pumps once.
    host.abortAfterPumps = 2;
    EXPECT_FALSE(state.aborted());
    EXPECT_FALSE(state.aborted());
    EXPECT_TRUE(state.aborted()); // Escape on the third pump

    // -1 keeps the host from aborting, so the abort below comes only from the refused close.
    host.abortAfterPumps = -1;
    state.begin("Saving");
    EXPECT_FALSE(state.requestClose()); // refused while an operation runs...
    EXPECT_TRUE(state.aborted());       // ...and turned into an abort
    state.end();
    EXPECT_TRUE(state.requestClose()); // the reposted close goes ahead
    // Allowing the close also clears the pending abort request.
    EXPECT_FALSE(state.abortRequested());
    EXPECT_FALSE(state.aborted());
}

TEST(Progress, CallbacksForwardToTheState)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    ProgressState state;
    state.begin("X");
    Callbacks cb = state.callbacks();
    cb.report(3, 4);
    EXPECT_EQ(state.percent(1), 75);
    // With 0, the very first pump reports an abort.
    host.abortAfterPumps = 0;
    EXPECT_TRUE(cb.aborted());
    state.end();
    Callbacks none;
    EXPECT_FALSE(none.aborted());
    none.report(1, 2); // absent callbacks are simply not called
}

TEST(Progress, ScopePairsBeginAndEnd)
{
    testing::ScriptedHost host;
    ScopedHost scope(host);
    {
        ProgressScope progress("Reading a.gif");
        // appProgress() is the shared state that the scope begins and ends on.
        EXPECT_EQ(appProgress().depth(), 1);
    }
    EXPECT_EQ(appProgress().depth(), 0);
}

} // namespace
} // namespace quill
