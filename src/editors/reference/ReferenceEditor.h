#pragma once

#include "common/strings/LocRes.h"
#include "editors/RecordEditor.h"
#include "editors/reference/ReferencePicture.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <initializer_list>
#include <utility>
#include <vector>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace kl {

class TcxPlaceEditM;

// What the editors of the reference records (rewards, battles, churches,
// cemeteries, dynasties, tasks, sources, repositories) share beyond the
// record editor: the captioned rows of their forms, the change mark that a
// load does not set, the record's picture, the row written from a list of
// columns, the change-history row and the one way a save reports failure.
// Each editor keeps only its own fields and rules.
class ReferenceEditor : public RecordEditor {
    Q_OBJECT
public:
    ReferenceEditor(const QString& registryKey, QWidget* parent = nullptr);

    // The record's picture (for editors that have one).
    void setPicture(const QImage& image);
    const EditorPicture& picture() const { return foto_; }

protected:
    // A form row: the field and the caption key of its label.
    using Row = std::pair<QWidget*, LocRes>;
    // Adds captioned rows to a form; the captions are set again by localizeRows().
    void addRows(QFormLayout* form, std::initializer_list<Row> rows);
    void localizeRows();
    // Every edit of these fields marks the record changed (not while loading).
    void watch(std::initializer_list<QWidget*> fields);

    // The caption of the edit mode: the text of `caption` and the record's key.
    void setEditMode(LocRes caption, int id);
    // The record's columns in the order given; empty when there is no such row.
    static std::vector<QVariant> loadRow(const QString& table, const QString& keyColumn, int id, const QStringList& columns);

    // The change mark, ignored while a record is being shown.
    void changed();
    bool filling() const { return filling_; }
    // Between beginFill() and endFill() the fields are filled from the record;
    // endFill takes the baseline (a new record counts as modified).
    void beginFill();
    void endFill(bool modified);

    // The picture group of the record's picture ("Select from disk...",
    // "Delete" and the further picture commands), shown over `placeholder`
    // when there is none.
    QGroupBox* makePictureBox(const QString& groupName, const std::function<QImage()>& placeholder);
    void showPicture();
    void clearPicture();
    QLabel* imgFoto = nullptr;
    EditorPicture foto_;
    // Whether the picture was set or removed since the record was shown.
    bool pictureTouched_ = false;

    // Shows a stored place (its map name unless blank, else its long name).
    static void showStoredPlace(TcxPlaceEditM* edit, const QVariant& placeId);
    // A stored key or code shown in a drop-down (none chosen for null), and
    // the value to store from it (null when none is chosen).
    static void selectValue(QComboBox* box, const QVariant& stored);
    static QVariant chosenValue(const QComboBox* box);
    // A null key, and a key that may be missing.
    static QVariant noKey();
    static QVariant keyValue(const std::optional<int>& id);
    // Marks the fields whose text is no date (an empty one is none); false then.
    bool requireIsoDates(std::initializer_list<QLineEdit*> fields);

    // The columns of a record written as a new row of `table` or over row
    // `id` (below 1: new); `insertOnly` and `updateOnly` are fixed
    // "COLUMN = expression" pairs of the program's own (never data). Returns
    // the row's key.
    using Columns = std::vector<std::pair<QString, QVariant>>;
    static int writeRow(const QString& table, const QString& keyColumn, int id, const Columns& values,
                        const QStringList& insertOnly = {}, const QStringList& updateOnly = {});
    // Writes the picture of row `id` only when it was set or removed since
    // the record was shown: an untouched one is not encoded again.
    void writeTouchedPicture(const QString& table, const QString& keyColumn, int id);
    // The change-history row of a save: ACTION_ID 0 for a new record, 1 for a change.
    static void writeHistory(const QString& table, const QString& keyColumn, int id, bool isNew);
    // One save: the wait cursor, `write` in a transaction, a failure shown
    // unless already reported and `failed` run; false keeps the window open.
    bool runSave(const std::function<void()>& write, const std::function<void()>& failed = {});
    // A required text field left blank is marked; false then.
    bool requireText(QLineEdit* field);

private:
    std::vector<Row> rows_;
    std::vector<QFormLayout*> forms_;
    std::function<QImage()> placeholder_;
    bool filling_ = false;
};

} // namespace kl
