/*
 * Writes chart templates to the master database, into one table for fan templates and another for
 * card ones, and deletes them again. A save turns the dialog's values into a list of column and
 * value pairs, from which one routine builds either an INSERT or an UPDATE. The row comes first
 * because the background picture's file name contains the template id. The picture is copied to a
 * temporary file while the transactions are open, and it gets its final name only after they
 * commit. Placement rows go to the project database, when there is one, and the card-field list
 * goes to a master table that carries no template id.
 */
#include "charts/templates/TemplateStore.h"

#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <iterator>
#include <optional>

namespace kl::charts {

namespace {

using Columns = std::vector<std::pair<QString, QVariant>>;

// Gives the database an integer 1 or 0 instead of a boolean variant.
QVariant yesNo(bool v) { return v ? 1 : 0; }

// The name, category, title and footer, which both kinds of template store alike.
Columns titleColumns(const TemplateSave& s)
{
    const TemplateRow& t = s.values;
    // One name fills both name columns, so a save overwrites whatever TEMPL_NAME_EN held before.
    return {
        {QStringLiteral("TEMPL_NAME"), s.name},
        {QStringLiteral("TEMPL_NAME_EN"), s.name},
        {QStringLiteral("CAT_ID"), s.catId},
        {QStringLiteral("TITLE"), t.TITLE},
        {QStringLiteral("TITLE_FONT_NAME"), t.TITLE_FONT_NAME},
        {QStringLiteral("TITLE_FONT_STYLE"), t.TITLE_FONT_STYLE},
        {QStringLiteral("TITLE_FONT_COLOR"), t.TitleColor},
        {QStringLiteral("TITLE_FONT_SIZE"), t.TITLE_FONT_SIZE},
        {QStringLiteral("FOOTER"), t.FOOTER},
    };
}

// The title columns, the card font and the chart background, which card
// and fan templates store alike, then the kind's own columns.
Columns withTitle(const TemplateSave& s, Columns own)
{
    const TemplateRow& t = s.values;
    Columns all = titleColumns(s);
    // The image style is stored only for background type 3, the picture background; for other
    // types it is written as NULL, so an update also clears an old style.
    all.insert(all.end(), {
        {QStringLiteral("CARD_FONT_NAME"), t.CARD_FONT_NAME},
        {QStringLiteral("CARD_FONT_STYLE"), t.CARD_FONT_STYLE},
        {QStringLiteral("CARD_FONT_COLOR"), t.CardColor},
        {QStringLiteral("CARD_FONT_SIZE"), t.CARD_FONT_SIZE},
        {QStringLiteral("BGR_TYPE"), t.BGR_TYPE},
        {QStringLiteral("BGR_TYPE1_COLOR"), t.BGR_TYPE1_COLOR},
        {QStringLiteral("BGR_TYPE2_COLOR1"), t.BGR_TYPE2_COLOR1},
        {QStringLiteral("BGR_TYPE2_COLOR2"), t.BGR_TYPE2_COLOR2},
        {QStringLiteral("BGR_IMAGE_STYLE"), t.BGR_TYPE == 3 ? QVariant(s.BGR_IMAGE_STYLE) : QVariant()},
    });
    // `own` was taken by value, so its strings and variants can be moved out instead of copied.
    all.insert(all.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    return all;
}

// Adds the columns that only the card table gets. Two values are normalised on the way: a
// CARD_FRM2_STYLE of 0 or less becomes NULL, and any SHOW_ROOT other than 1 becomes 0. Each value
// travels with its column name, so the order of the entries does not matter.
Columns cardColumns(const TemplateSave& s)
{
    const TemplateRow& t = s.values;
    return withTitle(s, {
        {QStringLiteral("SHOW_FOTO"), t.SHOW_FOTO},
        {QStringLiteral("LAYOUT_FOTO"), t.LAYOUT_FOTO},
        {QStringLiteral("FOTO_CLIP"), t.FOTO_CLIP},
        {QStringLiteral("CARD_FRAME_TYPE"), t.CARD_FRAME_TYPE},
        {QStringLiteral("CARD_FRM1_FORM"), t.CARD_FRM1_FORM},
        {QStringLiteral("CARD_FRM1_RADIUS"), t.CARD_FRM1_RADIUS},
        {QStringLiteral("CARD_FRM1_STYLE"), t.CARD_FRM1_STYLE},
        {QStringLiteral("CARD_FRM1_THICK"), t.CARD_FRM1_THICK},
        {QStringLiteral("CARD_FRM1_COLOR"), t.CARD_FRM1_COLOR},
        {QStringLiteral("CARD_FRM2_STYLE"), t.CARD_FRM2_STYLE > 0 ? QVariant(t.CARD_FRM2_STYLE) : QVariant()},
        {QStringLiteral("SHADOW_SHOW"), t.SHADOW_SHOW},
        {QStringLiteral("SHADOW_OFFSET"), t.SHADOW_OFFSET},
        {QStringLiteral("CARD_BGR_TYPE"), t.CARD_BGR_TYPE},
        {QStringLiteral("CARD_BGR_TYPE2_COLOR"), t.CARD_BGR_TYPE2_COLOR},
        {QStringLiteral("CARD_BGR_TYPE3_COLM"), t.CARD_BGR_TYPE3_COLM},
        {QStringLiteral("CARD_BGR_TYPE3_COLF"), t.CARD_BGR_TYPE3_COLF},
        {QStringLiteral("CARD_WIDTH"), t.CARD_WIDTH},
        {QStringLiteral("CARD_HEIGHT"), t.CARD_HEIGHT},
        {QStringLiteral("CARD_OFFSET"), t.CARD_OFFSET},
        {QStringLiteral("MARK_DEATH"), yesNo(t.MARK_DEATH)},
        {QStringLiteral("MARK_FAV"), yesNo(t.MARK_FAV)},
        {QStringLiteral("LINE1_STYLE"), t.LINE1_STYLE},
        {QStringLiteral("LINE1_TYPE"), t.LINE1_TYPE},
        {QStringLiteral("LINE1_THICK"), t.LINE1_THICK},
        {QStringLiteral("LINE1_COLOR"), t.LINE1_COLOR},
        {QStringLiteral("LINE2_TYPE"), t.LINE2_TYPE},
        {QStringLiteral("LINE2_THICK"), t.LINE2_THICK},
        {QStringLiteral("LINE2_COLOR"), t.LINE2_COLOR},
        {QStringLiteral("LINE3_TYPE"), t.LINE3_TYPE},
        {QStringLiteral("LINE3_THICK"), t.LINE3_THICK},
        {QStringLiteral("LINE3_COLOR"), t.LINE3_COLOR},
        {QStringLiteral("LINE4_TYPE"), t.LINE4_TYPE},
        {QStringLiteral("LINE4_THICK"), t.LINE4_THICK},
        {QStringLiteral("LINE4_COLOR"), t.LINE4_COLOR},
        {QStringLiteral("ROOT_COLOR"), t.ROOT_COLOR},
        {QStringLiteral("LEVEL_OFFSET"), t.LEVEL_OFFSET},
        {QStringLiteral("RAZ_MARK"), t.RAZ_MARK},
        {QStringLiteral("RAZ_SIZE"), t.RAZ_SIZE},
        {QStringLiteral("RAZ_COLOR"), t.RAZ_COLOR},
        {QStringLiteral("CHILD_MARK"), t.CHILD_MARK},
        {QStringLiteral("CHILD_SIZE"), t.CHILD_SIZE},
        {QStringLiteral("SHOW_TITLE"), yesNo(t.SHOW_TITLE)},
        {QStringLiteral("SHOW_ROOT"), t.SHOW_ROOT == 1 ? 1 : 0},
        {QStringLiteral("LINE1_TYPE_A"), t.LINE1_TYPE_A},
        {QStringLiteral("LINE1_THICK_A"), t.LINE1_THICK_A},
        {QStringLiteral("LINE1_COLOR_A"), t.LINE1_COLOR_A},
        {QStringLiteral("CARD_OPACITY"), t.CARD_OPACITY},
    });
}

// Adds the columns that only the fan table gets. FOTO_CLIP does not come from the settings: it is
// written as 1 on each save.
Columns fanColumns(const TemplateSave& s)
{
    const TemplateRow& t = s.values;
    return withTitle(s, {
        {QStringLiteral("CIRCLE_TYPE"), t.CIRCLE_TYPE},
        {QStringLiteral("WIDTH_1"), t.WIDTH_1},
        {QStringLiteral("WIDTH_2"), t.WIDTH_2},
        {QStringLiteral("DELTA"), t.DELTA},
        {QStringLiteral("DELTA_R"), t.DELTA_R},
        {QStringLiteral("CIRCLE_COLOR"), t.CIRCLE_COLOR},
        {QStringLiteral("COLOR_1"), t.COLOR_1},
        {QStringLiteral("COLOR_2"), t.COLOR_2},
        {QStringLiteral("COLOR_3"), t.COLOR_3},
        {QStringLiteral("COLOR_4"), t.COLOR_4},
        {QStringLiteral("FRAME_STYLE"), t.FRAME_STYLE},
        {QStringLiteral("FRAME_THICK"), t.FRAME_THICK},
        {QStringLiteral("FRAME_COLOR"), t.FrameColor},
        {QStringLiteral("LINE_TYPE"), t.LINE_TYPE},
        {QStringLiteral("LINE_THICK"), t.LINE_THICK},
        {QStringLiteral("LINE_COLOR"), t.LineColor},
        {QStringLiteral("SHOW_TITLE"), yesNo(t.SHOW_TITLE)},
        {QStringLiteral("FOTO_CLIP"), 1},
    });
}

// Builds one statement from the column list and returns the id of the row written. With columns A
// and B an insert reads "INSERT INTO t (A, B) VALUES (?, ?)", an update "UPDATE t SET A = ?, B = ?
// WHERE TEMPL_ID = ?". Table and column names go into the SQL text itself, so they must come from
// constants in the code; only values are bound. On insert `templId` is ignored.
int writeRow(db::Connection& master, const QString& table, const Columns& columns, bool insert, int templId)
{
    QStringList names, marks;
    db::Params params;
    // Marks and parameters grow together in the same pass, which keeps each positional value
    // matched to its placeholder.
    for (const auto& [name, value] : columns) {
        names << name;
        marks << (insert ? QStringLiteral("?") : name + QStringLiteral(" = ?"));
        params.emplace_back(QString(), value);
    }
    if (insert) {
        master.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    params);
        return static_cast<int>(master.lastInsertIdFor(table));
    }
    // The id is appended last because the WHERE placeholder follows all those of the SET list. A
    // changed-row count other than 1 means that the template to update is not there, and the throw
    // ends the save before anything is committed.
    params.emplace_back(QString(), templId);
    if (master.exec(QStringLiteral("UPDATE %1 SET %2 WHERE TEMPL_ID = ?").arg(table, marks.join(QStringLiteral(", "))),
                    params)
        != 1)
        throw Error(QStringLiteral("There is no chart template %1.").arg(templId));
    return templId;
}

// Hashes the file as a stream, so a large picture is not loaded into memory whole.
QByteArray contentHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// For id 12 and suffix ".jpg" this gives "T_12_BGR.jpg" for a card template and "T4_12_BGR.jpg"
// for a fan. The different prefixes keep equal ids of the two tables apart in the shared folder.
// With copy 2 the card name becomes "T_12_BGR(Copy 2).jpg".
QString pictureName(int templId, bool fan, const QString& suffix, int copy)
{
    const QString prefix = fan ? QStringLiteral("T4_%1_BGR").arg(templId) : QStringLiteral("T_%1_BGR").arg(templId);
    if (copy > 0)
        return prefix + QStringLiteral("(Copy %1)").arg(copy) + suffix;
    return prefix + suffix;
}

// The placement row of the chart's root person for the template.
void writePlacement(db::Connection& project, const TemplateSave& s, int templId, bool picture)
{
    // A placement is identified by person, chart kind and template together, so the same template
    // can be placed differently for another person or kind.
    const QVariant id = project.scalar(QStringLiteral("SELECT TREE_BACK_ID FROM TREE_BACK_INFO WHERE PERS_ID = ? AND "
                                                      "TREE_TYPE_ID = ? AND TEMPL_ID = ?"),
                                       {{{}, s.persId}, {{}, s.kind}, {{}, templId}});
    const TBackData& b = s.back;
    // These ten values must stay in the column order of both the UPDATE and the INSERT below,
    // since they are bound by position.
    const db::Params values{{{}, b.ScaleG}, {{}, b.WidthG}, {{}, b.HeightG}, {{}, b.XG},     {{}, b.YG},
                            {{}, b.ScaleB}, {{}, b.WidthB}, {{}, b.HeightB}, {{}, b.XB}, {{}, b.YB}};
    if (!id.isNull()) {
        // Without a background picture there is nothing to place, so the existing row is removed
        // rather than updated.
        if (!picture) {
            project.exec(QStringLiteral("DELETE FROM TREE_BACK_INFO WHERE TREE_BACK_ID = ?"), {{{}, id}});
            return;
        }
        db::Params p = values;
        p.emplace_back(QString(), id);
        project.exec(QStringLiteral("UPDATE TREE_BACK_INFO SET SCALE_G = ?, WIDTH_G = ?, HEIGHT_G = ?, X_G = ?, "
                                    "Y_G = ?, SCALE_B = ?, WIDTH_B = ?, HEIGHT_B = ?, X_B = ?, Y_B = ? WHERE "
                                    "TREE_BACK_ID = ?"),
                     p);
        return;
    }
    // A fan template always keeps a row; a card template only a placement the user set.
    if (!s.fan && !b.Modified)
        return;
    // The three key values come first and the ten placement values after them, matching the
    // thirteen columns of the INSERT.
    db::Params p{{{}, s.persId}, {{}, s.kind}, {{}, templId}};
    p.insert(p.end(), values.begin(), values.end());
    project.exec(QStringLiteral("INSERT INTO TREE_BACK_INFO (PERS_ID, TREE_TYPE_ID, TEMPL_ID, SCALE_G, WIDTH_G, "
                                "HEIGHT_G, X_G, Y_G, SCALE_B, WIDTH_B, HEIGHT_B, X_B, Y_B) VALUES (?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?, ?, ?)"),
                 p);
}

// Replaces the whole table: the old rows are deleted and the list is inserted anew, so an empty
// list leaves the table empty. The caller has a master transaction open, which keeps the delete
// and the inserts together.
void writeCardFields(db::Connection& master, const std::vector<TField>& fields)
{
    master.exec(QStringLiteral("DELETE FROM CARD_FIELDS"));
    db::Statement st(master, QStringLiteral("INSERT INTO CARD_FIELDS (TAG_ID, PREF, SUFX, SHOW_SEX, SHOW_LIFE, "
                                            "NEW_STR, FONT_STYLE, FONT_COLOR, FONT_CROSS, FONT_UNDERLINE, SORT_NO) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const std::vector<int> tags = savedCardTags(fields);
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField& f = fields[i];
        // The one prepared statement serves every field, so it is reset before new values are
        // bound.
        st.reset();
        // An entry with a negative tag is itself a line break, so its NEW_STR is stored as 0
        // whatever the field holds. SORT_NO counts from 1 and preserves the order of the list.
        st.bindAll({{{}, tags[i]},
                    {{}, f.Pref},
                    {{}, f.Sufx},
                    {{}, f.ShowSex},
                    {{}, f.ShowLife},
                    {{}, yesNo(f.TagId < 0 ? false : f.NewStr)},
                    {{}, f.FontStyle},
                    {{}, f.FontColor},
                    {{}, yesNo(f.FontCross)},
                    {{}, yesNo(f.FontUnderline)},
                    {{}, static_cast<int>(i + 1)}});
        st.execute();
    }
}

} // namespace

// Gives each line break its own negative tag, counting down from -1, and leaves other tags alone.
// Tags 5, -1, 7, -1 become 5, -1, 7, -2. The result has one entry per field in the same order,
// which the caller relies on when it indexes both lists together.
std::vector<int> savedCardTags(const std::vector<TField>& fields)
{
    std::vector<int> tags;
    int lineBreak = 0;
    for (const TField& f : fields)
        tags.push_back(f.TagId < 0 ? --lineBreak : f.TagId);
    return tags;
}

// Chooses the file name for a template's picture and whether the picture has to be copied there.
// The plain name is used if it is free, already holds the same content, or is a writable regular
// file that may be replaced. A directory, a symbolic link or a read-only file with other content
// is left alone, and a numbered name is taken instead.
BackgroundTarget backgroundTarget(const QString& bgrFolder, const QString& picture, int templId, bool fan)
{
    // Only the part after the last dot counts as the suffix; a picture without one gets a name
    // without a dot.
    const QString ext = QFileInfo(picture).suffix();
    const QString suffix = ext.isEmpty() ? QString() : QString(QStringLiteral(".") + ext);
    const QDir dir(bgrFolder);
    const QString first = pictureName(templId, fan, suffix, 0);
    const QFileInfo target(dir.filePath(first));
    // exists() follows links and is false for a dangling one, so the link test is needed to see
    // that the name is taken.
    if (!target.exists() && !target.isSymLink())
        return {first, true};
    // The same picture (by content, not size) needs no copy.
    if (target.isFile() && !target.isSymLink() && contentHash(target.filePath()) == contentHash(picture))
        return {first, false};
    if (target.isFile() && !target.isSymLink() && target.isWritable())
        return {first, true};
    // Tries "(Copy 1)", "(Copy 2)" and so on until a name is free; existing copies are not
    // overwritten.
    for (int n = 1;; ++n) {
        const QString name = pictureName(templId, fan, suffix, n);
        const QFileInfo fi(dir.filePath(name));
        if (!fi.exists() && !fi.isSymLink())
            return {name, true};
    }
}

// Saves a template with its picture, placement and, for cards, the field list, and returns the
// template id and the picture's file name. `project` may be null, in which case no placement is
// written. Failures are reported by throwing.
SavedTemplate saveTemplate(db::Connection& master, db::Connection* project, const QString& bgrFolder,
                           const TemplateSave& save)
{
    const QString table = save.fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
    const bool picture = save.values.BGR_TYPE == 3;
    // Checked before any transaction starts, so a missing picture changes nothing.
    if (picture && !QFileInfo(save.back.ImageFile).isFile())
        throw Error(QStringLiteral("The background picture %1 cannot be read.").arg(save.back.ImageFile));

    // Declared outside the block below so that the temporary file outlives the transactions. If an
    // exception leaves the function, its destructor deletes the file.
    std::optional<QTemporaryFile> pending; // the new picture, renamed after the commit
    SavedTemplate out;
    {
        db::Transaction masterTrans(master);
        std::optional<db::Transaction> projectTrans;
        if (project)
            projectTrans.emplace(*project);

        // Must run before the picture is handled: for a new template the id that goes into the
        // file name exists only after the insert.
        out.templId = writeRow(master, table, save.fan ? fanColumns(save) : cardColumns(save), save.insert,
                               save.templId);
        // The thumbnail is written only for a new template; updating one leaves its TEMPL_IMAGE as
        // it was.
        if (save.insert && !save.thumbnail.isEmpty())
            master.exec(QStringLiteral("UPDATE %1 SET TEMPL_IMAGE = ? WHERE TEMPL_ID = ?").arg(table),
                        {{{}, save.thumbnail}, {{}, out.templId}});

        if (picture) {
            const BackgroundTarget target = backgroundTarget(bgrFolder, save.back.ImageFile, out.templId, save.fan);
            out.backgroundFile = target.name;
            if (target.copy) {
                if (!QDir().mkpath(bgrFolder))
                    throw Error(QStringLiteral("Cannot create the folder %1.").arg(bgrFolder));
                // The temporary file is created in the destination folder itself, so the later
                // rename stays within one file system.
                pending.emplace(QDir(bgrFolder).filePath(QStringLiteral(".new-XXXXXX")));
                QFile source(save.back.ImageFile);
                if (!pending->open() || !source.open(QIODevice::ReadOnly))
                    throw Error(QStringLiteral("Cannot copy the background picture to %1.").arg(bgrFolder));
                while (!source.atEnd()) {
                    // Copies in pieces of at most 1 << 20 = 1,048,576 bytes, which bounds the
                    // memory used whatever the picture's size.
                    const QByteArray chunk = source.read(1 << 20);
                    // An empty piece alone is not proof of failure, so the file's error state
                    // decides.
                    if (chunk.isEmpty() && source.error() != QFile::NoError)
                        throw Error(QStringLiteral("Cannot read the background picture %1.").arg(source.fileName()));
                    if (pending->write(chunk) != chunk.size())
                        throw Error(QStringLiteral("Cannot copy the background picture to %1.").arg(bgrFolder));
                }
                // Writes are buffered, so a full disk may show up only here. Flushing now makes
                // that failure surface before the commits.
                if (!pending->flush())
                    throw Error(QStringLiteral("Cannot copy the background picture to %1.").arg(bgrFolder));
            }
        }
        // Runs without a picture too, so that a template changed to another background type does
        // not keep its earlier file name.
        master.exec(QStringLiteral("UPDATE %1 SET BGR_IMAGE_FILE = ? WHERE TEMPL_ID = ?").arg(table),
                    {{{}, out.backgroundFile}, {{}, out.templId}});

        if (project)
            writePlacement(*project, save, out.templId, picture);
        if (!save.fan)
            writeCardFields(master, save.cardFields);

        // Commits come after all row changes and after the picture's bytes are written, so an
        // error in any of those steps is thrown before either database commits.
        masterTrans.commit();
        if (projectTrans)
            projectTrans->commit();
    }
    if (pending) {
        // Closed before the rename; the object still knows its file name afterwards.
        pending->close();
        const QString target = QDir(bgrFolder).filePath(out.backgroundFile);
        // rename() replaces an existing target in one step.
        if (std::rename(QFile::encodeName(pending->fileName()).constData(), QFile::encodeName(target).constData())
            != 0)
            throw Error(QStringLiteral("Cannot write the background picture %1.").arg(target));
        // After the rename the temporary name no longer exists, so the automatic removal is
        // switched off. It stays on until this point so that a failed rename leaves no stray file.
        pending->setAutoRemove(false);
    }
    return out;
}

// Returns the ORDER BY terms for a template list. The query using them must define the aliases C
// and T. The template's own SORT_NO is included only if the table has that column, since naming a
// missing one would make the query fail. TEMPL_ID comes last to settle ties, so the order is
// repeatable.
QString templateListOrder(db::Connection& master, bool fan)
{
    const QString table = fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
    return master.columnExists(table, QStringLiteral("SORT_NO")) ? QStringLiteral("C.SORT_NO, T.SORT_NO, T.TEMPL_ID")
                                                                 : QStringLiteral("C.SORT_NO, T.TEMPL_ID");
}

// Deletes a template that is not built in, then its placements in the project if there is one.
// Picture files are not touched.
DeleteResult deleteTemplate(db::Connection& master, db::Connection* project, bool fan, int templId)
{
    const QString table = fan ? QStringLiteral("TEMPL_C") : QStringLiteral("TEMPL");
    // This one read settles both refusals: a null answer returns Missing and a nonzero one
    // BuiltIn, each before anything is deleted.
    const QVariant isMain =
        master.scalar(QStringLiteral("SELECT IS_MAIN FROM %1 WHERE TEMPL_ID = ?").arg(table), {{{}, templId}});
    if (isMain.isNull())
        return DeleteResult::Missing;
    if (isMain.toLongLong() != 0)
        return DeleteResult::BuiltIn;
    {
        db::Transaction trans(master);
        master.exec(QStringLiteral("DELETE FROM %1 WHERE TEMPL_ID = ?").arg(table), {{{}, templId}});
        trans.commit();
    }
    // Placement rows belong to card and butterfly templates only (fan ids are another table's).
    if (!fan && project && project->tableExists(QStringLiteral("TREE_BACK_INFO"))) {
        // The project is a separate connection and needs its own transaction, opened after the
        // master's has committed. The delete matches on the template id alone, so it clears the
        // placements of every person and chart kind.
        db::Transaction trans(*project);
        project->exec(QStringLiteral("DELETE FROM TREE_BACK_INFO WHERE TEMPL_ID = ?"), {{{}, templId}});
        trans.commit();
    }
    return DeleteResult::Deleted;
}

} // namespace kl::charts
