#include "ProcessSettings.h"

#include <cstdlib>
#include <malloc.h>

void ApplyProcessSettings()
{
    // With TZ unset the C library opens the zone file again for every local time it builds, a
    // system call per date copied; naming the system's own zone file keeps it read once. A zone
    // the user chose is left as it is.
    setenv("TZ", ":/etc/localtime", 0);
    // The checks and the transfer build and free tens of megabytes per run. Memory the process
    // keeps is used again by the next run instead of being returned and faulted in page by page.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
