#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace kl {

// The values of one citation as its dialog shows and returns them.
struct HostCitation {
    int sourId = -1;
    QString sourName;
    QString page;
    QString sourText;
    QVariant quay; // null when no reliability is chosen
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

    // --- places ---

    // --- documents ---

    // --- sources and repositories ---

    // --- events and tasks ---
};

} // namespace kl
