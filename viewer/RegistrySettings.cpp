#include "viewer/RegistrySettings.h"

#include "platform/QvSettingsStore.h"
#include "platform/win32/RegistryKey.h"
#include "runtime/QvString.h"
#include "viewer/QtStrings.h"

#include <QString>

#include <array>
#include <chrono>
#include <optional>
#include <system_error>

namespace {

constexpr const char16_t* kFileBarKey = u"Software\\Local AppWizard-Generated Applications\\Quovel\\FileBar";
constexpr const char16_t* kMarkupBarKey = u"Software\\Local AppWizard-Generated Applications\\Quovel\\Markbar";
constexpr const char16_t* kListCtrlsKey = u"Software\\Local AppWizard-Generated Applications\\Quovel\\ListCtrls";
constexpr const char16_t* kRecentFilesKey =
    u"Software\\Local AppWizard-Generated Applications\\Quovel\\Recent File List";
// Raw bytes kept as text, as exported registry files write binary values.
constexpr const char* kBinaryPrefix = "hex:";
// A bar no larger than any screen.
constexpr std::int32_t kMaxBarSize = 10000;
constexpr int kDefaultBarWidth = 200;

std::optional<std::int32_t> loadUserValue(const char16_t* keyPath, const char16_t* name)
{
  RegistryKey key;
  DWORD value = 0;
  if (key.open(HKEY_CURRENT_USER, keyPath, KEY_READ) != ERROR_SUCCESS ||
      key.queryDwordValue(name, &value) != ERROR_SUCCESS)
    return std::nullopt;
  return std::int32_t(value);
}

void saveUserValue(const char16_t* keyPath, const char16_t* name, DWORD value)
{
  RegistryKey key;
  if (key.create(HKEY_CURRENT_USER, keyPath) == ERROR_SUCCESS)
    key.setDwordValue(name, value);
}

std::optional<std::int32_t> loadProductValue(const char16_t* name) { return loadUserValue(kProductKey, name); }

void saveProductValue(const char16_t* name, DWORD value) { saveUserValue(kProductKey, name, value); }

int loadBarValue(const char16_t* name)
{
  const std::optional<std::int32_t> value = loadUserValue(kFileBarKey, name);
  return value && *value >= 0 && *value <= kMaxBarSize ? *value : 0;
}

// The default value of a key under the classes root; nothing when the key or its
// default value is missing or does not fit 1024 bytes.
std::optional<QvString> defaultValueOf(const char16_t* subKey)
{
  RegistryKey key;
  if (key.open(HKEY_CLASSES_ROOT, subKey, KEY_READ) != ERROR_SUCCESS)
    return std::nullopt;
  std::array<char16_t, 512> buffer{};
  DWORD byteCount = sizeof buffer;
  if (key.queryValue(buffer.data(), nullptr, &byteCount) != ERROR_SUCCESS)
    return std::nullopt;
  buffer.back() = 0;
  return QvString(buffer.data());
}

// Writes the default value unless it already holds the text; false when writing failed.
bool setDefaultValue(const char16_t* subKey, const QvString& text)
{
  const std::optional<QvString> present = defaultValueOf(subKey);
  if (present && *present == text.text())
    return true;
  RegistryKey key;
  return key.create(HKEY_CLASSES_ROOT, subKey) == ERROR_SUCCESS &&
         key.setStringValue(nullptr, text.text()) == ERROR_SUCCESS;
}

}

COLORREF loadBackgroundSetting()
{
  const std::optional<std::int32_t> value = loadProductValue(u"Background");
  return value && *value >= 0 && *value <= 0xFFFFFF ? COLORREF(*value) : 0;
}

void saveBackgroundSetting(COLORREF colour) { saveProductValue(u"Background", colour & 0xFFFFFF); }

int loadLanguageMode()
{
  const std::optional<std::int32_t> value = loadProductValue(u"LanguageMode");
  return value && (*value == 0 || *value == 1) ? *value : -1;
}

void saveLanguageMode(int mode)
{
  if (mode == 0 || mode == 1)
    saveProductValue(u"LanguageMode", DWORD(mode));
}

void saveRunMode(int startWithBrowser) { saveProductValue(u"RunMode", DWORD(startWithBrowser)); }

BarSize loadFileBarSize()
{
  BarSize size{loadBarValue(u"CX"), loadBarValue(u"CY")};
  if (size.cx < 1 && size.cy < 1)
    size.cx = kDefaultBarWidth;
  return size;
}

void saveFileBarSize(BarSize size)
{
  saveUserValue(kFileBarKey, u"CX", DWORD(size.cx));
  saveUserValue(kFileBarKey, u"CY", DWORD(size.cy));
}

void saveMarkupBarRect(const RECT& rect)
{
  const struct
  {
    const char16_t* name;
    LONG value;
  } values[] = {{u"Left", rect.left}, {u"Top", rect.top}, {u"Right", rect.right}, {u"Bottom", rect.bottom}};
  for (const auto& value : values)
    saveUserValue(kMarkupBarKey, value.name, DWORD(value.value));
}

void writeFileAssociation(const char16_t* programPath)
{
  const QvString path(programPath ? programPath : u"");
  if (!setDefaultValue(u"Parlinq.Quovel\\Shell\\Open\\Command", QvString::format(u"\"%s\" \"%s\"", path.text(), u"%1")))
    return;
  if (!setDefaultValue(u"Parlinq.Quovel\\DefaultIcon", QvString::format(u"%s,3", path.text())))
    return;
  associateExtension(u".dxf");
  associateExtension(u".dwg");
}

void associateExtension(const char16_t* extension)
{
  RegistryKey key;
  if (key.open(HKEY_CLASSES_ROOT, extension, KEY_READ) == ERROR_SUCCESS) {
    const std::optional<QvString> value = defaultValueOf(extension);
    if (!value || !toQString(*value).trimmed().isEmpty())
      return;
  }
  if (key.create(HKEY_CLASSES_ROOT, extension) == ERROR_SUCCESS)
    key.setStringValue(nullptr, kAssociationName);
}

QByteArray loadListColumnState(int controlId)
{
  const std::optional<std::u16string> text =
      readSettingsString(QvSettingsRoot::User, kListCtrlsKey, QString::number(controlId).toStdU16String());
  if (!text)
    return {};
  const QByteArray value = QString::fromStdU16String(*text).toLatin1();
  return value.startsWith(kBinaryPrefix) ? QByteArray::fromHex(value.mid(int(qstrlen(kBinaryPrefix)))) : QByteArray();
}

void saveListColumnState(int controlId, const QByteArray& bytes)
{
  const QString text = QString::fromLatin1(kBinaryPrefix) + QString::fromLatin1(bytes.toHex(','));
  writeSettingsString(QvSettingsRoot::User, kListCtrlsKey, QString::number(controlId).toStdU16String(),
                      text.toStdU16String());
}

namespace {

std::u16string recentFileEntry(int index)
{
  return QStringLiteral("File%1").arg(index + 1).toStdU16String();
}

}

QStringList loadRecentFiles()
{
  QStringList paths;
  for (int index = 0; index < kRecentFileCount; ++index) {
    const std::optional<std::u16string> path = readSettingsString(QvSettingsRoot::User, kRecentFilesKey, recentFileEntry(index));
    if (path && !path->empty())
      paths << QString::fromStdU16String(*path);
  }
  return paths;
}

void saveRecentFiles(const QStringList& paths)
{
  // One write of the file for the whole list.
  std::array<std::u16string, kRecentFileCount> names;
  std::array<std::u16string, kRecentFileCount> texts;
  std::array<QvSettingsValue, kRecentFileCount> values;
  for (int index = 0; index < kRecentFileCount; ++index) {
    names[index] = recentFileEntry(index);
    texts[index] = paths.value(index).toStdU16String();
    values[index] = {names[index], texts[index]};
  }
  writeSettingsStrings(QvSettingsRoot::User, kRecentFilesKey, values);
}

RecentFileList::RecentFileList()
    : m_paths(loadRecentFiles())
{
}

RecentFileList::~RecentFileList()
{
  if (m_saved.valid())
    m_saved.wait();
}

void RecentFileList::setPaths(const QStringList& paths)
{
  m_paths = paths;
  // Each save waits for the one before it, unless that one is done; a thread that cannot
  // start leaves the save to this one.
  if (m_saved.valid() && m_saved.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
    m_saved = {};
  const auto save = [previous = m_saved, paths] {
    if (previous.valid())
      previous.wait();
    saveRecentFiles(paths);
  };
  try {
    m_saved = std::async(std::launch::async, save).share();
  }
  catch (const std::system_error&) {
    save();
    m_saved = {};
  }
}
