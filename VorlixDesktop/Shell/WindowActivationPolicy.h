#pragma once

#include <QMutex>
#include <QString>

#include <functional>

// Counts the app's open feature windows. On this platform there is no Dock
// policy to switch: the policy ("regular" while a window is open, "accessory"
// otherwise) is recorded, and the action only brings the app forward.
class WindowActivationPolicy {
public:
    using Apply = std::function<void(bool regular)>;

    explicit WindowActivationPolicy(Apply apply);

    void windowOpened();
    void windowClosed();
    // Switches at once, without counting (paths about to show the main window).
    void apply(bool regular);

    int openCount() const;
    QString currentPolicy() const;

private:
    mutable QMutex m_lock;
    int m_openCount = 0;
    QString m_policy = QStringLiteral("accessory");
    Apply m_apply;
};
