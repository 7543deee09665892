// The port allowlist file ("port-allowlist.json"), which the agents' ports
// skill writes too: any bytes read as a list, a missing file or an unreadable
// one, never a crash. A list that reads is written back as the app writes it
// on a change, and that reads again as the same list.
#include "FuzzHome.h"

#include <LocalServers/PortAllowlistStore.h>

#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = FuzzHome::instance().path(QStringLiteral("port-allowlist.json"));
    static const QString again = FuzzHome::instance().path(QStringLiteral("port-allowlist-again.json"));
    FuzzHome::write(path, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const PortAllowlistStore::Contents contents = PortAllowlistStore(path).read();
    if (contents.state != PortAllowlistStore::FileState::Valid) {
        if (!contents.entries.isEmpty() || contents.problem.isEmpty())
            std::abort();
        return 0;
    }
    FuzzHome::write(again, PortAllowlistStore::encode(contents.entries));
    const PortAllowlistStore::Contents reread = PortAllowlistStore(again).read();
    if (reread.state != PortAllowlistStore::FileState::Valid || reread.entries != contents.entries)
        std::abort();
    return 0;
}
