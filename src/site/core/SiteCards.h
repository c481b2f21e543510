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

    // The chart body with its drawing's style in a file of the tree folder
    // (one per style), every card group ("<g class="g_node" ...>...</g>")
    // folded, and every line that is one element met on many earlier pages
    // (a fan chart's sectors, the shapes every chart defines) folded the
    // same way; the script's element follows the chart when anything was folded.
    QString fold(const QString& body);
    // Writes the styles, and the forms and the script when a page has
    // folded markup, into `treeFolder`; throws naming the file on failure.
    void write(const QString& treeFolder) const;

    int formCount() const { return static_cast<int>(forms_.size()); }

private:
    // The card's value in its placeholder: its form's number, then its values.
    QString foldCard(QStringView card);
    // The body with its lines met on many pages before folded; `folded` set when one was.
    QString foldRepeatedLines(const QString& body, bool& folded);
    int formOf(const QString& formText);
    // The body with its drawing's style element importing the style's file.
    QString shareStyle(const QString& body);

    QHash<QString, int> formByText_;
    QStringList forms_; // each a JSON list of texts and value numbers
    QHash<QString, int> styleByText_;
    QStringList styles_; // "chart_<n>.css" holds styles_[n - 1]
    // How often each line was met, by its hash (two lines of one hash only
    // fold sooner).
    QHash<size_t, int> linesMet_;
};

} // namespace kl::site
