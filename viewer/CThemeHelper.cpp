#include "viewer/CThemeHelper.h"

#include "runtime/QvAnsiString.h"
#include "runtime/QvCodePageMapper.h"
#include "runtime/QvString.h"
#include "viewer/QtStrings.h"

#include <array>

namespace {

// The entries of the visual-styles library, as it exports them.
using IsThemeActiveEntry = BOOL (*)();
using OpenThemeDataEntry = void* (*)(const QWidget* window, const char16_t* classList);
using CloseThemeDataEntry = LONG (*)(void* theme);
using GetThemeColorEntry = LONG (*)(void* theme, int part, int state, int property, COLORREF* colour);
using GetThemeIntEntry = LONG (*)(void* theme, int part, int state, int property, int* value);
using GetThemeMarginsEntry = LONG (*)(void* theme, HDC dc, int part, int state, int property, const RECT* rect,
                                      ThemeMargins* margins);
using GetThemeFilenameEntry = LONG (*)(void* theme, int part, int state, int property, char16_t* text, int size);
using GetCurrentThemeNameEntry = LONG (*)(char16_t* file, int fileSize, char16_t* colour, int colourSize,
                                          char16_t* size, int sizeSize);

constexpr int kNameSize = 260;

}

CThemeHelper::CThemeHelper()
    : m_library(LoadLibraryA("UxTheme.dll"))
{
}

CThemeHelper::~CThemeHelper()
{
  close();
  if (m_library)
    FreeLibrary(m_library);
}

template <class Entry>
Entry CThemeHelper::entry(const char* name) const
{
  return m_library ? reinterpret_cast<Entry>(GetProcAddress(m_library, name)) : nullptr;
}

int CThemeHelper::open(const QWidget* window, const char16_t* classList)
{
  if (!m_library || !window || m_theme)
    return 0;
  const auto isThemeActive = entry<IsThemeActiveEntry>("IsThemeActive");
  if (!isThemeActive || !isThemeActive())
    return 0;
  if (const auto openThemeData = entry<OpenThemeDataEntry>("OpenThemeData"))
    m_theme = openThemeData(window, classList);
  if (!m_theme)
    return 0;
  std::array<char16_t, kNameSize> file{}, colour{}, size{};
  if (currentThemeName(file.data(), kNameSize, colour.data(), kNameSize, size.data(), kNameSize)) {
    file.back() = 0;
    m_styleFile = LoadLibraryW(file.data());
    if (m_styleFile)
      return 1;
  }
  close();
  return 0;
}

void CThemeHelper::close()
{
  if (m_theme)
    if (const auto closeThemeData = entry<CloseThemeDataEntry>("CloseThemeData"))
      closeThemeData(m_theme);
  m_theme = nullptr;
  if (m_styleFile)
    FreeLibrary(m_styleFile);
  m_styleFile = 0;
}

int CThemeHelper::getColor(int part, int state, int property, COLORREF& colour) const
{
  const auto call = entry<GetThemeColorEntry>("GetThemeColor");
  return m_theme && call ? (call(m_theme, part, state, property, &colour), 1) : 0;
}

int CThemeHelper::getEnumValue(int part, int state, int property, int& value) const
{
  const auto call = entry<GetThemeIntEntry>("GetThemeEnumValue");
  return m_theme && call ? (call(m_theme, part, state, property, &value), 1) : 0;
}

int CThemeHelper::getInt(int part, int state, int property, int& value) const
{
  const auto call = entry<GetThemeIntEntry>("GetThemeInt");
  return m_theme && call ? (call(m_theme, part, state, property, &value), 1) : 0;
}

int CThemeHelper::getMargins(int part, int state, int property, ThemeMargins& margins) const
{
  const auto call = entry<GetThemeMarginsEntry>("GetThemeMargins");
  return m_theme && call ? (call(m_theme, 0, part, state, property, nullptr, &margins), 1) : 0;
}

int CThemeHelper::getFilename(int part, int state, int property, char16_t* text, int textSize) const
{
  const auto call = entry<GetThemeFilenameEntry>("GetThemeFilename");
  return m_theme && call ? (call(m_theme, part, state, property, text, textSize), 1) : 0;
}

int CThemeHelper::currentThemeName(char16_t* file, int fileSize, char16_t* colour, int colourSize, char16_t* size,
                                   int sizeSize) const
{
  const auto call = entry<GetCurrentThemeNameEntry>("GetCurrentThemeName");
  return call ? (call(file, fileSize, colour, colourSize, size, sizeSize), 1) : 0;
}

QImage CThemeHelper::loadStyleBitmap(const QString& fileName) const
{
  // A style file holds its bitmaps under styleBitmapName(fileName); the stand-in's
  // modules carry no bitmap resources, so none is found.
  return QImage();
}

std::string CThemeHelper::styleBitmapName(const QString& fileName)
{
  const QvAnsiString narrow(toQvString(fileName), kDefaultNarrowCodePage);
  std::string name(narrow.text(), std::size_t(narrow.length()));
  for (char& c : name)
    if (c == '\\' || c == '.')
      c = '_';
  return name;
}
