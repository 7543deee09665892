#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The shared pulse a RunningPulseDriver publishes: the phase (on once the
// driver is on screen) and the level its animation moves 0…1.
class RunningPulseClock : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
public:
    explicit RunningPulseClock(QQuickItem *parent = nullptr) : QQuickItem(parent) {}

    bool phase() const { return m_phase; }
    void setPhase(bool phase)
    {
        if (m_phase == phase)
            return;
        m_phase = phase;
        Q_EMIT phaseChanged();
    }
    double level() const { return m_level; }
    void setLevel(double level)
    {
        if (qFuzzyCompare(m_level + 1.0, level + 1.0))
            return;
        m_level = level;
        Q_EMIT levelChanged();
    }

Q_SIGNALS:
    void phaseChanged();
    void levelChanged();

private:
    bool m_phase = false;
    double m_level = 0.0;
};
