#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

class AppSignalBus;

// The pages of the first-launch sequence.
enum class FirstLaunchSurface { signIn, setup };

// Holds the deferred second step of a first launch: present the setup page
// once, after the next account notification.
class FirstLaunchPresentationCoordinator : public QObject {
    Q_OBJECT
public:
    static FirstLaunchPresentationCoordinator &shared();
    explicit FirstLaunchPresentationCoordinator(AppSignalBus &bus, QObject *parent = nullptr);

    // Runs `action` once after the next "vorlix.accountDidSignIn". While a wait
    // is on, a further call changes nothing (its action is dropped).
    void waitForSignInThenPresentSetup(std::function<void()> action);
    bool isWaiting() const { return static_cast<bool>(m_observer); }

private:
    AppSignalBus &m_bus;
    QMetaObject::Connection m_observer;
    bool m_pendingSetup = false;
};
