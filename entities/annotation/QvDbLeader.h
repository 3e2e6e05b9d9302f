#pragma once
#include "entities/QvDbCurve.h"
#include "entities/annotation/QvDimStyleRef.h"
#include "geometry/QvGeArrays.h"

#include <cstdint>
#include <memory>

class QvGeNurbCurve3d;
class QvGePlane;

// What a leader points from: an MText, a tolerance frame, a block reference, or nothing.
enum QvDbLeaderAnnotationType : std::uint8_t
{
  kLeaderAnnotationMText = 0,
  kLeaderAnnotationTolerance = 1,
  kLeaderAnnotationBlockReference = 2,
  kLeaderAnnotationNone = 3,
};

class QvDbLeaderImpl : public DimStyleRef<QvDbEntityImpl>
{
public:
  // The path ends with a hookline exactly when it is straight, has two vertices at
  // least, points at an MText or a tolerance frame, and its last segment turns more
  // than 15 degrees away from the horizontal direction (either way).
  void recomputeHookline();
  // The style and overrides, then the annotation's kind against its id, and an arrow
  // block that is no block.
  void audit(QvDbAuditInfo* info) override;
  // The annotation kind of an object: MText, tolerance frame, block reference, or none
  // for any other class.
  static QvDbLeaderAnnotationType annotationTypeOf(const QvDbObject* object);
  // Files of R13 and R14 name the leader's arrow block as a string override of DIMBLK1
  // (with DIMSAH on) or DIMBLK: written before such a save, taken back after such a
  // read when the leader has no DIMLDRBLK override of its own.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void readRoundTripData(QvDbObject* object, int mode, int version) override;

  double annotationHeight = 0.0;
  double annotationWidth = 0.0;
  // The first vertex is the arrow's end.
  QvGePoint3dArray vertices;
  // -1 for none.
  std::int16_t byBlockColorIndex = -1;
  // Of the last vertex from the annotation's placement point, and from a block
  // reference's insertion point.
  QvGeVector3d annotationOffset;
  QvGeVector3d blockOffset;
  QvDbObjectId annotationId;
  QvGePoint3d planeOrigin;
  QvGeVector3d horizontalDirection = QvGeVector3d::xAxisVector;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  std::uint8_t annotationType = kLeaderAnnotationNone;
  bool splinePath = false;
  bool arrowheadOn = true;
  // The hookline runs from the last vertex along the horizontal direction, else against it.
  bool hookAlongDirection = true;
  bool hasHookline = false;
};

// The LEADER entity: a path of vertices from an arrowhead (the first vertex) to an
// annotation (the last), straight or a spline, optionally ending in a hookline. Its
// sizes, colours and arrow block are the effective dimension variables of its style
// with its own overrides. It draws what it stores; hook point, arrowhead and the
// shortened first segment are made at each drawing.
class QvDbLeader : public QvDbCurve
{
  QV_DECLARE_MEMBERS(QvDbLeader);
  QV_DECLARE_DB_FACTORY(QvDbLeader);

public:
  QvGeVector3d getNormalVector() const;
  int vertexCount() const;
  // The point projected into the leader's plane; false, and nothing stored, when it
  // coincides with the last vertex.
  bool appendVertex(const QvGePoint3d& point);
  void removeLastVertex();
  // QvError_InvalidIndex without such a vertex.
  QvGePoint3d firstVertex() const;
  QvGePoint3d lastVertex() const;
  QvGePoint3d vertexAt(int index) const;
  // The point projected; false when it coincides with a neighbour.
  bool setVertexAt(int index, const QvGePoint3d& point);
  bool isArrowheadOn() const;
  void setArrowheadOn();
  void setArrowheadOff();
  bool hasHookline() const;
  bool isHookAlongDirection() const;
  void setSplinePath();
  void setStraightPath();
  bool isSplinePath() const;
  QvDbObjectId getDimensionStyleId() const;
  void setDimensionStyleId(const QvDbObjectId& styleId);
  QvString dimensionStyleName() const;
  std::uint8_t annotationType() const;
  QvDbObjectId getAnnotationId() const;
  QvGeVector3d getHorizontalDirection() const;
  QvGeVector3d getAnnotationOffset() const;
  void setAnnotationOffset(const QvGeVector3d& offset);
  QvGeVector3d getBlockOffset() const;
  double annotationHeight() const;
  double annotationWidth() const;
  std::int16_t byBlockColorIndex() const;
  // Origin, horizontal direction (the first axis) and normal (first axis x second).
  void setLeaderPlane(const QvGePlane& plane);

  // The effective dimension variables: the override, else the style's value.
  double getEffectiveDimasz() const;
  QvCmColor getEffectiveDimclrd() const;
  double getEffectiveDimgap() const;
  std::int32_t getEffectiveDimlwd() const;
  QvDbObjectId getEffectiveDimldrblk() const;
  bool getEffectiveDimsah() const;
  double getEffectiveDimscale() const;
  std::int16_t getEffectiveDimtad() const;
  QvDbObjectId getEffectiveDimtxsty() const;
  double getEffectiveDimtxt() const;
  void setDimaszOverride(double value);
  void setDimclrdOverride(const QvCmColor& value);
  void setDimgapOverride(double value);
  void setDimlwdOverride(std::int32_t value);
  // The arrowhead block of the name, built when it is a predefined one the drawing lacks.
  void setDimldrblkOverrideByName(const QvString& name);
  void setDimldrblkOverride(const QvDbObjectId& blockId);
  void setDimsahOverride(bool value);
  void setDimscaleOverride(double value);
  void setDimtadOverride(std::int16_t value);
  void setDimtxstyOverride(const QvDbObjectId& styleId);
  void setDimtxtOverride(double value);

  // ---- Annotation (QvDbLeaderAnnotation.cpp) ----
  //
  // Ties the leader to the MText, tolerance frame or block reference of the id: the
  // leader joins its persistent reactors. A null id detaches; an id that opens nothing,
  // or another class, throws eInvalidInput with the old annotation detached.
  void attachAnnotation(const QvDbObjectId& annotationId);
  // Attaches, then keeps the direction, the annotation's size and the hook side given.
  void attachAnnotationPlaced(const QvDbObjectId& annotationId, const QvGeVector3d& direction, double width,
                              double height, bool hookAlongDirection);
  void detachAnnotation();
  // Moves the last vertex to the annotation and picks the hook side: eNotApplicable
  // without an annotation, or for one that lies outside the leader's plane.
  int followAnnotation();
  // The same with the annotation given (open for write): an MText in the leader's plane
  // takes the last vertex to its side nearer the second-to-last vertex, |DIMGAP| away,
  // and turns its attachment to that side (when it is open for write); a tolerance frame
  // in the plane takes it to its left edge, or its right when the frame lies before the
  // second-to-last vertex; a block reference to its insertion point plus the block offset.
  int evaluateAnnotation(QvDbObject* annotation);
  void watchGraphicsChanged(const QvDbObject* object) override;
  void watchEraseChanged(const QvDbObject* object, bool erased) override;

  // ---- Filing (QvDbLeader.cpp) ----
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  // The plane of the horizontal direction and the normal, through the plane origin.
  bool isPlanar() const override { return true; }
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // The hookline is checked again after a change.
  void closeHook() override;
  // Block references and tables let their contents take the leader's colour by block.
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override;
  int databaseDefaultsHook(QvDbDatabase* database, bool doSubents) override;

  // ---- Drawing (QvDbLeaderDrawing.cpp) ----
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;

  // ---- Curve (QvDbLeaderCurve.cpp) ----
  //
  // A straight leader is parameterised like a polyline (vertex i at i); a spline leader
  // by its spline through the vertices. Neither is closed.
  bool isClosedCurve() const override { return false; }
  QV_DECLARE_CURVE_PARAMETER_OPERATIONS()

  // The spline of a spline path through the points: the start tangent along the first
  // segment, the end tangent against the hook side when an annotation is tied, else
  // along the last segment. False, and the curve untouched, with fewer than two
  // distinct points.
  bool buildLeaderSpline(QvGePoint3dArray points, QvGeNurbCurve3d& curve) const;

  QvDbLeaderImpl* leaderImpl() const { return static_cast<QvDbLeaderImpl*>(objectImpl()); }

protected:
  explicit QvDbLeader(QvDbObjectImpl* impl)
      : QvDbCurve(impl)
  {
  }

private:
  QvDbLeaderImpl* impl() const { return leaderImpl(); }
  QvGePoint3d projected(const QvGePoint3d& point) const;
};

// Sets and removes the watcher through which every leader follows its annotation (the
// QvDbEvalWatcherPE of the leader class); the database module's start and stop call them.
void attachLeaderWatcher();
void detachLeaderWatcher();
