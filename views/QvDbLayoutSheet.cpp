#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbViewport.h"
#include "geometry/QvGeExtents3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "views/QvDbLayout.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kZeroTolerance = 1e-10;
constexpr std::int16_t kInchPaper = 0;
// Plot types 0 (display) to 5 (layout).
constexpr std::int16_t kLastPlotType = 5;
// The drawable flag of a regular drawable.
constexpr std::uint32_t kRegularDrawable = 1;

// Which stored margin becomes the left, bottom, right and top one under each quarter
// turn of the plot (stored order: left, bottom, right, top).
constexpr int kRotatedMargins[4][4] = {{0, 1, 2, 3}, {3, 0, 1, 2}, {2, 3, 0, 1}, {1, 2, 3, 0}};

bool withinZeroTolerance(double value)
{
  return std::abs(value) <= kZeroTolerance;
}

// 0x00BBGGRR as a packed true colour.
std::uint32_t trueColorOf(std::uint32_t rgb)
{
  const std::uint32_t red = rgb & 0xFF;
  const std::uint32_t green = (rgb >> 8) & 0xFF;
  const std::uint32_t blue = (rgb >> 16) & 0xFF;
  return std::uint32_t(kColorByColor) << 24 | red << 16 | green << 8 | blue;
}

}

void QvDbLayout::computePaperRectangles(QvGePoint3d paper[4], QvGePoint3d printable[4]) const
{
  requireReadAccess();
  const QvDbLayoutImpl* d = layoutImpl();
  const double scale = (d->flags & kPlotUseStandardScale) != 0
                           ? d->standardScaleFactor
                           : d->customScaleNumerator / d->customScaleDenominator;
  double width = 0;
  double height = 0;
  double margins[4] = {0, 0, 0, 0};
  QvGePoint2d origin;
  // Only values beyond the tolerance divide; anything else (a zero scale, or the NaN of
  // a zero denominator) collapses the sheet onto the image origin.
  if (scale > kZeroTolerance || scale < -kZeroTolerance) {
    width = d->paperWidth / scale;
    height = d->paperHeight / scale;
    for (int i = 0; i < 4; ++i)
      margins[i] = d->margins[i] / scale;
    origin = QvGePoint2d(d->plotOrigin.x / scale, d->plotOrigin.y / scale);
  }
  QvGePoint2d imageOrigin = d->paperImageOrigin;
  if (d->paperUnits == kInchPaper) {
    width /= kMillimetresPerInch;
    height /= kMillimetresPerInch;
    for (double& margin : margins)
      margin /= kMillimetresPerInch;
    origin = QvGePoint2d(origin.x / kMillimetresPerInch, origin.y / kMillimetresPerInch);
    imageOrigin = QvGePoint2d(imageOrigin.x / kMillimetresPerInch, imageOrigin.y / kMillimetresPerInch);
  }
  const int rotation = d->plotRotation & 3;
  if (rotation == 1 || rotation == 3) {
    std::swap(width, height);
    std::swap(origin.x, origin.y);
  }
  const int* from = kRotatedMargins[rotation];
  const double left = margins[from[0]];
  const double bottom = margins[from[1]];
  const double right = margins[from[2]];
  const double top = margins[from[3]];

  const double ox = origin.x + imageOrigin.x;
  const double oy = origin.y + imageOrigin.y;
  const double x0 = -ox - left;
  const double y0 = -oy - bottom;
  const double x1 = x0 + width;
  const double y1 = y0 + height;
  paper[0] = QvGePoint3d(x0, y0, 0);
  paper[1] = QvGePoint3d(x0, y1, 0);
  paper[2] = QvGePoint3d(x1, y1, 0);
  paper[3] = QvGePoint3d(x1, y0, 0);
  printable[0] = QvGePoint3d(-ox, -oy, 0);
  printable[1] = QvGePoint3d(-ox, y1 - top, 0);
  printable[2] = QvGePoint3d(x1 - right, y1 - top, 0);
  printable[3] = QvGePoint3d(x1 - right, -oy, 0);
}

double QvDbLayout::paperToLimitsScale() const
{
  requireReadAccess();
  const QvDbLayoutImpl* d = layoutImpl();
  const double height = d->limitsMax.y - d->limitsMin.y;
  if (withinZeroTolerance(height))
    return 0;
  const bool turned = d->plotRotation == 1 || d->plotRotation == 3;
  return (turned ? d->paperWidth : d->paperHeight) / height;
}

std::uint32_t QvDbLayout::setDrawableAttributes(QvGiDrawableTraits* traits) const
{
  return kRegularDrawable;
}

bool QvDbLayout::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  if (worldDraw->regenKind() == kGiForExtents)
    return true;
  const QvSmartPtr<QvGiContextForDbDatabase> context = QvGiContextForDbDatabase::cast(worldDraw->drawContext());
  if (!context || context->isPlotGeneration())
    return true;
  const std::int16_t plotType = layoutImpl()->plotType;
  if (plotType < 0 || plotType > kLastPlotType)
    return true;
  QvGePoint3d paper[4];
  QvGePoint3d printable[4];
  computePaperRectangles(paper, printable);
  QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  traits.setLwValue(0);
  traits.setFillKind(kFillAlways);
  traits.setPackedColor(trueColorOf(context->paletteBackground()));
  traits.setLinetypeId(QvDbObjectId());
  geometry.drawPolygon(4, paper);
  traits.setFillKind(kFillNever);
  traits.setColorIndex(kColorIndexForeground);
  geometry.drawPolygon(4, paper);
  geometry.drawPolygon(4, printable);
  return true;
}

int QvDbLayout::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  const QvDbLayoutImpl* d = layoutImpl();
  extents = QvGeExtents3d();
  QvDbDatabase* database = d->ownedBlock.isNullId() ? nullptr : d->ownedBlock.databaseOf();
  if (!database)
    return eInvalidExtents;
  if (d->ownedBlock == database->modelSpaceRecordId()) {
    const QvGePoint2d low = database->currentLIMMIN();
    const QvGePoint2d high = database->currentLIMMAX();
    extents = QvGeExtents3d(QvGePoint3d(low.x, low.y, 0), QvGePoint3d(high.x, high.y, 0));
  }
  else {
    const QvArray<QvDbObjectId>& viewports = viewportIds();
    if (viewports.length() < 2) {
      extents = QvGeExtents3d(QvGePoint3d(d->limitsMin.x, d->limitsMin.y, 0),
                              QvGePoint3d(d->limitsMax.x, d->limitsMax.y, 0));
    }
    else {
      for (std::uint32_t i = 1; i < viewports.length(); ++i) {
        const QvSmartPtr<QvDbViewport> viewport = openViewportOrThrow(viewports[i], kForRead);
        QvGeExtents3d own;
        if (viewport->isSwitchedOn() && viewport->geometricExtents(own) == eOk) {
          extents.addPoint(own.minPoint());
          extents.addPoint(own.maxPoint());
        }
      }
    }
  }
  if (!extents.isValidExtents()) {
    const bool metric = database->currentMEASUREMENT() == 1;
    extents = QvGeExtents3d(QvGePoint3d(0, 0, 0), metric ? QvGePoint3d(297, 210, 0) : QvGePoint3d(11, 8.5, 0));
  }
  return eOk;
}
