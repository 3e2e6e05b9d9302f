#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQEntity.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct DimensionInputSettings;

// The drawing control's markups, oldest first. Deleted markups stay until the list is
// cleared; ids count up from 0 after every clear and are never given twice.
class MarkupList
{
public:
  using Markups = std::vector<std::unique_ptr<CPQEntity>>;

  const Markups& items() const { return m_markups; }
  // Gives the markup the next id and appends it.
  CPQEntity& append(std::unique_ptr<CPQEntity> markup);
  // The live markup of the id; null when there is none.
  CPQEntity* liveById(int id) const;
  // Frees every markup; numbering restarts at 0 and nothing is changed any more.
  void clear();
  // Set when markups were made or deleted since the last save.
  bool changed() const { return m_changed; }
  void setChanged(bool changed) { m_changed = changed; }

  // Boxed notes shown as icons only: every note of the list, deleted ones too, and the
  // notes loaded later follow it.
  bool markersCollapsed() const { return m_markersCollapsed; }
  void setMarkersCollapsed(bool collapsed);

  // Draws the live, shown markups of the layout in list order; black draws them in
  // black for a monochrome print.
  void draw(HDC dc, const QString& layout, bool black) const;
  // Keeps the boxed notes made on the layout, hidden ones too, upright on the drawing
  // after the view rolled by the angle.
  void rotateNotes(const QString& layout, double radians);

  // The markup file's text (UTF-8): every live markup of every layout, then the
  // dimension input tool's settings.
  std::string toText(const DimensionInputSettings& dimension) const;
  // Appends the markups of a markup file's text with new ids and takes its dimension
  // settings. A text damaged part way gives false and still appends the whole markup
  // elements before the damage (and the dimension settings when that element is whole);
  // the one cut by the damage is left out. A text whose elements are none of a markup's
  // or the settings' changes nothing and gives false.
  bool appendFromText(std::string_view text, DimensionInputSettings& dimension);

private:
  Markups m_markups;
  int m_nextId = 0;
  bool m_changed = false;
  bool m_markersCollapsed = false;
};
