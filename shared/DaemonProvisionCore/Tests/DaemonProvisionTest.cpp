/*
 * Checks the rules that decide what happens to the installed daemon: the action chosen from seven
 * facts, the failure names, autostart retries, the rollback pin, the build age comparison, the
 * byte comparison and the notice text. The tables spell out single cases, and a loop over all fact
 * combinations guards the rules that must hold everywhere. Version output comes from a fake
 * function, so no daemon is run; tests that need files write them below a temporary home.
 */
#include "support/TestMain.h"

#include <DaemonProvisionCore/DaemonAutostart.h>
#include <DaemonProvisionCore/DaemonProvision.h>

#include <Platform/AtomicFileWriter.h>

#include <QCryptographicHash>
#include <QDir>

using Action = DaemonProvision::Action;
using Failure = DaemonProvision::Failure;
// Lets Action be used as a column type in a test table, whose values Qt stores by metatype.
Q_DECLARE_METATYPE(Action)

namespace {

QString writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = TempHome::current()->path(relative);
    AtomicFileWriter::write(path, bytes, 0755, 0700);
    return path;
}

// The map is captured by value, so the returned function stays valid after the argument is gone. A
// path not in the map gives none, like a tool that printed nothing usable.
DaemonProvision::RunVersion versions(const QHash<QString, QString> &outputs)
{
    return [outputs](const QString &path) -> std::optional<QString> {
        if (!outputs.contains(path))
            return std::nullopt;
        return outputs.value(path);
    };
}

} // namespace

// Qt Test calls a slot ending in _data first, then runs the slot of the same name once for each
// row it added.
class DaemonProvisionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actionTable_data();
    void actionTable();
    void actionTableIsTotal();
    void failureVocabulary();
    void autostart();
    void rollbackPin_data();
    void rollbackPin();
    void clearRollbackPin();
    void buildAge_data();
    void buildAge();
    void needsRefresh();
    void notice();
};

void DaemonProvisionTest::actionTable_data()
{
    // installedExists, embeddedExists, installedTrusted, embeddedTrusted, differ, older, pin
    QTest::addColumn<QList<bool>>("facts");
    QTest::addColumn<Action>("expected");
    QTest::newRow("equal bytes") << QList<bool>{1, 1, 1, 1, 0, 0, 0} << Action::keepInstalled();
    QTest::newRow("newer embedded") << QList<bool>{1, 1, 1, 1, 1, 0, 0} << Action::replaceWithEmbedded(false);
    // Both builds are trusted and differ, but the embedded one is older, so no downgrade takes
    // place.
    QTest::newRow("older embedded") << QList<bool>{1, 1, 1, 1, 1, 1, 0} << Action::keepInstalled();
    QTest::newRow("pin holds trusted") << QList<bool>{1, 1, 1, 1, 1, 0, 1} << Action::keepInstalled();
    // A pin protects only a trusted daemon. Compared with the row above, just installedTrusted
    // changes from 1 to 0, and the answer turns from keep to replace.
    QTest::newRow("pin vs untrusted") << QList<bool>{1, 1, 0, 1, 1, 0, 1} << Action::replaceWithEmbedded(true);
    // Lack of trust also outweighs age: an older embedded build still replaces an untrusted
    // daemon.
    QTest::newRow("untrusted, embedded older") << QList<bool>{1, 1, 0, 1, 1, 1, 0} << Action::replaceWithEmbedded(true);
    QTest::newRow("fresh install") << QList<bool>{0, 1, 0, 1, 0, 0, 0} << Action::installEmbedded();
    // With nothing installed there is nothing for the pin to hold, so it does not block the
    // install.
    QTest::newRow("fresh install with pin") << QList<bool>{0, 1, 0, 1, 0, 0, 1} << Action::installEmbedded();
    QTest::newRow("nothing at all") << QList<bool>{0, 0, 0, 0, 0, 0, 0} << Action::fail(Failure::embeddedMissing);
    // An untrusted embedded build is reported as a failure even though the installed daemon is
    // trusted and could stay.
    QTest::newRow("untrusted embedded") << QList<bool>{1, 1, 1, 0, 1, 0, 0} << Action::fail(Failure::embeddedUntrusted);
}

void DaemonProvisionTest::actionTable()
{
    QFETCH(QList<bool>, facts);
    QFETCH(Action, expected);
    const Action got = DaemonProvision::action(facts[0], facts[1], facts[2], facts[3], facts[4], facts[5], facts[6]);
    QVERIFY(got == expected);
}

void DaemonProvisionTest::actionTableIsTotal()
{
    // Every combination gets an answer, and the untrusted embedded daemon is never installed.
    for (int bits = 0; bits < 128; ++bits) {
        // Bit i is the argument at position i. For example, bits = 10 sets positions 1 and 3,
        // embedded exists and embedded trusted, which must give installEmbedded.
        auto b = [bits](int i) { return (bits >> i) & 1; };
        const Action a = DaemonProvision::action(b(0), b(1), b(2), b(3), b(4), b(5), b(6));
        // A missing or untrusted embedded daemon must fail whatever the other five facts say.
        if (!b(1) || !b(3))
            QCOMPARE(a.kind, Action::Kind::fail);
        if (!b(0) && b(1) && b(3))
            QVERIFY(a == Action::installEmbedded());
    }
}

void DaemonProvisionTest::failureVocabulary()
{
    QCOMPARE(DaemonProvision::failureFromRawValue(QStringLiteral("embeddedMissing")), Failure::embeddedMissing);
    // Raw values are matched by exact case, and an empty string is no failure at all.
    QVERIFY(!DaemonProvision::failureFromRawValue(QStringLiteral("EmbeddedMissing")));
    QVERIFY(!DaemonProvision::failureFromRawValue(QString()));
    QCOMPARE(DaemonProvision::presentationTitleKey(Failure::replacementRolledBack),
             QStringLiteral("daemon_provision_failure.title.previous_daemon_restored"));
    QCOMPARE(DaemonProvision::presentationTitleKey(Failure::liveReplaceRefused),
             QStringLiteral("daemon_provision_failure.title.running_daemon_kept"));
    QVERIFY(!DaemonProvision::shouldPresentToUser(Failure::sidecarSyncFailed));
    QVERIFY(DaemonProvision::shouldPresentToUser(Failure::replacementFailed));
    // Converting to the raw value and back must return the same failure.
    for (auto f : {Failure::embeddedMissing, Failure::testHostRefused, Failure::redirectedHomeRefused})
        QCOMPARE(DaemonProvision::failureFromRawValue(DaemonProvision::rawValue(f)), f);
}

void DaemonProvisionTest::autostart()
{
    using K = DaemonAutostart::Action::Kind;
    // The extra parentheses are needed because the comma inside the braces would otherwise split
    // the macro's argument. Counts 0 to 2 retry, with the flag set from 1 on, and 3 gives up.
    QVERIFY((DaemonAutostart::decide(false, 0) == DaemonAutostart::Action{K::retry, false}));
    QVERIFY((DaemonAutostart::decide(false, 1) == DaemonAutostart::Action{K::retry, true}));
    QVERIFY((DaemonAutostart::decide(false, 2) == DaemonAutostart::Action{K::retry, true}));
    QCOMPARE(DaemonAutostart::decide(false, 3).kind, K::giveUp);
    // Success wins over the count, even past the limit.
    QCOMPARE(DaemonAutostart::decide(true, 7).kind, K::converged);
    QCOMPARE(DaemonAutostart::graceSeconds(0), 4.0);
    // A negative count gets the same grace as zero.
    QCOMPARE(DaemonAutostart::graceSeconds(-1), 4.0);
    QCOMPARE(DaemonAutostart::graceSeconds(2), 6.0);
}

// An empty expected value means that the pin is not active; otherwise the result is the first 12
// hex digits of the digest.
void DaemonProvisionTest::rollbackPin_data()
{
    const QByteArray binary("installed daemon bytes");
    const QByteArray digest = QCryptographicHash::hash(binary, QCryptographicHash::Sha256).toHex();
    QTest::addColumn<QByteArray>("pin");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing newline") << digest + "\n" << true << QString::fromLatin1(digest.left(12));
    // toHex() writes lower case and the pin is compared as it stands, so the same digest in
    // capitals does not count.
    QTest::newRow("capitals") << digest.toUpper() << true << QString();
    QTest::newRow("prefixed") << "sha256:" + digest << true << QString();
    // One trailing newline is tolerated, further text after it is not.
    QTest::newRow("second line") << digest + "\nmore" << true << QString();
    // Has the right length and alphabet but belongs to no installed file, so it pins nothing.
    QTest::newRow("other build") << QByteArray(64, 'a') << true << QString();
    // The digest is right, but there is no file to compare it with.
    QTest::newRow("no installed daemon") << digest << false << QString();
}

void DaemonProvisionTest::rollbackPin()
{
    QFETCH(QByteArray, pin);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    // The row name is part of the path, so each row gets a home of its own and cannot see the pin
    // or binary of an earlier row.
    const QString home = TempHome::current()->path(QStringLiteral("pin-%1").arg(QTest::currentDataTag()));
    writeFile(QStringLiteral("pin-%1/daemon/rollback-pin.sha256").arg(QTest::currentDataTag()), pin);
    const QString binary = home + QStringLiteral("/bin/vorlix");
    // These bytes must stay the same as those hashed in rollbackPin_data(), or the matching row
    // would fail.
    if (installed)
        AtomicFileWriter::write(binary, "installed daemon bytes", 0755, 0700);
    const auto digest = DaemonProvision::activeRollbackPinDigest(home, binary);
    QCOMPARE(digest.value_or(QString()), expected);
}

void DaemonProvisionTest::clearRollbackPin()
{
    const QString home = TempHome::current()->path(QStringLiteral("clear"));
    // Having no pin to remove counts as success, so callers may clear without looking first.
    QVERIFY(DaemonProvision::clearRollbackPin(home));  // nothing there
    writeFile(QStringLiteral("clear/daemon/rollback-pin.sha256"), "x");
    QVERIFY(DaemonProvision::clearRollbackPin(home));
    QVERIFY(!QFile::exists(home + QStringLiteral("/daemon/rollback-pin.sha256")));
}

// The column "older" speaks of the embedded build. Commit counts decide first, equal counts fall
// back to the sha, and build times matter only when the counts cannot be compared.
void DaemonProvisionTest::buildAge_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("embedded");
    QTest::addColumn<bool>("older");
    QTest::newRow("fewer commits") << "commits: 120\n" << "commits: 118\n" << true;
    // 120 commits against 118 settles it, although the embedded build carries the earlier time.
    QTest::newRow("more commits, earlier time")
        << "commits: 118\nbuilt: 2026-05-01T00:00:00Z\n" << "commits: 120\nbuilt: 2026-01-01T00:00:00Z\n" << false;
    // Blanks before the key and a missing one after the colon make no difference.
    QTest::newRow("same commits same sha") << "commits: 120\nsha: abc\n" << "  commits:120\nsha: abc\n" << false;
    // Equal counts with different commits give no sign that the embedded build is newer, so it is
    // treated as older.
    QTest::newRow("same commits other sha") << "commits: 120\nsha: abc\n" << "commits: 120\nsha: def\n" << true;
    QTest::newRow("unknown sha") << "commits: 120\nsha: abc\n" << "commits: 120\nsha: unknown\n" << true;
    // "12a" is not a number, so the times decide: April is before May, hence older.
    QTest::newRow("letter in count, times decide")
        << "commits: 12a\nbuilt: 2026-05-01T00:00:00Z\n" << "commits: 120\nbuilt: 2026-04-01T00:00:00Z\n" << true;
    QTest::newRow("equal times") << "built: 2026-05-01T00:00:00Z\n" << "built: 2026-05-01T00:00:00Z\n" << false;
    // The unreadable first line is passed over. The second is 22:00 UTC on 1 May, later than the
    // embedded build's midnight UTC, hence older.
    QTest::newRow("second built line parses")
        << "built: yesterday\nbuilt: 2026-05-02T00:00:00+02:00\n" << "built: 2026-05-01T00:00:00Z\n" << true;
    // The carriage return stays part of the value, so "120\r" is no number; with no times either,
    // the answer is false although 118 is less than 120.
    QTest::newRow("CR is kept") << "commits: 120\r\n" << "commits: 118\r\n" << false;
    QTest::newRow("nothing to tell") << "hello\n" << "world\n" << false;
}

void DaemonProvisionTest::buildAge()
{
    QFETCH(QString, installed);
    QFETCH(QString, embedded);
    QFETCH(bool, older);
    // The two paths are only keys into the fake output; no such files are needed.
    const auto run = versions({{QStringLiteral("/i"), installed}, {QStringLiteral("/e"), embedded}});
    QCOMPARE(DaemonProvision::embeddedBuildIsOlder(QStringLiteral("/i"), QStringLiteral("/e"), run), older);
}

void DaemonProvisionTest::needsRefresh()
{
    const QString a = writeFile(QStringLiteral("refresh/a"), "same bytes");
    const QString b = writeFile(QStringLiteral("refresh/b"), "same bytes");
    // Has the same length as the other two files, so a comparison by size alone would miss the
    // difference.
    const QString c = writeFile(QStringLiteral("refresh/c"), "diff bytes");
    QVERIFY(!DaemonProvision::daemonNeedsRefresh(a, b));
    QVERIFY(DaemonProvision::daemonNeedsRefresh(a, c));
    QVERIFY(DaemonProvision::daemonNeedsRefresh(TempHome::current()->path(QStringLiteral("refresh/none")), a));
    // A link to nothing is treated like a missing daemon and needs a refresh.
    const QString dangling = TempHome::current()->path(QStringLiteral("refresh/dangling"));
    QVERIFY(QFile::link(TempHome::current()->path(QStringLiteral("refresh/missing")), dangling));
    QVERIFY(DaemonProvision::daemonNeedsRefresh(dangling, a));
}

void DaemonProvisionTest::notice()
{
    const QString text = DaemonProvision::untrustedReplacementNotice(
        QStringLiteral("/h/bin/vorlix"), std::nullopt, QStringLiteral("/app/vorlix"), QStringLiteral("0123456789ab"));
    // A digest of none has to appear as "unreadable" in the notice instead of leaving a gap.
    QVERIFY(text.startsWith(QStringLiteral("Vorlix found an UNSIGNED daemon at /h/bin/vorlix (sha256 unreadable) ")));
    // U+2026 is the ellipsis after the shortened digest, and U+2014 is the dash that follows.
    QVERIFY(text.contains(QStringLiteral("(sha256 0123456789ab") + QChar(0x2026) + QStringLiteral(") ") + QChar(0x2014)));
}

VORLIX_TEST_MAIN_CORE(DaemonProvisionTest)
#include "DaemonProvisionTest.moc"
