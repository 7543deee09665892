/*
 * Rewrites eu-stack's text in two stages. A forward pass over the lines opens a Thread at each TID
 * heading and appends the parsed frames below it to that thread; writeThread then prints each list
 * backwards, so callers come before the functions they called. The pid serves both the heading
 * text and the choice of the main thread.
 */
#include "EuStackSampleText.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace EuStackSampleText {

namespace {

struct Frame {
    QString address;
    QString symbol;
    QString image;
};

struct Thread {
    qint64 tid = 0;
    QList<Frame> frames;  // innermost first, as eu-stack prints them
};

Frame parseFrame(const QString &rest, const QString &address)
{
    // "<symbol> - <module path>", either part may be missing.
    Frame frame;
    frame.address = address;
    QString symbol = rest.trimmed();
    QString module;
    // The last separator counts, so a symbol that itself holds " - " stays whole: "a - b -
    // /usr/lib/libc.so.6" splits into "a - b" and the path.
    const qsizetype dash = symbol.lastIndexOf(QStringLiteral(" - "));
    if (dash >= 0) {
        module = symbol.mid(dash + 3).trimmed();
        symbol = symbol.left(dash).trimmed();
    } else if (symbol.startsWith(QStringLiteral("- "))) {
        // Trimming took the space before the dash, so a frame without a symbol begins with "- "
        // and misses the search above.
        module = symbol.mid(2).trimmed();
        symbol.clear();
    } else if (symbol == QLatin1String("-")) {
        symbol.clear();
    }
    // Symbol versions ("poll@GLIBC_2.2.5", "x@@GLIBC_2.34") are not part of the name.
    static const QRegularExpression version(QStringLiteral(R"(@@?[A-Za-z0-9_.]+$)"));
    symbol.remove(version);
    frame.symbol = symbol.isEmpty() ? QStringLiteral("???") : symbol;
    const qsizetype slash = module.lastIndexOf(QLatin1Char('/'));
    frame.image = slash >= 0 ? module.mid(slash + 1) : module;
    if (frame.image.isEmpty())
        frame.image = QStringLiteral("???");
    return frame;
}

void writeThread(QString &out, const Thread &thread, bool isMain)
{
    out += QStringLiteral("    1 Thread_") + QString::number(thread.tid);
    if (isMain)
        out += QStringLiteral("   DispatchQueue_1: com.apple.main-thread  (serial)");
    out += QLatin1Char('\n');
    int depth = 0;
    // Frames stored as poll, run, main come out as main with no indent, run with two spaces and
    // poll with four.
    for (qsizetype i = thread.frames.size() - 1; i >= 0; --i, ++depth) {
        const Frame &frame = thread.frames.at(i);
        out += QStringLiteral("    + ") + QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("1 ") + frame.symbol
            + QStringLiteral("  (in ") + frame.image + QStringLiteral(")  [") + frame.address + QStringLiteral("]\n");
    }
}

} // namespace

std::optional<QString> shape(const QByteArray &euStackOutput, qint64 pid, const QString &processName)
{
    static const QRegularExpression threadHeading(QStringLiteral(R"(^TID\s+(\d+):\s*$)"));
    // The frame number is matched but not captured into the Frame: the order of the lines alone
    // sets the order of the list.
    static const QRegularExpression frameLine(QStringLiteral(R"(^#(\d+)\s+(0x[0-9a-fA-F]+)\s*(.*)$)"));

    QList<Thread> threads;
    const QStringList lines = QString::fromUtf8(euStackOutput).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (const auto heading = threadHeading.match(line); heading.hasMatch()) {
            threads.append(Thread{heading.captured(1).toLongLong(), {}});
            continue;
        }
        // Lines ahead of the first heading, such as eu-stack's "PID" line, belong to no thread.
        if (threads.isEmpty())
            continue;
        if (const auto frame = frameLine.match(line); frame.hasMatch())
            threads.last().frames.append(parseFrame(frame.captured(3), frame.captured(2)));
    }
    if (threads.isEmpty())
        return std::nullopt;

    QString out;
    out += QStringLiteral("Sampling process ") + QString::number(pid) + QStringLiteral(" with eu-stack (one snapshot)\n");
    out += QStringLiteral("Analysis of sampling ") + processName + QStringLiteral(" (pid ") + QString::number(pid)
        + QStringLiteral(")\n\nCall graph:\n");
    // The main thread's id is the process id.
    for (const Thread &thread : threads) {
        // When no thread id equals the pid, no thread is marked as main and the second loop writes
        // them all in input order.
        if (thread.tid == pid)
            writeThread(out, thread, true);
    }
    for (const Thread &thread : threads) {
        if (thread.tid != pid)
            writeThread(out, thread, false);
    }
    out += QLatin1Char('\n');
    return out;
}

} // namespace EuStackSampleText
