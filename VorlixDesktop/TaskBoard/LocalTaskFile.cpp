/*
 * Reads the signed-out board's tasks and sorts each attempt into a list, no file, or unreadable.
 * read() and readAsync() share decode() and readingOf(), so both judge the same bytes alike; they
 * differ in the threads that do the work.
 */
#include "LocalTaskFile.h"

#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace LocalTaskFile {

QString path()
{
    return QDir::homePath() + QStringLiteral("/.vorlix/task-board/local.json");
}

std::optional<QList<RelayTaskItem>> decode(const QByteArray &bytes)
{
    const auto object = JsonReader::parseObject(bytes);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    // The number itself is not used; asking for it makes reader.ok() fail when it is missing or
    // not an integer.
    reader.requiredInt("version");
    const auto tasks = reader.requiredList<RelayTaskItem>("tasks", readRelayTaskItem);
    if (!reader.ok())
        return std::nullopt;
    QList<RelayTaskItem> shown;
    for (const RelayTaskItem &task : tasks) {
        // A work item is shown under its parent only.
        if (task.taskType == RelayTaskType::Work && !task.parentId)
            continue;
        shown.append(task);
    }
    return shown;
}

namespace {

Reading readingOf(const OutsideFileReader::Result &read, const std::optional<QList<RelayTaskItem>> &decoded)
{
    // Tested first, so that a missing file comes out as an empty list and not as unreadable.
    if (read.missing())
        return {};
    if (!read.ok() || !decoded)
        return {{}, true};
    return {*decoded, false};
}

} // namespace

Reading read(const QString &filePath)
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(filePath, maxFileBytes);
    return readingOf(read, read.ok() ? decode(read.bytes) : std::nullopt);
}

QCoro::Task<Reading> readAsync(QString filePath)
{
    const OutsideFileReader::Result read = co_await OutsideFileReader::read(filePath, maxFileBytes);
    if (!read.ok())
        co_return readingOf(read, std::nullopt);
    const QByteArray bytes = read.bytes;
    // The lambda holds its own copy of the bytes, as it runs on a pool thread while this coroutine
    // is suspended.
    const std::optional<QList<RelayTaskItem>> decoded = co_await QtConcurrent::run([bytes] { return decode(bytes); });
    co_return readingOf(read, decoded);
}

} // namespace LocalTaskFile
