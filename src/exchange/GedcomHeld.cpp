#include "exchange/GedcomHeld.h"


namespace kl::gedcom {

QString heldStep(QStringView tag, int count)
{
    return tag.toString() + QLatin1Char(':') + QString::number(count);
}

void appendHeldLine(QString& out, int level, QStringView xref, QStringView tag, QStringView value)
{
    bool first = true;
    qsizetype from = 0;
    do {
        qsizetype to = value.indexOf(QLatin1Char('\n'), from);
        if (to < 0)
            to = value.size();
        QStringView part = value.mid(from, to - from);
        if (part.endsWith(QLatin1Char('\r')))
            part.chop(1);
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += QString::number(first ? level : level + 1);
        if (first && !xref.isEmpty())
            out += QLatin1Char(' ') + xref.toString();
        out += QLatin1Char(' ');
        out += first ? tag : QStringView(u"CONT");
        if (!part.isEmpty())
            out += QLatin1Char(' ') + part.toString();
        first = false;
        from = to + 1;
    } while (from <= value.size());
}

std::vector<HeldLine> splitHeldLines(const QString& lines)
{
    std::vector<HeldLine> out;
    for (QStringView l : QStringView(lines).split(QLatin1Char('\n'))) {
        HeldLine h;
        qsizetype at = l.indexOf(QLatin1Char(' '));
        bool ok = false;
        h.level = l.left(at).toInt(&ok);
        if (at <= 0 || !ok || h.level < 0 || h.level > 99)
            continue;
        QStringView rest = l.mid(at + 1);
        if (h.level == 0 && rest.startsWith(QLatin1Char('@'))) {
            const qsizetype end = rest.indexOf(QLatin1Char(' '));
            if (end < 0)
                continue;
            h.xref = rest.left(end).toString();
            rest = rest.mid(end + 1);
        }
        at = rest.indexOf(QLatin1Char(' '));
        h.tag = (at < 0 ? rest : rest.left(at)).toString();
        if (h.tag.isEmpty())
            continue;
        if (at >= 0)
            h.value = rest.mid(at + 1).toString();
        out.push_back(std::move(h));
    }
    return out;
}

QString heldPointer(const QString& kind, qint64 id)
{
    return QLatin1Char('@') + kind + QLatin1Char(':') + QString::number(id) + QLatin1Char('@');
}

bool readHeldPointer(QStringView value, QString& kind, qint64& id)
{
    if (value.size() < 5 || value.front() != QLatin1Char('@') || value.back() != QLatin1Char('@'))
        return false;
    const QStringView inner = value.mid(1, value.size() - 2);
    const qsizetype colon = inner.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const QStringView k = inner.left(colon);
    if (inner == u"VOID:0" || inner == u"SUBM:0") {
        // The 7.0 pointer to no one; the project's one submitter.
        kind = k.toString();
        id = 0;
        return true;
    }
    if (k != u"INDI" && k != u"FAM" && k != u"SOUR" && k != u"REPO" && k != u"OBJE")
        return false;
    bool ok = false;
    id = inner.mid(colon + 1).toLongLong(&ok);
    if (!ok || id <= 0)
        return false;
    kind = k.toString();
    return true;
}

bool isHeldXref(QStringView value)
{
    return value.size() >= 3 && value.front() == QLatin1Char('@') && value.back() == QLatin1Char('@')
           && !value.mid(1, value.size() - 2).contains(QLatin1Char('@')) && value.at(1) != QLatin1Char('#');
}

std::vector<HeldLine> resolveHeldLines(const QString& lines,
                                       const std::function<QString(const QString& kind, qint64 id)>& resolve,
                                       const std::function<QString(const QString& xref)>& whole)
{
    std::vector<HeldLine> out;
    int skipBelow = -1; // the level of a line left out: its lines go too
    for (HeldLine& l : splitHeldLines(lines)) {
        if (skipBelow >= 0 && l.level > skipBelow)
            continue;
        skipBelow = -1;
        if (l.tag == QLatin1String("CONT") || l.tag == QLatin1String("CONC")) {
            out.push_back(std::move(l));
            continue;
        }
        QString kind;
        qint64 id = 0;
        if (readHeldPointer(QStringView(l.value).trimmed(), kind, id)) {
            l.value = resolve(kind, id);
            l.pointer = true;
        } else if (isHeldXref(l.value)) {
            // A pointer to a record kept whole.
            if (whole)
                l.value = whole(l.value);
            l.pointer = true;
        }
        if (l.pointer && l.value.isEmpty()) {
            skipBelow = l.level;
            continue;
        }
        out.push_back(std::move(l));
    }
    return out;
}

QString joinHeldLines(const std::vector<HeldLine>& lines)
{
    QString out;
    for (const HeldLine& l : lines)
        appendHeldLine(out, l.level, l.xref, l.tag, l.value);
    return out;
}

} // namespace kl::gedcom
