// The individuals and families writers and what they share: places, event
// and fact types, media files.
#include "exchange/import/ImportWriter.h"

#include "exchange/export/GedcomValues.h"
#include "exchange/import/AttributeTags.h"
#include "exchange/import/MediaFiles.h"

#include "common/dates/DateArithmetic.h"
#include "common/places/PlaceData.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/ValueText.h"
#include "database/documents/DocumentFiles.h"
#include "database/documents/DocumentThumbnail.h"
#include "database/persons/DisplayNames.h"
#include "database/places/FindOrCreatePlace.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Format.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <span>

namespace kl::gedcom {

namespace {

// The couple events the family row follows.
constexpr int kMarriageType = 83;
constexpr int kCivilMarriageType = 84;
constexpr int kDivorceType = 85;
// The parents' roles of the birth and adoption types.
constexpr int kFatherAtBirth = 3;
constexpr int kMotherAtBirth = 2;
constexpr int kFatherAtAdoption = 140;
constexpr int kMotherAtAdoption = 141;

// CHILD.TYPE_ID of a PEDI, "_FREL" or "_MREL" word: 2 adopted, 3 foster,
// 4 sealing, 1 natural for every other word.
int childTypeOf(const QString& word)
{
    return exchange::ChildTypeOfPedigree(word);
}

// A description with the cause of the event after it, on a line of its own.
QString withCause(const QString& notes, const QString& cause)
{
    const QString c = cause.trimmed();
    if (c.isEmpty() || notes.contains(c))
        return notes;
    return notes.isEmpty() ? c : notes + QLatin1Char('\n') + c;
}

// "1 DEAT Y" and nothing else.
bool isDeathFlag(const TEvent& e)
{
    return e.Value == QLatin1String("Y") && e.Date.isEmpty() && e.Plac.isEmpty() && e.Notes.empty() && e.Citations.empty()
           && e.Media.empty();
}

// The pictures that get a document thumbnail.
bool isPictureExt(const QString& ext)
{
    return isThumbnailExt(ext.toUpper());
}

// Loads a picture turned upright by its EXIF orientation.
QImage loadUpright(const QString& file)
{
    return image::load(file, true).image;
}

QByteArray jpegBytes(const QImage& picture, int quality)
{
    return image::encodeJpeg(picture, quality);
}

// A file name from a downloaded address: letters, digits and "._-" only.
QString safeFileName(const QString& url)
{
    QString last = QUrl(url).path(QUrl::FullyEncoded).section(QLatin1Char('/'), -1);
    last = QUrl::fromPercentEncoding(last.toUtf8());
    QString out;
    for (const QChar c : last)
        out += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
                   ? c
                   : QLatin1Char('_');
    if (out.isEmpty() || out.count(QLatin1Char('.')) == out.size())
        out = QStringLiteral("download");
    return out;
}

} // namespace

// ---------------------------------------------------------------- places

QVariant ImportWriter::placeId(const QString& text, const QString& lati, const QString& lon)
{
    if (text.isEmpty())
        return {};
    // The text as the file writes it first: no copies for the common case.
    if (const auto it = placeByText_.constFind(text); it != placeByText_.constEnd())
        return it.value();
    const QString name = text.trimmed();
    if (name.isEmpty())
        return {};
    const QString key = name.toUpper();
    auto remember = [&](qint64 id) {
        placeByText_.insert(text, id);
        undo_.push_back([this, text] { placeByText_.remove(text); });
        return id;
    };
    if (const auto it = placeByName_.constFind(key); it != placeByName_.constEnd())
        return remember(it.value());
    qint64 id = 0;
    if (o_.geocode) {
        if (const std::optional<TPlaceDataObj> value = o_.geocode(name)) {
            if (const std::optional<int> found = findOrCreatePlace(c_, *value, name))
                id = *found;
        }
    }
    if (id == 0) {
        const std::optional<double> lat = gedcomCoordinate(lati);
        const std::optional<double> lng = gedcomCoordinate(lon);
        id = insert(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                                   "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (-1, 1, -1, ?, ?, ?, ?, ?, now())"),
                    {name, name, name, lat ? QVariant(*lat) : QVariant(), lng ? QVariant(*lng) : QVariant()});
        exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
    }
    placeByName_.insert(key, id);
    undo_.push_back([this, key] { placeByName_.remove(key); });
    return remember(id);
}

void ImportWriter::writeHeaderPlaces()
{
    const std::vector<THeaderPlace>& places = m_.Header.Places;
    std::vector<qint64> ids(places.size(), 0);
    for (size_t i = 0; i < places.size(); ++i) {
        const THeaderPlace& p = places[i];
        const QString key = p.Name.toUpper();
        // A place the project knows by that text already stays as it is.
        if (const auto it = placeByName_.constFind(key); it != placeByName_.constEnd()) {
            ids[i] = it.value();
            continue;
        }
        const qint64 parent = p.Parent >= 0 && ids[static_cast<size_t>(p.Parent)] > 0 ? ids[static_cast<size_t>(p.Parent)] : 1;
        PlaceTypeId type{1, -1};
        if (!p.Type.isEmpty())
            type = GetPlaceTypeID(c_, p.Type);
        const std::optional<double> lat = gedcomCoordinate(p.Lati);
        const std::optional<double> lng = gedcomCoordinate(p.Long_);
        ids[i] = insert(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                                       "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
                        {parent, type.typeId, type.imageId, p.Short.isEmpty() ? p.Name : p.Short, p.Long.isEmpty() ? p.Name : p.Long,
                         p.Name, lat ? QVariant(*lat) : QVariant(), lng ? QVariant(*lng) : QVariant()});
        exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {ids[i]});
        placeByName_.insert(key, ids[i]);
    }
}

// ---------------------------------------------------------------- event, fact types

int ImportWriter::eventTypeId(const QString& tag, const QString& typeText)
{
    // A tag other than EVEN always names the same type: found once.
    const bool byTag = tag != QLatin1String("EVEN");
    if (byTag)
        if (const auto it = typeByTag_.constFind(tag); it != typeByTag_.constEnd())
            return it.value();
    const int id = findEventType(tag, typeText);
    if (byTag) {
        typeByTag_.insert(tag, id);
        undo_.push_back([this, tag] { typeByTag_.remove(tag); });
    }
    return id;
}

// The standard event tags a project may lack a type for: each becomes a
// built-in type of its own, named in the project's language, in the category
// where the template keeps its kin, with the roles of its kind.
struct StandardEventType {
    const char* tag;
    const char* en;
    const char16_t* ru;
    int category; // EVEN_CAT_ID of the template: 3 family, 4 religious
    bool family;
};
constexpr StandardEventType kStandardEventTypes[] = {
    {"CHR", "Christening", u"Крестины", 4, false},
    {"BARM", "Bar mitzvah", u"Бар-мицва", 4, false},
    {"BASM", "Bat mitzvah", u"Бат-мицва", 4, false},
    {"BLES", "Blessing", u"Благословение", 4, false},
    {"CHRA", "Adult christening", u"Крещение взрослого", 4, false},
    {"ANUL", "Annulment", u"Аннулирование брака", 3, true},
    {"DIVF", "Divorce filed", u"Подача на развод", 3, true},
    {"MARB", "Marriage banns", u"Оглашение брака", 3, true},
    {"MARC", "Marriage contract", u"Брачный договор", 3, true},
    {"MARL", "Marriage licence", u"Разрешение на брак", 3, true},
    {"MARS", "Marriage settlement", u"Брачное соглашение", 3, true},
    // The ordinances of the Latter-day Saints.
    {"BAPL", "LDS baptism", u"Крещение СПД", 4, false},
    {"CONL", "LDS confirmation", u"Конфирмация СПД", 4, false},
    {"ENDL", "LDS endowment", u"Облечение СПД", 4, false},
    {"SLGC", "LDS sealing to parents", u"Запечатывание с родителями СПД", 4, false},
    {"SLGS", "LDS sealing to spouse", u"Запечатывание супругов СПД", 3, true},
};

int ImportWriter::findEventType(const QString& tag, const QString& typeText)
{
    const bool ru = o_.langCode.toUpper() == QLatin1String("RU");
    QString code = tag;
    QString name = tag; // a new type is named after its tag
    const StandardEventType* standard = nullptr;
    for (const StandardEventType& t : kStandardEventTypes)
        if (tag == QLatin1String(t.tag))
            standard = &t;
    if (standard)
        name = ru ? QString::fromUtf16(standard->ru) : QString::fromLatin1(standard->en);
    if (tag == QLatin1String("EVEN") && typeText.trimmed().isEmpty()) {
        code = tag;
        name = ru ? QStringLiteral("Событие") : QStringLiteral("Event");
    } else if (tag == QLatin1String("EVEN")) {
        struct Known {
            const char* type;
            int id;
            const char* code;
            const char* en;
            const char16_t* ru;
        };
        static const Known kKnown[] = {
            {"ILLNESS", 11, nullptr, nullptr, nullptr},
            {"COMMENT", 0, "Comment", "Comment", u"Комментарий"},
            {"MILITARY ENLISTMENT", 37, nullptr, nullptr, nullptr},
            {"MILITARY DISCHARGE", 54, nullptr, nullptr, nullptr},
            {"SETTLEMENT", 23, nullptr, nullptr, nullptr},
            {"AWARD", 39, nullptr, nullptr, nullptr},
            {"ACCOMPLISHMENT", 0, "Accomplishment", "Accomplishment", u"Достижение"},
            {"MOVE", 51, nullptr, nullptr, nullptr},
            {"NAMESAKE", 0, "NAMESAKE", "NameSake", u"Тезка"},
            {"MILITARY AWARD", 13, nullptr, nullptr, nullptr},
            {"LANGUAGE SPOKEN", 0, "Language spoken", "Language spoken", u"Язык общения"},
            {"MILITARY SERVICE", 68, nullptr, nullptr, nullptr},
            {"MARRIAGE", 83, nullptr, nullptr, nullptr},
            {"SEPARATION", 85, nullptr, nullptr, nullptr},
            {"DEATH OF SPOUSE", 0, "Death of Spouse", "Death of Spouse", u"Смерть супруга"},
            {"MISC", 0, "Misc", "Misc", u"Прочее"},
        };
        const QString upper = typeText.toUpper();
        if (upper == QStringLiteral("БРАК"))
            return 83;
        if (upper == QStringLiteral("СМЕРТЬ"))
            return 69;
        if (upper == QStringLiteral("ПОХОРОНЫ"))
            return 58;
        bool matched = false;
        for (const Known& k : kKnown) {
            if (upper != QLatin1String(k.type))
                continue;
            if (k.id > 0)
                return k.id;
            code = QString::fromLatin1(k.code);
            name = ru ? QString::fromUtf16(k.ru) : QString::fromLatin1(k.en);
            matched = true;
            break;
        }
        if (!matched) {
            code = typeText;
            name = typeText;
        }
        code.truncate(30);
    }
    if (const auto it = typeByCode_.constFind(code.toUpper()); it != typeByCode_.constEnd())
        return it.value();
    if (const auto it = typeByName_.constFind(name.toUpper()); it != typeByName_.constEnd())
        return it.value();
    if (standard)
        return standardEventType(*standard, code, name);
    const QString catName = ru ? QStringLiteral("При импорте") : QStringLiteral("When importing");
    if (evenCatId_ <= 0) {
        const QVariant cat =
            c_.scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE UCASE(EVEN_CAT_NAME) = UCASE(?) ORDER BY EVEN_CAT_ID"),
                      {{{}, catName}});
        if (!cat.isNull()) {
            evenCatId_ = cat.toInt();
        } else {
            evenCatId_ = static_cast<int>(
                insert(QStringLiteral("INSERT INTO EVEN_CAT (PARENT_ID, EVEN_CAT_NAME) VALUES (1, ?)"), {catName}));
            undo_.push_back([this] { evenCatId_ = 0; });
        }
    }
    const int id = static_cast<int>(insert(QStringLiteral("INSERT INTO EVEN_TYPE (GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, NOTES, "
                                                          "SYSTEM, IS_SHOW, ET_COUNT, MODIFY_DATE) VALUES (?, ?, ?, '', 0, 0, "
                                                          "1000, now())"),
                                           {code, evenCatId_, name}));
    const QString role = ru ? QStringLiteral("Участник") : QStringLiteral("Participant");
    const qint64 roleId = insert(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, MEM_COUNT, "
                                                "IS_SYSTEM, IS_MAIN, STATUS) VALUES (?, ?, ?, 1000, 1, 1, 1)"),
                                 {id, role, role});
    const QString codeKey = code.toUpper();
    const QString nameKey = name.toUpper();
    const qint64 roleKey = qint64(id) * 8 + 1;
    typeByCode_.insert(codeKey, id);
    typeByName_.insert(nameKey, id);
    roleByTypeStatus_.insert(roleKey, static_cast<int>(roleId));
    undo_.push_back([this, codeKey, nameKey, roleKey] {
        typeByCode_.remove(codeKey);
        typeByName_.remove(nameKey);
        roleByTypeStatus_.remove(roleKey);
    });
    return id;
}

int ImportWriter::standardEventType(const StandardEventType& t, const QString& code, const QString& name)
{
    const bool ru = o_.langCode.toUpper() == QLatin1String("RU");
    QVariant category = c_.scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE EVEN_CAT_ID = ?"), {{{}, t.category}});
    if (category.isNull())
        category = 1;
    const int id = static_cast<int>(insert(QStringLiteral("INSERT INTO EVEN_TYPE (GED_CODE, EVEN_CAT_ID, EVEN_TYPE_NAME, NOTES, "
                                                          "SYSTEM, IS_SHOW, ET_COUNT, MODIFY_DATE) VALUES (?, ?, ?, '', 1, 1, "
                                                          "1000, now())"),
                                           {code, category, name}));
    exec(QStringLiteral("INSERT INTO EVEN_TYPE_HIST (EVEN_TYPE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
    struct Role {
        const char* en;
        const char16_t* ru;
        int count, main, status;
    };
    static const Role kPersonRoles[] = {{"Participant", u"Участник", 1, 1, 1}, {"Witness", u"Свидетель", 1000, 0, 0}};
    static const Role kFamilyRoles[] = {
        {"Husband", u"Муж", 1, 1, 1}, {"Wife", u"Жена", 1, 0, 2}, {"Witness", u"Свидетель", 1000, 0, 0}};
    QList<qint64> keys;
    for (const Role& r : t.family ? std::span<const Role>(kFamilyRoles) : std::span<const Role>(kPersonRoles)) {
        const QString role = ru ? QString::fromUtf16(r.ru) : QString::fromLatin1(r.en);
        const qint64 roleId = insert(QStringLiteral("INSERT INTO EVEN_TYPE_MEM (EVEN_TYPE_ID, MEM_NAME_MEN, MEM_NAME_MISS, "
                                                    "MEM_COUNT, IS_SYSTEM, IS_MAIN, STATUS) VALUES (?, ?, ?, ?, 1, ?, ?)"),
                                     {id, role, role, r.count, r.main, r.status});
        if (r.status > 0) {
            const qint64 key = qint64(id) * 8 + r.status;
            roleByTypeStatus_.insert(key, static_cast<int>(roleId));
            keys << key;
        }
    }
    const QString codeKey = code.toUpper();
    const QString nameKey = name.toUpper();
    typeByCode_.insert(codeKey, id);
    typeByName_.insert(nameKey, id);
    undo_.push_back([this, codeKey, nameKey, keys] {
        typeByCode_.remove(codeKey);
        typeByName_.remove(nameKey);
        for (const qint64 key : keys)
            roleByTypeStatus_.remove(key);
    });
    return id;
}

std::optional<int> ImportWriter::roleOf(int typeId, int status)
{
    const auto it = roleByTypeStatus_.constFind(qint64(typeId) * 8 + status);
    if (it == roleByTypeStatus_.constEnd())
        return std::nullopt;
    return it.value();
}

ImportWriter::FactType ImportWriter::factType(const QString& code)
{
    if (const auto it = factByCode_.constFind(code.toUpper()); it != factByCode_.constEnd())
        return it.value();
    struct Made {
        const char* code;
        const char16_t* ru;
        const char* en;
        int size;
        bool stat;
    };
    static const Made kMade[] = {{"HEIGHT", u"Рост", "Height", 50, false},       {"CAST", u"Каста", "Caste", 90, false},
                                 {"HAIR", u"Цвет волос", "Color Hair", 50, true}, {"EYES", u"Цвет глаз", "Color eyes", 50, true},
                                 {"WEIGHT", u"Вес", "Weight", 50, false},        {"BLOODGRP", u"Группа крови", "Group Blood", 50, true},
                                 {"EDUC", u"Образование", "Education", 248, true},
                                 {"REFN", u"Справочный номер", "Reference number", 100, false}};
    for (const Made& m : kMade) {
        if (code != QLatin1String(m.code))
            continue;
        const QString lang = o_.langCode.toUpper();
        const QString name = lang == QLatin1String("RU")   ? QString::fromUtf16(m.ru)
                             : lang == QLatin1String("EN") ? QString::fromLatin1(m.en)
                                                           : QString();
        FactType f;
        f.id = static_cast<int>(insert(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, SHOW_IN_TBL, "
                                                      "COLUMN_TYPE, COLUMN_SIZE, ACTIVE, SHOW_IN_STAT, FACT_TYPE_CAT_ID, SORT_NO) "
                                                      "VALUES (?, ?, 0, 'TEXT', ?, 1, ?, 1, 30)"),
                                       {code, name, m.size, m.stat ? 1 : 0}));
        f.type = QStringLiteral("TEXT");
        f.size = m.size;
        const QString key = code.toUpper();
        factByCode_.insert(key, f);
        undo_.push_back([this, key] { factByCode_.remove(key); });
        return f;
    }
    return madeFactType(code);
}

ImportWriter::FactType ImportWriter::madeFactType(const QString& code)
{
    // Any other attribute is kept too, under a type named after it, so that
    // nothing the file says of a person is dropped.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return {};
    FactType f;
    f.type = QStringLiteral("TEXT");
    f.size = 255;
    f.id = static_cast<int>(insert(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, SHOW_IN_TBL, "
                                                  "COLUMN_TYPE, COLUMN_SIZE, ACTIVE, SHOW_IN_STAT, FACT_TYPE_CAT_ID, SORT_NO) "
                                                  "VALUES (?, ?, 0, 'TEXT', ?, 1, 0, 1, 30)"),
                                   {trimmed, attributeFactName(trimmed, o_.langCode), f.size}));
    const QString key = trimmed.toUpper();
    factByCode_.insert(key, f);
    undo_.push_back([this, key] { factByCode_.remove(key); });
    return f;
}

// ---------------------------------------------------------------- media

QString ImportWriter::resolveFile(const QString& reference, int line, bool* refused)
{
    if (refused)
        *refused = false;
    const QString ref = reference.trimmed();
    if (ref.isEmpty())
        return {};
    auto failed = [&](const QString& shown, const QString& why) {
        notes_.push_back({line, text::Format(GetUIString(sImportRecordFailed), {line, QStringLiteral("FILE"), shown, why})});
        return QString();
    };
    // A file that is not there: counted apart in the finish list.
    auto missing = [&](const QString& why) {
        failed(ref, why);
        notes_.back().missingFile = true;
        return QString();
    };
    auto notTaken = [&](LocRes why) {
        // The file names something the receiver did not choose to give: the
        // document keeps the reference, without a file.
        if (refused)
            *refused = true;
        return failed(ref, GetUIString(why));
    };
    const MediaLookup m = lookUpMedia({o_.gedcomPath, o_.mediaFolder, o_.outsideFolder}, ref);
    switch (m.status) {
    case MediaLookup::Empty: return {};
    case MediaLookup::Web: break;
    case MediaLookup::Missing: return missing(GetUIString(sWarnFileNotExist));
    case MediaLookup::NotFoundIn: {
        QStringList shown;
        for (const QString& f : m.lookedIn)
            shown << QDir::toNativeSeparators(f);
        return missing(text::Format(GetUIString(sImportFileNotFoundIn), {shown.join(QStringLiteral(", "))}));
    }
    case MediaLookup::Refused:
        return notTaken(m.why == MediaLookup::Hidden     ? sImportHiddenFile
                        : m.why == MediaLookup::NotMedia ? sImportNotMediaFile
                                                         : sImportOutsideFolder);
    case MediaLookup::Found:
        if (!m.outside)
            return m.path;
        // A file from outside the file's own folder is taken only when the
        // user saw it listed before the run, and the report names it again.
        if (o_.outsideApproved && !o_.outsideApproved->contains(m.path))
            return notTaken(sImportOutsideDeclined);
        notes_.push_back({line, text::Format(GetUIString(m.byName ? sImportFileFoundByName : sImportFileTakenFrom),
                                             {line, ref, QDir::toNativeSeparators(m.path)})});
        return m.path;
    }
    const QString lower = ref.toLower();
    const QString url = lower.startsWith(QLatin1String("www.")) ? QStringLiteral("https://") + ref : ref;
    if (!o_.download || o_.downloadFolder.isEmpty())
        return missing(GetUIString(sWarnFileNotExist));
    QDir().mkpath(o_.downloadFolder);
    QString target = QDir(o_.downloadFolder).filePath(documentSafeName(safeFileName(url)));
    const QFileInfo t(target);
    for (int k = 1; QFileInfo::exists(target); ++k)
        target = QDir(o_.downloadFolder).filePath(QStringLiteral("%1(%2).%3").arg(t.completeBaseName()).arg(k).arg(t.suffix()));
    const QString got = o_.download(url, target);
    if (got.isEmpty())
        return missing(GetUIString(sWarnFileNotExist));
    recordFiles_ << got;
    // What a site sends is taken only when it is a picture, sound, video or document too.
    if (mediaContentOf(got) == MediaContent::None)
        return notTaken(sImportNotMediaFile);
    return got;
}

ImportWriter::Copy ImportWriter::copyToDocuments(const QString& source)
{
    // A file several records name is copied once per run.
    if (const auto it = copyBySource_.constFind(source); it != copyBySource_.constEnd())
        return it.value();
    const QFileInfo src(source);
    if (copyCapReached_)
        return {};
    if (copiedBytes_ + src.size() > o_.maxCopyBytes) {
        copyCapReached_ = true;
        notes_.push_back({0, text::Format(GetUIString(sImportCopyCap), {FileSizeText(o_.maxCopyBytes)})});
        return {};
    }
    // The copy waits in the run's scratch folder under the name it gets in the
    // documents folder; the run moves it there when it commits.
    const QString scratch = o_.scratchFolder.isEmpty() ? o_.docPath : o_.scratchFolder;
    QDir().mkpath(scratch);
    auto taken = [&](const QString& name) {
        return QFileInfo::exists(QDir(o_.docPath).filePath(name)) || reservedNames_.contains(name.toLower());
    };
    // A file named as a database or its side file gets a name of the program's.
    const QFileInfo named(documentSafeName(src.fileName()));
    QString name = named.fileName();
    for (int n = 1; taken(name); ++n)
        name = named.completeBaseName() + QStringLiteral("(Copy %1)").arg(n)
               + (named.suffix().isEmpty() ? QString() : QLatin1Char('.') + named.suffix());
    Copy c;
    c.final = QDir(o_.docPath).filePath(name);
    try {
        // A new file of default rights: a copy never carries the source's
        // execute bits.
        c.local = copyDocumentFile(c_, source, scratch, name);
    } catch (const Error&) {
        return {};
    }
    copiedBytes_ += src.size();
    const QString key = name.toLower();
    reservedNames_.insert(key);
    copyBySource_.insert(source, c);
    localByFinal_.insert(c.final, c.local);
    const qint64 size = src.size();
    undo_.push_back([this, key, source, c, size] {
        reservedNames_.remove(key);
        copyBySource_.remove(source);
        localByFinal_.remove(c.final);
        copiedBytes_ -= size;
    });
    recordFiles_ << c.local;
    recordMoves_.push_back({c.local, c.final});
    return c;
}

qint64 ImportWriter::insertDoc(const Copy& copy, const QString& title, const QString& notes, const QString& reference,
                               const QString& missing, const QString& form, const QString& changed)
{
    QString name, ext;
    qint64 size = 0;
    QDateTime date = QDateTime::currentDateTime();
    if (!copy.local.isEmpty()) {
        const QFileInfo fi(copy.local);
        name = QFileInfo(copy.final).fileName();
        ext = fi.suffix().toLower();
        size = fi.size();
        date = fi.lastModified();
    } else {
        if (!reference.isEmpty()) {
            name = reference;
        } else {
            // The file is missing: the document keeps the name the file
            // gives it, so that it is listed and can be found again.
            name = QDir::fromNativeSeparators(missing.trimmed()).section(QLatin1Char('/'), -1);
            ext = QFileInfo(name).suffix().toLower();
            if (ext.isEmpty())
                ext = form.trimmed().toLower();
        }
    }
    const qint64 id = insert(QStringLiteral("INSERT INTO DOC (ALBUM_ID, FILE_NAME, FILE_DATE, FILE_SIZE, FILE_PATH, FILE_EXT, "
                                            "DOC_NAME, CREATE_DATE, NOTES, MODIFY_DATE) VALUES (1, ?, ?, ?, ?, ?, ?, now(), ?, ?)"),
                             {name, date.toString(Qt::ISODate), size, copy.final, ext, title, notes,
                              changed.isEmpty() ? QVariant() : QVariant(changed)});
    exec(QStringLiteral("INSERT INTO DOC_HIST (DOC_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
    return id;
}

void ImportWriter::setThumbnail(const QString& file, qint64 docId, int line)
{
    if (!isPictureExt(QFileInfo(file).suffix()))
        return;
    if (!SetDocumentThumbnail(c_, file, docId, o_.jpegQuality, ThumbnailRule::Import)) {
        // The document stays, without a picture.
        notes_.push_back({line, text::Format(GetUIString(sImportRecordFailed),
                                             {line, QStringLiteral("FILE"), QFileInfo(file).fileName(),
                                              GetUIString(sNoImage)})});
    }
}

void ImportWriter::setPortrait(const QString& file, qint64 persId, const QString& area, int line)
{
    QImage img = loadUpright(file);
    if (img.isNull())
        return;
    const QStringList w = area.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() >= 4) {
        double v[4];
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = w[i].toDouble(&ok);
            all = all && ok;
        }
        if (all) {
            const int left = static_cast<int>(std::nearbyint(img.width() * v[0]));
            const int top = static_cast<int>(std::nearbyint(img.height() * v[1]));
            const int right = static_cast<int>(std::nearbyint(img.width() * v[2]));
            const int bottom = static_cast<int>(std::nearbyint(img.height() * v[3]));
            if (right > left && bottom > top)
                img = img.copy(left, top, right - left, bottom - top);
        }
    }
    if (img.width() > 200 || img.height() > 300) {
        if (img.height() < img.width())
            img = img.scaled(200, img.height() * 200 / img.width(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        else
            img = img.scaled(img.width() * 300 / img.height(), 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QByteArray bytes = jpegBytes(img, o_.jpegQuality);
    if (!bytes.isEmpty()) {
        writePending(); // the person's row may still wait
        exec(QStringLiteral("UPDATE PERS SET IMAGE_FOTO = ? WHERE PERS_ID = ?"), {bytes, persId});
    }
    Q_UNUSED(line);
}

qint64 ImportWriter::mediaLink(const TMultimediaLink& link, bool reuse, bool defaultTitle, int line, QString* fileOut)
{
    if (link.ObjeIndex >= 0)
        return objeDocId(link.ObjeIndex);
    if (link.ObjeIndex == -2)
        return -1; // a pointer to a record the file does not define
    bool refused = false;
    const QString file = resolveFile(link.File, link.FileLine > 0 ? link.FileLine : line, &refused);
    if (reuse && !file.isEmpty()) {
        const QString key = QFileInfo(file).absoluteFilePath();
        if (const auto it = docBySource_.constFind(key); it != docBySource_.constEnd()) {
            if (fileOut)
                *fileOut = it.value().second;
            return it.value().first;
        }
    }
    const Copy copy = file.isEmpty() ? Copy() : copyToDocuments(file);
    QString title = link.Titl;
    if (defaultTitle && title.isEmpty())
        // The title is the project's data: in the project's language.
        title = QLatin1Char('<') + GetUIStringIn(LocRes::sNoTitle, o_.langCode) + QLatin1Char('>');
    const qint64 id = insertDoc(copy, title, resolveNote(link.NoteText, link.NoteIndex), refused ? link.File.trimmed() : QString(),
                                link.File, link.Form);
    if (!copy.local.isEmpty())
        setThumbnail(copy.local, id, line);
    if (reuse && !file.isEmpty()) {
        const QString key = QFileInfo(file).absoluteFilePath();
        docBySource_.insert(key, {id, copy.local});
        undo_.push_back([this, key] { docBySource_.remove(key); });
    }
    if (fileOut)
        *fileOut = copy.local;
    return id;
}

// ---------------------------------------------------------------- individuals

void ImportWriter::writeIndividuals()
{
    // A person written keeps only what the families ask of it, rather than
    // all of it to the end of the run.
    if (!o_.takePersons) {
        std::vector<TIndi>& all = m_.IndiList.items;
        writeBatched(
            QStringLiteral("INDI"), m_.IndiList.size(), [&all](int i) -> RecordBase& { return all[static_cast<size_t>(i)]; },
            [this, &all](int i) { writeIndividual(all[static_cast<size_t>(i)]); },
            [&all](int i) { all[static_cast<size_t>(i)].keepOnlyWhatFamiliesAsk(); });
        return;
    }
    // One batch at a time as the parse gives them, batches cut where they
    // are cut above; the persons go back whole (the parse frees their parts
    // on its own thread, where they were made).
    std::vector<TIndi> batch;
    for (int start = 0;; start += kBatch) {
        batch.clear();
        o_.takePersons(start, kBatch, batch);
        if (batch.empty())
            return;
        writeBatched(
            QStringLiteral("INDI"), static_cast<int>(batch.size()),
            [&batch](int i) -> RecordBase& { return batch[static_cast<size_t>(i)]; },
            [this, &batch](int i) { writeIndividual(batch[static_cast<size_t>(i)]); });
        o_.returnPersons(start, batch);
    }
}

void ImportWriter::writeIndividual(TIndi& indi)
{
    QString notes = joinedNotes(indi.Notes);
    NameParts main;
    if (!indi.Names.empty()) {
        main = ConvertPersonalName(indi.Names.front(), producer_);
        // The main name lives in the person row, which has no note of the
        // name's own: the name's note is the person's.
        const TPersonalName& first = indi.Names.front();
        const QString nameNote = resolveNote(first.more().NoteText, first.more().NoteIndex).trimmed();
        if (first.Type.isEmpty() && !nameNote.isEmpty() && !notes.contains(nameNote))
            notes = notes.isEmpty() ? nameNote : notes + QLatin1Char('\n') + nameNote;
    }
    const QString sexText = indi.Sex.trimmed().toUpper();
    const QString sex = sexText == QLatin1String("M") || sexText == QLatin1String("F") ? sexText : QStringLiteral("N");
    const QVariant resn = RestrictionToResn(indi.Resn);
    const bool isPrivate = indi.Resn.trimmed().toUpper() == QLatin1String("PRIVACY");
    // Births and deaths first: the first record of each kind is the
    // person's birth or death, the others stay further events.
    LifeDates life;
    lifeEvents_.clear();
    for (const TEvent& e : indi.Events) {
        const QString tag = e.Tag.toUpper();
        const bool birth = tag == QLatin1String("BIRT");
        if (!birth && tag != QLatin1String("DEAT"))
            continue;
        TDateStruct parsed;
        const QVariant date = dateId(e.Date, &parsed, e.DateLine);
        const QVariant place = placeId(e.Plac, e.Lati, e.Long);
        lifeEvents_.insert(&e, {date, place});
        life.any = true;
        if (birth ? life.hasBirth : life.dead)
            continue;
        if (birth) {
            life.hasBirth = true;
            life.birthDate = date;
            life.birthPlace = place;
            life.birth = parsed;
        } else {
            life.dead = true;
            life.deathDate = date;
            life.deathPlace = place;
            life.death = parsed;
        }
    }
    const qint64 persId = newKey(Key::Pers);
    insertLater(QStringLiteral("INSERT INTO PERS (PERS_ID, DISPLAY_NAME, SURN, GIVN, MIDN, MAR_SURN, NPFX, NICK, SPFX, NSFX, SEX, "
                               "RESN, IS_PRIVATE, CREATE_DATE, MODIFY_DATE, NOTES, IS_LIFE, BIRTH_DATE_ID, BIRTH_PLACE_ID, "
                               "DEAD_DATE_ID, DEAD_PLACE_ID, LIFE_TIME, ALIA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, now(), "
                               "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {persId,
                displayName(sex, main, indi.Names.empty() ? QString() : indi.Names.front().more().Display),
                main.surname, main.given, main.middle, main.second, main.prefix, main.nick, main.surnamePrefix,
                main.suffix, sex, resn, isPrivate ? 1 : 0, changeDate(indi), notes, life.dead ? 0 : 1, life.birthDate,
                life.birthPlace, life.deathDate, life.deathPlace, lifeTime(life),
                // The main name's alias ("2 ALIA", "2 _RNAME").
                indi.Names.empty() || indi.Names.front().more().Alia.trimmed().isEmpty()
                    ? QVariant()
                    : QVariant(indi.Names.front().more().Alia.trimmed())});
    if (o_.afterRecordRow)
        o_.afterRecordRow(QStringLiteral("INDI"), indi.Xref);

    for (size_t i = 0; i < indi.Names.size(); ++i) {
        const TPersonalName& n = indi.Names[i];
        const TPersonalNameMore& more = n.more();
        // The main name lives in the person row; it gets a name row only
        // for its type. Its note and citations are the person's own (above
        // and below), never a reason for a second name.
        if (i == 0 && n.Type.isEmpty())
            continue;
        const NameParts p = i == 0 ? main : ConvertPersonalName(n, producer_);
        const qint64 nameId = insert(QStringLiteral("INSERT INTO PERS_NAME (PERS_ID, TYPE_ID, FULL_NAME, SURN, GIVN, MIDN, NPFX, "
                                                    "NSFX, NICK, SPFX, ALIA, NOTES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                     {persId, p.kind, n.Alias ? QVariant() : QVariant(p.display), p.surname, p.given, p.middle, p.prefix, p.suffix, p.nick,
                                      p.surnamePrefix, more.Alia, resolveNote(more.NoteText, more.NoteIndex)});
        if (i > 0)
            for (const TSourceCitation& cit : more.Citations)
                nameCitationRow(nameId, cit);
    }

    for (const TMultimediaLink& link : indi.Media) {
        // Our own files write documents as media records; a link in place
        // marked primary is the person's portrait alone.
        if (producer_ == QLatin1String("KINLOOM") && link.ObjeIndex == -1
            && link.Prim.trimmed().toUpper() == QLatin1String("Y")) {
            const QString file = resolveFile(link.File, link.FileLine > 0 ? link.FileLine : indi.line);
            if (!file.isEmpty() && isPictureExt(QFileInfo(file).suffix()))
                setPortrait(file, persId, link.Area, indi.line);
            continue;
        }
        QString file;
        const qint64 docId = mediaLink(link, true, true, indi.line, &file);
        if (docId <= 0)
            continue;
        exec(QStringLiteral("INSERT INTO PERS_DOC (PERS_ID, DOC_ID) VALUES (?, ?)"), {persId, docId});
        if (link.ObjeIndex < 0) {
            if (file.isEmpty() || !isPictureExt(QFileInfo(file).suffix()))
                continue;
            if (link.Prim.trimmed().toUpper() == QLatin1String("Y"))
                setPortrait(file, persId, link.Area, indi.line);
            else if (producer_ == QLatin1String("FAMILIO"))
                setPortrait(file, persId, QString(), indi.line);
        } else if (link.Prim.trimmed().toUpper() == QLatin1String("Y")) {
            db::Statement& s = st(QStringLiteral("SELECT FILE_PATH, FILE_EXT FROM DOC WHERE DOC_ID = ?"));
            s.bind(1, docId);
            if (s.step()) {
                const QString path = s.text(0);
                const QString ext = s.text(1);
                s.reset();
                // A copy of this run still waits in the scratch folder.
                const QString local = localByFinal_.value(path, path);
                if (isPictureExt(ext) && QFileInfo(local).isFile())
                    setPortrait(local, persId, link.Area, indi.line);
            }
            s.reset();
        }
    }

    writePersonCitations(indi, persId);

    const bool own = producer_ == QLatin1String("KINLOOM");
    for (const TEvent& e : indi.Events) {
        const QString tag = e.Tag.toUpper();
        if (own && tag == QLatin1String("DEAT") && !e.HasUid && isDeathFlag(e)) {
            // Our own files say "1 DEAT Y" of a person known to be dead
            // without a death event: the person row says so already.
        } else if (own && e.HasUid && e.Value.isEmpty() && typeByCode_.contains(tag)) {
            // Our own files write an event record with its "_UID" and no
            // value, a fact of the same tag with its value.
            writeEvent(indi, persId, sex, e);
        } else if (tag == QLatin1String("DSCR")) {
            // Our own plain description fact stands whole; another file's
            // text keeps what no known part takes as the description.
            Description d;
            if (own && !e.Value.startsWith(QLatin1Char('<')))
                d.description = e.Value;
            else
                d = ParseDescription(e.Value);
            const std::pair<const char*, QString> facts[] = {{"HEIGHT", d.height}, {"WEIGHT", d.weight},
                                                            {"HAIR", d.hair},     {"EYES", d.eyes},
                                                            {"BLOODGRP", d.bloodGroup}, {"DSCR", d.description}};
            for (const auto& [code, value] : facts)
                if (!value.isEmpty())
                    writeFact(QString::fromLatin1(code), value, persId, e);
        } else if (tag == QLatin1String("WWW") || tag == QLatin1String("EMAIL") || tag == QLatin1String("REFN")) {
            writeFact(tag, e.Value, persId, e);
        } else if (const QString code = attributeFactCode(tag); !code.isEmpty()) {
            writeFact(code, e.Value, persId, e);
        } else if (tag == QLatin1String("_BGRO")) {
            writeFact(QStringLiteral("BLOODGRP"), e.Value, persId, e);
        } else if (tag == QLatin1String("_EYES")) {
            writeFact(QStringLiteral("EYES"), e.Value, persId, e);
        } else if (tag == QLatin1String("_HAIR")) {
            writeFact(QStringLiteral("HAIR"), e.Value, persId, e);
        } else if (tag == QLatin1String("RESI")) {
            static const char* const kByPosition[] = {"PHON_M", "PHON_H", "PHON_W"};
            for (int i = 0; i < 3; ++i) {
                if (e.more().Phon[static_cast<size_t>(i)].isEmpty())
                    continue;
                const QString kind = e.more().PhonType[static_cast<size_t>(i)].trimmed().toUpper();
                QString code = QString::fromLatin1(kByPosition[i]);
                if (kind == QLatin1String("MOBILE"))
                    code = QStringLiteral("PHON_M");
                else if (kind == QLatin1String("HOME"))
                    code = QStringLiteral("PHON_H");
                else if (kind == QLatin1String("WORK"))
                    code = QStringLiteral("PHON_W");
                writeFact(code, e.more().Phon[static_cast<size_t>(i)], persId, e);
            }
            if (!e.more().Email[0].isEmpty())
                writeFact(QStringLiteral("EMAIL"), e.more().Email[0], persId, e);
            if (!e.more().Www[0].isEmpty())
                writeFact(QStringLiteral("WWW"), e.more().Www[0], persId, e);
            const bool address = !e.more().Addr.isEmpty() || !e.more().Adr1.isEmpty() || !e.more().Adr2.isEmpty() || !e.more().City.isEmpty()
                                 || !e.more().Stae.isEmpty() || !e.more().Post.isEmpty() || !e.more().Ctry.isEmpty();
            if (own) {
                // Our own residence facts name their place in ADDR.
                if (!e.Plac.isEmpty() || address)
                    writeResidenceFact(e, persId);
            } else if (!e.Plac.isEmpty() || address || !e.Date.isEmpty() || !e.Notes.empty()) {
                // A residence of another program: an event where the person
                // lived, its place built from the address parts.
                writeResidence(indi, persId, sex, e);
            }
        } else if (tag == QLatin1String("FACT")) {
            const auto it = factByName_.constFind(e.Type.trimmed().toUpper());
            const auto byCode = factByCode_.constFind(e.Type.trimmed().toUpper());
            if (it != factByName_.constEnd())
                writeFactRow(it.value(), {}, e.Value, persId, e, e.Value);
            else if (byCode != factByCode_.constEnd())
                writeFactRow(byCode.value(), {}, e.Value, persId, e, e.Value);
            else
                writeFact(e.Type.trimmed(), e.Value, persId, e);
        } else if (tag == QLatin1String("CAST") || tag == QLatin1String("EDUC") || tag == QLatin1String("IDNO")
                   || tag == QLatin1String("NATI") || tag == QLatin1String("NCHI") || tag == QLatin1String("NMR")
                   || tag == QLatin1String("PROP") || tag == QLatin1String("RELI") || tag == QLatin1String("SSN")
                   || tag == QLatin1String("TITL")) {
            writeFact(e.Tag, e.Value, persId, e);
        } else if (tag == QLatin1String("OCCU")) {
            // One occupation: the fact, with the line's notes, cause,
            // citations and media. Only an agency, which a fact has no field
            // for, makes an event beside it that holds it alone (our own
            // files write the two as one line with the keys of both).
            writeFact(e.Tag, e.Value, persId, e);
            if (!e.Agnc.isEmpty()) {
                TEvent agency = e;
                agency.Caus.clear(); // the fact's description has it
                writeEvent(indi, persId, sex, agency, nullptr, {}, true);
            }
        } else {
            writeEvent(indi, persId, sex, e);
        }
    }
    indi.DbId = persId;
}

void ImportWriter::nameCitationRow(qint64 nameId, const TSourceCitation& c)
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
         {nameId, sourId(c.SourIndex), textOrNull(c.Even), textOrNull(c.Role), c.Page, dateId(c.DataDate), citationText(c),
          textOrNull(QStringList({resolveNote(c.NoteText, c.NoteIndex), c.Extra}).filter(QRegularExpression(QStringLiteral("\\S")))
                         .join(QLatin1Char('\n'))),
          QuayText(c.Quay)});
}

void ImportWriter::writePersonCitations(const TIndi& indi, qint64 persId)
{
    // The main name has no citation table of its own: its citations, every
    // one, are the person's, as are the person's own lines.
    QSet<std::pair<int, QString>> cited;
    auto write = [&](const TSourceCitation& cit) {
        cited.insert({cit.SourIndex, cit.Page.trimmed()});
        citationRow(QStringLiteral("PERS_SOUR"), QStringLiteral("EVENT_TYPE_ID"), persId, cit, citationText(cit),
                    resolveNote(cit.NoteText, cit.NoteIndex));
    };
    if (!indi.Names.empty())
        for (const TSourceCitation& cit : indi.Names.front().more().Citations)
            write(cit);
    for (const TSourceCitation& cit : indi.Citations)
        write(cit);
    // The citations of lines that keep nothing else (its sex...) repeat the
    // person's sources as a rule: each source and page once.
    for (const TSourceCitation& cit : indi.LooseCitations)
        if (!cited.contains({cit.SourIndex, cit.Page.trimmed()}))
            write(cit);
}

void ImportWriter::writeResidence(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e)
{
    // The street (and what else the lines before the city say) is the
    // address text of the event; the city, state and country its place.
    QStringList street;
    const QStringList lines = e.more().Addr.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool parts = !e.more().City.isEmpty() || !e.more().Stae.isEmpty() || !e.more().Ctry.isEmpty();
    if (!e.more().Adr1.isEmpty() || !e.more().Adr2.isEmpty()) {
        for (const QString* p : {&e.more().Adr1, &e.more().Adr2})
            if (!p->trimmed().isEmpty())
                street << p->trimmed();
    } else if (!lines.isEmpty()) {
        // With the parts given, the further ADDR lines only repeat them.
        street << (parts ? lines.mid(0, 1) : lines);
    }
    QVariant place;
    if (!e.Plac.isEmpty())
        place = placeId(e.Plac, e.Lati, e.Long);
    else if (parts)
        place = addressPlaceId(e);
    writeEvent(indi, persId, sex, e, &place, street.join(QStringLiteral(", ")).simplified());
}

QVariant ImportWriter::addressPlaceId(const TEvent& e)
{
    // Found again by the parts as written.
    const QString key = QStringLiteral("\x1F") + e.more().Ctry + QLatin1Char('\x1F') + e.more().Stae + QLatin1Char('\x1F') + e.more().City;
    if (const auto it = placeByText_.constFind(key); it != placeByText_.constEnd())
        return it.value();
    // Country down to the city, as the place editor files a geocoded place.
    TPlaceDataObj value;
    value.Modified = true;
    QStringList names;
    const std::pair<const QString*, const char*> parts[] = {
        {&e.more().City, "locality"}, {&e.more().Stae, "administrative_area_level_1"}, {&e.more().Ctry, "country"}};
    for (const auto& [text, type] : parts) {
        const QString t = text->simplified();
        if (t.isEmpty())
            continue;
        value.AddComponent(t, t, QString::fromLatin1(type), QStringLiteral("political"));
        names << t;
    }
    if (names.isEmpty())
        return {};
    value.FullName = names.join(QStringLiteral(", "));
    const std::optional<int> id = findOrCreatePlace(c_, value, value.FullName);
    if (!id)
        return {};
    placeByText_.insert(key, *id);
    undo_.push_back([this, key] { placeByText_.remove(key); });
    return *id;
}

void ImportWriter::writeEvent(TIndi& indi, qint64 persId, const QString& sex, const TEvent& e, const QVariant* placeOverride,
                              const QString& address, bool bare)
{
    const QString tag = e.Tag.toUpper();
    const int type = eventTypeId(e.Tag, e.Type);
    QVariant date;
    QVariant place;
    if (const auto made = lifeEvents_.constFind(&e); made != lifeEvents_.constEnd()) {
        date = made->date;
        place = made->place;
    } else {
        date = dateId(e.Date, nullptr, e.DateLine);
        place = placeOverride ? *placeOverride : placeId(e.Plac, e.Lati, e.Long);
    }
    QString notes = !e.Value.isEmpty() && e.Value != QLatin1String("Y") ? e.Value : address;
    for (const TNoteStr& n : bare ? std::vector<TNoteStr>() : e.Notes) {
        const QString t = resolveNote(n.Text, n.NoteIndex);
        if (!t.isEmpty())
            notes += QLatin1Char(' ') + t;
    }
    // A cause the event's type has no field for describes the event.
    const auto causeField = fieldByTypeCode_.constFind(QStringLiteral("%1/CAUS").arg(type));
    if (causeField == fieldByTypeCode_.constEnd())
        notes = withCause(notes, e.Caus);
    const qint64 evenId = newKey(Key::PersEven);
    insertLater(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, DATE_ID, PLACE_ID, NOTES, RESN, "
                               "CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, now())"),
                {evenId, type, persId, date, place, notes.trimmed(), RestrictionToResn(e.more().Resn)});
    std::optional<int> role = sex == QLatin1String("F") ? roleOf(type, 2) : std::nullopt;
    if (!role)
        role = roleOf(type, 1);
    if (role)
        insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {evenId, *role, persId});
    if (tag == QLatin1String("BIRT") && !birthEvent_.contains(persId)) {
        birthEvent_.insert(persId, evenId);
        undo_.push_back([this, persId] { birthEvent_.remove(persId); });
    } else if (tag == QLatin1String("ADOP") && !adoptionEvent_.contains(persId)) {
        adoptionEvent_.insert(persId, evenId);
        undo_.push_back([this, persId] { adoptionEvent_.remove(persId); });
    }
    // The cause and the agency go into the fields of the event's type that
    // carry those codes (the cause of death, the employer of an occupation...).
    auto value = [&](const char* code, const QString& text) {
        if (text.isEmpty())
            return;
        const auto field = fieldByTypeCode_.constFind(QStringLiteral("%1/%2").arg(type).arg(QLatin1String(code)));
        if (field != fieldByTypeCode_.constEnd())
            insertLater(QStringLiteral("INSERT INTO PERS_EVEN_VALUE (PERS_EVEN_ID, EVEN_TYPE_FIELD_ID, VALUE_TEXT) VALUES (?, ?, ?)"),
                 {evenId, field.value(), text});
    };
    value("CAUS", e.Caus);
    value("AGNC", e.Agnc);
    if (bare)
        return;
    for (const TMultimediaLink& link : e.Media) {
        const qint64 docId = mediaLink(link, false, false, e.line, nullptr);
        if (docId > 0)
            exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {evenId, docId});
    }
    eventCitationRows(QStringLiteral("PERS_EVEN_SOUR"), evenId, e);
    Q_UNUSED(indi);
}

QVariant ImportWriter::lifeTime(const LifeDates& life)
{
    if (!life.dead || life.birthDate.isNull() || life.deathDate.isNull())
        return {};
    // Parts as 16-bit numbers: a month above 12 or a day above 31 (a missing
    // part too) counts as 0.
    auto part = [](int v, int max) {
        const auto u = static_cast<quint16>(v);
        return u > max ? quint16(0) : u;
    };
    quint16 kind = 0;
    const int span = CheckLifeSpan(static_cast<quint16>(life.birth.Y1), part(life.birth.M1, 12), part(life.birth.D1, 31),
                                   static_cast<quint16>(life.death.Y1), part(life.death.M1, 12), part(life.death.D1, 31), kind);
    QString text = QString::number(span);
    if (kind == 2)
        text = (span > 9 ? QStringLiteral("0.") : QStringLiteral("0.0")) + QString::number(span);
    else if (kind == 3)
        text = (span > 9 ? QStringLiteral("0.00") : QStringLiteral("0.000")) + QString::number(span);
    return text.toDouble();
}

void ImportWriter::writeFact(const QString& code, const QString& value, qint64 persId, const TEvent& e)
{
    const FactType type = factType(code);
    if (type.id < 0) {
        notes_.push_back({e.line, {}, code, 1});
        return;
    }
    writeFactRow(type, {}, value, persId, e, value);
}

void ImportWriter::writeFactRow(const FactType& type, const QString& columnOverride, const QVariant& rawValue, qint64 persId,
                                const TEvent& e, const QString& showValue)
{
    const QString value = rawValue.toString();
    QString column;
    QVariant stored;
    const QString t = type.type.toUpper();
    if (!columnOverride.isEmpty()) {
        column = columnOverride;
        stored = rawValue;
    } else if (t == QLatin1String("TEXT") || t == QLatin1String("LIST") || t == QLatin1String("URL")) {
        column = QStringLiteral("VALUE_TEXT");
        stored = value.size() >= 256 ? value.left(254) : value;
    } else if (t == QLatin1String("INTEGER")) {
        column = QStringLiteral("VALUE_NUMBER");
        bool ok = false;
        const qint64 v = value.trimmed().toLongLong(&ok);
        stored = value.trimmed().isEmpty() ? 0 : (ok ? v : 1);
    } else if (t == QLatin1String("NUMBER")) {
        column = QStringLiteral("VALUE_NUMBER");
        bool ok = false;
        const double v = value.trimmed().toDouble(&ok);
        stored = ok ? v : 0.0;
    } else if (t == QLatin1String("PLACE")) {
        column = QStringLiteral("VALUE_NUMBER");
        stored = placeId(value, {}, {});
    } else if (t == QLatin1String("DATE")) {
        column = QStringLiteral("VALUE_NUMBER");
        stored = dateId(value);
    } else if (t == QLatin1String("BOOL")) {
        column = QStringLiteral("VALUE_TEXT");
        stored = value.isEmpty() ? QVariant() : QVariant(value);
    } else {
        column = QStringLiteral("VALUE_MEMO");
        stored = value;
    }
    const QVariant date = dateId(e.Date, nullptr, e.DateLine);
    const QVariant place = columnOverride.isEmpty() ? placeId(e.Plac, e.Lati, e.Long) : QVariant();
    const qint64 factId = insert(QStringLiteral("INSERT INTO PERS_FACT (FACT_TYPE_ID, PERS_ID, %1, DATE_ID, PLACE_ID, NOTES, "
                                                "RESN) VALUES (?, ?, ?, ?, ?, ?, ?)")
                                     .arg(column),
                                 {type.id, persId, stored, date, place, withCause(joinedNotes(e.Notes), e.Caus),
                                  RestrictionToResn(e.more().Resn)});
    // A person column only by the pattern the program makes them with.
    static const QRegularExpression kColumn(QStringLiteral("^COL_[0-9]+$"));
    if (type.showInTable && kColumn.match(type.column).hasMatch() && persColumns_.contains(type.column.toUpper())) {
        QVariant shown = stored;
        if ((t == QLatin1String("TEXT") || t == QLatin1String("LIST") || t == QLatin1String("URL")) && type.size > 0
            && showValue.size() > type.size)
            shown = showValue.left(type.size - 1);
        writePending(); // the person's row may still wait
        exec(QStringLiteral("UPDATE PERS SET %1 = ? WHERE PERS_ID = ?").arg(type.column), {shown, persId});
    }
    for (const TMultimediaLink& link : e.Media) {
        const qint64 docId = mediaLink(link, false, false, e.line, nullptr);
        if (docId > 0)
            exec(QStringLiteral("INSERT INTO PERS_FACT_DOC (PERS_FACT_ID, DOC_ID) VALUES (?, ?)"), {factId, docId});
    }
    eventCitationRows(QStringLiteral("PERS_FACT_SOUR"), factId, e);
}

void ImportWriter::eventCitationRows(const QString& table, qint64 owner, const TEvent& e)
{
    const QString& quay = e.more().Quay;
    if (!quay.trimmed().isEmpty() && e.Citations.empty())
        notes_.push_back({e.line, text::Format(GetUIString(sImportQuayUncited), {e.line})});
    for (const TSourceCitation& cit : e.Citations) {
        if (cit.Quay.isEmpty() && !quay.isEmpty()) {
            TSourceCitation certain = cit;
            certain.Quay = quay;
            citationRow(table, QStringLiteral("EVEN_TYPE_ID"), owner, certain, citationText(cit),
                        resolveNote(cit.NoteText, cit.NoteIndex));
        } else {
            citationRow(table, QStringLiteral("EVEN_TYPE_ID"), owner, cit, citationText(cit), resolveNote(cit.NoteText, cit.NoteIndex));
        }
    }
}

void ImportWriter::writeResidenceFact(const TEvent& e, qint64 persId)
{
    const FactType type = factType(QStringLiteral("RESI"));
    if (type.id < 0) {
        notes_.push_back({e.line, {}, QStringLiteral("RESI"), 1});
        return;
    }
    QVariant place;
    if (!e.Plac.isEmpty()) {
        place = placeId(e.Plac, e.Lati, e.Long);
    } else {
        QStringList parts;
        for (const QString* p : {&e.more().Ctry, &e.more().Post, &e.more().Stae, &e.more().City, &e.more().Addr, &e.more().Adr1, &e.more().Adr2})
            if (!p->isEmpty())
                parts << *p;
        place = placeId(parts.join(QStringLiteral(", ")), {}, {});
    }
    writeFactRow(type, QStringLiteral("VALUE_NUMBER"), place, persId, e, place.toString());
}

// ---------------------------------------------------------------- families

void ImportWriter::writeFamilies()
{
    writeBatched(
        QStringLiteral("FAM"), m_.FamList.size(),
        [this](int i) -> RecordBase& { return m_.FamList.items[static_cast<size_t>(i)]; },
        [this](int i) { writeFamily(m_.FamList.items[static_cast<size_t>(i)], i); });
}

void ImportWriter::writeFamily(TFAM& fam, int famIndex)
{
    const QString notes = joinedNotes(fam.Notes);
    const qint64 husb = indiPersId(fam.HusbIndex);
    const qint64 wife = indiPersId(fam.WifeIndex);
    const QVariant husbV = husb > 0 ? QVariant(husb) : QVariant();
    const QVariant wifeV = wife > 0 ? QVariant(wife) : QVariant();
    qint64 famId = 0;
    const QString couple = QStringLiteral("%1/%2").arg(husb).arg(wife);
    if (husb > 0 && wife > 0)
        famId = familyOfCouple_.value(couple, 0);
    if (famId == 0) {
        famId = newKey(Key::Fam);
        const PendingRow row = insertLater(
            QStringLiteral("INSERT INTO FAM (FAM_ID, PERS1_ID, PERS2_ID, TYPE_ID, IS_RAZVOD, RESN, NOTES, CREATE_DATE, MODIFY_DATE, "
                           "DATE_START_ID, PLACE_START_ID, DATE_RAZ_ID, PLACE_RAZ_ID) VALUES (?, ?, ?, ?, ?, ?, ?, now(), ?, ?, "
                           "?, ?, ?)"),
            {famId, husbV, wifeV, 1, 0, RestrictionToResn(fam.Resn), notes, changeDate(fam), {}, {}, {}, {}});
        pendingFamilies_.insert(famId, row);
        if (husb > 0 && wife > 0) {
            familyOfCouple_.insert(couple, famId);
            undo_.push_back([this, couple] { familyOfCouple_.remove(couple); });
        }
    }
    insertLater(QStringLiteral("INSERT INTO FAM_HIST (FAM_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {famId});
    if (o_.afterRecordRow)
        o_.afterRecordRow(QStringLiteral("FAM"), fam.Xref);
    for (size_t c = 0; c < fam.Children.size(); ++c) {
        const int child = fam.Children[c];
        const qint64 childId = indiPersId(child);
        if (childId <= 0)
            continue;
        // The child's own link decides; where it says no more than natural,
        // the family's line for the child may.
        int type = 1;
        QString linkNote;
        for (const TChildFamilyLink& link : m_.IndiList.items[static_cast<size_t>(child)].ChildLinks) {
            if (link.FamIndex != famIndex)
                continue;
            type = link.Adopted ? 2 : childTypeOf(link.Pedi);
            if (type == 1)
                type = childTypeOf(link.Rel);
            linkNote = resolveNote(link.NoteText, link.NoteIndex);
        }
        if (type == 1 && c < fam.ChildRel.size())
            type = childTypeOf(fam.ChildRel[c]);
        insertLater(QStringLiteral("INSERT INTO CHILD (FAM_ID, PERS_ID, TYPE_ID, NOTES) VALUES (?, ?, ?, ?)"),
             {famId, childId, type, linkNote});
        // Natural children have their parents at their birth, adopted ones
        // theirs at their adoption.
        if (type != 1 && type != 2)
            continue;
        const qint64 event = (type == 1 ? birthEvent_ : adoptionEvent_).value(childId, 0);
        if (event <= 0)
            continue;
        const int fatherRole = type == 1 ? kFatherAtBirth : kFatherAtAdoption;
        const int motherRole = type == 1 ? kMotherAtBirth : kMotherAtAdoption;
        if (husb > 0)
            insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {event, fatherRole, husb});
        if (wife > 0)
            insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {event, motherRole, wife});
    }
    for (const TMultimediaLink& link : fam.Media) {
        const qint64 docId = mediaLink(link, false, true, fam.line, nullptr);
        if (docId > 0)
            exec(QStringLiteral("INSERT INTO FAM_DOC (FAM_ID, DOC_ID) VALUES (?, ?)"), {famId, docId});
    }
    for (const TSourceCitation& cit : fam.Citations)
        citationRow(QStringLiteral("FAM_SOUR"), QStringLiteral("EVEN_TYPE_ID"), famId, cit, citationText(cit),
                    resolveNote(cit.NoteText, cit.NoteIndex));
    // A family event is tied to its family by the couple's ids: a family
    // without partners, or with one partner that an earlier family of the
    // file has alone too, has no ids of its own, and keeps its first marriage
    // and divorce in its own row; its other events are listed.
    bool ownCouple = husb > 0 || wife > 0;
    if (ownCouple && !(husb > 0 && wife > 0)) {
        if (oneSidedCouples_.contains(couple)) {
            ownCouple = false;
        } else {
            oneSidedCouples_.insert(couple);
            undo_.push_back([this, couple] { oneSidedCouples_.remove(couple); });
        }
    }
    bool started = false, divorced = false;
    for (const TEvent& e : fam.Events) {
        const int type = eventTypeId(e.Tag, e.Type);
        const QVariant date = dateId(e.Date, nullptr, e.DateLine);
        const QVariant place = placeId(e.Plac, e.Lati, e.Long);
        // The family row shows its first marriage and divorce, as the family
        // editor keeps them; a civil marriage makes the family a civil one.
        // A row still waiting takes them in place (the columns of its insert:
        // 3 TYPE_ID, 4 IS_RAZVOD, 8 DATE_START_ID, 9 PLACE_START_ID,
        // 10 DATE_RAZ_ID, 11 PLACE_RAZ_ID).
        const auto waiting = pendingFamilies_.constFind(famId);
        const bool inRow = ((type == kMarriageType || type == kCivilMarriageType) && !started)
                           || (type == kDivorceType && !divorced);
        if (!ownCouple && (!inRow || !e.Notes.empty() || !e.Citations.empty() || !e.Media.empty()))
            notes_.push_back({e.line, {}, e.Tag, 1});
        if ((type == kMarriageType || type == kCivilMarriageType) && !started) {
            started = true;
            const int famType = type == kCivilMarriageType ? 2 : 1;
            if (waiting != pendingFamilies_.constEnd()) {
                pendingValue(*waiting, 3) = famType;
                pendingValue(*waiting, 8) = date;
                pendingValue(*waiting, 9) = place;
            } else {
                exec(QStringLiteral("UPDATE FAM SET DATE_START_ID = ?, PLACE_START_ID = ?, TYPE_ID = ? WHERE FAM_ID = ?"),
                     {date, place, famType, famId});
            }
        } else if (type == kDivorceType && !divorced) {
            divorced = true;
            if (waiting != pendingFamilies_.constEnd()) {
                pendingValue(*waiting, 4) = 1;
                pendingValue(*waiting, 10) = date;
                pendingValue(*waiting, 11) = place;
            } else {
                exec(QStringLiteral("UPDATE FAM SET IS_RAZVOD = 1, DATE_RAZ_ID = ?, PLACE_RAZ_ID = ? WHERE FAM_ID = ?"),
                     {date, place, famId});
            }
        }
        if (!ownCouple)
            continue;
        const qint64 evenId = newKey(Key::PersEven);
        insertLater(QStringLiteral("INSERT INTO PERS_EVEN (PERS_EVEN_ID, EVEN_TYPE_ID, PERS_ID, PERS_ID2, DATE_ID, PLACE_ID, "
                                   "NOTES, RESN, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
                    {evenId, type, husbV, wifeV, date, place, joinedNotes(e.Notes), RestrictionToResn(e.more().Resn)});
        if (husb > 0)
            if (const auto role = roleOf(type, 1))
                insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {evenId, *role, husb});
        if (wife > 0)
            if (const auto role = roleOf(type, 2))
                insertLater(QStringLiteral("INSERT INTO PERS_EVEN_MEM (PERS_EVEN_ID, EVEN_TYPE_MEM_ID, PERS_ID) VALUES (?, ?, ?)"),
                        {evenId, *role, wife});
        for (const TMultimediaLink& link : e.Media) {
            const qint64 docId = mediaLink(link, false, true, e.line, nullptr);
            if (docId > 0)
                exec(QStringLiteral("INSERT INTO PERS_EVEN_DOC (PERS_EVEN_ID, DOC_ID) VALUES (?, ?)"), {evenId, docId});
        }
        eventCitationRows(QStringLiteral("PERS_EVEN_SOUR"), evenId, e);
    }
    fam.DbId = famId;
}

} // namespace kl::gedcom
