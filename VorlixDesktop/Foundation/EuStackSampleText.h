#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Turns one eu-stack snapshot of a process ("TID n:" headings, "#k 0xaddr
// symbol - module" frames, innermost first) into the call-graph text the hang
// records are read from: a "Call graph:" section with the main thread first,
// marked "com.apple.main-thread", each thread's frames outermost first as
// "+ 1 symbol  (in image)  [0xaddr]" lines, threads ending at the next
// "Thread_<tid>" heading and the section at a blank line.
namespace EuStackSampleText {

// None when the output holds no thread at all.
std::optional<QString> shape(const QByteArray &euStackOutput, qint64 pid, const QString &processName);

} // namespace EuStackSampleText
