#pragma once

#include <QObject>
#include <QString>

// The app-level key logger of the diagnostic log: one line per key press,
// to the file only (not echoed to the terminal), never consuming the key. Only key names and modifiers are written; a key
// that types a printable character is logged as "redacted".
class KeyDownLogger : public QObject {
    Q_OBJECT
public:
    // Installs the one logger on the application and logs that it did.
    static void install();

    // The key field: a named key ("Return", "F5", "Left"), "redacted" for a
    // printable character, "?" when the event carries neither.
    static QString keyName(int key, const QString &text);
    static QString line(int key, const QString &text, Qt::KeyboardModifiers modifiers, bool active,
                        const QString &window, const QString &focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
