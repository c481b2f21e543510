#pragma once

#include "editors/reference/ReferenceEditor.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kl {

class DateField;
class PlaceFieldController;
class TcxDateEditM;
class TcxPlaceEditM;

// The church editor: name, confession, diocese, deanery, style, the dates of
// first mention and construction, status, state, web site, city, place,
// notes and a photo.
class TfmChurch : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmChurch(QWidget* parent = nullptr);

    void PrepareNewChurch();
    void LoadChurch(int churchId);
    void Localize();

    int fChurchId = -1;
    int draftRecordId() const override { return fChurchId; }

    QLineEdit* edName = nullptr;
    QLineEdit* edConfession = nullptr;
    QLineEdit* edEparch = nullptr;
    QLineEdit* edBlagoch = nullptr;
    QLineEdit* edArchStyle = nullptr;
    TcxDateEditM* edFirstDate = nullptr;
    TcxDateEditM* edBuildDate = nullptr;
    QLineEdit* edStatus = nullptr;
    QComboBox* cbState = nullptr;
    QLineEdit* edWeb = nullptr;
    QLineEdit* edCity = nullptr;
    TcxPlaceEditM* edPlace = nullptr;
    QPlainTextEdit* edNotes = nullptr;

protected:
    bool save() override;

private:
    void loadDate(int index, const QVariant& dateId);
    std::vector<DateField*> dates_;
    PlaceFieldController* places_ = nullptr;
};

bool ShowChurch(bool edit, int& id);

} // namespace kl
