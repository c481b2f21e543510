#pragma once

#include "editors/reference/ReferenceEditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace kl {

class PlaceFieldController;
class TcxPlaceEditM;

// The cemetery editor: name, kind, type, city, place, year of opening, area,
// columbarium, notes and a photo.
class TfmCemetery : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmCemetery(QWidget* parent = nullptr);

    void PrepareNewCemetery();
    void LoadCemetery(int cemeteryId);
    void Localize();

    int fCemeteryId = -1;
    int draftRecordId() const override { return fCemeteryId; }

    QLineEdit* edName = nullptr;
    QComboBox* cbKind = nullptr;
    QComboBox* cbType = nullptr;
    QLineEdit* edCity = nullptr;
    TcxPlaceEditM* edPlace = nullptr;
    QSpinBox* edOpenYear = nullptr;
    // The area in hectares, typed in the interface locale; empty or 0 is none.
    QLineEdit* edSquare = nullptr;
    QCheckBox* cbIsColumb = nullptr;
    QPlainTextEdit* edNotes = nullptr;

protected:
    bool save() override;

private:
    PlaceFieldController* places_ = nullptr;
};

bool ShowCemetery(bool edit, int& id);

} // namespace kl
