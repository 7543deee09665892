/*
 * Checks the menu's placement, the entries' labels, the id that fits a target and the order of
 * entries with fixed inputs, then runs list, active machine and model together against a relay
 * peer. In that last test a saved token and a canned device list feed the store, a refresh turns
 * them into entries, and choosing one changes the active target, from which the checked entry
 * follows. The peer is started once, before the first test.
 */
#include "account/AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/ActiveMachineStore.h>
#include <Account/AnchoredMenuPlacement.h>
#include <Account/MachinePickerItem.h>
#include <Account/MachinePickerSelection.h>
#include <Account/MachineSwitcherModel.h>
#include <Account/MyMacsStore.h>

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QTest>

using namespace AccountTestSupport;

namespace {

// A null name leaves the machineName key out altogether instead of sending a JSON null.
nlohmann::json mac(int id, const char *name, bool connected)
{
    nlohmann::json o{{"id", id}, {"connected", connected}, {"revoked", false}};
    if (name)
        o["machineName"] = name;
    return o;
}

MachinePickerItem item(int64_t id, bool isLocal, std::optional<bool> online = std::nullopt,
                       std::optional<QString> host = std::nullopt, const QString &title = QStringLiteral("Mac"))
{
    MachinePickerItem i;
    i.id = id;
    i.title = title;
    i.isLocal = isLocal;
    i.isOnline = online;
    i.hostName = host;
    return i;
}

// The typed counterpart of mac(), for calling buildItems without a relay. The caller decides
// isThisMac here, whereas the store in the relay test works it out from the machine's name.
MyMacsStore::Machine machine(int64_t id, const char *name, bool connected, bool isThisMac)
{
    RelayDaemon daemon;
    daemon.id = id;
    if (name)
        daemon.machineName = QString::fromUtf8(name);
    daemon.connected = connected;
    return {daemon, isThisMac};
}

} // namespace

// The machine switcher: where its menu opens, how entries are titled, which
// entry stands for the active machine, and choosing a Mac from the account's
// list served by the relay.
class MachineSwitcherTest : public QObject {
    Q_OBJECT
private:
    RelayPeer m_relay;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_relay.start()); }

    // The menu's right edge is aligned with the anchor's, its size is cut to the content's, and
    // the result is shifted inside. In the first row the anchor ends at 300 + 120 = 420, so a menu
    // 200 wide starts at 220; its top is the anchor's bottom, 40 + 24 = 64.
    void placementIsClampedToTheContent_data()
    {
        QTest::addColumn<QRectF>("anchor");
        QTest::addColumn<QRectF>("content");
        QTest::addColumn<QSizeF>("menu");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<QRectF>("expected");
        const QRectF content(0, 0, 800, 600);
        QTest::newRow("under the anchor, right edges aligned")
            << QRectF(300, 40, 120, 24) << content << QSizeF(200, 150) << true << QRectF(220, 64, 200, 150);
        QTest::newRow("overhanging the left edge is moved right")
            << QRectF(10, 40, 60, 24) << content << QSizeF(200, 150) << true << QRectF(0, 64, 200, 150);
        // The width 1000 is cut to 800; the aligned start, 420 - 800 = -380, then becomes 0.
        QTest::newRow("wider than the content: content width at its left edge")
            << QRectF(300, 40, 120, 24) << content << QSizeF(1000, 150) << true << QRectF(0, 64, 800, 150);
        QTest::newRow("overhanging the right edge is moved left")
            << QRectF(850, 40, 120, 24) << content << QSizeF(200, 150) << true << QRectF(600, 64, 200, 150);
        // 564 + 150 = 714 passes the bottom at 600, so y becomes 600 - 150 = 450. The menu then
        // covers the anchor; it does not jump above it.
        QTest::newRow("past the bottom is moved up")
            << QRectF(300, 540, 120, 24) << content << QSizeF(200, 150) << true << QRectF(220, 450, 200, 150);
        QTest::newRow("taller than the content: content height at its top")
            << QRectF(300, 40, 120, 24) << content << QSizeF(200, 900) << true << QRectF(220, 0, 200, 600);
        // Catches clamping to zero instead of to the content's own corner: 70 - 100 = -30 has to
        // become 10.
        QTest::newRow("content not at the origin")
            << QRectF(20, 120, 50, 20) << QRectF(10, 100, 400, 300) << QSizeF(100, 80) << true
            << QRectF(10, 140, 100, 80);
        // With flipped false y grows upwards, so a menu below the anchor ends where the anchor's y
        // begins: 500 - 150 = 350.
        QTest::newRow("unflipped: the menu's top meets the anchor's bottom")
            << QRectF(300, 500, 120, 24) << content << QSizeF(200, 150) << false << QRectF(220, 350, 200, 150);
        QTest::newRow("unflipped: past the content's lower edge is raised")
            << QRectF(300, 40, 120, 24) << content << QSizeF(200, 150) << false << QRectF(220, 0, 200, 150);
    }
    void placementIsClampedToTheContent()
    {
        QFETCH(QRectF, anchor);
        QFETCH(QRectF, content);
        QFETCH(QSizeF, menu);
        QFETCH(bool, flipped);
        QFETCH(QRectF, expected);
        const QRectF placed = AnchoredMenuPlacement::requestedRect(anchor, content, menu, flipped);
        QCOMPARE(placed, expected);
        // Checked apart from the expected rect, so a table row that lets the menu stick out fails
        // too. Touching edges count as inside for QRectF.
        QVERIFY(content.contains(placed));
    }

    void placementLogLineAndPopupPoint()
    {
        // The width 200.04 shows the rounding to one decimal: the line prints 200.0.
        const QRectF requested(220, 64, 200.04, 150);
        QCOMPARE(AnchoredMenuPlacement::logLine(requested, QRectF(0, 0, 800, 600), true),
                 QStringLiteral("placement requested=(220.0,64.0,200.0,150.0) contentBounds=(0.0,0.0,800.0,600.0) "
                                "flipped=true"));
        QCOMPARE(AnchoredMenuPlacement::popupPoint(requested, true), QPointF(220, 64));
        // The popup point is the menu's top left corner as seen on screen. With y growing upwards
        // that is y + height, 350 + 150 = 500; when flipped it is the rect's own origin.
        QCOMPARE(AnchoredMenuPlacement::popupPoint(QRectF(220, 350, 200, 150), false), QPointF(220, 500));
    }

    void menuLabels_data()
    {
        QTest::addColumn<bool>("isLocal");
        QTest::addColumn<QVariant>("online");
        QTest::addColumn<QVariant>("host");
        QTest::addColumn<QString>("label");
        QTest::newRow("this Mac with its name") << true << QVariant(true) << QVariant(QStringLiteral("studio"))
                                                << QStringLiteral("Mac — studio");
        // QVariant(QString()) is a valid variant, so this row means a name that is present but
        // empty, and no dash is added. A plain QVariant() means no value.
        QTest::newRow("this Mac, empty name") << true << QVariant(true) << QVariant(QString()) << QStringLiteral("Mac");
        // The host name is set but left out, because the label carries it just for this Mac.
        QTest::newRow("remote online: no host name") << false << QVariant(true) << QVariant(QStringLiteral("box"))
                                                     << QStringLiteral("Mac");
        QTest::newRow("remote offline") << false << QVariant(false) << QVariant() << QStringLiteral("Mac (offline)");
        QTest::newRow("status unknown") << false << QVariant() << QVariant() << QStringLiteral("Mac");
        QTest::newRow("this Mac offline") << true << QVariant(false) << QVariant(QStringLiteral("s"))
                                          << QStringLiteral("Mac — s (offline)");
    }
    void menuLabels()
    {
        QFETCH(bool, isLocal);
        QFETCH(QVariant, online);
        QFETCH(QVariant, host);
        QFETCH(QString, label);
        // Validity alone decides between set and unset, so false and the empty string arrive as
        // real values.
        const MachinePickerItem i = item(7, isLocal, online.isValid() ? std::optional<bool>(online.toBool()) : std::nullopt,
                                         host.isValid() ? std::optional<QString>(host.toString()) : std::nullopt);
        QCOMPARE(i.menuLabel(), label);
        QCOMPARE(i.menuLabel(), label);
        QCOMPARE(i.isOnlineKnown(), online.isValid());
    }

    void selectionForTarget()
    {
        const QList<MachinePickerItem> twoLocal{item(3, false), item(5, true), item(6, true)};
        // Two entries are marked local; the first in list order wins, 5 before 6.
        QCOMPARE(MachinePickerSelection::idFor(MachineTarget::thisMac(), twoLocal), std::optional<int64_t>(5));
        QCOMPARE(MachinePickerSelection::idFor(MachineTarget::thisMac(), {item(3, false)}), std::nullopt);
        // A remote target is matched by id; its name differs from the entry's title and that does
        // not matter.
        QCOMPARE(MachinePickerSelection::idFor(MachineTarget::remote(3, QStringLiteral("other name")), twoLocal),
                 std::optional<int64_t>(3));
        QCOMPARE(MachinePickerSelection::idFor(MachineTarget::remote(9, QStringLiteral("gone")), twoLocal), std::nullopt);
    }

    void itemsPutThisMacFirst()
    {
        const QString thisMac = QStringLiteral("This Mac");
        // Not listed: a fallback row, then the account's Macs in order.
        const auto fallback = MachineSwitcherModel::buildItems(
            {machine(4, "Box", false, false), machine(2, nullptr, true, false)}, thisMac);
        QCOMPARE(fallback.size(), 3);
        QCOMPARE(fallback.at(0), item(MachinePickerItem::fallbackId, true, true, std::nullopt, thisMac));
        QCOMPARE(fallback.at(1).menuLabel(), QStringLiteral("Box (offline)"));
        // A Mac without a name is titled by its id. 4 stays before 2, so the entries are not
        // sorted by id.
        QCOMPARE(fallback.at(2).menuLabel(), QStringLiteral("Computer #2"));
        // Listed: this Mac's entry comes first, with its machine name.
        const auto listed = MachineSwitcherModel::buildItems(
            {machine(4, "Box", true, false), machine(8, "studio", false, true)}, thisMac);
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).id, 8);
        // This Mac was passed as not connected, yet its label has no offline mark: that flag does
        // not make the local entry offline.
        QCOMPARE(listed.at(0).menuLabel(), QStringLiteral("This Mac — studio"));
        QCOMPARE(listed.at(1).menuLabel(), QStringLiteral("Box"));
        // Nothing listed at all: the fallback row alone.
        QCOMPARE(MachineSwitcherModel::buildItems({}, thisMac).size(), 1);
    }

    void choosingFromTheRelaysList()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/daemons",
                   RelayPeerReply::json(200, nlohmann::json::array({mac(4, "Box", false), mac(8, "studio-h4", true)})));
        // The second argument is this computer's name. It equals the machineName of entry 8, which
        // is how that entry comes to be local.
        MyMacsStore store(RelayClient(m_relay.baseUrl(), RelayClient::Credential::keychain()), QStringLiteral("studio-h4"));
        ActiveMachineStore active(false, nullptr);
        MachineSwitcherModel model(store, active);
        // Before loading: the fallback row, checked for this Mac.
        QCOMPARE(model.items().size(), 1);
        QCOMPARE(model.selectedId(), std::optional<int64_t>(MachinePickerItem::fallbackId));
        QCOMPARE(model.refreshTitle(), QStringLiteral("Refresh"));

        model.refresh();
        // The list arrives asynchronously, so the test polls until the lone fallback row has given
        // way to the two Macs.
        QVERIFY(TestWait::until([&] { return model.items().size() == 2; }, 10000));
        QCOMPARE(model.items().at(0).id, 8);
        QVERIFY(model.items().at(0).isLocal);
        // Nothing was chosen and the target is still this Mac. The checked id moves from the
        // fallback to 8 because it follows the current entries.
        QCOMPARE(model.selectedId(), std::optional<int64_t>(8));

        model.choose(4);
        QCOMPARE(active.target(), MachineTarget::remote(4, QStringLiteral("Box")));
        QVERIFY(model.hasSelection());
        QCOMPARE(model.selectedIdValue(), 4);
        QCOMPARE(model.itemList()->count(), 2);
        QCOMPARE(model.itemList()->at(1).id, 4);
        // Choosing this Mac's entry selects this Mac, not a remote target.
        model.choose(8);
        QCOMPARE(active.target(), MachineTarget::thisMac());
        // A remote target the list no longer has: nothing is checked.
        active.select(MachineTarget::remote(99, QStringLiteral("Gone")));
        QVERIFY(!model.hasSelection());
        // An id no entry has changes nothing.
        model.choose(12345);
        QCOMPARE(active.target(), MachineTarget::remote(99, QStringLiteral("Gone")));
    }
};

VORLIX_TEST_MAIN_CORE(MachineSwitcherTest)
#include "MachineSwitcherTest.moc"
