#include "common/MainState.h"

namespace kl {

MainState& mainState()
{
    static MainState state;
    return state;
}

} // namespace kl
