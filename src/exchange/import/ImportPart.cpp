#include "exchange/import/ImportPart.h"

#include "database/schema/GedcomNames.h"
#include "exchange/GedcomHeld.h"
#include "exchange/import/RecordKeys.h"

namespace kl::gedcom {

void ImportPart::keepEventAsWritten(const RecordKeys& keys, const TEvent& e, qint64 evenId, int type, const QString& notes)
{
    // No value, no note, no type words: composing gives the event back
    // already. A note below its place joins the notes too and would come
    // back below the event.
    if ((e.Value.isEmpty() && e.Notes.empty() && e.Type.isEmpty()) || e.more().PlacNotes)
        return;
    QString lines;
    appendHeldLine(lines, 1, {}, e.Tag, e.Value);
    if (!e.Type.isEmpty())
        appendHeldLine(lines, 2, {}, u"TYPE", e.Type);
    for (const TNoteStr& n : e.Notes) {
        const QString t = keys.resolveNote(n.Text, n.NoteIndex);
        if (!t.isEmpty())
            appendHeldLine(lines, 2, {}, u"NOTE", t);
    }
    insertLater(QStringLiteral("INSERT INTO GEDCOM_EVENTS (PERS_EVEN_ID, FIELDS, LINES) VALUES (?, ?, ?)"),
                {evenId, nameFieldsDigest({QString::number(type), notes}), lines});
}

} // namespace kl::gedcom
