#pragma once

#include "platform/ui/RepositoryItem.h"

#include <QUrl>

#include <functional>

namespace kl::ui {

// A web or mail link shown as a link; one click opens it as it stands (no
// scheme is added). Only http, https and mailto links are ever opened.
class HyperLinkItem : public RepositoryItem {
    Q_OBJECT
public:
    explicit HyperLinkItem(QObject* parent = nullptr);

    // The link a stored text opens, or an empty URL when it may not be opened.
    static QUrl openableLink(const QString& text);
    // Replaces the opener (tests; the default hands the link to the desktop).
    void setOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

    QWidget* createEditor(QWidget* parent) override;
    void setEditorValue(QWidget* editor, const QVariant& value) const override;
    QVariant editorValue(const QWidget* editor) const override;
    void styleCell(QStyleOptionViewItem& option, const QVariant& value) const override;
    bool cellClicked(const QVariant& value) override;

private:
    std::function<void(const QUrl&)> opener_;
};

} // namespace kl::ui
