#include "platform/text/CNumericLocale.h"

namespace kl::text {

CNumericLocale::CNumericLocale()
{
    // A copy of the thread's locale with only its numbers made "C".
    const locale_t current = uselocale(static_cast<locale_t>(nullptr));
    const locale_t copy = duplocale(current);
    if (!copy)
        return;
    numeric_ = newlocale(LC_NUMERIC_MASK, "C", copy);
    if (!numeric_) {
        freelocale(copy);
        return;
    }
    before_ = uselocale(numeric_);
}

CNumericLocale::~CNumericLocale()
{
    if (!numeric_)
        return;
    uselocale(before_);
    freelocale(numeric_);
}

} // namespace kl::text
