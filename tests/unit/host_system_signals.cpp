// The keyboard-interrupt flag and the routing of the fatal signals.
#include "host/signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(HostSignals, InterruptSetsTheFlagAndCheckThrowsOnce) {
    installInterruptHandler();
    interruptPending = 0;
    EXPECT_NO_THROW(checkInterrupt());
    raise(SIGINT);
    EXPECT_EQ(interruptPending, 1);
    EXPECT_THROW(checkInterrupt(), KeyboardInterrupt);
    EXPECT_EQ(interruptPending, 0);
    EXPECT_NO_THROW(checkInterrupt());
    ignoreInterrupts();
}

TEST(HostSignals, IgnoredInterruptLeavesTheFlagClear) {
    ignoreInterrupts();
    interruptPending = 0;
    raise(SIGINT);
    EXPECT_EQ(interruptPending, 0);
}

TEST(HostSignals, InterruptDoesNotRestartAWaitingRead) {
    installInterruptHandler();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_flags & SA_RESTART, 0);
    // A read on an empty pipe, interrupted by SIGINT from a timer, must come back.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    interruptPending = 0;
    pid_t parent = getpid();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Repeated, so one that comes before the read has begun does no harm.
        for (int i = 0; i < 200; ++i) {
            kill(parent, SIGINT);
            usleep(10000);
        }
        // Unblocks the read should the interrupt not have, so the failure shows as a wrong result.
        ssize_t ignored = write(fds[1], "x", 1);
        (void)ignored;
        _exit(0);
    }
    char c;
    ssize_t n = read(fds[0], &c, 1);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(interruptPending, 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    interruptPending = 0;
    ignoreInterrupts();
}

int lastSignal = 0;
void exitWithSignalNumber(int s) {
    _exit(s);
}
void remember(int s) {
    lastSignal = s;
}

TEST(HostSignalsDeathTest, FatalSignalsReachTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int s : {SIGILL, SIGSEGV, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP}) {
        SCOPED_TRACE(s);
        EXPECT_EXIT(
            {
                routeFatalSignals(exitWithSignalNumber);
                raise(s);
                _exit(100);
            },
            ::testing::ExitedWithCode(s), "");
    }
}

// Recurses until the stack is gone; the volatile frame keeps the compiler from making a loop.
volatile int keepRecursing = 1;
int exhaustTheStack(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (!keepRecursing) return frame[0];
    return exhaustTheStack(depth + 1) + frame[0];
}

TEST(HostSignalsDeathTest, AFaultThatUsedUpTheStackStillReachesTheHandler) {
    // Runaway recursion (a command file that sources itself, say) ends in SIGSEGV with no
    // stack left: the handler runs on a stack of its own, so the text is still handed off.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            routeFatalSignals(exitWithSignalNumber);
            exhaustTheStack(0);
            _exit(100);
        },
        ::testing::ExitedWithCode(SIGSEGV), "");
}

TEST(HostSignalsDeathTest, ASecondFaultEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            routeFatalSignals(remember);
            raise(SIGUSR1);
            if (lastSignal != SIGUSR1) _exit(101);
            raise(SIGUSR1); // the handler is gone: the default action ends the program
            _exit(102);
        },
        ::testing::KilledBySignal(SIGUSR1), "");
}

} // namespace
