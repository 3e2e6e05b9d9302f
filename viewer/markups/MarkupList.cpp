#include "viewer/markups/MarkupList.h"

#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQMDAngler.h"
#include "viewer/markups/CPQMDLinear.h"
#include "viewer/markups/CPQMDRadius.h"
#include "viewer/markups/CPQMarker.h"
#include "viewer/markups/CPQMarkerCirRect.h"
#include "viewer/markups/CPQMarkerCloud.h"
#include "viewer/markups/CPQMarkerEllipse.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupText.h"
#include "viewer/markups/XmlNode.h"

#include <functional>

namespace {

// The markup elements a file may hold and the class each makes.
const struct
{
  const char* name;
  std::function<std::unique_ptr<CPQEntity>()> make;
} kMarkupElements[] = {
    {CPQRedLine::kElementName, [] { return std::make_unique<CPQRedLine>(); }},
    {CPQMarkerRect::kElementName, [] { return std::make_unique<CPQMarkerRect>(); }},
    {CPQMarkerEllipse::kElementName, [] { return std::make_unique<CPQMarkerEllipse>(); }},
    {CPQMarkerCloud::kElementName, [] { return std::make_unique<CPQMarkerCloud>(); }},
    {CPQMarkerCirRect::kElementName, [] { return std::make_unique<CPQMarkerCirRect>(); }},
    {CPQMarkerText::kElementName, [] { return std::make_unique<CPQMarkerText>(); }},
    {CPQMDAngler::kElementName, [] { return std::make_unique<CPQMDAngler>(); }},
    {CPQMDLinear::kElementName, [] { return std::make_unique<CPQMDLinear>(); }},
    {CPQMDRadius::kElementName, [] { return std::make_unique<CPQMDRadius>(); }},
};

constexpr const char* kRootElement = "PQEntitys";
constexpr const char* kDimensionElement = "PQDIMSetting";

// The dimension input tool's values in the file, in the order written.
const struct
{
  const char* name;
  double DimensionInputSettings::*member;
  double low;
} kDimensionFields[] = {
    {"DIMExtend", &DimensionInputSettings::extend, 0},
    {"DIMArrowLen", &DimensionInputSettings::arrowSize, kMinDimensionSize},
    {"DIMTextHei", &DimensionInputSettings::textHeight, kMinDimensionSize},
};

std::string dimensionElement(const DimensionInputSettings& dimension)
{
  std::string content;
  for (const auto& field : kDimensionFields) {
    if (!content.empty())
      content += "\t\t";
    appendElement(content, field.name, formatFixed(dimension.*field.member, 3));
  }
  std::string out;
  appendElement(out, kDimensionElement, content);
  return out;
}

void readDimensionElement(const XmlNode& element, DimensionInputSettings& dimension)
{
  for (int i = 0; i < element.childCount(); ++i) {
    const XmlNode& child = *element.childAt(i);
    for (const auto& field : kDimensionFields)
      // A size that is no number, negative or absurd keeps the value.
      if (sameElementName(child.name, field.name))
        if (const std::optional<double> value = parseRealInRange(child.value, field.low, kMaxDimensionSize))
          dimension.*field.member = *value;
  }
}

} // namespace

CPQEntity& MarkupList::append(std::unique_ptr<CPQEntity> markup)
{
  markup->setEntityId(m_nextId++);
  m_markups.push_back(std::move(markup));
  return *m_markups.back();
}

CPQEntity* MarkupList::liveById(int id) const
{
  for (const std::unique_ptr<CPQEntity>& markup : m_markups)
    if (markup->getEntityId() == id && !markup->isDeleted())
      return markup.get();
  return nullptr;
}

void MarkupList::clear()
{
  m_markups.clear();
  m_nextId = 0;
  m_changed = false;
}

void MarkupList::setMarkersCollapsed(bool collapsed)
{
  m_markersCollapsed = collapsed;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups)
    if (auto* marker = dynamic_cast<CPQMarker*>(markup.get()))
      marker->collapsed = collapsed ? 1 : 0;
}

void MarkupList::draw(HDC dc, const QString& layout, bool black) const
{
  for (const std::unique_ptr<CPQEntity>& markup : m_markups) {
    if (!markup->isShownOn(layout))
      continue;
    markup->setPrintMode(black);
    markup->draw(dc);
    markup->setPrintMode(false);
  }
}

void MarkupList::rotateNotes(const QString& layout, double radians)
{
  for (const std::unique_ptr<CPQEntity>& markup : m_markups)
    if (auto* marker = dynamic_cast<CPQMarker*>(markup.get()); marker && marker->isOnLayout(layout))
      marker->followRoll(radians);
}

std::string MarkupList::toText(const DimensionInputSettings& dimension) const
{
  std::string content;
  for (const std::unique_ptr<CPQEntity>& markup : m_markups)
    if (!markup->isDeleted())
      content += markup->writeElement();
  content += dimensionElement(dimension);
  std::string out;
  appendElement(out, kRootElement, content);
  return out;
}

bool MarkupList::appendFromText(std::string_view text, DimensionInputSettings& dimension)
{
  // The parser reads up to a terminating zero.
  const std::string terminated(text);
  XmlParseOptions options;
  options.acceptUnclosed = false;
  XmlNode root;
  // A failed parse keeps the root's children that closed before the damage.
  const bool whole = root.parse(terminated.c_str(), options) && !options.errorOccurred;
  // The root's own name is not tested: files of other writers name it differently.
  Markups read;
  DimensionInputSettings readDimension = dimension;
  bool known = false;
  for (int i = 0; i < root.childCount(); ++i) {
    const XmlNode& child = *root.childAt(i);
    if (sameElementName(child.name, kDimensionElement)) {
      readDimensionElement(child, readDimension);
      known = true;
      continue;
    }
    for (const auto& element : kMarkupElements)
      if (sameElementName(child.name, element.name)) {
        read.push_back(element.make());
        read.back()->readElement(child);
        // Loaded notes follow the list's collapsed display, whatever the file says.
        if (auto* marker = dynamic_cast<CPQMarker*>(read.back().get()))
          marker->collapsed = m_markersCollapsed ? 1 : 0;
      }
  }
  // Elements of which none is a markup's or the settings': nothing could be read.
  if (!known && read.empty() && root.childCount() > 0)
    return false;
  for (std::unique_ptr<CPQEntity>& markup : read)
    append(std::move(markup));
  dimension = readDimension;
  return whole;
}
