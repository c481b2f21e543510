#pragma once

#include "exchange/import/TextTable.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace kl::gedcom {

// One line of a GEDCOM file after decoding and joining its continuations.
// Level-0 lines keep their cross-reference apart, upper-cased. The texts are
// views into the decoded file or into the row set's own copies (for values
// that were joined or changed), alive as long as the ReadRows that made them.
struct GedcomRow {
    int line = 0;   // 1-based line number in the file
    int level = 0;
    QStringView tag;    // upper case
    QStringView xref;   // "@I1@" of a level-0 record line, upper case
    QStringView value;
    int own = -1;   // the value's own copy in ReadRows::owned, or -1
    // A NOTE of markup alone, no words: the model has nothing to hold of it,
    // so it stays the file's own line.
    bool wordless = false;
};

// A note attached to a structure: the position of a NOTE record, or its own text.
struct TNoteStr {
    int NoteIndex = -1;
    QString Text;
};

struct TSourceCitation {
    int SourIndex = -1;
    QString Page, DataDate, DataText, Quay, Even, Role, SourText;
    int NoteIndex = -1;
    int DataDateLine = 0; // the line of its date, for the finish list
    QString NoteText;
    // What the note field keeps besides the note: web links ("_LINK") and
    // record ids of the source's publisher ("FSID"), one a line.
    QString Extra;
};

struct TMultimediaLink {
    int ObjeIndex = -1;
    int FileLine = 0; // the line of its FILE
    QString Form, Titl, File;
    int NoteIndex = -1;
    QString NoteText;
    QString Prim, Area;
    // A link in place: the Held row of its lines as the file wrote them,
    // which stay the file's own when its file is not found.
    int Held = -1;
};

// A part of a structure that few of them have, made on its first write so
// that the common structure stays small while a large file is parsed; copies
// are deep.
template <class T>
class Rare {
public:
    Rare() = default;
    Rare(const Rare& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    Rare& operator=(const Rare& other)
    {
        if (this != &other)
            p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        return *this;
    }
    Rare(Rare&&) noexcept = default;
    Rare& operator=(Rare&&) noexcept = default;

    // The part, or an empty one when there is none.
    const T& get() const
    {
        static const T none;
        return p_ ? *p_ : none;
    }
    T& edit()
    {
        if (!p_)
            p_ = std::make_unique<T>();
        return *p_;
    }

private:
    std::unique_ptr<T> p_;
};

// What a name rarely has: its display form, prefixes and suffixes, married
// name, alias, note and citations.
struct TPersonalNameMore {
    QString Display, Npfx, Nsfx, Nick, Spfx, Marnm, Alia;
    QString Birn; // "_BIRN": the surname at birth
    std::vector<TNoteStr> Notes; // every NOTE of the name, in file order
    // Every citation of the name, in file order: a name is often cited by
    // each record that gives it.
    std::vector<TSourceCitation> Citations;
};

struct TPersonalName {
    QString Name, Type, Surn, Givn, Middle;
    // The NAME line and the lines of its parts read into the fields above,
    // as the file wrote them (held-line form): an export of the name no one
    // changed writes them back.
    QString Lines;
    bool Alias = false; // from an "ALIA" line, not a "NAME" one
    bool FreeType = false; // its TYPE is words of the writer's own, kept as the file's line
    const TPersonalNameMore& more() const { return more_.get(); }
    TPersonalNameMore& editMore() { return more_.edit(); }

private:
    Rare<TPersonalNameMore> more_;
};

struct TChildFamilyLink {
    int FamIndex = -1;
    // Adopted whatever PEDI says: "_FREL"/"_MREL Adopted", or an adoption
    // event naming this family.
    bool Adopted = false;
    QString Pedi;
    QString Rel; // the first "_FREL"/"_MREL" word other than natural
    int NoteIndex = -1;
    QString NoteText;
    // The tie lines below the FAMC line (PEDI, "_FREL", "_MREL"), each with
    // all below it as a kept line, when it has any: the family's own line
    // for the child may say otherwise, and then both stay the file's own.
    QStringList TieLines;
    int FamcCount = 0;     // the FAMC line's count among the record's FAMC lines
    bool TiesKept = false; // kept already: they differ among themselves
};

// The lines an event rarely has: place form, age, restriction, address and contacts,
// the spouses' ages, the adoption. Kept apart so that the common
// event (a type, a date, a place) stays small while a large file is parsed.
struct TEventMore {
    QString Age, Resn;
    // The cause of death as another program's "_DCAUSE" line alone gave it.
    QString Dcause;
    QString Addr, Adr1, Adr2, Adr3, City, Stae, Post, Ctry;
    // A residence's address lines (ADDR, the parts below it or beside it)
    // and its PLAC line, in the file's order and form (GEDCOM_LINES.LINES).
    QString AddrHeld;
    bool HasAddr = false; // an address line, not only a place, was given
    std::array<QString, 3> Phon;
    std::array<QString, 3> PhonType; // "_TYPE"/"TYPE" of each PHON line
    std::array<QString, 3> Email;
    std::array<QString, 3> Www;
    // A residence's phone, e-mail and web lines the import read (a phone's
    // kind below it), in the file's order and form (GEDCOM_LINES.LINES).
    QString ContactsHeld;
    QString Fax, HusbAge, WifeAge, Adop;
    // A certainty written straight below the event rather than below one of
    // its citations: it goes to the citations that give none.
    QString Quay;
    // A NOTE below the event's PLAC: it joins the event's notes, so the
    // event's own notes are not kept apart as the file wrote them.
    bool PlacNotes = false;
};

struct TEvent {
    int line = 0;
    bool HasUid = false; // a "_UID" line: an event record of this program's own files
    // A second "_UID" line: our own files' event and the fact that says the
    // same, written as one line.
    bool TwinUid = false;
    int FamIndex = -1;
    int DateLine = 0; // the line of its DATE
    // The agency too: an occupation names its employer as often as not.
    QString Tag, Value, Type, Date, Plac, Lati, Long, Caus, Agnc;
    std::vector<TNoteStr> Notes;
    std::vector<TMultimediaLink> Media;
    std::vector<TSourceCitation> Citations;

    // The rare lines; empty ones when the event has none.
    const TEventMore& more() const { return more_.get(); }
    TEventMore& editMore() { return more_.edit(); }

private:
    Rare<TEventMore> more_;
};

struct RecordBase {
    QString Xref;
    int line = 0;        // line of its level-0 row
    bool defined = false; // the file has the record itself, not only pointers to it
    qint64 DbId = 0;
    QString Chan; // the record's own change time, "yyyy-MM-dd HH:mm:ss", or empty
};

struct TIndi : RecordBase {
    QString Resn, Sex, Rfn, Afn, Rin, Refn;
    // Made by the import for a child the file names but never defines.
    bool Placeholder = false;
    std::vector<TNoteStr> Notes;
    std::vector<TSourceCitation> Citations;
    // Citations below lines that keep nothing else of their own ("1 SEX"
    // and the like): they become the person's own, once per source and page.
    std::vector<TSourceCitation> LooseCitations;
    std::vector<TMultimediaLink> Media;
    std::vector<TPersonalName> Names;
    std::vector<TEvent> Events;
    std::vector<TChildFamilyLink> ChildLinks;

    // Written: only what the families still ask of the person stays (its
    // key and its links as a child); the rest is freed.
    void keepOnlyWhatFamiliesAsk()
    {
        TIndi kept;
        kept.Xref = std::move(Xref);
        kept.line = line;
        kept.defined = defined;
        kept.DbId = DbId;
        kept.ChildLinks = std::move(ChildLinks);
        *this = std::move(kept);
    }
};

struct TFAM : RecordBase {
    QString Resn, Nchi, Rin, Refn;
    int HusbIndex = -1;
    int WifeIndex = -1;
    std::vector<TNoteStr> Notes;
    std::vector<TMultimediaLink> Media;
    std::vector<TSourceCitation> Citations;
    std::vector<int> Children;
    // Beside each child: how it is tied to this family as the family's own
    // "CHIL" line says it ("_FREL"/"_MREL", "PEDI"), or empty.
    std::vector<QString> ChildRel;
    // The tie lines below a CHIL line, for the children whose line has any
    // (as TChildFamilyLink's): `Child` the child's position in Children,
    // `ChilCount` the CHIL line's count among the record's CHIL lines.
    struct ChildTieLines {
        size_t Child = 0;
        int ChilCount = 0;
        bool Kept = false;
        QStringList Lines;
    };
    std::vector<ChildTieLines> ChildTies;
    std::vector<TEvent> Events;
};

struct TSour : RecordBase {
    QString Auth, Titl, Abbr, Publ, Text, Rin, Refn, Link, Agnc;
    QString Caln, Medi; // the call number at the repository, and its media type (REPO/CALN/MEDI or REFN/TYPE)
    int RepoIndex = -1;
    std::vector<TNoteStr> Notes;
};

struct TRepo : RecordBase {
    QString Name, Addr, Adr1, Adr2, City, Stae, Post, Ctry, Rin, Refn;
    std::array<QString, 3> Phon;
    std::vector<TNoteStr> Notes;
};

struct TNote : RecordBase {
    QString Text;
    // Markup alone, no words: the record is kept as the file wrote it, and
    // so are the pointers to it.
    bool Bare = false;
};

struct TObje : RecordBase {
    int FileLine = 0; // the line of its FILE
    QString Form, Titl, File, Blob, Rin, Refn, Type;
    QString Transcript; // "_TEXT": what the document says, kept with its notes
    std::vector<TSourceCitation> Citations;
    std::vector<TNoteStr> Notes;
    int Held = -1; // the record's lines as the file wrote them, as a link's
};

// A place of the writer's place tree, which this program's own files list in
// their header, each after its parent: the text events name it by, its own
// names, type and coordinates.
struct THeaderPlace {
    QString Name, Short, Long, Type, Lati, Long_;
    int Parent = -1; // an earlier entry; -1: under the root place
};

struct THeader {
    QString Sour, SourVers, SourName, Corp, Dest, Date, Subm, File, Copr, Lang, Note;
    QString GedcVers, GedcForm, Char, PlacForm;
    std::vector<THeaderPlace> Places;
};

// The file's first SUBM record, the one the project keeps (a later one is
// kept whole as the file wrote it). What has no column stays unread.
struct TSubmitter : RecordBase {
    QString Name, Addr, Lang, Email, Fax, Www;
    std::array<QString, 3> Phon;
    QString City, Stae, Post, Ctry;
};

// A record list with its cross-reference index (upper case).
template <class T>
struct RecordList {
    std::vector<T> items;
    // Positions by cross-reference; -1: a record the file defines that was
    // not met yet.
    TextTable<int> index;

    int find(const QString& xref)
    {
        const auto e = index.find(xref.toUpper());
        return e.value ? *e.value : -1;
    }
    // The file defines the record of that cross-reference (upper case).
    void define(QStringView xref) { index.insert(xref, -1); }
    bool defines(QStringView xref) { return index.find(xref).value != nullptr; }
    // The record of that cross-reference (upper case), created empty on
    // first mention.
    int getOrCreate(QStringView xref)
    {
        const auto e = index.insert(xref, -1);
        if (*e.value < 0) {
            *e.value = static_cast<int>(items.size());
            T item;
            item.Xref = *e.key;
            items.push_back(std::move(item));
        }
        return *e.value;
    }
    int size() const { return static_cast<int>(items.size()); }
};

// A line of a record that nothing of the model reads, with every line below
// it, kept as the file wrote it to be stored in GEDCOM_LINES (see
// database/schema/GedcomLines.h); its pointers are still the file's own.
// A note the file wrote in markup, or a holder's notes the project joins
// into one: the plain text the model holds and the file's own text. `kind`
// and `xref` name the record (INDI, FAM, SOUR, REPO, OBJE) whose notes the
// form is of, where the file wrote the same plain text plain or in another
// markup elsewhere; empty, it is the text's form wherever it stands.
struct MarkupText {
    QString plain;
    QString written;
    QString kind;
    QString xref;
    // Empty: the form of all that record's notes of the text; else of its
    // notes below these tags alone ("INDI/BIRT"), the record having
    // written the text in several forms.
    QString holder;
};

struct THeld {
    // 'I', 'F', 'S', 'R', 'O': the record list; 'U': the submitter the
    // project keeps; 'H': the header; 'D': a document's lines (Document);
    // 0: a whole record of another kind
    char Kind = 0;
    int Index = -1; // the record's position in its list
    QString Holder; // the path of the line it stands below
    int Ord = 0;
    QString Lines;
    // A pointer read before the NOTE record it names (NoteList's index):
    // kept only if that record holds markup alone.
    int IfBareNote = -1;
    // The lines of a document as the file wrote them (a media record whole,
    // or a link in place): kept, with the document, only when its file was
    // not found, for the export to write where the document would stand.
    bool Document = false;
    // An unread line inside such a document (its Held row): when the
    // document's lines are kept, they hold it already.
    int InDocument = -1;
    // A child's tie lines kept beside another tie: the CHILD.TYPE_ID they
    // go back with (ChildTieLines).
    int Tie = 0;
};

// One message about what was not imported, in file order.
struct ImportNote {
    ImportNote() = default;
    ImportNote(int line, QString text, QString tag = {}, int count = 0)
        : line(line), text(std::move(text)), tag(std::move(tag)), count(count)
    {
    }
    int line = 0;
    QString text;
    // A tag that was not imported, and how often: the run lists each tag
    // once with its total (the text is made then).
    QString tag;
    int count = 0;
    // The tag's lines were kept as the file wrote them, for the export to
    // write back: listed apart, as no loss.
    bool kept = false;
    // A media file that was not found: the run counts them.
    bool missingFile = false;
};

// The in-memory picture of one GEDCOM file between reading and writing.
struct GedcomModel {
    THeader Header;
    TSubmitter Submitter;
    RecordList<TRepo> RepoList;
    RecordList<TNote> NoteList;
    RecordList<TObje> ObjeList;
    RecordList<TSour> SourList;
    RecordList<TIndi> IndiList;
    RecordList<TFAM> FamList;
    // What no reader maps, in file order.
    std::vector<THeld> Held;
    // The NOTE records some line points to (cross-references in upper
    // case), with the records pointing to each (tag, cross-reference in
    // upper case) in file order: one nothing points to is kept whole, since
    // no holder takes its text.
    QHash<QString, std::vector<std::pair<QString, QString>>> NotePointers;
    // Notes written in markup, stored in GEDCOM_TEXTS.
    std::vector<MarkupText> MarkupTexts;
    // Lines read (after joining), and the number of the last line.
    int rowCount = 0;
    int lastLine = 0;
    // Read by the 7.0 grammar: every FAM record is a family of its own (a
    // couple married twice has two).
    bool gedcom7 = false;
    // The version the header declares ("5.5.1", "7.0"), empty when none.
    QString gedcomVersion;
};

} // namespace kl::gedcom
