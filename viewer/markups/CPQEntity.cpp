#include "viewer/markups/CPQEntity.h"

#include "viewer/markups/MarkupMapping.h"

bool CPQEntity::isShownOn(const QString& layout) const
{
  return !m_deleted && m_showStyle != 0 && m_layoutName.compare(layout, Qt::CaseInsensitive) == 0;
}

void CPQEntity::getScreenBox(POINT& first, POINT& second) const
{
  normaliseCorners(markupWorldToWindow(m_minPoint), markupWorldToWindow(m_maxPoint), first, second);
}

void CPQEntity::setBox(const CPQGePoint& minPoint, const CPQGePoint& maxPoint)
{
  m_minPoint = minPoint;
  m_maxPoint = maxPoint;
}
