#include "exchange/import/ImportPart.h"

#include "database/schema/GedcomNames.h"
#include "exchange/GedcomHeld.h"
#include "exchange/import/RecordKeys.h"

namespace kl::gedcom {

namespace {

// The event's own line, its TYPE and its NOTE lines.
QString ownWords(const RecordKeys& keys, const TEvent& e)
{
    QString lines;
    appendHeldLine(lines, 1, {}, e.Tag, e.Value);
    if (!e.Type.isEmpty())
        appendHeldLine(lines, 2, {}, u"TYPE", e.Type);
    for (const TNoteStr& n : e.Notes) {
        const QString t = keys.resolveNote(n.Text, n.NoteIndex);
        if (!t.isEmpty())
            appendHeldLine(lines, 2, {}, u"NOTE", t);
    }
    return lines;
}

} // namespace

void ImportPart::keepEventAsWritten(const RecordKeys& keys, const TEvent& e, qint64 evenId, int type, const QString& notes,
                                    const QString& contacts)
{
    // No value, no note, no type words, no cause given apart: composing
    // gives the event back already. A note below its place joins the notes
    // too and would come back below the event.
    const QString& apart = e.more().Dcause;
    if ((e.Value.isEmpty() && e.Notes.empty() && e.Type.isEmpty() && apart.isEmpty() && contacts.isEmpty()) || e.more().PlacNotes)
        return;
    QString lines = ownWords(keys, e);
    if (!contacts.isEmpty())
        lines += QLatin1Char('\n') + contacts;
    // The death's cause as the person's own line wrote it: the export
    // writes it so while the cause is still that text.
    if (!apart.isEmpty())
        appendHeldLine(lines, 1, {}, u"_DCAUSE", apart);
    insertLater(QStringLiteral("INSERT INTO GEDCOM_EVENTS (PERS_EVEN_ID, FIELDS, LINES) VALUES (?, ?, ?)"),
                {evenId, nameFieldsDigest({QString::number(type), notes}), lines});
}

void ImportPart::keepResidenceAsWritten(const RecordKeys& keys, const TEvent& e, qint64 evenId, int type, const QString& notes,
                                        const QVariant& place, const QString& contacts)
{
    if (e.more().PlacNotes)
        return;
    QString lines = ownWords(keys, e);
    lines += QLatin1Char('\n') + e.more().AddrHeld;
    if (!contacts.isEmpty())
        lines += QLatin1Char('\n') + contacts;
    // The place joins the fields the digest covers: a residence moved to
    // another place leaves with that place instead.
    insertLater(QStringLiteral("INSERT INTO GEDCOM_EVENTS (PERS_EVEN_ID, FIELDS, LINES) VALUES (?, ?, ?)"),
                {evenId, nameFieldsDigest({QString::number(type), notes, place.isNull() ? QString() : place.toString()}), lines});
}

void ImportPart::keepFactAsWritten(qint64 factId, const QString& fields, const QString& lines)
{
    insertLater(QStringLiteral("INSERT INTO GEDCOM_FACTS (PERS_FACT_ID, FIELDS, LINES) VALUES (?, ?, ?)"), {factId, fields, lines});
}

void ImportPart::keepDocumentWithoutFile(int held, qint64 docId)
{
    if (held < 0 || docId <= 0)
        return;
    documentsWithoutFile_.insert(held, docId);
    undo_.push_back([this, held] { documentsWithoutFile_.remove(held); });
}

} // namespace kl::gedcom
