#pragma once

#include "editors/events/TfmEvenPers.h"

namespace kl {

// The event editor's work beyond its window: preparing a new event, loading
// a stored one, the main participants, the type pick, dictionary fields, the
// picture and the layout that follows the type. It lives as long as its
// editor, whose controls and state it works on.
class EventEditorActions {
public:
    explicit EventEditorActions(TfmEvenPers& window) : fm(window) {}

    static QString roleCaption(const QString& men, const QString& miss);
    void applyTypeLayout();
    void setupRoles(bool loading);
    void placeMainPerson();
    void setMainMember(int which, int persId, const QString& name);
    void edMainMemberPropertiesButtonClick(int which);
    void chooseType(int evenTypeId, const QString& name);
    void edEvenTypePropertiesButtonClick();
    void setDictValue(QWidget* editor, int recordId);
    void edDictPropertiesButtonClick(QWidget* editor);
    void prefillDictFields();
    void PrepareNewEvent(int persId, int dictKind, int dictRecordId);
    void LoadEvent(int evenId);
    void showPicture();
    void setPicture(const QImage& image, const QByteArray& bytes = {});
    void clearPicture();
    static QByteArray encodeEventPicture(const QImage& image, int quality);
    void bnImgSelectClick();
    void buildPictureMenu();
    void localizePictureMenu();
    void showGridHeaderMenu(QTableWidget* grid, const QPoint& pos);
    QString layoutKey() const;
    void firstShow();
    void storeSettings();

private:
    TfmEvenPers& fm;
};

} // namespace kl
