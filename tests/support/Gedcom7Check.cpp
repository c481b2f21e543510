/*
 * Checks the bytes of a GEDCOM file against the structure rules of version 7.0 and returns one
 * text per fault; the list is empty when nothing was found. The file is split into lines, and a
 * first pass over them collects the records, the declared extension tags and the version, so that
 * a pointer may name a record further down. A second pass gives each standard structure a kind,
 * worked out from its parent's kind and its tag. That kind then decides which substructures,
 * pointers and payloads are accepted. Most faults do not stop the check, so one mistake in a file
 * can give several texts.
 */
#include "support/Gedcom7Check.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <vector>

namespace kl::test {

namespace {

// One line as it was read. `number` counts from 1 and includes blank lines, `xref` keeps its @
// signs, and `value` is the raw payload with a doubled @ left doubled. CONT lines stay entries of
// their own and are not joined to the payload above them, so payload checks see only the first
// line of a text.
struct Line {
    int number = 0;
    int level = 0;
    QString xref, tag, value;
};

// Splits at spaces and drops empty parts, so a list may be glued together with extra blanks. The
// words are copied, which lets callers pass the `toLatin1()` of a temporary string.
QSet<QString> set(const char* words)
{
    QSet<QString> out;
    for (const QString& w : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

const QSet<QString> kIndiEvents = set("ADOP BAPM BARM BASM BIRT BLES BURI CENS CHR CHRA CONF CREM DEAT EMIG FCOM GRAD IMMI NATU ORDN PROB RETI WILL");
// FACT and EVEN stand here and not among the events because their payload is free text, while an
// event's payload may only be Y or empty.
const QSet<QString> kIndiAttributes = set("CAST DSCR EDUC IDNO NATI NCHI NMR OCCU PROP RELI RESI SSN TITL FACT EVEN");
const QSet<QString> kFamEvents = set("ANUL CENS DIV DIVF ENGA MARB MARC MARL MARR MARS");
const QSet<QString> kFamAttributes = set("NCHI RESI FACT EVEN");
// The church ordinances: of a person, and the sealing of a couple.
const QSet<QString> kIndiOrdinances = set("BAPL CONL ENDL INIL SLGC");

// The kind of structure a line opens, from its parent's kind and its tag.
QString kindOf(const QString& parent, const QString& tag, int level)
{
    // Level 0 is decided first, so a SOUR record becomes "record-SOUR" and does not reach the
    // citation rule below.
    if (level == 0)
        return tag == QLatin1String("HEAD") ? QStringLiteral("HEAD") : QStringLiteral("record-") + tag;
    // Tags that share a kind share one row in `allowed()`: BIRT and OCCU below a person both
    // become "EVENT". The parent is part of the test because the same tag means something else
    // elsewhere, as with EVEN below a citation, which becomes "CITATION.EVEN".
    if (parent == QLatin1String("record-INDI") && (kIndiEvents.contains(tag) || kIndiAttributes.contains(tag)))
        return QStringLiteral("EVENT");
    if (parent == QLatin1String("record-FAM") && (kFamEvents.contains(tag) || kFamAttributes.contains(tag)))
        return QStringLiteral("EVENT");
    if ((parent == QLatin1String("record-INDI") && kIndiOrdinances.contains(tag))
        || (parent == QLatin1String("record-FAM") && tag == QLatin1String("SLGS")))
        return QStringLiteral("ORD");
    if (tag == QLatin1String("DATE") && parent == QLatin1String("ORD.STAT"))
        return QStringLiteral("DATE-exact");
    // SOUR below HEAD names the producing program and keeps the kind "HEAD.SOUR"; below another
    // structure it cites a source record.
    if (tag == QLatin1String("SOUR") && parent != QLatin1String("HEAD"))
        return QStringLiteral("CITATION");
    if (tag == QLatin1String("DATE") && (parent == QLatin1String("CHAN") || parent == QLatin1String("HEAD")))
        return QStringLiteral("DATE-exact");
    // These tags have the same substructures wherever they stand, so their kind is the bare tag.
    // TRAN, TYPE and FORM are the exceptions and keep the parent in front: TYPE below a name is
    // "record-INDI.NAME.TYPE" with fixed values, while below an event it is "EVENT.TYPE" with free
    // text.
    static const QSet<QString> kSame = set("DATE SDATE PLAC MAP ADDR NOTE TRAN EXID REFN CHAN CREA PHRASE TYPE ROLE PEDI MEDI "
                                           "FORM AGE ASSO CALN TEXT");
    if (kSame.contains(tag))
        return tag == QLatin1String("TRAN") || tag == QLatin1String("TYPE") || tag == QLatin1String("FORM")
                       || tag == QLatin1String("DATA") || tag == QLatin1String("EVEN")
                   ? parent + QLatin1Char('.') + tag
                   : tag;
    // The default is a path that grows with depth: FILE below "record-OBJE" gives
    // "record-OBJE.FILE". The keys of `allowed()` and of the value lists must be spelled exactly
    // as this function builds them.
    return parent + QLatin1Char('.') + tag;
}

// The substructures each kind may have (CONT below a payload everywhere).
const QHash<QString, QSet<QString>>& allowed()
{
    // Built once, on the first call. A kind without a row gets an empty set from `value()`, so
    // nothing but CONT and extension tags may stand below it; SEX is one such kind.
    static const QHash<QString, QSet<QString>> table = [] {
        QHash<QString, QSet<QString>> t;
        // A QSet has no fixed order, which does no harm here since `set()` splits the joined words
        // again.
        const QString events = QStringList(kIndiEvents.begin(), kIndiEvents.end()).join(QLatin1Char(' '));
        const QString attributes = QStringList(kIndiAttributes.begin(), kIndiAttributes.end()).join(QLatin1Char(' '));
        const QString famEvents = QStringList(kFamEvents.begin(), kFamEvents.end()).join(QLatin1Char(' '));
        t[QStringLiteral("HEAD")] = set("GEDC SCHMA SOUR DEST DATE SUBM COPR LANG PLAC NOTE SNOTE");
        t[QStringLiteral("HEAD.GEDC")] = set("VERS");
        t[QStringLiteral("HEAD.SCHMA")] = set("TAG");
        t[QStringLiteral("HEAD.SOUR")] = set("VERS NAME CORP DATA");
        t[QStringLiteral("HEAD.SOUR.CORP")] = set("ADDR PHON EMAIL FAX WWW");
        t[QStringLiteral("DATE-exact")] = set("TIME");
        // The leading blank is needed: the text is appended straight after the last word of each
        // list.
        const char* common = " REFN UID EXID NOTE SNOTE CHAN CREA";
        t[QStringLiteral("record-INDI")] =
            set((QStringLiteral("RESN NAME SEX FAMC FAMS SUBM ASSO ALIA ANCI DESI SOUR OBJE NO BAPL CONL ENDL INIL SLGC ")
                 + events + QLatin1Char(' ')
                 + attributes + QLatin1String(common))
                    .toLatin1());
        // The family attributes are spelled out here, as the ordinances are for persons above. A
        // tag added to `kFamAttributes` or `kIndiOrdinances` must be added to these lists too, or
        // it gets its kind and is still reported as misplaced.
        t[QStringLiteral("record-FAM")] =
            set((QStringLiteral("RESN HUSB WIFE CHIL ASSO SUBM SOUR OBJE NO NCHI RESI FACT EVEN SLGS ") + famEvents
                 + QLatin1String(common))
                    .toLatin1());
        t[QStringLiteral("record-SOUR")] = set((QStringLiteral("DATA AUTH TITL ABBR PUBL TEXT REPO OBJE") + QLatin1String(common)).toLatin1());
        t[QStringLiteral("record-SOUR.DATA")] = set("EVEN AGNC NOTE SNOTE");
        t[QStringLiteral("record-SOUR.REPO")] = set("NOTE SNOTE CALN");
        t[QStringLiteral("CALN")] = set("MEDI");
        t[QStringLiteral("record-REPO")] = set((QStringLiteral("NAME ADDR PHON EMAIL FAX WWW") + QLatin1String(common)).toLatin1());
        t[QStringLiteral("record-OBJE")] = set((QStringLiteral("RESN FILE SOUR") + QLatin1String(common)).toLatin1());
        t[QStringLiteral("record-OBJE.FILE")] = set("FORM TITL TRAN");
        t[QStringLiteral("record-OBJE.FILE.FORM")] = set("MEDI");
        t[QStringLiteral("record-SUBM")] = set((QStringLiteral("NAME ADDR PHON EMAIL FAX WWW OBJE LANG") + QLatin1String(common)).toLatin1());
        t[QStringLiteral("record-SNOTE")] = set("MIME LANG TRAN SOUR REFN UID EXID CHAN CREA");
        t[QStringLiteral("record-INDI.NAME")] = set("NPFX GIVN NICK SPFX SURN NSFX TYPE TRAN NOTE SNOTE SOUR");
        t[QStringLiteral("record-INDI.NAME.TRAN")] = set("NPFX GIVN NICK SPFX SURN NSFX LANG");
        t[QStringLiteral("record-INDI.NAME.TYPE")] = set("PHRASE");
        t[QStringLiteral("EVENT")] = set("TYPE DATE PLAC ADDR PHON EMAIL FAX WWW AGNC RELI CAUS RESN SDATE ASSO NOTE SNOTE SOUR "
                                        "OBJE UID AGE HUSB WIFE FAMC");
        // An ordinance: its date, temple, place, status (with the date the
        // status was set, which must be exact), notes and citations; the
        // sealing to parents names their family.
        t[QStringLiteral("ORD")] = set("DATE TEMP PLAC STAT NOTE SNOTE SOUR FAMC");
        t[QStringLiteral("ORD.STAT")] = set("DATE");
        t[QStringLiteral("EVENT.HUSB")] = set("AGE");
        t[QStringLiteral("EVENT.WIFE")] = set("AGE");
        t[QStringLiteral("EVENT.FAMC")] = set("ADOP");
        t[QStringLiteral("EVENT.FAMC.ADOP")] = set("PHRASE");
        t[QStringLiteral("AGE")] = set("PHRASE");
        t[QStringLiteral("DATE")] = set("TIME PHRASE");
        t[QStringLiteral("SDATE")] = set("TIME PHRASE");
        t[QStringLiteral("PLAC")] = set("FORM LANG TRAN MAP EXID NOTE SNOTE");
        t[QStringLiteral("PLAC.TRAN")] = set("LANG");
        t[QStringLiteral("MAP")] = set("LATI LONG");
        t[QStringLiteral("ADDR")] = set("ADR1 ADR2 ADR3 CITY STAE POST CTRY");
        t[QStringLiteral("CITATION")] = set("PAGE DATA EVEN QUAY OBJE NOTE SNOTE");
        t[QStringLiteral("CITATION.DATA")] = set("DATE TEXT");
        t[QStringLiteral("CITATION.EVEN")] = set("PHRASE ROLE");
        t[QStringLiteral("ROLE")] = set("PHRASE");
        t[QStringLiteral("record-INDI.FAMC")] = set("PEDI STAT NOTE SNOTE");
        t[QStringLiteral("PEDI")] = set("PHRASE");
        t[QStringLiteral("MEDI")] = set("PHRASE");
        for (const char* k : {"record-FAM.CHIL", "record-FAM.HUSB", "record-FAM.WIFE", "record-INDI.ALIA"})
            t[QString::fromLatin1(k)] = set("PHRASE");
        t[QStringLiteral("NOTE")] = set("MIME LANG TRAN SOUR");
        t[QStringLiteral("NOTE.TRAN")] = set("MIME LANG");
        t[QStringLiteral("record-SNOTE.TRAN")] = set("MIME LANG");
        t[QStringLiteral("TEXT")] = set("MIME LANG");
        t[QStringLiteral("EXID")] = set("TYPE");
        t[QStringLiteral("REFN")] = set("TYPE");
        t[QStringLiteral("CHAN")] = set("DATE NOTE SNOTE");
        t[QStringLiteral("CREA")] = set("DATE");
        t[QStringLiteral("record-INDI.NO")] = set("DATE NOTE SNOTE SOUR");
        t[QStringLiteral("record-FAM.NO")] = set("DATE NOTE SNOTE SOUR");
        t[QStringLiteral("ASSO")] = set("PHRASE ROLE NOTE SNOTE SOUR");
        for (const char* k : {"record-INDI.OBJE", "record-FAM.OBJE", "EVENT.OBJE", "CITATION.OBJE", "record-SOUR.OBJE",
                              "record-SUBM.OBJE"})
            t[QString::fromLatin1(k)] = set("CROP TITL");
        return t;
    }();
    return table;
}

// Pointers: the kind of record each pointing tag names.
QString pointerKind(const QString& kind, const QString& tag)
{
    // SOUR is left out because only a citation's SOUR is a pointer; the caller recognises that
    // case by its kind.
    static const QHash<QString, QString> kByTag = {
        {QStringLiteral("FAMC"), QStringLiteral("FAM")},  {QStringLiteral("FAMS"), QStringLiteral("FAM")},   {QStringLiteral("HUSB"), QStringLiteral("INDI")}, {QStringLiteral("WIFE"), QStringLiteral("INDI")}, {QStringLiteral("CHIL"), QStringLiteral("INDI")}, {QStringLiteral("ALIA"), QStringLiteral("INDI")},
        {QStringLiteral("ASSO"), QStringLiteral("INDI")}, {QStringLiteral("SUBM"), QStringLiteral("SUBM")},  {QStringLiteral("SNOTE"), QStringLiteral("SNOTE")}, {QStringLiteral("REPO"), QStringLiteral("REPO")}, {QStringLiteral("OBJE"), QStringLiteral("OBJE")}};
    // `kind` is the parent's kind. Below a family event HUSB and WIFE only hold an AGE, while
    // directly below a family they point at persons.
    if ((tag == QLatin1String("HUSB") || tag == QLatin1String("WIFE")) && kind.startsWith(QLatin1String("EVENT")))
        return {};
    return kByTag.value(tag);
}

// Whether line `i` has a substructure `tag`.
bool hasChild(const std::vector<Line>& lines, size_t i, const QString& tag)
{
    // The walk ends at the first line that is not deeper than line `i`, which is where its
    // structure closes. Only lines exactly one level down count, so a DATE nested deeper does not
    // satisfy the test.
    for (size_t k = i + 1; k < lines.size() && lines[k].level > lines[i].level; ++k)
        if (lines[k].level == lines[i].level + 1 && lines[k].tag == tag)
            return true;
    return false;
}

// Tests the form of a date, not whether the day exists. An exact date needs day, month and year,
// as in "12 MAY 1881". Otherwise "1905", "MAY 1881", "BET 1900 AND 1905" and an empty value pass
// too, but "12 1905" does not, because a day needs a month.
bool dateValue(const QString& v, bool exact)
{
    // Months are accepted as three or four capitals because the other calendars have month names
    // of their own.
    static const QString kDate = QStringLiteral("(?:(?:GREGORIAN|JULIAN|FRENCH_R|HEBREW) )?(?:(?:\\d{1,2} )?[A-Z]{3,4} )?\\d+(?: BCE)?");
    static const QRegularExpression kValue(
        QStringLiteral("^(?:%1|(?:ABT|CAL|EST|BEF|AFT) %1|BET %1 AND %1|FROM %1(?: TO %1)?|TO %1)?$").arg(kDate));
    static const QRegularExpression kExact(QStringLiteral("^\\d{1,2} (JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC) \\d{3,4}$"));
    return exact ? kExact.match(v).hasMatch() : kValue.match(v).hasMatch();
}

} // namespace

// Each fault starts with its line number where it belongs to one line. Faults of the whole file,
// such as a missing version, carry none.
QStringList gedcom7Check(const QByteArray& file)
{
    QStringList faults;
    QByteArray bytes = file.startsWith("\xEF\xBB\xBF") ? file.mid(3) : file;
    // A decoding error is noted and the check goes on with the text as decoded.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        faults << QStringLiteral("not UTF-8");
    // The cross-reference is taken only when it stands before the tag. "0 @I17@ INDI" fills
    // `xref`, whereas "1 HUSB @I17@" leaves it empty and has the pointer as its value. Indented
    // lines, levels with leading zeros and lowercase tags do not match.
    static const QRegularExpression kLine(
        QStringLiteral("^(0|[1-9][0-9]*)(?: (@[A-Z0-9_]+@))? ([A-Z0-9_]+|_[A-Z0-9_]+)(?: (.*))?$"));
    std::vector<Line> lines;
    int number = 0;
    // CRLF comes first in the pattern so that it counts as one line end and the numbers agree with
    // an editor's.
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        ++number;
        if (raw.isEmpty())
            continue;
        const QRegularExpressionMatch m = kLine.match(raw);
        if (!m.hasMatch()) {
            faults << QStringLiteral("%1: not a line: %2").arg(number).arg(raw);
            continue;
        }
        lines.push_back({number, m.captured(1).toInt(), m.captured(2), m.captured(3), m.captured(4)});
    }
    // Stops here, since the passes below rely on a file that is framed as a whole; the faults
    // found so far are returned with this one.
    if (lines.empty() || lines.front().tag != QLatin1String("HEAD") || lines.back().tag != QLatin1String("TRLR"))
        return faults << QStringLiteral("HEAD first and TRLR last");

    QHash<QString, QString> records; // xref -> record tag
    QSet<QString> schema;
    bool version = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        // Done for the whole file before any pointer is looked at, because a family may name
        // persons whose records come later. @VOID@ is the reserved pointer to nothing, so no
        // record may bear it.
        if (l.level == 0 && !l.xref.isEmpty()) {
            if (records.contains(l.xref) || l.xref == QLatin1String("@VOID@"))
                faults << QStringLiteral("%1: cross-reference %2 twice or reserved").arg(l.number).arg(l.xref);
            records.insert(l.xref, l.tag);
        }
        // A schema entry holds the tag and then its URI, separated by a blank; only the tag is
        // kept.
        if (l.level == 2 && l.tag == QLatin1String("TAG"))
            schema.insert(l.value.section(QLatin1Char(' '), 0, 0));
        // The VERS must directly follow GEDC. This keeps the version of the producing program,
        // below HEAD.SOUR, from being taken for the version of the format.
        if (l.level == 2 && l.tag == QLatin1String("VERS") && i > 0 && lines[i - 1].tag == QLatin1String("GEDC"))
            version = l.value == QLatin1String("7.0");
    }
    if (!version)
        faults << QStringLiteral("no 2 VERS 7.0 below GEDC");

    static const QSet<QString> kEventsY = kIndiEvents + kFamEvents;
    // Keys are either a kind or a bare tag. A full kind is used where the tag alone would be
    // ambiguous: STAT has these values only below an ordinance, not below FAMC.
    static const QHash<QString, QSet<QString>> kEnums = {
        {QStringLiteral("SEX"), set("M F X U")},
        {QStringLiteral("PEDI"), set("ADOPTED BIRTH FOSTER SEALING OTHER")},
        {QStringLiteral("record-INDI.NAME.TYPE"), set("AKA BIRTH IMMIGRANT MAIDEN MARRIED PROFESSIONAL OTHER")},
        {QStringLiteral("MEDI"), set("AUDIO BOOK CARD ELECTRONIC FICHE FILM MAGAZINE MANUSCRIPT MAP NEWSPAPER PHOTO TOMBSTONE VIDEO OTHER")},
        {QStringLiteral("ROLE"), set("CHIL CLERGY FATH FRIEND GODP HUSB MOTH MULTIPLE NGHBR OFFICIATOR PARENT SPOU WIFE WITN OTHER")},
        {QStringLiteral("QUAY"), set("0 1 2 3")},
        {QStringLiteral("ORD.STAT"), set("BIC CANCELED CHILD COMPLETED EXCLUDED DNS DNS_CAN INFANT PRE_1970 STILLBORN SUBMITTED UNCLEARED")}};
    std::vector<QString> kinds; // by level, of the open structures
    int extensionLevel = -1;    // inside an extension structure below this level
    int previous = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const QString at = QString::number(l.number) + QStringLiteral(": ");
        // `previous` starts at -1, so the first line must have level 0. The test stands before the
        // extension skip and so holds inside extensions as well.
        if (l.level > previous + 1)
            faults << at + QStringLiteral("level steps by more than one");
        previous = l.level;
        // What lies inside an extension is not judged. The first line at the extension's own level
        // or above ends the skip.
        if (extensionLevel >= 0 && l.level > extensionLevel)
            continue;
        extensionLevel = -1;
        if (l.tag == QLatin1String("CONC"))
            faults << at + QStringLiteral("CONC");
        // A doubled @ is the escape for a text that begins with @, so it is no pointer. CONT lines
        // pass through this test too, as they are skipped only further down.
        const bool pointer = l.value.size() > 2 && l.value.startsWith(QLatin1Char('@')) && !l.value.startsWith(QLatin1String("@@"));
        if (l.value.startsWith(QLatin1Char('@')) && !l.value.startsWith(QLatin1String("@@"))
            && !QRegularExpression(QStringLiteral("^@[A-Z0-9_]+@$")).match(l.value).hasMatch())
            faults << at + QStringLiteral("a lone @ opens the payload");
        // Closes the structures at this level and deeper, which leaves the parent last. With INDI,
        // BIRT and DATE open, a following "1 SEX M" cuts the list to its first entry,
        // "record-INDI". If a level was skipped, the gap is filled with empty kinds, which allow
        // nothing below them.
        kinds.resize(static_cast<size_t>(l.level));
        const QString parent = l.level > 0 && !kinds.empty() ? kinds.back() : QString();
        if (l.tag == QLatin1String("CONT"))
            continue;
        if (l.tag.startsWith(QLatin1Char('_'))) {
            if (!schema.contains(l.tag))
                faults << at + QStringLiteral("extension tag %1 not in SCHMA").arg(l.tag);
            extensionLevel = l.level;
            continue;
        }
        const QString kind = kindOf(parent, l.tag, l.level);
        // Level 0 is exempt as it has no parent.
        if (l.level > 0 && !allowed().value(parent).contains(l.tag))
            faults << at + QStringLiteral("%1 may not stand below %2").arg(l.tag, parent);
        kinds.push_back(kind);
        // Pointers.
        const QString wants = l.level > 0 ? pointerKind(parent, l.tag) : QString();
        // The level test above matters because records such as SUBM and OBJE carry the same tags
        // as the pointers to them. @VOID@ is accepted for each target; an unknown reference yields
        // an empty tag and so fails the comparison.
        if (!wants.isEmpty() || (l.tag == QLatin1String("SOUR") && kind == QLatin1String("CITATION"))) {
            const QString target = kind == QLatin1String("CITATION") ? QStringLiteral("SOUR") : wants;
            if (!pointer)
                faults << at + QStringLiteral("%1 needs a pointer").arg(l.tag);
            else if (l.value != QLatin1String("@VOID@") && records.value(l.value) != target)
                faults << at + QStringLiteral("%1 points at no %2").arg(l.value, target);
        } else if (pointer) {
            // This catches "1 NOTE @N1@", for instance: a shared note is pointed at with SNOTE.
            faults << at + QStringLiteral("a pointer where 7.0 has none: %1").arg(l.tag);
        }
        // Payloads.
        if (kind == QLatin1String("ORD") && !l.value.isEmpty())
            faults << at + QStringLiteral("an ordinance has no payload: %1").arg(l.value);
        if (kind == QLatin1String("ORD") && l.tag == QLatin1String("SLGC") && !hasChild(lines, i, QStringLiteral("FAMC")))
            faults << at + QStringLiteral("SLGC without its family");
        if (kind == QLatin1String("ORD.STAT") && !hasChild(lines, i, QStringLiteral("DATE")))
            faults << at + QStringLiteral("STAT without its date");
        // The kind is tested along with the tag because ADOP also stands below an event's FAMC,
        // where it has another payload.
        if (kEventsY.contains(l.tag) && kind == QLatin1String("EVENT") && !l.value.isEmpty() && l.value != QLatin1String("Y"))
            faults << at + QStringLiteral("an event's payload is Y or nothing: %1").arg(l.value);
        // The kind wins over the tag. TYPE below an event finds neither key and stays free text,
        // while SEX is found by its tag.
        const QString enumKey = kEnums.contains(kind) ? kind : l.tag;
        if (kEnums.contains(enumKey) && (enumKey != QLatin1String("QUAY") || kind == QLatin1String("CITATION.QUAY"))
            && !kEnums.value(enumKey).contains(l.value))
            faults << at + QStringLiteral("%1 is no value of %2").arg(l.value, enumKey);
        // The list separator is a comma with one blank: "CONFIDENTIAL, LOCKED" passes and
        // "CONFIDENTIAL,LOCKED" does not. An empty RESN is a fault as well, since splitting it
        // gives one empty word.
        if (l.tag == QLatin1String("RESN"))
            for (const QString& w : l.value.split(QStringLiteral(", ")))
                if (!set("CONFIDENTIAL LOCKED PRIVACY").contains(w))
                    faults << at + QStringLiteral("RESN %1").arg(l.value);
        if ((l.tag == QLatin1String("DATE") || l.tag == QLatin1String("SDATE"))
            && !dateValue(l.value, kind == QLatin1String("DATE-exact")))
            faults << at + QStringLiteral("DATE %1").arg(l.value);
        if (l.tag == QLatin1String("TIME") && !QRegularExpression(QStringLiteral("^\\d{1,2}:\\d\\d(:\\d\\d(\\.\\d+)?)?Z?$")).match(l.value).hasMatch())
            faults << at + QStringLiteral("TIME %1").arg(l.value);
        // A media type such as "image/jpeg" is wanted, in lowercase; a bare "jpg" fails for lack
        // of the slash.
        if (kind == QLatin1String("record-OBJE.FILE.FORM")
            && !QRegularExpression(QStringLiteral("^[a-z0-9!#$&^_.+-]+/[a-z0-9!#$&^_.+-]+$")).match(l.value).hasMatch())
            faults << at + QStringLiteral("FORM %1 is no media type").arg(l.value);
        if (kind == QLatin1String("record-OBJE.FILE") && l.value.contains(QLatin1Char(' ')))
            faults << at + QStringLiteral("FILE %1 is no URI").arg(l.value);
        if (l.tag == QLatin1String("LANG") && !QRegularExpression(QStringLiteral("^[a-zA-Z]{2,8}(-[a-zA-Z0-9]{1,8})*$")).match(l.value).hasMatch())
            faults << at + QStringLiteral("LANG %1 is no language tag").arg(l.value);
        // These two are also missing from the HEAD row of `allowed()`, so each gives two faults.
        if (l.level == 1 && parent == QLatin1String("HEAD") && (l.tag == QLatin1String("CHAR") || l.tag == QLatin1String("FILE")))
            faults << at + l.tag;
    }
    return faults;
}

} // namespace kl::test
