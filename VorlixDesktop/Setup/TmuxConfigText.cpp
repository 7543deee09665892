/*
 * Builds the two texts of the tmux setup from fixed tables of lines: the configuration and the
 * script its status bar runs. configuration() joins a header, the optional plugin section, the
 * body and the optional manager start, in that order. The pieces depend on each other through
 * paths under ~/.config/tmux and ~/.tmux/plugins, so a path changed here must also change where
 * the files are put.
 */
#include "TmuxConfigText.h"

#include <QStringList>

#include <iterator>

namespace {

// Declares the plugins and their options only; the manager's start line, added at the end under
// the same condition, is what loads them.
const char *const pluginLines[] = {
    "# ── plugin manager (TPM) ─────────────────────────────────────────────",
    "set-environment -g TMUX_PLUGIN_MANAGER_PATH \"~/.tmux/plugins/\"",
    "set -g @plugin 'tmux-plugins/tpm'",
    "set -g @plugin 'tmux-plugins/tmux-sensible'",
    "set -g @plugin 'tmux-plugins/tmux-resurrect'",
    "set -g @plugin 'tmux-plugins/tmux-continuum'",
    "set -g @plugin 'tmux-plugins/tmux-yank'",
    "",
    "set -g @continuum-restore 'on'",
    "set -g @resurrect-capture-pane-contents 'on'",
    "",
};

// The entry HELP is a placeholder that configuration() replaces with a key binding. Backslashes
// shrink twice: four in this source are two in tmux.conf, and tmux's double quotes leave one for
// grep, where \| means "or". The default split keys, the double quote and %, are unbound because |
// and - take over and open the new pane in the current pane's folder.
const char *const bodyLines[] = {
    "# ── sensible defaults ────────────────────────────────────────────────",
    "set -g default-terminal \"tmux-256color\"",
    "set -sa terminal-overrides ',xterm-256color:RGB'",
    "# The history limit matches the daemon's own default for the tmux servers it sizes",
    "# (applyServerSizingDefaults()): 50000 lines let seven or more crew panes reach the",
    "# memory cap in one session (memory bloat, garbled rendering). Keep the two equal.",
    "set -g history-limit 3000",
    "set -g renumber-windows on",
    "set -g base-index 1",
    "setw -g pane-base-index 1",
    "set -sg escape-time 0",
    "set -g focus-events on",
    "set -g mouse on",
    "",
    "# ── core keybindings ─────────────────────────────────────────────────",
    "bind r source-file ~/.config/tmux/tmux.conf \\; display \"config reloaded\"",
    "bind | split-window -h -c \"#{pane_current_path}\"",
    "bind - split-window -v -c \"#{pane_current_path}\"",
    "unbind '\"'",
    "unbind %",
    "bind c new-window -c \"#{pane_current_path}\"",
    "bind h select-pane -L",
    "bind j select-pane -D",
    "bind k select-pane -U",
    "bind l select-pane -R",
    "",
    "# ── agent-pane jump bindings ─────────────────────────────────────────",
    "bind a run-shell \"tmux select-pane -t $(tmux list-panes -a -F '#{window_index}:#{pane_index} #{pane_title}' | grep -i 'claude\\\\|claude-code' | head -1 | awk '{print $1}') 2>/dev/null || true\"",
    "bind g run-shell \"tmux select-pane -t $(tmux list-panes -a -F '#{window_index}:#{pane_index} #{pane_title}' | grep -i 'gemini' | head -1 | awk '{print $1}') 2>/dev/null || true\"",
    "HELP",
    "",
    "# ── agent-aware status bar ───────────────────────────────────────────",
    "set -g status-interval 5",
    "set -g status-position bottom",
    "set -g status-style \"bg=colour235,fg=colour252\"",
    "set -g status-left-length 30",
    "set -g status-left \"#[fg=colour39,bold] #S #[fg=colour235,bg=colour235]\"",
    "set -g status-right-length 80",
    "set -g status-right '#(~/.config/tmux/scripts/agent-status.sh 2>/dev/null)#[fg=colour244] %H:%M #[fg=colour252]#h '",
    "setw -g window-status-format         \" #I:#W \"",
    "setw -g window-status-current-format \"#[fg=colour39,bold] #I:#W #[fg=colour235,bg=colour235]\"",
    "setw -g window-status-style          \"fg=colour244\"",
    "setw -g window-status-current-style  \"fg=colour39,bold\"",
    "set -g pane-border-style        \"fg=colour238\"",
    "set -g pane-active-border-style \"fg=colour39\"",
};

// Kept apart from the plugin lines because the manager reads the @plugin options set before it
// starts, so this has to follow everything else.
const char *const managerLines[] = {
    "",
    "# ── initialize TPM (MUST be last line) ───────────────────────────────",
    "run '~/.tmux/plugins/tpm/tpm'",
};

// An array passed here decays to a pointer and loses its length, hence the count, which callers
// take with std::size.
void append(QStringList &out, const char *const *lines, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        out.append(QString::fromUtf8(lines[i]));
}

} // namespace

namespace TmuxConfigText {

QByteArray configuration(const QString &repository, bool withPlugins)
{
    QStringList lines{QStringLiteral("# kestrine \u2014 agent-native tmux config (installed by Vorlix)"),
                      QStringLiteral("# The full standalone distribution: ") + repository,
                      QString()};
    if (withPlugins)
        append(lines, pluginLines, std::size(pluginLines));
    for (const char *line : bodyLines) {
        // QByteArrayView compares the characters; a plain comparison of two char pointers would
        // compare addresses.
        if (QByteArrayView(line) != "HELP") {
            lines.append(QString::fromUtf8(line));
            continue;
        }
        // The path is simply appended, so the repository must come without a trailing slash.
        const QString cheatSheet = repository + QStringLiteral("/raw/main/CHEATSHEET.md");
        // Shows the local cheat sheet, or the command that fetches it when there is none; the
        // closing read holds the window open until Enter is pressed.
        lines.append(QStringLiteral("bind ? new-window -n \"kestrine-help\" \"cat ~/.config/tmux/CHEATSHEET.md 2>/dev/null || echo 'Run: curl -fsSL %1 -o ~/.config/tmux/CHEATSHEET.md'; read\"").arg(cheatSheet));
    }
    if (withPlugins)
        append(lines, managerLines, std::size(managerLines));
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// Collects the pane titles of all sessions and prints one coloured segment for each agent name
// found. Titles holding "gemini" and "Claude" give Claude then Gemini, as the order of the tests
// decides, and no match prints nothing. The configuration's status-interval has tmux run it about
// every 5 seconds.
QByteArray statusScript()
{
    const QStringList lines{
        QStringLiteral("#!/usr/bin/env bash"),
        QStringLiteral("set -uo pipefail"),
        QStringLiteral("pane_titles=\"$(tmux list-panes -a -F '#{pane_title}' 2>/dev/null || true)\""),
        QStringLiteral("out=\"\""),
        QString::fromUtf8("if echo \"$pane_titles\" | grep -qi 'claude\\|claude-code'; then out=\"${out}#[fg=colour39]\u2b21 Claude#[fg=colour244] \"; fi"),
        QString::fromUtf8("if echo \"$pane_titles\" | grep -qi 'cursor';               then out=\"${out}#[fg=colour141]\u25a3 Cursor#[fg=colour244] \"; fi"),
        QString::fromUtf8("if echo \"$pane_titles\" | grep -qi 'gemini';               then out=\"${out}#[fg=colour214]\u25c8 Gemini#[fg=colour244] \"; fi"),
        QStringLiteral("printf '%s' \"$out\""),
    };
    return lines.join(QLatin1Char('\n')).toUtf8();
}

} // namespace TmuxConfigText
