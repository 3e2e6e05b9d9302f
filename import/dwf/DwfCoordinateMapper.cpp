#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "geometry/QvGePoint3d.h"
#include "import/dwf/DwfImporter.h"
#include "import/dwf/DwfPackage.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "views/QvDbLayout.h"
#include "views/QvDbPlotSettingsValidator.h"

#include <cmath>
#include <limits>

namespace {

// No sheet is longer than this, in either unit.
constexpr double kLongestPaper = 1e6;

// A length a sheet's side may have: finite, positive, not beyond any sheet.
bool isPaperLength(double length)
{
  return length > 0.0 && length <= kLongestPaper;
}

} // namespace

void DwfCoordinateMapper::reset()
{
  logicalExtents = {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  extentsWindow = {};
  offsetX = 0.0;
  offsetY = 0.0;
  scale = 1.0;
  measuringPass = true;
  paperUnits = 2;
  unitsKnown = false;
}

QvGePoint3d DwfCoordinateMapper::toDrawingPoint(const W2dPoint& point) const
{
  if (unitsKnown) {
    QvGePoint3d mapped;
    units.apply(point.x, point.y, mapped.x, mapped.y, mapped.z);
    return mapped;
  }
  return {(point.x + offsetX) * scale, (point.y + offsetY) * scale, 0.0};
}

void DwfCoordinateMapper::growExtents(const W2dBounds& bounds, const W2dReader& reader)
{
  if (!reader.rendition().visible)
    return;
  const W2dBounds& window = extentsWindow;
  if ((window.minX != 0 || window.minY != 0 || window.maxX != 0 || window.maxY != 0) &&
      (bounds.minX < window.minX || bounds.maxX > window.maxX || bounds.minY < window.minY ||
       bounds.maxY > window.maxY))
    return;
  logicalExtents.minX = std::min(logicalExtents.minX, bounds.minX);
  logicalExtents.minY = std::min(logicalExtents.minY, bounds.minY);
  logicalExtents.maxX = std::max(logicalExtents.maxX, bounds.maxX);
  logicalExtents.maxY = std::max(logicalExtents.maxY, bounds.maxY);
}

void DwfCoordinateMapper::takeUnits(const W2dUnits& newUnits)
{
  units = newUnits;
  unitsKnown = true;
}

void DwfCoordinateMapper::takePlotInfo(const W2dPlotInfo& info)
{
  paperWidth = info.width;
  paperHeight = info.height;
  paperUnits = info.inches ? 0 : 1;
}

void DwfCoordinateMapper::setUpPlotSettings(double width, double height, std::int32_t unitsOfPaper)
{
  // A plot-info opcode of the stream wins over the caller's paper.
  if (paperUnits == 2) {
    paperWidth = width;
    paperHeight = height;
    paperUnits = unitsOfPaper;
  } else {
    width = paperWidth;
    height = paperHeight;
    unitsOfPaper = paperUnits;
  }
  // A side that is not a finite positive length names no sheet: the default paper stands in.
  if (!isPaperLength(width) || !isPaperLength(height)) {
    const DwfPaper standIn;
    width = paperWidth = standIn.width;
    height = paperHeight = standIn.height;
    unitsOfPaper = paperUnits = standIn.millimetres ? 1 : 0;
  }
  DwfBlockWriter& writer = m_importer.blockWriter;
  QvDbDatabase& database = *m_importer.targetDatabase;
  const QvSmartPtr<QvDbLayout> layout(writer.currentBlock->linkedLayoutId().openObjectOrThrow(kForWrite));
  // The validator's answers are not checked: a media it refuses leaves the settings as
  // they were, and the limits and the fit use the size computed here.
  QvDbPlotSettingsValidator* validator = database.hostServices()->plotValidator();
  const bool metric = database.currentMEASUREMENT() == 1;
  validator->setDevice(layout.get(), QvString(u"DWF6 ePlot.pc3"), QvString());
  double mediaWidth = width;
  double mediaHeight = height;
  std::int32_t mediaUnits = unitsOfPaper == 1 ? 1 : 0;
  validator->chooseClosestMedia(layout.get(), mediaWidth, mediaHeight, mediaUnits, true);
  validator->setPlotPaperUnits(layout.get(), metric ? 1 : 0);
  validator->setPlotRotation(layout.get(), 0);
  if (unitsOfPaper == 1 && !metric) {
    width /= kMillimetresPerInch;
    height /= kMillimetresPerInch;
  } else if (unitsOfPaper != 1 && metric) {
    width *= kMillimetresPerInch;
    height *= kMillimetresPerInch;
  }
  layout->setLimitsMin(QvGePoint2d(0.0, 0.0));
  layout->setLimitsMax(QvGePoint2d(width, height));
}

bool DwfCoordinateMapper::extentsEmpty() const
{
  return logicalExtents.minX > logicalExtents.maxX || logicalExtents.minY > logicalExtents.maxY;
}

void DwfCoordinateMapper::fitToPaper()
{
  DwfBlockWriter& writer = m_importer.blockWriter;
  QvDbDatabase& database = *m_importer.targetDatabase;
  const QvSmartPtr<QvDbLayout> layout(writer.currentBlock->linkedLayoutId().openObjectOrThrow(kForRead));
  double m1 = 0.0, m2 = 0.0, m3 = 0.0, m4 = 0.0;
  layout->getPaperMargins(m1, m2, m3, m4);
  if (database.currentMEASUREMENT() == 0) {
    m1 /= kMillimetresPerInch;
    m2 /= kMillimetresPerInch;
    m3 /= kMillimetresPerInch;
    m4 /= kMillimetresPerInch;
  }
  const double printableWidth = m3 - m1;
  const double printableHeight = m4 - m2;
  // Extents at the limits of the logical range overflow 32 bits: their sizes are
  // formed in double.
  const double extentWidth = double(logicalExtents.maxX) - double(logicalExtents.minX);
  const double extentHeight = double(logicalExtents.maxY) - double(logicalExtents.minY);

  if (unitsKnown) {
    double ax, ay, az, ox, oy, oz, bx, by, bz;
    units.apply(1, 0, ax, ay, az);
    units.apply(0, 0, ox, oy, oz);
    units.apply(0, 1, bx, by, bz);
    const bool planar = std::abs(az - oz) <= 1e-10 && std::abs(bz - oz) <= 1e-10;
    if (planar) {
      scale = std::sqrt((ax - ox) * (ax - ox) + (ay - oy) * (ay - oy) + (az - oz) * (az - oz));
      if (writer.currentBlock->objectImpl()->objectId() == database.modelSpaceRecordId())
        return;
      if (extentWidth * scale <= printableWidth && extentHeight * scale <= printableHeight)
        return;
    }
  }
  unitsKnown = false;
  // Nothing measured, or a single point: no scaling, the point centred.
  if (extentsEmpty()) {
    scale = 1.0;
    return;
  }
  if (extentWidth == 0.0 && extentHeight == 0.0) {
    scale = 1.0;
  } else {
    double fit = 0.0;
    if (extentWidth == 0.0) {
      fit = printableHeight / extentHeight;
    } else {
      fit = printableWidth / extentWidth;
      if (extentHeight != 0.0 && printableHeight / extentHeight < fit)
        fit = printableHeight / extentHeight;
    }
    scale = 0.95 * fit;
  }
  // A printable area of no size, or a sheet too small for a double, would put every
  // point at one place or at infinity: the sheet keeps its logical size instead.
  if (!(scale > 0.0) || !std::isfinite(scale))
    scale = 1.0;
  centreOnPaper(printableWidth, printableHeight, extentHeight, extentWidth);
}

void DwfCoordinateMapper::centreOnPaper(double printableWidth, double printableHeight, double extentHeight,
                                        double extentWidth)
{
  // The logical extents are compared with the printable area as numbers, so a sheet
  // whose logical size exceeds the paper is centred wherever it starts.
  const double minX = double(logicalExtents.minX);
  const double minY = double(logicalExtents.minY);
  if (minX < 0.0 || double(logicalExtents.maxX) > printableWidth)
    offsetX = (printableWidth / scale - extentWidth) * 0.5 - minX;
  if (minY < 0.0 || double(logicalExtents.maxY) > printableHeight)
    offsetY = (printableHeight / scale - extentHeight) * 0.5 - minY;
}
