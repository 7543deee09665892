#pragma once

#include "SlashCommand.h"

#include <TerminalViewerCore/PaneAgentKind.h>

#include <QList>
#include <QString>

// The slash commands the composer offers per agent kind, and which of them a
// draft matches. The summaries are the agents' own wording, kept in English.
namespace SlashCommandCatalog {

const QList<SlashCommand> &claude();
const QList<SlashCommand> &codexAndCursor();
const QList<SlashCommand> &gemini();

// The table of an agent kind; empty for kinds without one.
const QList<SlashCommand> &table(PaneAgentKind kind);

// Trimmed of white space and line ends at both ends: one line that starts
// with "/" followed by an ASCII letter.
bool isSlashCommandDraft(const QString &draft);

// The commands whose names start with the lower-cased word after the "/" of
// the draft as typed; none once the draft holds white space after the "/".
QList<SlashCommand> matches(const QString &draft, PaneAgentKind kind);

} // namespace SlashCommandCatalog
