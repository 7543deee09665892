#include "LocalTaskFile.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>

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
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    return decode(bytes);
}

} // namespace LocalTaskFile
