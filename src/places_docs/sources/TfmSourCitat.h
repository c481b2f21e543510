#pragma once

#include "editors/RecordEditor.h"

#include <QLineEdit>
#include <QVariant>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kl {

// The source field of the citation dialog: read only, a pick button, and
// Backspace empties it.
class SourceEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onClear;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The citation dialog: the source, the page or address, the text from the
// source and the reliability of one citation. It writes nothing itself: the
// caller sets the caption and the values, shows it, and on OK reads them.
// OK checks the values; Cancel closes without a question.
class TfmSourCitat : public RecordEditor {
    Q_OBJECT
public:
    explicit TfmSourCitat(QWidget* parent = nullptr);
    ~TfmSourCitat() override;

    // The chosen source: its SOUR_ID (-1 when none) and name. Setting the
    // source reads its MEDIA_TYPE and adapts the page and text fields.
    void setSource(int sourId, const QString& name);
    int sourId() const { return sourId_; }
    QString sourName() const { return edSour->text(); }
    // MEDIA_TYPE of the chosen source: 0 page or position, 1 web address,
    // 2 a story (no page), 3 no page; 0 when no source is set.
    int sourceType() const { return sourceType_; }

    QString page() const;
    void setPage(const QString& page);
    QString sourText() const;
    void setSourText(const QString& text);
    // The reliability (a DICT_VAL value of dictionary 12); null for the list's
    // last item, "not given", which a new citation shows: a citation need
    // not say how reliable it is (imported ones mostly do not).
    QVariant quay() const;
    void setQuay(const QVariant& value);

    // Picks the source through the pick dialog (sources, single choice).
    void bnSourClick();
    // The OK checks: every failing field is marked at once; false keeps the dialog open.
    bool validate();
    // Whether a field carries the "Please enter a value" mark.
    static bool isMarked(const QWidget* field);
    // The record the citation goes to once the dialog ends (empty for one
    // that its caller's own editor writes): kept with the changes when the
    // program is closed from outside, to offer them back on that record.
    void setDraftOwner(const QJsonObject& owner) { draftOwner_ = owner; }
    QJsonObject draftContext() const override;

    SourceEdit* edSour = nullptr;
    QAction* bnSour = nullptr;
    QPlainTextEdit* edPage = nullptr;
    QPlainTextEdit* edSourText = nullptr;
    QComboBox* cbQuay = nullptr;
    QLabel* lbSour = nullptr;
    QLabel* lbPage = nullptr;
    QLabel* lbSourText = nullptr;
    QLabel* lbQuay = nullptr;
protected:
    // Nothing is written: OK only checks the values.
    bool save() override { return validate(); }
    void firstShow() override;

private:
    void applySourceType();
    void mark(QWidget* field, bool invalid);

    int sourId_ = -1;
    QJsonObject draftOwner_;
    int sourceType_ = 0;
    bool quayWasReadOnly_ = true;
};

} // namespace kl
