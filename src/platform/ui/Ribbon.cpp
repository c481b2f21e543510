#include "platform/ui/Ribbon.h"

#include "platform/ui/IconGallery.h"
#include "platform/ui/PlainText.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace kl::ui {

namespace {
// The band's height with one-line button captions.
constexpr int kMinBandHeight = 102;
}

RibbonGroup::RibbonGroup(const QString& name, const QString& caption, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(1);
    row_ = new QHBoxLayout;
    row_->setSpacing(2);
    column->addLayout(row_, 1);
    caption_ = new QLabel(this);
    captionText_ = caption;
    setDataText(caption_, caption);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setObjectName(name + QStringLiteral("_caption"));
    QFont f = caption_->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    caption_->setFont(f);
    column->addWidget(caption_);
}

void RibbonGroup::setCaption(const QString& caption)
{
    captionText_ = caption;
    showCaption();
}

QString RibbonGroup::caption() const
{
    return captionText_;
}

void RibbonGroup::setCaptionElided(bool elided)
{
    captionElided_ = elided;
    // Ignored: the label's text counts neither in the group's width nor in its least width.
    caption_->setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, caption_->sizePolicy().verticalPolicy());
    showCaption();
}

void RibbonGroup::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (captionElided_)
        showCaption();
}

void RibbonGroup::showCaption()
{
    if (!captionElided_) {
        setDataText(caption_, captionText_);
        caption_->setToolTip(QString());
        return;
    }
    const QString shown = caption_->fontMetrics().elidedText(captionText_, Qt::ElideRight, caption_->contentsRect().width());
    setDataText(caption_, shown);
    caption_->setToolTip(shown == captionText_ ? QString() : plainToolTip(captionText_));
}

namespace {

// A large button's caption of several words on two lines, split at the space
// nearest its middle, so that a tab of many commands fits the window's width.
QString twoLines(const QString& text)
{
    if (text.size() <= 10 || text.contains(QLatin1Char('\n')))
        return text;
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') && (best < 0 || qAbs(i - text.size() / 2) < qAbs(best - text.size() / 2)))
            best = i;
    if (best < 0)
        return text;
    return text.left(best) + QLatin1Char('\n') + text.mid(best + 1);
}

// While a tab is wider than its window, its galleries first show fewer
// columns (their items scroll), then the large buttons of the rightmost groups
// show their icons only, their caption becoming their hint; all comes back
// once the whole tab fits again. One step is taken per pass: the layout pass
// it causes runs the next one.
void fitWidth(QScrollArea* scroll)
{
    QWidget* page = scroll->widget();
    if (!page || scroll->width() <= 0)
        return;
    // The groups in the order they stand (not the order they were made).
    QList<RibbonGroup*> groups = page->findChildren<RibbonGroup*>(QString(), Qt::FindDirectChildrenOnly);
    if (QLayout* row = page->layout())
        std::stable_sort(groups.begin(), groups.end(),
                         [row](RibbonGroup* a, RibbonGroup* b) { return row->indexOf(a) < row->indexOf(b); });
    auto large = [](RibbonGroup* g) {
        QList<QToolButton*> out;
        for (QToolButton* b : g->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->property("ribbonLarge").toBool())
                out << b;
        return out;
    };
    QList<IconGallery*> galleries;
    for (RibbonGroup* g : groups)
        for (IconGallery* gallery : g->findChildren<IconGallery*>(QString(), Qt::FindDirectChildrenOnly))
            if (gallery->ribbonColumns() > 1)
                galleries << gallery;
    QString texts;
    bool anyNarrow = false;
    for (RibbonGroup* g : groups)
        for (QToolButton* b : large(g)) {
            texts += b->text() + QLatin1Char('|');
            anyNarrow = anyNarrow || b->toolButtonStyle() == Qt::ToolButtonIconOnly;
        }
    for (IconGallery* gallery : galleries)
        anyNarrow = anyNarrow || gallery->ribbonColumnsShown() < gallery->ribbonColumns();
    const int available = scroll->width();
    // Other captions (another language) or room enough for the whole tab: all back.
    if (anyNarrow && (page->property("ribbonTexts").toString() != texts
                      || available >= page->property("ribbonFullWidth").toInt())) {
        for (RibbonGroup* g : groups)
            for (QToolButton* b : large(g))
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        for (IconGallery* gallery : galleries)
            gallery->showRibbonColumns(gallery->ribbonColumns());
        return;
    }
    // The groups' own least widths, which follow a button's new style or a
    // gallery's new width at once (the tab's layout learns of it only on its
    // next pass).
    int need = 0;
    if (QLayout* row = page->layout()) {
        const QMargins m = row->contentsMargins();
        need = m.left() + m.right();
        int shown = 0;
        for (RibbonGroup* g : groups)
            if (!g->isHidden()) {
                need += g->minimumSizeHint().width();
                ++shown;
            }
        need += std::max(0, shown - 1) * row->spacing();
    }
    if (!anyNarrow) {
        page->setProperty("ribbonFullWidth", need);
        page->setProperty("ribbonTexts", texts);
    }
    auto narrow = [&large](RibbonGroup* g) {
        const QList<QToolButton*> buttons = large(g);
        return !buttons.isEmpty() && buttons.first()->toolButtonStyle() == Qt::ToolButtonIconOnly;
    };
    for (RibbonGroup* g : groups)
        if (!narrow(g))
            g->setProperty("ribbonFull", g->minimumSizeHint().width());
    if (need <= available) {
        // Room again: the leftmost narrowed group's captions come back first,
        // the galleries' columns last, the reverse of how they went.
        for (RibbonGroup* g : groups) {
            if (!narrow(g))
                continue;
            const int full = g->property("ribbonFull").toInt();
            if (full > 0 && need - g->minimumSizeHint().width() + full <= available)
                for (QToolButton* b : large(g))
                    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            return;
        }
        for (IconGallery* gallery : galleries) {
            const int shown = gallery->ribbonColumnsShown();
            if (shown >= gallery->ribbonColumns())
                continue;
            if (need - gallery->width() + IconGallery::ribbonWidth(shown + 1) <= available)
                gallery->showRibbonColumns(shown + 1);
            return;
        }
        return;
    }
    for (auto it = galleries.crbegin(); it != galleries.crend(); ++it)
        if ((*it)->ribbonColumnsShown() > 1) {
            (*it)->showRibbonColumns((*it)->ribbonColumnsShown() - 1);
            return;
        }
    for (auto it = groups.crbegin(); it != groups.crend(); ++it) {
        const QList<QToolButton*> buttons = large(*it);
        if (buttons.isEmpty() || buttons.first()->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        for (QToolButton* b : buttons) {
            b->setToolTip(QString(b->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        return;
    }
}

} // namespace

QToolButton* RibbonGroup::addAction(QAction* action, bool large)
{
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    if (large) {
        // The button's own caption follows the action's (ActionChanged reaches the button first).
        b->setText(twoLines(action->text()));
        connect(action, &QAction::changed, b, [b, action] { b->setText(twoLines(action->text())); });
    }
    b->setObjectName(action->objectName() + QStringLiteral("_in_") + objectName());
    b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    b->setProperty("ribbonLarge", large);
    b->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    b->setAutoRaise(true);
    if (action->menu())
        b->setPopupMode(QToolButton::InstantPopup);
    row_->addWidget(b);
    buttons_.insert(action, b);
    return b;
}

void RibbonGroup::addWidget(QWidget* widget)
{
    widget->setParent(this);
    row_->addWidget(widget);
}

QToolButton* RibbonGroup::buttonFor(const QAction* action) const
{
    return buttons_.value(action);
}

QToolButton* Ribbon::helpButton()
{
    if (!helpButton_) {
        helpButton_ = new QToolButton(this);
        helpButton_->setObjectName(QStringLiteral("dxRibbonHelpButton"));
        helpButton_->setAutoRaise(true);
        top_->addWidget(helpButton_);
    }
    return helpButton_;
}

Ribbon::Ribbon(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("dxRibbonApplicationButton"));
    appButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    appButton_->setAutoRaise(false);
    appButton_->setStyleSheet(QStringLiteral(
        "QToolButton { background: #2b579a; color: white; padding: 3px 14px; border: none; }"));
    connect(appButton_, &QToolButton::clicked, this, &Ribbon::applicationButtonClicked);
    top->addWidget(appButton_);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("dxRibbonTabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    top->addWidget(tabs_);
    top->addStretch(1);
    column->addLayout(top);
    top_ = top;
    pages_ = new QStackedWidget(this);
    pages_->setFixedHeight(kMinBandHeight);
    column->addWidget(pages_);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= tabNames_.size())
            return;
        pages_->setCurrentIndex(index);
        Q_EMIT activeTabChanged(tabNames_.at(index));
    });
}

void Ribbon::addTab(const QString& name, const QString& caption)
{
    // A tab wider than the window scrolls instead of widening it.
    auto* scroll = new QScrollArea(pages_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setObjectName(name);
    page->installEventFilter(this);
    // A narrower window may bring the sideways scroll bar: the band grows for it.
    scroll->installEventFilter(this);
    scroll->setWidget(page);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    row->addStretch(1);
    pages_->addWidget(scroll);
    tabNames_ << name;
    tabRows_.insert(name, row);
    tabs_->addTab(caption);
}

int Ribbon::bandHeight() const
{
    int h = kMinBandHeight;
    for (int i = 0; i < pages_->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(pages_->widget(i));
        if (!scroll || !scroll->widget())
            continue;
        const QSize need = scroll->widget()->minimumSizeHint();
        // A tab wider than the window scrolls sideways; its scroll bar takes
        // its own line under the groups instead of covering their captions.
        const bool sideways = reserveBarLine_ || (scroll->width() > 0 && need.width() > scroll->width());
        h = std::max(h, need.height() + (sideways ? scroll->horizontalScrollBar()->sizeHint().height() : 0));
    }
    return h;
}

void Ribbon::reserveScrollBarLine(bool reserve)
{
    reserveBarLine_ = reserve;
    fitBand();
}

void Ribbon::fitBand()
{
    const int h = bandHeight();
    if (pages_->height() != h || pages_->minimumHeight() != h)
        pages_->setFixedHeight(h);
}

bool Ribbon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest || (event->type() == QEvent::Resize && qobject_cast<QScrollArea*>(watched))) {
        QWidget* page = qobject_cast<QScrollArea*>(watched) ? static_cast<QScrollArea*>(watched)->widget()
                                                            : static_cast<QWidget*>(watched);
        if (auto* scroll = page ? qobject_cast<QScrollArea*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr) : nullptr)
            fitWidth(scroll);
        fitBand();
    }
    return QWidget::eventFilter(watched, event);
}

void Ribbon::setTabCaption(const QString& name, const QString& caption)
{
    const int i = indexOf(name);
    if (i >= 0) {
        tabs_->setTabText(i, caption);
        // A longer caption (another language) widens the bar instead of
        // leaving it at its old width behind scroll arrows.
        tabs_->updateGeometry();
    }
}

QString Ribbon::tabCaption(const QString& name) const
{
    const int i = indexOf(name);
    return i >= 0 ? tabs_->tabText(i) : QString();
}

void Ribbon::setTabVisible(const QString& name, bool visible)
{
    const int i = indexOf(name);
    if (i >= 0) {
        tabs_->setTabVisible(i, visible);
        tabs_->updateGeometry();
    }
}

bool Ribbon::isTabVisible(const QString& name) const
{
    const int i = indexOf(name);
    return i >= 0 && tabs_->isTabVisible(i);
}

void Ribbon::setActiveTab(const QString& name)
{
    const int i = indexOf(name);
    if (i >= 0) {
        tabs_->setCurrentIndex(i);
        pages_->setCurrentIndex(i);
    }
}

QString Ribbon::activeTab() const
{
    return tabNames_.value(tabs_->currentIndex());
}

QStringList Ribbon::visibleTabs() const
{
    QStringList out;
    for (int i = 0; i < tabNames_.size(); ++i)
        if (tabs_->isTabVisible(i))
            out << tabNames_.at(i);
    return out;
}

RibbonGroup* Ribbon::addGroup(const QString& tabName, const QString& name, const QString& caption)
{
    QBoxLayout* row = tabRows_.value(tabName);
    if (!row)
        return nullptr;
    auto* g = new RibbonGroup(name, caption, row->parentWidget());
    row->insertWidget(row->count() - 1, g);
    groups_.insert(name, g);
    return g;
}

void Ribbon::beginUpdate()
{
    if (updateLevel_++ == 0)
        setUpdatesEnabled(false);
}

void Ribbon::endUpdate()
{
    if (updateLevel_ > 0 && --updateLevel_ == 0)
        setUpdatesEnabled(true);
}

} // namespace kl::ui
