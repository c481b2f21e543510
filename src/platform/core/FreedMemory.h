#pragma once

namespace kl {

// Hands memory that large work freed in many pieces back to the system. The
// C library keeps freed heap for later use, so after an import or a picture
// export the program would go on holding its peak until it ends.
void releaseFreedMemory();

} // namespace kl
