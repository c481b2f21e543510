#include "platform/image/PathLength.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kl::image {

namespace {

// Reads path data token by token: separators are blanks and commas; a sign
// or a second dot starts the next number.
class PathTokens {
public:
    explicit PathTokens(QStringView d)
        : d_(d)
    {
    }
    bool atEnd()
    {
        skip();
        return i_ >= d_.size();
    }
    // The next command letter, or a null character when a number comes.
    QChar command()
    {
        skip();
        if (i_ < d_.size() && d_[i_].isLetter() && d_[i_] != QLatin1Char('e') && d_[i_] != QLatin1Char('E'))
            return d_[i_++];
        return QChar();
    }
    bool number(double* out)
    {
        skip();
        const qsizetype start = i_;
        if (i_ < d_.size() && (d_[i_] == QLatin1Char('+') || d_[i_] == QLatin1Char('-')))
            ++i_;
        bool digits = false, dot = false;
        for (; i_ < d_.size(); ++i_) {
            const char16_t c = d_[i_].unicode();
            if (c >= u'0' && c <= u'9')
                digits = true;
            else if (c == u'.' && !dot)
                dot = true;
            else
                break;
        }
        if (!digits) {
            i_ = start;
            return false;
        }
        if (i_ < d_.size() && (d_[i_] == QLatin1Char('e') || d_[i_] == QLatin1Char('E'))) {
            qsizetype j = i_ + 1;
            if (j < d_.size() && (d_[j] == QLatin1Char('+') || d_[j] == QLatin1Char('-')))
                ++j;
            const qsizetype digitsFrom = j;
            while (j < d_.size() && d_[j].unicode() >= u'0' && d_[j].unicode() <= u'9')
                ++j;
            if (j > digitsFrom)
                i_ = j;
        }
        bool ok = false;
        *out = d_.mid(start, i_ - start).toDouble(&ok);
        return ok;
    }
    // An arc's flag: one "0" or "1", which needs no separator after it.
    bool flag()
    {
        skip();
        if (i_ < d_.size() && (d_[i_] == QLatin1Char('0') || d_[i_] == QLatin1Char('1'))) {
            ++i_;
            return true;
        }
        return false;
    }

private:
    void skip()
    {
        while (i_ < d_.size() && (d_[i_].isSpace() || d_[i_] == QLatin1Char(',')))
            ++i_;
    }
    QStringView d_;
    qsizetype i_ = 0;
};

// The numbers each command takes, an arc's flags counted; -1: no command.
int arity(char c)
{
    switch (c) {
    case 'm': case 'l': case 't': return 2;
    case 'h': case 'v': return 1;
    case 'c': return 6;
    case 's': case 'q': return 4;
    case 'a': return 7;
    case 'z': return 0;
    default: return -1;
    }
}

// The pen's walk along the control polygon.
struct Pen {
    double total = 0, x = 0, y = 0, startX = 0, startY = 0;
    // The control point a smooth curve mirrors, and of which kind of curve.
    double ctrlX = 0, ctrlY = 0;
    char ctrlOf = 0;
    void to(double nx, double ny)
    {
        total += std::hypot(nx - x, ny - y);
        x = nx;
        y = ny;
    }
    void control(char kind)
    {
        ctrlX = x;
        ctrlY = y;
        ctrlOf = kind;
    }
    // One command with its numbers, relative to (ox, oy).
    void step(char c, const double* v, double ox, double oy)
    {
        const bool mirrors = (c == 's' && ctrlOf == 'c') || (c == 't' && ctrlOf == 'q');
        const double mirrorX = 2 * x - ctrlX, mirrorY = 2 * y - ctrlY;
        ctrlOf = 0;
        switch (c) {
        case 'm': x = startX = ox + v[0]; y = startY = oy + v[1]; break;
        case 'l': to(ox + v[0], oy + v[1]); break;
        case 'h': to(ox + v[0], y); break;
        case 'v': to(x, oy + v[0]); break;
        case 'z': to(startX, startY); break;
        case 't':
            if (mirrors)
                to(mirrorX, mirrorY);
            control('q');
            to(ox + v[0], oy + v[1]);
            break;
        case 'q': to(ox + v[0], oy + v[1]); control('q'); to(ox + v[2], oy + v[3]); break;
        case 's':
            if (mirrors)
                to(mirrorX, mirrorY);
            to(ox + v[0], oy + v[1]);
            control('c');
            to(ox + v[2], oy + v[3]);
            break;
        case 'c':
            to(ox + v[0], oy + v[1]);
            to(ox + v[2], oy + v[3]);
            control('c');
            to(ox + v[4], oy + v[5]);
            break;
        case 'a': {
            const double chord = std::hypot(ox + v[5] - x, oy + v[6] - y);
            total += 2 * std::numbers::pi * std::max({std::fabs(v[0]), std::fabs(v[1]), chord});
            x = ox + v[5];
            y = oy + v[6];
            break;
        }
        default: break;
        }
    }
};

} // namespace

double pathLength(QStringView d)
{
    PathTokens in(d);
    Pen pen;
    char last = 0;
    bool relative = false;
    while (!in.atEnd()) {
        const QChar c = in.command();
        if (!c.isNull()) {
            last = static_cast<char>(c.toLower().toLatin1());
            if (arity(last) < 0)
                break;
            relative = c.isLower();
        } else if (last == 0 || last == 'z') {
            break; // numbers with no command before them
        }
        double v[7] = {};
        bool whole = true;
        for (int k = 0; k < arity(last) && whole; ++k)
            whole = last == 'a' && (k == 3 || k == 4) ? in.flag() : in.number(&v[k]);
        if (!whole)
            break;
        pen.step(last, v, relative ? pen.x : 0, relative ? pen.y : 0);
        if (last == 'm')
            last = 'l'; // more pairs after a move are lines
        if (!std::isfinite(pen.total) || !std::isfinite(pen.x) || !std::isfinite(pen.y))
            return std::numeric_limits<double>::infinity();
    }
    return pen.total;
}

} // namespace kl::image
