/*
 * Walks a text with a single cursor, i_, that moves only forward except when read() finds no
 * digits and puts it back. Separators are skipped before each look, so callers may mix atEnd(),
 * peek() and read() freely.
 */
#include "platform/text/NumberList.h"

namespace kl::text {

namespace {

bool asciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

bool sign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }

} // namespace

void NumberList::skip()
{
    while (i_ < s_.size() && (s_[i_].isSpace() || s_[i_] == QLatin1Char(',')))
        ++i_;
}

bool NumberList::atEnd()
{
    skip();
    return i_ >= s_.size();
}

// Leaves i_ on the character returned, which is why advance() right after it steps over exactly
// that one.
QChar NumberList::peek()
{
    skip();
    return i_ < s_.size() ? s_[i_] : QChar();
}

bool NumberList::read(double* out)
{
    skip();
    const qsizetype from = i_;
    if (i_ < s_.size() && sign(s_[i_]))
        ++i_;
    bool digits = false, dot = false;
    // "1.5.5-2" is read as 1.5, .5 and -2.
    for (; i_ < s_.size(); ++i_) {
        if (asciiDigit(s_[i_]))
            digits = true;
        else if (s_[i_] == QLatin1Char('.') && !dot)
            dot = true;
        else
            break;
    }
    if (!digits) {
        i_ = from;
        return false;
    }
    // An exponent only with digits of its own: "2e" is 2 and the letter after it.
    if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
        qsizetype j = i_ + 1;
        if (j < s_.size() && sign(s_[j]))
            ++j;
        const qsizetype exponentFrom = j;
        while (j < s_.size() && asciiDigit(s_[j]))
            ++j;
        if (j > exponentFrom)
            i_ = j;
    }
    bool ok = false;
    const double d = s_.mid(from, i_ - from).toDouble(&ok);
    if (ok)
        *out = d;
    // On failure *out keeps its former value.
    return ok;
}

} // namespace kl::text
