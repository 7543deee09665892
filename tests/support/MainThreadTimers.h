#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

// How many timer events the main thread delivers over `milliseconds` of an idle
// event loop (besides the one that ends the wait): what an idle object costs
// in wake-ups, counted without relying on timing.
inline int mainThreadTimerEventsOver(int milliseconds)
{
    QTimer end;
    struct Counter : QObject {
        const QObject *ignored = nullptr;
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Timer && watched != ignored)
                ++count;
            return false;
        }
    } counter;
    counter.ignored = &end;
    QCoreApplication::instance()->installEventFilter(&counter);
    QEventLoop idle;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &idle, &QEventLoop::quit);
    end.start(milliseconds);
    idle.exec();
    QCoreApplication::instance()->removeEventFilter(&counter);
    return counter.count;
}
