// The persons page's document categories: the tabs of its documents panel
// and the category menu, rebuilt at project open and after the settings.
#include "mainwindow/pages/PersonsPage.h"

#include "mainwindow/TfmMain.h"
#include "mainwindow/pages/RecordDocsPanel.h"
#include "mainwindow/pages/RecordDocsPanels.h"

namespace kl {

void PersonsPage::LoadPersDocTabs()
{
    if (RecordDocsPanel* panel = persDocPanel(main_)) {
        panel->loadCategories();
        panel->tcPersDocChange();
    }
}

void PersonsPage::tcPersDocChange()
{
    if (RecordDocsPanel* panel = persDocPanel(main_))
        panel->tcPersDocChange();
}

void PersonsPage::bnPersDocCategoryClick(int docKindId)
{
    if (RecordDocsPanel* panel = persDocPanel(main_))
        panel->bnPersDocCategoryClick(docKindId);
}

} // namespace kl
