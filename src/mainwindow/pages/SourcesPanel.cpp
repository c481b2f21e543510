/*
 * Shows one source with its picture, text fields and link, beside five tabs listing what cites it.
 * The constructor builds the widgets with empty captions, then calls Localize for the texts and
 * showSource(-1) for the empty state. After that showSource does all the filling from the record
 * that dsSourDataChange returns, while the grids run over the data module's own datasets. Without
 * a data module the widgets still exist but stay empty.
 */
#include "mainwindow/pages/SourcesPanel.h"

#include "common/strings/UIStrings.h"
#include "database/TdmMain.h"
#include "database/panels/SourPanel.h"
#include "mainwindow/TfmMain.h"
#include "platform/db/DatasetModel.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/RepositoryDelegate.h"
#include "platform/image/DataImage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace kl {

namespace {

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Texts from the project are never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    return l;
}

// The grids of what cites the source: captions from the string table, read
// afresh so that a language switch re-captions them.
class UseModel : public db::DatasetModel {
public:
    // The names are read from the member columns_, since the parameter has already been moved
    // from. Field names and captions share one list, so a section number indexes both.
    UseModel(db::Dataset* dataset, std::vector<std::pair<QString, LocRes>> columns, QObject* parent)
        : db::DatasetModel(dataset, parent)
        , columns_(std::move(columns))
    {
        QStringList names;
        for (const auto& c : columns_)
            names << c.first;
        setColumns(names);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < static_cast<int>(columns_.size()))
            return GetUIString(columns_[static_cast<size_t>(section)].second);
        return db::DatasetModel::headerData(section, orientation, role);
    }

private:
    std::vector<std::pair<QString, LocRes>> columns_;
};

} // namespace

// The panel becomes a child of host, and host must not be null because its layout is used below.
SourcesPanel::SourcesPanel(TfmMain& main, QWidget* host)
    : QWidget(host)
    , main_(main)
{
    setObjectName(QStringLiteral("SourcesPanel"));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    edImageSour = new QLabel(this);
    edImageSour->setObjectName(QStringLiteral("edImageSour"));
    edImageSour->setFixedSize(120, 150);
    edImageSour->setAlignment(Qt::AlignCenter);
    root->addWidget(edImageSour, 0, Qt::AlignTop);

    auto* details = new QVBoxLayout;
    lcSourGroup1 = new QGroupBox(this);
    lcSourGroup1->setObjectName(QStringLiteral("lcSourGroup1"));
    auto* book = new QFormLayout(lcSourGroup1);
    lbAbbr = valueLabel(lcSourGroup1, "lbAbbr");
    lbAgnc = valueLabel(lcSourGroup1, "lbAgnc");
    lbRepo = valueLabel(lcSourGroup1, "lbRepo");
    lbAuth = valueLabel(lcSourGroup1, "lbAuth");
    lbPubl = valueLabel(lcSourGroup1, "lbPubl");
    lbCallNumber = valueLabel(lcSourGroup1, "lbCallNumber");
    // The caption labels start without text; Localize finds each one through its field and fills
    // it.
    for (QLabel* l : {lbAbbr, lbAgnc, lbRepo, lbAuth, lbPubl, lbCallNumber})
        book->addRow(new QLabel(lcSourGroup1), l);
    details->addWidget(lcSourGroup1);

    lcSourItem14 = new QWidget(this);
    lcSourItem14->setObjectName(QStringLiteral("lcSourItem14"));
    auto* linkRow = new QFormLayout(lcSourItem14);
    linkRow->setContentsMargins(0, 0, 0, 0);
    edLink = new QLabel(lcSourItem14);
    edLink->setObjectName(QStringLiteral("edLink"));
    edLink->setTextFormat(Qt::RichText);
    edLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The anchor's href is only "#", so the address passed with the signal is ignored and link_,
    // set by showSource, is opened instead.
    connect(edLink, &QLabel::linkActivated, this, [this] { shell::openDataLink(link_); });
    linkRow->addRow(new QLabel(lcSourItem14), edLink);
    details->addWidget(lcSourItem14);

    lcSourItem15 = new QWidget(this);
    lcSourItem15->setObjectName(QStringLiteral("lcSourItem15"));
    auto* authorRow = new QFormLayout(lcSourItem15);
    authorRow->setContentsMargins(0, 0, 0, 0);
    lbAuthor = valueLabel(lcSourItem15, "lbAuthor");
    authorRow->addRow(new QLabel(lcSourItem15), lbAuthor);
    details->addWidget(lcSourItem15);
    details->addStretch(1);
    root->addLayout(details, 2);

    pcSourUse = new QTabWidget(this);
    pcSourUse->setObjectName(QStringLiteral("pcSourUse"));
    root->addWidget(pcSourUse, 3);
    // Holds the address of the grid member, so that the loop below can both create the table and
    // store it in the right member.
    struct Use {
        QTableView** grid;
        const char* name;
        db::Query* dataset;
        const char* nameField;
        LocRes nameCaption;
    };
    TdmMain* dm = dmMain;
    // The order here is the tab order, and the caption array in Localize must follow it.
    const Use uses[] = {
        {&grdSourPers, "grdSourPers", dm ? dm->qrySourPers : nullptr, "DISPLAY_NAME", LocRes::sPersons},
        {&grdSourFam, "grdSourFam", dm ? dm->qrySourFam : nullptr, "FAM_NAME", LocRes::sFamily},
        {&grdSourEven, "grdSourEven", dm ? dm->qrySourEven : nullptr, "EVEN_NAME", LocRes::sPersEvents},
        {&grdSourDoc, "grdSourDoc", dm ? dm->qrySourDoc : nullptr, "DOC_NAME", LocRes::sDocName},
        {&grdSourPlace, "grdSourPlace", dm ? dm->qrySourPlace : nullptr, "LONG_NAME", LocRes::sPlace},
    };
    for (const Use& u : uses) {
        auto* grid = new QTableView(pcSourUse);
        grid->setObjectName(QString::fromLatin1(u.name));
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(22);
        grid->horizontalHeader()->setStretchLastSection(true);
        grid->setWordWrap(false);
        *u.grid = grid;
        // The tab is added before the dataset is checked, so all five tabs exist and keep their
        // indexes even when there is no data module.
        pcSourUse->addTab(grid, QString());
        if (!u.dataset)
            continue;
        // These four entries fix the column numbers used below: 0 is the name, 1 PAGE, 2 SOUR_TEXT
        // and 3 QUAY. Reordering them means moving the two delegates and the widths as well.
        auto* model = new UseModel(u.dataset,
                                   {{QString::fromLatin1(u.nameField), u.nameCaption},
                                    {QStringLiteral("PAGE"), LocRes::sCitPage},
                                    {QStringLiteral("SOUR_TEXT"), LocRes::sTextSour},
                                    {QStringLiteral("QUAY"), LocRes::sReliability}},
                                   this);
        model->bindView(grid);
        grid->setItemDelegateForColumn(1, new ui::RepositoryDelegate(&dm->edrepHyperLinkItem, grid));
        grid->setItemDelegateForColumn(3, new ui::RepositoryDelegate(&dm->edrepSourCitatQuay, grid));
        grid->setColumnWidth(0, 220);
        grid->setColumnWidth(1, 120);
        grid->setColumnWidth(2, 220);
        models_.push_back(model);
    }

    // A box layout takes the panel at index 0 with stretch 1, ahead of whatever the host already
    // holds; another kind of layout gets it appended. A host with no layout is given a vertical
    // one.
    QLayout* hostLayout = host->layout() ? host->layout() : new QVBoxLayout(host);
    if (auto* box = qobject_cast<QBoxLayout*>(hostLayout))
        box->insertWidget(0, this, 1);
    else
        hostLayout->addWidget(this);
    Localize();
    // Runs last, as it writes to nearly every widget created above.
    showSource(-1);
}

void SourcesPanel::Localize()
{
    auto s = [](LocRes k) { return GetUIString(k); };
    // Searches the form layouts under the field's parent for the one that holds the field; the
    // others return no label and are skipped. It therefore depends on each field being a child of
    // the widget that carries its form.
    auto caption = [](QWidget* field, const QString& text) {
        for (auto* form : field->parentWidget()->findChildren<QFormLayout*>())
            if (auto* l = qobject_cast<QLabel*>(form->labelForField(field)))
                l->setText(text);
    };
    // The book group keeps its design caption in every language.
    lcSourGroup1->setTitle(GetUIString(LocRes::sSourBook));
    caption(lbAbbr, s(LocRes::sAbbreviation));
    caption(lbAgnc, s(LocRes::sAgency));
    caption(lbRepo, s(LocRes::sRepo));
    caption(lbAuth, s(LocRes::sAuthor));
    caption(lbPubl, s(LocRes::sPublication));
    caption(lbCallNumber, s(LocRes::sCallNumber));
    caption(edLink, s(LocRes::sTypeLink));
    caption(lbAuthor, s(LocRes::sAuthor));
    // Indexed by tab number, in the order of the constructor's uses array. These name the tabs,
    // while the first column of each grid has its own caption: the document tab uses sDocs and its
    // column sDocName.
    const LocRes tabs[] = {LocRes::sPersons, LocRes::sFamilies, LocRes::sPersEvents, LocRes::sDocs, LocRes::sPlaces};
    for (int i = 0; i < 5; ++i)
        pcSourUse->setTabText(i, s(tabs[i]));
    // UseModel looks captions up when asked, so the views only have to be told to ask again. The
    // qMax keeps the last section at 0 rather than -1 for a model without columns.
    for (db::DatasetModel* m : models_)
        Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, qMax(0, m->columnCount() - 1));
}

// Zero and negative ids both mean no source: p then keeps its default values, and writing those to
// the widgets is what clears the previous source.
void SourcesPanel::showSource(int sourId)
{
    sourId_ = sourId;
    SourPanel p;
    if (dmMain && sourId > 0)
        p = dsSourDataChange(*dmMain, sourId);
    QImage picture;
    if (!p.picture.isEmpty())
        picture = image::decodeDataImage(p.picture);
    // Covers a source without a picture as well as one whose data could not be decoded; the
    // collection's image stands in. Without a data module the label is left blank.
    if (picture.isNull() && dmMain)
        picture = dmMain->cxImageCollectionSour.image();
    // The whole picture is fitted into the 120 x 150 label without distortion: one of 400 x 600 is
    // scaled by 150/600 = 0.25 to 100 x 150.
    edImageSour->setPixmap(picture.isNull() ? QPixmap()
                                            : QPixmap::fromImage(picture.scaled(edImageSour->size(), Qt::KeepAspectRatio,
                                                                                Qt::SmoothTransformation)));
    // The parts are shown or hidden independently. The author is written both to lbAuth in the
    // book group and to lbAuthor in its own row, so it is up to date in whichever of them is
    // visible.
    lcSourGroup1->setVisible(p.parts.book);
    lcSourItem14->setVisible(p.parts.link);
    lcSourItem15->setVisible(p.parts.author);
    lbAbbr->setText(p.abbr);
    lbAgnc->setText(p.agnc);
    lbRepo->setText(p.repoName);
    lbAuth->setText(p.auth);
    lbPubl->setText(p.publ);
    lbCallNumber->setText(p.callNumber);
    lbAuthor->setText(p.auth);
    link_ = p.link;
    // The link's text is escaped inside the anchor; the click opens the stored text.
    edLink->setText(link_.trimmed().isEmpty() ? QString()
                                              : QStringLiteral("<a href=\"#\">%1</a>").arg(link_.toHtmlEscaped()));
    // The notes box belongs to the surrounding frame and is found by its object name; if it isn't
    // there, the notes are simply not shown. With no source the empty text clears it.
    if (auto* notes = parentWidget() ? parentWidget()->findChild<QPlainTextEdit*>(QStringLiteral("edSourNotes")) : nullptr)
        notes->setPlainText(p.notes);
    // With no source to show, the citing datasets are closed so that the tabs don't keep the rows
    // of the previous one.
    if (sourId <= 0 && dmMain)
        for (db::Query* q : {dmMain->qrySourPers, dmMain->qrySourFam, dmMain->qrySourEven, dmMain->qrySourDoc, dmMain->qrySourPlace})
            q->close();
}

} // namespace kl
