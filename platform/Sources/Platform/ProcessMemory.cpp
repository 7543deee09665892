/*
 * Wraps glibc's malloc_trim(), called with no padding to keep.
 */
#include "ProcessMemory.h"

#include <malloc.h>

namespace ProcessMemory {

void releaseFreedPages()
{
    ::malloc_trim(0);
}

} // namespace ProcessMemory
