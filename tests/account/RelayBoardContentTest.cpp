/*
 * Feeds RelayBoardContent::decide plain values and checks which board it picks. QtTest runs
 * decide() once per row that decide_data() adds, and a row holds the five inputs followed by the
 * board expected for them. No store, relay or network is set up, so the answer rests on the five
 * inputs alone. The failed rows differ in failure kind and in whether a token is kept, which is
 * what tells their boards apart.
 */
#include "support/TestMain.h"

#include <Account/RelayBoardContent.h>

#include <QTest>

using Auth = RelayAccountStore::AuthKind;
using Failure = RelayAccountStore::FailureKind;
using Board = RelayBoardContent::Kind;

// What the account board shows for each sign-in state: an unreachable relay
// is never read as an expired session, and a kept token never shows the
// local board.
class RelayBoardContentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decide_data()
    {
        QTest::addColumn<Auth>("auth");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("preview");
        // Values are matched to columns by position. The three bool columns share a type, so
        // swapping two of them in a row would raise no type error and would just test another
        // state.
        QTest::addColumn<Board>("content");
        QTest::newRow("signed in") << Auth::Authenticated << Failure::Other << true << true << false << Board::AccountBoard;
        QTest::newRow("signed in, then out elsewhere")
            << Auth::Authenticated << Failure::Other << false << true << false << Board::SignInPrompt;
        // Signed out and without a token, yet the account board is expected: the preview flag
        // outweighs both.
        QTest::newRow("preview ignores the session")
            << Auth::Authenticated << Failure::Other << false << false << true << Board::AccountBoard;
        // The same failure with a token kept gives Unreachable two rows below, so the missing
        // token is what leads to the local board here.
        QTest::newRow("no token, failed") << Auth::Failed << Failure::RelayUnreachable << false << false << false
                                          << Board::LocalBoard;
        QTest::newRow("checking") << Auth::CheckingStoredSession << Failure::Other << true << true << false
                                  << Board::Checking;
        QTest::newRow("relay unreachable") << Auth::Failed << Failure::RelayUnreachable << true << true << false
                                           << Board::Unreachable;
        QTest::newRow("check refused for another reason, token kept")
            << Auth::Failed << Failure::RelayRefused << true << true << false << Board::Refused;
        QTest::newRow("refused, token still there")
            << Auth::Failed << Failure::SessionExpired << false << true << false << Board::Expired;
        QTest::newRow("finishing failed") << Auth::Failed << Failure::Other << true << true << false << Board::Failed;
        QTest::newRow("awaiting phone pairing")
            << Auth::NeedsPhonePairing << Failure::Other << false << true << false << Board::SignInPrompt;
    }
    void decide()
    {
        QFETCH(Auth, auth);
        QFETCH(Failure, failure);
        QFETCH(bool, signedIn);
        QFETCH(bool, token);
        QFETCH(bool, preview);
        QFETCH(Board, content);
        QCOMPARE(RelayBoardContent::decide({auth, failure, signedIn, token, preview}), content);
    }
};

VORLIX_TEST_MAIN_CORE(RelayBoardContentTest)
#include "RelayBoardContentTest.moc"
