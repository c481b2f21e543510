#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kl::site {

// The cards of the site's charts, their shared markup kept once per site.
// Each card is drawn at its group's origin, so two cards of a template differ
// only in their person, position and texts: a page keeps a card as
// `<g data-card='3<12<340<200<Ann'/>` (its form's number and its own values),
// and the forms wait in the tree folder's script, which puts every card back
// in its place as the page is read.
class SiteCards {
public:
    // The file beside the chart pages that holds the forms and the script.
    static const QString kScript;

    // The chart body with every card group ("<g class="g_node" ...>...</g>")
    // folded and the script's element after the chart; a body without
    // cards stays as it is.
    QString fold(const QString& body);
    // Writes the forms and the script into `treeFolder`, when a page has
    // cards; throws naming the file on failure.
    void write(const QString& treeFolder) const;

    int formCount() const { return static_cast<int>(forms_.size()); }

private:
    // The card's value in its placeholder: its form's number, then its values.
    QString foldCard(QStringView card);

    QHash<QString, int> formByText_;
    QStringList forms_; // each a JSON list of texts and value numbers
};

} // namespace kl::site
