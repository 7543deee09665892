// The install manifest: the record of every edit made outside the home
// folder, which the uninstall reads back (and other installs may have
// written). Any bytes decode to a manifest or fail with a manifest error; a
// manifest encodes to text that decodes to itself.
#include <TrackedMutationCore/InstallManifest.h>
#include <TrackedMutationCore/MutationFileError.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const InstallManifest manifest = InstallManifest::decode(bytes);
        if (!(InstallManifest::decode(manifest.encode()) == manifest))
            std::abort();
    } catch (const MutationFileError &) {
    }
    return 0;
}
