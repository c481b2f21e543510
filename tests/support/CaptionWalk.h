#pragma once

// What a user reads in a window, gathered for the language and clipping checks:
// the texts of the visible labels, buttons, group boxes, tabs, list items and
// column headers. Header only: the test programs that use it link the string
// table themselves.

#include "common/strings/UIStringTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTreeView>

#include <vector>

namespace kl::test {

struct ShownCaption {
    QString text;
    QString where; // the widget's object name, or its class when unnamed
    bool clipped = false;
};

// A caption as the string table holds it: without mnemonics, the colon or
// dots the windows add, a trailing count or version.
inline QString normalizedCaption(QString s)
{
    s.remove(QLatin1Char('&'));
    s = s.simplified();
    static const QRegularExpression tail(QStringLiteral("(\\s*\\(\\d+\\)|\\s+1\\.16|:|\\.\\.\\.|…)$"));
    for (int i = 0; i < 3; ++i)
        s.remove(tail);
    return s.trimmed();
}

// Every named UI string as the current language gives it, normalised.
inline QSet<QString> currentStringTexts()
{
    QSet<QString> out;
    const UIStringTable& t = UIStringTable::instance();
    for (int i = 0; i < t.count(); ++i) {
        const QString s = normalizedCaption(t.text(i));
        if (!s.isEmpty())
            out.insert(s);
    }
    return out;
}

inline QString whereOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

inline void addHeader(std::vector<ShownCaption>& out, const QHeaderView* h, const QString& where)
{
    if (!h || !h->isVisible() || !h->model() || h->orientation() != Qt::Horizontal)
        return;
    const QFontMetrics fm(h->font());
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        // The last section of a stretching header takes what is left; a caption
        // wider than its section is drawn cut.
        const bool last = h->stretchLastSection() && h->visualIndex(c) == h->count() - 1;
        const bool clipped = !last && h->sectionSize(c) < fm.horizontalAdvance(text) + 8;
        out.push_back({text, where + QStringLiteral(" header"), clipped});
    }
}

// The captions shown inside `root` (itself included), visible ones only.
inline std::vector<ShownCaption> shownCaptions(QWidget* root)
{
    std::vector<ShownCaption> out;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (!w->isVisible())
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            QString text = l->text();
            if (l->textFormat() != Qt::PlainText && Qt::mightBeRichText(text))
                text = QTextDocumentFragment::fromHtml(text).toPlainText();
            if (text.trimmed().isEmpty())
                continue;
            const QFontMetrics fm(l->font());
            const bool single = !l->wordWrap() && !text.contains(QLatin1Char('\n'));
            const bool clipped = single && l->contentsRect().width() > 0
                && l->contentsRect().width() + 1 < fm.horizontalAdvance(text) + 2 * l->margin() + l->indent() * 0;
            out.push_back({text, whereOf(l), clipped});
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().trimmed().isEmpty())
                continue;
            const bool clipped = b->width() + 1 < b->sizeHint().width() && b->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored;
            out.push_back({b->text(), whereOf(b), clipped});
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!g->title().isEmpty())
                out.push_back({g->title(), whereOf(g), g->width() < QFontMetrics(g->font()).horizontalAdvance(g->title())});
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            const QFontMetrics fm(bar->font());
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty())
                    continue;
                const bool clipped = bar->tabRect(i).width() < fm.horizontalAdvance(bar->tabText(i)) + 8;
                out.push_back({bar->tabText(i), whereOf(bar) + QStringLiteral(" tab"), clipped});
            }
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i)
                if (!list->item(i)->isHidden() && !list->item(i)->text().isEmpty())
                    out.push_back({list->item(i)->text(), whereOf(list) + QStringLiteral(" item"), false});
        } else if (auto* t = qobject_cast<QTableView*>(w)) {
            addHeader(out, t->horizontalHeader(), whereOf(t));
        } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            addHeader(out, tree->header(), whereOf(tree));
        }
    }
    return out;
}

// Captions that read in another language (a text of the other languages'
// tables that the current table does not have) or are a field's bare name.
inline QStringList staleCaptions(const std::vector<ShownCaption>& shown, const QSet<QString>& current,
                                 const QSet<QString>& others)
{
    // A database field's own name (BIRTH_DATE_ID) is never a caption.
    static const QRegularExpression fieldName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    QStringList out;
    for (const ShownCaption& c : shown) {
        const QString n = normalizedCaption(c.text);
        if (!n.contains(letter))
            continue;
        if ((others.contains(n) && !current.contains(n)) || fieldName.match(n).hasMatch())
            out << c.where + QStringLiteral(": ") + c.text;
    }
    out.removeDuplicates();
    return out;
}

inline QStringList clippedCaptions(const std::vector<ShownCaption>& shown)
{
    QStringList out;
    for (const ShownCaption& c : shown)
        if (c.clipped)
            out << c.where + QStringLiteral(": ") + c.text;
    out.removeDuplicates();
    return out;
}

} // namespace kl::test
