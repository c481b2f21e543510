#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace kl {

// Whether the page file as the program wrote it holds a link (an href) to
// `url`: what a page's script made of a link afterwards is not in the file.
bool pageHoldsLink(const QString& pageFile, const QUrl& url);

// Hands a link the user clicked on a page the program showed to the
// desktop's browser: at once when the page as written held that link, else
// only after the user saw the full address in a question and said Yes. An
// address a page's script went to by itself (`byUser` false) never leaves.
void openClickedLink(const QUrl& url, bool byUser, const QString& pageFile, QWidget* parent);

} // namespace kl
