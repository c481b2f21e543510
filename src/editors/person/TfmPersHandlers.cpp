// The person editor's handlers: sex, names, life span, living status,
// portraits, documents, citations, facts and name-part visibility, and the
// settings read at the first showing and written at closing.
#include "editors/person/TfmPers.h"
#include "editors/ResnButton.h"

#include "common/MainState.h"
#include "common/dates/DateArithmetic.h"
#include "common/dates/DateParse.h"
#include "common/dates/TcxDateEditM.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/strings/UIStrings.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "database/panels/Portraits.h"
#include "common/utils/ClipboardPicture.h"
#include "database/relations/RelationSql.h"
#include "common/ui/CameraPicture.h"
#include "common/ui/TfmSelectImage.h"
#include "editors/events/TfmEvenPers.h"
#include "editors/search/ShowSearch.h"
#include "platform/image/ImageFile.h"
#include "platform/shell/Folders.h"
#include "editors/person/PersonRules.h"
#include "common/ui/PortraitImage.h"
#include "platform/settings/Registry.h"
#include "platform/text/Format.h"
#include "platform/image/GifFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/image/DataImage.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QKeyEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kl {

namespace {
// The function-local static holds the test override for the whole process; 0 means none is set,
// and monitorWidth then asks the real screen.
int& monitorWidthSeam()
{
    static int w = 0;
    return w;
}
QString& langSeam()
{
    static QString code;
    return code;
}
// One mask per entry of cbTypeResult, indexed by its position: 1 to 150, 1 to 12 and 1 to 31. In
// the first, 149 passes through 1[0-4][0-9] and 150 through the last alternative, while 0 and 151
// fail.
const char* kMasks[3] = {"([1-9]|([1-9][0-9])|(1[0-4][0-9])|150)", "([1-9]|1[0-2])", "([1-9]|[12][0-9]|3[01])"};
} // namespace

void TfmPers::setMonitorWidthForTests(int width)
{
    monitorWidthSeam() = width;
}

void TfmPers::setProjectLangForTests(const QString& code)
{
    langSeam() = code;
}

// A positive override wins over the screen. With no primary screen the answer is 1920, which is
// above the 1440 limit in firstShow and so keeps the facts out of their own tab.
int TfmPers::monitorWidth()
{
    if (monitorWidthSeam() > 0)
        return monitorWidthSeam();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1920;
}

QString TfmPers::projectLang()
{
    if (!langSeam().isEmpty())
        return langSeam();
    // Without an open project there is no language to read, so callers get RU instead of an empty
    // code that would end up in registry key names.
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QStringLiteral("RU");
    return GetProjectLangCode(dmMain->ADOConnectionM);
}

// The codes depend on the order of the items in cbSex. No choice (index -1) gives an empty string,
// whereas setSexIndex loads the "N" template in that case.
QString TfmPers::sexCode() const
{
    switch (cbSex->currentIndex()) {
    case 0:
        return QStringLiteral("M");
    case 1:
        return QStringLiteral("F");
    case 2:
        return QStringLiteral("N");
    default:
        return {};
    }
}

// Brings everything that hangs on the sex in line with the new index: the birth surname row, the
// required mark, the stock picture, the name template and the display name. The combo is set first
// because ShowStockPortrait reads it back, and its signals are blocked so that the change is not
// handled a second time. Index 2 or -1 leaves the birth surname row as it was.
void TfmPers::setSexIndex(int index)
{
    {
        const QSignalBlocker block(cbSex);
        cbSex->setCurrentIndex(index);
    }
    // The birth surname belongs to women.
    if (index == 0)
        setNamePartVisible(4, false);
    else if (index == 1)
        setNamePartVisible(4, true);
    markRequired(cbSex, index < 0, GetUIString(LocRes::sRequestField));
    ShowStockPortrait();
    // The template for the new sex is loaded before the display name is rebuilt on the next line.
    LoadNameTemplate(index == 0 ? QStringLiteral("M") : index == 1 ? QStringLiteral("F") : QStringLiteral("N"));
    edDisplayName->setText(BuildEditorDisplayName());
    markChanged();
}

// Capitalises the first letter if the main settings ask for it, then rebuilds the display name
// from the fields.
void TfmPers::onNameEdited(QLineEdit* field)
{
    if (mainState().FirstChar && !field->text().isEmpty() && field->text().at(0).isLower()) {
        // setText moves the caret to the end, so its position is kept and put back: typing "a" in
        // front of "nna" gives "Anna" with the caret still after the A. Blocking the field's
        // signals keeps this setText from starting another round.
        const int caret = field->cursorPosition();
        const QSignalBlocker block(field);
        QString t = field->text();
        t.replace(0, 1, t.at(0).toUpper());
        field->setText(t);
        field->setCursorPosition(caret);
    }
    edDisplayName->setText(BuildEditorDisplayName());
    markChanged();
}

// fResn takes the value showResn returns, so the button, its menu items and the stored restriction
// are updated in one step.
void TfmPers::setResn(int tag)
{
    fResn = showResn(bnResn, bnResnItems, tag);
}

// ---- life span ----

void TfmPers::applyLifeItem(int tag)
{
    // Tags -1 and -2 mean a span typed as a number with a unit; 1 to 8 are bands whose menu
    // caption is shown in place of a number. The tag is kept both in fLifeTimeType and as a
    // property of the field, and the two must change together.
    fLifeTimeType = tag;
    edLifeTime->setProperty("tag", tag);
    fLifeTimeUnit = 1;
    // The array is offset by two: tag -2 is entry 0, -1 is entry 1 and band 8 is entry 10. Tag 0,
    // a span worked out from the dates, has no menu item.
    if (QAction* a = (tag >= -2 && tag <= 8 && tag != 0) ? bnLife[tag + 2] : nullptr)
        a->setChecked(true);
    if (tag == -1 || tag == -2) {
        // A combo with nothing selected reports -1, which is raised to 0 so that it can index
        // kMasks. Units count from 1, so combo index 1 gives unit 2 and the mask for 1 to 12.
        const int unit = qBound(0, cbTypeResult->currentIndex(), 2);
        fLifeTimeUnit = unit + 1;
        edLifeTime->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kMasks[unit])), edLifeTime));
        cbTypeResult->setEnabled(true);
    } else if (tag >= 1 && tag <= 8) {
        // The number mask is removed before the caption goes in, and the unit combo is switched
        // off because a band carries no unit.
        edLifeTime->setValidator(nullptr);
        const QSignalBlocker block(edLifeTime);
        edLifeTime->setText(bnLife[tag + 2]->text());
        cbTypeResult->setEnabled(false);
    }
}

// Chooses between two states of the life-span field: worked out from the dates and read-only, or
// open for typing. The first needs a person marked as not living and a year in both dates; any
// other case empties the field and returns it to typed mode.
void TfmPers::lifeTimeFromDates()
{
    const bool alive = cbIsLife->isChecked();
    quint16 y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    const bool both = !alive && !edBirthDay->text().trimmed().isEmpty() && !edDeadDay->text().trimmed().isEmpty();
    if (both) {
        EditTextToDate(*edBirthDay, y1, m1, d1);
        EditTextToDate(*edDeadDay, y2, m2, d2);
    }
    // Filled fields are not enough, since the text may hold no year that could be parsed; the year
    // then stays 0 and the span cannot be computed.
    if (both && y1 > 0 && y2 > 0) {
        quint16 unit = 0;
        // A date known only by year, or by year and month, leaves its missing parts at 0. They are
        // passed on as 0xFFFF, so for 1900 and 1950 alone both months and both days go in as
        // 0xFFFF.
        auto part = [](quint16 v) { return v == 0 ? static_cast<quint16>(0xFFFF) : v; };
        const int value = CheckLifeSpan(y1, part(m1), part(d1), y2, part(m2), part(d2), unit);
        edLifeTime->setReadOnly(true);
        edLifeTime->setValidator(nullptr);
        // Tag 0 marks a computed span. The menu is disabled with it, so that a band cannot be
        // chosen against the dates.
        edLifeTime->setProperty("tag", 0);
        pmLifeTime->setEnabled(false);
        QString text;
        // Units 2 and 3 are written out in words by AgeText, each through its own argument; any
        // other unit shows the bare number.
        if (unit == 2)
            AgeText(0, static_cast<quint16>(value), 0, false, text);
        else if (unit == 3)
            AgeText(static_cast<quint16>(value), 0, 0, false, text);
        else
            text = QString::number(value);
        {
            const QSignalBlocker block(edLifeTime);
            edLifeTime->setText(text);
        }
        fLifeTime = value;
        fLifeTimeUnit = unit;
        fLifeTimeType = 0;
    } else {
        edLifeTime->setReadOnly(false);
        pmLifeTime->setEnabled(true);
        edLifeTime->setProperty("tag", -1);
        {
            const QSignalBlocker block(edLifeTime);
            edLifeTime->clear();
        }
        {
            // The combo goes back to its first entry before applyLifeItem(-1) runs, because that
            // call reads the combo to pick the mask and the unit. The result is the 1 to 150 mask
            // and unit 1.
            const QSignalBlocker block(cbTypeResult);
            cbTypeResult->setCurrentIndex(0);
        }
        applyLifeItem(-1);
    }
    // The age may have changed in either branch, so the stock picture is chosen again.
    ShowStockPortrait();
}

// The check box is set with its signals blocked, so this can be called from code as well as for a
// user's click without running twice. Hiding the death group leaves the values in its fields
// untouched.
void TfmPers::setAlive(bool alive)
{
    {
        const QSignalBlocker block(cbIsLife);
        cbIsLife->setChecked(alive);
    }
    lcPersDeathGroup->setVisible(!alive);
    ShowStockPortrait();
    markChanged();
}

// ---- portraits ----

void TfmPers::showPortrait(int index)
{
    // An index outside the list leaves the current picture in place. The routine does not move
    // fPortraitIndex; callers set that themselves.
    if (index < 0 || index >= static_cast<int>(fPortraitItems.size()))
        return;
    QPixmap pm;
    pm = QPixmap::fromImage(image::decodeDataImage(fPortraitItems[index].jpeg));
    imgFoto->setPixmap(pm);
}

// Must run after every change to the list or to fPortraitIndex. With three portraits and index 1
// both arrows are enabled; with one portrait neither is.
void TfmPers::refreshPortraitButtons()
{
    const int n = static_cast<int>(fPortraitItems.size());
    bnPrevFoto->setEnabled(n >= 2 && fPortraitIndex > 0);
    bnNextFoto->setEnabled(n >= 2 && fPortraitIndex < n - 1);
    const bool any = n > 0;
    bnImgCut->setEnabled(any);
    bnImgCopy->setEnabled(any);
    bnImgDelete->setEnabled(any);
    bnImgSaveAs->setEnabled(any);
}

void TfmPers::bnPrevFotoClick()
{
    // The arrows stop at the ends of the list and do not wrap round.
    if (fPortraitIndex > 0) {
        --fPortraitIndex;
        showPortrait(fPortraitIndex);
    }
    refreshPortraitButtons();
}

void TfmPers::bnNextFotoClick()
{
    if (fPortraitIndex < static_cast<int>(fPortraitItems.size()) - 1) {
        ++fPortraitIndex;
        showPortrait(fPortraitIndex);
    }
    refreshPortraitButtons();
}

void TfmPers::addPortraitJpeg(const QByteArray& jpeg)
{
    if (!jpeg.isEmpty()) {
        // The new portrait goes to the end and becomes the shown one. Its key "-1" tells
        // RemoveShownPortrait that there is no stored row to delete.
        fPortraitItems.push_back({QStringLiteral("-1"), jpeg});
        fPortraitIndex = static_cast<int>(fPortraitItems.size()) - 1;
        showPortrait(fPortraitIndex);
    }
    refreshPortraitButtons();
    markChanged();
}

void TfmPers::AddPortrait(const QImage& picture)
{
    addPortraitJpeg(portraitJpeg(picture));
}

void TfmPers::RemoveShownPortrait()
{
    if (fPortraitIndex < 0 || fPortraitIndex >= static_cast<int>(fPortraitItems.size()))
        return;
    const QString key = fPortraitItems[fPortraitIndex].key;
    // Only portraits with a positive key are noted for deletion: of "0", "17" and "-1", just "17"
    // is added to the list. The key is copied out beforehand because erase destroys the item.
    if (key.toInt() > 0)
        fDeletedAvatIds << key;
    fPortraitItems.erase(fPortraitItems.begin() + fPortraitIndex);
    if (fPortraitItems.empty()) {
        fPortraitIndex = -1;
        const bool female = cbSex->currentIndex() == 1;
        imgFoto->setPixmap(female ? dmMain->cxImageCollectionMiss.pixmap() : dmMain->cxImageCollectionMen.pixmap());
    } else {
        // After a removal the first remaining portrait is shown, not the neighbour of the removed
        // one.
        fPortraitIndex = 0;
        showPortrait(0);
    }
    refreshPortraitButtons();
    markChanged();
}

// Picks a picture by sex and estimated age for a person without portraits. A real portrait is
// never replaced, so callers may run this after any change to sex, dates or living status.
void TfmPers::ShowStockPortrait()
{
    if (!fPortraitItems.empty() || !dmMain)
        return;
    // 20 stands for an unknown age: it lies between 16 and 60 and so leads to the adult picture.
    int age = 20;
    if (cbIsLife->isChecked()) {
        quint16 y = 0, m = 0, d = 0;
        if (!edBirthDay->text().trimmed().isEmpty())
            EditTextToDate(*edBirthDay, y, m, d);
        age = y > 0 ? YearsSince(y, m, d) : 20;
    } else if (fLifeTimeType >= 1 && fLifeTimeType <= 8) {
        // A band has no exact number, so its limit serves as the age.
        age = person::bandLimit(fLifeTimeType);
    } else if (fLifeTimeType > 8) {
        age = 0;
    } else if (edLifeTime->text().trimmed().isEmpty()) {
        age = 20;
    } else if (fLifeTimeUnit == 0 || fLifeTimeUnit == 1) {
        // Unit 0 is treated like unit 1, as whole years. Units 2 and 3 are shorter than a year in
        // kind, so the next branch sets the age to 1 and the child's picture follows.
        age = fLifeTime;
    } else if (fLifeTimeUnit == 2 || fLifeTimeUnit == 3) {
        age = 1;
    }
    const bool female = cbSex->currentIndex() == 1;
    const ui::Picture* picture = nullptr;
    // The limits are inclusive: 15 still gives the child, 16 and 60 the adult, 61 the old person.
    // Without a chosen sex, or with "N", the male pictures are used.
    if (age >= 0 && age <= 15)
        picture = female ? &dmMain->cxImageCollectionGirl : &dmMain->cxImageCollectionBoy;
    else if (age > 60)
        picture = female ? &dmMain->cxImageCollectionGrandMiss : &dmMain->cxImageCollectionGrandMen;
    else
        picture = female ? &dmMain->cxImageCollectionMiss : &dmMain->cxImageCollectionMen;
    imgFoto->setPixmap(picture->pixmap());
}

// ---- documents and citations ----

// ---- facts and name parts ----

FactRow* TfmPers::fact(int factTypeId)
{
    for (auto& f : dxFact)
        if (f.FACT_TYPE_ID == factTypeId)
            return &f;
    return nullptr;
}

// Shows or hides the caption and editor of a fact together and keeps its menu item in step. The
// item's signals are blocked so that setting the check does not come back here. A fact whose row
// has not been built is skipped.
void TfmPers::setFactVisible(int factTypeId, bool visible)
{
    FactRow* f = fact(factTypeId);
    if (!f || !f->item)
        return;
    f->item->setVisible(visible);
    if (f->menuItem) {
        const QSignalBlocker block(f->menuItem);
        f->menuItem->setChecked(visible);
    }
}

// Turns tags 1 to 10 into array positions 0 to 9. The null for other tags is also what guards the
// use of bnNameParts in setNamePartVisible.
QWidget* TfmPers::namePartRow(int tag) const
{
    return tag >= 1 && tag <= 10 ? nameRows_[tag - 1] : nullptr;
}

void TfmPers::setNamePartVisible(int tag, bool visible)
{
    QWidget* field = namePartRow(tag);
    if (!field)
        return;
    nameForm_->setRowVisible(field, visible);
    const QSignalBlocker block(bnNameParts[tag - 1]);
    bnNameParts[tag - 1]->setChecked(visible);
}

// Asks the menu item instead of the widget, because isVisible would be false for any field on a
// tab that is not in front or in a window not yet shown.
bool TfmPers::namePartVisible(int tag) const
{
    return tag >= 1 && tag <= 10 && bnNameParts[tag - 1]->isChecked();
}

// ---- first showing and closing ----

void TfmPers::firstShow()
{
    const QString key = registryKey();
    const QString lang = projectLang();
    // The layout is stored per project language, so moving the surname in one language does not
    // affect projects in another.
    const QString layoutKey = key + QStringLiteral("\\lcPersV3_") + lang;
    Registry reg;
    const bool haveKey = reg.openKey(key, false);
    if (haveKey)
        Registry::restorePlacement(this, key);

    Registry layout;
    bool factsInTab = false;
    bool surnameLast = false;
    if (layout.openKey(layoutKey, false)) {
        factsInTab = layout.readBool(QStringLiteral("FactsInTab"), false);
        surnameLast = layout.readBool(QStringLiteral("SurnameAfterMiddle"), false);
    } else {
        // Without a stored layout the monitor decides: 1366 pixels puts the facts in their own
        // tab, 1920 leaves them beside the basic data. The surname comes first for RU only.
        factsInTab = monitorWidth() <= 1440;
        surnameLast = lang != QStringLiteral("RU");
        if (factsInTab)
            resize(width(), 650);
    }
    lcPersGroup10->setTabVisible(1, factsInTab);
    if (factsInTab) {
        // setParent hides a widget, so the panel needs the explicit show after it has joined the
        // tab's layout.
        lcPersFacts->setParent(lcPersGroup18);
        lcPersGroup18->layout()->addWidget(lcPersFacts);
        lcPersFacts->show();
    }
    if (surnameLast) {
        // takeRow takes the row out without deleting its widgets and hands over the two layout
        // items, which must be deleted here. The label is fetched first so that it can be used
        // again, and position 3 is counted in the form as it stands without the surname row.
        const auto taken = nameForm_->takeRow(edSurn);
        QWidget* label = taken.labelItem ? taken.labelItem->widget() : nullptr;
        delete taken.labelItem;
        delete taken.fieldItem;
        nameForm_->insertRow(3, label, edSurn);
        setProperty("surnameAfterMiddle", true);
    }
    // storeSettings reads this property back at closing.
    setProperty("factsInTab", factsInTab);

    lcPersGroup10->setCurrentIndex(0);
    BuildFactsPanel();

    documents->setGalleryItemSize(haveKey ? reg.readInteger(QStringLiteral("GalleryItemSizePersDoc"), 3) : 3);
    documents->setTypeView(haveKey ? reg.readInteger(QStringLiteral("PersDoc_TypeView"), 2) : 2);

    // The choices are kept under names that carry a suffix for the person's kind or sex, so
    // different groups can show different parts.
    const QString suffix = person::namePartSuffix(fRelKind, cbSex->currentIndex());
    for (int tag = 1; tag <= 10; ++tag) {
        // Without a stored value, parts 1 to 3 and 10 are shown, and part 4 only for the "_F"
        // suffix. A stored value wins even when it hides one of these.
        bool def = tag <= 3 || tag == 10 || (tag == 4 && suffix == QStringLiteral("_F"));
        const QString name = QString::fromLatin1(kNameStems[tag - 1]) + suffix;
        setNamePartVisible(tag, haveKey && reg.valueExists(name) ? reg.readBool(name, def) : def);
    }

    for (const auto& [sub, grid] : gridStates()) {
        Registry gridKey;
        if (gridKey.openKey(key + QLatin1Char('\\') + sub, false))
            grid->horizontalHeader()->restoreState(gridKey.readBinary(QStringLiteral("State")));
    }

    lcPersGroup10->setTabVisible(2, false);
    applyMainFont(this);
    // Tab captions by the main window's tab style: 0 picture and text, 1 text, 2 picture.
    const int tabStyle = mainState().TabStyle;
    for (int i = 0; i < lcPersGroup10->count(); ++i) {
        if (tabStyle == 1) {
            lcPersGroup10->setTabIcon(i, QIcon());
        } else if (tabStyle == 2) {
            // The caption is copied to the tooltip before it is cleared; in the other order the
            // tab would lose its name altogether.
            lcPersGroup10->setTabToolTip(i, lcPersGroup10->tabText(i));
            lcPersGroup10->setTabText(i, QString());
        }
    }

    focusFirstField();
    resetBaseline();
    // These three keep what the editor showed at the start, after loading and presets, so that
    // later values can be compared with them.
    fInitialDisplayName = edDisplayName->text();
    fInitialAlive = cbIsLife->isChecked();
    fInitialDeathText = edDeadDay->text();
}

void TfmPers::storeSettings()
{
    const QString key = registryKey();
    Registry::savePlacement(this, key);
    Registry reg;
    reg.openKey(key, true);
    reg.writeInteger(QStringLiteral("PersDoc_TypeView"), documents->typeView());
    reg.writeInteger(QStringLiteral("GalleryItemSizePersDoc"), documents->galleryItemSize());
    // The suffix follows the sex at closing, which may differ from the one at opening.
    const QString suffix = cbSex->currentIndex() == 0 ? QStringLiteral("_M")
                         : cbSex->currentIndex() == 1 ? QStringLiteral("_F")
                                                      : QString();
    for (int tag = 1; tag <= 10; ++tag)
        reg.writeBool(QString::fromLatin1(kNameStems[tag - 1]) + suffix, namePartVisible(tag));
    // Facts without a menu item or with no positive type id have no setting to keep. Type 12, for
    // example, is stored as Fact_12_Visible.
    for (const auto& f : dxFact)
        if (f.menuItem && f.FACT_TYPE_ID > 0)
            reg.writeBool(QStringLiteral("Fact_%1_Visible").arg(f.FACT_TYPE_ID), f.menuItem->isChecked());
    reg.sync();
    // The grids' column states, each under its sub-key.
    for (const auto& [sub, grid] : gridStates()) {
        Registry gridKey;
        gridKey.openKey(key + QLatin1Char('\\') + sub, true);
        gridKey.writeBinary(QStringLiteral("State"), grid->horizontalHeader()->saveState());
        gridKey.sync();
    }
    // The two layout properties are set in firstShow. For an editor that was never shown they
    // would read as false and overwrite the user's stored layout.
    if (fShown) {
        Registry layout;
        layout.openKey(key + QStringLiteral("\\lcPersV3_") + projectLang(), true);
        layout.writeBool(QStringLiteral("FactsInTab"), property("factsInTab").toBool());
        layout.writeBool(QStringLiteral("SurnameAfterMiddle"), property("surnameAfterMiddle").toBool());
        layout.sync();
    }
}

} // namespace kl

namespace kl {

void TfmPers::openEventGroup(int evenTypeId)
{
    exchangeFixedEvent(*this, evenTypeId);
}

} // namespace kl

namespace kl {

// Nothing changes until the crop is accepted: cancelling either dialog leaves portraits and
// documents alone. On success the file is added to the documents and the cropped picture to the
// portraits.
void TfmPers::pickPortraitFromDisk()
{
    const QString path = ui::dialogs().openFileName(this, GetUIString(LocRes::sSelectFiles), {},
                                                    QStringLiteral("Pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
    if (path.isEmpty())
        return;
    const auto portrait = cropPortraitFromFile(this, path, false);
    if (!portrait)
        return;
    // The photo itself becomes a document of the person.
    documents->addFile(path, portraitJpeg(*portrait));
    AddPortrait(*portrait);
}

void TfmPers::connectPortraitCommands()
{
    connect(bnImgLoad, &QAction::triggered, this, [this] { pickPortraitFromDisk(); });
    connect(bnImgCopy, &QAction::triggered, this, [this] {
        if (fPortraitIndex >= 0)
            QApplication::clipboard()->setImage(image::decodeDataImage(fPortraitItems[fPortraitIndex].jpeg));
    });
    connect(bnImgCut, &QAction::triggered, this, [this] {
        // The shown picture is put on the clipboard first, because RemoveShownPortrait drops its
        // bytes and moves the index.
        if (fPortraitIndex < 0)
            return;
        QApplication::clipboard()->setImage(image::decodeDataImage(fPortraitItems[fPortraitIndex].jpeg));
        RemoveShownPortrait();
    });
    connect(bnImgPaste, &QAction::triggered, this, [this] {
        const QImage picture = clipboardPicture();
        // The clipboard may hold no picture, or one that cannot be read; the null image is then
        // ignored.
        if (!picture.isNull())
            AddPortrait(picture);
    });
    connect(bnImgDelete, &QAction::triggered, this, [this] {
        if (fPortraitIndex < 0)
            return;
        // No is the default button, so pressing Enter by reflex keeps the portrait. Cut does not
        // ask, as the picture is still on the clipboard.
        if (ui::messageBox(GetUIString(LocRes::sWarnDelAvat), GetUIString(LocRes::sConfirmation), ui::Button::Yes | ui::Button::No,
                           ui::Icon::Question, ui::Button::No, this)
            == ui::Button::Yes)
            RemoveShownPortrait();
    });
    // A camera picture keeps its own size, as a pasted one does.
    connect(bnImgCamera, &QAction::triggered, this, [this] {
        if (const auto picture = pictureFromCamera(this))
            AddPortrait(*picture);
    });
    connect(bnImgSaveAs, &QAction::triggered, this, [this] {
        if (fPortraitIndex < 0)
            return;
        const QString path = ui::dialogs().saveFileName(this, GetUIString(LocRes::sSaveAs), {},
                                                        image::pictureSaveFilter(),
                                                        QStringLiteral("jpg"));
        if (path.isEmpty())
            return;
        // The stored bytes are decoded and written anew by savePicture, so the file is not a
        // byte-for-byte copy of the portrait.
        const QImage picture = image::decodeDataImage(fPortraitItems[fPortraitIndex].jpeg);
        if (!image::savePicture(picture, path))
            ui::messageBox(GetUIString(LocRes::sError), GetUIString(LocRes::sError), static_cast<int>(ui::Button::Ok), ui::Icon::Error,
                           ui::Button::Ok, this);
    });
    // Other programs can change the clipboard at any time, so the paste command is checked at each
    // opening of the menu.
    connect(pmFoto, &QMenu::aboutToShow, this, [this] {
        bnImgPaste->setEnabled(ClipboardHasPicture());
        refreshPortraitButtons();
    });
}

} // namespace kl

namespace kl {

// Adds the search buttons to the cemetery and family line fields and hooks up the events that
// eventFilter handles.
void TfmPers::connectPickers()
{
    auto* cemetery = edCemetery->addAction(ui::themedIcon({QStringLiteral("edit-find")}, ui::badgeIcon(QStringLiteral("…"), Qt::darkCyan)),
                                           QLineEdit::TrailingPosition);
    cemetery->setObjectName(QStringLiteral("edCemeteryButton"));
    cemetery->setToolTip(GetUIString(LocRes::sOpenRef));
    connect(cemetery, &QAction::triggered, this, [this] {
        SearchResult chosen;
        // A cancelled search or an empty result keeps the former choice. Id and text change
        // together, so the field always shows the name belonging to the id set here.
        if (!ShowSearch(SearchKindId::Cemetery, fCemeteryId, TPersParam{}, chosen, false) || chosen.isEmpty())
            return;
        fCemeteryId = chosen.firstKey();
        edCemetery->setText(chosen.first());
        markChanged();
    });
    auto* dynasty = edDyna->addAction(ui::themedIcon({QStringLiteral("edit-find")}, ui::badgeIcon(QStringLiteral("…"), Qt::darkCyan)),
                                      QLineEdit::TrailingPosition);
    dynasty->setObjectName(QStringLiteral("edDynaButton"));
    dynasty->setToolTip(GetUIString(LocRes::sOpenRef));
    connect(dynasty, &QAction::triggered, this, [this] {
        SearchResult chosen;
        if (!ShowSearch(SearchKindId::Dynasty, fDynastyId, TPersParam{}, chosen, false) || chosen.isEmpty())
            return;
        fDynastyId = chosen.firstKey();
        edDyna->setText(chosen.first());
        markChanged();
    });
    // eventFilter sees only the fields registered here; a field added to its rules must be added
    // to this list too.
    edDyna->installEventFilter(this);
    edCemetery->installEventFilter(this);
    for (TcxPlaceEditM* p : {edBirthPlace, edDeadPlace, edFuneralPlace})
        p->installEventFilter(this);
    bnImgSelect->setVisible(true);
    connect(bnImgSelect, &QAction::triggered, this, [this] { pickPortraitFromProject(); });
}

bool TfmPers::eventFilter(QObject* watched, QEvent* event)
{
    // Backspace empties the family line (the cemetery's plot stays its own field).
    if (watched == edDyna && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        fDynastyId = -1;
        edDyna->clear();
        markChanged();
        return true;
    }
    // Leaving the cemetery or a place field shows the start of its text.
    if (event->type() == QEvent::FocusOut)
        if (auto* line = qobject_cast<QLineEdit*>(watched); line && (line == edCemetery || qobject_cast<TcxPlaceEditM*>(line)))
            line->setCursorPosition(0);
    return RecordEditor::eventFilter(watched, event);
}

void TfmPers::pickPortraitFromProject()
{
    SearchResult chosen;
    TPersParam param;
    param.Role = QStringLiteral("ONLY_IMAGE");
    param.ID1 = fPersId;
    if (!ShowSearch(SearchKindId::Document, -1, param, chosen, false) || chosen.isEmpty())
        return;
    bool temporary = false;
    const QString path = portraitSourceFile(*dmMain, chosen.firstKey(), &temporary);
    if (path.isEmpty())
        return;
    const auto portrait = cropPortraitFromFile(this, path, true);
    // The temporary file is removed before the crop result is looked at, so a cancelled crop
    // leaves no file behind. A path not flagged as temporary is left on disk.
    if (temporary)
        QFile::remove(path);
    if (portrait)
        AddPortrait(*portrait);
}

} // namespace kl

namespace kl {

// Order of preference: an unset sex, then the first empty shown name field, and if nothing is
// missing the sex again or else the surname.
void TfmPers::focusFirstField()
{
    // The first field that still needs input takes the focus.
    if (cbSex->isEnabled() && cbSex->currentIndex() < 0) {
        cbSex->setFocus();
        return;
    }
    for (QLineEdit* e : {edSurn, edGivn, edMidn})
        if (e->isEnabled() && !e->isHidden() && e->text().trimmed().isEmpty()) {
            e->setFocus();
            return;
        }
    if (cbSex->isEnabled())
        cbSex->setFocus();
    else if (edSurn->isEnabled() && !edSurn->isHidden())
        edSurn->setFocus();
}

} // namespace kl

namespace kl {

// Pairs each grid with the registry sub-key of its column state. firstShow and storeSettings both
// go through this list, so a renamed sub-key means the stored columns are no longer found.
std::vector<std::pair<QString, QTableWidget*>> TfmPers::gridStates() const
{
    return {{QStringLiteral("grdName"), grdName},
            {QStringLiteral("grdDocTable"), documents->grdDoc},
            {QStringLiteral("grdSour_V1"), sources->grdSour}};
}

} // namespace kl
