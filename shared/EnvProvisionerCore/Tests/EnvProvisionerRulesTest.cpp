/*
 * Checks checksum verdicts, the encoded detection cache and installer progress against expected
 * values written out as literals. Qt Test calls a slot ending in _data to fill a table, then runs
 * the slot of the same name once per row, and QFETCH reads the columns by name. The cache tests
 * pass in their own times and stored bytes, so their results do not depend on the day they run.
 * stepsNeverGoBack and outputLog carry one object through several calls, so the order of the lines
 * inside them matters.
 */
#include "support/TestMain.h"

#include <EnvProvisionerCore/DetectionCache.h>
#include <EnvProvisionerCore/EnvProvisionerCore.h>
#include <EnvProvisionerCore/InstallerProgress.h>

#include <nlohmann/json.hpp>

#include <QTimeZone>

// The installer's pure rules: the checksum verdict, the detection records and
// their day-long cache, and how output lines drive the steps and the log.
class EnvProvisionerRulesTest : public QObject {
    Q_OBJECT

    static constexpr char script[] = "#!/bin/bash\necho step tmux\n";

    // Reduces the steps to their done flags in list order, so a test can compare progress with a
    // plain list of five booleans and leave the other fields out.
    static QList<bool> doneFlags(const QList<StepStatus> &steps)
    {
        QList<bool> flags;
        for (const StepStatus &step : steps)
            flags << step.done;
        return flags;
    }

private slots:
    // Fixed SHA-256 vectors (the first three from FIPS 180-2), so the digest
    // is checked against known values, never against itself.
    void sha256Hex_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QByteArray()
                               << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << QByteArray("abc")
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        // The message is 56 bytes long. With the padding byte and the 8-byte length it needs 65
        // bytes, one more than a 64-byte block, so the digest must carry its state into a second
        // block.
        QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                    << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
        QTest::newRow("a script") << QByteArray(script)
                                  << "dd291f783d4122f3208cf44140ba7e74a517cb31d161e21d27c860dab917ed5d";
    }
    void sha256Hex()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, digest);
        QCOMPARE(EnvProvisionerCore::sha256Hex(data), digest);
    }

    void checksum_data()
    {
        // This is the digest of the script, the same value as in the "a script" row of
        // sha256Hex_data. The two tables must change together if the script text changes.
        const QString pinned = QStringLiteral("dd291f783d4122f3208cf44140ba7e74a517cb31d161e21d27c860dab917ed5d");
        const QString emptyDigest = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("computedPrefix");
        QTest::addColumn<QString>("pinnedPrefix");
        QTest::newRow("the pinned bytes") << QByteArray(script) << pinned << true << QString() << QString();
        QByteArray changed(script);
        // Index 3 is the first letter of "bin", so the data now starts with "#!/Bin/bash". The
        // length stays the same and only the content differs.
        changed[3] = 'B';
        QTest::newRow("one byte changed") << changed << pinned << false << "54f46983c9f4" << pinned.left(12);
        // The comparison is by exact text, so upper-case hex is a mismatch even though it names
        // the same digest. The pinned prefix comes back in the case it was given.
        QTest::newRow("digest in upper case")
            << QByteArray(script) << pinned.toUpper() << false << "dd291f783d41" << pinned.toUpper().left(12);
        // The pinned text is not trimmed. Here both prefixes read "dd291f783d41" although the
        // verdict is a mismatch, because the difference lies after the first 12 characters.
        QTest::newRow("digest with a line feed")
            << QByteArray(script) << pinned + QLatin1Char('\n') << false << "dd291f783d41" << pinned.left(12);
        // 40 matching characters out of 64 are not enough: the whole digest must be equal.
        QTest::newRow("a prefix of the digest")
            << QByteArray(script) << pinned.left(40) << false << "dd291f783d41" << pinned.left(12);
        // Empty data is not a special case. It verifies when the pinned digest is the one for zero
        // bytes, and fails against any other, as the next row shows.
        QTest::newRow("empty data, pinned empty digest") << QByteArray() << emptyDigest << true << QString() << QString();
        QTest::newRow("empty data") << QByteArray() << pinned << false << "e3b0c44298fc" << pinned.left(12);
        QTest::newRow("short pinned text")
            << QByteArray(script) << QStringLiteral("abc") << false << "dd291f783d41" << QStringLiteral("abc");
    }
    void checksum()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, pinned);
        QFETCH(bool, verified);
        QFETCH(QString, computedPrefix);
        QFETCH(QString, pinnedPrefix);
        const VerificationResult result = EnvProvisionerCore::verifyChecksum(data, pinned);
        QCOMPARE(result.isVerified(), verified);
        // The prefixes are compared for mismatches only, so the empty strings in the verified rows
        // are just fillers for the columns.
        if (!verified) {
            QCOMPARE(result.computedPrefix, computedPrefix);
            QCOMPARE(result.pinnedPrefix, pinnedPrefix);
        }
    }

    void cacheFreshness_data()
    {
        QTest::addColumn<double>("ageSeconds");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("just taken") << 0.0 << true;
        QTest::newRow("a second short of a day") << 86399.0 << true;
        // The limit itself is already stale: 86399 seconds is fresh and 86400 is not.
        QTest::newRow("a day") << 86400.0 << false;
        // A negative age puts the stamp an hour after now, as happens when the clock is set back.
        // Such a record still counts as fresh.
        QTest::newRow("stamped in the future") << -3600.0 << true;
    }
    void cacheFreshness()
    {
        QFETCH(double, ageSeconds);
        QFETCH(bool, fresh);
        const QDateTime now(QDate(2025, 3, 1), QTime(12, 0), QTimeZone::utc());
        // The age is subtracted in milliseconds: 86399.0 becomes -86399000, which gives a stamp
        // one second less than a day before now.
        DetectionCache cache = DetectionCache::taken(now.addMSecs(qint64(-ageSeconds * 1000)), {});
        // Freshness is asked of the decoded copy, so the time stamp also has to survive encoding.
        // QVERIFY leaves the test on failure, so the optional is not dereferenced when empty.
        const std::optional<DetectionCache> decoded = DetectionCache::decode(cache.encode());
        QVERIFY(decoded);
        QCOMPARE(decoded->isFresh(now), fresh);
    }

    void cacheCoding()
    {
        // Seconds since 2001-01-01 UTC, the component states as one-key objects.
        DetectedComponents components;
        // Only these two states are set. The others keep their default, which the checks below
        // expect to be willInstall.
        components.homebrew = ComponentState::installed;
        components.fish = ComponentState::installed;
        const QDateTime taken(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc());
        const nlohmann::json written = nlohmann::json::parse(DetectionCache::taken(taken, components).encode().toStdString());
        // One day after the start of 2001 is 86400 seconds. A count from 1970 would give a far
        // larger number.
        QCOMPARE(written["ts"].get<double>(), 86400.0);
        QCOMPARE(QByteArray::fromStdString(written["components"]["fish"].dump()), QByteArray(R"({"installed":{}})"));
        QCOMPARE(QByteArray::fromStdString(written["components"]["tmux"].dump()), QByteArray(R"({"willInstall":{}})"));

        // A literal record, not one made by encode, so a change to the stored format fails here
        // even if encode and decode still agree with each other.
        const QByteArray stored(R"({"ts":7.6e8,"components":{"homebrew":{"installed":{}},"tmux":{"willInstall":{}},)"
                                R"("starship":{"willInstall":{}},"fish":{"installed":{}},"ghostty":{"willInstall":{}}}})");
        const std::optional<DetectionCache> read = DetectionCache::decode(stored);
        QVERIFY(read);
        QCOMPARE(read->ts, 7.6e8);
        QCOMPARE(read->components, components);

        QString error;
        // A state must have exactly one key. Two keys give the error text checked below, and an
        // empty object is refused as well.
        QVERIFY(!ComponentStateCoding::fromJson(nlohmann::json::parse(R"({"installed":{},"willInstall":{}})"), &error));
        QCOMPARE(error, QStringLiteral("Invalid number of keys found, expected one."));
        QVERIFY(!ComponentStateCoding::fromJson(nlohmann::json::object(), &error));
        QVERIFY(!DetectionCache::decode("not json"));
        // This is valid JSON, but it names one component of the five. Decoding refuses the whole
        // record and does not fill in the rest.
        QVERIFY(!DetectionCache::decode(R"({"ts":1,"components":{"homebrew":{"installed":{}}}})"));
    }

    void stepLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<bool>>("done");
        const QList<bool> none{false, false, false, false, false};
        const QList<bool> all{true, true, true, true, true};
        // A step line marks the steps before it as done, not the step it names. The tmux step
        // comes first, so nothing is done yet.
        QTest::newRow("tmux step") << "==> Step 1: tmux + TPM" << none;
        // The match ignores case. The starship step is second, so one flag is set.
        QTest::newRow("starship step") << "==> STEP 2: Starship prompt" << QList<bool>{true, false, false, false, false};
        // A font line leads to the same flags as the starship line, and it needs no step number.
        QTest::newRow("font step") << "step: nerd font" << QList<bool>{true, false, false, false, false};
        QTest::newRow("fish step") << "Step 3: fish" << QList<bool>{true, true, false, false, false};
        QTest::newRow("ghostty step") << "Step 4: Ghostty" << QList<bool>{true, true, true, false, false};
        // A step line that says done completes the list, including the last step.
        QTest::newRow("step and done") << "Step: all done" << all;
        QTest::newRow("kestrine-start step") << "step kestrine-start" << all;
        QTest::newRow("done with the check mark") << QString::fromUtf8("Done \u2705") << all;
        // The bare word is not enough, since ordinary output may contain it. It counts together
        // with the check mark or on a step line.
        QTest::newRow("done without the check mark") << "done" << none;
        QTest::newRow("plain output") << "Reading package lists..." << none;
        QTest::newRow("empty") << "" << none;
    }
    void stepLines()
    {
        QFETCH(QString, line);
        QFETCH(QList<bool>, done);
        QList<StepStatus> steps = InstallerProgress::defaultSteps();
        InstallerProgress::updateStepStatus(steps, line);
        QCOMPARE(doneFlags(steps), done);
    }

    void stepsNeverGoBack()
    {
        QList<StepStatus> steps = InstallerProgress::defaultSteps();
        InstallerProgress::updateStepStatus(steps, QStringLiteral("step fish"));
        // The tmux line on its own would set no flags. Coming after fish, it must leave the two
        // flags already set alone.
        InstallerProgress::updateStepStatus(steps, QStringLiteral("step tmux"));
        QCOMPARE(doneFlags(steps), (QList<bool>{true, true, false, false, false}));
        // A name that matches no step does not stop the marking, so the whole list ends up done.
        InstallerProgress::markDoneUpTo(steps, QStringLiteral("no such step"));
        QCOMPARE(doneFlags(steps), (QList<bool>{true, true, true, true, true}));
    }

    void outputLog()
    {
        InstallerProgress progress;
        // The blank line between the two is dropped, so three line feeds give two log entries.
        progress.appendOutput(QStringLiteral("one\n\ntwo\n"));
        QCOMPARE(progress.log(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

        // A line that arrives in two reads stays one line, and still moves the steps.
        progress.appendOutput(QStringLiteral("==> St"));
        QCOMPARE(progress.log().size(), 2);
        // This completes the held line and drops the carriage return. "last words" is now held in
        // turn, so the last log entry is still the step line.
        progress.appendOutput(QStringLiteral("ep 3: fish\r\nlast words"));
        QCOMPARE(progress.log().last(), QStringLiteral("==> Step 3: fish"));
        QCOMPARE(doneFlags(progress.steps()), (QList<bool>{true, true, false, false, false}));
        // The end of the output flushes the held text as a line of its own, although no line feed
        // came.
        progress.finish();
        QCOMPARE(progress.log().last(), QStringLiteral("last words"));

        QString many;
        for (int i = 1; i <= 450; ++i)
            many += QStringLiteral("line %1\n").arg(i);
        progress.appendOutput(many);
        QCOMPARE(progress.log().size(), InstallerProgress::maxLogLines);
        QCOMPARE(progress.log().first(), QStringLiteral("line 51"));
        QCOMPARE(progress.log().last(), QStringLiteral("line 450"));

        progress.reset();
        QVERIFY(progress.log().isEmpty());
        QCOMPARE(progress.steps(), InstallerProgress::defaultSteps());
    }
};

VORLIX_TEST_MAIN_CORE(EnvProvisionerRulesTest)
#include "EnvProvisionerRulesTest.moc"
