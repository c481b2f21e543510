#pragma once

#include "editors/RecordEditor.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace kl {

// The notes of one record in a larger window, written straight into the
// record's NOTES column on OK; its check box carries the program-wide
// word-wrap setting of notes.
class TfmComment : public RecordEditor {
    Q_OBJECT
public:
    explicit TfmComment(QWidget* parent = nullptr);

    // Kind 0 person, 1 family, 2 event, 3 and 4 document, 5 read-only text.
    void prepare(int kind, int id, const QString& text);
    void Localize();
    bool wordWrap() const;

    QPlainTextEdit* edNotes = nullptr;
    QCheckBox* cbWordWrap = nullptr;
    QLabel* lbNotes = nullptr;

    int fKind = 0;
    int fId = -1;
    int draftRecordId() const override { return fId; }
    QJsonObject draftContext() const override;

protected:
    bool save() override;
};

// Shows the notes; true on OK (or Yes to the save question), with `text` then
// the text as it stood, already stored for kinds 0 to 4. False leaves `text`.
bool EditNotes(int kind, int id, QString& text);

} // namespace kl
