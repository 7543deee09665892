#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// What the app's own terminals typed into each pane's input line while a
// prompt showed there: the Live Terminal's keys, pastes and commits, the keys
// and pastes of each emulator panel, and the keys and messages of every
// composer (the main window's, each floating panel's). One record for the
// whole app, which every awaiting card reads before it sends an option's key,
// since that key would only join a line the user began, whichever terminal
// began it. Only how the typing leaves the line is kept, never the text. Main
// thread.
class PaneTypedLines {
public:
    // A viewer shows prompt `promptId` on `paneId`: a line begun before it
    // (under another prompt) no longer counts.
    void promptShown(const QString &paneId, const QString &promptId);
    // `bytes` went to the pane's input (keys, a paste, a commit).
    void noteTyped(const QString &paneId, const QByteArray &bytes);
    // The tmux key `keyName` ("Tab", "C-u", "Enter", "Up", ...) went to the pane.
    void noteKey(const QString &paneId, const QString &keyName);
    // Whether a line begun in the pane while prompt `promptId` showed is
    // still unfinished and not cleared.
    bool lineBegun(const QString &paneId, const QString &promptId) const;

private:
    struct Line {
        QString promptId;
        int length = 0;
    };
    QHash<QString, Line> m_lines;
};
