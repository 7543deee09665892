// The awaiting card's answers alone, over a content store given its captures
// directly: a dismissed prompt stays known but hidden until one with another
// id arrives; an option is never chosen for another machine's pane; a daemon
// that does not answer gives each kind of answer its own error line; an empty
// reply or no pane sends nothing.

#include "ViewerModelWorld.h"

#include "support/AsyncWait.h"
#include "support/ScriptedPaneSource.h"
#include "support/TestMain.h"

#include <Account/MachineTarget.h>
#include <Panes/AwaitingPromptAnswers.h>
#include <Panes/PaneContentStore.h>
#include <Panes/PaneMachineTarget.h>
#include <Panes/PaneSelection.h>

#include <QTest>

namespace {

// Drives AwaitingPromptAnswers through a real content store, pane selection and machine target,
// with a control-plane client whose socket path has no daemon behind it. Captures made by asking()
// go in through ingest(), the prompt found in them comes out of awaitingPrompt() and
// visibleAwaiting(), and the tests then dismiss or answer it. Signal handlers are connected before
// the steps they count, and AsyncWait::wait finishes each answer before its outcome is read.
QString asking(const QString &id)
{
    // Question and options travel as base64, so the spaces, quotes and colons in them cannot be
    // mistaken for the marker's own key=value fields. The three-argument arg() fills the
    // placeholders in one pass, so a percent sign inside a value is not replaced again.
    return QStringLiteral("Ship it?\n<<<LANTERN-AWAITING id=%1 question_b64=%2 options_b64=%3 style=numbered>>>")
        .arg(id, QString::fromLatin1(QByteArray("Ship it?").toBase64()),
             QString::fromLatin1(QByteArray(R"(["1: Yes","2: No"])").toBase64()));
}

// Everything the answers work with; the daemon's socket is never there.
struct AnswersWorld {
    ViewerModelWorld world;
    PaneContentStore content{std::make_shared<ScriptedPaneSource>(), 500};
    PaneSelection selection{world.defaults};
    PaneMachineTarget machine{world.relaySettings, nullptr, [] { return std::optional(QStringLiteral("token")); }};
    // Built from the members above it, so it stays last: members are initialised in declaration
    // order and destroyed in reverse.
    AwaitingPromptAnswers answers{{std::make_shared<ControlPlaneClient>(
                                       TempHome::current()->path(QStringLiteral("no-daemon.sock")), std::nullopt,
                                       ControlPlaneClient::kStandardRequestTimeout),
                                   content, selection, machine, world.language, *world.typedLines}};
};

} // namespace

class AwaitingPromptAnswersTest : public QObject {
    Q_OBJECT

private slots:
    void dismissedPromptStaysHidden()
    {
        AnswersWorld w;
        int shown = 0;
        connect(&w.answers, &AwaitingPromptAnswers::visibleAwaitingChanged, this, [&] { ++shown; });
        // Dismissing with no prompt must record no id, or a later prompt could start out hidden.
        w.answers.dismissAwaiting();
        QCOMPARE(w.answers.dismissedAwaitingId(), std::nullopt);

        w.content.ingest(asking(QStringLiteral("a")));
        QCOMPARE(w.answers.awaitingPrompt()->id, QStringLiteral("a"));
        QCOMPARE(w.answers.visibleAwaiting(), w.answers.awaitingPrompt());
        w.answers.dismissAwaiting();
        QVERIFY(!w.answers.visibleAwaiting());
        QVERIFY(w.answers.awaitingPrompt());

        // Question and options are the same as in the first capture, so the new id alone brings
        // the card back.
        w.content.ingest(asking(QStringLiteral("b")));
        QCOMPARE(w.answers.visibleAwaiting()->id, QStringLiteral("b"));
        // Counted from before the empty dismissal to the second prompt, so a surplus or lost
        // notification shows up even when the visible prompt is right.
        QCOMPARE(shown, 4);
    }

    void failuresAndRefusals_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("option");  // else a typed reply
        QTest::addColumn<QString>("error");
        QTest::newRow("option, other machine")
            << true << true << QStringLiteral("Remote machine — answer in the terminal (arrow keys + Enter).");
        QTest::newRow("option, no daemon")
            << false << true << QStringLiteral("Couldn't answer — the prompt may have changed. Try again.");
        QTest::newRow("reply, no daemon") << false << false << QStringLiteral("Couldn't send — try again.");
    }

    void failuresAndRefusals()
    {
        QFETCH(bool, remote);
        QFETCH(bool, option);
        QFETCH(QString, error);
        AnswersWorld w;
        if (remote)
            QVERIFY(w.machine.apply(MachineTarget::remote(42, QStringLiteral("Studio"))));
        w.content.ingest(asking(QStringLiteral("a")));
        // A literal pane id, percent sign included; no arg() follows that would replace it.
        w.selection.setPaneId(QStringLiteral("%1"));
        QList<bool> answering;
        // The flag is read inside the handler, so the list keeps the order of the changes as well
        // as their number.
        connect(&w.answers, &AwaitingPromptAnswers::isAnsweringChanged, this,
                [&] { answering << w.answers.isAnswering(); });
        if (option)
            AsyncWait::wait(w.answers.answer(w.answers.awaitingPrompt()->options.first()));
        else
            AsyncWait::wait(w.answers.answerFreeText(QStringLiteral(" later ")));
        QCOMPARE(w.answers.answerErrorText(), error);
        // The refusal for another machine passes through the busy state too, and each row must
        // leave it again, or the card would stay busy after an error.
        QCOMPARE(answering, (QList<bool>{true, false}));
        // The prompt stays to be answered again; nothing is remembered.
        QVERIFY(w.answers.awaitingPrompt());
        QCOMPARE(w.selection.remembered(), std::nullopt);
    }

    void nothingToSend()
    {
        AnswersWorld w;
        w.content.ingest(asking(QStringLiteral("a")));
        int answering = 0;
        connect(&w.answers, &AwaitingPromptAnswers::isAnsweringChanged, this, [&] { ++answering; });
        // The prompt is there but no pane is selected, so both kinds of answer have to stop for
        // want of a pane.
        AsyncWait::wait(w.answers.answer(w.answers.awaitingPrompt()->options.first()));
        AsyncWait::wait(w.answers.answerFreeText(QStringLiteral("no pane")));
        w.selection.setPaneId(QStringLiteral("%1"));
        // With a pane now set, the blanks alone are the reason that nothing goes out.
        AsyncWait::wait(w.answers.answerFreeText(QStringLiteral(" \n ")));
        // Zero changes means that each call returned before it turned the busy state on, not that
        // it went on and off again.
        QCOMPARE(answering, 0);
        QCOMPARE(w.answers.answerError(), std::nullopt);
    }
};

VORLIX_TEST_MAIN_GUI(AwaitingPromptAnswersTest)
#include "AwaitingPromptAnswersTest.moc"
