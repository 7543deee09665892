// The pane badges drawn offscreen as the sidebar rows and the header use
// them: which draw nothing (and take no room), their tints in both schemes,
// their tooltips, and the takeover badge following the app language. A
// screenshot of every badge, light and dark, goes to the test output folder.

#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/VovevPalette.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

const char *badgeScene = R"(
import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer
Rectangle {
    id: root
    property bool dark: false
    VovevTheme.scheme: dark ? VovevTheme.Dark : VovevTheme.Light
    color: VovevTheme.base
    Column {
        x: 10; y: 10; spacing: 6
        Row {
            spacing: 6
            PaneRoleBadge { objectName: "manager"; role: "manager" }
            PaneRoleBadge { objectName: "managerNarrow"; role: "manager"; showWord: false }
            PaneRoleBadge { objectName: "worker"; role: "worker" }
            PaneRoleBadge { objectName: "capitalised"; role: "Manager" }
            PaneRoleBadge { objectName: "coworker"; role: "coworker" }
            PaneLocationChip { objectName: "location"; paneId: "%3"; paneLocation: "work:1.0"; crewId: "crew-7" }
            PaneLocationChip { objectName: "emptyId"; paneId: ""; identityOnly: true }
            PaneLocationChip { objectName: "noText"; paneId: " "; paneLocation: "" }
        }
        Row {
            spacing: 6
            AgentKindBadge { objectName: "claude"; kind: "claude" }
            AgentKindBadge { objectName: "codex"; kind: "codex" }
            AgentKindBadge { objectName: "opencode"; kind: "opencode" }
            AgentKindBadge { objectName: "shell"; kind: "shell" }
            ModelBadge { objectName: "model"; label: "opus" }
            ModelBadge { objectName: "modelWithReason"; label: "o3"; reason: "set by the team" }
            ModelBadge { objectName: "noModel"; label: "" }
            TakeoverBadge { objectName: "takeover"; isTakeoverParked: true }
            TakeoverBadge { objectName: "noTakeover"; isTakeoverParked: false }
            PaneStatusBadge { objectName: "running"; isRunning: true; caption: " running\n" }
            PaneStatusBadge { objectName: "emphasised"; isRunning: true; isEmphasized: true; caption: "waiting for you" }
            PaneStatusBadge { objectName: "idle"; caption: "idle" }
            PaneStatusBadge { objectName: "blank"; caption: " \n " }
        }
        Row {
            spacing: 6
            GroupHeaderRow { objectName: "roomyGroup"; width: 240; title: "ag\u202Eent\u202C"; count: 1; runningCount: 0
                             isStale: false; isCollapsed: false; awaitingCount: 1 }
            GroupHeaderRow { objectName: "narrowGroup"; width: 200; title: "a team with a rather long name"; count: 12
                             runningCount: 3; isStale: false; isCollapsed: true; awaitingCount: 2 }
        }
    }
}
)";

} // namespace

// Each test gets a new scene from init and reads sizes, colours and texts from the live items.
class PaneBadgesViewTest : public QObject {
    Q_OBJECT

private:
    // Declared so that destruction in reverse order takes the scene first, then the window, then
    // the engine. Objects made by an engine must not outlive it, and cleanup keeps to the same
    // order.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_scene;

    QQuickItem *find(const char *name) const
    {
        return QmlRenderer::findItem(m_window->contentItem(), QString::fromLatin1(name));
    }
    // Implicit width is what the badge itself asks for, whatever the Row does with it. The result
    // of find is used directly, so the name must exist in badgeScene.
    double width(const char *name) const { return find(name)->implicitWidth(); }
    // Colours are compared as rgba() values, because QColor's own comparison also looks at the
    // colour spec and the finer channel values.
    QRgb childColor(const char *name, const char *property) const
    {
        // The badge's capsule is its first child.
        return find(name)->childItems().first()->property(property).value<QColor>().rgba();
    }

private slots:
    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        // Lets the engine find the Vorlix modules among the compiled-in resources.
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(m_engine.get());
        // The scene comes from the string; the URL only serves as its base address and as the name
        // in error messages.
        component.setData(badgeScene, QUrl(QStringLiteral("qrc:/pane-badges-test.qml")));
        m_scene.reset(qobject_cast<QQuickItem *>(component.create()));
        // create returns null when the QML has an error, and the cast does so when the root is no
        // item. The component's own error text then says why.
        QVERIFY2(m_scene, qPrintable(component.errorString()));
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(760, 110);
        // An item is drawn only once it has a visual parent in a window. This does not pass on
        // ownership, which stays with m_scene.
        m_scene->setParentItem(m_window->contentItem());
        m_scene->setSize(QSizeF(760, 110));
        m_window->show();
    }

    void cleanup()
    {
        m_scene.reset();
        m_window.reset();
        m_engine.reset();
    }

    // Both implicit sizes must be zero, since a Row skips items without width or height and so
    // adds no spacing for them either.
    void whatDrawsNothingTakesNoRoom()
    {
        // "Manager" and "coworker" show that roles are matched whole and by case, not by searching
        // for a known word. The noText chip has only a space as its id, and the blank caption only
        // white space.
        for (const char *empty : {"capitalised", "coworker", "noText", "shell", "noModel", "noTakeover", "blank"})
            QVERIFY2(width(empty) == 0 && find(empty)->implicitHeight() == 0, empty);
        for (const char *shown : {"manager", "worker", "location", "emptyId", "claude", "codex", "opencode", "model",
                                  "takeover", "running", "idle"})
            QVERIFY2(width(shown) > 0, shown);
        QVERIFY(width("managerNarrow") < width("manager"));
        // emptyId is in the shown list above although its text is empty: with identityOnly set,
        // the chip is drawn all the same.
        QCOMPARE(find("emptyId")->property("chipText").toString(), QString());
        // The id, location and crew are joined by a middle dot with a space on each side.
        QCOMPARE(find("location")->property("chipText").toString(), QStringLiteral("%3 \u00B7 work:1.0 \u00B7 crew-7"));
        // The caption was given as " running\n", so it is trimmed before it is shown.
        QCOMPARE(find("running")->property("shownCaption").toString(), QStringLiteral("running"));
    }

    // Tints follow the kind and the scheme; emphasis wins over running.
    void tintsFollowTheScheme()
    {
        // Light and dark run on the same scene, so the second round also shows that the bindings
        // follow a change of scheme and not just its first value.
        for (const bool dark : {false, true}) {
            m_scene->setProperty("dark", dark);
            QCOMPARE(find("codex")->property("tint").value<QColor>().rgba(), VovevPalette::agentCodex().resolve(dark).rgba());
            QCOMPARE(find("opencode")->property("tint").value<QColor>().rgba(),
                     VovevPalette::agentOpencode().resolve(dark).rgba());
            QCOMPARE(find("worker")->property("tint").value<QColor>().rgba(), VovevPalette::textMuted().resolve(dark).rgba());
            // This badge is both running and emphasised, so textPrimary here, where the plain
            // running badge has statusOk, proves which one wins.
            QCOMPARE(find("emphasised")->property("statusColor").value<QColor>().rgba(),
                     VovevPalette::textPrimary().resolve(dark).rgba());
            QCOMPARE(find("running")->property("statusColor").value<QColor>().rgba(),
                     VovevPalette::statusOk().resolve(dark).rgba());
            QCOMPARE(childColor("location", "color"), VovevPalette::chipFill().resolve(dark).rgba());
            QmlRenderer::saveToTestOutput(QmlRenderer::grab(m_window.get()),
                                          QStringLiteral("pane-badges-%1.png").arg(dark ? "dark" : "light"));
        }
        // Claude and the manager take the accent colour of the moment.
        QCOMPARE(find("claude")->property("tint"), find("manager")->property("tint"));
    }

    // A group's title is whole when the header has room for it; when not, it
    // gives up width before the counts, and nothing leaves the header.
    void groupTitleGivesWayOnlyWhenNeeded()
    {
        for (const char *name : {"roomyGroup", "narrowGroup"}) {
            QQuickItem *header = find(name);
            // Searched from the header and not from the window, because both groups contain an
            // item called groupTitle.
            QQuickItem *title = QmlRenderer::findItem(header, QStringLiteral("groupTitle"));
            QQuickItem *counts = QmlRenderer::findItem(header, QStringLiteral("groupAwaitingCount"));
            QVERIFY(title && counts);
            // Layout is settled only while events are processed, so the check is repeated until
            // the title has a width. The long message gives the widths involved if it never gets
            // one.
            QTRY_VERIFY2(title->width() > 0, qPrintable(QStringLiteral("%1 header=%2 content=%3 implicit=%4").arg(QLatin1String(name)).arg(header->width()).arg(title->parentItem()->width()).arg(title->implicitWidth())));
            const bool roomy = qstrcmp(name, "roomyGroup") == 0;
            // The 240 wide header with its short title must show it whole, and the 200 wide one
            // with the long title must cut it short.
            QCOMPARE(title->property("truncated").toBool(), !roomy);
            // The count's rectangle is moved into header coordinates, so its right edge can be
            // held against the header's width however deeply it is nested.
            const QRectF last = counts->mapRectToItem(header, QRectF(0, 0, counts->width(), counts->height()));
            QVERIFY2(last.right() <= header->width(), qPrintable(QString::number(last.right())));
            // Giving way has a floor: even the shortened title keeps more than 20 pixels.
            QVERIFY2(title->width() > 20, name);
        }
        // A title that reverses its letters with a right-to-left override
        // reads as it was written.
        QCOMPARE(QmlRenderer::findItem(find("roomyGroup"), QStringLiteral("groupTitle"))->property("text").toString(), QStringLiteral("AGENT"));
    }

    void tooltipsAndLanguage()
    {
        auto tooltipOf = [this](const char *name) {
            // A tooltip is a popup and not an item, so it is found among the QObject children and
            // would be missing from childItems. Its class is matched by name, which needs no
            // private Qt header.
            for (QObject *child : find(name)->children()) {
                if (child->inherits("QQuickToolTip"))
                    return child->property("text").toString();
            }
            // An answer no tooltip would give, so a missing tooltip shows up clearly in a failed
            // comparison.
            return QStringLiteral("<none>");
        };
        // Without a reason the tooltip repeats the label; with one, the reason takes its place.
        // The narrow manager badge puts the word it no longer shows into its tooltip.
        QCOMPARE(tooltipOf("model"), QStringLiteral("opus"));
        QCOMPARE(tooltipOf("modelWithReason"), QStringLiteral("set by the team"));
        QCOMPARE(tooltipOf("managerNarrow"), QStringLiteral("Manager"));
        QCOMPARE(find("takeover")->property("label").toString(), QStringLiteral("Takeover"));
        const QString englishTip = tooltipOf("takeover");
        QVERIFY(englishTip.startsWith(QStringLiteral("This pane is being taken over")));
        // cleanup does not set the language back, so checks on English text have to come before
        // this line, and this test after the others.
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        // The same scene is read again without being rebuilt, so its texts must follow the
        // language by themselves. Only a difference from English is asked for, which leaves the
        // German wording free to change.
        QVERIFY(find("takeover")->property("label").toString() != QStringLiteral("Takeover"));
        QVERIFY(tooltipOf("takeover") != englishTip);
    }
};

VORLIX_TEST_MAIN_GUI(PaneBadgesViewTest)
#include "PaneBadgesViewTest.moc"
