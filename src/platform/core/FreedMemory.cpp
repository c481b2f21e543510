/*
 * Asks glibc to return freed heap; does nothing on other libraries.
 */
#include "platform/core/FreedMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kl {

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace kl
