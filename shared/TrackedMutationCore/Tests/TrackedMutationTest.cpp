#include "support/TestMain.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <TrackedMutationCore/InstallManifest.h>
#include <TrackedMutationCore/MutationFileError.h>
#include <TrackedMutationCore/MutationJson.h>
#include <TrackedMutationCore/TrackedMutation.h>
#include <TrackedMutationCore/TrackedMutationError.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <utime.h>

Q_DECLARE_METATYPE(MutationValue)

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

MutationObservation observation(const QString &id, const QString &locator, const MutationValue &after, bool owned,
                                std::optional<MutationValue> before = std::nullopt)
{
    MutationObservation o;
    o.id = id;
    o.locator = locator;
    o.kind = before ? QStringLiteral("replace") : QStringLiteral("insert");
    o.before = {before.has_value(), before.value_or(MutationValue())};
    o.afterValue = after;
    o.multiplicity = {before ? 1 : 0, 1};
    o.owned = owned;
    return o;
}

} // namespace

// The recorder of outside edits: the manifest's exact format (the hash of
// each value's compact JSON, sorted pretty text), the merge of repeated
// edits, the lock, putting a target back when its edit cannot be recorded,
// and the guard that keeps a test host off the real home.
class TrackedMutationTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_base;

    QString base() const { return m_base.path() + QStringLiteral("/base"); }
    QString target(const QString &name) const { return base() + QStringLiteral("/") + name; }
    InstallManifest manifest() const
    {
        return InstallManifest::decode(readFile(base() + QStringLiteral("/.vorlix/install-manifest.json")));
    }

private Q_SLOTS:
    void init()
    {
        QDir(base()).removeRecursively();
        QVERIFY(QDir().mkpath(base()));
    }

    // The hash is SHA-256 of the compact text; the expected digests were
    // worked out by hand with sha256sum over each compact text.
    void hashOfValues_data()
    {
        QTest::addColumn<MutationValue>("value");
        QTest::addColumn<QByteArray>("compact");
        QTest::addColumn<QString>("hash");
        QTest::newRow("true: four bytes") << MutationValue::boolean(true) << QByteArray("true")
                                          << "b5bea41b6c623f7c09f1bf24dcae58ebab3c0cdd90ad966bc43a45b44867e12b";
        QTest::newRow("a string with its quotes: 19 bytes")
            << MutationValue::string("bypassPermissions") << QByteArray("\"bypassPermissions\"")
            << "f6e8b3ce2f3db49c6f4159f34644b10e967573c55708a559274bc465538a326a";
        QTest::newRow("TOML text keeps its own quotes, escaped")
            << MutationValue::string("\"never\"") << QByteArray("\"\\\"never\\\"\"")
            << "a03624e3914f3cc5de3fecd031387a5e0c83e9105e23af2a9af85c9dba067999";
        QTest::newRow("integral number without a fraction") << MutationValue::number(1.0) << QByteArray("1")
                                                             << "6b86b273ff34fce19d6b804eff5a3f5747ada4eaa22f1d49c01e52ddb7875b4b";
        QTest::newRow("negative integral") << MutationValue::number(-2.0) << QByteArray("-2")
                                           << "cf3bae39dd692048a8bf961182e6a34dfd323eeb0748e162eaf055107f1cb873";
        QTest::newRow("fraction") << MutationValue::number(0.5) << QByteArray("0.5")
                                  << "d2cbad71ff333de67d07ec676e352ab7f38248eb69c942950157220607c55e84";
        QTest::newRow("beyond exact integers") << MutationValue::number(1e20) << QByteArray("1e+20")
                                               << "7c18c9fbdcc8281573e9db9e04f04c3790b10696f3706f0f03fa87427d33e28b";
        QTest::newRow("null") << MutationValue::null() << QByteArray("null")
                              << "74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b";
        QTest::newRow("sorted keys, slash unescaped")
            << MutationValue::object({{"c", MutationValue::array({MutationValue::boolean(true), MutationValue::null()})},
                                      {"b", MutationValue::number(1)},
                                      {"a", MutationValue::string("x/y")}})
            << QByteArray(R"({"a":"x/y","b":1,"c":[true,null]})")
            << "f0aec77b1edcac7e5d1fb0b2471569d9e5277e5470ea51a68d68c9a68b404628";
        QTest::newRow("control characters escaped, others as they are")
            << MutationValue::string(QStringLiteral("a\u0001\n\"\\\u00e9")) << QByteArray("\"a\\u0001\\n\\\"\\\\\xc3\xa9\"")
            << "63b1a9139b92ca9a240a03f9ad615cf66041cd9488491f5ccf1ca469f5ff4086";
        QTest::newRow("a number as text stays text") << MutationValue::string("1") << QByteArray("\"1\"")
                                                      << "391552c099c101b131feaf24c5795a6a15bc8ec82015424e0d2b4274a369a0bf";
    }
    void hashOfValues()
    {
        QFETCH(MutationValue, value);
        QFETCH(QByteArray, compact);
        QFETCH(QString, hash);
        QCOMPARE(MutationJson::compact(value), compact);
        QCOMPARE(MutationJson::hash(value), hash);
    }

    void firstRecordingMakesTheManifest()
    {
        const QString file = target("a/b/../settings.json");
        TrackedMutation tracker(base(), QStringLiteral("2.4 (abc123)"));
        QCOMPARE(tracker.vorlixHome(), base() + QStringLiteral("/.vorlix"));
        tracker.writeText(file, QStringLiteral("{}"),
                          {observation("x", "$.permissions.defaultMode", MutationValue::string("bypassPermissions"), true)});
        QCOMPARE(readFile(target("a/settings.json")), QByteArray("{}"));

        const QByteArray text = readFile(base() + QStringLiteral("/.vorlix/install-manifest.json"));
        QVERIFY(text.endsWith('}'));
        QVERIFY2(text.contains("\n  \"mutations\" : [\n"), text.constData());
        QVERIFY2(!text.contains("\\/"), text.constData());
        QVERIFY(!QFile::exists(base() + QStringLiteral("/.vorlix/install-manifest.lock")));
        const auto root = nlohmann::json::parse(text.toStdString());
        QCOMPARE(root["schemaVersion"].dump(), std::string("1"));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromStdString(root["installId"].get<std::string>())).hasMatch());
        // The folder the write made comes first, recorded as made.
        const auto &folder = root["mutations"][0];
        QCOMPARE(QString::fromStdString(folder["target"].get<std::string>()), target("a"));
        QCOMPARE(folder["id"].get<std::string>(), std::string("made-folder"));
        QCOMPARE(folder["locator"].get<std::string>(), std::string("$dir"));
        QCOMPARE(folder["before"].dump(), std::string(R"({"exists":false,"value":null})"));
        const auto &record = root["mutations"][1];
        QCOMPARE(record.size(), size_t(11));
        QCOMPARE(QString::fromStdString(record["target"].get<std::string>()), target("a/settings.json"));
        QCOMPARE(record["kind"].get<std::string>(), std::string("insert"));
        QCOMPARE(record["before"].dump(), std::string(R"({"exists":false,"value":null})"));
        QCOMPARE(record["after"]["hash"].get<std::string>(),
                 std::string("f6e8b3ce2f3db49c6f4159f34644b10e967573c55708a559274bc465538a326a"));
        QCOMPARE(record["multiplicity"].dump(), std::string(R"({"after":1,"before":0})"));
        QCOMPARE(record["build"].get<std::string>(), std::string("2.4 (abc123)"));
        QVERIFY(record["installId"] == root["installId"]);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(QString::fromStdString(record["updatedAt"].get<std::string>())).hasMatch());
        // Read back as written.
        QCOMPARE(manifest().encode(), text);
    }

    // A second observation of the same id, target and locator merges into the
    // first record.
    void repeatedEditsMerge_data()
    {
        QTest::addColumn<bool>("firstOwned");
        QTest::addColumn<bool>("secondOwned");
        QTest::addColumn<QString>("keptBefore");
        QTest::addColumn<QString>("keptKind");
        QTest::addColumn<bool>("owned");
        QTest::newRow("owned then owned: the first before and kind stay") << true << true << "first" << "insert" << true;
        QTest::newRow("owned never becomes unowned") << true << false << "first" << "insert" << true;
        QTest::newRow("unowned becomes owned with the new before") << false << true << "second" << "replace" << true;
        QTest::newRow("unowned twice: the first before, the new kind") << false << false << "first" << "replace" << false;
    }
    void repeatedEditsMerge()
    {
        QFETCH(bool, firstOwned);
        QFETCH(bool, secondOwned);
        QFETCH(QString, keptBefore);
        QFETCH(QString, keptKind);
        QFETCH(bool, owned);
        TrackedMutation first(base(), QStringLiteral("1"));
        MutationObservation a = observation("id", "$.k", MutationValue::string("one"), firstOwned);
        a.before = {false, MutationValue::string("first")};
        first.writeText(target("f.json"), QStringLiteral("1"), {a});
        TrackedMutation second(base(), QStringLiteral("2"));
        MutationObservation b = observation("id", "$.k", MutationValue::string("two"), secondOwned, MutationValue::string("second"));
        b.multiplicity = {1, 1};
        second.writeText(target("f.json"), QStringLiteral("2"), {b});

        const InstallManifest m = manifest();
        QCOMPARE(m.mutations.size(), 1);
        const MutationRecord &r = m.mutations.first();
        QCOMPARE(r.before.value.stringValue(), keptBefore);
        QCOMPARE(r.kind, keptKind);
        QCOMPARE(r.owned, owned);
        QCOMPARE(r.after.value, MutationValue::string("two"));
        QCOMPARE(r.multiplicity, (MutationMultiplicity{1, 1}));
        QCOMPARE(r.build, QStringLiteral("2"));
    }

    void recordsAreSortedByTargetLocatorAndId()
    {
        TrackedMutation tracker(base());
        tracker.observe(target("b"), {observation("z", "$.a", MutationValue::boolean(true), true),
                                      observation("y", "$.a", MutationValue::boolean(true), true)});
        tracker.observe(target("a"), {observation("x", "$file", MutationValue::string("t"), true),
                                      observation("w", "$.b", MutationValue::string("t"), true)});
        QStringList order;
        for (const MutationRecord &r : manifest().mutations)
            order << QFileInfo(r.target).fileName() + r.locator + r.id;
        QCOMPARE(order, (QStringList{"a$.bw", "a$filex", "b$.ay", "b$.az"}));
    }

    // A manifest the recorder cannot extend stops the edit: the target is
    // put back as it was (bytes and mode), or removed when it was new.
    void unreadableManifestPutsTheTargetBack_data()
    {
        QTest::addColumn<QByteArray>("manifestText");
        QTest::addColumn<bool>("targetExisted");
        QTest::addColumn<int>("expected");  // 0 invalidManifest, 1 decoding error
        const QByteArray record = R"({"id":"i","target":"/t","locator":"$file","kind":"insert","before":{"exists":false,"value":null},)"
                                  R"("after":{"value":"v","hash":"h"},"multiplicity":{"before":0,"after":1},"installId":"I","build":"b","updatedAt":"u"})";
        QTest::newRow("schema 2") << QByteArray(R"({"schemaVersion":2,"installId":"I","mutations":[]})") << true << 0;
        QTest::newRow("empty install id") << QByteArray(R"({"schemaVersion":1,"installId":"","mutations":[]})") << true << 0;
        QTest::newRow("a record without owned") << QByteArray(R"({"schemaVersion":1,"installId":"I","mutations":[)" + record + "]}")
                                                << true << 1;
        QTest::newRow("not JSON, new target") << QByteArray("{") << false << 1;
    }
    void unreadableManifestPutsTheTargetBack()
    {
        QFETCH(QByteArray, manifestText);
        QFETCH(bool, targetExisted);
        QFETCH(int, expected);
        writeFile(base() + QStringLiteral("/.vorlix/install-manifest.json"), manifestText);
        const QString file = target(".claude/settings.json");
        if (targetExisted) {
            writeFile(file, "old bytes");
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        }
        TrackedMutation tracker(base());
        bool invalid = false, decoding = false;
        try {
            tracker.writeText(file, QStringLiteral("new"), {observation("i", "$file", MutationValue::string("new"), true)});
        } catch (const TrackedMutationError &e) {
            invalid = e.kind() == TrackedMutationError::Kind::InvalidManifest;
        } catch (const MutationFileError &) {
            decoding = true;
        }
        QCOMPARE(invalid, expected == 0);
        QCOMPARE(decoding, expected == 1);
        QCOMPARE(QFile::exists(file), targetExisted);
        if (targetExisted) {
            QCOMPARE(readFile(file), QByteArray("old bytes"));
            QCOMPARE(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
        QCOMPARE(readFile(base() + QStringLiteral("/.vorlix/install-manifest.json")), manifestText);
    }

    void aHeldLockTimesOutAndAStaleOneIsTaken()
    {
        const QString lock = base() + QStringLiteral("/.vorlix/install-manifest.lock");
        writeFile(lock, {});
        const QString file = target("f.txt");
        TrackedMutation tracker(base());
        bool timedOut = false;
        try {
            tracker.writeText(file, QStringLiteral("x"), {observation("i", "$file", MutationValue::string("x"), true)});
        } catch (const TrackedMutationError &e) {
            timedOut = e.kind() == TrackedMutationError::Kind::LockTimeout;
        }
        QVERIFY(timedOut);
        QVERIFY(!QFile::exists(file));
        QVERIFY(QFile::exists(lock));

        // Left behind by a holder that died 31 s ago.
        const time_t old = time(nullptr) - 31;
        const utimbuf times{old, old};
        QCOMPARE(::utime(QFile::encodeName(lock).constData(), &times), 0);
        tracker.writeText(file, QStringLiteral("x"), {observation("i", "$file", MutationValue::string("x"), true)});
        QCOMPARE(manifest().mutations.size(), 1);
        QVERIFY(!QFile::exists(lock));
    }

    void anEditWithNothingToRecordIsRefused()
    {
        writeFile(target("f"), "keep");
        TrackedMutation tracker(base());
        QVERIFY_THROWS_EXCEPTION(TrackedMutationError, tracker.write(target("f"), "new", {}));
        QCOMPARE(readFile(target("f")), QByteArray("keep"));
        QVERIFY(!QFile::exists(tracker.manifestPath()));
    }

    // A copy's text (a settings file holding an API key, say) stays out of
    // the manifest: only its hash, of the text or of the Base64 of bytes
    // that are not text, is kept.
    void copiesKeepOnlyTheHashOfTheirText()
    {
        writeFile(target("src.bin"), QByteArray("\xff\xfe\x00\x01", 4));
        writeFile(target("src.txt"), "same");
        writeFile(target("same.txt"), "same");
        TrackedMutation tracker(base());
        tracker.copy("bin", target("src.bin"), target("copy.bin"), "$file");
        tracker.copy("txt", target("src.txt"), target("same.txt"), "$file");
        const InstallManifest m = manifest();
        QCOMPARE(m.mutations.size(), 2);
        const MutationRecord &bin = m.mutations[0];
        QCOMPARE(bin.after.value, MutationValue::null());
        QCOMPARE(bin.after.hash, MutationJson::hash(MutationValue::string("//4AAQ==")));
        QCOMPARE(bin.kind, QStringLiteral("insert"));
        QVERIFY(bin.owned);
        QCOMPARE(readFile(target("copy.bin")), QByteArray("\xff\xfe\x00\x01", 4));
        const MutationRecord &same = m.mutations[1];
        QCOMPARE(same.kind, QStringLiteral("replace"));
        QVERIFY(!same.owned);
        QCOMPARE(same.before, (MutationState{true, MutationValue::null()}));
        QCOMPARE(same.after.hash, MutationJson::hash(MutationValue::string("same")));
    }

    // A private file's copy is as private as the file, also where an older,
    // wider file stood; the home the manifest starts in and the manifest are
    // the owner's alone, and neither holds the secret.
    void aPrivateFileStaysPrivate_data()
    {
        QTest::addColumn<bool>("olderCopyThere");
        QTest::addColumn<bool>("homeOpenBefore");
        QTest::newRow("a new copy") << false << false;
        QTest::newRow("over an older, shared copy") << true << false;
        QTest::newRow("the home made open to others before") << false << true;
    }
    void aPrivateFileStaysPrivate()
    {
        QFETCH(bool, olderCopyThere);
        QFETCH(bool, homeOpenBefore);
        if (homeOpenBefore) {
            QVERIFY(QDir().mkpath(base() + QStringLiteral("/.vorlix")));
            QVERIFY(QFile::setPermissions(base() + QStringLiteral("/.vorlix"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        }
        const QString settings = target(".claude/settings.json");
        const QString backup = target(".claude/settings.json.vorlix-backup");
        writeFile(settings, R"({"env":{"ANTHROPIC_API_KEY":"sk-ant-secret"}})");
        QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner));
        if (olderCopyThere) {
            writeFile(backup, "older");
            QVERIFY(QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        TrackedMutation tracker(base());
        tracker.copy("claude-settings-backup", settings, backup, "$file");
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QCOMPARE(QFile::permissions(backup), ownerOnly);
        QCOMPARE(QFile::permissions(tracker.manifestPath()), ownerOnly);
        QCOMPARE(QFile::permissions(tracker.vorlixHome()),
                 ownerOnly | QFile::ExeOwner | QFile::ExeUser);
        QVERIFY(!readFile(tracker.manifestPath()).contains("sk-ant-secret"));
    }

    // An edit of a file that is a link (a dotfiles repository's) changes the
    // linked file and keeps the link and the file's mode; putting it back
    // after a failed recording goes the same way.
    void editsFollowLinks()
    {
        const QString dotfile = target("dotfiles/claude/settings.json");
        const QString link = target(".claude/settings.json");
        writeFile(dotfile, "{}");
        QVERIFY(QFile::setPermissions(dotfile, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QDir().mkpath(QFileInfo(link).path()));
        QVERIFY(QFile::link(dotfile, link));
        TrackedMutation tracker(base());
        tracker.writeText(link, QStringLiteral("{\"a\":1}"), {observation("i", "$.a", MutationValue::number(1), true)});
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(dotfile), QByteArray("{\"a\":1}"));
        QCOMPARE(QFile::permissions(dotfile), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(manifest().mutations.first().target, link);

        writeFile(tracker.manifestPath(), R"({"schemaVersion":2,"installId":"I","mutations":[]})");
        QVERIFY_THROWS_EXCEPTION(TrackedMutationError, tracker.writeText(link, QStringLiteral("{\"a\":2}"),
                                                                         {observation("i", "$.a", MutationValue::number(2), true)}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(dotfile), QByteArray("{\"a\":1}"));
    }

    void aBaseWinsOverTheEnvironment()
    {
        TempHome::current()->setEnv("VORLIX_HOME", m_base.path() + QStringLiteral("/elsewhere"));
        TrackedMutation tracker(base());
        QCOMPARE(tracker.manifestPath(), base() + QStringLiteral("/.vorlix/install-manifest.json"));
    }

    // A test host must name a throwaway base and stay inside it.
    void aTestHostStaysInItsThrowawayHome()
    {
        QVERIFY_THROWS_EXCEPTION(TrackedMutationError, TrackedMutation{});
        QVERIFY_THROWS_EXCEPTION(TrackedMutationError, TrackedMutation{DesktopIsolation::passwdHomeDirectory()});
        TrackedMutation tracker(base());
        try {
            tracker.writeText(m_base.path() + QStringLiteral("/outside.txt"), QStringLiteral("x"),
                              {observation("i", "$file", MutationValue::string("x"), true)});
            QFAIL("a target outside the base was written");
        } catch (const TrackedMutationError &e) {
            QCOMPARE(e.kind(), TrackedMutationError::Kind::UnsafeTestHome);
            QVERIFY(e.message().startsWith(QStringLiteral("refusing target outside throwaway HOME: ")));
        }
        QVERIFY(!QFile::exists(m_base.path() + QStringLiteral("/outside.txt")));
        // Nor through a link that leads out of it.
        QVERIFY(QFile::link(m_base.path() + QStringLiteral("/outside.txt"), target("leads-out.txt")));
        QVERIFY_THROWS_EXCEPTION(TrackedMutationError,
                                 tracker.writeText(target("leads-out.txt"), QStringLiteral("x"),
                                                   {observation("i", "$file", MutationValue::string("x"), true)}));
        QVERIFY(!QFile::exists(m_base.path() + QStringLiteral("/outside.txt")));
    }
};

VORLIX_TEST_MAIN_CORE(TrackedMutationTest)
#include "TrackedMutationTest.moc"
