// Strict reading, equality and writing of pane and agent-history records.

#include "support/TestMain.h"

#include <ControlPlaneCore/ClaudeHistoryStreamEvent.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/FileSendResult.h>
#include <ControlPlaneCore/PaneEntry.h>
#include <ControlPlaneCore/RecordJson.h>

#include <QRegularExpression>
#include <QTest>

namespace {

// An entry that reads without its optional fields. The id argument replaces the empty paneId, so
// that several entries can be told apart.
nlohmann::json minimalPane(const char *id = "%1")
{
    nlohmann::json pane = nlohmann::json::parse(R"({"paneId":"","label":"a","registeredAt":1,"sessionName":"s",
        "windowIndex":0,"windowId":"@1","windowName":"w","paneIndex":0,"paneTitle":"t","cwdBasename":"c","zav":"claude",
        "topicPreview":"","paneWidth":80})");
    pane["paneId"] = id;
    return pane;
}

}  // namespace

// The records are read strictly: the first wrong field fails the whole record, and the error names
// the path to it.
class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void paneEntry_data()
    {
        QTest::addColumn<QByteArray>("patch");     // merged into a minimal entry; "null" values set null
        QTest::addColumn<QString>("remove");       // a key removed from it
        QTest::addColumn<QString>("error");        // empty: reads

        QTest::newRow("required only") << QByteArray("{}") << QString() << QString();
        // For an optional field null means the same as absent; the row "label null" shows that a
        // required field set to null counts as missing.
        QTest::newRow("optional nulls") << QByteArray(R"({"soloWindow":null,"contextPct":null,"paneLabel":null})") << QString() << QString();
        QTest::newRow("unknown key") << QByteArray(R"({"future":[1,{"x":2}]})") << QString() << QString();
        QTest::newRow("whole float registeredAt") << QByteArray(R"({"registeredAt":17})") << QString() << QString();
        // assignedAt may be fractional, while a windowIndex of 3.5 is refused below: whether a
        // number must be whole depends on the field.
        QTest::newRow("all nested") << QByteArray(R"({"assignment":{"paneId":"%1","task":"t","state":"s","assignedAt":1.5,"queuePos":0},
            "crew":{"crewId":"c","project":"p","managerPaneId":"%0","lifecycle":"l","createdBy":"u","createdAt":2},
            "paneLabel":{"paneId":"%1","customName":"n"},"agentKind":"codex","contextPct":0.42})") << QString() << QString();
        QTest::newRow("soloWindow number") << QByteArray(R"({"soloWindow":1})") << QString() << "panes[0].soloWindow: expected a boolean";
        QTest::newRow("contextPct string") << QByteArray(R"({"contextPct":"0.4"})") << QString() << "panes[0].contextPct: expected a number";
        QTest::newRow("windowIndex 3.5") << QByteArray(R"({"windowIndex":3.5})") << QString() << "panes[0].windowIndex: expected a whole number";
        // 1e19 has no fraction but exceeds the largest signed 64-bit integer, about 9.22e18, so it
        // gets the same error as 3.5.
        QTest::newRow("windowIndex too big") << QByteArray(R"({"windowIndex":1e19})") << QString() << "panes[0].windowIndex: expected a whole number";
        // An optional record may be left out, but once present it must have its own required
        // fields.
        QTest::newRow("paneLabel without paneId") << QByteArray(R"({"paneLabel":{"role":"worker"}})") << QString() << "panes[0].paneLabel.paneId: missing";
        QTest::newRow("zav missing") << QByteArray("{}") << QStringLiteral("zav") << "panes[0].zav: missing";
        QTest::newRow("label null") << QByteArray(R"({"label":null})") << QString() << "panes[0].label: missing";
        QTest::newRow("crew incomplete") << QByteArray(R"({"crew":{"crewId":"c"}})") << QString() << "panes[0].crew.project: missing";
    }

    void paneEntry()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, remove);
        QFETCH(QString, error);
        nlohmann::json pane = minimalPane();
        // update() replaces whole top-level members and stores null as a value. It cannot take a
        // key away, which is why the table has a separate column for that.
        pane.update(nlohmann::json::parse(patch.toStdString()));
        if (!remove.isEmpty())
            pane.erase(remove.toStdString());
        QString got;
        auto list = RecordJson::readArray<PaneEntry>(nlohmann::json::array({pane}), &got);
        QCOMPARE(list.has_value(), error.isEmpty());
        // The reader's path starts at the array index, so "[0].zav: missing" becomes
        // "panes[0].zav: missing". For a row that reads, nothing is put in front, and the
        // comparison also proves that the error text stayed empty.
        QCOMPARE(got.remove(QRegularExpression(QStringLiteral("^\\."))).prepend(error.isEmpty() ? QString() : QStringLiteral("panes")),
                 error);
        if (!list)
            return;
        // Writing gives the same record back, optional fields left out.
        const nlohmann::json written = list->at(0).toJson();
        // Searches the whole text, so a row whose strings contained the word "null" would fail
        // here too.
        QVERIFY(written.dump().find("null") == std::string::npos);
        QCOMPARE(PaneEntry::fromJson(written).value(), list->at(0));
    }

    void oneBadEntryFailsTheList()
    {
        nlohmann::json bad = minimalPane("%2");
        bad.erase("zav");
        nlohmann::json data = {{"panes", {minimalPane("%1"), bad, minimalPane("%3")}}};
        // The macro checks the type of the exception; the second call below is there to read its
        // text.
        QVERIFY_THROWS_EXCEPTION(ControlPlaneError, ControlPlaneClient::readPaneList(data));
        try {
            ControlPlaneClient::readPaneList(data);
        } catch (const ControlPlaneError &e) {
            // The 1 is the position in the list, counted from zero, not the pane's id, which is
            // %2. The good entries around it are not returned.
            QCOMPARE(e.description(), QStringLiteral("protocol error: data.panes[1].zav: missing"));
        }
        data["panes"].erase(1);
        const auto panes = ControlPlaneClient::readPaneList(data);
        // With the bad entry gone the same data reads, and the others keep their order.
        QCOMPARE(panes.size(), size_t(2));
        QCOMPARE(panes[1].paneId, QStringLiteral("%3"));
    }

    void paneEquality()
    {
        const PaneEntry a = PaneEntry::fromJson(minimalPane()).value();
        PaneEntry b = PaneEntry::fromJson(nlohmann::json::parse(minimalPane().dump())).value();
        QVERIFY(a == b);
        // The minimal entry has no agentKind, so setting one makes a difference even though its
        // text equals that of zav.
        b.agentKind = QStringLiteral("claude");
        QVERIFY(!(a == b));
        PaneEntry c = a;
        // A label row counts by being present, even when it holds little besides the pane's id.
        c.paneLabel = PaneLabelRow{QStringLiteral("%1"), std::nullopt, QString(), std::nullopt};
        QVERIFY(!(a == c));
    }

    void historyEquality()
    {
        const auto event = [](const char *boundary) {
            nlohmann::json j = nlohmann::json::parse(R"({"type":"replace","paneId":"%1","batch":{"mode":"m","width":80,
                "history":{"width":80,"fallback":false,"segments":[{"segmentId":"s","sessionId":"x","boundary":"b",
                "entries":[{"eventId":"e","cursor":{"sessionId":"x","offset":3},"kind":"k","lines":["a"]}]}]},
                "liveFrames":[{"eventId":"f","cursor":{"sessionId":"x","offset":4},"kind":"k","text":"t","sequence":1,"lines":[]}]}})");
            // A null pointer leaves the key out, while "" stores an empty text; the comparisons
            // below depend on this difference.
            if (boundary)
                j["batch"]["history"]["segments"][0]["entries"][0]["boundary"] = boundary;
            return ClaudeHistoryStreamEvent::fromJson(j).value();
        };
        QVERIFY(event(nullptr) == event(nullptr));
        // An absent boundary and an empty one are different values.
        QVERIFY(!(event(nullptr) == event("")));
        const auto e = event("");
        // The empty boundary has to survive writing: if toJson dropped it, the record read back
        // would compare as unequal.
        QCOMPARE(ClaudeHistoryStreamEvent::fromJson(e.toJson()).value(), e);
        QCOMPARE(e.batch->liveFrames.at(0).sequence, int64_t(1));
    }

    void fileSendResult()
    {
        // "ok" is enough by itself. The last check of this test shows that it is also required,
        // even when "paths" is well formed.
        QVERIFY(FileSendResult::fromJson(nlohmann::json::parse(R"({"ok":true})")).has_value());
        QString error;
        QVERIFY(!FileSendResult::fromJson(nlohmann::json::parse(R"({"ok":true,"paths":[1]})"), &error));
        QCOMPARE(error, QStringLiteral("paths: expected an array of strings"));
        QVERIFY(!FileSendResult::fromJson(nlohmann::json::parse(R"({"paths":[]})")));
    }

    void modelCatalog()
    {
        QVERIFY(!ServedModelCatalog::fromJson(nlohmann::json::object()));
        QString error;
        // Called directly, fromJson starts its path at the record itself, so there is no "data."
        // in front; the key "claude" of the map is part of the path.
        QVERIFY(!ServedModelCatalog::fromJson(
            nlohmann::json::parse(R"({"kinds":{"claude":{"models":[{"id":"a","deprecated":"yes"}]}}})"), &error));
        QCOMPARE(error, QStringLiteral("kinds.claude.models[0].deprecated: expected a boolean"));
        // readCatalog answers nullopt for the same empty object that the strict reader refuses,
        // and does not throw.
        QVERIFY(ControlPlaneClient::readCatalog(nlohmann::json::object()) == std::nullopt);
    }
};

VORLIX_TEST_MAIN_CORE(RecordsTest)
#include "RecordsTest.moc"
