/*
 * Checks that cancelling one copy of a context shows in the others and, outside Windows, that a
 * guard turns SIGINT into such a cancel only while it lives.
 */
#include "base/context.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

TEST(Context, CancelStaysAndIsSharedByCopies) {
  yav::Context ctx;
  yav::Context copy = ctx;
  EXPECT_FALSE(ctx.cancelled());
  copy.cancel();
  EXPECT_TRUE(ctx.cancelled());
  EXPECT_TRUE(copy.cancelled());
  EXPECT_FALSE(yav::Context().cancelled());
}

#ifndef _WIN32
volatile sig_atomic_t gEarlierHandlerRan = 0;
extern "C" void earlierHandler(int) {
  gEarlierHandlerRan = 1;
}

TEST(Context, InterruptCancelsWithoutEndingTheProcessAndIsReleased) {
  // This handler goes in before the guard so that the raise after the guard's release runs it;
  // SIGINT's default action would end the test process. The handling found at the start is kept in
  // saved and put back last.
  struct sigaction earlier = {}, saved;
  earlier.sa_handler = earlierHandler;
  sigemptyset(&earlier.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &earlier, &saved), 0);

  yav::Context ctx;
  {
    yav::InterruptGuard guard(ctx);
    EXPECT_FALSE(ctx.cancelled());
    ::raise(SIGINT);
    EXPECT_TRUE(ctx.cancelled());
    ::raise(SIGINT);  // a second interrupt changes nothing
    EXPECT_TRUE(ctx.cancelled());
    EXPECT_EQ(gEarlierHandlerRan, 0);
  }
  // Released: the handler from before is back and the context is left alone.
  yav::Context later;
  ::raise(SIGINT);
  EXPECT_EQ(gEarlierHandlerRan, 1);
  EXPECT_FALSE(later.cancelled());
  ::sigaction(SIGINT, &saved, nullptr);
}
#endif

}  // namespace
