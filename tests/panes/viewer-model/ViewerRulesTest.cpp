// The viewer's pure rules: the state it shows, the account verdict, daemon
// restarts, the pane an unselected viewer picks, fitted columns, the
// sent-message history, the pending message's stored form and where it may
// be resent, and the refusals of dropped files.

#include "ViewerStateText.h"
#include "support/TestMain.h"

#include <TerminalViewerCore/DaemonGenerationTracker.h>
#include <TerminalViewerCore/DroppedFileRouting.h>
#include <TerminalViewerCore/FitWidth.h>
#include <TerminalViewerCore/LocalAccountVerification.h>
#include <TerminalViewerCore/PaneSelectionReconciler.h>
#include <TerminalViewerCore/PendingComposerMessage.h>
#include <TerminalViewerCore/PendingComposerOrigin.h>
#include <TerminalViewerCore/SentMessageHistory.h>
#include <TerminalViewerCore/ViewerStateMachine.h>

#include <QFile>
#include <QTest>

namespace {

// Builds the smallest roster entry these rules need: an id and the kind of agent in the pane, with
// the other fields left at their defaults. Leaving out the second argument gives a "claude" pane,
// while passing std::nullopt gives a pane whose kind is not known, which the resend rules treat
// differently.
PaneEntry rulesPane(const QString &id, std::optional<QString> agentKind = QStringLiteral("claude"))
{
    PaneEntry pane;
    pane.paneId = id;
    pane.agentKind = std::move(agentKind);
    return pane;
}

} // namespace

// QTest columns keep their values in QVariant, so these types must be known to the meta-type
// system before addColumn and QFETCH name them. The macro has to stand at global scope, outside
// the anonymous namespace above.
Q_DECLARE_METATYPE(LocalAccountVerification::Verdict)
Q_DECLARE_METATYPE(DroppedFileRejection)
Q_DECLARE_METATYPE(RelayPaneRemoteError)

class ViewerRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs derive() once per row here, pairing the two by name, so renaming one means
    // renaming both. The rows fix an order of precedence: signed out, account mismatch, account
    // unreachable, then the state of the connection, then an empty roster, then a missing
    // selection, and last running or idle. Rows that set several conditions at once are the ones
    // that pin the order.
    void derive_data()
    {
        QTest::addColumn<ConnectionState>("connection");
        QTest::addColumn<int>("paneCount");
        QTest::addColumn<QString>("selected");  // "" none; "%1" listed; "%9" not listed
        QTest::addColumn<bool>("running");
        // The values are separate bits, so one row can raise several conditions, as in 1 | 2 for
        // signed out together with a mismatch.
        QTest::addColumn<int>("flags");  // 1 remote signed out, 2 mismatch, 4 corrupt, 8 unreachable, 16 refused
        QTest::addColumn<ViewerState>("expected");

        const auto connected = ConnectionState::connected();
        QTest::newRow("signed out beats mismatch") << connected << 2 << QStringLiteral("%1") << true << (1 | 2) << ViewerState::signedOut();
        QTest::newRow("corrupt is signed out") << connected << 2 << QStringLiteral("%1") << true << 4 << ViewerState::signedOut();
        // The refusal bit is enough by itself to mean signed out. It wins here over both the
        // unreachable account and a connection on its third reconnect attempt.
        QTest::newRow("a refused token is signed out") << ConnectionState::reconnecting(3) << 0 << QString() << false
                                                       << (16 | 8) << ViewerState::signedOut();
        QTest::newRow("mismatch beats unreachable") << connected << 2 << QStringLiteral("%1") << true << (2 | 8)
                                                    << ViewerState::localAccountMismatch();
        // The connection is up and the selected pane is listed and running, yet the account
        // problem is what shows. The 3 is not in the row's inputs: derive() sets the same attempt
        // number for all rows.
        QTest::newRow("unreachable hides a live roster") << connected << 2 << QStringLiteral("%1") << true << 8
                                                         << ViewerState::localAccountUnreachable(3);
        // The attempt number travels from the connection state into the viewer state, and a roster
        // left from before the link dropped does not hide it.
        QTest::newRow("reconnecting") << ConnectionState::reconnecting(2) << 2 << QStringLiteral("%1") << true << 0
                                      << ViewerState::reconnecting(2);
        // A connection that has not begun yet looks the same to the user as one in progress.
        QTest::newRow("idle") << ConnectionState::idle() << 0 << QString() << false << 0 << ViewerState::connecting();
        QTest::newRow("connecting") << ConnectionState::connecting() << 2 << QString() << false << 0 << ViewerState::connecting();
        QTest::newRow("unavailable") << ConnectionState::unavailable() << 2 << QStringLiteral("%1") << false << 0
                                     << ViewerState::daemonNotRunning();
        // %1 cannot be found in an empty roster either, so this row decides between two
        // candidates: having no panes wins over the selected pane having ended.
        QTest::newRow("empty roster with a selection") << connected << 0 << QStringLiteral("%1") << false << 0 << ViewerState::noPanes();
        QTest::newRow("nothing selected") << connected << 2 << QString() << false << 0 << ViewerState::streamingIdle();
        // The running flag counts even with no pane selected, so a missing selection is not itself
        // an ended pane.
        QTest::newRow("nothing selected, running") << connected << 2 << QString() << true << 0
                                                   << ViewerState::streamingRunning();
        QTest::newRow("selected and running") << connected << 2 << QStringLiteral("%1") << true << 0 << ViewerState::streamingRunning();
        QTest::newRow("selected and idle") << connected << 2 << QStringLiteral("%1") << false << 0 << ViewerState::streamingIdle();
        // The roster holds %1 and %2, so %9 is a selection that is no longer listed. That gives
        // paneEnded, not the idle state.
        QTest::newRow("selected pane gone") << connected << 2 << QStringLiteral("%9") << false << 0 << ViewerState::paneEnded();
    }
    void derive()
    {
        QFETCH(ConnectionState, connection);
        QFETCH(int, paneCount);
        QFETCH(QString, selected);
        QFETCH(bool, running);
        QFETCH(int, flags);
        QFETCH(ViewerState, expected);
        std::vector<PaneEntry> panes;
        // In "%%1" the first percent sign is literal and the %1 after it is the placeholder, so i
        // = 1 gives the id "%1" and i = 2 gives "%2", the form the rows use for their selection.
        for (int i = 1; i <= paneCount; ++i)
            panes.push_back(rulesPane(QStringLiteral("%%1").arg(i)));
        ViewerStateMachine::Inputs inputs;
        inputs.connection = connection;
        // The inputs hold a pointer, not a copy, so the vector must be complete here and must stay
        // alive until derive() has returned.
        inputs.panes = &panes;
        // An empty column stands for no selection and has to become nullopt. Passed on as an empty
        // string it would be an id that no pane has.
        inputs.selectedPaneId = selected.isEmpty() ? std::nullopt : std::optional<QString>(selected);
        inputs.selectedIsRunning = running;
        // Each mask gives zero or its own bit, and any nonzero value turns into true. For flags =
        // 10, bits 2 and 8 are set, so mismatch and unreachable become true and the other three
        // stay false.
        inputs.remoteSignedOut = flags & 1;
        inputs.localAccountMismatch = flags & 2;
        inputs.localAccountCorrupt = flags & 4;
        inputs.localAccountUnreachable = flags & 8;
        inputs.localDaemonRefused = flags & 16;
        inputs.localAccountUnreachableAttempt = 3;
        const ViewerState state = ViewerStateMachine::derive(inputs);
        QCOMPARE(state, expected);
        // The roster counts as known just in the four states that were reached by looking at it. A
        // signed-out row with two panes therefore expects false, while an empty roster on a live
        // connection expects true.
        const bool known = expected.kind() == ViewerState::Kind::NoPanes || expected.kind() == ViewerState::Kind::PaneEnded
                           || expected.kind() == ViewerState::Kind::StreamingIdle
                           || expected.kind() == ViewerState::Kind::StreamingRunning;
        QCOMPARE(state.panesAreKnown(), known);
    }

    void accountVerdict_data()
    {
        using V = LocalAccountVerification::Verdict;
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<qint64>("daemonUser");  // 0: none
        QTest::addColumn<qint64>("appUser");     // 0: none
        QTest::addColumn<V>("expected");
        // The first four rows each take away one thing the comparison needs: the app's account,
        // the daemon's account, the link, or a successful request. Each gives Unreachable, so
        // missing knowledge is not reported as a mismatch.
        QTest::newRow("no app account") << true << true << qint64(7) << qint64(0) << V::Unreachable;
        QTest::newRow("no daemon account") << true << true << qint64(0) << qint64(7) << V::Unreachable;
        QTest::newRow("link down") << true << false << qint64(7) << qint64(7) << V::Unreachable;
        // Both accounts are present and equal here, yet a failed request still prevents Verified.
        QTest::newRow("request failed") << false << true << qint64(7) << qint64(7) << V::Unreachable;
        QTest::newRow("same account") << true << true << qint64(7) << qint64(7) << V::Verified;
        // A mismatch needs both ids in hand, a live link and a successful request; then 8 against
        // 7 is a real difference.
        QTest::newRow("other account") << true << true << qint64(8) << qint64(7) << V::Mismatch;
    }
    void accountVerdict()
    {
        QFETCH(bool, reachable);
        QFETCH(bool, connected);
        QFETCH(qint64, daemonUser);
        QFETCH(qint64, appUser);
        QFETCH(LocalAccountVerification::Verdict, expected);
        // Turns the column's 0 into an absent account, since a table of plain integers has no
        // other way to say that there is none.
        auto id = [](qint64 v) { return v ? std::optional<int64_t>(v) : std::nullopt; };
        QCOMPARE(LocalAccountVerification::evaluate(reachable, connected, id(daemonUser), id(appUser)), expected);
    }

    // A restart is reported when a usable session id differs from the one held before. The first
    // id has nothing to differ from, so it is stored without a report.
    void daemonGenerations()
    {
        DaemonGenerationTracker tracker;
        // The order matters because the tracker carries its state from one id to the next. The
        // steps are: no id, first sight of "a", "a" again, a change to "b", and finally an id that
        // is present but empty.
        const QList<std::optional<QString>> ids{std::nullopt, QStringLiteral("a"), QStringLiteral("a"),
                                                QStringLiteral("b"), QString()};
        QList<bool> changes;
        for (const auto &id : ids)
            changes << tracker.observe(id);
        QCOMPARE(changes, (QList<bool>{false, false, false, true, false}));
        // The empty id at the end neither counts as a change nor replaces "b". If it did replace
        // it, the next report of "b" could look like another restart.
        QCOMPARE(tracker.sessionId(), std::optional<QString>(QStringLiteral("b")));
    }

    // The flag in the result tells whether the wanted pane was found. %5 is listed and is kept
    // with true; %7 is not, so the first listed pane, %2, comes back with false, just as when
    // nothing was wanted.
    void reconcileSelection()
    {
        using PaneSelectionReconciler::resolve;
        using R = PaneSelectionReconciler::Resolution;
        const QStringList live{QStringLiteral("%2"), QStringLiteral("%5")};
        QCOMPARE(resolve(live, QStringLiteral("%5")), (R{QStringLiteral("%5"), true}));
        QCOMPARE(resolve(live, QStringLiteral("%7")), (R{QStringLiteral("%2"), false}));
        QCOMPARE(resolve(live, std::nullopt), (R{QStringLiteral("%2"), false}));
        // With no live panes there is nothing to fall back to, so the result is the default one
        // and the wanted id is not carried along.
        QCOMPARE(resolve({}, QStringLiteral("%5")), R{});
    }

    void fittedColumns_data()
    {
        QTest::addColumn<double>("canvas");
        QTest::addColumn<double>("glyph");
        QTest::addColumn<qint64>("expected");  // -1: none
        QTest::newRow("plain") << 800.0 << 8.0 << qint64(100);
        // 807.9 / 8 is 100.9875. The fraction is dropped, not rounded, because a 101st column
        // would be cut off at the edge.
        QTest::newRow("whole glyphs only") << 807.9 << 8.0 << qint64(100);
        // 100 / 8 is 12.5 columns, below the lower bound of 40. The next row gives 1250, above the
        // upper bound of 400.
        QTest::newRow("clamped up") << 100.0 << 8.0 << qint64(40);
        QTest::newRow("clamped down") << 10000.0 << 8.0 << qint64(400);
        // This quotient overflows a double to infinity. The bound has to be applied before the
        // conversion to an integer, since converting infinity to an integer is undefined in C++.
        QTest::newRow("huge") << 1.0e300 << 1.0e-300 << qint64(400);
        QTest::newRow("no canvas") << 0.0 << 8.0 << qint64(-1);
        QTest::newRow("negative canvas") << -5.0 << 8.0 << qint64(-1);
        QTest::newRow("no glyph") << 800.0 << 0.0 << qint64(-1);
        // NaN makes ordered comparisons false, so a test such as canvas <= 0 alone would let it
        // through. It must end as no result, like the zero and negative sizes.
        QTest::newRow("not a number") << std::nan("") << 8.0 << qint64(-1);
    }
    void fittedColumns()
    {
        QFETCH(double, canvas);
        QFETCH(double, glyph);
        QFETCH(qint64, expected);
        const auto cols = FitWidth::cols(canvas, glyph);
        // -1 cannot be mistaken for a real answer, because real answers start at 40.
        QCOMPARE(cols.value_or(-1), expected);
    }

    // Recording trims the text, drops what is blank, and skips a message equal to the one just
    // before it. The five inputs thus leave a, b, a: the second "a" repeats its neighbour, while
    // the last one follows "b" and stays.
    void sentHistory()
    {
        SentMessageHistory history;
        for (const char *text : {"a", "a", " b \n", "a", "   "})
            history.record(QStringLiteral("%1"), QString::fromLatin1(text));
        QCOMPARE(history.history(QStringLiteral("%1")), (QStringList{"a", "b", "a"}));

        // This records m0 to m100, 101 different messages. One must go to meet the limit, and the
        // first survivor being m1 shows that the oldest is the one dropped.
        for (int i = 0; i < 101; ++i)
            history.record(QStringLiteral("%2"), QStringLiteral("m%1").arg(i));
        const QStringList capped = history.history(QStringLiteral("%2"));
        QCOMPARE(capped.size(), SentMessageHistory::limit);
        QCOMPARE(capped.first(), QStringLiteral("m1"));

        // The argument lists the panes to keep. %1 is missing from it and loses its history, %2
        // keeps its full one, and %3, which has none, does no harm.
        history.prune({QStringLiteral("%2"), QStringLiteral("%3")});
        QVERIFY(history.history(QStringLiteral("%1")).isEmpty());
        QCOMPARE(history.history(QStringLiteral("%2")).size(), SentMessageHistory::limit);
    }

    // The stored form is compared byte for byte, so the order of the keys, the absence of spaces
    // and the upper-case id without braces are all part of the format. Reading is more lenient
    // about letter case than writing.
    void pendingMessageForm()
    {
        const PendingComposerMessage message{QUuid::fromString(QStringLiteral("{6a1c0e42-3f1d-4b8e-9d2a-0c7e5b9f1a23}")),
                                             QStringLiteral("%3"), QStringLiteral("ship it")};
        const QByteArray json = message.toJson();
        QCOMPARE(json, QByteArray(R"({"id":"6A1C0E42-3F1D-4B8E-9D2A-0C7E5B9F1A23","paneId":"%3","text":"ship it"})"));
        QCOMPARE(PendingComposerMessage::fromJson(json), std::optional(message));
        // The same id in lower case must read back as the same message, because a UUID's value
        // does not depend on the case of its digits.
        QCOMPARE(PendingComposerMessage::fromJson(R"({"id":"6a1c0e42-3f1d-4b8e-9d2a-0c7e5b9f1a23","paneId":"%3","text":"ship it"})"),
                 std::optional(message));
        // The refused forms are, in turn: no text, an id that is no UUID, an id in braces, a
        // numeric pane id, JSON that is not an object, and JSON that is cut off. QUuid itself
        // accepts braces, so their refusal needs a check of its own.
        for (const char *bad : {R"({"id":"6A1C0E42-3F1D-4B8E-9D2A-0C7E5B9F1A23","paneId":"%3"})",
                                R"({"id":"not-a-uuid","paneId":"%3","text":"x"})",
                                R"({"id":"{6A1C0E42-3F1D-4B8E-9D2A-0C7E5B9F1A23}","paneId":"%3","text":"x"})",
                                R"({"id":"6A1C0E42-3F1D-4B8E-9D2A-0C7E5B9F1A23","paneId":3,"text":"x"})", "[]", "{"})
            QVERIFY2(!PendingComposerMessage::fromJson(bad), bad);
    }

    // An origin is a machine, with nullopt for the local one, plus the kind of agent the message
    // was written for. A resend needs both to match and the pane to exist; an automatic one also
    // needs the kind to be a known agent.
    void pendingResendNeedsTheSamePane()
    {
        const PendingComposerOrigin local{std::nullopt, QStringLiteral("claude")};
        // The absent machine id must survive the round trip as absent. Read back as a number, it
        // would make a local message belong to some remote machine.
        QCOMPARE(PendingComposerOrigin::fromJson(local.toJson()), std::optional(local));
        const PendingComposerOrigin remote{42, QStringLiteral("codex")};
        QCOMPARE(PendingComposerOrigin::fromJson(remote.toJson()), std::optional(remote));

        // The three entries share the id %3 on purpose, so what separates them below is the kind
        // of agent and not the pane.
        const PaneEntry claude = rulesPane(QStringLiteral("%3"));
        const PaneEntry shell = rulesPane(QStringLiteral("%3"), QStringLiteral("shell"));
        const PaneEntry unknown = rulesPane(QStringLiteral("%3"), std::nullopt);
        QVERIFY(local.allowsResend(std::nullopt, &claude));
        QVERIFY(!local.allowsResend(std::nullopt, &shell));
        QVERIFY(!local.allowsResend(std::nullopt, &unknown));
        // A null pointer stands for a pane that is no longer listed, and is answered with a
        // refusal.
        QVERIFY(!local.allowsResend(std::nullopt, nullptr));
        // Another machine's pane of the same number is another pane.
        QVERIFY(!local.allowsResend(42, &claude));
        const PaneEntry codex = rulesPane(QStringLiteral("%3"), QStringLiteral("codex"));
        QVERIFY(remote.allowsResend(42, &codex));
        // The machine is compared in both directions: a message for machine 42 may go neither to
        // the local machine nor to machine 43, even where the pane id and the agent agree.
        QVERIFY(!remote.allowsResend(std::nullopt, &codex));
        QVERIFY(!remote.allowsResend(43, &codex));

        // Without the user asking, only into a known agent.
        QVERIFY(local.allowsAutomaticResend(std::nullopt, &claude));
        QVERIFY(!local.allowsAutomaticResend(std::nullopt, &shell));
        QVERIFY(!local.allowsAutomaticResend(std::nullopt, nullptr));
        // Matching kinds are enough when the user asks, so a message written for a shell may go
        // back to a shell. The automatic path refuses the same pair, since text sent there could
        // run as a command.
        const PendingComposerOrigin forShell{std::nullopt, QStringLiteral("shell")};
        QVERIFY(forShell.allowsResend(std::nullopt, &shell));
        QVERIFY(!forShell.allowsAutomaticResend(std::nullopt, &shell));
        // Here the kind is the literal string "unknown" on both sides. They are equal, but the
        // word does not name an agent, so equality alone does not open the automatic path.
        const PendingComposerOrigin forUnknown{std::nullopt, QStringLiteral("unknown")};
        const PaneEntry unknownProgram = rulesPane(QStringLiteral("%3"), QStringLiteral("unknown"));
        QVERIFY(!forUnknown.allowsAutomaticResend(std::nullopt, &unknownProgram));
        // Two absent kinds also compare equal, and the automatic path has to refuse them as well.
        const PendingComposerOrigin withoutKind{std::nullopt, std::nullopt};
        QVERIFY(!withoutKind.allowsAutomaticResend(std::nullopt, &unknown));
    }

    void fileDeliveryRejection_data()
    {
        using K = DroppedFileRejection::Kind;
        QTest::addColumn<RelayPaneRemoteError>("error");
        QTest::addColumn<DroppedFileRejection>("expected");
        // The status is looked at before the text: 413 means the file was too big, even though the
        // message speaks of the pane.
        QTest::newRow("413 first") << RelayPaneRemoteError::http(413, QStringLiteral("pane gone"))
                                   << DroppedFileRejection::of(K::ExceedsUploadLimit);
        // The capitals in this text must not keep it from being recognised, so the match cannot
        // depend on letter case.
        QTest::newRow("pane not found") << RelayPaneRemoteError::http(404, QStringLiteral("Pane Not Found"))
                                        << DroppedFileRejection::of(K::PaneGone);
        // The text outweighs the status here. A 500 that says the pane ended is reported as a pane
        // that is gone, not as a failed send.
        QTest::newRow("pane ended") << RelayPaneRemoteError::http(500, QStringLiteral("the pane ended"))
                                    << DroppedFileRejection::of(K::PaneGone);
        // A 404 alone does not prove that the pane is gone. Without words about the pane it
        // becomes a failed delivery.
        QTest::newRow("other 404") << RelayPaneRemoteError::http(404, QStringLiteral("no such daemon"))
                                   << DroppedFileRejection::of(K::DeliveryFailed);
        QTest::newRow("500") << RelayPaneRemoteError::http(500, QString()) << DroppedFileRejection::of(K::SendFailed);
        // The daemon's own message is carried into the rejection, so the comparison covers the
        // text as well as the kind.
        QTest::newRow("daemon down") << RelayPaneRemoteError::daemonUnavailable(QStringLiteral("offline"))
                                     << DroppedFileRejection::daemonUnavailable(QStringLiteral("offline"));
        QTest::newRow("401") << RelayPaneRemoteError::notAuthenticated() << DroppedFileRejection::of(K::NotAuthenticated);
        QTest::newRow("bad reply") << RelayPaneRemoteError::badResponse() << DroppedFileRejection::of(K::BadResponse);
    }
    void fileDeliveryRejection()
    {
        QFETCH(RelayPaneRemoteError, error);
        QFETCH(DroppedFileRejection, expected);
        QCOMPARE(DroppedFileRouting::fileDeliveryRejection(error), expected);
    }

    void uploadSizeLimit()
    {
        const QString path = TempHome::current()->path(QStringLiteral("upload.bin"));
        // Sets the length with resize, so no data of that size has to be built in memory. The file
        // is closed before the check, which then sees its final length on disk; Truncate lets the
        // same path serve for both sizes.
        auto sized = [&](qint64 size) {
            QFile file(path);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.resize(size);
            file.close();
            return DroppedFileRouting::uploadSizeRejection(QUrl::fromLocalFile(path));
        };
        // The limit is inclusive: a file of exactly that many bytes passes, and one byte more is
        // refused.
        QCOMPARE(sized(DroppedFileRouting::uploadLimitBytes), std::nullopt);
        const auto over = sized(DroppedFileRouting::uploadLimitBytes + 1);
        QCOMPARE(over, std::optional(DroppedFileRejection::tooLarge(DroppedFileRouting::uploadLimitBytes + 1)));
        QCOMPARE(over->key(), QStringLiteral("macos.terminal_drop.error.too_large"));
        // One byte over the limit disappears in the rounding to one decimal, so both texts read
        // 3.0 MB. The fixed C locale keeps the decimal point the same on any machine.
        QCOMPARE(over->arguments(QLocale::c()), (QStringList{QStringLiteral("3.0 MB"), QStringLiteral("3.0 MB")}));
        // A missing file has no size to object to, so this check gives no rejection for it.
        QCOMPARE(DroppedFileRouting::uploadSizeRejection(QUrl::fromLocalFile(path + QStringLiteral(".gone"))),
                 std::nullopt);
        QCOMPARE(DroppedFileRejection::byteCountText(512, QLocale::c()), QStringLiteral("512 bytes"));
        // The cast comes before the shift because 5 << 30 does not fit in a 32-bit int. The result
        // is 5 * 1024 MB, which shows that a megabyte is 1024 * 1024 bytes and that large sizes
        // stay in megabytes.
        QCOMPARE(DroppedFileRejection::byteCountText(qint64(5) << 30, QLocale::c()), QStringLiteral("5120 MB"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc source must be included here,
// after the class it refers to.
VORLIX_TEST_MAIN_CORE(ViewerRulesTest)
#include "ViewerRulesTest.moc"
