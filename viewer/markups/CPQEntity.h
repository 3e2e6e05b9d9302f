#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQGePoint.h"

#include <QString>

#include <string>
#include <string_view>

class XmlNode;

// The base of every markup, an annotation drawn with plain GDI over the open drawing
// after the drawing itself. Geometry is kept in drawing coordinates and mapped to the
// active drawing control's window at each use. The control owns the markups in one list;
// a deleted markup stays there, never drawn, picked or written again.
class CPQEntity
{
public:
  virtual ~CPQEntity() = default;

  bool isSelected() const { return m_selected; }
  virtual void setSelected(bool selected) { m_selected = selected; }
  bool isDeleted() const { return m_deleted; }
  void setDeleted(bool deleted) { m_deleted = deleted; }
  // 0 hides the markup: it is neither drawn nor picked (but still written).
  int getShowStyle() const { return m_showStyle; }
  void setShowStyle(int style) { m_showStyle = style; }
  int getEntityId() const { return m_entityId; }
  void setEntityId(int id) { m_entityId = id; }
  // The layout ("Model" or a paper layout) the markup was made on.
  const QString& layoutName() const { return m_layoutName; }
  void setLayoutName(const QString& name) { m_layoutName = name; }
  // Made on the layout, letter case ignored.
  bool isOnLayout(const QString& layout) const;
  // Live, shown and made on the layout: drawn and picked there.
  bool isShownOn(const QString& layout) const;
  // Set for the time of a monochrome draw: the markup draws in black.
  bool printMode() const { return m_printMode; }
  void setPrintMode(bool printMode) { m_printMode = printMode; }

  // Draws the markup on the device context in window pixels; 1 when drawn.
  virtual int draw(HDC dc) = 0;
  // The window box of the two corners: first = (smaller x, larger y), second = (larger
  // x, smaller y). A window point is inside when strictly between them.
  virtual void getScreenBox(POINT& first, POINT& second) const;
  void setBox(const CPQGePoint& minPoint, const CPQGePoint& maxPoint);
  const CPQGePoint& minPoint() const { return m_minPoint; }
  const CPQGePoint& maxPoint() const { return m_maxPoint; }

  // The format version of the markup; only the base tags carry it.
  int version() const { return m_version; }
  void setVersion(int version) { m_version = version; }
  // The base tags: the two corners, the id, the show style and the version, two tabs
  // between the elements.
  std::string writeBaseTags() const;
  // Takes the base tags from such a text, names in any letter case, the last of a
  // repeated name winning; a malformed number reads as 0, a malformed point leaves its
  // corner, and a text that does not parse changes nothing.
  void readBaseTags(std::string_view text);

  // The markup's element of a markup file, in UTF-8, texts escaped.
  virtual std::string writeElement() const = 0;
  // Reads the element: children are matched without regard to case, unknown ones are
  // ignored and a missing one leaves its value.
  virtual void readElement(const XmlNode& element) = 0;

private:
  bool m_selected = false;
  bool m_deleted = false;
  bool m_printMode = false;
  int m_showStyle = 1;
  int m_entityId = 0;
  int m_version = 0;
  QString m_layoutName;
  CPQGePoint m_minPoint;
  CPQGePoint m_maxPoint;
};
