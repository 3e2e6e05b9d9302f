#pragma once
#include "entities/QvDbPlanarFields.h"

class QvDbTextImpl : public QvDbPlanarImpl<>
{
public:
  // The style, a null id taken as the database's "Standard" (kept).
  QvDbObjectId resolvedTextStyle();
  // Groups 1, 7, 10, 11, 40, 41, 50, 51, 71, 72, 73 and 210 of either DXF form; false for
  // any other group. Points are kept apart until finishDxfPoints.
  bool readDxfGroup(int code, QvDbDxfFiler* filer);
  // The points of groups 10 and 11 into the plane, the last z as the elevation (group 38
  // of an R12 file wins when set); a height not above 0 becomes TEXTSIZE.
  void finishDxfPoints();

  QvDbObjectId textStyleId;
  std::uint8_t generationFlags = 0;
  double elevation = 0.0;
  // In the plane of the normal.
  QvGePoint2d position;
  QvGePoint2d alignmentPoint;
  std::uint8_t horizontalMode = 0;
  std::uint8_t verticalMode = 0;
  double height = 1.0;
  double rotation = 0.0;
  double widthFactor = 1.0;
  double obliqueAngle = 0.0;
  QvString contents;

  // Read state of DXF points.
  QvGePoint3d dxfPosition;
  QvGePoint3d dxfAlignment;
  double dxfElevation = 0.0;
  double dxfLastZ = 0.0;
};

// The TEXT entity: one line of text in the plane of its normal, with a height, rotation,
// width factor, oblique angle, text style, mirroring and a justification whose alignment
// point gives the insertion point.
class QvDbText : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbText);
  QV_DECLARE_DB_FACTORY(QvDbText);

public:
  static QvSmartPtr<QvDbText> instantiate() { return instantiateEntity<QvDbText>(); }

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  int readDxfR12Data(QvDbDxfFiler* filer) override;
  void writeDxfR12Data(QvDbDxfFiler* filer) const override;

  // World coordinates.
  QvGePoint3d positionPoint() const;
  QvGePoint3d alignmentPoint() const;
  QvGeVector3d normal() const;
  double thickness() const;
  double height() const;
  double rotation() const;
  double widthFactor() const;
  double obliqueAngle() const;
  bool isMirroredInX() const;
  bool isMirroredInY() const;
  // 0 left, 1 center, 2 right, 3 aligned, 4 middle, 5 fit.
  std::uint8_t horizontalMode() const;
  // 0 baseline, 1 bottom, 2 middle, 3 top.
  std::uint8_t verticalMode() const;
  QvString textString() const;
  // A null style becomes the database's "Standard" (kept).
  QvDbObjectId textStyle() const;

  bool isPlanar() const override { return true; }
  // The contents in the style's fonts at the insertion point, turned by the rotation.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;

protected:
  explicit QvDbText(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  bool readDxfR12Group(int code, QvDbDxfFiler* filer) override;

private:
  QvDbTextImpl* impl() const { return static_cast<QvDbTextImpl*>(objectImpl()); }
};
