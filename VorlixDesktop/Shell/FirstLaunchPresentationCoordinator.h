#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

class AccountSession;

// The pages of the first-launch sequence.
enum class FirstLaunchSurface { signIn, setup };

// Holds the deferred second step of a first launch: present the setup page
// once, after the next change of the signed-in account.
class FirstLaunchPresentationCoordinator : public QObject {
    Q_OBJECT
public:
    explicit FirstLaunchPresentationCoordinator(AccountSession &session, QObject *parent = nullptr);

    // Runs `action` once after the next account change. While a wait is on, a
    // further call changes nothing (its action is dropped).
    void waitForSignInThenPresentSetup(std::function<void()> action);
    bool isWaiting() const { return static_cast<bool>(m_observer); }

private:
    AccountSession &m_session;
    QMetaObject::Connection m_observer;
    bool m_pendingSetup = false;
};
