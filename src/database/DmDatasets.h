#pragma once

#include "database/datasets/RelationIndex.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace kl::db {
class Connection;
class Dataset;
class Query;
class RowRef;
} // namespace kl::db

namespace kl {

class TdmMain;

namespace datasets {
class CalcLookups;
}

// One item of a person's event order: the event key and, for a dated event, its date.
struct EventOrderItem {
    int persEvenId = 0;
    bool dated = false;
    int dateId = 0;
};

// The data module's shared page and detail datasets, the relationship filter
// and the state of their handlers.
struct DmDatasets {
    DmDatasets();
    ~DmDatasets();
    DmDatasets(const DmDatasets&) = delete;
    DmDatasets& operator=(const DmDatasets&) = delete;

    // Record pages
    db::Query* qryPers = nullptr;
    db::Query* qryFam = nullptr;
    db::Query* qryEvenPers = nullptr;
    db::Query* qryDoc = nullptr;
    db::Query* qryAlbum = nullptr;
    db::Query* qryPlace = nullptr;
    db::Query* qrySour = nullptr;
    db::Query* qryRepo = nullptr;
    db::Query* qryTask = nullptr;
    db::Query* qryEventCat = nullptr;
    db::Query* qryEventType = nullptr;
    db::Query* qryTypesEven = nullptr;
    db::Query* qryDyna = nullptr;
    db::Query* qryReward = nullptr;
    db::Query* qryCemetery = nullptr;
    db::Query* qryChurch = nullptr;
    db::Query* qryBattle = nullptr;
    db::Query* qryCountry = nullptr;
    db::Query* qryFavPers = nullptr;
    db::Query* qryFavFam = nullptr;

    // Details of the current person
    db::Query* qryNames = nullptr;
    db::Query* qryPersEven = nullptr;
    db::Query* qryPersDoc = nullptr;
    db::Query* qryPersSour = nullptr;
    db::Query* qryPersFact = nullptr;
    db::Query* qryPersTask = nullptr;
    // ... of the current family
    db::Query* qryFamChild = nullptr;
    db::Query* qryFamDoc = nullptr;
    db::Query* qryFamSour = nullptr;
    // ... of the current event
    db::Query* qryEvenPersDoc = nullptr;
    db::Query* qryEvenPersSour = nullptr;
    db::Query* qryEvenPersMem = nullptr;
    // ... of the current event type
    db::Query* qryEventTypeField = nullptr;
    db::Query* qryEventTypeMem = nullptr;
    // ... of the current document, place and source
    db::Query* qryDocSour = nullptr;
    db::Query* qryPlaceName = nullptr;
    db::Query* qryPlaceSour = nullptr;
    db::Query* qryPlaceDoc = nullptr;
    db::Query* qrySourPers = nullptr;
    db::Query* qrySourFam = nullptr;
    db::Query* qrySourEven = nullptr;
    db::Query* qrySourDoc = nullptr;
    db::Query* qrySourPlace = nullptr;
    // ... of reference records
    db::Query* qryRewardEven = nullptr;
    db::Query* qryBattleEven = nullptr;
    db::Query* qryCemeteryEven = nullptr;
    db::Query* qryChurchEven = nullptr;
    db::Query* qryBattleDoc = nullptr;

    // Lookups
    db::Query* qryDates = nullptr;
    db::Query* qryPlaceList = nullptr;
    db::Query* qryPlaceType = nullptr;
    db::Query* qryPlaceEvenType = nullptr;
    db::Query* qryLang = nullptr;      // master database
    db::Query* qryTemplates = nullptr; // master database

    // Relationship queries
    db::Query* qryPersAll = nullptr;
    db::Query* qryGetAllParents = nullptr;
    db::Query* qryGetBroSister = nullptr;
    db::Query* qryAdopFather = nullptr;
    db::Query* qryAdopMother = nullptr;
    db::Query* qryPlaceExp = nullptr;

    // Relationship filter inputs (qryPersAll, and the partner filter of qryQuery
    // and the client filter of dxClientProj). Each caller sets all inputs of its
    // mode, switches filtering on, walks the rows and switches it off.
    QString FilterMode;
    int FilterID = 0;
    QString FilterSex;
    int FilterExcludeFamID = 0;
    QStringList FilterFamList;

    // Record filters (bound to their datasets at creation; the reports and the
    // synchronisation server bind the callback forms again before use).
    std::optional<std::vector<int>> qryPersAllFilterRows();
    bool qryQueryFilterRecord(const db::RowRef& row) const;
    bool qryQueryFilterRecordUp(const db::RowRef& row) const;
    bool dxClientProjFilterRecord(const db::RowRef& row) const;

    // The first qryPersAll row where the person is a child, whatever filter is
    // on, without moving the query's cursor; -1 when none (opens qryPersAll).
    int firstFamilyRowAsChild(int persId);

    // Opening a project: the person query with every PERS column once (the
    // named ones first, the user's fact columns after) and its calculated
    // fields and length-of-life text. Called after the project connection opened.
    void preparePersQuery();
    // Opening a project, after the person query: the lists the pages and
    // lookups show from the start (places, family lines, place types,
    // countries and the sexes); those already open stay as they are. The
    // date list opens on first use: dates at open come from the date cache.
    void openProjectLists();

    // "Today" of the ages, task flags and years since events (the date clock,
    // which tests fix).
    static QDate currentDate();

    // The shown text of a length of life (qryPers.LIFE_TIME and its kin).
    static QString lifeTimeText(const QVariant& value, const QVariant& type, bool isLife);
    // The span text of a LIFE_TIME value alone: months (0.01 to 0.12) and days
    // (0.0001 to 0.0031) in words, bounds included, else the number; "" for null.
    static QString lifeSpanText(const QVariant& value);
    // The age (AGE) of a living person born on the date; null for the dead or
    // an unknown birth year.
    static QVariant personAge(bool living, int birthDateId);

    // Reopens a page dataset on the same row and renews its navigation caption
    // (for qryPers, qryFam, qryDoc, qryEvenPers); a closed counted dataset only
    // has its table counted.
    void UpdateNavCounts(db::Query* dataset, const QString& keyField);

    // The person's events in life order, undated ones where the user put them.
    std::vector<EventOrderItem> fEventOrder;
    void LoadEventOrder();

    // The typed field values of an event as one line; in web-site mode (both
    // folders given) references to rewards, battles, cemeteries and churches
    // become links and their card pages are written through `writeCatalogPage`.
    using CatalogPageWriter = std::function<void(const QString& kind, const db::Dataset& record,
                                                 const QString& pageFile, const QString& siteFolder)>;
    QString GetEventValuesText(int persEvenId, const QString& templateFolder = {}, const QString& siteFolder = {},
                               const CatalogPageWriter& writeCatalogPage = {});

protected:
    // Creates every dataset; called once by the data module's constructor.
    void createDatasets(db::Connection& project, db::Connection& master, QObject* owner);

private:
    TdmMain& dm();

    datasets::RelationIndex relations_;
    int persAllP1Name_ = -1;
    int persAllP2Name_ = -1;
    std::unique_ptr<datasets::CalcLookups> lookups_;
};

// GetEventValuesText on the prepared lookups of any connection (a report
// build's own), for callers that do not use the data module's datasets.
QString GetEventValuesText(datasets::CalcLookups& lookups, int persEvenId, const QString& templateFolder = {},
                           const QString& siteFolder = {}, const DmDatasets::CatalogPageWriter& writeCatalogPage = {});

} // namespace kl
