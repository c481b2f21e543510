#include "platform/core/ThrowTrace.h"

#include "platform/core/Error.h"

#include <boost/stacktrace/frame.hpp>

#include <dlfcn.h>
#include <execinfo.h>

namespace {

constexpr int kMaxFrames = 64;
thread_local void* t_frames[kMaxFrames];
thread_local int t_count = 0;

using CxaThrow = void (*)(void*, void*, void (*)(void*));

CxaThrow realThrow()
{
    static const CxaThrow fn = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return fn;
}

} // namespace

// Every throw of the program passes here first: record the stack, then throw
// as the runtime would.
extern "C" void __cxa_throw(void* object, void* type, void (*destroy)(void*))
{
    t_count = backtrace(t_frames, kMaxFrames);
    realThrow()(object, type, destroy);
    __builtin_unreachable();
}

namespace kl {

QString lastThrowTrace()
{
    QString out;
    // Frame 0 is the recorder above.
    for (int i = 1; i < t_count; ++i)
        out += stackFrameText(t_frames[i]);
    return out;
}

void clearThrowTrace()
{
    t_count = 0;
}

} // namespace kl
