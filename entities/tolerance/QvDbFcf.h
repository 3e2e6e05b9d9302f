#pragma once
#include "database/core/QvDbEntity.h"
#include "entities/QvDbPlanarFields.h"
#include "entities/annotation/QvDimStyleRef.h"
#include "graphics/gi/QvGiTextStyle.h"

#include <vector>

class QvDbDimStyleTableRecord;
class QvGiContextForDbDatabase;

// One run of a tolerance frame's text, placed in the frame's own arrangement (x to the
// right, y up, around the location).
struct QvFcfRun
{
  QvGiTextStyle style;
  QvString text;
  QvGePoint3d position;
};

// The record of a tolerance frame with its laid-out rows of boxes, made on first need
// and dropped by every change.
class QvDbFcfImpl : public DimStyleRef<QvDbEntityImpl>
{
public:
  // Cuts the text into rows of boxes in the style and sizes of the effective dimension
  // values; measures through the context.
  void layOut(const QvDbEntity* entity, const QvGiContextForDbDatabase& context);
  void dropLayout();
  // R12 has no tolerance frames: the entities of its drawing take its place.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // The matrix from the frame's own arrangement to the world.
  QvGeMatrix4x4 frameMatrix() const;
  // Corners of the laid-out rows: top left, top right, bottom right, bottom left.
  QvGePoint3dArray boundingPoints() const;
  // The outline down the right side of the rows, open on the left.
  QvGePoint3dArray boundingOutline() const;

  QvGePoint3d location;
  QvString text;
  QvGeVector3d direction = QvGeVector3d::xAxisVector;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  // Kept for R13 and R14 files only.
  double oldHeight = 0.0;

  bool laidOut = false;
  std::vector<QvFcfRun> runs;
  // Per row, the x of its box edges, increasing.
  std::vector<std::vector<double>> separators;
  std::vector<double> halfHeights;
};

// The TOLERANCE entity: a feature control frame, its text drawn as rows of framed boxes
// ("%%v" ends a box, a line feed a row) in the sizes and colours of its dimension style.
class QvDbFcf : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbFcf);
  QV_DECLARE_DB_FACTORY(QvDbFcf);

public:
  static QvSmartPtr<QvDbFcf> instantiate() { return instantiateEntity<QvDbFcf>(); }

  // The fields of one declaration; the DXF section is left out of R12 files, and a read
  // drops the layout.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvString text() const;
  void setText(const QvString& text);
  QvGePoint3d location() const;
  void setLocation(const QvGePoint3d& location);
  QvGeVector3d normal() const;
  QvGeVector3d direction() const;
  void setOrientation(const QvGeVector3d& normal, const QvGeVector3d& direction);
  QvDbObjectId dimensionStyle() const;
  void setDimensionStyle(const QvDbObjectId& style);
  // The record's id as the style; without a record nothing changes.
  void setDimstyleData(const QvDbDimStyleTableRecord* style);
  // The effective DIMSCALE and DIMTXT.
  double dimscale() const;
  double dimtxt() const;
  // Corners of the frame: top left, top right, bottom right, bottom left; none for a
  // text without rows.
  void getBoundingPoints(QvGePoint3dArray& points) const;
  void getBoundingPline(QvGePoint3dArray& points) const;

  // The boxes' lines in DIMCLRD and the text in DIMCLRT; an extents draw gets the outline.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // eCannotScaleNonUniformly for a matrix that is not conformal; a scale carries over
  // to DIMTXT and DIMGAP through overrides.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;

protected:
  explicit QvDbFcf(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
  void closeHook() override;

private:
  QvDbFcfImpl* impl() const { return static_cast<QvDbFcfImpl*>(objectImpl()); }
  // Lays the frame out when it is not, through a context over its database.
  void ensureLaidOut() const;
};
