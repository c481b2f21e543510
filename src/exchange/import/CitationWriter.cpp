#include "exchange/import/CitationWriter.h"

#include "exchange/import/ImportLookups.h"
#include "exchange/import/ImportValues.h"
#include "exchange/import/RecordKeys.h"

#include "common/strings/UIStrings.h"
#include "platform/text/Format.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kl::gedcom {

QString CitationWriter::citationText(const TSourceCitation& c)
{
    // The quoted text ("DATA/TEXT" or a "TEXT" of its own); a source
    // described in place instead of a record says what it is.
    return c.DataText.isEmpty() ? c.SourText : c.DataText;
}

void CitationWriter::citationRow(const QString& table, const QString& eventCol, qint64 owner, const TSourceCitation& c,
                               const QString& sourText, const QString& notes, bool ofMainName)
{
    const QVariant sour = keys_.sourId(c.SourIndex);
    if (c.SourIndex < 0 || sour.isNull())
        return;
    const QString kept = c.Extra.isEmpty() ? notes : notes.isEmpty() ? c.Extra : notes + QLatin1Char('\n') + c.Extra;
    // Table and column names come from the fixed calls below only.
    static const QHash<QString, QString> ownerColumn = {
        {QStringLiteral("PERS_SOUR"), QStringLiteral("PERS_ID")},
        {QStringLiteral("FAM_SOUR"), QStringLiteral("FAM_ID")},
        {QStringLiteral("PERS_EVEN_SOUR"), QStringLiteral("PERS_EVEN_ID")},
        {QStringLiteral("PERS_FACT_SOUR"), QStringLiteral("PERS_FACT_ID")},
        {QStringLiteral("DOC_SOUR"), QStringLiteral("DOC_ID")}};
    // A person's citations say which are of its main name.
    const bool person = table == QLatin1String("PERS_SOUR");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, SOUR_ID, %3, ROLE_ID, PAGE, SOUR_DATE, SOUR_TEXT, NOTES, QUAY%4) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?%5)")
                            .arg(table, ownerColumn.value(table), eventCol, person ? QStringLiteral(", NAME_CITED") : QString(),
                                 person ? QStringLiteral(", ?") : QString());
    const QVariant date = lookups_.dateId(c.DataDate, nullptr, c.DataDateLine);
    auto textOrNull = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    if (table == QLatin1String("DOC_SOUR"))
        exec(sql, {owner, sour, textOrNull(c.Even), textOrNull(c.Role), c.Page, date, sourText, kept, ImportValues::QuayText(c.Quay)});
    else if (person)
        insertLater(sql, {owner, sour, textOrNull(c.Even), textOrNull(c.Role), c.Page, date, sourText, kept, ImportValues::QuayText(c.Quay),
                          ofMainName ? QVariant(1) : QVariant()});
    else
        insertLater(sql, {owner, sour, textOrNull(c.Even), textOrNull(c.Role), c.Page, date, sourText, kept, ImportValues::QuayText(c.Quay)});
}

void CitationWriter::nameCitationRow(qint64 nameId, const TSourceCitation& c)
{
    // A name's citation is kept even without a source record, for its page
    // and text.
    const bool any = c.SourIndex >= 0 || !c.DataText.isEmpty() || !c.Page.isEmpty() || !c.DataDate.isEmpty()
                     || !c.SourText.isEmpty() || !c.Quay.isEmpty() || c.NoteIndex >= 0 || !c.NoteText.isEmpty()
                     || !c.Extra.isEmpty();
    if (!any)
        return;
    auto textOrNull = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    exec(QStringLiteral("INSERT INTO PERS_NAME_SOUR (PERS_NAME_ID, SOUR_ID, EVENT_TYPE_ID, ROLE_ID, PAGE, SOUR_DATE, "
                        "SOUR_TEXT, NOTES, QUAY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {nameId, keys_.sourId(c.SourIndex), textOrNull(c.Even), textOrNull(c.Role), c.Page, lookups_.dateId(c.DataDate, nullptr, c.DataDateLine), citationText(c),
          textOrNull(QStringList({keys_.resolveNote(c.NoteText, c.NoteIndex), c.Extra}).filter(QRegularExpression(QStringLiteral("\\S")))
                         .join(QLatin1Char('\n'))),
          ImportValues::QuayText(c.Quay)});
}

void CitationWriter::eventCitationRows(const QString& table, qint64 owner, const TEvent& e)
{
    const QString& quay = e.more().Quay;
    if (!quay.trimmed().isEmpty() && e.Citations.empty())
        notes_.push_back({e.line, text::Format(GetUIString(sImportQuayUncited), {e.line})});
    for (const TSourceCitation& cit : e.Citations) {
        if (cit.Quay.isEmpty() && !quay.isEmpty()) {
            TSourceCitation certain = cit;
            certain.Quay = quay;
            citationRow(table, QStringLiteral("EVEN_TYPE_ID"), owner, certain, citationText(cit),
                        keys_.resolveNote(cit.NoteText, cit.NoteIndex));
        } else {
            citationRow(table, QStringLiteral("EVEN_TYPE_ID"), owner, cit, citationText(cit), keys_.resolveNote(cit.NoteText, cit.NoteIndex));
        }
    }
}

} // namespace kl::gedcom
