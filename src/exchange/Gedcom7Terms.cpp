#include "exchange/Gedcom7Terms.h"

#include <QLatin1String>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

#include <iterator>

namespace kl::gedcom7 {

namespace {

struct Pair {
    const char* a;
    const char* b;
};

constexpr Pair kCalendars[] = {
    {"@#DGREGORIAN@", "GREGORIAN"}, {"@#DJULIAN@", "JULIAN"}, {"@#DHEBREW@", "HEBREW"}, {"@#DFRENCH R@", "FRENCH_R"}};

constexpr const char* kPedigree[] = {"ADOPTED", "BIRTH", "FOSTER", "SEALING", "OTHER", nullptr};
constexpr const char* kNameType[] = {"AKA", "BIRTH", "IMMIGRANT", "MAIDEN", "MARRIED", "PROFESSIONAL", "OTHER", nullptr};
constexpr const char* kMedium[] = {"AUDIO", "BOOK",      "CARD",      "ELECTRONIC", "FICHE", "FILM",  "MAGAZINE", "MANUSCRIPT",
                                   "MAP",   "NEWSPAPER", "PHOTO",     "TOMBSTONE",  "VIDEO", "OTHER", nullptr};
constexpr const char* kRestriction[] = {"CONFIDENTIAL", "LOCKED", "PRIVACY", nullptr};
constexpr const char* kRole[] = {"CHIL",   "CLERGY",     "FATH",   "FRIEND", "GODP", "HUSB", "MOTH", "MULTIPLE",
                                 "NGHBR",  "OFFICIATOR", "PARENT", "SPOU",   "WIFE", "WITN", "OTHER", nullptr};
constexpr const char* kAdoptedBy[] = {"HUSB", "WIFE", "BOTH", nullptr};

constexpr Enumeration kEnumerations[] = {
    {"PEDI", "FAMC", kPedigree}, {"TYPE", "NAME", kNameType}, {"MEDI", nullptr, kMedium}, {"RESN", nullptr, kRestriction},
    {"ROLE", nullptr, kRole},    {"ADOP", "FAMC", kAdoptedBy}};

// Format words of 5.5.1 files and the media types 7.0 names them by; the
// first word of a type is the one it reads back as.
constexpr Pair kMediaTypes[] = {
    {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},        {"gif", "image/gif"},
    {"bmp", "image/bmp"},   {"tif", "image/tiff"},  {"tiff", "image/tiff"},      {"webp", "image/webp"},
    {"svg", "image/svg+xml"}, {"pdf", "application/pdf"}, {"txt", "text/plain"}, {"htm", "text/html"},
    {"html", "text/html"},  {"rtf", "application/rtf"}, {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xls", "application/vnd.ms-excel"}, {"odt", "application/vnd.oasis.opendocument.text"},
    {"wav", "audio/wav"},   {"mp3", "audio/mpeg"},  {"ogg", "audio/ogg"},        {"avi", "video/x-msvideo"},
    {"mp4", "video/mp4"},   {"mpg", "video/mpeg"},  {"mov", "video/quicktime"},  {"zip", "application/zip"},
    {"emf", "image/emf"},   {"wmf", "image/wmf"},   {"ole", "application/octet-stream"}};

constexpr Pair kLanguages[] = {
    {"English", "en"},   {"Russian", "ru"},   {"Русский", "ru"},  {"Ukrainian", "uk"}, {"Українська", "uk"},
    {"German", "de"},    {"French", "fr"},    {"Spanish", "es"},  {"Italian", "it"},   {"Polish", "pl"},
    {"Belorusian", "be"}, {"Belarusian", "be"}, {"Czech", "cs"},  {"Dutch", "nl"},     {"Swedish", "sv"},
    {"Norwegian", "no"}, {"Danish", "da"},    {"Finnish", "fi"},  {"Hungarian", "hu"}, {"Portuguese", "pt"},
    {"Lithuanian", "lt"}, {"Latvian", "lv"},  {"Estonian", "et"}, {"Yiddish", "yi"},   {"Hebrew", "he"},
    {"Greek", "el"},     {"Latin", "la"},     {"Romanian", "ro"}, {"Serbian", "sr"},   {"Croatian", "hr"},
    {"Slovak", "sk"},    {"Slovene", "sl"},   {"Bulgarian", "bg"}, {"Turkish", "tr"},  {"Japanese", "ja"},
    {"Chinese", "zh"},   {"Korean", "ko"}};

constexpr Pair kExidTypes[] = {{"RIN", "https://gedcom.io/terms/v7/RIN"},
                               {"AFN", "https://gedcom.io/terms/v7/AFN"},
                               {"RFN", "https://gedcom.io/terms/v7/RFN"}};

bool same(const char* a, QStringView b, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return b.compare(QString::fromUtf8(a), cs) == 0;
}

template <size_t N>
QString look(const Pair (&table)[N], QStringView key, bool forward, Qt::CaseSensitivity cs)
{
    for (const Pair& p : table)
        if (same(forward ? p.a : p.b, key, cs))
            return QString::fromUtf8(forward ? p.b : p.a);
    return {};
}

} // namespace

QString calendarKeyword(QStringView escape)
{
    return look(kCalendars, escape.trimmed(), true, Qt::CaseInsensitive);
}

QString calendarEscape(QStringView keyword)
{
    return look(kCalendars, keyword, false, Qt::CaseSensitive);
}

const Enumeration* enumerationOf(QStringView tag, QStringView parent)
{
    for (const Enumeration& e : kEnumerations)
        if (same(e.tag, tag) && (!e.parent || same(e.parent, parent)))
            return &e;
    return nullptr;
}

bool isEnumerationValue(const Enumeration& e, QStringView value)
{
    for (const char* const* v = e.values; *v; ++v)
        if (same(*v, value))
            return true;
    return false;
}

QString mediaTypeOfForm(QStringView form)
{
    return look(kMediaTypes, form.trimmed(), true, Qt::CaseInsensitive);
}

QString formOfMediaType(QStringView mediaType)
{
    return look(kMediaTypes, mediaType.trimmed(), false, Qt::CaseInsensitive);
}

namespace {

// Media types other programs write that name a type of the table otherwise.
constexpr Pair kMediaTypeSpellings[] = {{"image/jpg", "image/jpeg"},     {"image/pjpeg", "image/jpeg"},
                                        {"image/tif", "image/tiff"},     {"image/x-png", "image/png"},
                                        {"image/x-ms-bmp", "image/bmp"}, {"image/x-bmp", "image/bmp"},
                                        {"audio/x-wav", "audio/wav"},    {"audio/mp3", "audio/mpeg"}};

// "type/subtype" of letters, digits and the marks a media type allows.
bool isMediaType(QStringView v)
{
    const qsizetype slash = v.indexOf(QLatin1Char('/'));
    if (slash <= 0 || slash + 1 >= v.size() || v.indexOf(QLatin1Char('/'), slash + 1) >= 0)
        return false;
    for (const QChar c : v)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringView(u"/!#$&-^_.+").contains(c))
            return false;
    return true;
}

} // namespace

QString mediaTypeForFile(QStringView form)
{
    const QString v = form.trimmed().toString();
    if (isMediaType(v)) {
        const QString lower = v.toLower();
        const QString spelt = look(kMediaTypeSpellings, lower, true, Qt::CaseSensitive);
        return spelt.isEmpty() ? lower : spelt;
    }
    const QString type = mediaTypeOfForm(v);
    if (!type.isEmpty())
        return type;
    QString word = v.toLower();
    word.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'); });
    return QStringLiteral("application/x-") + (word.isEmpty() ? QStringLiteral("unknown") : word);
}

QString formWordForFile(QStringView form)
{
    const QString v = form.trimmed().toString();
    if (!isMediaType(v))
        return v;
    const QString type = mediaTypeForFile(v);
    const QString word = formOfMediaType(type);
    if (!word.isEmpty())
        return word;
    if (type.startsWith(QLatin1String("application/x-")))
        return type.mid(14);
    return v;
}

bool isWebAddress(QStringView file)
{
    // A scheme of two letters or more, then "//": a drive letter ("C:") is
    // no scheme, and a name with a colon in it no address.
    static const QRegularExpression kAddress(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return kAddress.match(file.trimmed().toString()).hasMatch();
}

QString languageTag(QStringView name)
{
    return look(kLanguages, name.trimmed(), true, Qt::CaseInsensitive);
}

QString languageName(QStringView tag)
{
    return look(kLanguages, tag.trimmed(), false, Qt::CaseInsensitive);
}

QString exidTypeOf(QStringView tag)
{
    return look(kExidTypes, tag, true, Qt::CaseSensitive);
}

QString tagOfExidType(QStringView type)
{
    return look(kExidTypes, type.trimmed(), false, Qt::CaseSensitive);
}

namespace {

// The project owns no web domain to name its extension tags under, and a
// domain it does not own (or an example one) may later mean something else.
// A UUID needs no registrar: this one was drawn at random once for the
// project, and each extension tag's URI is the name-based (version 5) UUID
// of the tag in it, "urn:uuid:..." (RFC 9562, RFC 4122's URN namespace).
// The same tag gets the same URI in every export and every version, and no
// other party's URI can equal it.
const QUuid kTermsNamespace(QStringLiteral("{852e4d20-a676-459c-a05a-5b5c0feeeec1}"));

QString termUri(QStringView kind, QStringView tag)
{
    const QString name = kind.toString() + QLatin1Char('/') + tag.toString();
    return QStringLiteral("urn:uuid:") + QUuid::createUuidV5(kTermsNamespace, name).toString(QUuid::WithoutBraces);
}

// Where exports of earlier versions put the URIs of their extension tags;
// files they wrote are still read as the project's own.
constexpr QLatin1String kEarlierTerms("https://kinloom.example/gedcom/");
constexpr QLatin1String kEarlierMovedTerms("https://kinloom.example/gedcom/tag/");

} // namespace

QString extensionUri(QStringView tag)
{
    return termUri(u"extension", tag);
}

namespace {

constexpr const char* kTags7[] = {
    "ABBR", "ADDR", "ADOP", "ADR1", "ADR2", "ADR3", "AGE",  "AGNC", "ALIA", "ANCI", "ANUL", "ASSO", "AUTH", "BAPL",
    "BAPM", "BARM", "BASM", "BIRT", "BLES", "BURI", "CALN", "CAST", "CAUS", "CENS", "CHAN", "CHIL", "CHR",  "CHRA",
    "CITY", "CONF", "CONL", "CONT", "COPR", "CORP", "CREA", "CREM", "CROP", "CTRY", "DATA", "DATE", "DEAT", "DESI",
    "DEST", "DIV",  "DIVF", "DSCR", "EDUC", "EMAIL", "EMIG", "ENDL", "ENGA", "EVEN", "EXID", "FACT", "FAM", "FAMC",
    "FAMS", "FAX",  "FCOM", "FILE", "FORM", "GEDC", "GIVN", "GRAD", "HEAD", "HEIGHT", "HUSB", "IDNO", "IMMI", "INDI",
    "INIL", "LANG", "LATI", "LEFT", "LONG", "MAP",  "MARB", "MARC", "MARL", "MARR", "MARS", "MEDI", "MIME", "NAME",
    "NATI", "NATU", "NCHI", "NICK", "NMR",  "NO",   "NOTE", "NPFX", "NSFX", "OBJE", "OCCU", "ORDN", "PAGE", "PEDI",
    "PHON", "PHRASE", "PLAC", "POST", "PROB", "PROP", "PUBL", "QUAY", "REFN", "RELI", "REPO", "RESI", "RESN", "RETI",
    "ROLE", "SCHMA", "SDATE", "SEX", "SLGC", "SLGS", "SNOTE", "SOUR", "SPFX", "SSN",  "STAE", "STAT", "SUBM", "SURN",
    "TAG",  "TEMP", "TEXT", "TIME", "TITL", "TOP",  "TRAN", "TRLR", "TYPE", "UID",  "VERS", "WIDTH", "WIFE", "WILL",
    "WWW"};

// The 5.5.1 tags 7.0 does not have.
constexpr const char* kOnly551[] = {"AFN", "BLOB", "CHAR", "CONC", "FONE", "ORDI", "RFN", "RIN", "ROMN", "SUBN"};

// The 7.0 tags 5.5.1 does not have.
constexpr const char* kOnly7[] = {"CREA", "CROP",   "EXID",  "HEIGHT", "INIL", "LEFT", "MIME",  "NO",   "PHRASE",
                                  "SCHMA", "SDATE", "SNOTE", "TAG",    "TOP",  "TRAN", "UID",   "WIDTH"};

constexpr const char* kYesOrNothing[] = {"ADOP", "ANUL", "BAPM", "BARM", "BASM", "BIRT", "BLES", "BURI", "CENS",
                                         "CHR",  "CHRA", "CONF", "CREM", "DEAT", "DIV",  "DIVF", "EMIG", "ENGA",
                                         "FCOM", "GRAD", "IMMI", "MARB", "MARC", "MARL", "MARR", "MARS", "NATU",
                                         "ORDN", "PROB", "RETI", "WILL"};

template <size_t N>
bool listed(const char* const (&list)[N], QStringView tag)
{
    return std::any_of(std::begin(list), std::end(list), [tag](const char* t) { return tag == QLatin1String(t); });
}

} // namespace

QString movedTagUri(QStringView tag)
{
    if (isGedcom7Tag(tag) || listed(kOnly551, tag))
        return QStringLiteral("https://gedcom.io/terms/v5.5.1/") + tag.toString();
    return termUri(u"tag", tag);
}

QString movedTagOf(QStringView extensionTag, QStringView uri)
{
    if (!extensionTag.startsWith(QLatin1Char('_')) || extensionTag.size() < 2)
        return {};
    const QStringView tag = extensionTag.mid(1);
    if (uri == termUri(u"tag", tag) || (uri.startsWith(kEarlierMovedTerms) && uri.mid(kEarlierMovedTerms.size()) == tag))
        return tag.toString();
    return {};
}

bool isOwnExtensionUri(QStringView extensionTag, QStringView uri)
{
    return uri == extensionUri(extensionTag) || (uri.startsWith(kEarlierTerms) && !uri.startsWith(kEarlierMovedTerms));
}

bool isGedcom7Tag(QStringView tag)
{
    return listed(kTags7, tag);
}

bool isGedcom7OnlyTag(QStringView tag)
{
    return listed(kOnly7, tag);
}

bool isYesOrNothingEvent(QStringView tag)
{
    return listed(kYesOrNothing, tag);
}

bool isOrdinanceTag(QStringView tag)
{
    for (const char* t : {"BAPL", "CONL", "ENDL", "INIL", "SLGC", "SLGS"})
        if (same(t, tag))
            return true;
    return false;
}

namespace {

// The statuses 7.0 knows, in their 5.5.1 spelling and theirs.
constexpr Pair kOrdinanceStatus[] = {
    {"BIC", "BIC"},           {"CANCELED", "CANCELED"},   {"CHILD", "CHILD"},     {"COMPLETED", "COMPLETED"},
    {"EXCLUDED", "EXCLUDED"}, {"DNS", "DNS"},             {"DNS/CAN", "DNS_CAN"}, {"INFANT", "INFANT"},
    {"PRE-1970", "PRE_1970"}, {"STILLBORN", "STILLBORN"}, {"SUBMITTED", "SUBMITTED"}, {"UNCLEARED", "UNCLEARED"}};

} // namespace

QString ordinanceStatus7(QStringView word551)
{
    return look(kOrdinanceStatus, word551, true, Qt::CaseSensitive);
}

QString ordinanceStatus551(QStringView value7)
{
    return look(kOrdinanceStatus, value7, false, Qt::CaseSensitive);
}

QString nameWithSurname(QStringView name, QStringView surname)
{
    const qsizetype open = name.indexOf(QLatin1Char('/'));
    const qsizetype close = open < 0 ? -1 : name.indexOf(QLatin1Char('/'), open + 1);
    if (close < 0)
        return QString(name.toString() + QStringLiteral(" /") + surname.toString() + QLatin1Char('/')).trimmed();
    return name.left(open + 1).toString() + surname.toString() + name.mid(close).toString();
}

} // namespace kl::gedcom7
