#pragma once
#include "database/core/QvDbEntity.h"
#include "geometry/QvGeArrays.h"

#include <cstdint>

class QvDbMlineStyle;

// Bits of a multiline's flags, the same in memory and in both file forms.
enum QvDbMlineFlag : std::uint16_t
{
  kMlineHasVertices = 1,
  kMlineClosed = 2,
  kMlineSuppressStartCaps = 4,
  kMlineSuppressEndCaps = 8,
};

// How the vertices lie against the style's elements: on the top one, on offset 0, or on
// the bottom one.
enum QvDbMlineJustification : std::uint8_t
{
  kMlineTop = 0,
  kMlineZero = 1,
  kMlineBottom = 2,
};

// Where one element's line crosses a vertex and where it breaks after it.
struct MlineElementParams
{
  // The area fill's parameters.
  QvGeDoubleArray fillParameters;
  // The first: the distance along the miter from the vertex to the element's line; the
  // others: distances along the segment at which the line alternately stops and resumes.
  QvGeDoubleArray segmentParameters;
};

struct MlineVertex
{
  QvGePoint3d position;
  // Unit direction of the segment that starts here.
  QvGeVector3d direction;
  // Unit vector along which the element lines cross the vertex, to the side of
  // positive offsets.
  QvGeVector3d miter;
  // One record per element of the style, in the style's order.
  QvArray<MlineElementParams> elements;
};

class QvDbMlineImpl : public QvDbEntityImpl
{
public:
  // The justification, the style (supplied when it is missing) and the element count
  // against the style's; a count that differs is made the style's when repairing, so
  // that the next audit finds it sound.
  void audit(QvDbAuditInfo* info) override;

  // The element count and justification offset of the style.
  void bindToStyle(const QvDbMlineStyle* style);
  // The drawing's "Standard" multiline style, else the first style of its dictionary.
  void supplyStyle();
  // Directions and miters of every vertex, and the element parameters of vertices that
  // have none; a missing style is supplied first.
  void update();

  double scale = 1.0;
  // Derived from the style and never filed.
  double justificationOffset = 0.0;
  QvGePoint3d basePoint;
  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  std::uint16_t flags = 0;
  std::uint8_t justification = kMlineTop;
  // The number of elements of the style the multiline was made with.
  std::uint8_t elementCount = 0;
  QvArray<MlineVertex> vertices;
  QvDbObjectId styleId;

private:
  // False when there are no vertices.
  bool computeDirectionsAndMiters(const QvDbMlineStyle* style);
  void computeElementParameters(const QvDbMlineStyle* style);
};

// The MLINE entity: parallel lines (the elements of its multiline style) along a
// polyline of vertices, with breaks, miter lines, caps and fill as the style says. It
// keeps for each vertex its direction, miter and the parameters of each element, which
// a close after a change computes afresh.
class QvDbMline : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbMline);
  QV_DECLARE_DB_FACTORY(QvDbMline);

public:
  // Binds the style (a null or erased id throws the error of opening it, another class
  // QvError_NotThatKindOfClass).
  void setStyle(const QvDbObjectId& styleId);
  QvDbObjectId style() const;
  bool isClosed() const;
  bool suppressesStartCaps() const;
  bool suppressesEndCaps() const;
  int vertexCount() const;
  QvGePoint3d vertexAt(int index) const;
  double scale() const;
  std::uint8_t justification() const;
  std::uint8_t elementCount() const;
  QvGeVector3d normal() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // A style given by no 340 group is "Standard", settled when the whole file is read.
  int readDxfData(QvDbDxfFiler* filer) override;
  // Nothing in R12 and older files.
  void writeDxfData(QvDbDxfFiler* filer) const override;

  // A changed multiline brings its vertex data up to date.
  void closeHook() override;
  // Only a matrix that keeps shapes applies (eCannotScaleNonUniformly for another).
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // Fill, caps, miter lines and each element's runs, in the style's colours and
  // linetypes.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;

  QvDbMlineImpl* mlineImpl() const { return static_cast<QvDbMlineImpl*>(objectImpl()); }

protected:
  explicit QvDbMline(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }

private:
  QvDbMlineImpl* impl() const { return mlineImpl(); }
  // Not erased, cloned, undone, or in a drawing that is saving.
  bool updatesOnClose() const;
};
