#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The one clock the app's indefinite animations follow (spinners, turning
// marks, the running pulse): a tick every 500 ms while any of them runs, none
// otherwise. Stepping together they repaint in one frame, two frames a second
// at most whatever their number, instead of every frame each: where the window
// is drawn on the CPU each frame costs the whole app a wake-up, a scene walk
// and a flush, however small the mark.
//
// An animation acquires the clock while it is shown in a shown window and
// releases it when it is hidden or goes.
class StepClock : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Ticks since the app started.
    Q_PROPERTY(int step READ step NOTIFY ticked)
    // Seconds since the app started, at the last tick.
    Q_PROPERTY(double seconds READ seconds NOTIFY ticked)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr int intervalMs = 500;

    explicit StepClock(QObject *parent = nullptr);

    int step() const { return m_step; }
    double seconds() const { return m_seconds; }
    bool running() const { return m_users > 0; }
    int users() const { return m_users; }

    Q_INVOKABLE void acquire();
    Q_INVOKABLE void release();

Q_SIGNALS:
    void ticked();
    void runningChanged();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_users = 0;
    int m_step = 0;
    double m_seconds = 0;
};
