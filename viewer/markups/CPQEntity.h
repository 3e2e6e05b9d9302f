#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/markups/CPQGePoint.h"

#include <QString>

#include <string>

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
  // Live, shown and made on the layout (letter case ignored): drawn and picked there.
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
  QString m_layoutName;
  CPQGePoint m_minPoint;
  CPQGePoint m_maxPoint;
};
