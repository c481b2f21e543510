#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QTabWidget;
class QTableView;

namespace kl {

class TfmMain;

namespace db {
class DatasetModel;
}

// The panel of the reference page's sources list: the source's picture, its
// book fields, link and author as its type shows them, and what cites it
// (persons, families, events, documents, places) with page, text and
// reliability. It lives inside `host` (the page's panel frame) and follows
// the list through showSource().
class SourcesPanel : public QWidget {
    Q_OBJECT
public:
    SourcesPanel(TfmMain& main, QWidget* host);

    void Localize();
    int sourId() const { return sourId_; }

    QLabel* edImageSour = nullptr;
    QGroupBox* lcSourGroup1 = nullptr; // short title, agency, repository, author, publisher, call number
    QWidget* lcSourItem14 = nullptr;   // the link
    QWidget* lcSourItem15 = nullptr;   // the separate author
    QLabel* lbAbbr = nullptr;
    QLabel* lbAgnc = nullptr;
    QLabel* lbRepo = nullptr;
    QLabel* lbAuth = nullptr;
    QLabel* lbPubl = nullptr;
    QLabel* lbCallNumber = nullptr;
    QLabel* edLink = nullptr;
    QLabel* lbAuthor = nullptr;
    QTabWidget* pcSourUse = nullptr;
    QTableView* grdSourPers = nullptr;
    QTableView* grdSourFam = nullptr;
    QTableView* grdSourEven = nullptr;
    QTableView* grdSourDoc = nullptr;
    QTableView* grdSourPlace = nullptr;

public Q_SLOTS:
    // Shows the source (-1: none), reopening what cites it every time.
    void showSource(int sourId);

private:
    TfmMain& main_;
    int sourId_ = -1;
    QString link_;
    std::vector<db::DatasetModel*> models_;
};

} // namespace kl
