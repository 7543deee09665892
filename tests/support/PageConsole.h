#pragma once

// What the web pages of a test print to their consoles (the web engine logs
// it under the "js" category), recorded while a PageConsole lives; the
// messages still reach the handler that was there before. One at a time.

#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class PageConsole {
public:
    PageConsole()
    {
        lines().clear();
        previous() = qInstallMessageHandler(&record);
    }
    ~PageConsole() { qInstallMessageHandler(previous()); }
    PageConsole(const PageConsole &) = delete;
    PageConsole &operator=(const PageConsole &) = delete;

    // Every line printed so far, as "<file>:<line>: <message>".
    QStringList printed() const { return lines(); }
    // The lines that report a script error (an uncaught exception or a failed call).
    QStringList errors() const
    {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.contains(QLatin1String("Uncaught")) || line.contains(QLatin1String("Error")))
                found << line;
        }
        return found;
    }

private:
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "js") == 0)
            lines() << QString::fromUtf8(context.file ? context.file : "") + QLatin1Char(':')
                           + QString::number(context.line) + QLatin1String(": ") + message;
        if (QtMessageHandler handler = previous())
            handler(type, context, message);
    }
};
