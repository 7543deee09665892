/*
 * Checks how tools are found on disk and what the probes conclude from what was found. The lookup
 * tests put real files under the temporary home and compare the returned paths, so the order
 * between candidate folders and PATH is tested on the file system. The location test changes the
 * disk between two lookups on one ToolLocations and also compares the number of searches. The
 * readiness and dependency tests hand lambdas to the probes in place of real lookups. A _data slot
 * supplies rows, and Qt Test runs the slot of the same name once for each.
 */
#include "support/TestMain.h"

#include <MacReadinessCore/CrewDepsProbe.h>
#include <MacReadinessCore/MacReadinessProbe.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <MacReadinessCore/ToolLocations.h>

#include <Platform/AtomicFileWriter.h>

#include <QDir>
#include <QFile>

namespace {

// Callers pass folders they have not made (custom/bin, h3path), so they count on the write to
// create missing parents.
QString makeTool(const QString &relative)
{
    const QString path = TempHome::current()->path(relative);
    // Mode 0755 is what makes the file count as a tool; the same write with 0644 further down
    // gives a file that must not be found.
    AtomicFileWriter::write(path, "#!/bin/sh\nexit 0\n", 0755, 0755);
    return path;
}

} // namespace

// The tests keep to different subfolders of the temporary home (h1, h2 and custom, h3 and h3path,
// locations), so a file made by one does not change another's answer.
class MacReadinessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void candidateFolders();
    void lookupWithoutProcess();
    void whichLookup();
    void rememberedLocations_data();
    void rememberedLocations();
    void readiness();
    void crewDeps_data();
    void crewDeps();
};

// Pins the number and order of the candidate folders, and how they are joined with PATH.
void MacReadinessTest::candidateFolders()
{
    const QString home = TempHome::current()->path(QStringLiteral("h1"));
    // Counted before any node version exists under this home, so 12 is the base that the three
    // versions below raise to 15.
    QCOMPARE(SafePathProbe::candidateDirectories(home).size(), 12);
    // Created in an order that is neither ascending nor descending, so the order compared below
    // cannot come from creation.
    for (const char *v : {"v20.5.1", "v9.11.2", "v18.17.0"})
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.nvm/versions/node/") + QLatin1String(v) + QStringLiteral("/bin")));
    const QStringList dirs = SafePathProbe::candidateDirectories(home);
    QCOMPARE(dirs.size(), 15);
    // The versions come after the 12 base folders and are sorted as text: v18, v20, v9, because 1
    // < 2 < 9 in the first digit. Sorting by number would put v9.11.2 first.
    QCOMPARE(dirs.mid(12), (QStringList{home + QStringLiteral("/.nvm/versions/node/v18.17.0/bin"),
                                        home + QStringLiteral("/.nvm/versions/node/v20.5.1/bin"),
                                        home + QStringLiteral("/.nvm/versions/node/v9.11.2/bin")}));
    // Without a PATH the separator stays, followed by nothing; with one, its text is appended
    // unchanged after the last candidate folder.
    QVERIFY(SafePathProbe::augmentedPATH(home, std::nullopt).endsWith(QLatin1Char(':')));
    QVERIFY(SafePathProbe::augmentedPATH(home, QStringLiteral("/a:/b")).endsWith(QLatin1String("/bin:/a:/b")));
    // The home is joined as given: a trailing slash is kept and shows up as a double slash.
    QVERIFY(SafePathProbe::candidateDirectories(home + QLatin1Char('/')).first().contains(QLatin1String("//")));
}

// One tool lives on PATH alone and the other in both places, which tells the two sources and their
// precedence apart.
void MacReadinessTest::lookupWithoutProcess()
{
    const QString home = TempHome::current()->path(QStringLiteral("h2"));
    const QString custom = makeTool(QStringLiteral("custom/bin/vorlix-probe-tool"));
    const QString local = makeTool(QStringLiteral("h2/.local/bin/vorlix-probe-other"));
    makeTool(QStringLiteral("custom/bin/vorlix-probe-other"));
    // The double colon puts an empty entry between the two folders; the lookups must still work
    // with it there.
    const QString pathValue = TempHome::current()->path(QStringLiteral("custom/bin")) + QStringLiteral("::/usr/bin");
    QCOMPARE(SafePathProbe::executablePathWithoutProcess(QStringLiteral("vorlix-probe-tool"), home, pathValue),
             std::optional<QString>(custom));
    // Candidate folders come before PATH.
    QCOMPARE(SafePathProbe::executablePathWithoutProcess(QStringLiteral("vorlix-probe-other"), home, pathValue),
             std::optional<QString>(local));
    // A full path is accepted as it stands: neither the home nor a PATH could lead to this file
    // here.
    QCOMPARE(SafePathProbe::executablePathWithoutProcess(custom, QStringLiteral("/nowhere"), std::nullopt),
             std::optional<QString>(custom));
    QCOMPARE(SafePathProbe::executablePathWithoutProcess(QStringLiteral("vorlix-probe-absent"), home, pathValue),
             std::nullopt);
    // This check takes no PATH, so the tool that was found through custom/bin above counts as
    // absent.
    QVERIFY(SafePathProbe::existsInCandidateDirs(QStringLiteral("vorlix-probe-other"), home));
    QVERIFY(!SafePathProbe::existsInCandidateDirs(QStringLiteral("vorlix-probe-tool"), home));
    // Not executable: not found.
    AtomicFileWriter::write(home + QStringLiteral("/bin/plain"), "x", 0644, 0755);
    QVERIFY(!SafePathProbe::existsInCandidateDirs(QStringLiteral("plain"), home));
}

// Compares the lookup that runs a child process with the one that does not, for a tool that exists
// and one that does not.
void MacReadinessTest::whichLookup()
{
    const QString home = TempHome::current()->path(QStringLiteral("h3"));
    QVERIFY(SafePathProbe::onPathViaWhich(QStringLiteral("sh"), home, 2.0));
    QVERIFY(!SafePathProbe::onPathViaWhich(QStringLiteral("vorlix-no-such-tool"), home, 2.0));
    // The same answers without a child: an executable file on the augmented PATH.
    makeTool(QStringLiteral("h3path/vorlix-probe-found"));
    // A folder normally carries execute permission too, so a check of permission alone would take
    // it for a tool.
    QVERIFY(QDir().mkpath(TempHome::current()->path(QStringLiteral("h3path/vorlix-probe-folder"))));
    // Starts with two empty entries, which must not end or spoil the walk to the folder behind
    // them.
    const QString pathValue = QStringLiteral("::") + TempHome::current()->path(QStringLiteral("h3path"));
    // With no PATH value, sh has to come from the candidate folders.
    QVERIFY(SafePathProbe::onAugmentedPath(QStringLiteral("sh"), home, std::nullopt));
    QVERIFY(SafePathProbe::onAugmentedPath(QStringLiteral("vorlix-probe-found"), home, pathValue));
    QVERIFY(!SafePathProbe::onAugmentedPath(QStringLiteral("vorlix-probe-folder"), home, pathValue));
    QVERIFY(!SafePathProbe::onAugmentedPath(QStringLiteral("vorlix-no-such-tool"), home, pathValue));
    QVERIFY(SafePathProbe::forbiddenLoginShellFlags().contains(QStringLiteral("--login")));
}

// One search over both lookups means the second answer came from memory; two means the folders
// were searched again.
void MacReadinessTest::rememberedLocations_data()
{
    // A first lookup over the folders a:b:c (c made only when a row says so),
    // one change, a second lookup. `initial`: where the tool is at first
    // ("a-plain": a file of its name there, not executable).
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");  // folder of the second answer, "" for none
    QTest::addColumn<int>("searches");      // folder searches over both lookups
    QTest::newRow("found, unchanged") << "b" << "" << "b" << 1;
    // A miss is remembered too, so a missing tool does not cost a search on every poll.
    QTest::newRow("none, unchanged") << "" << "" << "" << 1;
    QTest::newRow("found, moved to another folder") << "b" << "move b a" << "a" << 2;
    QTest::newRow("found, removed") << "b" << "remove b" << "" << 2;
    // Changing a file's mode leaves its folder's modification time alone, so this is noticed by
    // looking at the file itself.
    QTest::newRow("found, no longer executable") << "b" << "chmod-x b" << "" << 2;
    // The path still exists but is no longer a regular file.
    QTest::newRow("found, replaced by a folder") << "b" << "folder b" << "" << 2;
    QTest::newRow("none, installed") << "" << "add b" << "b" << 2;
    // The reverse of the mode change above: the folder looks unchanged, so the file that was not
    // executable has to be looked at again.
    QTest::newRow("none, made executable") << "a-plain" << "chmod+x a" << "a" << 2;
    // Folder c is absent at the first lookup; its appearance is the change that must be noticed.
    QTest::newRow("none, a missing folder made with it") << "" << "add c" << "c" << 2;
    QTest::newRow("found, PATH without its folder") << "b" << "path a" << "" << 2;
    // Folder a comes before b, so a tool appearing there takes over, and a has to be watched
    // although the tool was found in b.
    QTest::newRow("found, installed in an earlier folder") << "b" << "add a" << "a" << 2;
    // Folder b comes after a and cannot change the answer, so its new modification time must not
    // cause a search.
    QTest::newRow("found, installed in a later folder") << "a" << "add b" << "a" << 1;
}

// The row's tag names the root folder, which keeps the files of one row away from the next.
void MacReadinessTest::rememberedLocations()
{
    QFETCH(QString, initial);
    QFETCH(QString, change);
    const QString root = TempHome::current()->path(QStringLiteral("locations/") + QLatin1String(QTest::currentDataTag()));
    const QString tool = QStringLiteral("vorlix-probe-agent");
    auto at = [&root](const QString &folder, const QString &name) { return root + QLatin1Char('/') + folder + QLatin1Char('/') + name; };
    QVERIFY(QDir().mkpath(root + QStringLiteral("/a")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/b")));
    if (initial == QLatin1String("a-plain"))
        QVERIFY(AtomicFileWriter::write(at(QStringLiteral("a"), tool), "x", 0644, 0755).ok);
    else if (!initial.isEmpty())
        makeTool(QStringLiteral("locations/%1/%2/%3").arg(QLatin1String(QTest::currentDataTag()), initial, tool));
    // The empty second entry must be skipped, and c is listed without having been created.
    QStringList folders{root + QStringLiteral("/a"), QString(), root + QStringLiteral("/b"), root + QStringLiteral("/c")};
    // A second name, found nowhere, is searched for after the first.
    const QStringList tools{tool, QStringLiteral("vorlix-probe-second")};

    // A fresh object rather than the shared one, so the count starts at zero for each row.
    ToolLocations locations;
    const std::optional<QString> first = locations.find(tools, folders);
    // A file of the right name without execute permission gives the same first answer as no file.
    if (initial.isEmpty() || initial == QLatin1String("a-plain"))
        QCOMPARE(first, std::nullopt);
    else
        QCOMPARE(first, std::optional<QString>(at(initial, tool)));

    // For example, move b a gives the verb move, the folder b and the target a. An empty change
    // gives no words; value() then returns an empty string and no branch below runs.
    const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    const QString folder = words.value(1);
    if (verb == QLatin1String("move")) {
        QVERIFY(QFile::rename(at(folder, tool), at(words.value(2), tool)));
    } else if (verb == QLatin1String("remove")) {
        QVERIFY(QFile::remove(at(folder, tool)));
    } else if (verb == QLatin1String("chmod-x") || verb == QLatin1String("chmod+x")) {
        // Read and write for the owner, without execute; chmod+x adds the owner's execute bit to
        // the same set.
        const QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(at(folder, tool), verb == QLatin1String("chmod+x")
                                          ? permissions | QFileDevice::ExeOwner : permissions));
    } else if (verb == QLatin1String("folder")) {
        QVERIFY(QFile::remove(at(folder, tool)));
        QVERIFY(QDir().mkpath(at(folder, tool)));
    } else if (verb == QLatin1String("add")) {
        // Needed for c, which does not exist yet; for a and b it succeeds without doing anything.
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + folder));
        makeTool(QStringLiteral("locations/%1/%2/%3").arg(QLatin1String(QTest::currentDataTag()), folder, tool));
    } else if (verb == QLatin1String("path")) {
        // The disk stays as it was; just the list of folders passed to the second lookup changes.
        folders = {root + QLatin1Char('/') + folder};
    }

    QFETCH(QString, expected);
    const std::optional<QString> again = locations.find(tools, folders);
    QCOMPARE(again, expected.isEmpty() ? std::nullopt : std::optional<QString>(at(expected, tool)));
    // QTEST compares with the column named here and needs the same type, hence the cast from the
    // 64-bit counter to int.
    QTEST(int(locations.searches()), "searches");
}

void MacReadinessTest::readiness()
{
    QStringList asked;
    // Builds a lookup that says yes to the listed names and records each name it is asked for. The
    // list is copied into the inner lambda because that lambda outlives this call.
    auto only = [&asked](QStringList present) {
        return [&asked, present](const QString &tool) {
            asked.append(tool);
            return present.contains(tool);
        };
    };
    // The tmux answer is passed in as the first argument; the recorded names show that the lookup
    // is not asked for it as well.
    MacReadiness r = MacReadinessProbe::probe(true, only({QStringLiteral("gemini-cli")}));
    QVERIFY(r.tmuxInstalled);
    QVERIFY(!asked.contains(QStringLiteral("tmux")));
    // The answer is the agent's short name, not the name of the tool that was found: gemini-cli
    // gives gemini, and cursor-agent below gives cursor.
    QCOMPARE(r.agentCliFound, std::optional<QString>(QStringLiteral("gemini")));
    // With two agents present the probe's own order decides: claude is reported although codex is
    // listed first.
    r = MacReadinessProbe::probe(false, only({QStringLiteral("codex"), QStringLiteral("claude")}));
    QVERIFY(!r.tmuxInstalled);
    QCOMPARE(r.agentCliFound, std::optional<QString>(QStringLiteral("claude")));
    r = MacReadinessProbe::probe(false, only({QStringLiteral("cursor-agent")}));
    QCOMPARE(r.agentCliFound, std::optional<QString>(QStringLiteral("cursor")));
    QCOMPARE(MacReadinessProbe::probe(false, only({})).agentCliFound, std::nullopt);
}

// The columns are the paths found for jq and for git, the state of the bundled jq and of the
// developer folder, and the text key expected.
void MacReadinessTest::crewDeps_data()
{
    QTest::addColumn<QStringList>("jq");
    QTest::addColumn<bool>("bundled");
    QTest::addColumn<bool>("wrapper");
    QTest::addColumn<QStringList>("git");
    QTest::addColumn<bool>("developerDir");
    QTest::addColumn<QString>("key");
    const QStringList shim{QStringLiteral("/usr/bin/git")};
    QTest::newRow("ready") << QStringList{QStringLiteral("/usr/bin/jq")} << false << false
                           << QStringList{QStringLiteral("/opt/git")} << false << "checklist.row.crew_deps.detail.ready";
    // A git found at a shim path does not count by itself; the next row has the same paths and
    // differs in the developer folder alone.
    QTest::newRow("shim without developer dir") << QStringList{QStringLiteral("/usr/bin/jq")} << false << false << shim
                                                << false << "checklist.row.crew_deps.detail.developer_tools_missing";
    QTest::newRow("shim with developer dir") << QStringList{QStringLiteral("/usr/bin/jq")} << false << false << shim
                                             << true << "checklist.row.crew_deps.detail.ready";
    // The bundled jq counts when the crew scripts use it; this row and the next differ in that
    // flag alone.
    QTest::newRow("private jq unused") << QStringList{} << true << false << QStringList{QStringLiteral("/opt/git")}
                                       << false << "checklist.row.crew_deps.detail.jq_missing";
    QTest::newRow("private jq used") << QStringList{} << true << true << QStringList{QStringLiteral("/opt/git")} << false
                                     << "checklist.row.crew_deps.detail.ready";
    QTest::newRow("nothing") << QStringList{} << false << false << QStringList{} << false
                             << "checklist.row.crew_deps.detail.both_missing";
}

// Replaces every lookup of the environment with a value from the row, so the result does not
// depend on the machine running the test.
void MacReadinessTest::crewDeps()
{
    QFETCH(QStringList, jq);
    QFETCH(bool, bundled);
    QFETCH(bool, wrapper);
    QFETCH(QStringList, git);
    QFETCH(bool, developerDir);
    CrewDepsProbe::Environment env;
    env.resolve = [&](const QString &tool) {
        if (tool == QLatin1String("jq"))
            return jq;
        return git;  // python3 and git alike
    };
    env.bundledJqPath = [&]() -> std::optional<QString> {
        return bundled ? std::optional<QString>(QStringLiteral("/v/bin/jq-bundled")) : std::nullopt;
    };
    env.crewScriptsUseBundledJq = [&] { return wrapper; };
    env.developerDir = [&]() -> std::optional<QString> {
        return developerDir ? std::optional<QString>(QStringLiteral("/dev")) : std::nullopt;
    };
    // Matches tools below usr/bin of the developer folder /dev that the rows use.
    env.isExecutable = [](const QString &path) { return path.startsWith(QLatin1String("/dev/usr/bin/")); };
    // Set by hand so the shim rows work on a system whose own list is empty.
    env.shims = {QStringLiteral("/usr/bin/python3"), QStringLiteral("/usr/bin/git")};
    QTEST(CrewDepsProbe::probe(env).detailKey(), "key");
    // On Linux nothing is a stand-in: a found git counts.
    QVERIFY(CrewDepsProbe::developerToolsShims().isEmpty());
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file,
// not in a header.
VORLIX_TEST_MAIN_CORE(MacReadinessTest)
#include "MacReadinessTest.moc"
