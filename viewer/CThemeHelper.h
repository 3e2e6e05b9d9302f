#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "platform/win32/WinModule.h"

#include <QImage>
#include <QString>

#include <string>

class QWidget;

// Sizing margins of a visual-style image.
struct ThemeMargins
{
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// Reads the current visual style through the system's visual-styles library, loaded by
// name at run time: theme data of a window class, and the colours, numbers, margins,
// file names and bitmaps it gives. Without the library, or without an active style,
// every operation answers "not available" (0 or a null image), so that the controls
// fall back to drawing themselves.
class CThemeHelper
{
public:
  CThemeHelper();
  ~CThemeHelper();
  CThemeHelper(const CThemeHelper&) = delete;
  CThemeHelper& operator=(const CThemeHelper&) = delete;

  bool libraryLoaded() const { return m_library != 0; }

  // Opens theme data for the window and class list, and the style's file; 1 when both
  // are open, else 0 (also when theme data is already open).
  int open(const QWidget* window, const char16_t* classList);
  void close();

  // Each gives 1 when the library's entry was called with open theme data, else 0; the
  // caller reads the out value.
  int getColor(int part, int state, int property, COLORREF& colour) const;
  int getEnumValue(int part, int state, int property, int& value) const;
  int getInt(int part, int state, int property, int& value) const;
  int getMargins(int part, int state, int property, ThemeMargins& margins) const;
  int getFilename(int part, int state, int property, char16_t* text, int textSize) const;
  // Needs only the library.
  int currentThemeName(char16_t* file, int fileSize, char16_t* colour, int colourSize, char16_t* size,
                       int sizeSize) const;

  // The bitmap of a style file name from the style's file; null without one.
  QImage loadStyleBitmap(const QString& fileName) const;
  // The resource name under which the style's file holds the bitmap of a file name:
  // narrow, with every backslash and dot an underscore ("Blue\TabItem.bmp" gives
  // "Blue_TabItem_bmp").
  static std::string styleBitmapName(const QString& fileName);

private:
  template <class Entry>
  Entry entry(const char* name) const;

  HMODULE m_library = 0;
  HMODULE m_styleFile = 0;
  void* m_theme = nullptr;
};
