#include "viewer/ViewerHostAppServices.h"

#include "database/host/QvFileSearch.h"
#include "platform/QvSettingsStore.h"
#include "platform/win32/RegistryKey.h"

#include <algorithm>
#include <array>
#include <cstdint>

std::atomic<bool> progressMeterEnabled{true};

namespace {

bool searchesFontFolders(int hint)
{
  return hint == kFindFontFile || hint == kFindShapeFile || hint == kFindTrueTypeFile ||
         hint == kFindPatternFile || hint == kFindFontMapFile;
}

// The value of "FontPath" under one root, empty when the key cannot be opened or the
// value does not fit its 780 bytes.
QvString fontPathValue(HKEY root, REGSAM access)
{
  RegistryKey key;
  if (key.open(root, u"SOFTWARE\\Quovel", access) != ERROR_SUCCESS)
    return QvString();
  std::array<char16_t, 390> buffer{};
  DWORD byteCount = sizeof buffer;
  if (key.queryValue(buffer.data(), u"FontPath", &byteCount) != ERROR_SUCCESS)
    return QvString();
  buffer.back() = 0;
  return QvString(buffer.data());
}

}

void ViewerProgressMeter::start(const QvString& displayText)
{
  m_done = 0;
  m_shown = -1;
  m_pumped = {};
}

void ViewerProgressMeter::stop()
{
  m_shown = -1;
  if (m_display)
    m_display(0);
}

void ViewerProgressMeter::step()
{
  ++m_done;
  if (m_limit > 0)
    show(int(std::min<std::int64_t>(std::int64_t(m_done) * 100 / m_limit, 100)));
  pumpWhenDue();
}

void ViewerProgressMeter::pumpWhenDue()
{
  if (!m_pump || m_pumping)
    return;
  const auto now = std::chrono::steady_clock::now();
  if (now - m_pumped < kPumpInterval)
    return;
  m_pumped = now;
  m_pumping = true;
  struct Done
  {
    bool& pumping;
    ~Done() { pumping = false; }
  } done{m_pumping};
  m_pump();
}

void ViewerProgressMeter::setLimit(int stepCount)
{
  m_limit = stepCount;
}

void ViewerProgressMeter::show(int percent)
{
  if (!progressMeterEnabled.load() || !m_display || percent == m_shown)
    return;
  m_shown = percent;
  m_display(percent);
}

ViewerHostAppServices::ViewerHostAppServices()
    : m_doubleBuffer(readProfileInt(u"Quovel", u"Enable Double Buffer", 1) != 0)
{
  readFontFolders(m_fontFolders);
}

QvHostSystemServices* ViewerHostAppServices::systemServices() const
{
  return const_cast<QvStaticRxObject<QvHostSystemServices>*>(&m_systemServices);
}

QvString ViewerHostAppServices::locateFile(const QvString& fileName, QvDbDatabase* database, int hint) const
{
  const QvString found = QvDbHostAppServices::locateFile(fileName, database, hint);
  if (!found.isEmpty() || fileName.isEmpty() || !searchesFontFolders(hint))
    return found;
  const QvString name = supportFileName(bareFileName(withDefaultExtension(fileName, hint)), hint);
  for (const QvString& folder : m_fontFolders) {
    if (folder.isEmpty())
      continue;
    const QvString inFolder = findReadableFile(joinPath(nativePath(folder), name));
    if (!inFolder.isEmpty())
      return inFolder;
  }
  return QvString();
}

void ViewerHostAppServices::readFontFolders(QvArray<QvString>& folders)
{
  folders.clear();
  QvString text = fontPathValue(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
  if (text.isEmpty())
    text = fontPathValue(HKEY_CURRENT_USER, KEY_READ);
  int start = 0;
  for (int end; (end = text.findCharAfter(u';', start)) >= 0; start = end + 1)
    folders.append(text.substring(start, end - start));
  if (start < text.length())
    folders.append(text.tailFrom(start));
}
