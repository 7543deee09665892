// What the daemon's tool prints for the Maintenance pages: the uninstall
// preview (plan) and journal, and the storage scan's lines and clean-up
// summary, read line by line as it comes and whole once the tool ended. Any
// output reads as records or none, never a crash.
#include <Maintenance/StorageBreakdown.h>
#include <Maintenance/StorageScanReader.h>
#include <Maintenance/UninstallExecution.h>
#include <Maintenance/UninstallPlan.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    (void)UninstallPlan::decode(bytes, &error);
    (void)UninstallExecution::decode(bytes, &error);
    (void)StorageBreakdown::fromJson(bytes);

    const QString output = QString::fromUtf8(bytes);
    StorageScanReader reader;
    for (const QString &line : StorageScanReader::lines(output))
        (void)reader.read(line);
    (void)StorageScanReader::finalBreakdown(output);
    (void)StorageScanReader::freedSummary(output);
    return 0;
}
