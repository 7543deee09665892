/*
 * Checks which models each agent kind offers and which value a picker falls back to. The first
 * test passes no catalogue and so sees the built-in lists; the second passes one served catalogue
 * whose entries each exercise a rule for dropping, labelling or aliasing a model. Both compare
 * options through small helpers that build the catalogue from JSON text and flatten the choices to
 * strings.
 */
#include "support/TestMain.h"

#include <Routing/AgentModelCatalog.h>

#include <nlohmann/json.hpp>

namespace {

// A broken fixture ends the whole run through qFatal, so the dereference below is reached only
// with a parsed catalogue.
ServedModelCatalog catalog(const char *json)
{
    QString error;
    const auto parsed = ServedModelCatalog::fromJson(nlohmann::json::parse(json), &error);
    if (!parsed)
        qFatal("catalogue fixture: %s", qPrintable(error));
    return *parsed;
}

// Keeps the options' order, so comparing the lists checks order as well as content; an entry reads
// like "opus=Opus".
QStringList choices(const QList<AgentModelOption> &options)
{
    QStringList out;
    for (const AgentModelOption &option : options)
        out << option.value + QLatin1Char('=') + option.label;
    return out;
}

} // namespace

// The model choices an agent kind offers, with and without the daemon's
// served catalogue, and the value a picker falls back to.
class AgentModelCatalogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choicesWithoutACatalogue_data()
    {
        QTest::addColumn<PaneAgentKind>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("fallback");
        // Claude is the one row whose fallback is not its first choice: the list opens with
        // "default" but the picker falls back to "sonnet".
        QTest::newRow("claude") << PaneAgentKind::Claude
                                << QStringList{"default=Default", "opus=Opus", "sonnet=Sonnet", "haiku=Haiku"} << "sonnet";
        QTest::newRow("cursor") << PaneAgentKind::Cursor << QStringList{"auto=Auto"} << "auto";
        QTest::newRow("codex") << PaneAgentKind::Codex << QStringList{"default=Default"} << "default";
        QTest::newRow("gemini") << PaneAgentKind::Gemini << QStringList{"default=Default"} << "default";
        QTest::newRow("opencode") << PaneAgentKind::OpenCode << QStringList{"default=Default"} << "default";
    }
    void choicesWithoutACatalogue()
    {
        QFETCH(PaneAgentKind, kind);
        QFETCH(QStringList, expected);
        QFETCH(QString, fallback);
        QCOMPARE(choices(AgentModelCatalog::options(kind, std::nullopt)), expected);
        QCOMPARE(AgentModelCatalog::defaultValue(kind), fallback);
    }

    void servedModelsAreFiltered()
    {
        // Of the seven codex models two get through. "o3" was only observed, "o4" has no source,
        // "gpt-old" is deprecated and "gpt-hidden" is hidden, while "gpt-raw-id" stays because
        // "api" is among its sources.
        const ServedModelCatalog served = catalog(R"json({"kinds": {
            "codex": {"models": [
                {"id": "gpt-5-codex", "displayName": "GPT-5 Codex", "sources": ["api"]},
                {"id": "o3", "sources": ["observed"]},
                {"id": "o4", "sources": []},
                {"id": "default", "sources": ["api"]},
                {"id": "gpt-old", "deprecated": true, "sources": ["api"]},
                {"id": "gpt-hidden", "hidden": true, "sources": ["api"]},
                {"id": "gpt-raw-id", "sources": ["observed", "api"]}], "aliases": {}},
            "cursor": {"models": [
                {"id": "auto", "sources": ["api"]}, {"id": "default", "displayName": "Cursor Default", "sources": ["api"]}],
                "aliases": {}},
            "opencode": {"models": [{"id": "big", "sources": ["api"]}], "aliases": {}},
            "claude": {"models": [
                {"id": "claude-opus-4-1", "family": "opus", "latestInFamily": true, "hidden": true, "sources": ["api"]},
                {"id": "claude-sonnet-4-5", "family": "sonnet", "latestInFamily": true, "sources": ["api"]}],
                "aliases": {"sonnet": "claude-haiku-3-5", "haiku": "unknown"}}}})json");
        const QList<AgentModelOption> codex = AgentModelCatalog::options(PaneAgentKind::Codex, served);
        // The two models that pass sit at indexes 1 and 2, behind a single leading entry, so the
        // served "default" adds no extra choice.
        QCOMPARE(codex.size(), 3);
        QCOMPARE(codex[1], (AgentModelOption{"gpt-5-codex", "GPT-5 Codex"}));
        QCOMPARE(codex[2].value, QStringLiteral("gpt-raw-id"));
        // Cursor's built-in "auto" is not repeated when it is also served, and "default", which is
        // not built in for this kind, comes in under its served name.
        QCOMPARE(choices(AgentModelCatalog::options(PaneAgentKind::Cursor, served)),
                 (QStringList{"auto=Auto", "default=Cursor Default"}));
        // For OpenCode the served "big" is ignored even though its source is "api"; the list is
        // the same as without a catalogue.
        QCOMPARE(choices(AgentModelCatalog::options(PaneAgentKind::OpenCode, served)), QStringList{"default=Default"});
        // A hidden latest model still names an alias; a mapped alias wins over the family; one without a label keeps its name.
        const QList<AgentModelOption> claude = AgentModelCatalog::options(PaneAgentKind::Claude, served);
        // The four built-in Claude choices stay, and the catalogue changes only their labels.
        QCOMPARE(claude.size(), 4);
        QVERIFY(claude[1].label.contains(QStringLiteral("Opus")));
        // Index 2 is "sonnet": its alias points to claude-haiku-3-5, which beats
        // claude-sonnet-4-5, the latest of the sonnet family.
        QVERIFY(claude[2].label.contains(QStringLiteral("Haiku")));
        // The "haiku" alias leads to "unknown" and no served model belongs to a haiku family, so
        // the plain name remains.
        QCOMPARE(claude[3].label, QStringLiteral("Haiku"));
    }
};

VORLIX_TEST_MAIN_CORE(AgentModelCatalogTest)
#include "AgentModelCatalogTest.moc"
