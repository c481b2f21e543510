/*
 * Checks the items that decide how a grid cell's stored value is shown and edited, together with
 * the image list and grid style used beside them. Cell puts one value into a one-cell model behind
 * a table view and the item's delegate. A test opens an editor on it, changes the editor and calls
 * setModelData, so the value travels from model to editor and back without a window being shown.
 * The items are declared before the Cell that uses them and so outlive its view and delegate.
 */
#include "platform/db/MemTable.h"
#include "platform/ui/BlobItem.h"
#include "platform/ui/ButtonItem.h"
#include "platform/ui/CheckBoxItem.h"
#include "platform/ui/GridStyle.h"
#include "platform/ui/HyperLinkItem.h"
#include "platform/ui/ImageComboItem.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/LookupItem.h"
#include "platform/ui/RepositoryDelegate.h"
#include "platform/ui/ThemeIcon.h"
#include "platform/ui/TrackBarItem.h"

#include <QAction>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

using namespace kl;
using namespace kl::ui;

namespace {

// One editable cell holding `value`, shown through `item`.
struct Cell {
    // The cast is unchecked: it relies on createDelegate returning a RepositoryDelegate for
    // whatever item is passed.
    explicit Cell(RepositoryItem& item, const QVariant& value)
        : delegate(static_cast<RepositoryDelegate*>(item.createDelegate(&view)))
    {
        // The row must exist before the value is set, since index(0, 0) of an empty model is
        // invalid and setData would refuse it. The model takes ownership of the new item.
        model.appendRow(new QStandardItem);
        model.setData(model.index(0, 0), value, Qt::EditRole);
        view.setModel(&model);
        view.setItemDelegate(delegate);
    }
    QModelIndex index() const { return model.index(0, 0); }
    // Makes the calls a view makes when editing starts, but directly, so the view doesn't know the
    // editor and won't commit it; tests call setModelData themselves. Returns null when the item
    // allows no editor.
    QWidget* openEditor()
    {
        QWidget* editor = delegate->createEditor(view.viewport(), QStyleOptionViewItem(), index());
        if (editor)
            delegate->setEditorData(editor, index());
        return editor;
    }
    QVariant value() const { return index().data(Qt::EditRole); }

    // Members are built in this order and destroyed in reverse. The view goes before the model it
    // shows, and it already exists when the constructor passes its address to createDelegate,
    // which is why delegate comes last.
    QStandardItemModel model;
    QTableView view;
    RepositoryDelegate* delegate;
};

TEST(RepositoryItemTest, StoredValuesCompareLikeAGridCompares)
{
    // Numbers compare by value whatever their type, and a text that reads as a number joins in, so
    // "01" equals 1. Other texts are case-sensitive. Null equals only null, not 0, and an empty
    // text is not 0 either.
    const std::tuple<QVariant, QVariant, bool> cases[] = {
        {1, qint64(1), true},           {QStringLiteral("1"), 1, true},      {1.0, 1, true},
        {QStringLiteral("01"), 1, true}, {QStringLiteral("M"), QStringLiteral("M"), true},
        {QStringLiteral("M"), QStringLiteral("m"), false},               {QVariant(), QVariant(), true},
        {QVariant(), 0, false},         {0, QStringLiteral(""), false},      {1.5, 1, false},
    };
    for (const auto& [a, b, same] : cases) {
        SCOPED_TRACE(a.toString().toStdString() + " / " + b.toString().toStdString());
        EXPECT_EQ(sameValue(a, b), same);
        // The same pair the other way round, so the result may not depend on which side is
        // converted.
        EXPECT_EQ(sameValue(b, a), same);
    }
    for (const auto& [v, expected] : std::initializer_list<std::pair<QVariant, bool>>{
             {-1, true}, {0, false}, {QStringLiteral("-1"), true}, {QStringLiteral("True"), true},
             {QStringLiteral("0"), false}, {QVariant(), false}, {2.5, true}})
        EXPECT_EQ(toBool(v), expected) << v.toString().toStdString();
}

TEST(RepositoryItemTest, ImageComboEditsTheStoredCode)
{
    ImageList images(QSize(16, 16));
    images.add(badgeIcon(QStringLiteral("1"), Qt::red));
    images.add(badgeIcon(QStringLiteral("2"), Qt::blue));
    ImageComboItem item;
    item.setImages(&images);
    item.addItem(1, QStringLiteral("Natural"), 0);
    item.addItem(2, QStringLiteral("Adopted"), 1);

    // The entry was added with the number 2, so the text "2" must still find it, at row 1.
    Cell cell(item, QStringLiteral("2")); // a code stored as text
    auto* combo = qobject_cast<QComboBox*>(cell.openEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setCurrentIndex(0);
    cell.delegate->setModelData(combo, &cell.model, cell.index());
    // The entry's code is written back, not its caption or row: row 0 gives 1.
    EXPECT_EQ(cell.value(), QVariant(1));

    // Read-only items open no editor in a grid; an editor that opens them for a while can.
    item.setReadOnly(true);
    EXPECT_EQ(cell.openEditor(), nullptr);
    item.setReadOnly(false);
    EXPECT_NE(cell.openEditor(), nullptr);
}

TEST(RepositoryItemTest, ImmediatePostCommitsEveryPick)
{
    ImageComboItem item;
    item.addItem(1, QStringLiteral("Open"));
    item.addItem(2, QStringLiteral("Done"));
    Cell cell(item, 1);
    auto* combo = qobject_cast<QComboBox*>(cell.openEditor());
    // Both spies start after the editor was opened and filled, so only the picks below are
    // counted.
    QSignalSpy commits(cell.delegate, &QAbstractItemDelegate::commitData);
    QSignalSpy changes(&item, &RepositoryItem::editValueChanged);

    // Emitted by hand because QComboBox sends activated only for a user's choice, not for
    // setCurrentIndex. Without immediate posting the pick is announced but not committed.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(commits.count(), 0);

    // The editor was opened before this switch and still obeys it, so the setting has to be looked
    // up at each pick, not copied when the editor is made.
    item.setImmediatePost(true);
    Q_EMIT combo->activated(1);
    EXPECT_EQ(commits.count(), 1);
}

TEST(RepositoryItemTest, ButtonsReportWhichWasPressedEvenWhenReadOnly)
{
    ButtonItem item;
    // Unlike the image combo, a read-only button item still opens an editor, because its buttons
    // have to stay within reach; only typing is blocked.
    item.setReadOnly(true);
    item.addButton(QStringLiteral("Create"));
    item.addButton(QStringLiteral("Select"), [] { return badgeIcon(QStringLiteral("S"), Qt::green); });
    Cell cell(item, QStringLiteral("Иванов Иван"));
    auto* edit = qobject_cast<QLineEdit*>(cell.openEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), QStringLiteral("Иванов Иван"));

    QSignalSpy clicks(&item, &RepositoryItem::buttonClicked);
    // Actions are found by the object name "button" plus a zero-based index, so button1 is the
    // second one added, and the same index arrives as the signal's second argument.
    auto* select = edit->findChild<QAction*>(QStringLiteral("button1"));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->toolTip(), QStringLiteral("Select"));
    select->trigger();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].value<QWidget*>(), edit);
    EXPECT_EQ(clicks[0][1].toInt(), 1);

    // A re-captioned hint reaches editors opened afterwards.
    item.setHint(1, QStringLiteral("Выбрать"));
    auto* again = qobject_cast<QLineEdit*>(cell.openEditor());
    EXPECT_EQ(again->findChild<QAction*>(QStringLiteral("button1"))->toolTip(), QStringLiteral("Выбрать"));
    EXPECT_FALSE(item.glyph(0).isNull()); // the plain button still has a face
    // Read-only: nothing is written back.
    again->setText(QStringLiteral("typed"));
    cell.delegate->setModelData(again, &cell.model, cell.index());
    EXPECT_EQ(cell.value().toString(), QStringLiteral("Иванов Иван"));
}

TEST(RepositoryItemTest, LookupShowsTheListTextOfTheKeyAndFollowsTheList)
{
    db::MemTable list;
    list.addField(QStringLiteral("PLACE_TYPE_ID"), db::FieldType::Integer);
    list.addField(QStringLiteral("TYPE_NAME"), db::FieldType::WideText, 50);
    list.appendRecord({1, QStringLiteral("Город")});
    list.appendRecord({2, QStringLiteral("Село")});
    LookupItem item;
    item.setKeyField(QStringLiteral("PLACE_TYPE_ID"));
    item.setListField(QStringLiteral("TYPE_NAME"));
    EXPECT_EQ(item.displayText(1), QString()); // no list yet
    item.setListDataset(&list);

    EXPECT_EQ(item.displayText(2), QStringLiteral("Село"));
    // The key is an integer field, yet the text "1" finds its record. A key that isn't in the
    // list, such as 3, and a null both give an empty text instead of an error.
    EXPECT_EQ(item.displayText(QStringLiteral("1")), QStringLiteral("Город"));
    EXPECT_EQ(item.displayText(3), QString());
    EXPECT_EQ(item.displayText(QVariant()), QString());

    QSignalSpy changed(&item, &RepositoryItem::changed);
    // setValue works on the current record, so locate has to move to key 2 first. The item must
    // then show the new name, which a text remembered from the earlier lookup would not do.
    ASSERT_TRUE(list.locate(QStringLiteral("PLACE_TYPE_ID"), 2));
    list.fieldByName(QStringLiteral("TYPE_NAME")).setValue(QStringLiteral("Деревня"));
    EXPECT_EQ(item.displayText(2), QStringLiteral("Деревня"));
    // At least one, since the number of signals a single edit causes is left open.
    EXPECT_GE(changed.count(), 1);

    Cell cell(item, 1);
    auto* combo = qobject_cast<QComboBox*>(cell.openEditor());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Город"));
    // Rows follow the order of the list, so row 1 is the record with key 2, and it is the key that
    // ends up in the cell.
    combo->setCurrentIndex(1);
    cell.delegate->setModelData(combo, &cell.model, cell.index());
    EXPECT_EQ(cell.value().toInt(), 2);
}

TEST(RepositoryItemTest, HyperlinksOpenOnlyWebAndMailLinksAsWritten)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://example.org/a?b=1", true},
        {"https://example.org", true},
        {"mailto:anna@example.org", true},
        {"  https://example.org  ", true},
        {"www.example.org", false}, // no scheme is added
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org", false},
        {"http://", false},
        {"", false},
    };
    HyperLinkItem item;
    QList<QUrl> opened;
    // Recording the address in place of opening it keeps the test from starting a browser or mail
    // program.
    item.setOpener([&](const QUrl& url) { opened << url; });
    for (const auto& [text, opens] : cases) {
        SCOPED_TRACE(text);
        const int before = static_cast<int>(opened.size());
        EXPECT_EQ(item.cellClicked(QString::fromUtf8(text)), opens);
        // Ties the return value to what happened: true must mean exactly one more opened link,
        // false none.
        EXPECT_EQ(opened.size(), before + (opens ? 1 : 0));
    }
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("http://example.org/a?b=1")));
}

TEST(RepositoryItemTest, SimpleItemsReadTheirStoredValues)
{
    CheckBoxItem check;
    Cell checkCell(check, -1); // a boolean stored by older files as -1
    auto* box = qobject_cast<QCheckBox*>(checkCell.openEditor());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    checkCell.delegate->setModelData(box, &checkCell.model, checkCell.index());
    EXPECT_EQ(checkCell.value(), QVariant(false));
    // Even a true value has no text, so the word isn't drawn in the cell beside the box.
    EXPECT_EQ(check.displayText(true), QString());

    TrackBarItem track;
    track.setRange(0, 100);
    EXPECT_EQ(track.clamp(150), 100);
    EXPECT_EQ(track.clamp(-5), 0);
    // Null is taken as 0, which here is also the lower end of the range.
    EXPECT_EQ(track.clamp(QVariant()), 0);
    EXPECT_EQ(track.clamp(QStringLiteral("40")), 40);

    BlobItem blob;
    EXPECT_EQ(blob.displayText(QStringLiteral("First line\nsecond")), QStringLiteral("First line"));
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and be empty.
    EXPECT_EQ(blob.displayText(QByteArray("\x00\x01", 2)), QStringLiteral("(BLOB)"));
    EXPECT_EQ(blob.displayText(QVariant()), QString());
}

TEST(ImageListTest, SourcesAreResolvedOnceOnFirstUse)
{
    ImageList list(QSize(16, 16), 3);
    int calls = 0;
    // The source is only stored here. The first pixmap call runs it, and the icon call after that
    // must reuse the result, leaving the count at 1.
    list.setSource(1, [&calls] {
        ++calls;
        return badgeIcon(QStringLiteral("x"), Qt::red);
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(list.icon(0).isNull());
    EXPECT_EQ(list.pixmap(1).size(), QSize(16, 16));
    list.icon(1);
    EXPECT_EQ(calls, 1);
    // Valid places are 0 to 2. Reading outside them gives a null icon, while setting place 5 grows
    // the list to six entries.
    EXPECT_TRUE(list.icon(-1).isNull());
    EXPECT_TRUE(list.icon(3).isNull());
    list.setIcon(5, badgeIcon(QStringLiteral("y"), Qt::blue));
    EXPECT_EQ(list.count(), 6);

    // An icon that has only a smaller picture still comes out at the list's size.
    ImageList large(QSize(32, 32));
    large.add(badgeIcon(QStringLiteral("s"), Qt::red, {QSize(16, 16)}));
    const QImage img = large.pixmap(0).toImage();
    EXPECT_EQ(img.size(), QSize(32, 32));
    // A 16 pixel picture centred on 32 covers pixels 8 to 23 each way, so (2, 2) stays transparent
    // and (16, 16) is painted.
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0);
    EXPECT_GT(qAlpha(img.pixel(16, 16)), 0);
}

TEST(GridStyleTest, StylesGiveOnlyWhatTheySet)
{
    GridStyle s;
    // Family and weight are set but no size, so the size of 11 has to come from the base font
    // passed to data.
    s.hasFont = true;
    s.fontFamily = QStringLiteral("Tahoma");
    s.bold = true;
    // A palette role, not a fixed colour: it is resolved against the palette passed to data, hence
    // the unusual 1, 2, 3 below.
    s.textRole = QPalette::Highlight;
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(1, 2, 3));
    const QFont base(QStringLiteral("Sans"), 11);
    const QFont f = s.data(Qt::FontRole, base, palette).value<QFont>();
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(f.pointSize(), 11);
    EXPECT_EQ(s.data(Qt::ForegroundRole, base, palette).value<QBrush>().color(), QColor(1, 2, 3));
    // An invalid variant means the style has no say, which leaves the view free to use its own
    // value.
    EXPECT_FALSE(s.data(Qt::BackgroundRole).isValid());

    GridStyle background;
    background.background = QColor(240, 241, 242);
    EXPECT_FALSE(background.data(Qt::FontRole).isValid());
    EXPECT_FALSE(background.data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(background.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 241, 242));
}

} // namespace
