#include "exchange/HeldStore.h"

#include "database/schema/GedcomEvents.h"
#include "database/schema/GedcomLines.h"
#include "database/schema/GedcomNames.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace kl::gedcom {

namespace {

bool hasTable(db::Connection& c, const char* table)
{
    return c.tableExists(QString::fromLatin1(table));
}

void readLines(db::Connection& c, std::vector<HeldLines>& out)
{
    // A child's tie lines stand before the other lines of their holder, as
    // the file's tie line they were kept beside did.
    if (hasTable(c, kGedcomTiesTable)) {
        db::Statement st(c, QStringLiteral("SELECT REC_KIND, REC_ID, HOLDER, TIE, LINES FROM GEDCOM_TIES "
                                           "ORDER BY REC_KIND, REC_ID, TIE DESC, GEDCOM_TIES_ID"));
        while (st.step()) {
            HeldLines r{st.text(0), st.int64(1), st.text(2), 0, st.text(4)};
            r.tie = static_cast<int>(st.int64(3));
            out.push_back(std::move(r));
        }
    }
    if (hasTable(c, kGedcomLinesTable)) {
        db::Statement st(c, QStringLiteral("SELECT REC_KIND, REC_ID, HOLDER, ORD, LINES FROM GEDCOM_LINES "
                                           "ORDER BY REC_KIND, REC_ID, ORD, GEDCOM_LINES_ID"));
        while (st.step())
            out.push_back({st.text(0), st.int64(1), st.text(2), static_cast<int>(st.int64(3)), st.text(4)});
    }
}

// Whether `known` (its parameters bound by `bind`) finds a row.
template <class Bind>
bool knows(db::Statement& known, Bind bind)
{
    known.reset();
    bind(known);
    return known.step();
}

} // namespace

HeldSet HeldStore::read() const
{
    HeldSet out;
    readLines(c_, out.lines);
    if (hasTable(c_, kGedcomRecordsTable)) {
        db::Statement st(c_, QStringLiteral("SELECT ORD, LINES FROM GEDCOM_RECORDS ORDER BY ORD, GEDCOM_RECORDS_ID"));
        while (st.step())
            out.records.push_back({static_cast<int>(st.int64(0)), st.text(1)});
    }
    if (hasTable(c_, kGedcomDocumentsTable)) {
        db::Statement st(c_, QStringLiteral("SELECT DOC_ID, LINES FROM GEDCOM_DOCUMENTS ORDER BY GEDCOM_DOCUMENTS_ID"));
        while (st.step())
            out.documents.push_back({st.int64(0), st.text(1)});
    }
    if (hasTable(c_, kGedcomNoteNamesTable)) {
        db::Statement st(c_, QStringLiteral("SELECT DIGEST, XREF FROM GEDCOM_NOTE_NAMES ORDER BY GEDCOM_NOTE_NAMES_ID"));
        while (st.step())
            out.noteNames.push_back({st.text(0), st.text(1)});
    }
    if (hasTable(c_, kGedcomNoteLinksTable)) {
        db::Statement st(c_, QStringLiteral("SELECT DIGEST, REC_KIND, REC_ID FROM GEDCOM_NOTE_LINKS ORDER BY GEDCOM_NOTE_LINKS_ID"));
        while (st.step())
            out.noteLinks.push_back({st.text(0), st.text(1), st.int64(2)});
    }
    return out;
}

void HeldStore::add(const HeldSet& set) const
{
    if (set.empty())
        return;
    db::Statement line(c_, QStringLiteral("INSERT INTO GEDCOM_LINES (REC_KIND, REC_ID, HOLDER, ORD, LINES) VALUES (?, ?, ?, ?, ?)"));
    db::Statement tie(c_, QStringLiteral("INSERT INTO GEDCOM_TIES (REC_KIND, REC_ID, HOLDER, TIE, LINES) VALUES (?, ?, ?, ?, ?)"));
    for (const HeldLines& r : set.lines) {
        db::Statement& st = r.tie > 0 ? tie : line;
        st.reset();
        st.bind(1, r.kind);
        st.bind(2, r.recId);
        st.bind(3, r.holder);
        st.bind(4, r.tie > 0 ? r.tie : r.ord);
        st.bind(5, r.lines);
        st.execute();
    }
    db::Statement record(c_, QStringLiteral("INSERT INTO GEDCOM_RECORDS (ORD, LINES) VALUES (?, ?)"));
    for (const HeldRecord& r : set.records) {
        record.reset();
        record.bind(1, r.ord);
        record.bind(2, r.lines);
        record.execute();
    }
    db::Statement document(c_, QStringLiteral("INSERT INTO GEDCOM_DOCUMENTS (DOC_ID, LINES) VALUES (?, ?)"));
    for (const HeldDocument& d : set.documents) {
        document.reset();
        document.bind(1, d.docId);
        document.bind(2, d.lines);
        document.execute();
    }
    db::Statement name(c_, QStringLiteral("INSERT INTO GEDCOM_NOTE_NAMES (DIGEST, XREF) VALUES (?, ?)"));
    for (const HeldNoteName& n : set.noteNames) {
        name.reset();
        name.bind(1, n.digest);
        name.bind(2, n.xref);
        name.execute();
    }
    db::Statement link(c_, QStringLiteral("INSERT INTO GEDCOM_NOTE_LINKS (DIGEST, REC_KIND, REC_ID) VALUES (?, ?, ?)"));
    for (const HeldNoteLink& l : set.noteLinks) {
        link.reset();
        link.bind(1, l.digest);
        link.bind(2, l.kind);
        link.bind(3, l.recId);
        link.execute();
    }
}

void HeldStore::dropKnown(HeldSet& set) const
{
    if (!set.records.empty()) {
        db::Statement known(c_, QStringLiteral("SELECT 1 FROM GEDCOM_RECORDS WHERE LINES = ?"));
        std::erase_if(set.records, [&](const HeldRecord& r) { return knows(known, [&](db::Statement& s) { s.bind(1, r.lines); }); });
    }
    const auto note = [](const HeldLines& r) { return r.kind == QLatin1String("NOTE"); };
    if (std::any_of(set.lines.begin(), set.lines.end(), note)) {
        db::Statement known(c_, QStringLiteral("SELECT 1 FROM GEDCOM_LINES WHERE REC_ID = 0 AND REC_KIND = 'NOTE' AND HOLDER = ? "
                                               "AND LINES = ?"));
        std::erase_if(set.lines, [&](const HeldLines& r) {
            return note(r) && knows(known, [&](db::Statement& s) {
                       s.bind(1, r.holder);
                       s.bind(2, r.lines);
                   });
        });
    }
    if (!set.noteNames.empty()) {
        db::Statement known(c_, QStringLiteral("SELECT 1 FROM GEDCOM_NOTE_NAMES WHERE DIGEST = ? AND XREF = ?"));
        std::erase_if(set.noteNames, [&](const HeldNoteName& n) {
            return knows(known, [&](db::Statement& s) {
                s.bind(1, n.digest);
                s.bind(2, n.xref);
            });
        });
    }
    if (!set.noteLinks.empty()) {
        db::Statement known(c_, QStringLiteral("SELECT 1 FROM GEDCOM_NOTE_LINKS WHERE DIGEST = ? AND REC_KIND = ? AND REC_ID = ?"));
        std::erase_if(set.noteLinks, [&](const HeldNoteLink& l) {
            return knows(known, [&](db::Statement& s) {
                s.bind(1, l.digest);
                s.bind(2, l.kind);
                s.bind(3, l.recId);
            });
        });
    }
}

QHash<qint64, QString> HeldStore::documentLines() const
{
    QHash<qint64, QString> out;
    if (!hasTable(c_, kGedcomDocumentsTable))
        return out;
    db::Statement st(c_, QStringLiteral("SELECT DOC_ID, LINES FROM GEDCOM_DOCUMENTS ORDER BY GEDCOM_DOCUMENTS_ID"));
    while (st.step())
        if (!out.contains(st.int64(0)))
            out.insert(st.int64(0), st.text(1));
    return out;
}

void HeldStore::writtenNames(QHash<qint64, HeldWritten>& main, QHash<qint64, HeldWritten>& other) const
{
    if (!hasTable(c_, kGedcomNamesTable))
        return;
    db::Statement st(c_, QStringLiteral("SELECT PERS_ID, PERS_NAME_ID, FIELDS, LINES FROM GEDCOM_NAMES ORDER BY GEDCOM_NAMES_ID"));
    while (st.step()) {
        QHash<qint64, HeldWritten>& kept = st.isNull(1) ? main : other;
        const qint64 key = st.int64(st.isNull(1) ? 0 : 1);
        if (!kept.contains(key))
            kept.insert(key, {st.text(2), st.text(3)});
    }
}

namespace {

// The first row of each key of one table of structures as written.
QHash<qint64, HeldWritten> firstWritten(db::Connection& c, const char* table, const QString& sql)
{
    QHash<qint64, HeldWritten> out;
    if (!hasTable(c, table))
        return out;
    db::Statement st(c, sql);
    while (st.step())
        if (!out.contains(st.int64(0)))
            out.insert(st.int64(0), {st.text(1), st.text(2)});
    return out;
}

} // namespace

QHash<qint64, HeldWritten> HeldStore::writtenEvents() const
{
    return firstWritten(c_, kGedcomEventsTable,
                        QStringLiteral("SELECT PERS_EVEN_ID, FIELDS, LINES FROM GEDCOM_EVENTS ORDER BY GEDCOM_EVENTS_ID"));
}

QHash<qint64, HeldWritten> HeldStore::writtenFacts() const
{
    return firstWritten(c_, kGedcomFactsTable,
                        QStringLiteral("SELECT PERS_FACT_ID, FIELDS, LINES FROM GEDCOM_FACTS ORDER BY GEDCOM_FACTS_ID"));
}

} // namespace kl::gedcom
