// The person data, photos and card texts of a chart's cards, and the stock pictures.
#include "charts/engine/CardDataLoader.h"
#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartFiles.h"
#include "charts/engine/ProjectReader.h"

#include "common/dates/DateArithmetic.h"
#include "common/strings/UIStrings.h"
#include "database/DmDatasets.h"
#include "database/datasets/DatasetTexts.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Picture.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstdlib>

// Qt resources of a static library are registered by name, outside any namespace.
static void initChartPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace kl::charts {

namespace {

std::optional<int> optInt(const db::Statement& st, int col)
{
    if (st.isNull(col))
        return std::nullopt;
    return static_cast<int>(st.int64(col));
}

int intOr(const db::Statement& st, int col, int fallback)
{
    return st.isNull(col) ? fallback : static_cast<int>(st.int64(col));
}

} // namespace

CardDataLoader::CardDataLoader(ChartContext& ctx, ProjectReader& reader, NodeTables& tables, const QList<int>& tags)
    : ctx_(ctx), reader_(reader), tables_(tables), conn_(*ctx.project), tags_(tags)
{
}

CardDataLoader::~CardDataLoader() = default;

void CardDataLoader::load(const std::vector<int>& rows, bool withPhotos)
{
    if (rows.empty())
        return;
    std::vector<int> ids;
    ids.reserve(rows.size());
    for (const int r : rows)
        ids.push_back(tables_.dxPers[static_cast<size_t>(r)].PERS_ID);
    list_ = jsonIdList(ids);
    imagesDir_ = QDir(ctx_.tab->Folder).filePath(QStringLiteral("images"));
    // Places, the causes and places of death and burial, facts and family lines,
    // read for the chart's persons only.
    readDeathAndBurial();
    readFacts();
    readDynasties();
    readPersons();
    readPlaces();

    if (withPhotos && !QDir().mkpath(imagesDir_))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(imagesDir_)));
    for (const PersonRow& p : people_) {
        PersNode& n = tables_.dxPers[static_cast<size_t>(p.row)];
        if (withPhotos)
            writePhoto(p, n);
        if (!tags_.isEmpty())
            fillTexts(p, n);
    }
}

bool CardDataLoader::need(int tag) const
{
    return tags_.contains(tag);
}

void CardDataLoader::readDeathAndBurial()
{
    if (need(21) || need(23)) {
        db::Statement st(conn_, QStringLiteral("SELECT PE.PERS_ID, PE.EVEN_TYPE_ID, PE.PLACE_ID, PEV.EVEN_TYPE_FIELD_ID, "
                                              "PEV.VALUE_TEXT FROM PERS_EVEN PE LEFT JOIN PERS_EVEN_VALUE PEV ON "
                                              "PE.PERS_EVEN_ID = PEV.PERS_EVEN_ID WHERE PE.EVEN_TYPE_ID IN (58, 69) "
                                              "AND PE.PERS_ID IN (SELECT value FROM json_each(?)) "
                                              "ORDER BY PE.PERS_EVEN_ID, PEV.PERS_EVEN_VAL_ID"));
        st.bind(1, list_);
        while (st.step()) {
            const int pid = intOr(st, 0, 0), type = intOr(st, 1, 0);
            if (type == 69 && intOr(st, 3, 0) == 21 && !deathCause_.contains(pid))
                deathCause_.insert(pid, st.text(4));
            if (type == 58 && !burialPlace_.contains(pid))
                burialPlace_.insert(pid, intOr(st, 2, 0));
        }
    }
}

void CardDataLoader::readFacts()
{
    if (need(28) || need(29) || need(30) || need(31)) {
        db::Statement st(conn_, QStringLiteral("SELECT PERS_ID, FACT_TYPE_ID, VALUE_TEXT, VALUE_NUMBER FROM PERS_FACT "
                                              "WHERE FACT_TYPE_ID IN (12, 17, 18, 21) AND PERS_ID IN "
                                              "(SELECT value FROM json_each(?)) ORDER BY PERS_FACT_ID"));
        st.bind(1, list_);
        while (st.step()) {
            auto& byType = facts_[intOr(st, 0, 0)];
            const int type = intOr(st, 1, 0);
            if (byType.contains(type))
                continue;
            byType.insert(type, type == 17 ? (st.isNull(3) ? QVariant() : QVariant(st.real(3))) : QVariant(st.text(2)));
        }
    }
}

void CardDataLoader::readDynasties()
{
    if (need(27)) {
        db::Statement st(conn_, QStringLiteral("SELECT DYNASTY_ID, DYNASTY_NAME FROM DYNASTY"));
        while (st.step())
            dynasties_.insert(intOr(st, 0, 0), st.text(1));
    }
}

void CardDataLoader::readPersons()
{
    db::Statement st(conn_, QStringLiteral("SELECT PERS_ID, SEX, DISPLAY_NAME, SURN, GIVN, MIDN, NPFX, NSFX, "
                                          "BIRTH_DATE_ID, DEAD_DATE_ID, BIRTH_PLACE_ID, DEAD_PLACE_ID, IS_LIFE, "
                                          "LIFE_TIME, LIFE_TIME_TYPE, MAR_SURN, FAVORITE, CREATE_DATE, "
                                          "MODIFY_DATE, DYNASTY_ID, IMAGE_FOTO IS NOT NULL FROM PERS WHERE "
                                          "PERS_ID IN (SELECT value FROM json_each(?))"));
    st.bind(1, list_);
    while (st.step()) {
        const int row = tables_.persRow(intOr(st, 0, 0));
        if (row < 0)
            continue;
        PersNode& n = tables_.dxPers[static_cast<size_t>(row)];
        n.SEX = st.text(1).left(1);
        n.IS_LIFE = intOr(st, 12, 0) != 0;
        n.PERSON_NAME = st.text(2);
        n.FAVORITE = intOr(st, 16, 0) != 0;
        PersonRow p;
        p.row = row;
        p.birthDate = intOr(st, 8, 0);
        p.deadDate = intOr(st, 9, 0);
        p.birthPlace = intOr(st, 10, 0);
        p.deadPlace = intOr(st, 11, 0);
        p.dynasty = intOr(st, 19, 0);
        p.surn = st.text(3);
        p.givn = st.text(4);
        p.midn = st.text(5);
        p.npfx = st.text(6);
        p.nsfx = st.text(7);
        p.marSurn = st.text(15);
        p.created = st.text(17);
        p.modified = st.text(18);
        if (!st.isNull(13))
            p.lifeTime = st.real(13);
        p.lifeType = optInt(st, 14);
        p.hasPhoto = intOr(st, 20, 0) != 0;
        n.AGE.reset();
        if (n.IS_LIFE && p.birthDate > 0)
            if (const TDateNode* d = reader_.date(p.birthDate); d && d->Y1 > 0)
                n.AGE = YearsSince(static_cast<quint16>(d->Y1), static_cast<quint16>(d->M1),
                                   static_cast<quint16>(d->D1));
        people_.push_back(std::move(p));
    }
}

void CardDataLoader::readPlaces()
{
    if (need(16) || need(22) || need(23) || need(28)) {
        std::vector<int> placeIds;
        for (const PersonRow& p : people_) {
            placeIds.push_back(p.birthPlace);
            placeIds.push_back(p.deadPlace);
        }
        for (const int id : std::as_const(burialPlace_))
            placeIds.push_back(id);
        for (const auto& byType : std::as_const(facts_))
            if (byType.contains(17))
                placeIds.push_back(static_cast<int>(byType.value(17).toDouble()));
        db::Statement st(conn_, QStringLiteral("SELECT PLACE_ID, %1 FROM PLACE WHERE PLACE_ID IN "
                                              "(SELECT value FROM json_each(?))")
                                   .arg(datasets::placeNameExpr(QString())));
        st.bind(1, jsonIdList(placeIds));
        while (st.step())
            places_.insert(intOr(st, 0, 0), st.text(1));
    }
}

void CardDataLoader::writePhoto(const PersonRow& p, const PersNode& n)
{
    // A picture that is not a photo the browser shows leaves the stock picture.
    const QString file = QDir(imagesDir_).filePath(QStringLiteral("pers_%1.jpg").arg(n.PERS_ID));
    QByteArray blob;
    if (p.hasPhoto) {
        if (!photoSt_)
            photoSt_ = std::make_unique<db::Statement>(
                conn_, QStringLiteral("SELECT IMAGE_FOTO FROM PERS WHERE PERS_ID = ?"));
        photoSt_->reset();
        photoSt_->bind(1, n.PERS_ID);
        if (photoSt_->step())
            blob = photoSt_->blob(0);
    }
    const image::Format fmt = image::detectFormat(blob.left(64));
    if (!blob.isEmpty()
        && (fmt == image::Format::Jpeg || fmt == image::Format::Png || fmt == image::Format::Bmp
            || fmt == image::Format::Gif)) {
        if (!writeFileAtomically(file, blob))
            throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(file)));
    } else if (QFile::exists(file)) {
        QFile::remove(file);
    }
}

void CardDataLoader::fillTexts(const PersonRow& p, PersNode& n)
{
    auto place = [this](int id) -> std::optional<QString> {
        const auto it = places_.constFind(id);
        if (id < 1 || it == places_.constEnd())
            return std::nullopt;
        return *it;
    };
    for (const int tag : tags_) {
        switch (tag) {
        case 0: n.F.insert(0, QString()); break;
        case 2: n.F.insert(2, p.surn); break;
        case 3: n.F.insert(3, p.marSurn); break;
        case 4: n.F.insert(4, p.givn); break;
        case 5: n.F.insert(5, p.midn); break;
        case 7:
            n.F.insert(7, n.SEX == QLatin1String("M")   ? GetUIString(LocRes::sMale)
                          : n.SEX == QLatin1String("F") ? GetUIString(LocRes::sFemale)
                                                        : QString());
            break;
        case 8: n.F.insert(8, QString::number(n.PERS_ID)); break;
        case 9: n.F.insert(9, GetUIString(n.IS_LIFE ? LocRes::sAlive : LocRes::sNotAlive)); break;
        case 11: {
            const QString b = reader_.date(p.birthDate) ? reader_.dateText(p.birthDate) : QStringLiteral("?");
            const QString d = reader_.date(p.deadDate) ? reader_.dateText(p.deadDate) : QStringLiteral("?");
            n.F.insert(11, n.IS_LIFE ? b : QStringLiteral("%1 - %2").arg(b, d));
            break;
        }
        case 12: {
            auto year = [this](int id) {
                const TDateNode* d = reader_.date(id);
                return d && d->Y1 >= 1 ? QString::number(d->Y1) : QStringLiteral("?");
            };
            n.F.insert(12, n.IS_LIFE ? year(p.birthDate) : QStringLiteral("%1 - %2").arg(year(p.birthDate),
                                                                                      year(p.deadDate)));
            break;
        }
        case 14:
            if (reader_.date(p.birthDate))
                n.F.insert(14, reader_.dateText(p.birthDate));
            break;
        case 15:
        case 20: {
            // A date without a year shows no year (not "-1").
            const TDateNode* d = reader_.date(tag == 15 ? p.birthDate : p.deadDate);
            if (d)
                n.F.insert(tag, d->Y1 >= 1 ? QString::number(d->Y1) : QString());
            break;
        }
        case 16:
            if (auto s = place(p.birthPlace))
                n.F.insert(16, *s);
            break;
        case 19:
            if (reader_.date(p.deadDate))
                n.F.insert(19, reader_.dateText(p.deadDate));
            break;
        case 21:
            if (deathCause_.contains(n.PERS_ID))
                n.F.insert(21, deathCause_.value(n.PERS_ID));
            break;
        case 22:
            if (auto s = place(p.deadPlace))
                n.F.insert(22, *s);
            break;
        case 23:
            if (auto s = place(burialPlace_.value(n.PERS_ID, 0)))
                n.F.insert(23, *s);
            break;
        case 24:
            if (!n.IS_LIFE) {
                const QVariant value = p.lifeTime ? QVariant(*p.lifeTime) : QVariant();
                if (p.lifeTime)
                    n.LIFE_TIME = static_cast<int>(text::roundHalfEven(*p.lifeTime));
                if (!p.lifeType) {
                    n.LIFE_TIME_STR = DmDatasets::lifeTimeText(value, -1, false).left(90);
                } else {
                    n.LIFE_TIME_TYPE = *p.lifeType;
                    const int t = *p.lifeType;
                    if (t == -1 || t == -2 || (t >= 1 && t <= 8))
                        n.LIFE_TIME_STR = DmDatasets::lifeTimeText(value, t, false).left(90);
                }
            }
            break;
        case 25: n.F.insert(25, p.npfx); break;
        case 26: n.F.insert(26, p.nsfx); break;
        case 27:
            if (p.dynasty >= 1 && dynasties_.contains(p.dynasty))
                n.F.insert(27, dynasties_.value(p.dynasty));
            break;
        case 28:
            if (facts_.value(n.PERS_ID).contains(17))
                if (auto s = place(static_cast<int>(facts_.value(n.PERS_ID).value(17).toDouble())))
                    n.F.insert(28, *s);
            break;
        case 29:
        case 30:
        case 31: {
            const int type = tag == 29 ? 12 : tag == 30 ? 18 : 21;
            if (facts_.value(n.PERS_ID).contains(type))
                n.F.insert(tag, facts_.value(n.PERS_ID).value(type).toString());
            break;
        }
        case 32: n.F.insert(32, n.FAVORITE ? QStringLiteral("True") : QStringLiteral("False")); break;
        case 34: n.F.insert(34, p.created); break;
        case 35: n.F.insert(35, p.modified); break;
        default: break;
        }
    }
}

void loadCardData(ChartContext& ctx, ProjectReader& reader, NodeTables& tables, const std::vector<int>& rows,
                  const QList<int>& tags, bool withPhotos)
{
    CardDataLoader(ctx, reader, tables, tags).load(rows, withPhotos);
}

void writeStockPictures(const QString& tabFolder)
{
    initChartPictures();
    const QString imagesDir = QDir(tabFolder).filePath(QStringLiteral("images"));
    if (!QDir().mkpath(imagesDir))
        throw Error(QStringLiteral("Cannot create the folder %1.").arg(QDir::toNativeSeparators(imagesDir)));
    struct Stock {
        const char* resource;
        int w, h;
        const char* file;
    };
    static const Stock stock[] = {
        {"men.svg", 240, 320, "men.png"},           {"miss.svg", 240, 320, "miss.png"},
        {"boy.svg", 240, 320, "boy.png"},           {"girl.svg", 240, 320, "girl.png"},
        {"grandmen.svg", 240, 320, "oldmen.png"},   {"grandmiss.svg", 240, 320, "oldmiss.png"},
        {"favorite.svg", 16, 16, "favorite.png"},
    };
    for (const Stock& s : stock) {
        const QString path = QDir(imagesDir).filePath(QString::fromLatin1(s.file));
        // The pictures never change while the program runs: written once per folder.
        if (QFile::exists(path))
            continue;
        const ui::Picture picture(QStringLiteral(":/pictures/") + QString::fromLatin1(s.resource), QSize(s.w, s.h));
        const QByteArray png = picture.png();
        if (png.isEmpty() || !writeFileAtomically(path, png))
            throw Error(QStringLiteral("Cannot write the file %1.").arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace kl::charts
