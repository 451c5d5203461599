// SIGTERM and SIGINT as end requests: each EndSignals sees every signal on a
// pipe of its own, and one that ends leaves the others working.

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <memory>

#include "app/signals.h"

namespace {

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST(EndSignals, EachInstanceItsOwnAndTheHandlersPutBack) {
    auto first = std::make_unique<app::EndSignals>();
    {
        app::EndSignals second;
        EXPECT_NE(first->fd(), second.fd());
        EXPECT_FALSE(second.caught());
        std::raise(SIGTERM);
        EXPECT_TRUE(first->caught());
        EXPECT_TRUE(second.caught());
        EXPECT_TRUE(readable(second.fd()));
    }
    // The second gone: the first still has its pipe and its flag, and a
    // later instance starts with neither set.
    EXPECT_TRUE(first->caught());
    EXPECT_TRUE(readable(first->fd()));
    app::EndSignals third;
    EXPECT_FALSE(third.caught());
    std::raise(SIGINT);
    EXPECT_TRUE(third.caught());
    first.reset();
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_NE(now.sa_handler, SIG_DFL) << "the handler went while an instance lives";
}

}  // namespace
