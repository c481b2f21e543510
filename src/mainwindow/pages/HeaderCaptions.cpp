/*
 * Widens the columns of a horizontal header until their captions fit. A helper object living as a
 * child of the header listens to the header and its model, gathers their signals and measures the
 * captions again once control is back in the event loop. The public function attaches the helper,
 * or finds the one already there, and measures at once.
 */
#include "mainwindow/pages/HeaderCaptions.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>

namespace kl {

namespace {

// Captions are never cut, but a column is never made wider than this for one.
constexpr int kMaxFit = 320;

class CaptionFit : public QObject {
public:
    explicit CaptionFit(QHeaderView* header)
        : QObject(header), header_(header)
    {
        setObjectName(QStringLiteral("captionFit"));
        connect(header, &QHeaderView::sectionCountChanged, this, [this] { schedule(); });
        follow();
    }

    // Clears pending_ first, so a change arriving during the pass can schedule another one, and
    // catches up with a replaced model before reading captions.
    void fit()
    {
        pending_ = false;
        follow();
        QHeaderView* h = header_;
        if (!h || !h->model() || h->orientation() != Qt::Horizontal)
            return;
        const QFontMetrics fm(h->font());
        const int mark = h->isSortIndicatorShown() ? 14 : 0;
        int shared = 0;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString caption = h->model()->headerData(c, Qt::Horizontal).toString();
            if (caption.isEmpty())
                continue;
            // A caption 50 pixels wide needs 66, or 80 with the sort mark; one of 400 is held at
            // 320.
            const int need = qMin(kMaxFit, fm.horizontalAdvance(caption) + 16 + mark);
            const QHeaderView::ResizeMode mode = h->sectionResizeMode(c);
            // A stretched section takes its size from the header, so its need can only be met
            // through the common minimum below.
            if (mode == QHeaderView::Stretch) {
                shared = qMax(shared, need);
                continue;
            }
            if (mode != QHeaderView::Interactive && mode != QHeaderView::Fixed)
                continue;
            // Compares the visual position, since columns may have been moved by the user.
            if (h->stretchLastSection() && h->visualIndex(c) == h->count() - 1)
                continue;
            if (h->sectionSize(c) < need)
                h->resizeSection(c, need);
        }
        // The minimum holds for every section of the header; it is only ever raised here.
        if (shared > h->minimumSectionSize())
            h->setMinimumSectionSize(shared);
    }

private:
    void schedule()
    {
        // A burst of signals leads to a single pass, which runs after the model has finished its
        // change.
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] { fit(); });
    }
    // The header may get another model: its signals are followed instead.
    void follow()
    {
        QAbstractItemModel* m = header_ ? header_->model() : nullptr;
        // An unchanged model returns early, so its signals are never connected twice.
        if (m == model_)
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = m;
        if (!m)
            return;
        connect(m, &QAbstractItemModel::headerDataChanged, this, [this] { schedule(); });
        connect(m, &QAbstractItemModel::modelReset, this, [this] { schedule(); });
        connect(m, &QAbstractItemModel::layoutChanged, this, [this] { schedule(); });
    }

    QPointer<QHeaderView> header_;
    QPointer<QAbstractItemModel> model_;
    bool pending_ = false;
};

} // namespace

void keepCaptionsWhole(QHeaderView* header)
{
    if (!header || header->orientation() != Qt::Horizontal)
        return;
    QObject* kept = header->findChild<QObject*>(QStringLiteral("captionFit"), Qt::FindDirectChildrenOnly);
    // The cast relies on this object name being used for CaptionFit alone.
    auto* fit = kept ? static_cast<CaptionFit*>(kept) : new CaptionFit(header);
    fit->fit();
}

} // namespace kl
