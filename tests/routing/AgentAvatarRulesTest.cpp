/*
 * Checks the letter and the symbol an avatar shows, then renders avatars from QML. The monogram
 * and symbol tests are table driven: QtTest runs each once per row of its _data slot, with the
 * row's columns read back by QFETCH. The drawing test asserts only that an image comes back
 * without an error, and saves the pictures under one name per colour scheme.
 */
#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <Routing/AgentAvatarRules.h>
#include <TerminalViewerCore/PaneSidebarRules.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

// An agent's avatar: the monogram and symbol rules, the kind a pane's agent
// draws as, and every state drawn light and dark for review.
class AgentAvatarRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void monogram_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("monogram");
        QTest::newRow("leading blanks and punctuation") << "  --zeta worker" << "Z";
        QTest::newRow("a digit first") << "3rd pane" << "3";
        // Whitespace alone leaves nothing to show and gives "?", while "#!" in the next row, with
        // no letter or digit, falls back to its first character.
        QTest::newRow("blank") << " \n\t " << "?";
        QTest::newRow("punctuation only") << "#!" << "#";
        // Outside the BMP a character takes two UTF-16 units in a QString, so a rule that kept
        // only the first QChar would return half a surrogate pair.
        QTest::newRow("a letter outside the BMP") << QString::fromUtf8("\xF0\x9D\x90\x80x") << QString::fromUtf8("\xF0\x9D\x90\x80");
        QTest::newRow("lower case") << "éclair" << "É";
    }
    void monogram()
    {
        QFETCH(QString, label);
        QFETCH(QString, monogram);
        QCOMPARE(AgentAvatarRules::monogram(label), monogram);
    }

    void symbols_data()
    {
        QTest::addColumn<PaneAgentKind>("pane");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("claude") << PaneAgentKind::Claude << false << "sparkle";
        QTest::newRow("cursor draws as codex") << PaneAgentKind::Cursor << false << "chevron.left.forwardslash.chevron.right";
        QTest::newRow("gemini") << PaneAgentKind::Gemini << false << "diamond.fill";
        QTest::newRow("shell") << PaneAgentKind::Shell << false << "terminal.fill";
        // An empty symbol is the signal that the avatar shows its monogram instead.
        QTest::newRow("agy: the monogram") << PaneAgentKind::Agy << false << "";
        QTest::newRow("codebuddy: the monogram") << PaneAgentKind::CodeBuddy << false << "";
        QTest::newRow("opencode: the monogram") << PaneAgentKind::OpenCode << false << "";
        // The manager flag outranks the kind: Codex alone would give the chevrons.
        QTest::newRow("a manager of any kind: the crown") << PaneAgentKind::Codex << true << "crown.fill";
    }
    void symbols()
    {
        QFETCH(PaneAgentKind, pane);
        QFETCH(bool, manager);
        QFETCH(QString, symbol);
        // The pane's kind is first reduced to an avatar kind, so a row fails if either that
        // mapping or the symbol choice changes.
        QCOMPARE(AgentAvatarRules::symbol(PaneSidebarRules::avatarKind(pane), manager), symbol);
    }

    void everyStateIsDrawn()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Each model row is read by position as label, kind, running, manager, so ["Lead",
        // "codex", false, true] is an idle manager; reordering a row means changing the delegate
        // too.
        const QByteArray qml = R"(import QtQuick
import Vorlix.UiKit
import Vorlix.Routing
Rectangle {
    property bool dark: false
    VovevTheme.scheme: dark ? VovevTheme.Dark : VovevTheme.Light
    color: VovevTheme.base
    RunningPulseDriver { }
    Row {
        x: 14; y: 14; spacing: 16
        Repeater {
            model: [["Claude", "claude", true, false], ["Codex", "codex", false, false], ["Gemini", "gemini", true, false],
                    ["bash", "shell", false, false], ["opencode", "unknown", true, false], ["Lead", "codex", false, true],
                    ["Lead", "claude", true, true], [" ", "unknown", false, false]]
            delegate: AgentAvatarView {
                required property var modelData
                label: modelData[0]; kind: modelData[1]; isRunning: modelData[2]; isManager: modelData[3]
            }
        }
    }
})";
        for (const bool dark : {false, true}) {
            QString error;
            const QImage image = QmlRenderer::renderSource(engine, qml, QSize(330, 56), &error, {{QStringLiteral("dark"), dark}});
            // An image alone is not enough: error text reported beside it fails the test as well.
            QVERIFY2(!image.isNull() && error.isEmpty(), qPrintable(error));
            QmlRenderer::saveToTestOutput(image, QStringLiteral("routing-avatars-%1.png").arg(dark ? "dark" : "light"));
        }
    }
};

VORLIX_TEST_MAIN_GUI(AgentAvatarRulesTest)
#include "AgentAvatarRulesTest.moc"
