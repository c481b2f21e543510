// The places, dates and event and fact types the import writes into, found or
// made as the tag table names them.
#include "exchange/import/ImportLookups.h"

#include "exchange/GedcomTags.h"
#include "exchange/import/GedcomDate.h"
#include "exchange/import/ImportValues.h"

#include "common/places/PlaceData.h"
#include "common/strings/CountedText.h"
#include "common/strings/UIStrings.h"
#include "database/places/FindOrCreatePlace.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/text/Format.h"

#include <algorithm>
#include <span>

namespace kl::gedcom {

void ImportLookups::loadCaches()
{
    {
        db::Statement s(db(), QStringLiteral("SELECT PLACE_ID, GOOGLE_NAME FROM PLACE ORDER BY PLACE_ID DESC"));
        while (s.step())
            if (!s.isNull(1) && !s.text(1).isEmpty())
                placeByName_.insert(s.text(1).toUpper(), s.int64(0));
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT EVEN_TYPE_ID, GED_CODE, EVEN_TYPE_NAME FROM EVEN_TYPE ORDER BY EVEN_TYPE_ID DESC"));
        while (s.step()) {
            const int id = static_cast<int>(s.int64(0));
            if (!s.text(1).isEmpty())
                typeByCode_.insert(s.text(1).toUpper(), id);
            typeByName_.insert(s.text(2).toUpper(), id);
        }
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT EVEN_TYPE_MEM_ID, EVEN_TYPE_ID, STATUS FROM EVEN_TYPE_MEM ORDER BY EVEN_TYPE_MEM_ID DESC"));
        while (s.step())
            if (s.int64(2) >= 1 && s.int64(2) <= 7)
                roleByTypeStatus_.insert(s.int64(1) * 8 + s.int64(2), static_cast<int>(s.int64(0)));
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT FACT_TYPE_ID, FACT_TYPE_CODE, FACT_TYPE_NAME, COLUMN_NAME, COLUMN_TYPE, "
                                           "COLUMN_SIZE, SHOW_IN_TBL FROM FACT_TYPE ORDER BY FACT_TYPE_ID DESC"));
        while (s.step()) {
            FactType f;
            f.id = static_cast<int>(s.int64(0));
            f.column = s.text(3);
            f.type = s.text(4);
            f.size = static_cast<int>(s.int64(5));
            f.showInTable = s.int64(6) != 0;
            if (!s.text(1).isEmpty())
                factByCode_.insert(s.text(1).toUpper(), f);
            if (!s.text(2).isEmpty())
                factByName_.insert(s.text(2).toUpper(), f);
        }
    }
    {
        db::Statement s(db(), QStringLiteral("SELECT EVEN_TYPE_FIELD_ID, EVEN_TYPE_ID, UPPER(GED_CODE) FROM EVEN_TYPE_FIELD "
                                           "WHERE GED_CODE IN ('CAUS', 'AGNC', 'caus', 'agnc') ORDER BY EVEN_TYPE_FIELD_ID DESC"));
        while (s.step())
            fieldByTypeCode_.insert(fieldKey(s.int64(1), s.text(2) == QLatin1String("AGNC") ? "AGNC" : "CAUS"),
                                    static_cast<int>(s.int64(0)));
    }
    for (const QString& col : db().columns(QStringLiteral("PERS")))
        persColumns_.insert(col.toUpper());
}

// ---------------------------------------------------------------- places

QVariant ImportLookups::placeId(const QString& text, const QString& lati, const QString& lon)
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
            if (const std::optional<int> found = findOrCreatePlace(db(), *value, name))
                id = *found;
        }
    }
    if (id == 0) {
        const std::optional<double> lat = ImportValues::gedcomCoordinate(lati);
        const std::optional<double> lng = ImportValues::gedcomCoordinate(lon);
        id = insert(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                                   "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (-1, 1, -1, ?, ?, ?, ?, ?, now())"),
                    {name, name, name, lat ? QVariant(*lat) : QVariant(), lng ? QVariant(*lng) : QVariant()});
        exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {id});
    }
    placeByName_.insert(key, id);
    undo_.push_back([this, key] { placeByName_.remove(key); });
    return remember(id);
}

void ImportLookups::writeHeaderPlaces()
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
            type = GetPlaceTypeID(db(), p.Type);
        const std::optional<double> lat = ImportValues::gedcomCoordinate(p.Lati);
        const std::optional<double> lng = ImportValues::gedcomCoordinate(p.Long_);
        ids[i] = insert(QStringLiteral("INSERT INTO PLACE (PARENT_ID, PLACE_TYPE_ID, IMAGE_INDEX, SHORT_NAME, LONG_NAME, "
                                       "GOOGLE_NAME, LATITUDE, LONGITUDE, CREATE_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, now())"),
                        {parent, type.typeId, type.imageId, p.Short.isEmpty() ? p.Name : p.Short, p.Long.isEmpty() ? p.Name : p.Long,
                         p.Name, lat ? QVariant(*lat) : QVariant(), lng ? QVariant(*lng) : QVariant()});
        exec(QStringLiteral("INSERT INTO PLACE_HIST (PLACE_ID, ACTION_ID, ACTION_DATE) VALUES (?, 0, now())"), {ids[i]});
        placeByName_.insert(key, ids[i]);
    }
}

QVariant ImportLookups::addressPlaceId(const TEvent& e)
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
    const std::optional<int> id = findOrCreatePlace(db(), value, value.FullName);
    if (!id)
        return {};
    placeByText_.insert(key, *id);
    undo_.push_back([this, key] { placeByText_.remove(key); });
    return *id;
}

// ---------------------------------------------------------------- dates

QVariant ImportLookups::dateId(const QString& text, TDateStruct* parsed, int line)
{
    if (text.isEmpty())
        return {};
    const ParsedDates::Entry* cached = dateByText_.find(text);
    if (!cached) {
        bool kept = false;
        TDateStruct value = parseGedcomDate(text, o_.dateFormat, o_.julianMode, o_.words, &kept);
        cached = &dateByText_.add(text, value, kept);
    }
    const ParsedDates::Entry& d = *cached;
    if (cached->keptAsText) {
        const QString shown = QString::fromUtf8(cached->storedText.bytes());
        KeptDate& k = keptDates_[shown];
        if (k.count++ == 0)
            keptDateOrder_ << shown;
        if (k.line == 0)
            k.line = line;
    }
    if (parsed)
        *parsed = cached->value();
    const qint64 id = newKey(Key::Dates);
    insertLater(QStringLiteral("INSERT INTO DATES (DATE_ID, STYLE_ID, TYPE_ID, TYPE_D1, D1, M1, Y1, TYPE_D2, D2, M2, Y2, "
                               "DATE_STR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, d.style, d.type, d.typeD1, d.d1, d.m1, d.y1, d.typeD2, d.d2, d.m2, d.y2, d.storedText});
    return id;
}

namespace {

// The reason a date kept as its text gives the user, in the interface's language.
QString keptDateWhy(const QString& text)
{
    QString word;
    switch (keptDateReason(text, &word)) {
    case KeptDateReason::NoNumber: return GetUIString(sDateKeptNoYear);
    case KeptDateReason::Range: return GetUIString(sDateKeptRange);
    case KeptDateReason::Word: return text::Format(GetUIString(sDateKeptWord), {word});
    case KeptDateReason::Order: return GetUIString(sDateKeptOrder);
    }
    return {};
}

} // namespace

void ImportLookups::listDatesKeptAsText()
{
    // In the file's order.
    std::stable_sort(keptDateOrder_.begin(), keptDateOrder_.end(),
                     [this](const QString& a, const QString& b) { return keptDates_[a].line < keptDates_[b].line; });
    for (const QString& text : std::as_const(keptDateOrder_)) {
        const KeptDate& k = keptDates_[text];
        const QString why = keptDateWhy(text);
        notes_.push_back({k.line, k.count == 1 ? text::Format(GetUIString(sImportDateKeptAsText), {k.line, text, why})
                                               : text::Format(countedText(sImportDateKeptAsTextMany, k.count),
                                                              {k.line, text, k.count, why})});
    }
    keptDates_.clear();
    keptDateOrder_.clear();
}

std::shared_ptr<void> ImportLookups::takeDates()
{
    auto out = std::make_shared<ParsedDates>(std::move(dateByText_));
    dateByText_ = ParsedDates();
    return out;
}

// ---------------------------------------------------------------- event, fact types

int ImportLookups::eventTypeId(const QString& tag, const QString& typeText)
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

int ImportLookups::findEventType(const QString& tag, const QString& typeText)
{
    const bool ru = o_.langCode.toUpper() == QLatin1String("RU");
    QString code = tag;
    QString name = tag; // a new type is named after its tag
    // A standard tag a project may lack a type for becomes a built-in type
    // of its own, named in the project's language, in the category where the
    // template keeps its kin, with the roles of its kind.
    const GedcomTag* standard = typeToMake(tag, false);
    if (standard)
        name = madeTypeName(*standard, o_.langCode);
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
            db().scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE UCASE(EVEN_CAT_NAME) = UCASE(?) ORDER BY EVEN_CAT_ID"),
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

int ImportLookups::standardEventType(const GedcomTag& t, const QString& code, const QString& name)
{
    const bool ru = o_.langCode.toUpper() == QLatin1String("RU");
    QVariant category = db().scalar(QStringLiteral("SELECT EVEN_CAT_ID FROM EVEN_CAT WHERE EVEN_CAT_ID = ?"), {{{}, t.category}});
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
    const bool family = t.keep == TagKeep::FamilyEvent;
    for (const Role& r : family ? std::span<const Role>(kFamilyRoles) : std::span<const Role>(kPersonRoles)) {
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

std::optional<int> ImportLookups::roleOf(int typeId, int status)
{
    const auto it = roleByTypeStatus_.constFind(qint64(typeId) * 8 + status);
    if (it == roleByTypeStatus_.constEnd())
        return std::nullopt;
    return it.value();
}

ImportLookups::FactType ImportLookups::factType(const QString& code)
{
    if (const auto it = factByCode_.constFind(code.toUpper()); it != factByCode_.constEnd())
        return it.value();
    return madeFactType(code);
}

ImportLookups::FactType ImportLookups::madeFactType(const QString& code)
{
    // Any attribute the project has no type for is kept too, under a type
    // named as the tag table names it, else after its code, so that nothing
    // the file says of a person is dropped.
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return {};
    const GedcomTag* known = typeToMake(trimmed, true);
    FactType f;
    f.type = QStringLiteral("TEXT");
    f.size = known ? known->size : 255;
    f.id = static_cast<int>(insert(QStringLiteral("INSERT INTO FACT_TYPE (FACT_TYPE_CODE, FACT_TYPE_NAME, SHOW_IN_TBL, "
                                                  "COLUMN_TYPE, COLUMN_SIZE, ACTIVE, SHOW_IN_STAT, FACT_TYPE_CAT_ID, SORT_NO) "
                                                  "VALUES (?, ?, 0, 'TEXT', ?, 1, ?, 1, 30)"),
                                   {trimmed, known ? madeTypeName(*known, o_.langCode) : trimmed, f.size,
                                    known && known->stat ? 1 : 0}));
    const QString key = trimmed.toUpper();
    factByCode_.insert(key, f);
    undo_.push_back([this, key] { factByCode_.remove(key); });
    return f;
}

} // namespace kl::gedcom
