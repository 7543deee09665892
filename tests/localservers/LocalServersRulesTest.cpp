// The Local Servers page's rules over plain values: which port texts the add
// bar accepts, the picker's rows, each row's title, scope line and actions,
// and how this computer is recognised among the account's computers.

#include "support/TestMain.h"

#include <Account/LocalMachineIdentity.h>
#include <Foundation/LanguageManager.h>
#include <LocalServers/LocalServersRules.h>
#include <Platform/InMemoryMachineName.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QTest>

using namespace LocalServersRules;
// Lets std::optional<int64_t> be a test data column. An empty optional is the expected answer for
// a refused port text and for an account without this computer.
Q_DECLARE_METATYPE(std::optional<int64_t>)

class LocalServersRulesTest : public QObject {
    Q_OBJECT

    static RelayDaemon daemon(int64_t id, const char *name)
    {
        // The computer is built from JSON, through the same reader type that relay data uses. With
        // a null name the key is left out, which keeps a computer without a name distinct from one
        // whose name is blank.
        nlohmann::json json{{"id", id}, {"connected", true}};
        if (name)
            json["machineName"] = name;
        JsonReader reader(json);
        return *readRelayDaemon(reader);
    }
    static QList<int64_t> ids(const QList<RelayDaemon> &daemons)
    {
        // Reduces the computers to their ids, so a test can compare their order in one step.
        QList<int64_t> out;
        for (const RelayDaemon &d : daemons)
            out << d.id;
        return out;
    }

private Q_SLOTS:
    // The expected texts below are English, so the language is fixed before the first test instead
    // of following the system's.
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    void portText_data()
    {
        // parsePort() judges only whether the text is a whole number. Whether the number is a
        // usable port is decided later, so the user can be told which number was refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int64_t>>("port");
        QTest::newRow("plain") << "3000" << std::optional<int64_t>(3000);
        QTest::newRow("blanks around") << " 3000 " << std::optional<int64_t>(3000);
        // Trimming covers tabs and the no-break space as well as plain blanks, as may come with
        // pasted text.
        QTest::newRow("tab and no-break space") << "\t3000\u00A0" << std::optional<int64_t>(3000);
        QTest::newRow("plus sign") << "+3000" << std::optional<int64_t>(3000);
        QTest::newRow("out of range passes the page") << "70000" << std::optional<int64_t>(70000);
        QTest::newRow("negative passes the page") << "-1" << std::optional<int64_t>(-1);
        QTest::newRow("64-bit maximum") << "9223372036854775807" << std::optional<int64_t>(INT64_MAX);
        QTest::newRow("64-bit minimum") << "-9223372036854775808" << std::optional<int64_t>(INT64_MIN);
        // One more than the 64-bit maximum must give no value, neither wrapping round to a
        // negative number nor stopping at the maximum.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << std::optional<int64_t>();
        // A line break is not among the trimmed blanks, so it makes the text invalid although the
        // digits are fine.
        QTest::newRow("line break") << "3000\n" << std::optional<int64_t>();
        QTest::newRow("decimal") << "3000.0" << std::optional<int64_t>();
        QTest::newRow("letters") << "abc" << std::optional<int64_t>();
        QTest::newRow("empty") << "" << std::optional<int64_t>();
        QTest::newRow("sign alone") << "+" << std::optional<int64_t>();
        // These are Arabic-Indic digits spelling 3000. Unicode counts them as digits, but only 0
        // to 9 are accepted.
        QTest::newRow("other digits") << "\u0663\u0660\u0660\u0660" << std::optional<int64_t>();
    }
    void portText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int64_t>, port);
        QCOMPARE(parsePort(text), port);
    }

    void labelsKeepLineBreaks()
    {
        QCOMPARE(trimmedField(QStringLiteral("  web  ")), QStringLiteral("web"));
        // Only the leading blank goes; the line break at the end stays part of the label.
        QCOMPARE(trimmedField(QStringLiteral(" web\n")), QStringLiteral("web\n"));
        QCOMPARE(trimmedField(QString()), QString());
    }

    void pickerRows()
    {
        // This computer is given as offline and with a LAN address on purpose: its picker row must
        // still be online and must not show the address.
        MachinePortsGroup local;
        local.daemonId = 4;
        local.machineName = QStringLiteral("studio");
        local.isLocal = true;
        local.isOnline = false;
        local.lanIp = QStringLiteral("10.0.0.2");
        MachinePortsGroup office;
        office.daemonId = 9;
        office.machineName = QStringLiteral("Office");
        office.isOnline = true;
        // The blanks around the address must be gone in the subtitle.
        office.lanIp = QStringLiteral(" 192.168.1.5 ");
        // Copied from office, so it differs only in the fields set below. Its address is nothing
        // but blanks, which must drop the separator too and leave plain "Connected via relay".
        MachinePortsGroup away = office;
        away.daemonId = 10;
        away.lanIp = QStringLiteral("  ");
        away.isOnline = false;
        const QList<MachinePickerItem> items = pickerItems({local, office, away});
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).title, QStringLiteral("This computer"));
        // The title already says "This computer", so the machine's own name moves to the end of
        // the subtitle.
        QCOMPARE(items.at(0).subtitle, QStringLiteral("Local — fast socket, always available \u00B7 studio"));
        QCOMPARE(items.at(0).isOnline, std::optional<bool>(true));
        QVERIFY(items.at(0).isLocal);
        QCOMPARE(items.at(1).title, QStringLiteral("Office"));
        QCOMPARE(items.at(1).subtitle, QStringLiteral("Connected via relay \u00B7 192.168.1.5"));
        QCOMPARE(items.at(1).hostName, std::optional<QString>(QStringLiteral("Office")));
        QCOMPARE(items.at(2).subtitle, QStringLiteral("Connected via relay"));
        QCOMPARE(items.at(2).isOnline, std::optional<bool>(false));
    }

    void rows()
    {
        QCOMPARE(portTitle(3000, QStringLiteral("node")), QStringLiteral("3000 \u00B7 node"));
        QCOMPARE(portTitle(3000, QString()), QStringLiteral("Port 3000"));
        // The key joins computer and port, so port 3000 on two computers gives two different rows,
        // such as 4:3000 and 9:3000.
        QCOMPARE(rowKey(0, 3000), QStringLiteral("0:3000"));
        const QString loopback = scopeText(true, QStringLiteral("127.0.0.1"));
        const QString everywhere = scopeText(true, QStringLiteral("0.0.0.0"));
        QVERIFY(loopback != everywhere);
        for (const char *host : {"::1", "[::1]", "127.0.0.2"})
            QCOMPARE(scopeText(true, QString::fromLatin1(host)), loopback);
        // Anything that is not a literal loopback address gets the wider label, localhost
        // included, because names are not resolved.
        for (const char *host : {"::", "[::]", "localhost", "192.168.1.5"})
            QCOMPARE(scopeText(true, QString::fromLatin1(host)), everywhere);
        // When nothing listens the address no longer matters: even a loopback one gives "Not
        // running".
        QCOMPARE(scopeText(false, QStringLiteral("127.0.0.1")), QStringLiteral("Not running"));
    }

    void rowActions_data()
    {
        // The kind travels as an int, which needs no metatype for RowKind; rowActions() casts it
        // back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("share");
        QTest::addColumn<bool>("remove");
        // Three separate rules show in these rows: open needs a listening port, share needs a
        // discovered one, and remove needs one pinned on this computer. A pinned port on another
        // computer can therefore be opened but never removed from here.
        QTest::newRow("pinned here, listening") << int(RowKind::Pinned) << true << true << true << false << true;
        QTest::newRow("pinned here, idle") << int(RowKind::Pinned) << true << false << false << false << true;
        QTest::newRow("pinned there, listening") << int(RowKind::Pinned) << false << true << true << false << false;
        QTest::newRow("pinned there, idle") << int(RowKind::Pinned) << false << false << false << false << false;
        QTest::newRow("discovered here") << int(RowKind::Discovered) << true << true << true << true << false;
        // Share depends neither on the computer nor on the port being up, so it is offered even
        // here.
        QTest::newRow("discovered there, idle") << int(RowKind::Discovered) << false << false << false << true << false;
    }
    void rowActions()
    {
        QFETCH(int, kind);
        QFETCH(bool, local);
        QFETCH(bool, listening);
        QFETCH(bool, open);
        QFETCH(bool, share);
        QFETCH(bool, remove);
        // All three actions are compared as one value, so an action offered by mistake fails as
        // surely as a missing one.
        QCOMPARE(actions(RowKind(kind), local, listening), (RowActions{open, share, remove}));
    }

    void thisComputerAmongTheAccounts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int64_t>>("order");
        QTest::addColumn<std::optional<int64_t>>("local");
        // Case and the .local ending are ignored, so Studio.local matches computer 2. It moves to
        // the front and the others keep the relay's order: 1, 4, 2, 5, 3 becomes 2, 1, 4, 5, 3.
        QTest::newRow("studio matches Studio.local, listed first")
            << QStringList{"Studio.local"} << QList<int64_t>{2, 1, 4, 5, 3} << std::optional<int64_t>(2);
        // Without a match the order is left exactly as the relay gave it, and no computer is
        // local.
        QTest::newRow("nothing matches") << QStringList{"Laptop"} << QList<int64_t>{1, 4, 2, 5, 3} << std::optional<int64_t>();
        // BÜRO and buro.local meet once accents, case and the ending are removed.
        QTest::newRow("accents and case fold")
            << QStringList{"BÜRO"} << QList<int64_t>{3, 1, 4, 2, 5} << std::optional<int64_t>(3);
        // Many machines call themselves localhost, so it identifies none. The blank name must not
        // match computer 5 either, whose name is blank too.
        QTest::newRow("localhost names nobody")
            << QStringList{"localhost", "  "} << QList<int64_t>{1, 4, 2, 5, 3} << std::optional<int64_t>();
    }
    void thisComputerAmongTheAccounts()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int64_t>, order);
        QFETCH(std::optional<int64_t>, local);
        // Computers without a name, or with a blank one, never match.
        const QList<RelayDaemon> daemons{daemon(1, "Office"), daemon(4, nullptr), daemon(2, "studio"), daemon(5, "  "),
                                         daemon(3, "buro.local")};
        // The raw names go through candidatesFrom() first, and resolveLocal() then looks for them
        // among the computers, giving both the local id and the new order.
        const auto resolution = LocalMachineIdentity::resolveLocal(daemons, LocalMachineIdentity::candidatesFrom(names));
        QCOMPARE(resolution.localId, local);
        QCOMPARE(ids(resolution.daemons), order);
    }

    void theFirstMatchInTheRelaysOrderWins()
    {
        // Both names come down to studio, so both would match. The earlier one is taken, and the
        // other stays in the list as an ordinary computer.
        const auto resolution = LocalMachineIdentity::resolveLocal({daemon(1, "Studio.local"), daemon(2, "STUDIO")},
                                                                   {QStringLiteral("studio")});
        QCOMPARE(resolution.localId, std::optional<int64_t>(1));
        QCOMPARE(ids(resolution.daemons), (QList<int64_t>{1, 2}));
    }

    // The system's names join the host name: the name the user set, then
    // the host-name service's; one per normalised form, loopback never.
    void candidatesIncludeTheSystemsNames()
    {
        // The second name, air, has the same normalised form as the host name Air.local passed
        // below, so it must be left out as a duplicate.
        auto names = std::make_shared<InMemoryMachineName>(QStringLiteral("Dana's Workstation"), QStringLiteral("air"));
        // The names arrive from a coroutine; waitFor() blocks until it has finished, so the checks
        // see the complete list.
        const QStringList candidates =
            QCoro::waitFor(LocalMachineIdentity::localIdentityCandidates(QStringLiteral("Air.local"), names));
        // Only the first two places are fixed: the host name, then the name the user set. Later
        // entries are not compared, apart from the two exclusions below.
        QCOMPARE(candidates.mid(0, 2), (QStringList{QStringLiteral("Air.local"), QStringLiteral("Dana's Workstation")}));
        // This lookup is case-sensitive and matches whole names, so the Air.local already in the
        // list does not trip it.
        QVERIFY(!candidates.contains(QStringLiteral("air")));
        QVERIFY(!candidates.contains(QStringLiteral("localhost")));
    }
};

VORLIX_TEST_MAIN_CORE(LocalServersRulesTest)
#include "LocalServersRulesTest.moc"
