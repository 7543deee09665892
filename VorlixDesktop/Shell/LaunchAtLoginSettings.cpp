/*
 * Keeps three things in line: the service's registration, the user's stored choice and the stored
 * location of the copy that was registered. applyLaunchPolicy registers or repairs at start-up,
 * setEnabled serves the settings switch, and both register through performRegister. The service is
 * asked again afterwards; m_status is just its last answer, kept for the properties and their
 * signals. A LoginItemError ends up in m_lastError instead of leaving the class.
 */
#include "LaunchAtLoginSettings.h"

#include <Foundation/QmlStores.h>

#include "AutostartLoginItemService.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

QString LaunchAtLoginSettings::runningBundlePath()
{
    // An AppImage runs from a mount; the file the user placed is $APPIMAGE.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}


// The constructor needs a service and defaults that the QML engine cannot supply, so the engine
// calls this factory and gets the instance from QmlStores.
LaunchAtLoginSettings *LaunchAtLoginSettings::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<LaunchAtLoginSettings>(engine);
}

LaunchAtLoginSettings::LaunchAtLoginSettings(std::unique_ptr<LoginItemService> service, UserDefaults &defaults,
                                             QString currentBundleURL, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_defaults(defaults),
      m_currentBundleURL(std::move(currentBundleURL))
{
    m_status = statusFromRaw(m_service->rawStatus());
}

LaunchAtLoginSettings::~LaunchAtLoginSettings() = default;

LaunchAtLoginSettings::Status LaunchAtLoginSettings::statusFromRaw(int raw)
{
    // AutostartLoginItemService gives just 0 or 1; an unknown number counts as not registered.
    switch (raw) {
    case 1:
        return Status::enabled;
    case 2:
        return Status::requiresApproval;
    case 3:
        return Status::notFound;
    default:
        return Status::notRegistered;
    }
}

bool LaunchAtLoginSettings::isInstalledLocation(const QString &bundleURL, const QString &home)
{
    const QUrl url(bundleURL);
    if (!url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    // A packaged install, or an AppImage in the user's Applications folder.
    if (path.startsWith(QLatin1String("/usr/")) || path.startsWith(QLatin1String("/opt/")))
        return true;
    // The closing slash keeps out a sibling such as ~/Applications-old. An empty home would leave
    // /Applications/ as the prefix, hence the check below.
    const QString applications = QDir::cleanPath(home) + QStringLiteral("/Applications/");
    return !home.isEmpty() && path.startsWith(applications);
}

std::optional<bool> LaunchAtLoginSettings::ownerPreference() const
{
    const QVariant stored = m_defaults.value(QString::fromLatin1(ownerPreferenceKey));
    if (!stored.isValid())
        return std::nullopt;
    const QString text = stored.toString();
    // The choice may come back as a bool or as the word true or false. Other content, such as 1,
    // counts as no choice made.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void LaunchAtLoginSettings::setLastError(const std::optional<QString> &error)
{
    if (error == m_lastError)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void LaunchAtLoginSettings::refreshStatus()
{
    const Status status = statusFromRaw(m_service->rawStatus());
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void LaunchAtLoginSettings::performRegister()
{
    try {
        m_service->registerItem();
    } catch (const LoginItemError &error) {
        setLastError(error.description());
        return;
    }
    // Stored only after a successful registration. After a failure the old location stays, so a
    // later start can still see the mismatch and try again.
    if (!m_defaults.setValue(QString::fromLatin1(recordedBundleURLKey), m_currentBundleURL))
        qWarning("Could not record the login item's location");
    setLastError(std::nullopt);
}

void LaunchAtLoginSettings::setEnabled(bool on)
{
    if (!m_defaults.setValue(QString::fromLatin1(ownerPreferenceKey), on))
        setLastError(tr("The choice could not be saved."));
    if (on) {
        performRegister();
    } else {
        try {
            m_service->unregisterItem();
            m_defaults.remove(QString::fromLatin1(recordedBundleURLKey));
            setLastError(std::nullopt);
        } catch (const LoginItemError &error) {
            setLastError(error.description());
        }
    }
    // The switch shows the registration as it is, not as it was asked for.
    refreshStatus();
    // Sent even when refreshStatus found no change, for instance after a failed registration, so
    // that bindings read the unchanged state again.
    Q_EMIT statusChanged();
}

bool LaunchAtLoginSettings::yesUndone() const
{
    // Registered once (its copy remembered), and both the entry and its record gone since.
    return ownerPreference() == true && m_defaults.contains(QString::fromLatin1(recordedBundleURLKey))
        && statusFromRaw(m_service->rawStatus()) == Status::notRegistered && !m_service->isRecorded();
}

// With both keys gone, yesUndone is false and the policy treats the choice as never made.
void LaunchAtLoginSettings::forgetChoice()
{
    m_defaults.remove(QString::fromLatin1(ownerPreferenceKey));
    m_defaults.remove(QString::fromLatin1(recordedBundleURLKey));
    setLastError(std::nullopt);
    refreshStatus();
}

bool LaunchAtLoginSettings::policyApplies(const QProcessEnvironment &environment, const QString &home) const
{
    return environment.value(QStringLiteral("VORLIX_SKIP_SINGLE_INSTANCE_GUARD")) != QLatin1String("1")
        && isInstalledLocation(m_currentBundleURL, home);
}

void LaunchAtLoginSettings::applyLaunchPolicy(const QProcessEnvironment &environment, const QString &home)
{
    if (!policyApplies(environment, home))
        return;
    const Status status = statusFromRaw(m_service->rawStatus());
    const std::optional<bool> preference = ownerPreference();
    // Only a stored no stops the policy here; an empty optional does not equal false, so an unset
    // choice goes on to register.
    if (preference == false)
        return;
    const QVariant recorded = m_defaults.value(QString::fromLatin1(recordedBundleURLKey));
    switch (status) {
    // Left as it is: the policy does not register again while approval is pending.
    case Status::requiresApproval:
        break;
    case Status::enabled:
        if (!recorded.isValid() || recorded.toString() != m_currentBundleURL)
            performRegister();
        break;
    default:
        performRegister();
        break;
    }
    refreshStatus();
}
