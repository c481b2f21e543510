#pragma once

#include "platform/ui/RepositoryItem.h"

#include <QPointer>

namespace kl::db {
class Dataset;
}

namespace kl::ui {

// Stores the key of a row of a list dataset and shows one of its columns; the
// editor is a drop-down of the list's rows (a fixed list: only listed keys).
class LookupItem : public RepositoryItem {
    Q_OBJECT
public:
    explicit LookupItem(QObject* parent = nullptr);

    void setListDataset(db::Dataset* dataset);
    db::Dataset* listDataset() const { return list_; }
    void setKeyField(const QString& name) { keyField_ = name; }
    const QString& keyField() const { return keyField_; }
    void setListField(const QString& name) { listField_ = name; }
    const QString& listField() const { return listField_; }
    void setShowHeader(bool on) { showHeader_ = on; }
    bool showHeader() const { return showHeader_; }

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    // The list column of the row whose key equals `value`; empty when none does.
    QString displayText(const QVariant& value) const override;
    QVariant exportValue(const QVariant& value) const override { return displayText(value); }

private:
    QPointer<db::Dataset> list_;
    QString keyField_;
    QString listField_;
    bool showHeader_ = false;
};

} // namespace kl::ui
