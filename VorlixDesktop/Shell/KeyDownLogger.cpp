/*
 * Watches key presses through an event filter on the application object and writes them to the
 * diagnostic log. install sets up the filter, eventFilter picks the presses delivered to windows,
 * line formats them and keyName decides what may be said about the key. Typed characters are
 * replaced before the text is built.
 */
#include "KeyDownLogger.h"

#include <Foundation/ZavDiagFile.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWindow>

void KeyDownLogger::install()
{
    static KeyDownLogger *logger = nullptr;
    // A repeated call adds no second filter but still logs. Without an application object the
    // pointer stays null, NIL is logged and a later call can try again. The application, as
    // parent, deletes the logger.
    if (!logger && QCoreApplication::instance()) {
        logger = new KeyDownLogger(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(logger);
    }
    ZavDiagFile::log(QStringLiteral("INSTALL: addLocalMonitorForEvents(.keyDown) returned token=%1 (retained in static) pid=%2")
                         .arg(logger ? QStringLiteral("non-nil") : QStringLiteral("NIL"))
                         .arg(QCoreApplication::applicationPid()));
}

QString KeyDownLogger::keyName(int key, const QString &text)
{
    // Both tests are needed: Ctrl+C carries a control character as text, but its key code lies in
    // the character range; a Cyrillic letter has a code beyond that range, but its text is
    // printable. Return passes neither test and is named.
    const bool printableText = !text.isEmpty() && text.at(0).isPrint();
    const bool characterKey = key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis;
    if (printableText || characterKey)
        return QStringLiteral("redacted");
    if (key == 0 || key == Qt::Key_unknown)
        return QStringLiteral("?");
    const QString name = QKeySequence(key).toString(QKeySequence::PortableText);
    return name.isEmpty() ? QStringLiteral("?") : name;
}

QString KeyDownLogger::line(int key, const QString &text, Qt::KeyboardModifiers modifiers, bool active,
                            const QString &window, const QString &focus)
{
    const auto word = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // mods is the flags as a decimal number: Ctrl+Shift is 0x06000000, logged as 100663296. Window
    // and focus are filled in together in one pass, so a %6 in an object name is not taken for a
    // placeholder.
    return QStringLiteral("APP-LEVEL keyDown key=%1 zav=%2 active=%3 front=nil mods=%4 window=%5 firstResponder=%6")
        .arg(keyName(key, text), word(modifiers.testFlag(Qt::ControlModifier)), word(active))
        .arg(static_cast<unsigned>(modifiers.toInt()))
        .arg(window.isEmpty() ? QStringLiteral("nil") : window, focus.isEmpty() ? QStringLiteral("nil") : focus);
}

bool KeyDownLogger::eventFilter(QObject *watched, QEvent *event)
{
    // Each press reaches the filter once for its window; items see it later.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // The isWindowType check above is what makes this cast valid.
        auto *window = static_cast<QWindow *>(watched);
        QObject *focus = QGuiApplication::focusObject();
        // Class and object names only: window titles can hold outside text.
        const QString windowText = QString::fromLatin1(window->metaObject()->className())
            + (window->objectName().isEmpty() ? QString() : u'(' + window->objectName() + u')');
        const QString focusText = focus ? QString::fromLatin1(focus->metaObject()->className()) : QString();
        // One line per press: to the file, not the terminal the app runs in.
        ZavDiagFile::log(line(keyEvent->key(), keyEvent->text(), keyEvent->modifiers(),
                              QGuiApplication::applicationState() == Qt::ApplicationActive, windowText, focusText),
                         ZavDiagFile::Echo::FileOnly);
    }
    return QObject::eventFilter(watched, event);
}
