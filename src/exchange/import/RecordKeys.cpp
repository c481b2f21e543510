/*
 * Resolves the references between the GEDCOM model's records: a note's text by its index, and the
 * database key of a source, media object or person. An index outside its list, or a record without
 * a positive DbId, gives an empty result or -1. The exception is sourId() while a key base is set,
 * which computes the key.
 */
#include "exchange/import/RecordKeys.h"

namespace kl::gedcom {

QString RecordKeys::resolveNote(const QString& text, int noteIndex) const
{
    if (!text.isEmpty())
        return text;
    if (noteIndex >= 0 && noteIndex < m_.NoteList.size())
        return m_.NoteList.items[static_cast<size_t>(noteIndex)].Text;
    return {};
}

QString RecordKeys::joinedNotes(const std::vector<TNoteStr>& notes) const
{
    QString out;
    for (const TNoteStr& n : notes) {
        const QString t = resolveNote(n.Text, n.NoteIndex);
        // Skipped before the separator is added, so empty notes leave no double space.
        if (t.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += t;
    }
    return out.trimmed();
}

QVariant RecordKeys::sourId(int index) const
{
    // Base 100 and index 3 give 103; the list is not consulted, as the source may not be in it
    // yet.
    if (sourKeyBase_ > 0)
        return index >= 0 ? QVariant(sourKeyBase_ + index) : QVariant();
    if (index < 0 || index >= m_.SourList.size())
        return {};
    const qint64 id = m_.SourList.items[static_cast<size_t>(index)].DbId;
    return id > 0 ? QVariant(id) : QVariant();
}

qint64 RecordKeys::objeDocId(int index) const
{
    if (index < 0 || index >= m_.ObjeList.size())
        return -1;
    const qint64 id = m_.ObjeList.items[static_cast<size_t>(index)].DbId;
    return id > 0 ? id : -1;
}

qint64 RecordKeys::indiPersId(int index) const
{
    if (index < 0 || index >= m_.IndiList.size())
        return -1;
    const qint64 id = m_.IndiList.items[static_cast<size_t>(index)].DbId;
    return id > 0 ? id : -1;
}

} // namespace kl::gedcom
