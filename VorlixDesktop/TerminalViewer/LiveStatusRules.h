#pragma once

#include "LiveStatus.h"

#include <Panes/PaneContentStore.h>
#include <Panes/ViewerStateItem.h>

#include <QDateTime>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// Which status line a viewer's state and feed health give: the state first,
// the feed health only while streaming (a retrying feed shows as
// interrupted). The live and idle rows carry the age of the last update,
// in whole seconds however large, never below 0. Pure.
class LiveStatusRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static LiveStatusRules *create(QQmlEngine *, QJSEngine *) { return new LiveStatusRules; }

    static LiveStatus present(const ViewerState &state, PaneContentStore::CaptureHealth health,
                              const std::optional<QDateTime> &lastUpdate, const QDateTime &now);
    // "Live" or "Idle" alone without a last update, else with " · updated Ns ago".
    static QString liveText(const QString &prefix, const std::optional<QDateTime> &lastUpdate, const QDateTime &now);

    // For views, at the current time; an invalid last update is none.
    Q_INVOKABLE LiveStatus present(const ViewerStateItem &state, PaneContentStore::CaptureHealth health,
                                   const QDateTime &lastUpdate) const;
};
