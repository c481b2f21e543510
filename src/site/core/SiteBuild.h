#pragma once

#include "common/dates/DateCache.h"
#include "site/core/PageText.h"
#include "site/core/Rows.h"
#include "site/core/SiteCards.h"
#include "site/core/SiteOptions.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <map>
#include <mutex>

namespace kl::db {
class Connection;
class Statement;
} // namespace kl::db

namespace kl::datasets {
class CalcLookups;
}

namespace kl::site {


// One build: the switches, folders, lookups loaded once, what privacy keeps
// off the site, and what the page writers (SitePages.h) share.
class SiteBuild {
public:
    SiteBuild(db::Connection& project, db::Connection& master, const SiteOptions& options,
              const SiteProgress& progress);
    ~SiteBuild();

    TSetupSite SetupSite;
    QString templFolder;
    QString siteFolder;

    // Loads places, dates, dictionaries and the omitted records.
    void prepare();

    SiteResult result;
    // The names of the documents left off the site, in their keys' order.
    QStringList leftOutNames() const;
    // The chart pages' cards, their shared markup once per site.
    SiteCards chartCards;

    // Thrown between pages when the user cancels.
    void checkCancel() const;

    // --- shared by the writers ---
    const SiteOptions& opt;
    const SiteTexts& tx;
    db::Connection& project;
    db::Connection& master;
    Placeholders common() const;   // "@SITE_NAME@" and the ten switches
    Placeholders switches() const; // the ten switches only
    void status(const QString& text) const;
    void step() const;
    // `pages` steps of the progress, without looking for a cancel (a page
    // writer's calling thread reports its workers' pages so).
    void stepped(int pages) const;
    bool cancelRequested() const;
    QString place(int placeId) const;
    const DateCache& dates() const { return dates_; }
    QString date(int dateId) const;
    // The description of a coded value of a DICT_VAL type ("" when none).
    QString dict(int dictType, int value) const;
    bool personHidden(int id) const { return hiddenPersons_.contains(id); }
    bool familyHidden(int id) const { return hiddenFamilies_.contains(id); }
    bool eventHidden(int id) const { return hiddenEvents_.contains(id); }
    bool docHidden(int id) const { return hiddenDocs_.contains(id); }
    const QSet<int>& hiddenPersons() const { return hiddenPersons_; }
    const QSet<int>& hiddenFamilies() const { return hiddenFamilies_; }
    // A record's page made from a model page; returns the target, which
    // fillModel writes. The model is read once per build and each page
    // written once, instead of copied, read back and written again. The
    // record page writers call these, CopySiteDocument, photos and
    // referRecord from several threads at once.
    QString copyModel(const QString& model, const QString& target) const;
    // Writes a page named by copyModel (or fills an existing page in place).
    void fillModel(const QString& file, const Placeholders& values) const;
    // Writes picture bytes unchanged; throws naming the file on failure.
    void writeBytes(const QString& file, const QByteArray& bytes) const;
    // Brings a document and its square thumbnail into "doc" once per build
    // (`replace` writes them again, as the album page does). False when the
    // document has no readable file or picture: it is left out, its name in
    // result.leftOut, and no page may link it.
    bool CopySiteDocument(Rows& row, bool replace = false);
    // A gallery item of a document section.
    QString galleryItem(Rows& row, const QString& gallery, bool closingBreak) const;
    // The documents of a record through its link table, with the columns
    // CopySiteDocument and galleryItem read; one bound parameter, the owner.
    static QString documentsSql(const char* linkTable, const char* ownerColumn, const char* orderColumn);
    // The gallery items of one owner's documents, each brought into the site.
    QString documentSection(Rows& docs, int ownerId, const QString& gallery, bool closingBreak);
    // The photo items of a person ("images/<id>_<n>.jpg" below `prefix`) and
    // the two slider flags; the sex picture when there is no main photo.
    void photos(Placeholders& p, Rows& avatars, const QByteArray& mainPhoto, int persId, bool female,
                const QString& prefix, const QString& list, const QString& flag1, const QString& flag2);
    // A reference record met in an event value, written once after the events.
    void referRecord(const QString& kind, int id);
    // Whether an event value named the reference record.
    bool referred(const QString& kind, int id) const;
    bool character(const QString& choice, int n) const;
    QString sexText(const QString& sex) const;

private:
    void loadPrivacy();

    const SiteProgress& progress_;
    DateCache dates_;
    QHash<int, QString> places_;
    QHash<int, QHash<int, QString>> dicts_;
    QSet<int> hiddenPersons_, hiddenFamilies_, hiddenEvents_, hiddenDocs_;
    QHash<int, bool> documentsDone_; // DOC_ID -> brought into the site
    mutable QHash<QString, QString> models_;       // model path -> its text
    mutable QHash<QString, QString> pendingPages_; // target -> model path
    QSet<QString> referenceKeys_;
    QSet<QString> photosWritten_;
    std::unique_ptr<datasets::CalcLookups> lookups_;
    // What the record page writers' threads share.
    mutable std::mutex pagesMutex_, documentsMutex_, referencesMutex_, photosMutex_;
    // The documents left off the site by key: pages written on several threads
    // meet them in any order, and the list is the same whatever that order.
    std::map<int, QString> leftOut_;
    // True for the first caller of a photo's file, which writes it.
    bool claimPhoto(const QString& file);

public:
    datasets::CalcLookups& lookups() { return *lookups_; }
};

} // namespace kl::site
