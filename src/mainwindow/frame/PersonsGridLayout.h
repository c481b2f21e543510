#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kl {

class TfmMain;

// The persons grid's columns: the design columns, the open project's fact
// columns with their captions, and the layout stored per project.
class PersonsGridLayout {
public:
    explicit PersonsGridLayout(TfmMain& w);

    // One column's place, width and visibility (-1: left as it is).
    void setColumn(const QString& fieldName, int index, int width, bool visible);
    // The project's fact columns shown in the grid, read from FACT_TYPE.
    void buildFactColumns();
    void clearFactColumns();
    // Restores the project's stored layout, or the design's without one.
    void apply();
    // Stores the layout for the open project; raises when the settings cannot be written.
    void save();
    // Captions of every column in the interface language.
    void localize();
    void setFactCaption(const QString& column, const QString& caption);

    bool isOpen() const;
    // Lets go of PERS; returns the current PERS_ID, 0 when none.
    int close();
    // Opens PERS again with the fact columns and layout, back on `persId`.
    void reopen(int persId);

private:
    TfmMain& w_;
    QHash<QString, QString> factCaptions_; // COL_n -> FACT_TYPE_NAME of the open project
    QStringList factColumns_;
};

} // namespace kl
