#pragma once

#include <DaemonProvisionCore/DaemonProvision.h>

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The provisioning failure alert as it is on screen: hidden, or shown for one
// failure with its title, text and buttons (restart, download, OK).
class ProvisionAlert {
    Q_GADGET
    QML_VALUE_TYPE(provisionAlert)
    Q_PROPERTY(bool isShown READ isShown)
    // The failure's raw value ("" while hidden).
    Q_PROPERTY(QString failure READ failureName)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString informativeText READ informativeText)
    Q_PROPERTY(QStringList buttons READ buttons)
public:
    ProvisionAlert() = default;
    static ProvisionAlert hidden() { return {}; }
    static ProvisionAlert shown(DaemonProvision::Failure failure, const QString &title, const QString &informativeText,
                                const QStringList &buttons);

    bool isShown() const { return m_shown; }
    DaemonProvision::Failure failure() const { return m_failure; }
    QString failureName() const;
    const QString &title() const { return m_title; }
    const QString &informativeText() const { return m_informativeText; }
    const QStringList &buttons() const { return m_buttons; }

    bool operator==(const ProvisionAlert &) const = default;

private:
    bool m_shown = false;
    DaemonProvision::Failure m_failure = DaemonProvision::Failure::replacementFailed;
    QString m_title;
    QString m_informativeText;
    QStringList m_buttons;
};

Q_DECLARE_METATYPE(ProvisionAlert)
