// The release catalogue and the daemon tool's progress lines: any bytes give
// a verdict and lines, never a crash. A
// verdict is never "checking" or "pending restart", an offered release is
// newer than this build, and the reader hands out every byte of its lines.
#include <UpdateCheckerCore/InstallOutputReader.h>
#include <UpdateCheckerCore/InstallProgress.h>
#include <UpdateCheckerCore/UpdateParser.h>

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const int64_t ownBuild = 100;
    const UpdateResult verdict = UpdateParser::parse(bytes, ownBuild, QStringLiteral("relay.example.org"));
    if (verdict.kind == UpdateResult::Kind::Checking || verdict.kind == UpdateResult::Kind::PendingRestart)
        __builtin_trap();
    if (verdict.kind == UpdateResult::Kind::UpdateAvailable
        && (verdict.build <= ownBuild || !verdict.dmgURL.isValid()))
        __builtin_trap();

    // The same bytes as the tool's output, cut in two reads.
    InstallOutputReader reader;
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(uint8_t(bytes.front())) % (bytes.size() + 1);
    QStringList lines = reader.feed(bytes.left(cut));
    lines += reader.feed(bytes.mid(cut));
    lines += reader.finish();
    for (const QString &line : lines) {
        if (line.isEmpty() || line.contains(QLatin1Char('\n')))
            __builtin_trap();
        if (const auto fraction = InstallProgress::parsePercent(line); fraction && (*fraction < 0.0 || *fraction > 1.0))
            __builtin_trap();
    }
    return 0;
}
