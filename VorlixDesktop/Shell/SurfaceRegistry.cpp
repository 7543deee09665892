/*
 * Holds the table of pages and the lookups over it. entries() builds the rows on first use and
 * keeps them until the program ends, so resolve() and entry() can hand out pointers and references
 * into the table. VorlixSurface::all() filters the same table without sorting it, so the row order
 * here is also the order of the lists made from it.
 */
#include "SurfaceRegistry.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSurfaceRegistry, "com.quindarvel.vorlix.surfaces")

namespace {

using S = VorlixSurface::Section;
constexpr int command = VorlixSurface::command;
constexpr int shift = VorlixSurface::shift;

using P = SurfaceRegistry::Page;

SurfaceRegistry::Entry row(P name, const char *id, const char *titleKey, const char *icon, S section,
                             std::optional<QChar> key, int modifiers, const char *page, QStringList aliases = {})
{
    VorlixSurface surface{QString::fromUtf8(id), QString::fromUtf8(titleKey), QString::fromUtf8(icon), section, key,
                          modifiers};
    return {name, surface, QString::fromUtf8(page), std::move(aliases)};
}

} // namespace

namespace SurfaceRegistry {

const QList<Entry> &entries()
{
    // Modifiers are bit flags that combine with |: Skills has shift | command, which is 4 | 8 =
    // 12. A pushed page has no key and 0.
    static const QList<Entry> table{
        row(P::LiveTerminal, "terminal-viewer", "Live Terminal", "terminal", S::surfaces, QChar(u'0'), command, ""),
        row(P::AgentTeam, "crew-control", "Agent Team", "person.3", S::surfaces, QChar(u'1'), command,
              "qrc:/Vorlix/Teams/CrewControlView.qml"),
        row(P::AccountBoard, "account-board", "Account Board", "square.grid.2x2", S::surfaces, QChar(u'2'), command,
              "qrc:/Vorlix/Account/RelayBoardView.qml"),
        row(P::Inbox, "inbox", "Inbox", "tray", S::surfaces, QChar(u'3'), command, "qrc:/Vorlix/Inbox/InboxView.qml"),
        row(P::LocalServers, "local-servers", "Local Servers", "server.rack", S::surfaces, QChar(u'4'), command,
              "qrc:/Vorlix/LocalServers/LocalServersView.qml", {QStringLiteral("my-macs")}),
        row(P::Activity, "activity", "Activity", "chart.bar.xaxis", S::surfaces, QChar(u'5'), command,
              "qrc:/Vorlix/TaskBoard/ActivityView.qml"),
        row(P::Devices, "devices", "Devices", "checkmark.shield", S::surfaces, QChar(u'6'), command,
              "qrc:/Vorlix/Devices/DeviceApprovalView.qml"),
        row(P::Skills, "skills", "Skills", "wrench.and.screwdriver", S::surfaces, QChar(u'k'), shift | command,
              "qrc:/Vorlix/Routing/SkillsView.qml"),
        row(P::Settings, "settings", "Settings", "gearshape", S::surfaces, QChar(u','), command,
              "qrc:/Vorlix/Settings/SettingsView.qml"),
        row(P::SetupStatus, "setup-status", "Get this computer ready", "checklist", S::setup, QChar(u'g'), command,
              "qrc:/Vorlix/Setup/SetupChecklistView.qml"),
        // Pages pushed over a surface, with a way back; not on the rail.
        row(P::SignIn, "sign-in", "macos.account_sign_in_page.sign_in", "person.crop.circle", S::pushed, std::nullopt, 0,
              "qrc:/Vorlix/Account/AccountSignInPage.qml"),
        row(P::PairQrAdmission, "pair-qr-admission", "setup.pairing.title", "qrcode", S::pushed, std::nullopt, 0,
              "qrc:/Vorlix/Setup/PairingSetupView.qml"),
    };
    return table;
}

const Entry *resolve(const QString &idOrAlias)
{
    // Id and aliases are tested row by row and the first match wins, so an id or alias repeated in
    // a later row would never be reached. Keep them unique across the whole table.
    for (const Entry &e : entries()) {
        if (e.surface.id == idOrAlias || e.aliases.contains(idOrAlias))
            return &e;
    }
    return nullptr;
}

const Entry &entry(Page page)
{
    for (const Entry &e : entries()) {
        if (e.name == page)
            return e;
    }
    // Reached only if a Page value has no row, and then the behaviour is undefined: a new Page
    // value needs its row in the same change.
    Q_UNREACHABLE();
}

QString pageSource(const QString &idOrAlias)
{
    // An alias gives the same page as the id: "my-macs" and "local-servers" both lead to
    // LocalServersView.qml.
    if (const Entry *e = resolve(idOrAlias))
        return e->page;
    qCWarning(lcSurfaceRegistry) << "no page is declared for the surface id" << idOrAlias;
    return {};
}

} // namespace SurfaceRegistry
