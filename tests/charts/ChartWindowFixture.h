#pragma once

// The chart window on a recording page, as the chart window tests set it up:
// the family project, a page that records what the window asks of it.

#include "ChartFixture.h"
#include "support/InterfaceLanguages.h"
#include "platform/web/BrowserView.h"
#include "support/web/MissingEngine.h"
#include "support/web/NetworkTraps.h"
#include "support/web/WebStandIn.h"
#include "charts/templates/TemplateDialogs.h"
#include "charts/templates/TemplateStore.h"
#include "charts/templates/TfmBackSetup.h"
#include "charts/templates/TfmTreeSetup.h"
#include "charts/templates/TfmTempl.h"
#include "charts/window/ChartPage.h"
#include "charts/window/DragStore.h"
#include "charts/window/TfmScale.h"
#include "charts/window/TfmTree.h"
#include "common/MainState.h"
#include "common/strings/FormatText.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "common/utils/OutputFolder.h"
#include "database/TdmMain.h"
#include "editors/EditorServices.h"
#include "support/CaptionWalk.h"
#include "support/Wait.h"
#include "platform/db/MemTable.h"
#include "platform/db/Statement.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/IconGallery.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/TaskDialog.h"

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace kl::test {

// A page that records what the window asks of it and answers when told.
class RecordingPage : public charts::ChartPage {
public:
    explicit RecordingPage(QWidget* parent)
        : charts::ChartPage(parent)
        , widget_(new QWidget(parent))
    {
    }
    QWidget* widget() override { return widget_; }
    void loadFile(const QString& path) override
    {
        // A new load returns the page to the unloaded state and drops pending callbacks, so a late
        // answer cannot reach a script meant for the previous file.
        files << path;
        loaded_ = false;
        waiting.clear();
    }
    bool isLoaded() const override { return loaded_; }
    void run(const QString& script, Done done) override
    {
        // Every script is logged, but only one with a callback is queued, so calls can be longer
        // than waiting.
        calls << script;
        if (done)
            waiting.push_back({script, std::move(done)});
    }
    QSize viewSize() const override { return size; }
    QPoint scrollPosition() const override { return scroll; }
    void setNavigationRule(NavigationRule r) override { rule = std::move(r); }

    void finishLoad()
    {
        // The flag is set before the signal so that a slot asking isLoaded() already gets true.
        loaded_ = true;
        Q_EMIT loaded();
    }
    // Answers the oldest waiting call.
    QString answer(const QVariant& value)
    {
        if (waiting.empty())
            return {};
        // The entry is moved out and popped before the callback runs, because the callback may
        // call run() or loadFile() and change the queue.
        auto [script, done] = std::move(waiting.front());
        waiting.pop_front();
        done(value);
        return script;
    }

    QSize size{1000, 700};
    QPoint scroll; // where the user scrolled the page to
    QStringList calls, files;
    std::deque<std::pair<QString, Done>> waiting;
    NavigationRule rule;

private:
    QWidget* widget_;
    bool loaded_ = false;
};

class ChartWindowTest : public FamilyChartTest {
public:
    void SetUp() override
    {
        FamilyChartTest::SetUp();
        TdmMain::connectTo(dm->ADOConnectionM, master.path());
        Registry().deleteKey(QStringLiteral("SOFTWARE\\KL\\fmTree"));
        // The factory captures this fixture, so TearDown must replace it before the fixture goes
        // away.
        charts::TfmTree::setPageFactory([this](QWidget* parent) {
            auto* p = new RecordingPage(parent);
            pages.push_back(p);
            return p;
        });
        mainState().ConfirmAfterExport = true;
    }
    void TearDown() override
    {
        charts::TfmTree::setPageFactory({});
        window.reset();
        removeOutputRunFolder();
        FamilyChartTest::TearDown();
    }
    charts::TfmTree& open(const char* root, int kind)
    {
        // On a second call the new window is built before the old one is destroyed; pages keeps
        // its earlier entries.
        window = std::make_unique<charts::TfmTree>();
        EXPECT_TRUE(window->start(ids.value(QString::fromLatin1(root)), kind));
        window->show();
        return *window;
    }
    // A negative index means the newest page. With no pages, the index wraps to a huge value and
    // at() throws.
    RecordingPage* page(int index = -1) const { return pages.at(index < 0 ? pages.size() - 1 : index); }
    int rows(const QString& sql) { return scalar(sql).toInt(); }
    // The centre of the current tab's root card on the page, at its zoom.
    QPoint rootOnPage() const
    {
        const charts::ChartTab& t = *window->current();
        const charts::PersNode* r = t.pedigree->tables().pers(t.data.PersID);
        // Scale is a percentage: with a card's left edge at 100, width 180 and Scale 50, x is (100
        // + 90) * 0.5 = 95. Only y adds the title height, and scroll is not subtracted.
        const double k = t.data.Scale / 100.0;
        return QPoint(static_cast<int>(std::lround((r->X2 + r->OFFSET_X + t.ctx.templ.CARD_WIDTH / 2.0) * k)),
                      static_cast<int>(std::lround((r->Y2 + r->OFFSET_Y + t.titleHeight() + t.ctx.templ.CARD_HEIGHT / 2.0) * k)));
    }

    // Non-owning pointers in creation order.
    std::vector<RecordingPage*> pages;
    std::unique_ptr<charts::TfmTree> window;
};

} // namespace kl::test
