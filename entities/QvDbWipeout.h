#pragma once
#include "entities/QvDbRasterImage.h"

class QvDbWipeoutImpl : public QvDbRasterImageImpl
{
public:
  // R12 and older files have no wipeouts: the wipeout is erased.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
};

// An image without a picture ("WIPEOUT"): its boundary is filled with the background
// colour, so that it hides what lies behind it, and framed as the drawing's wipeout
// variables say.
class QvDbWipeout : public QvDbRasterImage
{
  QV_DECLARE_MEMBERS(QvDbWipeout);
  QV_DECLARE_DB_FACTORY(QvDbWipeout);

  // The fill in the drawing context's background, then the frame; extents see only the
  // frame.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // A size below half a pixel either way is read as one pixel.
  int readDwgData(QvDbDwgFiler* filer) override;
  int readDxfData(QvDbDxfFiler* filer) override;

protected:
  explicit QvDbWipeout(QvDbObjectImpl* impl)
      : QvDbRasterImage(impl)
  {
  }
};
