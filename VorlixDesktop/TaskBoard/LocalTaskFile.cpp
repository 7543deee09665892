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

QList<RelayTaskItem> decode(const QByteArray &bytes)
{
    const auto object = JsonReader::parseObject(bytes);
    if (!object)
        return {};
    JsonReader reader(*object);
    reader.requiredInt("version");
    const auto tasks = reader.requiredList<RelayTaskItem>("tasks", readRelayTaskItem);
    if (!reader.ok())
        return {};
    QList<RelayTaskItem> shown;
    for (const RelayTaskItem &task : tasks) {
        // A work item is shown under its parent only.
        if (task.taskType == RelayTaskType::Work && !task.parentId)
            continue;
        shown.append(task);
    }
    return shown;
}

QList<RelayTaskItem> read(const QString &filePath)
{
    const OutsideFileReader::Result read = OutsideFileReader::readNow(filePath, maxFileBytes);
    return read.ok() ? decode(read.bytes) : QList<RelayTaskItem>();
}

QCoro::Task<QList<RelayTaskItem>> readAsync(QString filePath)
{
    const OutsideFileReader::Result read = co_await OutsideFileReader::read(filePath, maxFileBytes);
    if (!read.ok())
        co_return QList<RelayTaskItem>();
    const QByteArray bytes = read.bytes;
    co_return co_await QtConcurrent::run([bytes] { return decode(bytes); });
}

} // namespace LocalTaskFile
