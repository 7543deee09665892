/*
 * Holds the built-in command tables and picks the commands a draft could become. matches first
 * asks isSlashCommandDraft, then takes the word after the slash and compares it with the names in
 * the agent kind's table. The tables are function-local statics, built on first use and not
 * changed afterwards, so callers may keep the returned references.
 */
#include "SlashCommandCatalog.h"

namespace SlashCommandCatalog {

const QList<SlashCommand> &claude()
{
    static const QList<SlashCommand> rows{
        {QStringLiteral("clear"), QStringLiteral("Clear conversation history")},
        {QStringLiteral("compact"), QStringLiteral("Compact conversation, keeping a summary")},
        {QStringLiteral("model"), QStringLiteral("Switch the active model")},
        {QStringLiteral("help"), QStringLiteral("Show help")},
        {QStringLiteral("agents"), QStringLiteral("Manage subagents")},
        {QStringLiteral("cost"), QStringLiteral("Show token/cost usage")},
        {QStringLiteral("doctor"), QStringLiteral("Diagnose the Claude Code installation")},
    };
    return rows;
}

const QList<SlashCommand> &codexAndCursor()
{
    static const QList<SlashCommand> rows{
        {QStringLiteral("clear"), QStringLiteral("Clear the terminal and start a fresh task")},
        {QStringLiteral("compact"), QStringLiteral("Summarize the visible conversation to free tokens")},
        {QStringLiteral("model"), QStringLiteral("Choose the active model")},
        {QStringLiteral("diff"), QStringLiteral("Review Git changes, including untracked files")},
        {QStringLiteral("review"), QStringLiteral("Ask Codex to review your working tree")},
        {QStringLiteral("status"), QStringLiteral("Display session configuration and token usage")},
    };
    return rows;
}

const QList<SlashCommand> &gemini()
{
    static const QList<SlashCommand> rows{
        {QStringLiteral("clear"), QStringLiteral("Clear the terminal screen")},
        {QStringLiteral("compress"), QStringLiteral("Replace the chat context with a summary")},
        {QStringLiteral("model"), QStringLiteral("Manage model configuration")},
        {QStringLiteral("help"), QStringLiteral("Display help information")},
        {QStringLiteral("memory"), QStringLiteral("Manage the AI's instructional context")},
        {QStringLiteral("stats"), QStringLiteral("Display session statistics")},
    };
    return rows;
}

const QList<SlashCommand> &table(PaneAgentKind kind)
{
    // Static because the function returns a reference, which must not point to a list that ends
    // with the call.
    static const QList<SlashCommand> none;
    switch (kind) {
    case PaneAgentKind::Claude:
        return claude();
    case PaneAgentKind::Codex:
    case PaneAgentKind::Cursor:
        return codexAndCursor();
    case PaneAgentKind::Gemini:
        return gemini();
    default:
        return none;
    }
}

bool isSlashCommandDraft(const QString &draft)
{
    const QString trimmed = draft.trimmed();
    // A bare "/" fails the length test, so no commands are offered until a letter follows.
    if (trimmed.contains(QLatin1Char('\n')) || trimmed.size() < 2 || trimmed.front() != QLatin1Char('/'))
        return false;
    const QChar second = trimmed.at(1);
    // Rules out digits, a second slash and letters outside ASCII, so "/1" and "//" are not command
    // drafts.
    return second.unicode() < 128 && second.isLetter();
}

QList<SlashCommand> matches(const QString &draft, PaneAgentKind kind)
{
    if (!isSlashCommandDraft(draft))
        return {};
    // Taken from the untrimmed draft: "/clear " leaves "clear ", whose space ends the matching,
    // and " /clear" leaves "/clear", with which no name starts.
    const QString query = draft.mid(1);
    for (const QChar c : query) {
        if (c.isSpace())
            return {};
    }
    const QString lowered = query.toLower();
    QList<SlashCommand> result;
    for (const SlashCommand &command : table(kind)) {
        // The names are lower case, so lowering the query is enough: "/Co" gives compact and cost
        // for Claude, in table order.
        if (command.name.startsWith(lowered, Qt::CaseSensitive))
            result.append(command);
    }
    return result;
}

} // namespace SlashCommandCatalog
