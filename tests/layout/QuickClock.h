#pragma once

#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QTimer>

// The clock the window's animations run on during the layout check: a
// frame every 16 ms, as the default clock gives, each `speed` times as far
// along. The pictures are taken once motion has ended, so a fade, a colour
// change or a popup's entry ends in a fraction of its time; a wait for
// motion still sees each one start and end.
class QuickClock : public QAnimationDriver {
public:
    explicit QuickClock(int speed)
        : m_speed(speed)
    {
        m_frames.setInterval(16);
        m_frames.setTimerType(Qt::PreciseTimer);
        connect(&m_frames, &QTimer::timeout, this, &QuickClock::advance);
    }

    qint64 elapsed() const override { return m_running.isValid() ? m_running.elapsed() * m_speed : 0; }

protected:
    void start() override
    {
        m_running.start();
        m_frames.start();
        QAnimationDriver::start();
    }
    void stop() override
    {
        m_frames.stop();
        m_running.invalidate();
        QAnimationDriver::stop();
    }

private:
    const int m_speed;
    QElapsedTimer m_running;
    QTimer m_frames;
};
