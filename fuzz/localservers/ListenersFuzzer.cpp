// This computer's listening sockets as other programs print them: the bytes
// hold `ss -Htlnp` output, /proc/net/tcp and /proc/net/tcp6, in that order,
// split at NUL bytes. Every port read is one the page lists: 1024 or above.
#include <LocalServers/ListeningSocketScan.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto part = [&parts](qsizetype i) { return i < parts.size() ? parts.at(i) : QByteArray(); };
    const ListeningSocketScan::Table fromSs = ListeningSocketScan::parseSs(part(0));
    const ListeningSocketScan::Table fromProc = ListeningSocketScan::parseProcNet(part(1), part(2));
    for (const ListeningSocketScan::Table *table : {&fromSs, &fromProc}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            if (it.key() < 1024)
                std::abort();
        }
    }
    return 0;
}
