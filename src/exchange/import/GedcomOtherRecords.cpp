#include "exchange/import/GedcomOtherRecords.h"

#include "exchange/Gedcom7Terms.h"
#include "exchange/GedcomHeld.h"
#include "exchange/import/Gedcom7Rows.h"

namespace kl::gedcom {

void GedcomOtherRecords::parseHeader(int i)
{
    use(i);
    THeader& h = m_.Header;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        // What describes the file itself (its maker, date, name, form,
        // character set, submitter) and the place tree the project reads:
        // an export writes its own. The rest is the file's data the project
        // has no field for (a copyright, a note, the intended reader, the
        // places' form, other programs' lines, the URIs of its extension
        // tags): kept and written back into the export's header.
        static const char* const kDescribing[] = {"SOUR", "DATE", "SUBM", "SUBN", "FILE", "GEDC", "CHAR", "_PLAC"};
        for (const char* d : kDescribing)
            if (t == QLatin1String(d))
                useTree(k);
        // The extension tags' URIs: only those of other programs are the
        // file's data (the standard's and the project's own the reader
        // reads, and an export writes anew), kept as the header's schema.
        if (t == QLatin1String("SCHMA")) {
            useTree(k);
            QString declared;
            children(k, [&](int, const GedcomRow& tag) {
                const QStringView v = tag.value.trimmed();
                const qsizetype blank = v.indexOf(QLatin1Char(' '));
                const QStringView uri = blank > 0 ? v.mid(blank + 1).trimmed() : QStringView();
                const QStringView extension = blank > 0 ? v.left(blank) : QStringView();
                if (tag.tag == QLatin1String("TAG") && !uri.isEmpty() && documentedTagOf(uri).isEmpty()
                    && gedcom7::movedTagOf(extension, uri).isEmpty() && !gedcom7::isOwnExtensionUri(extension, uri))
                    appendHeldLine(declared, 2, {}, u"TAG", v);
            });
            if (!declared.isEmpty()) {
                THeld held;
                held.Kind = 'H';
                held.Index = 0;
                held.Lines = QStringLiteral("1 SCHMA\n") + declared;
                m_.Held.push_back(std::move(held));
            }
        }
        if (t == QLatin1String("SOUR")) {
            h.Sour = r.value.toString();
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("VERS"))
                    h.SourVers = rr.value.toString();
                else if (rr.tag == QLatin1String("NAME"))
                    h.SourName = rr.value.toString();
                else if (rr.tag == QLatin1String("CORP"))
                    h.Corp = rr.value.toString();
            });
        } else if (t == QLatin1String("GEDC")) {
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("VERS"))
                    h.GedcVers = rr.value.toString();
                else if (rr.tag == QLatin1String("FORM"))
                    h.GedcForm = rr.value.toString();
            });
        } else if (t == QLatin1String("PLAC")) {
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("FORM"))
                    h.PlacForm = rr.value.toString();
            });
        } else if (t == QLatin1String("_PLAC")) {
            // A parent is named by the text of an entry before it, so
            // that no entry can be its own ancestor.
            THeaderPlace p;
            p.Name = r.value.trimmed().toString();
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("_SHORT"))
                    p.Short = rr.value.toString();
                else if (rr.tag == QLatin1String("_LONG"))
                    p.Long = rr.value.toString();
                else if (rr.tag == QLatin1String("TYPE"))
                    p.Type = rr.value.trimmed().toString();
                else if (rr.tag == QLatin1String("_PARENT"))
                    p.Parent = state_.headerPlaces.value(rr.value.trimmed().toString().toUpper(), -1);
                else if (rr.tag == QLatin1String("MAP"))
                    children(l, [&](int, const GedcomRow& c) {
                        if (c.tag == QLatin1String("LATI"))
                            p.Lati = c.value.toString();
                        else if (c.tag == QLatin1String("LONG"))
                            p.Long_ = c.value.toString();
                    });
            });
            if (!p.Name.isEmpty() && !state_.headerPlaces.contains(p.Name.toUpper())) {
                state_.headerPlaces.insert(p.Name.toUpper(), static_cast<int>(h.Places.size()));
                h.Places.push_back(std::move(p));
            }
        } else if (t == QLatin1String("CHAR"))
            h.Char = r.value.toString();
        else if (t == QLatin1String("DEST"))
            h.Dest = r.value.toString();
        else if (t == QLatin1String("DATE"))
            h.Date = r.value.toString();
        else if (t == QLatin1String("SUBM"))
            h.Subm = r.value.toString();
        else if (t == QLatin1String("FILE"))
            h.File = r.value.toString();
        else if (t == QLatin1String("COPR"))
            h.Copr = r.value.toString();
        else if (t == QLatin1String("LANG"))
            h.Lang = r.value.toString();
        else if (t == QLatin1String("NOTE") && !r.wordless)
            h.Note = r.value.toString();
    });
}

void GedcomOtherRecords::parseSubmitter(int i)
{
    TSubmitter& s = m_.Submitter;
    // The project keeps one submitter: the file's first. A later SUBM
    // record stays unread, kept whole as the file wrote it, and so do the
    // pointers to it.
    if (s.defined)
        return;
    use(i);
    s.defined = true;
    s.line = row(i).line;
    s.Xref = row(i).xref.isEmpty() ? QStringLiteral("@SUBM@") : row(i).xref.toString();
    int phon = 0;
    bool named = false, addressed = false, spoken = false;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        // Its change time is the row's; its reference numbers, own ids and
        // other programs' lines have no column and stay the file's own.
        if (t == QLatin1String("CHAN")) {
            common(k, r, &s);
            return;
        }
        // The submitter has one e-mail, fax and web address: the first
        // of each is kept, wherever the file puts it (beside ADDR or
        // below it); a further one stays unread, kept where it stood.
        const auto contact = [&](int j, const GedcomRow& rr) {
            QString* field = rr.tag == QLatin1String("EMAIL") ? &s.Email
                           : rr.tag == QLatin1String("FAX")   ? &s.Fax
                           : rr.tag == QLatin1String("WWW")   ? &s.Www
                                                              : nullptr;
            if (!field || !field->isEmpty())
                return false;
            take(j, *field);
            return true;
        };
        // One name, address and language each: a second stays unread too.
        if (t == QLatin1String("NAME") && !named) {
            named = true;
            take(k, s.Name);
        } else if (t == QLatin1String("ADDR") && !addressed) {
            addressed = true;
            take(k, s.Addr);
            // The street lines (ADR1, ADR2, ADR3) have no column: they stay
            // below the address line, which the export writes for them.
            children(k, [&](int l, const GedcomRow& rr) {
                QString* field = rr.tag == QLatin1String("CITY") ? &s.City
                               : rr.tag == QLatin1String("STAE") ? &s.Stae
                               : rr.tag == QLatin1String("POST") ? &s.Post
                               : rr.tag == QLatin1String("CTRY") ? &s.Ctry
                                                                 : nullptr;
                if (field && field->isEmpty())
                    take(l, *field);
                else
                    contact(l, rr);
            });
        } else if (t == QLatin1String("LANG") && !spoken) {
            spoken = true;
            take(k, s.Lang);
        } else if (contact(k, r)) {
            return;
        } else if (t == QLatin1String("PHON") && phon < 3) {
            take(k, s.Phon[static_cast<size_t>(phon++)]);
        }
    });
}

void GedcomOtherRecords::parseRepo(int i)
{
    TRepo& rec = record(m_.RepoList, i);
    int phon = 0;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (common(k, r, &rec))
            return;
        if (t == QLatin1String("NAME"))
            take(k, rec.Name);
        else if (t == QLatin1String("ADDR")) {
            take(k, rec.Addr);
            // A repository has no column for a third street line: it stays
            // the file's own line below the address, written back there.
            address(k, rec.Adr1, rec.Adr2, rec.City, rec.Stae, rec.Post, rec.Ctry, nullptr, nullptr, true);
        } else if (t == QLatin1String("RIN"))
            take(k, rec.Rin);
        else if (t == QLatin1String("PHON") && phon < 3) {
            // Three phones have columns; a further one stays the file's line.
            take(k, rec.Phon[static_cast<size_t>(phon++)]);
        } else if (t == QLatin1String("NOTE"))
            rec.Notes.push_back(note(k));
    });
}

void GedcomOtherRecords::parseNote(int i)
{
    // Markup with no words is no text: the record is left unread, kept as
    // the file wrote it, and the pointers to it stay pointers.
    if (row(i).wordless) {
        TNote& bare = m_.NoteList.items[static_cast<size_t>(m_.NoteList.getOrCreate(row(i).xref))];
        bare.Text.clear(); // a record defined twice is the later one
        bare.defined = true;
        bare.Bare = true;
        bare.line = row(i).line;
        return;
    }
    TNote& rec = record(m_.NoteList, i);
    rec.Text = row(i).value.trimmed().toString();
    children(i, [&](int k, const GedcomRow& r) {
        if (common(k, r, &rec))
            return;
        // A reference number has no place in a note: it stays unread.
        if (r.tag == QLatin1String("RIN"))
            useTree(k);
    });
}

void GedcomOtherRecords::parseObje(int i)
{
    TObje& rec = record(m_.ObjeList, i);
    TMultimediaLink link;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (common(k, r, &rec))
            return;
        if (t == QLatin1String("SOUR"))
            rec.Citations.push_back(citation(k));
        else if (t == QLatin1String("NOTE"))
            rec.Notes.push_back(note(k));
        else if (t == QLatin1String("BLOB"))
            take(k, rec.Blob);
        else if (t == QLatin1String("RIN"))
            take(k, rec.Rin);
    });
    // FILE, FORM and TITL at any depth below the record.
    mediaFields(i, link);
    rec.File = link.File;
    rec.FileLine = link.FileLine;
    rec.Form = link.Form;
    rec.Titl = link.Titl;
    if (!rec.File.trimmed().isEmpty())
        rec.Held = keepDocumentLines(i);
}

void GedcomOtherRecords::parseSour(int i)
{
    TSour& rec = record(m_.SourList, i);
    QString titleByName;
    children(i, [&](int k, const GedcomRow& r) {
        const QStringView t = r.tag;
        if (common(k, r, &rec))
            return;
        if (t == QLatin1String("TITL"))
            take(k, rec.Titl);
        else if (t == QLatin1String("NAME") && titleByName.isEmpty())
            take(k, titleByName); // some programs title a source so
        else if (t == QLatin1String("ABBR"))
            take(k, rec.Abbr);
        else if (t == QLatin1String("AUTH"))
            take(k, rec.Auth);
        else if (t == QLatin1String("PUBL"))
            take(k, rec.Publ);
        else if (t == QLatin1String("REFN") && m_.Header.Sour.toUpper() == QLatin1String("KINLOOM")) {
            // Our own earlier files wrote the source's key here, with its
            // media type below; another file's reference number has no
            // place in a source and stays unread.
            take(k, rec.Refn), useTree(k);
            children(k, [&](int, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("TYPE") && rec.Medi.isEmpty())
                    rec.Medi = rr.value.toString();
            });
        } else if (t == QLatin1String("_MEDI"))
            take(k, rec.Medi);
        else if (t == QLatin1String("RIN"))
            take(k, rec.Rin);
        else if (t == QLatin1String("_LINK"))
            take(k, rec.Link);
        else if (t == QLatin1String("NOTE"))
            rec.Notes.push_back(note(k));
        else if (t == QLatin1String("REPO")) {
            use(k);
            if (isPointer(r.value))
                rec.RepoIndex = pointer(m_.RepoList, k);
            else if (!r.value.isEmpty())
                return;
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag != QLatin1String("CALN"))
                    return;
                take(l, rec.Caln);
                children(l, [&](int m, const GedcomRow& r3) {
                    if (r3.tag == QLatin1String("MEDI"))
                        take(m, rec.Medi);
                });
            });
        } else if (t == QLatin1String("DATA")) {
            // Only the agency has a field; a DATA without one (the events
            // recorded alone) is kept whole, as the export writes no DATA
            // line for it to stand below.
            children(k, [&](int l, const GedcomRow& rr) {
                if (rr.tag == QLatin1String("AGNC") && rec.Agnc.isEmpty()) {
                    use(k);
                    take(l, rec.Agnc);
                }
            });
        }
    });
    if (rec.Titl.isEmpty())
        rec.Titl = titleByName;
}

} // namespace kl::gedcom
