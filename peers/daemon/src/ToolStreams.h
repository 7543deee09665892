#pragma once

#include <QString>
#include <QTextStream>

// The command-line tool's output streams and its exit codes.
namespace ToolStreams {

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 64;

inline void out(const QString &text)
{
    QTextStream(stdout) << text << Qt::flush;
}

inline void err(const QString &text)
{
    QTextStream(stderr) << text << Qt::flush;
}

} // namespace ToolStreams
