/*
 * Formats a build number as a tagged last line and reads it back from a file's tail, accepting
 * only digits between the last tag and the final newline.
 */
#include "ReleaseBuildRecord.h"

#include <Platform/OutsideFileReader.h>

namespace ReleaseBuildRecord {

namespace {

constexpr char kTag[] = "\nvorlix-build-record ";
// The tag, up to 18 digits and the line end fit in this.
constexpr int64_t kTailBytes = 64;

} // namespace

QByteArray line(int64_t build)
{
    return QByteArray(kTag) + QByteArray::number(qlonglong(build)) + '\n';
}

std::optional<int64_t> parse(const QByteArray &tail)
{
    if (!tail.endsWith('\n'))
        return std::nullopt;
    const qsizetype at = tail.lastIndexOf(kTag);
    if (at < 0)
        return std::nullopt;
    // sizeof counts the closing NUL, hence the minus one; a record for build 42 leaves "42" here.
    const QByteArray digits = tail.mid(at + qsizetype(sizeof(kTag) - 1)).chopped(1);
    // Eighteen digits always fit in int64_t, so the conversion below can't overflow.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return digits.toLongLong();
}

std::optional<int64_t> read(const QString &path)
{
    const OutsideFileReader::Result tail = OutsideFileReader::readTailNow(path, kTailBytes);
    return tail.ok() ? parse(tail.bytes) : std::nullopt;
}

} // namespace ReleaseBuildRecord
