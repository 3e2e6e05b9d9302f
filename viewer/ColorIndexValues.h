#pragma once
#include <array>

// The pen width of every colour index 0 to 255 in millimetres, used when printing, and
// whether the default line widths of the drawing are to be used instead.
class ColorIndexValues
{
public:
  static constexpr int kCount = 256;
  static constexpr double kDefaultWidth = 0.4;

  ColorIndexValues() { m_widths.fill(kDefaultWidth); }

  // 0 for an index outside the table.
  double value(int colorIndex) const { return inTable(colorIndex) ? m_widths[colorIndex] : 0.0; }
  // An index outside the table is ignored.
  void set(int colorIndex, double width)
  {
    if (inTable(colorIndex))
      m_widths[colorIndex] = width;
  }

  bool useDefault() const { return m_useDefault != 0; }
  void setUseDefault(bool useDefault) { m_useDefault = useDefault ? 1 : 0; }

private:
  static bool inTable(int colorIndex) { return colorIndex >= 0 && colorIndex < kCount; }

  std::array<double, kCount> m_widths;
  int m_useDefault = 0;
};
