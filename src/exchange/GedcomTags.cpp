#include "exchange/GedcomTags.h"

#include <iterator>
#include <unordered_map>

namespace kl::gedcom {

namespace {

constexpr auto kEvent = TagKeep::Event;
constexpr auto kFamily = TagKeep::FamilyEvent;
constexpr auto kFact = TagKeep::Fact;
constexpr auto kOwn = TagKeep::Own;
constexpr unsigned char kP = kBelowPerson;
constexpr unsigned char kF = kBelowFamily;

// tag, keep, code, places, standard, written for the code; names, category,
// size and statistics of a type made for it.
constexpr GedcomTag kTags[] = {
    // The events of a person.
    {"BIRT", kEvent, "BIRT", kP, true, false},
    {"CHR", kEvent, "CHR", kP, true, false, "Christening", u"Крестины", 4},
    {"DEAT", kEvent, "DEAT", kP, true, false},
    {"BURI", kEvent, "BURI", kP, true, false},
    {"CREM", kEvent, "CREM", kP, true, false},
    {"ADOP", kEvent, "ADOP", kP, true, false},
    {"BAPM", kEvent, "BAPM", kP, true, false},
    {"BARM", kEvent, "BARM", kP, true, false, "Bar mitzvah", u"Бар-мицва", 4},
    {"BASM", kEvent, "BASM", kP, true, false, "Bat mitzvah", u"Бат-мицва", 4},
    {"BLES", kEvent, "BLES", kP, true, false, "Blessing", u"Благословение", 4},
    {"CHRA", kEvent, "CHRA", kP, true, false, "Adult christening", u"Крещение взрослого", 4},
    {"CONF", kEvent, "CONF", kP, true, false},
    {"FCOM", kEvent, "FCOM", kP, true, false},
    {"ORDN", kEvent, "ORDN", kP, true, false},
    {"NATU", kEvent, "NATU", kP, true, false},
    {"EMIG", kEvent, "EMIG", kP, true, false},
    {"IMMI", kEvent, "IMMI", kP, true, false},
    // A census is an event of a couple too.
    {"CENS", kEvent, "CENS", kP | kF, true, false},
    {"PROB", kEvent, "PROB", kP, true, false},
    {"WILL", kEvent, "WILL", kP, true, false},
    {"GRAD", kEvent, "GRAD", kP, true, false},
    {"RETI", kEvent, "RETI", kP, true, false},
    // The ordinances of the Latter-day Saints.
    {"BAPL", kEvent, "BAPL", kP, true, false, "LDS baptism", u"Крещение СПД", 4},
    {"CONL", kEvent, "CONL", kP, true, false, "LDS confirmation", u"Конфирмация СПД", 4},
    {"ENDL", kEvent, "ENDL", kP, true, false, "LDS endowment", u"Облечение СПД", 4},
    {"SLGC", kEvent, "SLGC", kP, true, false, "LDS sealing to parents", u"Запечатывание с родителями СПД", 4},
    // The events of a couple.
    {"ANUL", kFamily, "ANUL", kF, true, false, "Annulment", u"Аннулирование брака", 3},
    {"DIV", kFamily, "DIV", kF, true, false},
    {"DIVF", kFamily, "DIVF", kF, true, false, "Divorce filed", u"Подача на развод", 3},
    {"ENGA", kFamily, "ENGA", kF, true, false},
    {"MARR", kFamily, "MARR", kF, true, false},
    {"MARB", kFamily, "MARB", kF, true, false, "Marriage banns", u"Оглашение брака", 3},
    {"MARC", kFamily, "MARC", kF, true, false, "Marriage contract", u"Брачный договор", 3},
    {"MARL", kFamily, "MARL", kF, true, false, "Marriage licence", u"Разрешение на брак", 3},
    {"MARS", kFamily, "MARS", kF, true, false, "Marriage settlement", u"Брачное соглашение", 3},
    {"SLGS", kFamily, "SLGS", kF, true, false, "LDS sealing to spouse", u"Запечатывание супругов СПД", 3},
    // The attributes of a person.
    {"CAST", kFact, "CAST", kP, true, false, "Caste", u"Каста", 0, 90},
    {"DSCR", kFact, "DSCR", kP, true, false, "Physical description", u"Внешность"},
    {"EDUC", kFact, "EDUC", kP, true, false, "Education", u"Образование", 0, 248, true},
    {"IDNO", kFact, "IDNO", kP, true, false, "Identity number", u"Идентификационный номер"},
    {"NATI", kFact, "NATI", kP, true, false, "Nationality", u"Национальность"},
    {"NCHI", kFact, "NCHI", kP, true, false, "Number of children", u"Количество детей"},
    {"NMR", kFact, "NMR", kP, true, false, "Number of marriages", u"Количество браков"},
    {"OCCU", kFact, "OCCU", kP, true, false, "Occupation", u"Род занятий"},
    {"PROP", kFact, "PROP", kP, true, false, "Property", u"Имущество"},
    {"RELI", kFact, "RELI", kP, true, false, "Religion", u"Вероисповедание"},
    {"SSN", kFact, "SSN", kP, true, false, "Social security number", u"Номер социального страхования"},
    {"TITL", kFact, "TITL", kP, true, false, "Title", u"Титул"},
    {"RESI", kOwn, "RESI", kP, true, false},
    // Lines of a type named by their TYPE line.
    {"EVEN", kOwn, "EVEN", kP | kF, false, false},
    {"FACT", kOwn, "FACT", kP, false, false},
    // Other programs' and this program's own lines.
    {"BIRTH", kEvent, "BIRT", kP, false, false}, // a birth misspelt
    {"_CIVIL", kEvent, "_CIVIL", kP | kF, false, false},
    {"WWW", kFact, "WWW", kP, false, false},
    {"EMAIL", kFact, "EMAIL", kP, false, false},
    // A record's reference number: the reader takes it apart.
    {"REFN", kFact, "REFN", 0, false, false, "Reference number", u"Справочный номер", 0, 100},
    // A description's parts, each a fact of its own.
    {"_HEIG", kFact, "HEIGHT", kP, false, true, "Height", u"Рост", 0, 50},
    {"_WEIG", kFact, "WEIGHT", kP, false, true, "Weight", u"Вес", 0, 50},
    {"_HAIR", kFact, "HAIR", kP, false, true, "Color Hair", u"Цвет волос", 0, 50, true},
    {"_EYES", kFact, "EYES", kP, false, true, "Color eyes", u"Цвет глаз", 0, 50, true},
    {"_BGRO", kFact, "BLOODGRP", kP, false, true, "Group Blood", u"Группа крови", 0, 50, true},
    {"_MDCL", kFact, "_MDCL", kP, false, false, "Medical condition", u"Состояние здоровья"},
    // A person's id at a large online tree.
    {"FSID", kFact, "FSID", kP, false, false, "FamilySearch ID", u"Идентификатор FamilySearch"},
    // Another program's tag for it, a fact of its own kind so that it
    // leaves under the tag it came with.
    {"_FSFTID", kFact, "_FSFTID", kP, false, false, "FamilySearch tree ID", u"Идентификатор дерева FamilySearch"},
};

// The table by tag and by code, built once: the import asks for every line
// it reads and the export for every fact it writes, so a walk through the
// table each time shows in a large file.
using TagMap = std::unordered_map<std::string_view, const GedcomTag*>;
struct TagIndex {
    TagMap belowPerson, belowFamily, attribute, standardPerson, writtenForCode, familyCode;
};

// Keeps the first row of a key, as a walk through the table in its order
// would find it.
void keep(TagMap& map, std::string_view key, const GedcomTag& row)
{
    map.emplace(key, &row);
}

const TagIndex& tagIndex()
{
    static const TagIndex index = [] {
        TagIndex i;
        for (const GedcomTag& t : kTags) {
            if (t.places & kBelowPerson)
                keep(i.belowPerson, t.tag, t);
            if (t.places & kBelowFamily)
                keep(i.belowFamily, t.tag, t);
            if (t.keep == TagKeep::Fact)
                keep(i.attribute, t.tag, t);
            if (t.standard && t.keep != TagKeep::FamilyEvent)
                keep(i.standardPerson, t.tag, t);
            if (t.writtenForCode)
                keep(i.writtenForCode, t.code, t);
            if (t.keep == TagKeep::FamilyEvent)
                keep(i.familyCode, t.code, t);
        }
        return i;
    }();
    return index;
}

// The row of `key` (compared exactly) in `map`, or null. Every tag and code
// of the table is short ASCII: anything else is no key of it.
const GedcomTag* lookUp(const TagMap& map, QStringView key)
{
    constexpr qsizetype kLongest = 15;
    if (key.size() > kLongest)
        return nullptr;
    char bytes[kLongest];
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c == 0 || c > 0x7F)
            return nullptr;
        bytes[i] = static_cast<char>(c);
    }
    const auto it = map.find(std::string_view(bytes, static_cast<size_t>(key.size())));
    return it == map.end() ? nullptr : it->second;
}

struct PhoneKind {
    const char* code;
    const char* word;
};
// In the order a residence's PHON lines take them without a kind.
constexpr PhoneKind kPhones[] = {{"PHON_M", "Mobile"}, {"PHON_H", "Home"}, {"PHON_W", "Work"}};

constexpr FactColumn kFactColumns[] = {
    {"TEXT", FactValueKind::Text, "VALUE_TEXT"},      {"LIST", FactValueKind::Text, "VALUE_TEXT"},
    {"URL", FactValueKind::Text, "VALUE_TEXT"},       {"INTEGER", FactValueKind::Integer, "VALUE_NUMBER"},
    {"NUMBER", FactValueKind::Number, "VALUE_NUMBER"}, {"PLACE", FactValueKind::Place, "VALUE_NUMBER"},
    {"DATE", FactValueKind::Date, "VALUE_NUMBER"},     {"BOOL", FactValueKind::Bool, "VALUE_NUMBER"},
    {"MEMO", FactValueKind::Memo, "VALUE_MEMO"},
};

} // namespace

std::span<const GedcomTag> gedcomTags()
{
    return kTags;
}

const GedcomTag* personLineTag(QStringView tag)
{
    return lookUp(tagIndex().belowPerson, tag);
}

const GedcomTag* familyLineTag(QStringView tag)
{
    return lookUp(tagIndex().belowFamily, tag);
}

QString attributeFactCode(QStringView tag)
{
    const GedcomTag* t = lookUp(tagIndex().attribute, tag);
    return t ? QString::fromLatin1(t->code.data(), static_cast<qsizetype>(t->code.size())) : QString();
}

const GedcomTag* typeToMake(QStringView code, bool fact)
{
    for (const GedcomTag& t : kTags)
        if (t.en && (t.keep == TagKeep::Fact) == fact
            && code.compare(QLatin1String(t.code.data(), static_cast<qsizetype>(t.code.size())), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QString madeTypeName(const GedcomTag& row, const QString& langCode)
{
    return langCode.toUpper() == QLatin1String("RU") ? QString::fromUtf16(row.ru) : QString::fromLatin1(row.en);
}

bool isStandardPersonTag(QStringView tag)
{
    return lookUp(tagIndex().standardPerson, tag) != nullptr;
}

bool isFamilyEventCode(QStringView code)
{
    return lookUp(tagIndex().familyCode, code) != nullptr;
}

QString familyEventCodesSql()
{
    QStringList codes;
    for (const GedcomTag& t : kTags)
        if (t.keep == TagKeep::FamilyEvent)
            codes << QLatin1Char('\'') + QLatin1String(t.code.data(), static_cast<qsizetype>(t.code.size())) + QLatin1Char('\'');
    return codes.join(QStringLiteral(", "));
}

const char* factTagFor(QStringView code)
{
    const GedcomTag* t = lookUp(tagIndex().writtenForCode, code);
    return t ? t->tag.data() : "";
}

const FactColumn& factColumn(QStringView columnType)
{
    const QStringView type = columnType.trimmed();
    for (const FactColumn& c : kFactColumns)
        if (type.compare(QLatin1String(c.columnType.data(), static_cast<qsizetype>(c.columnType.size())), Qt::CaseInsensitive) == 0)
            return c;
    return kFactColumns[std::size(kFactColumns) - 1];
}

bool isCustomTag(QStringView tag)
{
    return tag.size() > 1 && tag.front() == QLatin1Char('_');
}

bool isNaturalTieWord(QStringView word)
{
    const QStringView w = word.trimmed();
    for (const char* natural : {"", "birth", "natural", "biological"})
        if (w.compare(QLatin1String(natural), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString childTieWord(const QStringList& words)
{
    QString rel;
    for (const QString& word : words) {
        const QString w = word.trimmed();
        if (!isNaturalTieWord(w) && (rel.isEmpty() || w.compare(QLatin1String("adopted"), Qt::CaseInsensitive) == 0))
            rel = w;
    }
    return rel;
}

QString phoneFactCode(QStringView kindWord, int position)
{
    const QStringView word = kindWord.trimmed();
    for (const PhoneKind& p : kPhones)
        if (word.compare(QLatin1String(p.word), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.code);
    return position >= 0 && position < 3 ? QString::fromLatin1(kPhones[position].code) : QString();
}

QString phoneKindWord(QStringView code)
{
    for (const PhoneKind& p : kPhones)
        if (code == QLatin1String(p.code))
            return QString::fromLatin1(p.word);
    return {};
}

} // namespace kl::gedcom
