#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvString.h"

#include <QString>

#include <optional>
#include <string_view>

class ColorIndexValues;

// The defaults of one kind of markup: shapes, or text boxes.
struct MarkupStyleSettings
{
  int textHeight;
  QvString fontName;
  COLORREF textColor;
  COLORREF outlineColor;
  COLORREF backColor;
  int transparent;
};

// The sizes of dimensions any file may give, in drawing units: text height and arrow
// size from kMinDimensionSize, the extension from 0, all up to kMaxDimensionSize.
inline constexpr double kMinDimensionSize = 1e-6;
inline constexpr double kMaxDimensionSize = 1e6;
// The value of a whole decimal number text (blanks around it allowed) in the C locale
// when it is finite and within [low, high]; nothing otherwise.
std::optional<double> parseRealInRange(std::string_view text, double low, double high);

// The defaults of the dimension input tool.
struct DimensionInputSettings
{
  double textHeight = 1.5;
  double extend = 0.2501;
  QvString fontName = u"Arial";
  double arrowSize = 0.5;
};

// Everything the settings file "Quovel.cfg" keeps besides the pen widths, with the
// defaults that hold when the file or a line is missing or a value is unusable.
struct ViewerSettings
{
  // The text-box markup's outline defaults to the drawing background.
  explicit ViewerSettings(COLORREF background = 0)
      : textMarkup{18, u"Arial", 0x0000FF, background, 0xFFFFFF, 1}
  {
  }

  int startWithBrowser = 0;
  // Never offer the browser; a non-zero value read also clears startWithBrowser.
  int startNoBrowser = 0;
  int printBlackAndWhite = 1;
  // Print fitted to the paper rather than at printScale.
  int printFitToPaper = 1;
  // Drawing units per printed unit.
  double printScale = 0.18;
  // Print sizes in millimetres (1) or inches (0).
  int printMillimetres = 1;
  // 0 the current window, 1 the extents, 2 a window.
  int printArea = 1;
  int printMarkups = 1;
  int printPortrait = 1;
  int thumbnailWidth = 185;
  int thumbnailHeight = 114;
  MarkupStyleSettings markup{15, u"Arial", 0x000000, 0x666666, 0xFFFFFF, 0};
  MarkupStyleSettings textMarkup;
  DimensionInputSettings dimension;
};

// The folder of the settings file, "Parlinq/Quovel" in the user's configuration folder,
// and the file in it.
QString settingsFolder();
QString settingsFilePath();

// Makes the folder and its missing parents; true when the whole path exists afterwards.
bool createFolderPath(const QString& path);

// Reads the file into the settings and pen widths. Missing or unreadable files and lines
// leave the values as they are; a damaged or out-of-range number keeps its value too.
// Numbers are read in the C locale whatever the process's locale.
void readSettingsFile(const QString& path, ViewerSettings& settings, ColorIndexValues& penWidths);
// Writes the whole file into the folder, making the folder first; false when it cannot
// be written. Numbers are written in the C locale.
bool writeSettingsFile(const QString& folder, const ViewerSettings& settings, const ColorIndexValues& penWidths);
