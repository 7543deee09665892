#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class RelaySettings;

// The version card of the settings page: the build this computer runs and
// the relay it talks to. "· auto" marks a relay the app chose itself, never
// one the user pinned. An Alt-click on the card (or its context-menu entry)
// asks for the custom relay dialog.
class VersionCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)
    Q_PROPERTY(QString buildMarker READ buildMarker CONSTANT)
    Q_PROPERTY(bool hasBuildMarker READ hasBuildMarker CONSTANT)
    Q_PROPERTY(bool showsLocalBadge READ showsLocalBadge CONSTANT)
    Q_PROPERTY(QString relayHost READ relayHost NOTIFY relayChanged)
    Q_PROPERTY(bool showsAutoMark READ showsAutoMark NOTIFY relayChanged)

public:
    VersionCard(RelaySettings &relay, QObject *parent = nullptr);
    static VersionCard *create(QQmlEngine *engine, QJSEngine *);

    QString versionLabel() const;
    QString buildMarker() const;
    bool hasBuildMarker() const;
    bool showsLocalBadge() const;
    QString relayHost() const;
    bool showsAutoMark() const;

    // A click on the card with the modifier keys held (Qt::KeyboardModifiers):
    // with Alt among them, the custom relay dialog is asked for.
    Q_INVOKABLE void click(int modifiers);
    Q_INVOKABLE void openCustomRelayDialog();

Q_SIGNALS:
    void relayChanged();
    void customRelayDialogRequested();

private:
    RelaySettings &m_relay;
};
