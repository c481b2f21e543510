#pragma once

#include "editors/reference/ReferenceEditor.h"

#include "editors/reference/ReferencePicture.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

namespace kl {

// The reward editor: name, kind, level, status, country, dates, numbers,
// texts and the pictures of the award and of its ribbon bar.
class TfmReward : public ReferenceEditor {
    Q_OBJECT
public:
    explicit TfmReward(QWidget* parent = nullptr);

    void PrepareNew();
    void Load(int rewardId);
    void Localize();

    // A picture put into the award (`bar` false) or bar box; a null image empties it.
    void setPicture(bool bar, const QImage& image);
    const EditorPicture& picture(bool bar) const { return bar ? plank_ : foto_; }
    // The country chosen (0 for none) and its name.
    void setCountry(int countryId, const QString& name);
    void bnCountryClick();

    int fRewardId = -1;
    int draftRecordId() const override { return fRewardId; }
    int fCountryId = 0;

    QLineEdit* edRewardName = nullptr;
    QComboBox* cbKind = nullptr;
    QComboBox* cbLevel = nullptr;
    QComboBox* cbStatus = nullptr;
    QLineEdit* edCountry = nullptr;
    QToolButton* bnCountry = nullptr;
    QSpinBox* edNumberDegrees = nullptr;
    QLineEdit* edWhoAward = nullptr;
    QLineEdit* edReason = nullptr;
    QLineEdit* edFoundedDate = nullptr;
    QLineEdit* edFoundedBy = nullptr;
    QLineEdit* edStartDate = nullptr;
    QLineEdit* edEndDate = nullptr;
    QSpinBox* edQty = nullptr;
    QLineEdit* edMotto = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QLabel* imgFotoReward = nullptr;
    QLabel* imgFotoPlank = nullptr;

protected:
    bool save() override;

private:
    void showPictures();
    void loadPicture(bool bar);
    EditorPicture plank_; // the bar's picture beside the reward's own (foto_)
};

bool ShowReward(bool edit, int& id);

} // namespace kl
