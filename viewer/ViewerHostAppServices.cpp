#include "viewer/ViewerHostAppServices.h"

#include "database/host/QvFileSearch.h"
#include "platform/QvSettingsStore.h"

#include <algorithm>
#include <cstdint>
#include <optional>

std::atomic<bool> progressMeterEnabled{true};

namespace {

bool searchesFontFolders(int hint)
{
  return hint == kFindFontFile || hint == kFindShapeFile || hint == kFindTrueTypeFile ||
         hint == kFindPatternFile || hint == kFindFontMapFile;
}

constexpr const char16_t* kFontPathKey = u"SOFTWARE\\Quovel";
constexpr const char16_t* kFontPathName = u"FontPath";

// The value of "FontPath" under one root, whole; empty when missing.
QvString fontPathValue(QvSettingsRoot root)
{
  const std::optional<std::u16string> value = readSettingsString(root, kFontPathKey, kFontPathName);
  return value ? QvString(value->c_str()) : QvString();
}

}

void ViewerProgressMeter::start(const QvString& displayText)
{
  m_done = 0;
  if (!onOwnThread())
    return;
  m_shown = -1;
  m_pumped = {};
}

void ViewerProgressMeter::stop()
{
  if (!onOwnThread())
    return;
  m_shown = -1;
  if (m_display)
    m_display(0);
}

void ViewerProgressMeter::step()
{
  ++m_done;
  if (onOwnThread())
    keepUp();
}

void ViewerProgressMeter::keepUp()
{
  const int limit = m_limit;
  if (limit > 0)
    show(int(std::min<std::int64_t>(std::int64_t(m_done) * 100 / limit, 100)));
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
  // The user's choice first: a machine-wide value must not hide it.
  QvString text = fontPathValue(QvSettingsRoot::User);
  if (text.isEmpty())
    text = fontPathValue(QvSettingsRoot::Machine);
  int start = 0;
  for (int end; (end = text.findCharAfter(u';', start)) >= 0; start = end + 1)
    folders.append(text.substring(start, end - start));
  if (start < text.length())
    folders.append(text.tailFrom(start));
}

bool ViewerHostAppServices::writeFontFolders(const QvArray<QvString>& folders)
{
  std::u16string text;
  for (const QvString& folder : folders)
    text.append(folder.text()).push_back(u';');
  return writeSettingsString(QvSettingsRoot::User, kFontPathKey, kFontPathName, text);
}
