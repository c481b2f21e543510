/*
 * Builds a warning dialog around a read-only table of problems and sizes it to that table.
 * ProblemList reports a size hint with room for all its rows; the layout passes it on to
 * fitToList(), which runs last in the constructor and limits the dialog by the screen. The title
 * and the check box are made only when their texts are not empty, so cbVerification may stay null
 * and verified() tests for that.
 */
#include "exchange/ui/CopyProblemsDialog.h"

#include "common/strings/UIStrings.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

namespace kl {

namespace {

// A list that asks for the room its rows need; the dialog caps what it gets.
class ProblemList : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // The scroll bar's width is counted even while the bar is hidden, so that it covers no column
    // when it appears. With a frame of 1, a header of 24 and ten rows of 20, the height is 2 + 24
    // + 200 = 226. This holds only while the rows keep the default height, which the constructor
    // ensures with the Fixed resize mode.
    QSize sizeHint() const override
    {
        int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < columnCount(); ++c)
            width += horizontalHeader()->sectionSize(c);
        const int height = 2 * frameWidth() + horizontalHeader()->sizeHint().height()
            + rowCount() * verticalHeader()->defaultSectionSize();
        return {width, height};
    }
};

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // Reasons and titles may carry names from a project: never markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

} // namespace

CopyProblemsDialog::CopyProblemsDialog(const Texts& texts, const QList<copy::Problem>& problems, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CopyProblemsDialog"));
    setWindowTitle(texts.caption);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    if (!texts.title.isEmpty()) {
        QLabel* title = plainLabel(texts.title, this);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        words->addWidget(title);
    }
    QLabel* text = plainLabel(texts.text, this);
    text->setObjectName(QStringLiteral("lbText"));
    words->addWidget(text);
    head->addLayout(words, 1);
    layout->addLayout(head);
    layout->addWidget(plainLabel(GetUIString(sCopyProblemList), this));

    // The row count is fixed here, so the loop below fills rows that already exist; the table owns
    // the items it is given.
    lvProblems = new ProblemList(static_cast<int>(problems.size()), 3, this);
    lvProblems->setObjectName(QStringLiteral("lvProblems"));
    lvProblems->setHorizontalHeaderLabels({GetUIString(sTableName), GetUIString(sRecordKey), GetUIString(sReason)});
    lvProblems->verticalHeader()->hide();
    lvProblems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProblems->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProblems->setWordWrap(false);
    lvProblems->setTextElideMode(Qt::ElideRight);
    // One line of text plus 6 pixels; sizeHint() and fitToList() both multiply this height by a
    // number of rows.
    lvProblems->verticalHeader()->setDefaultSectionSize(lvProblems->fontMetrics().height() + 6);
    lvProblems->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int r = 0; r < problems.size(); ++r) {
        const copy::Problem& p = problems[r];
        lvProblems->setItem(r, 0, new QTableWidgetItem(p.table));
        auto* key = new QTableWidgetItem(QString::number(p.sourceKey));
        key->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lvProblems->setItem(r, 1, key);
        lvProblems->setItem(r, 2, new QTableWidgetItem(p.reason));
    }
    // Comes after the rows are filled, as the widths follow the contents, and before fitToList(),
    // whose size hint adds them up.
    lvProblems->resizeColumnsToContents();
    lvProblems->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(lvProblems, 1);

    if (!texts.verification.isEmpty()) {
        cbVerification = new QCheckBox(texts.verification, this);
        cbVerification->setObjectName(QStringLiteral("cbVerification"));
        layout->addWidget(cbVerification);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    bnOk = buttons->button(QDialogButtonBox::Ok);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Has to stay last: it reads the size hint of the finished layout.
    fitToList();
}

int CopyProblemsDialog::heightLimit() const
{
    // The parent's screen comes first, as the dialog itself has not been placed when the
    // constructor asks.
    const QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // An available height of 1040 gives 416; without a screen the limit is 400.
    return screen ? screen->availableGeometry().height() * 2 / 5 : 400;
}

void CopyProblemsDialog::fitToList()
{
    // The dialog as tall as its list needs, up to the limit; the list keeps
    // room for a few rows whatever the screen, and scrolls beyond.
    const int row = lvProblems->verticalHeader()->defaultSectionSize();
    // Two problems reserve two rows, fifty reserve four.
    const int few = 2 * lvProblems->frameWidth() + lvProblems->horizontalHeader()->sizeHint().height()
        + qMin(lvProblems->rowCount(), 4) * row;
    lvProblems->setMinimumHeight(few);
    const QScreen* screen = parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : this->screen();
    const int maxWidth = screen ? screen->availableGeometry().width() * 2 / 3 : 900;
    const QSize wanted = layout()->sizeHint();
    // The width lies between 420 and two thirds of the screen, 1280 on one 1920 wide; the inner
    // qMax keeps the upper bound from falling below the lower one, as qBound needs. The height is
    // capped at heightLimit(), or at the dialog's minimum height where that is larger, so a low
    // screen does not squeeze out the rows reserved above.
    resize(qBound(420, wanted.width(), qMax(420, maxWidth)), qMin(wanted.height(), qMax(heightLimit(), minimumSizeHint().height())));
}

bool CopyProblemsDialog::verified() const
{
    return cbVerification && cbVerification->isChecked();
}

} // namespace kl
