#pragma once

#include "charts/engine/ChartContext.h"
#include "charts/engine/NodeTables.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace kl {
namespace db {
class Connection;
class Statement;
} // namespace db
} // namespace kl

namespace kl::charts {

class ProjectReader;

// Fills the person data, the card texts of the card fields `tags` and the
// photo files of cards, reading the project for those persons only: the
// causes and places of death and burial, facts, family lines, the persons'
// rows and their places each in one query.
class CardDataLoader {
public:
    CardDataLoader(ChartContext& ctx, ProjectReader& reader, NodeTables& tables, const QList<int>& tags);
    ~CardDataLoader();
    CardDataLoader(const CardDataLoader&) = delete;
    CardDataLoader& operator=(const CardDataLoader&) = delete;

    // The rows of `tables.dxPers`; `withPhotos` writes each person's photo
    // into the tab folder's "images" (or removes a stale one).
    void load(const std::vector<int>& rows, bool withPhotos);

private:
    struct PersonRow {
        int row;
        int birthPlace, deadPlace, dynasty;
        int birthDate, deadDate;
        QString surn, givn, midn, npfx, nsfx, marSurn, created, modified;
        std::optional<double> lifeTime;
        std::optional<int> lifeType;
        bool hasPhoto;
    };

    bool need(int tag) const;
    void readDeathAndBurial();
    void readFacts();
    void readDynasties();
    // The persons' own rows: sex, name, life and age go on the cards at once.
    void readPersons();
    void readPlaces();
    void writePhoto(const PersonRow& p, const PersNode& n);
    void fillTexts(const PersonRow& p, PersNode& n);

    ChartContext& ctx_;
    ProjectReader& reader_;
    NodeTables& tables_;
    db::Connection& conn_;
    const QList<int>& tags_;
    QString list_;      // the persons' ids as a JSON list
    QString imagesDir_; // the tab folder's "images"
    QHash<int, QString> places_;
    QHash<int, QString> dynasties_;
    QHash<int, QString> deathCause_;
    QHash<int, int> burialPlace_;
    QHash<int, QHash<int, QVariant>> facts_; // person -> fact type -> first value
    std::vector<PersonRow> people_;
    std::unique_ptr<db::Statement> photoSt_;
};

} // namespace kl::charts
