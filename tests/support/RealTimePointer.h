#pragma once

// Pointer events stamped as a window system stamps them: in a clock of the
// pointer's own (its zero is not the app's) that runs with the real one.
// QTest's stamps move on by half a second a click and stand still while a
// test waits, which a guard relating stamps to the app's clock reads as
// presses made long before or after they came. These keep QTest's own count
// as it was, so the two never mix.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <utility>

namespace RealTimePointer {

// The pointer's clock, in ms: a day past its zero when first read.
inline int now()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return 86'400'000 + int(clock.elapsed());
}

namespace detail {
// Runs `send` with QTest's next event stamped `at`.
template <typename Send>
void stamped(int at, Send &&send)
{
    const int own = std::exchange(QTest::lastMouseTimestamp, at - 1);
    std::forward<Send>(send)();
    QTest::lastMouseTimestamp = own;
}
} // namespace detail

inline void move(QWindow *window, QPoint to)
{
    detail::stamped(now(), [&] { QTest::mouseMove(window, to); });
}

// Comes onto `to` from just beside it, beyond the drag distance, as a user
// aiming at what is there now.
inline void moveOnto(QWindow *window, QPoint to)
{
    const int aside = QGuiApplication::styleHints()->startDragDistance() + 1;
    move(window, to + QPoint(to.x() > aside ? -aside : aside, 0));
    move(window, to);
}

// A press the user made at `madeAt` (by this clock), handed over now.
inline void press(QWindow *window, QPoint at, int madeAt = now())
{
    detail::stamped(madeAt, [&] { QTest::mousePress(window, Qt::LeftButton, {}, at); });
}

inline void release(QWindow *window, QPoint at)
{
    detail::stamped(now(), [&] { QTest::mouseRelease(window, Qt::LeftButton, {}, at); });
}

inline void click(QWindow *window, QPoint at, int madeAt = now())
{
    press(window, at, madeAt);
    release(window, at);
}

} // namespace RealTimePointer
