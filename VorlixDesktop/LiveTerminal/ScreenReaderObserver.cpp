/*
 * Passes Qt's accessibility callback on as a signal. The single instance registers itself when
 * first asked for and unregisters when destroyed.
 */
#include "ScreenReaderObserver.h"

ScreenReaderObserver &ScreenReaderObserver::instance()
{
    static ScreenReaderObserver observer;
    return observer;
}

ScreenReaderObserver::ScreenReaderObserver()
{
    QAccessible::installActivationObserver(this);
}

ScreenReaderObserver::~ScreenReaderObserver()
{
    QAccessible::removeActivationObserver(this);
}

void ScreenReaderObserver::accessibilityActiveChanged(bool active)
{
    Q_EMIT activeChanged(active);
}
