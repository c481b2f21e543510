#pragma once

#include <locale.h>

namespace kl::text {

// While it lives, the C library on this thread writes and reads numbers with
// a point ("0.7"), whatever the user's locale: the application sets the
// user's locale for the whole process, and a library that prints numbers
// with printf ("%g") would otherwise write "0,7" into a file format that
// knows only the point. Other threads and the other locale categories are
// left as they are.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t numeric_ = nullptr;
    locale_t before_ = nullptr;
};

} // namespace kl::text
