/*
 * Carries a record between the database and the fields of an editor window. Once the rows are
 * added and the fields watched, a load runs between beginFill and endFill, so that signals raised
 * by the filling do not mark the record changed. A save hands its writes to runSave, which puts
 * them in one transaction; for a new record writeRow has to come first, because it returns the key
 * that the picture and history writes need. The picture lives in foto_, and pictureTouched_
 * decides whether writeTouchedPicture stores it.
 */
#include "editors/reference/ReferenceEditor.h"

#include "common/places/TcxPlaceEditM.h"
#include "common/report/ShowTrace.h"
#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/relations/RelationSql.h"
#include "editors/reference/ReferenceFields.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kl {

ReferenceEditor::ReferenceEditor(const QString& registryKey, QWidget* parent)
    : RecordEditor(registryKey, parent)
{
}

void ReferenceEditor::addRows(QFormLayout* form, std::initializer_list<Row> rows)
{
    // A layout not yet set on a widget has no parent widget; the editor owns the labels then. They
    // start empty and get their text in localizeRows.
    QWidget* owner = form->parentWidget() ? form->parentWidget() : this;
    for (const Row& row : rows) {
        form->addRow(new QLabel(owner), row.first);
        rows_.push_back(row);
    }
    // Several calls may add rows to the same form, so it is listed once only.
    if (std::find(forms_.begin(), forms_.end(), form) == forms_.end())
        forms_.push_back(form);
}

void ReferenceEditor::localizeRows()
{
    // A row does not record which form holds it: labelForField gives null for a field of another
    // form, and the cast of null skips it.
    for (const auto& [field, key] : rows_)
        for (QFormLayout* form : forms_)
            if (auto* label = qobject_cast<QLabel*>(form->labelForField(field)))
                label->setText(GetUIString(key));
    if (bnCancel)
        bnCancel->setText(GetUIString(LocRes::sCancel));
}

void ReferenceEditor::watch(std::initializer_list<QWidget*> fields)
{
    for (QWidget* w : fields) {
        // The mark goes through changed(), so filling_ is read when the signal arrives, not when
        // it is connected.
        auto mark = [this] { changed(); };
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textChanged, this, mark);
        else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
            connect(t, &QPlainTextEdit::textChanged, this, mark);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::currentIndexChanged, this, mark);
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            connect(s, &QSpinBox::valueChanged, this, mark);
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            connect(b, &QAbstractButton::toggled, this, mark);
    }
}

void ReferenceEditor::setEditMode(LocRes caption, int id)
{
    SetMode(ModeEdit, QStringLiteral("%1, [%2]").arg(GetUIString(caption)).arg(id));
}

std::vector<QVariant> ReferenceEditor::loadRow(const QString& table, const QString& keyColumn, int id,
                                               const QStringList& columns)
{
    // Names cannot be bound as SQL parameters, so the table and columns go into the text and must
    // come from the program; only the id is bound.
    return rel::firstRow(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns.join(QStringLiteral(", ")), table, keyColumn),
        {{{}, id}});
}

void ReferenceEditor::changed()
{
    if (!filling_)
        markChanged();
}

void ReferenceEditor::beginFill()
{
    filling_ = true;
}

void ReferenceEditor::endFill(bool modified)
{
    // Set after the fields are filled, so whatever the filling did to the two flags below is
    // overwritten.
    filling_ = false;
    fModified = modified;
    fUserEdited = false;
}

QGroupBox* ReferenceEditor::makePictureBox(const QString& groupName, const std::function<QImage()>& placeholder)
{
    placeholder_ = placeholder;
    // Without its written return type the last callback would return a copy, and the reference
    // taken from it would dangle. The call also sets imgFoto, which the next line uses.
    QGroupBox* group = makeFilePictureGroup(
        this, groupName, imgFoto, [this](const QImage& image) { setPicture(image); }, [this] { markChanged(); },
        [this]() -> const EditorPicture& { return foto_; });
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    return group;
}

void ReferenceEditor::setPicture(const QImage& image)
{
    // A null image removes the picture: foto_ is then not present, and the touched flag makes
    // writeTouchedPicture store a null.
    foto_.set(image);
    pictureTouched_ = true;
    showPicture();
    changed();
}

void ReferenceEditor::showPicture()
{
    if (imgFoto)
        showEditorPicture(imgFoto, foto_, placeholder_ ? placeholder_() : QImage());
}

void ReferenceEditor::clearPicture()
{
    // Unlike setPicture with a null image, this leaves nothing to save, as the touched flag goes
    // back to false.
    foto_ = {};
    pictureTouched_ = false;
    showPicture();
}

void ReferenceEditor::showStoredPlace(TcxPlaceEditM* edit, const QVariant& placeId)
{
    // A null converts to 0, so it ends here too and the edit stays as it was.
    if (placeId.toInt() <= 0)
        return;
    const auto p = rel::firstRow(QStringLiteral("SELECT LONG_NAME, GOOGLE_NAME FROM PLACE WHERE PLACE_ID = ?"),
                                 {{{}, placeId.toInt()}});
    // Keeps the edit's own signals from passing for a change by the user.
    const QSignalBlocker block(edit);
    const QString google = p.empty() ? QString() : p[1].toString();
    edit->setStoredPlace(placeId.toInt(), google.trimmed().isEmpty() ? (p.empty() ? QString() : p[0].toString()) : google);
}

void ReferenceEditor::selectValue(QComboBox* box, const QVariant& stored)
{
    // findData gives -1 for a value that is not in the list, which also leaves nothing chosen.
    box->setCurrentIndex(stored.isNull() ? -1 : box->findData(stored.toInt()));
}

QVariant ReferenceEditor::chosenValue(const QComboBox* box)
{
    return box->currentIndex() >= 0 ? box->currentData() : noKey();
}

QVariant ReferenceEditor::noKey()
{
    return QVariant(QMetaType::fromType<int>());
}

QVariant ReferenceEditor::keyValue(const std::optional<int>& id)
{
    return id ? QVariant(*id) : noKey();
}

bool ReferenceEditor::requireIsoDates(std::initializer_list<QLineEdit*> fields)
{
    bool all = true;
    // The loop does not stop at the first bad date, so all wrong fields are marked in one pass.
    for (QLineEdit* e : fields) {
        bool ok = true;
        isoDateValue(e, ok);
        markRequired(e, !ok, GetUIString(LocRes::sRequestField));
        all = all && ok;
    }
    return all;
}

int ReferenceEditor::writeRow(const QString& table, const QString& keyColumn, int id, const Columns& row,
                              const QStringList& insertOnly, const QStringList& updateOnly)
{
    QStringList columns;
    db::Params values;
    // Columns and values are gathered in the same order, since question marks are matched by
    // position.
    for (const auto& [column, value] : row) {
        columns << column;
        values.push_back({{}, value});
    }
    if (id < 1) {
        QStringList names = columns;
        QStringList marks(columns.size(), QStringLiteral("?"));
        // Split at the first equals sign: "STAMP = now()" gives the name STAMP and, in place of a
        // question mark, the expression now().
        for (const QString& fixed : insertOnly) {
            names << fixed.section(QLatin1Char('='), 0, 0).trimmed();
            marks << fixed.section(QLatin1Char('='), 1).trimmed();
        }
        rel::exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                  values);
        return dmMain->GetMaxID(table, keyColumn);
    }
    QStringList sets;
    for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
    sets << updateOnly;
    // The key goes last, for the question mark in WHERE: with columns A and B and id 7 the values
    // are a, b, 7. An updateOnly pair adds no value, so it must hold no question mark.
    values.push_back({{}, id});
    rel::exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), keyColumn),
              values);
    return id;
}

void ReferenceEditor::writeTouchedPicture(const QString& table, const QString& keyColumn, int id)
{
    // Needs the key of an existing row: with an id below 1 writeRow would insert one.
    if (pictureTouched_)
        writeRow(table, keyColumn, id, {{QStringLiteral("IMAGE_FOTO"), foto_.value(PictureStore::Jpeg400)}});
}

void ReferenceEditor::writeHistory(const QString& table, const QString& keyColumn, int id, bool isNew)
{
    rel::exec(QStringLiteral("INSERT INTO %1 (%2, ACTION_ID, ACTION_DATE) VALUES (?, ?, now())").arg(table, keyColumn),
              {{{}, id}, {{}, isNew ? 0 : 1}});
}

bool ReferenceEditor::runSave(const std::function<void()>& write, const std::function<void()>& failed)
{
    ui::WaitScope wait;
    try {
        db::Transaction t(dmMain->ADOConnection);
        write();
        t.commit();
    } catch (const std::exception& e) {
        // The transaction object is already destroyed here, so the callback runs outside it, and
        // before the failure is shown.
        if (failed)
            failed();
        if (!dynamic_cast<const ReportedError*>(&e))
            ShowTrace(e);
        return false;
    }
    // Reached only after the commit; a failed save leaves the flag alone.
    fModified = false;
    return true;
}

bool ReferenceEditor::requireText(QLineEdit* field)
{
    if (!field->text().trimmed().isEmpty())
        return true;
    markRequired(field, true, GetUIString(LocRes::sRequestField));
    return false;
}

} // namespace kl
