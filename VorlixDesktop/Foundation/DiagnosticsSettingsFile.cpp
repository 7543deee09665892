/*
 * Reads and changes single boolean entries of a JSON file shared by several switches. Each read or
 * change takes the one mutex and loads the file afresh, so no value is cached between calls.
 * setBool holds the mutex from its read to its write, which keeps two threads from dropping each
 * other's keys.
 */
#include "DiagnosticsSettingsFile.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QMutex>

namespace DiagnosticsSettingsFile {

namespace {

QMutex &fileLock()
{
    // Built on first use, so a call made while other statics are still being initialised finds a
    // constructed mutex.
    static QMutex mutex;
    return mutex;
}

} // namespace

QString path();

namespace {

// The daemon reads and writes the file too: only a regular file, never a wait.
OutsideFileReader::Result readFile()
{
    return OutsideFileReader::readNow(path(), 1024 * 1024, OutsideFileReader::Links::Refuse);
}

} // namespace

QString path()
{
    return VorlixIdentity::resolveHome() + QStringLiteral("/diagnostics.json");
}

std::optional<bool> boolValue(const QString &key)
{
    QMutexLocker lock(&fileLock());
    const OutsideFileReader::Result read = readFile();
    if (!read.ok())
        return std::nullopt;
    const auto object = JsonReader::parseObject(read.bytes);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object, JsonReader::Mode::Lenient);
    return reader.optionalBool(key.toUtf8().constData());
}

std::optional<bool> switchValue(const QString &key)
{
    QMutexLocker lock(&fileLock());
    const OutsideFileReader::Result read = readFile();
    if (!read.ok())
        return std::nullopt;
    const auto object = JsonReader::parseObject(read.bytes);
    if (!object)
        return std::nullopt;
    const auto it = object->find(key.toStdString());
    if (it == object->end())
        return std::nullopt;
    if (it->is_boolean())
        return it->get<bool>();
    // 0 and 0.0 read false, 1 and -0.5 read true; a string such as "true" falls through to none.
    if (it->is_number())
        return it->get<double>() != 0;
    return std::nullopt;
}

bool setBool(const QString &key, bool value, QString *error)
{
    QMutexLocker lock(&fileLock());
    const QString filePath = path();
    nlohmann::json object = nlohmann::json::object();
    const OutsideFileReader::Result read = readFile();
    // A missing file is no failure: the object stays empty and the write below stores this one
    // key.
    if (!read.missing()) {
        // A file that exists but cannot be read may hold other switches: leave it alone.
        if (!read.ok()) {
            if (error)
                *error = QStringLiteral("Could not read %1: %2").arg(filePath, read.describe());
            return false;
        }
        // Anything but a JSON object is replaced.
        if (auto parsed = JsonReader::parseObject(read.bytes))
            object = std::move(*parsed);
    }
    object[key.toStdString()] = value;

    std::string data;
    try {
        // dump() throws when a string in the object is not valid UTF-8, kept keys included;
        // catching it here leaves the file as it was.
        data = object.dump();
    } catch (const nlohmann::json::exception &failure) {
        if (error)
            *error = QStringLiteral("Could not encode %1: %2").arg(filePath, QString::fromUtf8(failure.what()));
        return false;
    }
    const auto written = AtomicFileWriter::write(filePath, QByteArray::fromStdString(data), 0644, 0700);
    if (!written) {
        if (error)
            *error = written.errorText;
        return false;
    }
    return true;
}

} // namespace DiagnosticsSettingsFile
