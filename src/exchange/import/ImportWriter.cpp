#include "exchange/import/ImportWriter.h"

#include "exchange/import/GedcomParser.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <algorithm>

namespace kl::gedcom {

ImportWriter::ImportWriter(db::Connection& conn, GedcomModel& model, const WriterOptions& options,
                           std::vector<ImportNote>& notes)
    : m_(model), o_(options), notes_(notes), rows_(conn),
      run_{model, o_, notes, rows_, model.Header.Sour.trimmed().toUpper(), {}, {}, {}, {}}, producer_(run_.producer), keys_(model),
      lookups_(run_), media_(run_, keys_), citations_(run_, keys_, lookups_), batches_(run_),
      persons_(run_, keys_, lookups_, citations_, media_, batches_),
      families_(run_, keys_, lookups_, citations_, media_, batches_, persons_), held_(run_)
{
}

ImportWriter::~ImportWriter()
{
    // The lane's jobs reach the writers: they end before the writers go.
    rows_.lane().settle();
}

// ---------------------------------------------------------------- driver

void ImportWriter::WriteToDatabase()
{
    try {
        writeAll();
        // What the lane has left is in before the caller goes on.
        rows_.lane().wait();
    } catch (...) {
        // The caller rolls back on this connection: the lane leaves it first.
        rows_.lane().settle();
        throw;
    }
}

void ImportWriter::writeAll()
{
    lookups_.loadCaches();
    lookups_.writeHeaderPlaces();
    rows_.startHistory();
    batches_.counter() = 0;
    if (o_.takePersons) {
        // The persons first, as the file is parsed; the records they point
        // at are written after them, with the keys they would have had
        // before them.
        const auto notesAtStart = static_cast<std::ptrdiff_t>(notes_.size());
        keys_.setSourKeyBase(rows_.firstFreeKey("SOUR", "SOUR_ID"));
        persons_.writeIndividuals();
        rows_.lane().wait();
        // The file is parsed whole now. Rows written before notes and media
        // records would have been written before the persons: none may be
        // there, nor another header naming another producer.
        if (!m_.NoteList.items.empty() || !m_.ObjeList.items.empty()
            || producer_ != m_.Header.Sour.trimmed().toUpper())
            throw WrittenTooEarly(QStringLiteral("NOTE/OBJE/HEAD"));
        batches_.setTotal(batches_.counter() + m_.RepoList.size() + m_.SourList.size() + m_.FamList.size());
        // The parse is over: no parse runs beside the rows that follow now.
        if (o_.cacheKbAfterParse > 0)
            db().exec(QStringLiteral("PRAGMA cache_size = -%1").arg(o_.cacheKbAfterParse));
        const auto personNotes = static_cast<std::ptrdiff_t>(notes_.size());
        writeRepositories();
        writeSources();
        for (size_t i = 0; i < m_.SourList.items.size(); ++i)
            if (m_.SourList.items[i].DbId != keys_.sourKeyBase() + static_cast<qint64>(i))
                throw WrittenTooEarly(m_.SourList.items[i].Xref);
        keys_.setSourKeyBase(0);
        // Listed in the order records are written without a parallel parse.
        std::rotate(notes_.begin() + notesAtStart, notes_.begin() + personNotes, notes_.end());
    } else {
        batches_.setTotal(m_.RepoList.size() + m_.ObjeList.size() + m_.SourList.size() + m_.IndiList.size() + m_.FamList.size());
        writeRepositories();
        writeSources();
        writeMediaObjects();
        persons_.writeIndividuals();
    }
    families_.writeFamilies();
    writeSubmitter();
    rows_.writePending();
    held_.writeHeldLines();
    lookups_.listDatesKeptAsText();
}

std::shared_ptr<void> ImportWriter::takeLookups()
{
    struct Lookups {
        std::shared_ptr<void> dates, events, couples;
    };
    auto out = std::make_shared<Lookups>();
    out->dates = lookups_.takeDates();
    out->events = persons_.takeLookups();
    out->couples = families_.takeLookups();
    return out;
}

// ---------------------------------------------------------------- reference records

void ImportWriter::writeRepositories()
{
    for (TRepo& r : m_.RepoList.items) {
        batches_.guarded(QStringLiteral("REPO"), r, [&] {
            QString address = r.Addr;
            if (!r.Adr1.isEmpty())
                address += QLatin1Char(' ') + r.Adr1;
            if (!r.Adr2.isEmpty())
                address += QLatin1Char(' ') + r.Adr2;
            const qint64 id = rows_.insert(
                QStringLiteral("INSERT INTO REPO (REPO_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, PHONE3, NOTES, "
                               "CREATE_DATE, MODIFY_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now(), ?)"),
                {r.Name, address.trimmed(), r.City, r.Stae, r.Post, r.Ctry, r.Phon[0], r.Phon[1], r.Phon[2], keys_.joinedNotes(r.Notes),
                 ImportPart::changeDate(r)});
            if (o_.afterRecordRow)
                o_.afterRecordRow(QStringLiteral("REPO"), r.Xref);
            r.DbId = id;
        });
    }
}

void ImportWriter::writeSources()
{
    for (TSour& s : m_.SourList.items) {
        batches_.guarded(QStringLiteral("SOUR"), s, [&] {
            QString notes = keys_.joinedNotes(s.Notes);
            // Our own files tell a source written about a person by a note of
            // the source's own that names the person ("Персона: "): that
            // source is of type 2. A note record the source points to is
            // shared with other records and says nothing of this one.
            const bool own = producer_ == QLatin1String("KINLOOM");
            bool marked = false;
            if (own)
                for (const TNoteStr& n : s.Notes)
                    if (n.NoteIndex < 0 && n.Text.contains(QStringLiteral("Персона: ")))
                        marked = true;
            QVariant repo;
            if (s.RepoIndex >= 0) {
                const qint64 id = m_.RepoList.items[static_cast<size_t>(s.RepoIndex)].DbId;
                if (id > 0)
                    repo = id;
            }
            QString name = s.Titl.isEmpty() ? s.Abbr : s.Titl;
            if (name.size() >= 256) {
                notes = QString(name + QLatin1Char(' ') + notes).trimmed();
                name.truncate(254);
            }
            // Our own files name the source's media type where it has one,
            // and that type stands; where they name none, the note above
            // decides. Another program's file says no kind of ours, and none
            // is made up for it (a card or an export would name it).
            const QVariant none(QMetaType::fromType<QString>());
            const QVariant media = own && !s.Medi.isEmpty() ? QVariant(s.Medi)
                                   : marked                 ? QVariant(QStringLiteral("2"))
                                                            : none;
            const qint64 id = rows_.insert(QStringLiteral("INSERT INTO SOUR (SOUR_NAME, NOTES, REPO_ID, AGNC, CALL_NUMBER, MEDIA_TYPE, "
                                                    "ABBR, AUTH, PUBL, CREATE_DATE, MODIFY_DATE, LINK) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                                    "?, ?, now(), ?, ?)"),
                                     {name, notes, repo, s.Agnc, s.Caln, media, s.Abbr, s.Auth, s.Publ, ImportPart::changeDate(s), s.Link});
            rows_.exec(QStringLiteral("INSERT INTO SOUR_HIST (SOUR_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
            if (o_.afterRecordRow)
                o_.afterRecordRow(QStringLiteral("SOUR"), s.Xref);
            s.DbId = id;
        });
    }
}

void ImportWriter::writeMediaObjects()
{
    for (TObje& ob : m_.ObjeList.items) {
        batches_.guarded(QStringLiteral("OBJE"), ob, [&] {
            QString notes = keys_.joinedNotes(ob.Notes);
            if (!ob.Transcript.trimmed().isEmpty())
                notes = notes.isEmpty() ? ob.Transcript : notes + QLatin1Char('\n') + ob.Transcript;
            bool refused = false;
            const QString file = media_.resolveFile(ob.File, ob.FileLine > 0 ? ob.FileLine : ob.line, &refused);
            const Copy copy = file.isEmpty() ? Copy() : media_.copyToDocuments(file);
            const qint64 id = media_.insertDoc(copy, ob.Titl, notes, refused ? ob.File.trimmed() : QString(), ob.File, ob.Form, ob.Chan);
            if (o_.afterRecordRow)
                o_.afterRecordRow(QStringLiteral("OBJE"), ob.Xref);
            if (!copy.local.isEmpty())
                media_.setThumbnail(copy.local, id, ob.line);
            else
                media_.keepWithoutFile(ob.Held, id);
            for (const TSourceCitation& cit : ob.Citations)
                citations_.citationRow(QStringLiteral("DOC_SOUR"), QStringLiteral("EVENT_TYPE_ID"), id, cit, CitationWriter::citationText(cit), cit.NoteText);
            ob.DbId = id;
        });
    }
}

void ImportWriter::writeSubmitter()
{
    TSubmitter& s = m_.Submitter;
    if (s.Xref.isEmpty())
        return;
    // The file's submitter replaces the project's one, its change time too
    // (none when the file gives none).
    const QVariant existing = db().scalar(QStringLiteral("SELECT SUBM_ID FROM SUBMITTER ORDER BY SUBM_ID"));
    if (existing.isNull()) {
        s.DbId = rows_.insert(QStringLiteral("INSERT INTO SUBMITTER (SUBM_NAME, ADDRESS, CITY, STATE, POST, COUNTRY, PHONE1, PHONE2, "
                                             "PHONE3, EMAIL, FAX, WWW, LANG, MODIFY_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {s.Name, s.Addr, s.City, s.Stae, s.Post, s.Ctry, s.Phon[0], s.Phon[1], s.Phon[2], s.Email, s.Fax, s.Www,
                               s.Lang, ImportPart::changeDate(s)});
    } else {
        rows_.exec(QStringLiteral("UPDATE SUBMITTER SET SUBM_NAME = ?, ADDRESS = ?, CITY = ?, STATE = ?, POST = ?, COUNTRY = ?, "
                            "PHONE1 = ?, PHONE2 = ?, PHONE3 = ?, EMAIL = ?, FAX = ?, WWW = ?, LANG = ?, MODIFY_DATE = ? WHERE SUBM_ID = ?"),
             {s.Name, s.Addr, s.City, s.Stae, s.Post, s.Ctry, s.Phon[0], s.Phon[1], s.Phon[2], s.Email, s.Fax, s.Www, s.Lang,
              ImportPart::changeDate(s), existing});
        s.DbId = existing.toLongLong();
    }
}

} // namespace kl::gedcom
