#pragma once
#include "database/core/QvCmColor.h"
#include "database/core/QvDbEntity.h"
#include "entities/hatch/QvHatchPatternLine.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeCurve2d.h"
#include "geometry/QvGePolyline2d.h"
#include "geometry/QvGeVector3d.h"
#include "geometry/sweep/QvGeHatchSweep.h"
#include "objects/aux/QvHatchBoundaryFilers.h"

#include <memory>
#include <vector>

class QvDbAuditInfo;
class QvDbBlockReference;
class QvDbHatch;
class QvGeCurve3d;
class QvGePlane;

// Result codes of the hatch.
inline constexpr int eGradientHatchRepaired = 68;
inline constexpr int eBadHatchPattern = 132;
inline constexpr int eHatchTooDense = 122;

// Bits of a boundary loop's flags. Other bits are kept and filed as they are.
enum QvDbHatchLoopFlag : std::int32_t
{
  // The loop is one polyline with bulges; without it the loop is a chain of edges.
  kHatchLoopPolyline = 0x2,
  // The loop was derived; the hatch then files a pixel size.
  kHatchLoopDerived = 0x4,
  // The loop is the box around a text.
  kHatchLoopTextbox = 0x8,
  // The loop bounds no area of a solid fill.
  kHatchLoopNotFilled = 0x20,
  // The loop bounds text of an island.
  kHatchLoopTextIsland = 0x80,
  // The loop repeats another of an older solid hatch; the fill leaves it out.
  kHatchLoopDuplicate = 0x100,
};

// How the hatch treats nested loops (DXF group 75).
enum QvDbHatchStyle : std::int32_t
{
  kHatchStyleNormal = 0,
  kHatchStyleOuter = 1,
  kHatchStyleIgnore = 2,
};

// A pattern name as a hatch is given it: the name without a ",_I" or ",_O" suffix, the
// style the suffix asks for (-1 for none), and whether it names the solid fill.
struct QvHatchPatternName
{
  QvString name;
  std::int32_t style = -1;
  bool solid = false;
};
QvHatchPatternName parseHatchPatternName(const QvString& name);

// Places pattern lines given in pattern units: each line turned by the angle and scaled
// about (0, 0), then moved to the origin; its offset, given along and across the line,
// becomes a vector of the plane.
void transformPatternLines(QvHatchPattern& lines, const QvGePoint2d& origin, double scale, double angle);

// The record of a hatch: plane, boundary loops, pattern or fill, gradient, and the
// pattern definition lines placed in the plane.
class QvDbHatchImpl : public QvDbEntityImpl
{
public:
  // One boundary loop: a polyline, or a chain of 2D edges owned by the loop; copies are
  // deep (a polyline copy shares its vertex and bulge buffers until one of them writes).
  class Loop
  {
  public:
    Loop() = default;
    Loop(const Loop& other);
    Loop& operator=(const Loop& other);
    Loop(Loop&&) noexcept = default;
    Loop& operator=(Loop&&) noexcept = default;
    virtual ~Loop() = default;

    // The outline curves one source object gave, in the hatch plane once prepared, and
    // whether the object was a text, multiline text or tolerance frame.
    struct SourceCurves
    {
      std::vector<std::unique_ptr<QvGeCurve3d>> curves;
      QvDbObjectId id;
      bool textBox = false;
    };

    bool isPolyline() const { return (flags & kHatchLoopPolyline) != 0; }
    // The edges of an edge loop; a polyline loop throws eInvalidInput.
    std::vector<std::unique_ptr<QvGeCurve2d>>& edgeArray();
    // Makes the loop an edge loop of one edge per curve, in order.
    void setEdgesFromCurves(const std::vector<SourceCurves>& sources);
    // The loop of the objects' outlines flattened onto the plane: flags as given, plus
    // kHatchLoopTextbox when the first object is a text box, never kHatchLoopPolyline.
    // Each object is opened for read, or for write when an associative hatch's id is
    // given, which every source then gets as a persistent reactor; an associative loop
    // records the ids. A solid fill's edges are ordered into a closed chain.
    // eInvalidInput when no object gives an outline.
    void buildFromObjects(const QvArray<QvDbObjectId>& ids, const QvGePlane& plane, std::int32_t flags,
                          bool associative, const QvDbObjectId& hatchId, bool solidFill);
    // Orders the edges into one closed chain, each starting where the one before ends,
    // turning edges that run the other way; the first edge stays first. A polyline must
    // be closed. Anything that does not close throws eInvalidInput.
    void checkClosedChain();

    QvArray<QvDbObjectId> sourceIds;
    std::int32_t flags = 0;
    std::unique_ptr<QvGePolyline2d> polyline;
    std::vector<std::unique_ptr<QvGeCurve2d>> edges;
  };

  // Empties the drawing cache: the strokes and the fill shell.
  void clearCaches();
  // Fills the drawing cache at the cache deviation: the fill shell of a solid hatch, its
  // vertices coloured for a gradient, else the pattern strokes clipped and dashed. 0, or
  // eHatchTooDense when a definition line was skipped (its lines coincide, or it would
  // pass the line limit alone) or the strokes together passed it (then none are kept).
  int generateHatchGeometry(std::uint32_t lineLimit, const QvGePoint2d& origin);
  // The loops as straight segments at the cache deviation, the ordinal of each segment's
  // loop among the loops taken, and the flags of each loop taken.
  void collectBoundarySegments(HatchSegments& segments, QvArray<std::int32_t>& loopOrdinals,
                               QvArray<std::int32_t>& loopFlags) const;
  // Each loop as chords of its curves (a polyline loop without its closing segment);
  // the total number of segments.
  std::uint32_t loopsToSegmentArrays(std::vector<HatchSegments>& arrays) const;
  // Sets kHatchLoopDuplicate on every loop whose segments repeat those of a loop before
  // it, in either direction and from any start.
  void flagDuplicateLoops();
  // Gives every vertex of the fill shell its gradient colour and splits triangles until
  // the colour across each edge runs evenly or the edge is within the cache deviation.
  // Colours that cannot be had leave the shell without vertex colours.
  void colorGradientShell(HatchShellCache& shell) const;
  // The pattern definition lines, made first when there are none and the scale is not
  // within 1e-10 of 0; may stay empty.
  const QvHatchPattern& patternLines(const QvGePoint2d& origin);
  // Maps plane, loops, seeds, pattern and strokes through any matrix; circular arcs of a
  // matrix that does not keep shapes become elliptical arcs, and polylines with bulges
  // edge loops.
  int transformBy(const QvGeMatrix4x4& matrix);
  // The checks of the entity, then of the source objects, the pattern and the polyline
  // boundaries.
  void audit(QvDbAuditInfo* info) override;

  // The two gradient colours as red, green, blue bytes; eInvalidIndex when there are
  // fewer than two (after the first is given when there is one).
  void gradientColorsRgb(std::uint8_t rgb[6]) const;
  // The gradient kind from the name (1 spherical, 2 hemispherical, 3 curved, 4 linear,
  // 5 cylinder, 0 another) and whether an "INV" prefix inverts it.
  void gradientKind(int& kind, bool& inverted) const;
  // The gradient parameter in [0, 1] of the point, over the box of the two corners;
  // eInvalidInput for a kind outside 1 to 5.
  double gradientValueAt(const QvGePoint2d& minimum, const QvGePoint2d& maximum, const QvGePoint2d& point, int kind,
                         bool inverted) const;

  // The hatch fields of the DWG form after the entity's, and the DXF groups after the
  // subclass marker; readers take hostile data and end with finishRead.
  void readDwgFields(QvDbDwgFiler* filer);
  void writeDwgFields(QvDbDwgFiler* filer, const QvGePoint2d& origin);
  int readDxfFields(QvDbDxfFiler* filer, QvDbHatch* hatch);
  void writeDxfFields(QvDbDxfFiler* filer, const QvGePoint2d& origin);
  // The end of every read: an associative hatch gets a seed point, and a gradient
  // becomes a solid predefined fill, reported to the load's audit, else to the host.
  void finishRead(QvDbHatch* hatch);

  bool hasDerivedLoop() const;
  // Every source of every loop gets the hatch as a persistent reactor unless it has it;
  // a source that cannot be opened for write throws.
  void attachToSources();
  // Every source that can be opened for write drops the hatch from its reactors.
  void detachFromSources();

  // Data kept for older releases (QvHatchRoundTrip.cpp). Rebuilds a new hatch from the
  // "ACAD" data of the block reference that stood for it; false, with the reactors it
  // gave boundary objects taken off again, when the data holds no whole hatch.
  bool restoreFromSubstituteXData(QvResBuf* chain, const QvDbBlockReference* reference);
  // The entity's data, then a gradient kept in the round-trip xrecord; duplicate loops
  // of a solid hatch of 2000 or older are flagged.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
  // The gradient of the round-trip xrecord, which goes; data that holds no whole
  // gradient changes nothing and is noted to a running audit.
  void readGradientRoundTrip(QvDbObject* object);
  // Before a save in an older version: the gradient goes into the round-trip xrecord for
  // versions before 2004 (eInvalidIndex for fewer than two colours or values), a gradient
  // gives the entity its first colour and a true colour becomes its nearest index for
  // versions up to 2000. Versions up to R13 hold no hatch: a block reference to a new
  // anonymous block ("*U" for a solid fill, else "*X") of the hatch's exploded drawing
  // takes its identity, carrying the hatch in its "ACAD" data while round-trip data is
  // kept.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  void writeGradientRoundTrip(QvDbObject* object);
  // The "ACAD" data of the block reference that stands for the hatch; an associative
  // pattern hatch's boundary entities get its handle in their "ASC_BOUNDS" group, and
  // every source drops the hatch from its reactors.
  QvSmartPtr<QvResBuf> substituteXData();

  QvGeVector3d normal = QvGeVector3d::zAxisVector;
  double elevation = 0.0;
  QvString patternName;
  std::vector<Loop> loops;
  // The gradient angle too.
  double patternAngle = 0.0;
  // The spacing of a user-defined pattern.
  double patternScale = 1.0;
  bool associative = true;
  bool solidFill = false;
  bool gradient = false;
  bool patternDouble = false;
  double pixelSize = 0.0;
  QvGePoint2dArray seedPoints;
  std::int32_t hatchStyle = kHatchStyleNormal;
  std::int32_t patternType = kHatchUserDefined;
  // The drawing cache, built for the deviation it holds: the strokes of a pattern, or the
  // fill shell, shared with any drawing still using it.
  double cacheDeviation = 1e10;
  QvGePoint2dArray strokeStarts;
  QvGePoint2dArray strokeEnds;
  std::shared_ptr<HatchShellCache> fillCache;
  bool singleColor = true;
  double gradientShift = 0.0;
  double gradientTint = 0.0;
  QvString gradientName;
  QvArray<QvCmColor> gradientColors;
  QvGeDoubleArray gradientValues;
  QvHatchPattern patternDefinition;

private:
  // The lines of the pattern in pattern units: the user-defined line (twice when
  // double), else the pattern manager's.
  QvHatchPattern sourcePatternLines() const;
  // The plane's frame of the hatch: the view's coordinate system origin in the plane and
  // the angle of its x axis there, the world frame without a view.
  void viewFrame(const QvGePoint2d& origin, QvGePoint2d& placedOrigin, double& axisAngle) const;
};

// The HATCH entity: an area of the plane bounded by loops of polylines or 2D edges and
// filled with a pattern of dashed lines, a solid colour or a gradient.
class QvDbHatch : public QvDbEntity
{
  QV_DECLARE_MEMBERS(QvDbHatch);
  QV_DECLARE_DB_FACTORY(QvDbHatch);

public:
  static QvSmartPtr<QvDbHatch> instantiate();

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvGeVector3d normal() const;
  // Stored as given.
  void setNormal(const QvGeVector3d& normal);
  double elevation() const;
  void setElevation(double elevation);
  bool isPlanar() const override { return true; }
  // The outlines of the loops for extents; else, unless FILLMODE is off, the fill shell
  // or the pattern strokes, built again when the view needs a finer deviation.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The pieces its drawing for explode gives: the strokes of a pattern, the shell of a fill.
  int explode(QvArray<QvRxObjectPtr>& pieces) const override { return explodeGeometry(pieces); }
  // The plane at elevation along the unit normal, with the normal's arbitrary-axis frame.
  int containingPlane(QvGePlane& plane, QvDbPlanarity& planarity) const override;

  // A polyline loop (flags must hold kHatchLoopPolyline, else eNotApplicable) sharing
  // the arrays; a last vertex on the first is dropped; no vertex throws eInvalidIndex.
  void addPolylineBoundary(std::int32_t flags, const QvGePoint2dArray& vertices, const QvGeDoubleArray& bulges);
  // An edge loop (flags without kHatchLoopPolyline, else eNotApplicable) that owns the
  // edges; a solid hatch orders them into a closed chain first (eInvalidInput when they
  // do not close).
  void appendEdgeLoop(std::int32_t flags, std::vector<std::unique_ptr<QvGeCurve2d>> edges);
  // A loop of the outlines of the objects (lines, arcs, circles, ellipses, splines,
  // polylines, boxes around texts, viewports, images, tolerance frames, faces and OLE
  // frames, anything else exploded), in the hatch plane. An associative hatch records them
  // as the loop's sources; one already in the database registers with them at once, a
  // new one at its first close.
  void appendLoopFromObjects(std::int32_t flags, const QvArray<QvDbObjectId>& ids);
  std::uint32_t numLoops() const;
  // The loop at the index; eInvalidIndex past the end.
  const QvDbHatchImpl::Loop& loopAt(std::uint32_t index) const;

  bool associative() const;
  // Clearing it detaches the hatch from every source object it can open and forgets them.
  void putAssociativeFlag(bool associative);
  void dropAllSourceIds();
  bool isSolidFill() const;
  // A predefined, user-defined or custom pattern, or the solid fill ("SOLID" or "_SOLID"
  // in any case, predefined only, else eInvalidInput); a ",_I" or ",_O" suffix sets the
  // style. A pattern that yields no lines throws eBadHatchPattern.
  void putPatternByName(std::int32_t patternType, const QvString& name);
  QvString patternName() const;
  std::int32_t patternType() const;
  double patternAngle() const;
  // eNotApplicable on a solid fill.
  void setPatternAngle(double angle);
  double patternScale() const;
  // eInvalidInput on a solid fill or a user-defined pattern.
  void setPatternScale(double scale);
  bool patternDouble() const;
  std::int32_t hatchStyle() const;
  void setHatchStyle(std::int32_t style);
  const QvGePoint2dArray& seedPoints() const;
  // The point of the first 1010 group of the "ACAD" extended data, else (0, 0).
  QvGePoint2d patternOrigin() const;
  // The pattern definition lines in the plane, made when missing.
  QvHatchPattern patternLines() const;

  virtual bool isGradient() const;
  virtual bool isHatch() const;
  QvString gradientName() const;
  const QvArray<QvCmColor>& gradientColors() const;
  const QvGeDoubleArray& gradientValues() const;
  double gradientShift() const;
  double gradientTint() const;
  bool isSingleColorGradient() const;

  // A new associative hatch registers with its sources at its first close; an erased
  // one leaves their reactors, and registers again when it comes back.
  void closeHook() override;
  // A clone whose sources were not all cloned with it loses its associativity.
  void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping) override;
  // An erased source is forgotten; a hatch left without sources is no longer
  // associative.
  void watchEraseChanged(const QvDbObject* object, bool erased) override;

  // Only matrices that keep shapes: another answers eCannotScaleNonUniformly and
  // changes nothing.
  int transformInPlace(const QvGeMatrix4x4& matrix) override;
  // Any matrix.
  int transformedCopy(const QvGeMatrix4x4& matrix, QvSmartPtr<QvDbEntity>& copy) const override;

  QvDbHatchImpl* impl() const { return static_cast<QvDbHatchImpl*>(objectImpl()); }

protected:
  explicit QvDbHatch(QvDbObjectImpl* impl)
      : QvDbEntity(impl)
  {
  }
};
