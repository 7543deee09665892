#pragma once

#include <chrono>
#include <memory>

// An alarm for a main thread that has stopped coming back to its event loop.
// A hook around the loop's wait for events (the GLib main context's poll
// function, which Qt's event dispatcher uses on Linux) notes each time the
// loop comes back, disarms the alarm while the loop waits and sets it again,
// `after` ahead, when the loop wakes up. The alarm is a timer descriptor that
// another thread waits on, so an idle app is not woken by it at all, and a
// busy one only when it stayed away from its loop for `after`.
// One alarm at a time per process.
class MainLoopAlarm {
public:
    // The loop's state: waiting for events, or busy since it last came back.
    struct State {
        bool waiting = false;
        double lastAnswer = 0;  // monotonic seconds
    };

    // Installs the hook on the calling thread, which must be the main thread
    // with the application object's event dispatcher; none when that
    // dispatcher has no GLib main context or another alarm exists.
    static std::unique_ptr<MainLoopAlarm> install(std::chrono::nanoseconds after);
    ~MainLoopAlarm();
    MainLoopAlarm(const MainLoopAlarm &) = delete;
    MainLoopAlarm &operator=(const MainLoopAlarm &) = delete;

    // Becomes readable when the alarm goes off; `acknowledge()` empties it.
    int descriptor() const { return m_fd; }
    void acknowledge();
    // Sets the alarm to go off at `at` (monotonic seconds): for a loop seen
    // busy, the moment it would have been away for `after`. Any thread.
    void setFor(double at);

    State state() const;
    // Seconds on the clock the alarm uses (CLOCK_MONOTONIC).
    static double now();

private:
    explicit MainLoopAlarm(int fd);

    int m_fd = -1;
};
