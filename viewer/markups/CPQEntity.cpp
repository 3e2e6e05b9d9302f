#include "viewer/markups/CPQEntity.h"

#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

bool CPQEntity::isOnLayout(const QString& layout) const
{
  return m_layoutName.compare(layout, Qt::CaseInsensitive) == 0;
}

bool CPQEntity::isShownOn(const QString& layout) const
{
  return !m_deleted && m_showStyle != 0 && isOnLayout(layout);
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

std::string CPQEntity::writeBaseTags() const
{
  std::string out;
  appendElement(out, "MaxPoint", m_maxPoint.toText());
  out += "\t\t";
  appendElement(out, "MinPoint", m_minPoint.toText());
  out += "\t\t";
  appendElement(out, "EntityID", std::to_string(m_entityId));
  out += "\t\t";
  appendElement(out, "ShowStyle", std::to_string(m_showStyle));
  out += "\t\t";
  appendElement(out, "Version", std::to_string(m_version));
  return out;
}

void CPQEntity::readBaseTags(std::string_view text)
{
  // The tags stand side by side: one root holds them all.
  const std::string wrapped = "<BaseTags>" + std::string(text) + "</BaseTags>";
  XmlParseOptions options;
  XmlNode root;
  if (!root.parse(wrapped.c_str(), options) || options.errorOccurred)
    return;
  const auto integer = [](const std::string& value) {
    return int(std::clamp<long long>(std::strtoll(value.c_str(), nullptr, 10), INT_MIN, INT_MAX));
  };
  for (int i = 0; i < root.childCount(); ++i) {
    const XmlNode& child = *root.childAt(i);
    if (sameElementName(child.name, "MaxPoint"))
      m_maxPoint.fromText(child.value);
    else if (sameElementName(child.name, "MinPoint"))
      m_minPoint.fromText(child.value);
    else if (sameElementName(child.name, "EntityID"))
      m_entityId = integer(child.value);
    else if (sameElementName(child.name, "ShowStyle"))
      m_showStyle = integer(child.value);
    else if (sameElementName(child.name, "Version"))
      m_version = integer(child.value);
  }
}
