#pragma once

#include "common/places/GeocodeSearch.h"
#include "common/places/LifePath.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kl {

namespace db {
class Query;
}

// The values of one citation as its dialog shows and returns them.
struct HostCitation {
    int sourId = -1;
    QString sourName;
    QString page;
    QString sourText;
    QVariant quay; // null when no reliability is chosen
    // Where the citation is written once the dialog ends with OK (the owner
    // record's kind, its key and the citation's key, -1 for a new one): kept
    // with unsaved changes when the program is closed from outside.
    int ownerKind = -1;
    int ownerId = -1;
    int citationId = -1;
};

// The values of one person name as the name dialog shows and returns them.
struct PersNameValues {
    int typeId = 0;
    QString lastName;
    QString firstName;
    QString middleName;
    QString prefName;
    QString sufName;
    QString nick;
    QString prefFName;
    QString altName;
    QString notes;
};

// The values of one historical place name as its dialog shows and returns
// them: the place's name above (read only), an empty date is a null date.
struct PlaceNameValues {
    QString placeName;
    QDate dateStart;
    QDate dateEnd;
    QString shortName;
    QString longName;
    QString notes;
};

// The editors and windows of later folders that the main window opens. The
// main block installs each entry (tests install scripted fakes); a command
// whose entry is not installed is disabled. The signatures follow the
// routines they stand for.
struct EditorHost {
    // Person editor: mode 0 new, 1 edit, 2 view; relKind "" or the kind of
    // relative a new person becomes ("FATHER", "WIFE", "SON", ...).
    std::function<bool(int mode, const QString& relKind, int relPersId, int secondPersId, int& persId,
                       bool& changed)>
        ShowPers;
    std::function<bool(int persId, bool ownTransaction)> DeletePers;
    // Family editor: mode 0 new (the new id comes back), 1 edit.
    std::function<bool(int mode, int& famId)> ShowFam;
    // Pick dialog for a record kind; role/id1/id2 are the filter context.
    std::function<bool(int kind, int currentId, const QString& role, int id1, int id2, QMap<int, QString>& chosen,
                       bool multi)>
        ShowSearch;
    // Crop dialog over a picture file: the stored portrait JPEG on OK.
    std::function<std::optional<QByteArray>(QWidget* parent, const QString& path, bool fit)> TfmSelectImage;
    // Name dialog: shows the values under the caption, returns them on OK.
    std::function<bool(const QString& caption, PersNameValues& values)> TfmPersName;
    // Citation dialog: shows the values under the caption, returns them on OK.
    std::function<bool(const QString& caption, HostCitation& values)> TfmSourCitat;
    std::function<bool(int persId)> ShowTwins;
    std::function<void()> ShowFind;
    std::function<bool(int& fatherId, int& motherId)> ShowFamilyWizard;
    std::function<bool(int mode, int& dynastyId)> ShowDynasty;
    std::function<bool(int persId, int kind)> ShowTree;
    std::function<void(const QString& reportCode, int recordId, const QString& extraText)> ShowPreview;
    std::function<void(const QString& historyTable, int recordId)> ShowHistory;
    std::function<bool(int mode, int eventType, int mainPerson, int& eventId, int dictValueId, int dictKind)>
        ShowEvenPers;
    std::function<bool(int mode, int parentPlaceId, int& placeId)> ShowPlace;
    // File-type dialog: the typed extension and the chosen DOC_TYPE_ID on OK.
    std::function<bool(QString& ext, int& docTypeId)> TfmFileExt;

    // --- reference records ---
    // Mode 0 new, 1 edit; the record's id comes back on true.
    std::function<bool(int mode, int categoryId, int& evenTypeId)> ShowEventType;
    std::function<bool(int evenTypeId)> DeleteEventType;
    std::function<bool(int mode, int& rewardId)> ShowReward;
    std::function<bool(int rewardId)> DeleteReward;
    std::function<bool(int mode, int parentBattleId, int& battleId)> ShowBattle;
    std::function<bool(int battleId)> DeleteBattle;
    std::function<bool(int mode, int& churchId)> ShowChurch;
    std::function<bool(int churchId)> DeleteChurch;
    std::function<bool(int mode, int& cemeteryId)> ShowCemetery;
    std::function<bool(int cemeteryId)> DeleteCemetery;
    std::function<bool(int dynastyId)> DeleteDynasty;
    std::function<bool(int mode, int persId, int& taskId)> ShowTask;
    std::function<bool(int taskId)> DeleteTask;

    // --- places ---
    // Deletes the place and its row, clearing every reference to it, after
    // asking; the caller has refused the root and places with places below.
    std::function<bool(int placeId)> DeletePlace;
    // Historical-name dialog under the caption: the values shown, returned on OK.
    std::function<bool(const QString& caption, PlaceNameValues& values)> TfmPlaceName;
    // The geocoding search window of "Find and create": on OK the chosen
    // result and its components with the user's ticks.
    std::function<bool(MestoRow& result, std::vector<MestoDetailRow>& details)> TfmPlaceGoogleFind;

    // --- documents ---
    // Document editor: mode 0 turns fileName into a new document in albumId,
    // linked to persId when above 0; mode 1 edits docId.
    std::function<bool(int mode, const QString& fileName, int albumId, int persId, int& docId)> ShowDoc;
    // Image viewer over the documents (its pictures only), starting at
    // currentDocId; true when the user changed something there.
    std::function<bool(const QList<int>& docIds, int currentDocId, bool slideShow)> ShowPreviewImages;
    // The same over the rows of an open documents list (the documents page),
    // starting at its current document; the list is refreshed on that
    // document when something was changed there.
    std::function<bool(db::Query& documents, bool slideShow)> ShowPreviewImagesQuery;
    // Album dialog: the caption's mode (0 new, 1 edit), the values shown and
    // returned on OK; the caller writes the row.
    std::function<bool(int mode, QString& name, QString& notes, int& imageIndex)> TfmAlbum;

    // --- sources and repositories ---
    std::function<bool(int mode, int& sourId)> ShowSour;
    std::function<bool(int sourId)> DeleteSour;
    std::function<bool(int mode, int& repoId)> ShowRepo;
    std::function<bool(int repoId)> DeleteRepo;

    // --- events and tasks ---
    // The life-path map of a person's events, in the events grid's order.
    std::function<void(std::vector<LifePathRow> rows)> ShowLifePath;
    // Deletes a family with its links (the delete of a marriage event may take it along).
    std::function<bool(int famId, bool ownTransaction)> DeleteFam;
    std::function<bool(int persEvenId, bool ownTransaction)> DeleteEvenPers;
    // Notes dialog of a record kind (3: document); the text comes back on true.
    std::function<bool(int kind, int id, QString& text)> EditNotes;
};

} // namespace kl
