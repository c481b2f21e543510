#pragma once

#include "exchange/Gedcom7Terms.h"

#include <QLatin1String>
#include <QString>

#include <vector>

namespace kl::exchange {

// A media structure as 5.5.1 and 7.0 place its fields: `lines` is its OBJE
// line with every line below it (its levels as they stand). FORM lines right
// below it beside its first FILE (as 5.5 wrote them) move under that FILE,
// and so do TITL lines where `title` (a media record of 7.0, whose FILE holds
// its title); a FILE without a FORM gets the one its name's extension gives,
// or "unknown", as a document's own record names it, and a media type there
// its format word. Without a FILE, the
// lines stay as they are.
template <class Line>
std::vector<Line> mediaFieldsUnderFile(const std::vector<Line>& lines, bool title)
{
    if (lines.empty())
        return lines;
    const int top = lines.front().level;
    auto blockEnd = [](const std::vector<Line>& v, size_t i) {
        size_t j = i + 1;
        while (j < v.size() && v[j].level > v[i].level)
            ++j;
        return j;
    };
    auto firstFile = [&](const std::vector<Line>& v) {
        for (size_t i = 1; i < v.size(); i = blockEnd(v, i))
            if (v[i].level == top + 1 && v[i].tag == QLatin1String("FILE"))
                return i;
        return v.size();
    };
    if (firstFile(lines) == lines.size())
        return lines;
    std::vector<Line> out{lines.front()}, moved;
    for (size_t i = 1; i < lines.size();) {
        const size_t end = blockEnd(lines, i);
        const bool move = lines[i].level == top + 1
                          && (lines[i].tag == QLatin1String("FORM") || (title && lines[i].tag == QLatin1String("TITL")));
        for (size_t k = i; k < end; ++k) {
            if (!move) {
                out.push_back(lines[k]);
                continue;
            }
            Line l = lines[k];
            ++l.level;
            moved.push_back(std::move(l));
        }
        i = end;
    }
    const size_t file = firstFile(out);
    const size_t fileEnd = blockEnd(out, file);
    bool form = false;
    for (size_t k = file + 1; k < fileEnd; ++k)
        form = form || (out[k].level == top + 2 && out[k].tag == QLatin1String("FORM"));
    for (const Line& l : moved)
        form = form || (l.level == top + 2 && l.tag == QLatin1String("FORM"));
    if (!form) {
        Line f = out[file];
        const QString name = f.value.trimmed().section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        f.level = top + 2;
        f.tag = QStringLiteral("FORM");
        f.value = dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1).toLower() : QStringLiteral("unknown");
        moved.insert(moved.begin(), std::move(f));
    }
    // A format as a media type (some programs write "image/jpg" there)
    // leaves as the word 5.5.1 has for it; 7.0 names it by its type again.
    for (size_t k = file + 1; k < fileEnd; ++k)
        if (out[k].level == top + 2 && out[k].tag == QLatin1String("FORM"))
            out[k].value = gedcom7::formWordForFile(out[k].value);
    for (Line& l : moved)
        if (l.level == top + 2 && l.tag == QLatin1String("FORM"))
            l.value = gedcom7::formWordForFile(l.value);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(fileEnd), moved.begin(), moved.end());
    return out;
}

} // namespace kl::exchange
