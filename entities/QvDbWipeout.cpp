#include "entities/QvDbWipeout.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "objects/images/QvDbWipeoutVariables.h"
#include "runtime/EntityColor.h"

QV_DEFINE_MEMBERS_WITH(QvDbWipeout, QvDbRasterImage, u"AcDbWipeout", &QvDbWipeout::createInstance,
                       (QvClassFilingData{23, 0, 0x807F, u"WIPEOUT", qvpending::kWipeoutApplication}))
QV_DEFINE_DB_FACTORY(QvDbWipeout, QvDbWipeoutImpl)

namespace {

// A size of at least half a pixel, else one; not a number gives one too.
double repairedSide(double side)
{
  return side >= 0.5 ? side : 1.0;
}

void repairSize(QvDbRasterImageImpl* d)
{
  d->imageSize = QvGeVector2d(repairedSide(d->imageSize.x), repairedSide(d->imageSize.y));
}

}

void QvDbWipeoutImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbRasterImageImpl::writeRoundTripData(object, mode, version);
  if (version <= kDwgR12)
    object->setErased(true);
}

bool QvDbWipeout::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  const QvGePoint3dArray boundary = boundaryVertices();
  if (boundary.length() < 2)
    return true;
  const bool forExtents = worldDraw->regenKind() == kGiForExtents;
  bool framed = forExtents;
  if (!forExtents) {
    QvDbDatabase* database = imageImpl()->database();
    if (!database && worldDraw->drawContext())
      database = worldDraw->drawContext()->database();
    const QvSmartPtr<QvDbWipeoutVariables> variables =
        QvDbWipeoutVariables::fetchWipeoutVariables(database, kForRead);
    framed = !variables || variables->showsFrames();
  }
  QvGiGeometry& geometry = worldDraw->geometryInterface();
  const auto* context = dynamic_cast<const QvGiContextForDbDatabase*>(worldDraw->drawContext());
  if (!forExtents && context) {
    QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
    const std::uint32_t ownColor = traits.packedColor();
    const int ownFill = traits.fillKind();
    // The canvas colour is 0x00BBGGRR.
    const std::uint32_t canvas = context->canvasColor();
    traits.setPackedColor(std::uint32_t(kColorByColor) << 24 | (canvas & 0xFF) << 16 | (canvas & 0xFF00) |
                          (canvas >> 16 & 0xFF));
    traits.setFillKind(kFillAlways);
    // The polygon closes itself: the repeated first point is left out.
    geometry.drawPolygon(std::int32_t(boundary.length() - 1), boundary.dataOrNull());
    traits.setFillKind(ownFill);
    if (framed)
      traits.setPackedColor(ownColor);
  }
  if (framed)
    geometry.drawPolyline(std::int32_t(boundary.length()), boundary.dataOrNull());
  return true;
}

int QvDbWipeout::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbRasterImage::readDwgData(filer))
    return result;
  repairSize(imageImpl());
  return eOk;
}

int QvDbWipeout::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbRasterImage::readDxfData(filer))
    return result;
  repairSize(imageImpl());
  return eOk;
}
