#pragma once

#include <QAccessible>
#include <QObject>

// Announces when Qt's accessibility turns on or off: it is on while an
// assistive technology (a screen reader) listens to the app. One for the
// app, GUI thread only.
class ScreenReaderObserver : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
public:
    static ScreenReaderObserver &instance();
    ~ScreenReaderObserver() override;

    bool isActive() const { return QAccessible::isActive(); }
    void accessibilityActiveChanged(bool active) override;

Q_SIGNALS:
    void activeChanged(bool active);

private:
    ScreenReaderObserver();
};
