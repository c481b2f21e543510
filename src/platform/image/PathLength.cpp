#include "platform/image/PathLength.h"

#include "platform/text/NumberList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kl::image {

namespace {

// Path data: command letters among the numbers, and an arc's one-digit flags.
class PathTokens : public kl::text::NumberList {
public:
    using NumberList::NumberList;
    // The next command letter, or a null character when a number comes.
    QChar command()
    {
        const QChar c = peek();
        if (c.isLetter() && c != QLatin1Char('e') && c != QLatin1Char('E')) {
            advance();
            return c;
        }
        return QChar();
    }
    // An arc's flag: one "0" or "1", which needs no separator after it.
    bool flag()
    {
        const QChar c = peek();
        if (c == QLatin1Char('0') || c == QLatin1Char('1')) {
            advance();
            return true;
        }
        return false;
    }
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
            whole = last == 'a' && (k == 3 || k == 4) ? in.flag() : in.read(&v[k]);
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
