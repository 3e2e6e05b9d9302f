#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "entities/QvDbPolyline.h"
#include "entities/hatch/QvDbHatch.h"
#include "import/dwf/DwfImporter.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

namespace {

// Relative dash and gap lengths of the line patterns 1 to 31 (odd positions are gaps,
// a 0 dash is a dot).
const std::array<std::vector<std::int16_t>, 32> kW2dDashTable = {{
    {},
    {},
    {47, 12},
    {0, 24},
    {36, 12, 0, 12},
    {36, 72},
    {48, 48},
    {72, 12},
    {36, 144},
    {48, 72},
    {72, 24},
    {64, 24},
    {36, 12, 24, 12, 24, 12},
    {72, 12, 24, 12},
    {72, 12, 0, 12, 0, 12},
    {72, 12, 0, 12},
    {48, 12, 0, 12, 24, 12, 0, 12},
    {0, 72},
    {47, 12},
    {47, 71},
    {94, 12, 0, 12},
    {94, 12, 0, 12, 0, 12},
    {94, 12, 0, 12, 0, 12, 0, 12},
    {0, 79},
    {94, 12, 24, 12},
    {94, 12, 24, 12, 24, 12},
    {47, 12, 0, 12},
    {47, 12, 47, 12, 0, 12},
    {47, 12, 0, 12, 0, 12},
    {47, 12, 47, 12, 0, 12, 0, 12},
    {47, 12, 0, 12, 0, 12, 0, 12},
    {47, 12, 47, 12, 0, 12, 0, 12, 0, 12},
}};

// Hundredths of a millimetre, ascending.
constexpr std::array<std::int16_t, 24> kStandardLineweights = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                                               53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

struct FillPatternRow
{
  const char16_t* pattern;
  bool quarterTurn;
  bool scaleStep;
};

// The hatch of each W2D fill pattern 1 to 10; any other number fills solid.
constexpr std::array<FillPatternRow, 11> kFillPatterns = {{
    {u"SOLID", false, false},
    {u"SOLID", false, false},
    {u"SQUARE", false, false},
    {u"NET", false, true},
    {u"ANSI37", false, false},
    {u"LINE", false, true},
    {u"ANSI31", true, true},
    {u"ANSI31", false, true},
    {u"DOTS", false, false},
    {u"LINE", true, true},
    {u"SOLID", false, false},
}};

// Dash i has its share of the pattern length, gaps negative. Values that sum to 0 give
// no dashes: the linetype draws continuous.
void fillDashes(QvDbLinetypeTableRecord& record, const std::vector<std::int16_t>& values, double length)
{
  if (!(length > 0.0))
    return;
  double sum = 0.0;
  for (const std::int16_t value : values)
    sum += value;
  if (!(sum > 0.0))
    return;
  record.setNumDashes(int(values.size()));
  record.setPatternLength(length);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double dash = length * values[i] / sum;
    record.setDashLengthAt(int(i), i % 2 == 1 ? -dash : dash);
  }
}

} // namespace

QvDbObjectId DwfLineStyleTable::linetypeFor(const W2dReader& reader)
{
  const W2dRendition& rendition = reader.rendition();
  std::int32_t number = rendition.dashPattern.isNull() ? rendition.linePattern : rendition.dashPattern.number;
  const double length = m_importer.mapper.toDrawingLength(rendition.patternScale);
  if (!(length > 0.0))
    number = 1;
  const auto known = linetypesByPattern.find(number);
  if (known != linetypesByPattern.end())
    return known->second;

  const QvSmartPtr<QvDbSymbolTable> table(m_importer.targetDatabase->linetypeTableId().openObjectOrThrow(kForWrite));
  const QvSmartPtr<QvDbLinetypeTableRecord> record = QvDbLinetypeTableRecord::makeObject();
  if (number > 31) {
    fillDashes(*record, rendition.dashPattern.values, length);
    record->setName(makeUniqueName(
        u"LineType", [&](const QvString& name) { return table->has(name); }, 1));
  } else {
    const std::int32_t row = std::clamp(number, 1, 31);
    const QvString name(w2dLinePatternNames[std::size_t(row)]);
    const QvDbObjectId existing = table->getAt(name);
    if (!existing.isNullId()) {
      linetypesByPattern[number] = existing;
      return existing;
    }
    fillDashes(*record, kW2dDashTable[std::size_t(row)], length);
    record->setName(name);
  }
  const QvDbObjectId id = table->add(record.get());
  linetypesByPattern[number] = id;
  return id;
}

std::int16_t DwfLineStyleTable::lineweightFor(const W2dReader& reader) const
{
  const double weight = m_importer.mapper.toDrawingLength(reader.rendition().lineWeight);
  const double hundredths = weight * (m_importer.targetDatabase->currentMEASUREMENT() == 0 ? 2540.0 : 100.0);
  if (!(hundredths > 0.0))
    return 0;
  if (hundredths >= 211.0)
    return 211;
  for (std::size_t i = 1; i < kStandardLineweights.size(); ++i) {
    const double below = kStandardLineweights[i - 1];
    const double above = kStandardLineweights[i];
    if (hundredths <= above)
      return above - hundredths >= hundredths - below ? std::int16_t(below) : std::int16_t(above);
  }
  return 211;
}

void DwfLineStyleTable::addPolyline(const W2dPoints& points, const W2dReader& reader)
{
  if (points.empty())
    return;
  const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::instantiate();
  std::uint32_t index = 0;
  for (const W2dPoint& point : points) {
    const QvGePoint3d mapped = m_importer.mapper.toDrawingPoint(point);
    polyline->insertVertexAt(index++, QvGePoint2d(mapped.x, mapped.y), 0.0, -1.0, -1.0);
  }
  // A single point becomes two equal vertices.
  if (points.size() == 1) {
    const QvGePoint3d mapped = m_importer.mapper.toDrawingPoint(points.front());
    polyline->insertVertexAt(1, QvGePoint2d(mapped.x, mapped.y), 0.0, -1.0, -1.0);
  }
  m_importer.blockWriter.appendEntity(polyline.get(), reader);
}

QvSmartPtr<QvDbHatch> DwfBlockWriter::makeHatch(const W2dReader& reader)
{
  const W2dRendition& rendition = reader.rendition();
  const std::int32_t number = rendition.fillPattern;
  const FillPatternRow& row = kFillPatterns[number >= 1 && number <= 10 ? std::size_t(number) : 0];
  const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::instantiate();
  appendEntity(hatch.get(), reader);
  hatch->putAssociativeFlag(false);
  hatch->setHatchStyle(0);
  hatch->putPatternByName(1, QvString(row.pattern));
  if (row.quarterTurn)
    hatch->setPatternAngle(std::numbers::pi / 2.0);
  if (row.scaleStep && rendition.fillPatternScale >= 0.0)
    hatch->setPatternScale(1.0);
  return hatch;
}
