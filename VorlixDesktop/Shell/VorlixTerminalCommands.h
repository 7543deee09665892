#pragma once

#include <QObject>
#include <QQmlEngine>

// The app's terminal command, New Terminal: Ctrl+Shift+T in the main window
// (Command-T under the key mapping) and an item of the tray menu. Choosing it
// asks for a fresh shell in a native emulator panel of its own; the app
// connects the request to its emulator panels, and what becomes of it shows
// nothing here.
class VorlixTerminalCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString newTerminalShortcut READ newTerminalShortcut CONSTANT)
public:
    static constexpr const char *newTerminalTitleKey = "macos.vorlix_desktop_app.new_terminal";
    static constexpr const char *newTerminalKeys = "Ctrl+Shift+T";

    // No default constructor: QML takes the app's instance from create().
    explicit VorlixTerminalCommands(QObject *parent) : QObject(parent) {}
    static VorlixTerminalCommands *create(QQmlEngine *, QJSEngine *);

    static QString newTerminalShortcut() { return QString::fromLatin1(newTerminalKeys); }
    // The item's title in the current language.
    static QString newTerminalTitle();
    Q_INVOKABLE void newTerminal() { Q_EMIT newTerminalRequested(); }

Q_SIGNALS:
    void newTerminalRequested();
};
