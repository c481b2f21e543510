#pragma once

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace kl::helper {

// Writes the whole buffer to standard output, the pipe the program reads the
// helper's answer from; false once the program has gone.
inline bool writeAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace kl::helper
