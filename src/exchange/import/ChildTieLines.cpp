#include "exchange/import/ChildTieLines.h"

#include "exchange/GedcomHeld.h"
#include "exchange/GedcomTags.h"
#include "exchange/export/GedcomValues.h"

namespace kl::gedcom {

namespace {

bool isTieTag(QStringView tag)
{
    return tag == QLatin1String("PEDI") || tag == QLatin1String("_FREL") || tag == QLatin1String("_MREL");
}

QString rowKey(char kind, int index, const QString& holder)
{
    return QString(QLatin1Char(kind)) + QString::number(index) + QLatin1Char('|') + holder;
}

// The tag of a kept row's first line ("2 _FREL Natural").
QStringView firstTag(const QString& lines)
{
    const QStringView v(lines);
    const qsizetype from = v.indexOf(QLatin1Char(' ')) + 1;
    qsizetype to = v.indexOf(QLatin1Char(' '), from);
    const qsizetype lineEnd = v.indexOf(QLatin1Char('\n'));
    if (to < 0 || (lineEnd >= 0 && lineEnd < to))
        to = lineEnd < 0 ? v.size() : lineEnd;
    return from <= 0 ? QStringView() : v.mid(from, to - from);
}

} // namespace

int ChildTieLines::storedType(const GedcomModel& m, const TFAM& fam, int famIndex, size_t c)
{
    int type = 1;
    for (const TChildFamilyLink& link : m.IndiList.items[static_cast<size_t>(fam.Children[c])].ChildLinks) {
        if (link.FamIndex != famIndex)
            continue;
        type = link.Adopted ? 2 : exchange::ChildTypeOfPedigree(link.Pedi);
        if (type == 1)
            type = exchange::ChildTypeOfPedigree(link.Rel);
    }
    if (type == 1 && c < fam.ChildRel.size())
        type = exchange::ChildTypeOfPedigree(fam.ChildRel[c]);
    return type;
}

int ChildTieLines::famcTie(const QStringList& lines)
{
    // An adoption by either parent, else the PEDI's tie, else the first
    // parent's tie that is not natural.
    QStringList words;
    bool adopted = false;
    int pedigree = 1;
    for (const QString& text : lines) {
        const std::vector<HeldLine> l = splitHeldLines(text);
        if (l.empty())
            continue;
        if (l.front().tag == QLatin1String("PEDI")) {
            pedigree = exchange::ChildTypeOfPedigree(l.front().value);
            continue;
        }
        words << l.front().value;
        adopted = adopted || l.front().value.trimmed().compare(QLatin1String("adopted"), Qt::CaseInsensitive) == 0;
    }
    return adopted ? 2 : pedigree != 1 ? pedigree : exchange::ChildTypeOfPedigree(childTieWord(words));
}

void ChildTieLines::keep()
{
    for (size_t f = 0; f < m_.FamList.items.size(); ++f) {
        const TFAM& fam = m_.FamList.items[f];
        const int famIndex = static_cast<int>(f);
        for (const TFAM::ChildTieLines& chil : fam.ChildTies) {
            if (chil.Child >= fam.Children.size())
                continue;
            const int child = fam.Children[chil.Child];
            const TChildFamilyLink* own = nullptr;
            for (const TChildFamilyLink& link : m_.IndiList.items[static_cast<size_t>(child)].ChildLinks)
                if (link.FamIndex == famIndex)
                    own = &link;
            if (!own || own->TieLines.isEmpty())
                continue;
            const int chilTie = exchange::ChildTypeOfPedigree(childTieWord([&] {
                QStringList words;
                for (const QString& text : chil.Lines)
                    if (const std::vector<HeldLine> l = splitHeldLines(text); !l.empty())
                        words << l.front().value;
                return words;
            }()));
            if (famcTie(own->TieLines) == chilTie)
                continue;
            const int tie = storedType(m_, fam, famIndex, chil.Child);
            keepSide('F', famIndex, heldStep(u"CHIL", chil.ChilCount), chil.Lines, chil.Kept, tie);
            keepSide('I', child, heldStep(u"FAMC", own->FamcCount), own->TieLines, own->TiesKept, tie);
        }
    }
}

// The lines of one side, kept beside `tie` (their Tie says so): those
// kept already for differing among themselves are found and marked, the
// others added.
void ChildTieLines::keepSide(char kind, int index, const QString& holder, const QStringList& lines, bool kept, int tie)
{
    if (!kept) {
        for (const QString& text : lines) {
            m_.Held.push_back({kind, index, holder, 0, text});
            m_.Held.back().Tie = tie;
        }
        return;
    }
    if (!indexed_) {
        indexed_ = true;
        for (size_t h = 0; h < m_.Held.size(); ++h) {
            const THeld& row = m_.Held[h];
            if (row.Kind != 0 && isTieTag(firstTag(row.Lines)))
                keptTies_[rowKey(row.Kind, row.Index, row.Holder)].push_back(h);
        }
    }
    for (const size_t h : keptTies_.value(rowKey(kind, index, holder)))
        m_.Held[h].Tie = tie;
}

} // namespace kl::gedcom
