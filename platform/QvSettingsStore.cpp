#include "platform/QvSettingsStore.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_foldersMutex;
std::string g_userFolder;
std::string g_machineFolder;

QString configFolder(QvSettingsRoot root)
{
  std::lock_guard lock(g_foldersMutex);
  const std::string& chosen = root == QvSettingsRoot::User ? g_userFolder : g_machineFolder;
  if (!chosen.empty())
    return QString::fromStdString(chosen);
  if (root == QvSettingsRoot::User)
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  // The first location is the user's own; the system's follow.
  const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  return locations.size() > 1 ? locations.at(1) : QStringLiteral("/etc/xdg");
}

QString storeFolder(QvSettingsRoot root) { return configFolder(root) + QStringLiteral("/Parlinq/Quovel"); }

QString storeFile(QvSettingsRoot root, const char* fileName)
{
  return storeFolder(root) + QLatin1Char('/') + QString::fromLatin1(fileName);
}

QString toQString(std::u16string_view text)
{
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

QStringList keyParts(std::u16string_view keyPath)
{
  QString path = toQString(keyPath);
  path.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The registry's unnamed default value of a key; an INI key needs a name.
QString valueKey(std::u16string_view valueName)
{
  return valueName.empty() ? QStringLiteral("(Default)") : toQString(valueName);
}

QString matchNoCase(const QStringList& names, const QString& wanted)
{
  for (const QString& name : names)
    if (name.compare(wanted, Qt::CaseInsensitive) == 0)
      return name;
  return QString();
}

// Enters the key's groups; a missing part fails unless the groups are to be made.
bool enterKey(QSettings& settings, std::u16string_view keyPath, bool make)
{
  for (const QString& part : keyParts(keyPath)) {
    QString present = matchNoCase(settings.childGroups(), part);
    if (present.isEmpty()) {
      if (!make)
        return false;
      present = part;
    }
    settings.beginGroup(present);
  }
  return true;
}

std::optional<QString> readValue(const QString& file, std::u16string_view keyPath,
                                 std::u16string_view valueName)
{
  QSettings settings(file, QSettings::IniFormat);
  if (!enterKey(settings, keyPath, false))
    return std::nullopt;
  const QString key = matchNoCase(settings.childKeys(), valueKey(valueName));
  if (key.isEmpty())
    return std::nullopt;
  // An unquoted value with commas reads back as a list.
  const QVariant value = settings.value(key);
  if (value.typeId() == QMetaType::QStringList)
    return value.toStringList().join(QStringLiteral(", "));
  return value.toString();
}

}

std::optional<std::u16string> readSettingsString(QvSettingsRoot root, std::u16string_view keyPath,
                                                 std::u16string_view valueName)
{
  const std::optional<QString> value = readValue(storeFile(root, "Registry.ini"), keyPath, valueName);
  if (!value)
    return std::nullopt;
  return value->toStdU16String();
}

bool settingsKeyExists(QvSettingsRoot root, std::u16string_view keyPath)
{
  QSettings settings(storeFile(root, "Registry.ini"), QSettings::IniFormat);
  return enterKey(settings, keyPath, false);
}

bool settingsWritable(QvSettingsRoot root)
{
  QSettings settings(storeFile(root, "Registry.ini"), QSettings::IniFormat);
  return settings.isWritable();
}

bool writeSettingsString(QvSettingsRoot root, std::u16string_view keyPath, std::u16string_view valueName,
                         std::u16string_view value)
{
  const QvSettingsValue one{valueName, value};
  return writeSettingsStrings(root, keyPath, std::span(&one, 1));
}

bool writeSettingsStrings(QvSettingsRoot root, std::u16string_view keyPath, std::span<const QvSettingsValue> values)
{
  QSettings settings(storeFile(root, "Registry.ini"), QSettings::IniFormat);
  if (!settings.isWritable())
    return false;
  enterKey(settings, keyPath, true);
  const QStringList present = settings.childKeys();
  for (const QvSettingsValue& entry : values) {
    QString key = matchNoCase(present, valueKey(entry.name));
    if (key.isEmpty())
      key = valueKey(entry.name);
    settings.setValue(key, toQString(entry.value));
  }
  settings.sync();
  return settings.status() == QSettings::NoError;
}

int readProfileInt(std::u16string_view section, std::u16string_view key, int defaultValue)
{
  const std::optional<QString> value = readValue(storeFile(QvSettingsRoot::User, "win.ini"), section, key);
  if (!value)
    return defaultValue;
  const QString text = value->trimmed();
  qsizetype at = 0;
  const bool negative = at < text.size() && text.at(at) == QLatin1Char('-');
  if (negative)
    ++at;
  long long number = 0;
  for (; at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 0x80; ++at)
    number = std::min(number * 10 + (text.at(at).unicode() - '0'), 0x80000000LL);
  if (negative)
    number = -number;
  return int(std::clamp(number, -0x80000000LL, 0x7FFFFFFFLL));
}

std::string userSettingsFolder() { return storeFolder(QvSettingsRoot::User).toStdString(); }

void setSettingsFolders(const std::string& userFolder, const std::string& machineFolder)
{
  std::lock_guard lock(g_foldersMutex);
  g_userFolder = userFolder;
  g_machineFolder = machineFolder;
}
