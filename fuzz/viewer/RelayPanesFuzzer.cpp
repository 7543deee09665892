// Another computer's panes through the relay, as the relay pane source reads
// what comes back: the status check every reply passes (with the reply's
// "error" text for a refusal), a pane id with its "d<daemon id>/" prefix, and
// the "X-Resolved-Daemon-Id" header. The input's lines: the reply's status,
// a pane id, the header's value, then the body.
#include <TerminalViewerCore/RelayPaneRemoteError.h>
#include <TerminalViewerCore/RelayPaneSource.h>

#include <RelayClientCore/RelayResponse.h>

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArrayList parts = input.split('\n');
    const auto part = [&parts](qsizetype i) { return i < parts.size() ? parts[i] : QByteArray(); };

    RelayResponse response;
    response.isHttp = !part(0).isEmpty();
    response.status = part(0).toInt();
    response.body = parts.size() > 3 ? input.mid(qsizetype(part(0).size() + part(1).size() + part(2).size() + 3))
                                     : QByteArray();
    try {
        RelayPaneSource::assertOK(response);
    } catch (const RelayPaneRemoteError &) {
    }
    (void)RelayPaneSource::rawPaneId(QString::fromUtf8(part(1)));
    (void)RelayPaneSource::parseResolvedDaemonId(part(2));
    return 0;
}
