#include "InboxDecisionRef.h"

size_t qHash(const InboxDecisionRef &ref, size_t seed)
{
    // -0.0 hashes as 0.0, as they compare equal.
    const double id = ref.messageID == 0 ? 0.0 : ref.messageID;
    return qHashMulti(seed, ref.slug, id);
}
