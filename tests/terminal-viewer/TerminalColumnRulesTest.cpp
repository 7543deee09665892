// The terminal column's decisions: what each viewer state shows (empty state,
// its texts, its one action, the spinner) with the unreachable state's message
// by attempt; which error the pill shows; which prompts get
// the awaiting card; and which answer options take the warning tint.

#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <Panes/AwaitingPromptItem.h>
#include <TerminalViewer/ApprovalCardRules.h>
#include <TerminalViewer/TerminalColumnRules.h>

#include <QTest>

using Action = ViewerEmptyStateContent::Action;
using ColumnContent = TerminalColumnRules::Content;

// Checks decisions that are plain function results, so no window or daemon is needed. Most tests
// are pairs: the _data slot lists named rows and the slot of the same name runs once per row,
// fetching the columns by name. A new state, style or label is therefore covered by adding a row.
class TerminalColumnRulesTest : public QObject {
    Q_OBJECT

private slots:
    // The expected texts below are English literals, so the language has to be fixed before any
    // row is compared.
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    // Values in a row are streamed in the order in which the columns are added here. Enum values
    // travel as int and are compared as int.
    void whatEachStateShows_data()
    {
        QTest::addColumn<ViewerState>("state");
        QTest::addColumn<bool>("daemonRunning");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("progress");

        // Rows that show a terminal stack use this for their texts only to fill the columns; the
        // test returns before comparing them.
        const QString none;
        // Losing the connection does not take the terminal away: the third attempt still gets the
        // canvas, without a spinner or an action.
        QTest::newRow("reconnecting keeps the terminal") << ViewerState::reconnecting(3) << false << int(ColumnContent::CanvasStack)
                                                          << none << none << none << int(Action::None) << false;
        QTest::newRow("running") << ViewerState::streamingRunning() << false << int(ColumnContent::CanvasStack) << none << none
                                 << none << int(Action::None) << false;
        QTest::newRow("idle") << ViewerState::streamingIdle() << false << int(ColumnContent::CanvasStack) << none << none << none
                              << int(Action::None) << false;
        // An ended pane has a stack of its own and is not an empty state, so emptyState must give
        // nothing for it.
        QTest::newRow("pane ended") << ViewerState::paneEnded() << false << int(ColumnContent::PaneEndedStack) << none << none
                                    << none << int(Action::None) << false;
        QTest::newRow("unreachable") << ViewerState::localAccountUnreachable(2) << false << int(ColumnContent::EmptyState)
                                     << "dot.radiowaves.left.and.right" << "Checking this computer…" << none
                                     << int(Action::None) << true;
        QTest::newRow("connecting") << ViewerState::connecting() << false << int(ColumnContent::EmptyState)
                                    << "dot.radiowaves.left.and.right" << "Connecting…" << none << int(Action::None) << true;
        QTest::newRow("not running") << ViewerState::daemonNotRunning() << false << int(ColumnContent::EmptyState)
                                     << "bolt.horizontal.circle" << "Vorlix isn't running" << "Start Vorlix"
                                     << int(Action::StartDaemon) << false;
        // Differs from the row above only in daemonRunning: the title stays, while the button's
        // text and its action both go.
        QTest::newRow("not running, but the supervisor saw it run: no button")
            << ViewerState::daemonNotRunning() << true << int(ColumnContent::EmptyState) << "bolt.horizontal.circle"
            << "Vorlix isn't running" << none << int(Action::None) << false;
        QTest::newRow("no panes") << ViewerState::noPanes() << false << int(ColumnContent::EmptyState)
                                  << "rectangle.on.rectangle.slash" << "No active agents yet"
                                  << "Create Your First Agent Team" << int(Action::CreateTeam) << false;
        // Here daemonRunning is true and the action is still offered, so the flag must not remove
        // the buttons of every state.
        QTest::newRow("signed out") << ViewerState::signedOut() << true << int(ColumnContent::EmptyState)
                                    << "person.crop.circle.badge.exclamationmark" << "Signed out" << "Sign In…"
                                    << int(Action::SignIn) << false;
        QTest::newRow("account mismatch") << ViewerState::localAccountMismatch() << false << int(ColumnContent::EmptyState)
                                          << "exclamationmark.triangle" << "This computer is signed in as a different account"
                                          << "Retry" << int(Action::RetryRosterFeed) << false;
    }

    void whatEachStateShows()
    {
        QFETCH(ViewerState, state);
        QFETCH(bool, daemonRunning);
        QFETCH(int, content);
        QFETCH(QString, symbol);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(int, kind);
        QFETCH(bool, progress);

        // The kind of content depends on the state alone; daemonRunning is passed only to
        // emptyState.
        QCOMPARE(int(TerminalColumnRules::content(state)), content);
        const auto empty = TerminalColumnRules::emptyState(state, daemonRunning);
        // The two functions have to agree: an empty state exists exactly when content says
        // EmptyState. A state added to one but not to the other fails here.
        QCOMPARE(empty.has_value(), content == int(ColumnContent::EmptyState));
        if (!empty)
            return;
        QCOMPARE(empty->systemImage, symbol);
        QCOMPARE(empty->title, title);
        // Only the presence of a message is checked here; the wording for the unreachable state is
        // compared in the next test.
        QVERIFY(!empty->message.isEmpty());
        QCOMPARE(empty->actionTitle, action);
        QCOMPARE(int(empty->action), kind);
        QCOMPARE(empty->showsProgress, progress);
    }

    // The rows sit on both sides of each change of wording: 1 is the last attempt with the calm
    // text, 2 to 5 count the attempts, and from 6 the daemon is called busy. Zero and negative
    // attempts get the first text too.
    void unreachableMessageByAttempt_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<QString>("message");
        const QString first = QStringLiteral("Confirming this computer's daemon is connected. This is normal right after a restart.");
        QTest::newRow("-1") << -1 << first;
        QTest::newRow("0") << 0 << first;
        QTest::newRow("1") << 1 << first;
        QTest::newRow("2") << 2 << "Still trying (attempt 2)… the daemon hasn't confirmed its connection yet.";
        QTest::newRow("5") << 5 << "Still trying (attempt 5)… the daemon hasn't confirmed its connection yet.";
        QTest::newRow("6") << 6
                           << "This computer's daemon is busy (6 tries) — many agents can briefly delay the local control "
                              "socket. Still waiting…";
        // A large count is written as plain digits, "1200", without a thousands separator.
        QTest::newRow("1200") << 1200
                              << "This computer's daemon is busy (1200 tries) — many agents can briefly delay the local "
                                 "control socket. Still waiting…";
    }

    void unreachableMessageByAttempt()
    {
        QFETCH(int, attempt);
        QFETCH(QString, message);
        // The optional is read without a check, which relies on the unreachable state having an
        // empty state, as the "unreachable" row above requires.
        QCOMPARE(TerminalColumnRules::emptyState(ViewerState::localAccountUnreachable(attempt), false)->message, message);
    }

    // Three conditions must hold together: raw mode, a pane id, and a state in which the pane can
    // still be attached. Each false row breaks just one of them.
    void liveTerminalOnlyForALivePaneInRawMode_data()
    {
        QTest::addColumn<bool>("rawMode");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<ViewerState>("state");
        QTest::addColumn<bool>("live");
        const QString pane = QStringLiteral("%3");
        QTest::newRow("raw, running") << true << pane << ViewerState::streamingRunning() << true;
        // Reconnecting counts as alive, in line with the canvas it keeps in the content rows;
        // dropping the live terminal here would lose it on a short break in the connection.
        QTest::newRow("raw, reconnecting keeps it") << true << pane << ViewerState::reconnecting(2) << true;
        QTest::newRow("raw, no pane") << true << QString() << ViewerState::streamingIdle() << false;
        QTest::newRow("raw, the pane ended: nothing to attach") << true << pane << ViewerState::paneEnded() << false;
        QTest::newRow("chat mode") << false << pane << ViewerState::streamingRunning() << false;
    }

    void liveTerminalOnlyForALivePaneInRawMode()
    {
        QFETCH(bool, rawMode);
        QFETCH(QString, pane);
        QFETCH(ViewerState, state);
        QFETCH(bool, live);
        QCOMPARE(TerminalColumnRules::usesLiveTerminal(rawMode, pane, state), live);
    }

    // An empty string means no error. The image error wins when both are set, the composer's is
    // used when it stands alone, and with neither the result is nullopt rather than an empty text,
    // so the caller can tell that there is no pill to show.
    void errorPillPrefersTheImageError()
    {
        QCOMPARE(TerminalColumnRules::errorPillText(QStringLiteral("image"), QStringLiteral("composer")), QStringLiteral("image"));
        QCOMPARE(TerminalColumnRules::errorPillText(QString(), QStringLiteral("composer")), QStringLiteral("composer"));
        QCOMPARE(TerminalColumnRules::errorPillText(QString(), QString()), std::nullopt);
    }

    void awaitingCardByStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("shows");
        QTest::newRow("numbered") << int(ApprovalSelectionStyle::Numbered) << true;
        QTest::newRow("yes-no") << int(ApprovalSelectionStyle::YesNo) << true;
        QTest::newRow("menu arrow") << int(ApprovalSelectionStyle::MenuArrow) << true;
        QTest::newRow("free text") << int(ApprovalSelectionStyle::FreeTextPrompt) << true;
        QTest::newRow("free text with options") << int(ApprovalSelectionStyle::FreeTextOptions) << true;
        // These two styles are prompts as well, but they get no card; the five styles above do.
        QTest::newRow("team signal") << int(ApprovalSelectionStyle::CrewSignal) << false;
        QTest::newRow("attention") << int(ApprovalSelectionStyle::Attention) << false;
    }

    void awaitingCardByStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, shows);
        // Only the id and the style are set, so the outcome within this test turns on the style.
        AwaitingPrompt prompt;
        prompt.id = QStringLiteral("p1");
        prompt.selectionStyle = ApprovalSelectionStyle(style);
        QCOMPARE(TerminalColumnRules::showsAwaitingCard(AwaitingPromptItem(prompt)), shows);
        // An item made without a prompt never shows a card, whatever the row's style is.
        QVERIFY(!TerminalColumnRules::showsAwaitingCard(AwaitingPromptItem()));
    }

    void optionTint_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("caution");
        // Case does not matter ("NO WAY"), and neither does position: "Yes, and don't ask again"
        // begins with a yes and is still cautioned. "Know more" has "no" only inside a word and is
        // expected to match too, so a change to whole-word matching would fail here.
        for (const char *label : {"No", "Deny", "Reject", "Don't allow", "dont", "Cancel", "Stop", "NO WAY",
                                  "Not now", "Know more", "Yes, and don't ask again"})
            QTest::newRow(label) << QString::fromUtf8(label) << true;
        // The empty label is not a caution. It also needs a row name of its own, as its text would
        // leave the row unnamed in the test report.
        for (const char *label : {"Yes", "Allow once", "Ship it", ""})
            QTest::newRow(*label ? label : "empty") << QString::fromUtf8(label) << false;
    }

    void optionTint()
    {
        QFETCH(QString, label);
        QFETCH(bool, caution);
        QCOMPARE(TerminalColumnRules::isCautionOption(label), caution);
        // The rule can be reached through the static function and through an ApprovalCardRules
        // object; both must give the same answer, or a card's tint would depend on which one it
        // asked.
        QCOMPARE(ApprovalCardRules().isCautionOption(label), caution);
    }

    // An empty result means there is nothing to send. Outer white space is trimmed, so "  fix
    // it\n" becomes "fix it" and a text of only blanks becomes empty; with the second argument
    // true even a good text gives an empty result.
    void replyToSend()
    {
        const ApprovalCardRules rules;
        QCOMPARE(rules.replyToSend(QStringLiteral("  fix it\n"), false), QStringLiteral("fix it"));
        QCOMPARE(rules.replyToSend(QStringLiteral(" \n\t "), false), QString());
        QCOMPARE(rules.replyToSend(QStringLiteral("fix it"), true), QString());
    }
};

VORLIX_TEST_MAIN_CORE(TerminalColumnRulesTest)
#include "TerminalColumnRulesTest.moc"
