/*
 * Checks the rules behind the pane header's texts and badges as plain function calls, with no
 * scene and no daemon. Table cells for optional strings pass through one helper that turns a
 * marker into an absent value, so absent and empty stay separate inputs. The live status rows are
 * all measured against one fixed time. Only the computer-name test is asynchronous: it reads the
 * name, waits for the load, then reads it again.
 */
#include "support/AsyncWait.h"
#include "support/TestMain.h"

#include <Account/LocalMachineIdentity.h>
#include <Platform/InMemoryMachineName.h>
#include <TerminalViewer/LiveStatusRules.h>
#include <TerminalViewer/LocalHostName.h>
#include <TerminalViewer/MacPaneIdentity.h>
#include <TerminalViewer/PaneBadgeRules.h>

#include <QSignalSpy>
#include <QTest>

using Health = PaneContentStore::CaptureHealth;


namespace {

// "-" stands for none in the tables below.
std::optional<QString> optionalCell(const QString &cell)
{
    // Just a lone dash means none. An empty cell stays a present but empty string, a difference
    // the location chip rows depend on.
    return cell == QLatin1String("-") ? std::nullopt : std::optional(cell);
}

// Serves both as the current time given to the status rules and as the base of the last update, so
// the ages in the texts do not depend on when the test runs.
const QDateTime headerRulesNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

} // namespace

// What the pane header and its badges show for a pane's fields, the live
// status line for a viewer's state, and this computer's name.
class PaneHeaderRulesTest : public QObject {
    Q_OBJECT

private slots:
    void paneIdentity_data()
    {
        QTest::addColumn<QString>("paneId");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "%3" << "work:1.0" << "%3 \u00B7 work:1.0";
        // Each half is trimmed on its own, and a half that is blank after that counts as absent,
        // so the separator appears just when both are left.
        QTest::newRow("spaces and a line break around") << "  %3\n" << "\twork:1.0 " << "%3 \u00B7 work:1.0";
        QTest::newRow("id only") << "%3" << "-" << "%3";
        QTest::newRow("blank context") << "%3" << "   " << "%3";
        QTest::newRow("context only") << "-" << "work:1.0" << "work:1.0";
        QTest::newRow("blank id") << "  " << "work:1.0" << "work:1.0";
        QTest::newRow("neither") << "-" << "-" << "-";
        QTest::newRow("both blank") << " \n" << "  " << "-";
    }
    void paneIdentity()
    {
        QFETCH(QString, paneId);
        QFETCH(QString, context);
        QFETCH(QString, expected);
        QCOMPARE(MacPaneIdentity::display(optionalCell(paneId), optionalCell(context)), optionalCell(expected));
    }

    void locationChip_data()
    {
        QTest::addColumn<QString>("crewId");
        QTest::addColumn<QString>("paneId");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("identityOnly");
        QTest::addColumn<QString>("expected");
        QTest::newRow("identity and team") << "crew-7" << "%3" << "work:1.0" << false << "%3 \u00B7 work:1.0 \u00B7 crew-7";
        QTest::newRow("no team") << "-" << "%3" << "work:1.0" << false << "%3 \u00B7 work:1.0";
        QTest::newRow("empty team") << "" << "%3" << "" << false << "%3";
        QTest::newRow("team only") << "crew-7" << " " << "" << false << "crew-7";
        QTest::newRow("nothing") << "" << "" << "" << false << "-";
        // Here the pane id is returned untouched, spaces included, and team and location are
        // ignored. An empty id then gives a present, empty text, where the joined form gives none.
        QTest::newRow("identity only keeps the id as it is") << "crew-7" << " %3 " << "work:1.0" << true << " %3 ";
        QTest::newRow("identity only, empty id: an empty chip") << "crew-7" << "" << "work:1.0" << true << "";
    }
    void locationChip()
    {
        QFETCH(QString, crewId);
        QFETCH(QString, paneId);
        QFETCH(QString, location);
        QFETCH(bool, identityOnly);
        QFETCH(QString, expected);
        QCOMPARE(PaneBadgeRules::locationText(optionalCell(crewId), paneId, location, identityOnly),
                 optionalCell(expected));
    }

    void badges()
    {
        using Pill = PaneBadgeRules::RolePill;
        // Roles match exactly: no case folding, no trimming, no partial match. Other text gets no
        // pill instead of a default one.
        const struct {
            const char *role;
            Pill pill;
        } roles[] = {{"manager", Pill::Manager}, {"worker", Pill::Worker}, {"Manager", Pill::None},
                     {" worker", Pill::None},    {"coworker", Pill::None}, {"", Pill::None}};
        for (const auto &row : roles)
            QVERIFY2(PaneBadgeRules::rolePill(QString::fromUtf8(row.role)) == row.pill, row.role);

        // A kind outside the known spellings gets an empty string for both label and tint. The
        // capitalised Claude row shows that the key is case-sensitive even where it equals the
        // label.
        const struct {
            const char *kind;
            const char *label;
            const char *tint;
        } kinds[] = {{"claude", "Claude", "accent"},       {"codex", "Codex", "agentCodex"},
                     {"cursor", "Cursor", "agentCursor"},  {"gemini", "Gemini", "agentGemini"},
                     {"agy", "AGY", "agentAgy"},           {"codebuddy", "CodeBuddy", "agentCodebuddy"},
                     {"opencode", "OpenCode", "agentOpencode"}, {"shell", "", ""},
                     {"unknown", "", ""},                  {"Claude", "", ""}};
        for (const auto &row : kinds) {
            QCOMPARE(PaneBadgeRules::agentKindLabel(QString::fromUtf8(row.kind)), QString::fromUtf8(row.label));
            QCOMPARE(PaneBadgeRules::agentKindTint(QString::fromUtf8(row.kind)), QString::fromUtf8(row.tint));
        }

        QCOMPARE(PaneBadgeRules::statusCaption(QStringLiteral("  running \n")), QStringLiteral("running"));
        QCOMPARE(PaneBadgeRules::statusCaption(QStringLiteral(" \n\t ")), QString());
    }

    void liveStatus_data()
    {
        QTest::addColumn<ViewerState>("state");
        QTest::addColumn<Health>("health");
        QTest::addColumn<qint64>("updatedMsAgo");  // -1: never updated
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("text");
        const QString interrupted = QStringLiteral("interrupted");
        // A reconnecting viewer keeps its own kind although the capture is retrying too, and it is
        // the one state in this table whose attempt number comes through.
        QTest::newRow("reconnecting") << ViewerState::reconnecting(3) << Health::Retrying << qint64(2000)
                                      << "reconnecting" << 3 << "";
        // An update 4000 ms before the fixed time reads as 4s. With no update at all the age is
        // left out and the bare word remains, as in the next row.
        QTest::newRow("running, live") << ViewerState::streamingRunning() << Health::Live << qint64(4000) << "live" << 0
                                       << "Live \u00B7 updated 4s ago";
        QTest::newRow("running, waiting") << ViewerState::streamingRunning() << Health::Waiting << qint64(-1) << "live"
                                          << 0 << "Live";
        // A retrying capture overrides both running and idle, and the text is emptied, so no age
        // is shown beside the interruption.
        QTest::newRow("running, retrying") << ViewerState::streamingRunning() << Health::Retrying << qint64(4000)
                                           << interrupted << 0 << "";
        QTest::newRow("idle") << ViewerState::streamingIdle() << Health::Live << qint64(61400) << "idle" << 0
                              << "Idle \u00B7 updated 61s ago";
        QTest::newRow("idle, retrying") << ViewerState::streamingIdle() << Health::Retrying << qint64(0) << interrupted
                                        << 0 << "";
        QTest::newRow("an hour stays in seconds") << ViewerState::streamingIdle() << Health::Live << qint64(3600000)
                                                  << "idle" << 0 << "Idle \u00B7 updated 3600s ago";
        // 2500 ms is exactly 2.5 s: rounding half up would read 3s, rounding half to even reads
        // 2s.
        QTest::newRow("half a second rounds to even") << ViewerState::streamingRunning() << Health::Live << qint64(2500)
                                                      << "live" << 0 << "Live \u00B7 updated 2s ago";
        // An update stamped 9 s after the fixed time is held at 0s instead of giving a negative
        // age.
        QTest::newRow("updated in the future") << ViewerState::streamingRunning() << Health::Live << qint64(-9000)
                                               << "live" << 0 << "Live \u00B7 updated 0s ago";
        // Ended wins over a retrying capture, so a finished pane is not reported as interrupted.
        QTest::newRow("ended") << ViewerState::paneEnded() << Health::Retrying << qint64(1000) << "ended" << 0 << "";
        // The retrying health must not turn these states into an interruption. The 2 given to
        // localAccountUnreachable does not reach attempt() either, which stays 0.
        for (const ViewerState &quiet : {ViewerState::connecting(), ViewerState::noPanes(), ViewerState::daemonNotRunning(),
                                         ViewerState::signedOut(), ViewerState::localAccountMismatch(),
                                         ViewerState::localAccountUnreachable(2)})
            QTest::addRow("nothing while %d", int(quiet.kind())) << quiet << Health::Retrying << qint64(1000) << "hidden"
                                                                 << 0 << "";
    }
    void liveStatus()
    {
        QFETCH(ViewerState, state);
        QFETCH(Health, health);
        QFETCH(qint64, updatedMsAgo);
        QFETCH(QString, kind);
        QFETCH(int, attempt);
        QFETCH(QString, text);
        // -9000 stands for an update 9 s in the future; -1 for none.
        const std::optional<QDateTime> lastUpdate =
            updatedMsAgo == -1 ? std::nullopt
                               : std::optional(headerRulesNow.addMSecs(updatedMsAgo == -9000 ? 9000 : -updatedMsAgo));
        const LiveStatus status = LiveStatusRules::present(state, health, lastUpdate, headerRulesNow);
        QCOMPARE(status.kindName(), kind);
        QCOMPARE(status.attempt(), attempt);
        QCOMPARE(status.liveText(), text);
    }

    // The user's name for the computer, else its host name, else the
    // process's host name.
    void localHostName_data()
    {
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");  // "=": the process's host name
        QTest::newRow("pretty") << "Ana\u2019s Laptop" << "ana-laptop" << "Ana\u2019s Laptop";
        QTest::newRow("host name only") << "-" << "ana-laptop" << "ana-laptop";
        // The process's host name differs from machine to machine, so the table holds a marker
        // that the test swaps for the live value.
        QTest::newRow("neither") << "-" << "-" << "=";
    }
    void localHostName()
    {
        QFETCH(QString, pretty);
        QFETCH(QString, host);
        QFETCH(QString, expected);
        LocalHostName name(std::make_shared<InMemoryMachineName>(optionalCell(pretty), optionalCell(host)));
        // Even before load() the name is usable: it is the process's host name. This check has to
        // stay ahead of the load, which replaces that name when the machine supplies another.
        QCOMPARE(name.name(), LocalMachineIdentity::hostName());
        AsyncWait::wait(name.load());
        QCOMPARE(name.name(), expected == "=" ? LocalMachineIdentity::hostName() : expected);
    }
};

VORLIX_TEST_MAIN_CORE(PaneHeaderRulesTest)
#include "PaneHeaderRulesTest.moc"
