// The crew tools' files and output: the registry listing
// (`crew-registry.sh list`), a pane status file ("status-*.json") and a team's
// router file ("router-<id>.json"). Any bytes read as a record or none,
// never a crash.
#include <Teams/CrewPaneStatus.h>
#include <Teams/CrewRegistryList.h>
#include <Teams/CrewRouterTags.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)CrewRegistryList::fromJson(bytes);
    (void)CrewPaneStatus::fromJson(bytes);
    (void)CrewRouterTags::fromJson(bytes);
    return 0;
}
