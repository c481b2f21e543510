#include "mainwindow/pages/PersonPanelView.h"

#include "common/strings/UIStrings.h"
#include "database/panels/PersonPanel.h"
#include "platform/ui/PlainText.h"

#include <QGridLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace kl {

namespace {

// Rows: item number, second item, value labels, caption key.
struct RowDef {
    int item;
    int second;
    const char* first;
    const char* secondLabel;
};
const RowDef kRows[] = {
    {1, 12, "LBL_1_1", "LBL_1_2"}, {3, 0, "LBL_2_2", nullptr}, {4, 0, "LBL_3_1", nullptr},
    {5, 13, "LBL_4_1", "LBL_4_2"}, {2, 14, "LBL_9_1", "LBL_9_2"}, {6, 0, "LBL_5_1", nullptr},
    {7, 0, "LBL_6_1", nullptr},    {8, 0, "LBL_7_1", nullptr},    {9, 0, "LBL_7_2", nullptr},
    {10, 0, "LBL_8_1", nullptr},
};

class ClickLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && onClick)
            onClick();
        QLabel::mouseReleaseEvent(e);
    }
};

// The longest date text that is never wrapped ("about 31 December 1821,").
constexpr int kDateOnOneLine = 32;

} // namespace

PersonPanelView::PersonPanelView(const QString& layoutName, const QString& suffix, QWidget* parent)
    : QWidget(parent), layoutName_(layoutName), suffix_(suffix)
{
    setObjectName(layoutName);
    // A grid, not a form layout: rows are shown and hidden by their widgets.
    form_ = new QGridLayout(this);
    form_->setContentsMargins(6, 4, 6, 4);
    form_->setHorizontalSpacing(10);
    form_->setVerticalSpacing(3);
    form_->setColumnStretch(1, 1);
    for (const RowDef& r : kRows) {
        if (r.item == 5) {
            auto* sep = new QFrame(this);
            sep->setObjectName(layoutName + QStringLiteral("SeparatorItem1"));
            sep->setFrameShape(QFrame::HLine);
            sep->setFrameShadow(QFrame::Sunken);
            form_->addWidget(sep, form_->rowCount(), 0, 1, 2);
            separator_ = sep;
        }
        addRow(r.item, r.second, r.first, r.secondLabel);
    }
    localize();
}

QWidget* PersonPanelView::addRow(int item, int secondItem, const char* first, const char* second)
{
    auto* caption = new ClickLabel(this);
    caption->setObjectName(layoutName_ + QStringLiteral("Item%1Caption").arg(item));
    auto* field = new QWidget(this);
    field->setObjectName(layoutName_ + QStringLiteral("Item%1").arg(item));
    field->setProperty("Tag", -1);
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto makeLabel = [this, row, field](const char* name) {
        auto* l = new ClickLabel(field);
        const QString base = QString::fromLatin1(name);
        l->setObjectName(base + suffix_);
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setProperty("Tag", 0);
        // The phone and e-mail labels act on their text, not on a record.
        const bool byText = base == QStringLiteral("LBL_7_1") || base == QStringLiteral("LBL_7_2");
        l->onClick = [this, l, base, byText] {
            if (byText || l->property("Tag").toInt() > 0)
                Q_EMIT labelActivated(base, l->property("Tag").toInt());
        };
        row->addWidget(l);
        labels_.insert(base, l);
        return l;
    };
    makeLabel(first);
    if (second) {
        QLabel* l = makeLabel(second);
        l->setObjectName(QString::fromLatin1(second) + suffix_);
        auto* secondWidget = l;
        secondWidget->setProperty("item", QString(layoutName_ + QStringLiteral("Item%1").arg(secondItem)));
        l->setWordWrap(true);
        row->setStretch(1, 1);
    } else {
        row->setStretch(0, 1);
    }
    // Long values (a date range, an age in words, a place) wrap rather than
    // widen the panel, and with it the window, past the screen. A date before
    // its place keeps to its own width, so that the place has the rest.
    QLabel* firstLabel = labels_.value(QString::fromLatin1(first));
    firstLabel->setWordWrap(true);
    if (second) {
        firstLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        firstLabel->setProperty("beforePlace", true);
        // Both begin on the row's first line: the date beside the place's
        // first words, however many lines the place takes.
        firstLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        labels_.value(QString::fromLatin1(second))->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    caption->setWordWrap(true);
    caption->onClick = [this, field] {
        const int tag = field->property("Tag").toInt();
        if (tag > 0)
            Q_EMIT labelActivated(field->objectName(), tag);
    };
    const int r = form_->rowCount();
    form_->addWidget(caption, r, 0, Qt::AlignLeft | Qt::AlignTop);
    form_->addWidget(field, r, 1);
    items_.insert(item, field);
    captions_.insert(item, caption);
    return field;
}

void PersonPanelView::localize()
{
    const std::pair<int, LocRes> caps[] = {{3, sDyna}, {4, sAge}, {6, sLifeExpShort}, {7, sFactOccu},
                                          {8, sPhone}, {9, sEmailAddress}, {10, sFactResi}};
    for (const auto& [item, key] : caps)
        captions_.value(item)->setText(GetUIString(key) + QLatin1Char(':'));
    if (captions_.value(1)->text().isEmpty()) {
        captions_.value(1)->setText(GetUIString(sBornMale) + QLatin1Char(':'));
        captions_.value(5)->setText(GetUIString(sDiedMale) + QLatin1Char(':'));
        captions_.value(2)->setText(GetUIString(sBuriedMale) + QLatin1Char(':'));
    }
}

void PersonPanelView::clearLabels()
{
    for (QLabel* l : std::as_const(labels_))
        l->clear();
}

void PersonPanelView::apply(const PersPanel& p)
{
    setUpdatesEnabled(false);
    for (auto it = labels_.begin(); it != labels_.end(); ++it) {
        const PanelLabel v = p.labels.value(it.key());
        ui::setWrappedDataText(it.value(), v.text);
        // A date of a few words stays on one line: wrapped beside its
        // wrapped place, "about" read on as the place's first word ("about
        // Kentucky, 1821, USA"). A long one (a range) still wraps.
        if (it.value()->property("beforePlace").toBool())
            it.value()->setWordWrap(v.text.size() > kDateOnOneLine);
        if (v.tag > 0 || it.key().endsWith(QStringLiteral("_2")) || it.key() == QStringLiteral("LBL_8_1"))
            it.value()->setProperty("Tag", v.tag);
        const bool byText = it.key() == QStringLiteral("LBL_7_1") || it.key() == QStringLiteral("LBL_7_2");
        it.value()->setCursor(v.tag > 0 || (byText && !v.text.isEmpty()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    captions_.value(1)->setText(p.bornCaption + QLatin1Char(':'));
    captions_.value(5)->setText(p.diedCaption + QLatin1Char(':'));
    captions_.value(2)->setText(p.buriedCaption + QLatin1Char(':'));
    items_.value(1)->setProperty("Tag", p.birthEventId);
    items_.value(5)->setProperty("Tag", p.deathEventId);
    items_.value(2)->setProperty("Tag", p.burialEventId);
    auto show = [this](int item, bool on) {
        items_.value(item)->setVisible(on);
        captions_.value(item)->setVisible(on);
    };
    show(3, p.showDynasty);
    show(4, p.isLife);
    separator_->setVisible(!p.isLife);
    show(5, !p.isLife);
    show(2, !p.isLife);
    show(6, !p.isLife);
    show(7, p.showOccupation);
    show(8, p.showPhone);
    show(9, p.showEmail);
    show(10, p.showResidence);
    setUpdatesEnabled(true);
}

} // namespace kl
