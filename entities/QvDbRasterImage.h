#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbEntity.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGeVector2d.h"

#include <cstdint>

class QvDbRasterImageDef;
class QvGiRasterImage;

class QvDbImageImpl : public QvDbEntityImpl
{
};

// The abstract base of entities that show an image.
class QvDbImage : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbImage);

protected:
  explicit QvDbImage(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};

// Display options of an image.
enum QvDbImageDisplayOption : std::uint8_t
{
  kImageShow = 1,
  kImageShowUnaligned = 2,
  kImageClip = 4,
  kImageTransparent = 8,
};

// How the clip boundary is given.
enum QvDbImageClipKind : std::int16_t
{
  kImageClipNone = 0,
  kImageClipRectangle = 1,
  kImageClipPolygon = 2,
};

class QvDbRasterImageImpl : public QvDbImageImpl
{
public:
  std::int32_t classVersion = 0;
  // Width and height in pixels, as the definition gives them.
  QvGeVector2d imageSize{1.0, 1.0};
  // The lower left corner of the image.
  QvGePoint3d insertionPoint;
  // One pixel along a row (to the right) and along a column (upwards).
  QvGeVector3d uPixelVector;
  QvGeVector3d vPixelVector;
  QvDbObjectId definitionId;
  QvDbObjectId reactorId;
  // In pixels: columns to the right, rows down, pixel centres at whole numbers. Two
  // points are opposite corners; more make a polygon whose last point repeats its first.
  QvGePoint2dArray clipPoints;
  std::uint8_t brightness = 50;
  std::uint8_t contrast = 50;
  std::uint8_t fade = 0;
  std::uint8_t displayOptions = 0;
  bool clipped = false;

  QvDbImageClipKind clipKind() const;
  // Pixel coordinates to model coordinates for an image of the size.
  QvGeMatrix4x4 pixelToModel(double width, double height) const;
  // The whole image of the cached size as clip boundary.
  void setDefaultClip();
  // The entity's checks, then a clip boundary of two points or more and a reactor that
  // is one.
  void audit(QvDbAuditInfo* info) override;
};

// An image placed in the drawing ("IMAGE"): the picture of a raster image definition on
// a parallelogram, clipped to a rectangle or polygon, with brightness, contrast and
// fade. Its frame shows as the drawing's raster variables say.
class QvDbRasterImage : public QvDbImage
{
  QV_DECLARE_MEMBERS(QvDbRasterImage);
  QV_DECLARE_DB_FACTORY(QvDbRasterImage);

  // Origin, the whole width along u and the whole height along v.
  void placement(QvGePoint3d& origin, QvGeVector3d& u, QvGeVector3d& v) const;
  // False, nothing changed, while the size is below one pixel either way.
  bool setPlacement(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v);
  QvDbObjectId definitionId() const;
  // Stores the id and takes the definition's size.
  void setDefinitionId(const QvDbObjectId& id);
  QvDbObjectId reactorId() const;
  // The size in pixels: the definition's, stored, unless the cached one is asked for.
  QvGeVector2d imageSizeFromDefinition(bool cachedOnly = false) const;
  // Fewer than two points throw eInvalidInput; else the boundary, clipping on.
  void assignClipPoints(const QvGePoint2dArray& points);
  const QvGePoint2dArray& clipPoints() const;
  QvDbImageClipKind clipBoundaryKind() const;
  bool isClipped() const;
  void restoreDefaultClip();
  QvGeMatrix4x4 pixelToWorldMatrix() const;
  void changeDisplayOptions(std::uint8_t options, bool on);
  bool testDisplayOptions(std::uint8_t options) const;
  std::uint8_t brightness() const;
  void setBrightness(std::uint8_t value);
  std::uint8_t contrast() const;
  void setContrast(std::uint8_t value);
  std::uint8_t fade() const;
  // The closed outline in model coordinates: the clip boundary while clipping is on and
  // used, else the frame of the image.
  QvGePoint3dArray boundaryVertices() const;

  // Drawn per viewport while the image shows; else, and for extents, the frame alone.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override;
  // The box of the four frame corners, whatever the clip boundary.
  int geometricExtents(QvGeExtents3d& extents) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // The first close in a drawing links the image to its definition and gives it the
  // default clip boundary when it has none.
  void closeHook() override;
  // The clone's reactor, a clone of this image's, joins the persistent reactors of the
  // clone's definition: the clone of the definition when the mapping has one, else the
  // definition itself. (A wblock clone's definition is a clone whose reactors the
  // mapping translates.)
  QvSmartPtr<QvDbObject> deepCloneInto(QvDbIdMapping& mapping) const override;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbRasterImageImpl* imageImpl() const { return static_cast<QvDbRasterImageImpl*>(objectImpl()); }

  // The frame setting of the drawing's raster variables: 0 none, 1 after the image, 2
  // before it; -1 without a drawing.
  static int imageFrameSetting(QvDbDatabase* database);

protected:
  explicit QvDbRasterImage(QvDbObjectImpl* impl)
      : QvDbImage(impl)
  {
  }
  // The definition's image, read on demand; null without one.
  QvSmartPtr<QvGiRasterImage> definitionImage() const;
};
