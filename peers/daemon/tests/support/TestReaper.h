#pragma once

#include <QList>
#include <QStringList>

#include <sys/types.h>

// Runs clean-up commands when the test process dies, however it dies (a
// crash, or a time-out's SIGKILL): a forked helper waits for its parent to
// go and then runs them. A test that ends normally disarms it.
class TestReaper {
public:
    // Each command is a program with its arguments, run in the order given.
    explicit TestReaper(const QList<QStringList> &commands);
    ~TestReaper();  // disarms
    TestReaper(const TestReaper &) = delete;
    TestReaper &operator=(const TestReaper &) = delete;

private:
    pid_t m_pid = -1;
};
