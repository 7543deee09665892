#pragma once

#include "VorlixSurface.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Every page the main window shows, declared once: its surface (id, title
// key, icon, rail section and shortcut), the page's address in its area's
// module, and the other ids that lead to it. The rail, the router and the
// page host all read this table.
namespace SurfaceRegistry {
Q_NAMESPACE
QML_NAMED_ELEMENT(Surface)

// Every page by name, for views that open one (MainWindowRouter.show).
enum class Page {
    LiveTerminal,
    AgentTeam,
    AccountBoard,
    Inbox,
    LocalServers,
    Activity,
    Devices,
    Skills,
    Settings,
    SetupStatus,
    SignIn,
    PairQrAdmission,
};
Q_ENUM_NS(Page)

struct Entry {
    Page name;
    VorlixSurface surface;
    // "qrc:/…" of the page; "" for the Live Terminal, which the window holds itself.
    QString page;
    QStringList aliases;
};

const QList<Entry> &entries();
// The entry an id or one of its aliases names (case-sensitive), else null.
const Entry *resolve(const QString &idOrAlias);
const Entry &entry(Page page);
// The page of an id or alias. An id no entry names gives "" and a warning:
// a page asked for by a mistyped id shows nothing, and says so in the log.
QString pageSource(const QString &idOrAlias);

} // namespace SurfaceRegistry
