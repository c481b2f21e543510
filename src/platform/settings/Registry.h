#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;
class QWidget;

namespace kl {

// Per-user settings in place of the system registry. Key paths are written as
// "SOFTWARE\KL\fmMain" and map to nested groups of one settings file, kept in
// the data folder ("registry.ini") and readable by the owner only.
class Registry {
public:
    Registry();
    ~Registry();

    // Tests point every Registry at their own file; empty restores the default.
    static void setFileName(const QString& path);
    static QString fileName();

    // Opens a key; false when it does not exist and `create` is false.
    bool openKey(const QString& keyPath, bool create = true);
    void closeKey();
    const QString& currentKey() const { return key_; }
    bool keyExists(const QString& keyPath) const;
    bool deleteKey(const QString& keyPath);
    bool valueExists(const QString& name) const;
    bool deleteValue(const QString& name);
    QStringList getKeyNames() const;
    QStringList getValueNames() const;
    // True when the open key holds any value or sub-key.
    bool hasContent() const;

    void writeInteger(const QString& name, int value);
    void writeString(const QString& name, const QString& value);
    void writeBool(const QString& name, bool value);
    void writeFloat(const QString& name, double value);
    void writeBinary(const QString& name, const QByteArray& value);

    // Missing values give the default.
    int readInteger(const QString& name, int def = 0) const;
    QString readString(const QString& name, const QString& def = {}) const;
    bool readBool(const QString& name, bool def = false) const;
    double readFloat(const QString& name, double def = 0.0) const;
    QByteArray readBinary(const QString& name) const;

    // Writes pending values to disk; false when the file cannot be written.
    bool sync();

    // Window placement under a key: "Top", "Left", "Height", "Width", "WindowState"
    // (0 normal, 1 maximised, 2 minimised); `suffix` follows each name
    // ("Top_SV") where one window keeps two placements.
    static void savePlacement(const QWidget* window, const QString& keyPath, const QString& suffix = {});
    // Returns false when nothing was stored.
    static bool restorePlacement(QWidget* window, const QString& keyPath, const QString& suffix = {});

private:
    QString fullName(const QString& name) const;
    static QString groupOf(const QString& keyPath);

    std::unique_ptr<QSettings> settings_;
    QString key_;
};

} // namespace kl
