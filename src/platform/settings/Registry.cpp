/*
 * Keeps settings in an INI file behind an interface of keys, named values and typed reads with
 * defaults. openKey() selects a key by storing its path, counted from the root, and the value
 * methods put that path before the names they get. Each object opens the file that fileName()
 * gives at construction and writes its changes out at destruction, so setFileName() affects only
 * objects created later. The window placement functions use a short-lived object of their own.
 */
#include "platform/settings/Registry.h"

#include "platform/core/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace kl {

namespace {
QString& overrideFile()
{
    static QString f;
    return f;
}
} // namespace

void Registry::setFileName(const QString& path)
{
    overrideFile() = path;
}

QString Registry::fileName()
{
    return overrideFile().isEmpty() ? dataDir() + QStringLiteral("registry.ini") : overrideFile();
}

Registry::Registry()
{
    const QString file = fileName();
    const bool existed = QFile::exists(file);
    if (!existed) {
        // Create the file owner-only before anything is written into it.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    // It holds passwords: owner-only, also when another program created it.
    if (QFileInfo(file).isFile())
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

Registry::~Registry()
{
    settings_->sync();
}

QString Registry::groupOf(const QString& keyPath)
{
    // QSettings separates groups with slashes, so backslashes are converted: "\Software\App\"
    // becomes "Software/App". A path of slashes alone becomes empty, which means the root.
    QString g = keyPath;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (g.startsWith(QLatin1Char('/')))
        g.remove(0, 1);
    while (g.endsWith(QLatin1Char('/')))
        g.chop(1);
    return g;
}

QString Registry::fullName(const QString& name) const
{
    return key_.isEmpty() ? name : key_ + QLatin1Char('/') + name;
}

bool Registry::openKey(const QString& keyPath, bool create)
{
    const QString g = groupOf(keyPath);
    // With create set nothing is written yet; the key comes into being with its first value. When
    // the call fails, the key opened before stays open.
    if (!create && !keyExists(keyPath))
        return false;
    key_ = g;
    return true;
}

void Registry::closeKey()
{
    key_.clear();
}

bool Registry::keyExists(const QString& keyPath) const
{
    const QString g = groupOf(keyPath);
    // A key exists only while it holds a value at some depth. The group must be ended again,
    // because fullName() builds paths from the root and a prefix left behind would shift every
    // later access.
    settings_->beginGroup(g);
    const bool any = !settings_->allKeys().isEmpty();
    settings_->endGroup();
    return any;
}

bool Registry::deleteKey(const QString& keyPath)
{
    QString g = groupOf(keyPath);
    // A bare name is taken below the open key: with "App/Windows" open, "Main" removes
    // "App/Windows/Main", while "Other/Main" and "/Main" count from the root. Subkeys go along
    // with the key, and an empty path with no key open clears the whole file.
    if (!key_.isEmpty() && !keyPath.contains(QLatin1Char('\\')) && !keyPath.contains(QLatin1Char('/')))
        g = key_ + QLatin1Char('/') + g;
    settings_->remove(g);
    return true;
}

bool Registry::valueExists(const QString& name) const
{
    return settings_->contains(fullName(name));
}

bool Registry::deleteValue(const QString& name)
{
    const bool had = valueExists(name);
    settings_->remove(fullName(name));
    return had;
}

QStringList Registry::getKeyNames() const
{
    settings_->beginGroup(key_);
    const QStringList out = settings_->childGroups();
    settings_->endGroup();
    return out;
}

QStringList Registry::getValueNames() const
{
    settings_->beginGroup(key_);
    const QStringList out = settings_->childKeys();
    settings_->endGroup();
    return out;
}

bool Registry::hasContent() const
{
    settings_->beginGroup(key_);
    const bool any = !settings_->allKeys().isEmpty();
    settings_->endGroup();
    return any;
}

void Registry::writeInteger(const QString& name, int value) { settings_->setValue(fullName(name), value); }
void Registry::writeString(const QString& name, const QString& value) { settings_->setValue(fullName(name), value); }
// Stored as 1 or 0, which readInteger() and readBool() both understand.
void Registry::writeBool(const QString& name, bool value) { settings_->setValue(fullName(name), value ? 1 : 0); }
void Registry::writeFloat(const QString& name, double value) { settings_->setValue(fullName(name), value); }
void Registry::writeBinary(const QString& name, const QByteArray& value) { settings_->setValue(fullName(name), value); }

int Registry::readInteger(const QString& name, int def) const
{
    const QVariant v = settings_->value(fullName(name));
    if (!v.isValid())
        return def;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n;
    // Text that is no whole number still counts when it says true or false, in upper or lower
    // case: " True " gives 1, while "3.7" and "yes" give the default.
    const QString s = v.toString().trimmed();
    if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return 1;
    if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return 0;
    return def;
}

QString Registry::readString(const QString& name, const QString& def) const
{
    const QVariant v = settings_->value(fullName(name));
    return v.isValid() ? v.toString() : def;
}

bool Registry::readBool(const QString& name, bool def) const
{
    const QVariant v = settings_->value(fullName(name));
    if (!v.isValid())
        return def;
    const QString s = v.toString().trimmed();
    if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return false;
    // A number other than zero is true, so "-1" and "0.5" are true and "0.0" is false; text that
    // is no number gives the default.
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d != 0.0 : def;
}

double Registry::readFloat(const QString& name, double def) const
{
    const QVariant v = settings_->value(fullName(name));
    if (!v.isValid())
        return def;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : def;
}

QByteArray Registry::readBinary(const QString& name) const
{
    // A missing value and a stored empty one both come back empty.
    return settings_->value(fullName(name)).toByteArray();
}

bool Registry::sync()
{
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

void Registry::savePlacement(const QWidget* window, const QString& keyPath, const QString& suffix)
{
    Registry reg;
    reg.openKey(keyPath, true);
    // normalGeometry() is the place the window has when neither maximized nor minimized, so the
    // full-screen size is not saved as the normal one. geometry() steps in where it is invalid.
    const QRect g = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    reg.writeInteger(QStringLiteral("Top") + suffix, g.top());
    reg.writeInteger(QStringLiteral("Left") + suffix, g.left());
    reg.writeInteger(QStringLiteral("Height") + suffix, g.height());
    reg.writeInteger(QStringLiteral("Width") + suffix, g.width());
    int state = 0;
    if (window->isMaximized())
        state = 1;
    else if (window->isMinimized())
        state = 2;
    reg.writeInteger(QStringLiteral("WindowState") + suffix, state);
}

bool Registry::restorePlacement(QWidget* window, const QString& keyPath, const QString& suffix)
{
    Registry reg;
    // The width marks a saved placement; without it the window is left untouched. Other missing
    // numbers fall back to the window's current ones.
    if (!reg.openKey(keyPath, false) || !reg.valueExists(QStringLiteral("Width") + suffix))
        return false;
    const int top = reg.readInteger(QStringLiteral("Top") + suffix, window->y());
    const int left = reg.readInteger(QStringLiteral("Left") + suffix, window->x());
    const int height = reg.readInteger(QStringLiteral("Height") + suffix, window->height());
    const int width = reg.readInteger(QStringLiteral("Width") + suffix, window->width());
    // Set before the state, so that this becomes the size a maximized window returns to.
    window->setGeometry(left, top, width, height);
    const int state = reg.readInteger(QStringLiteral("WindowState") + suffix, 0);
    if (state == 1)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else if (state == 2)
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
    else
        window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    return true;
}

} // namespace kl
