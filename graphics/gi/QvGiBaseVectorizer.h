#pragma once
#include "geometry/QvGePlane.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gi/QvGiXform.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QvGiDeviation;
class QvGiDrawable;
class QvGiModelToViewProc;

// The traits a layer sets when the vectorizer asks for them; not counted.
class QvGiLayerTraitsData : public QvGiLayerTraits
{
public:
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  std::uint32_t color() const override { return m_color; }
  std::int32_t lineweight() const override { return m_lineweight; }
  QvDbObjectId linetypeId() const override { return m_linetypeId; }
  std::int32_t plotStyleType() const override { return m_plotStyleType; }
  QvDbObjectId plotStyleId() const override { return m_plotStyleId; }
  void setColor(std::uint32_t packedColor) override { m_color = packedColor; }
  void setLineweight(std::int32_t lineweight) override { m_lineweight = lineweight; }
  void setLinetypeId(const QvDbObjectId& linetypeId) override { m_linetypeId = linetypeId; }
  void setPlotStyle(std::int32_t type, const QvDbObjectId& plotStyleId) override
  {
    m_plotStyleType = type;
    m_plotStyleId = plotStyleId;
  }

  // The QvGiLayerFlag bits the layer returned.
  std::uint32_t flags = kLayerPlottable;

  void reset();

private:
  std::uint32_t m_color = std::uint32_t(kColorForeground) << 24;
  std::int32_t m_lineweight = kGiLineweightDefault;
  QvDbObjectId m_linetypeId;
  std::int32_t m_plotStyleType = 3;
  QvDbObjectId m_plotStyleId;
};

// Bits of the vectorizer's mode.
enum QvGiVectorizerMode : std::uint32_t
{
  kModeNoViewportDraw = 0x1,
  // Clip boundaries are drawn, and drawables marked invisible are drawn.
  kModeDrawInvisible = 0x2,
  // Geometry on hidden layers is drawn anyway.
  kModeDrawHidden = 0x4,
  // Geometry on layers not shown is drawn anyway.
  kModeDrawNotShown = 0x8,
  kModeInheritAll = 0x10,
  // A fill plane is set.
  kModeFillPlane = 0x20,
};

// Bits of a drawable's attribute flags the vectorizer reads.
enum QvGiAttributeBits : std::uint32_t
{
  kAttributeShowHidden = 0x2,
  // The drawable's children take its values where theirs are by block.
  kAttributeChildrenByBlock = 0x4,
  kAttributeInheritAll = 0x85,
};

// The draw context handed to every drawable: at once a world draw and a viewport draw,
// their geometry and sub-entity traits, and the conveyor context of the stages it feeds.
// It resolves the traits a drawable sets (by-layer and by-block values replaced, hidden
// and frozen layers marked), skips geometry that is not to be seen, adds the extrusion
// of thick geometry and sends the primitives through its model-to-view processor to the
// output port: model primitives under the model transform, eye and device primitives
// through their input transforms. The processor cuts all of them to the clip boundaries
// a drawable begins. The output is in world coordinates, or in whatever space the input
// transforms name. The sinks derived from it (extents, explode, graphics recording)
// replace the primitives they take themselves.
class QvGiBaseVectorizer : public QvGiWorldDraw, public QvGiConveyorContext
{
public:
  // Makes its processor and input transforms through their registered classes:
  // eNotInitializedYet while the graphics interface module is not running.
  QvGiBaseVectorizer();
  ~QvGiBaseVectorizer() override;
  QvGiBaseVectorizer(const QvGiBaseVectorizer&) = delete;
  QvGiBaseVectorizer& operator=(const QvGiBaseVectorizer&) = delete;

  int regenKind() const override { return kGiStandardDisplay; }
  // True when the current drawable is marked done, else the drawing context's answer.
  bool abortRequested() const override
  {
    return (m_currentDesc && (m_currentDesc->status & kDrawableDone)) || (m_context && m_context->isAborted());
  }
  QvGiSubEntityTraits& traitsInterface() const override;
  QvGiContext* drawContext() const override { return m_context.get(); }
  QvGiGeometry& geometryInterface() const override;
  QvGiWorldGeometry& worldGeometry() const override;
  bool draggingActive() const override { return false; }
  // 0: only a view knows its pixels.
  double deviationAt(std::int32_t, const QvGePoint3d&) const override { return 0.0; }
  // The drawing context's isoline count.
  std::int32_t contextSetting() const override;
  // The part asked for, tried in the order world draw, viewport draw, world geometry,
  // viewport geometry, sub-entity traits; each answers for its bases as well.
  QvRxObject* queryProtocol(const QvRxClass* protocol) const override;
  // The viewport draw handed to a drawable's per-viewport drawing.
  QvGiViewportDraw& viewportDraw() const;
  QvGiViewportGeometry& viewportGeometry() const;

  // Null stands for a context that opens nothing.
  void setDrawContext(QvGiContext* context);
  // Forgets the layer traits looked up, which are otherwise kept while the layer stays
  // the same: for a new frame, in which the layer may have changed.
  void forgetLayerTraits();
  // The traits as the drawable set them.
  const SubEntityTraitsRecord& traitsData() const { return m_traits; }
  // Where the geometry leaves the vectorizer.
  QvGiConveyorOutput& outputPort() { return m_outputConnector; }
  std::uint32_t modeFlags() const { return m_mode; }
  void setModeFlags(std::uint32_t mode) { m_mode = mode; }
  // The matrices that take eye-coordinate and device-coordinate primitives into the
  // output space (identity at first).
  void setEyeInputTransform(const QvGeMatrix4x4& eyeToOutput) { m_eyeTransform->setTransform(eyeToOutput); }
  void setDeviceInputTransform(const QvGeMatrix4x4& deviceToOutput) { m_deviceTransform->setTransform(deviceToOutput); }
  // The processor's deviation source, for the curves its clip boundaries cut; in output
  // units at output points.
  void setClipDeviation(const QvGiDeviation* deviation);

  // Conveyor context.
  const SubEntityTraitsRecord& currentEffectiveTraits() const override;
  const QvGiPathNode* currentDrawableDesc() const override;
  const QvGiDrawable* drawableInProgress() const override;
  QvGiViewport* viewportInterface() const override { return nullptr; }
  // The drawing's viewport object of the view drawn; null outside a view.
  virtual QvDbObjectId viewportObjectId() const { return {}; }
  // Whether the id names a live view of the device drawn on; none outside a view.
  virtual bool isValidViewportId(std::int32_t) const { return false; }
  QvGsView* owningView() const override { return nullptr; }
  void applyEffectiveTraits() override {}

  // Layers: opens the layer through the context and lets it set the layer traits;
  // returns the layer's id, or null (traits at their defaults) when it cannot be had.
  virtual QvDbObjectId layerTraitsFor(const QvDbObjectId& layerId) const;
  const QvGiLayerTraitsData& layerTraitsRecord() const { return m_layerTraits; }
  virtual bool layerShownInView(const QvDbObjectId&) const { return true; }
  void invalidateEffectiveTraits() { m_traitsDirty = true; }
  // Replaces the by-layer and by-block values of the record: by-block ones from
  // byBlock (the enclosing drawable's resolved traits, null at top level), by-layer
  // ones from the record's layer, and sets its hidden and not-shown flags.
  virtual void resolveTraits(const SubEntityTraitsRecord* byBlock, SubEntityTraitsRecord& traits) const;
  // Back to the traits a drawable starts from, without fill plane or material mapping.
  void resetTraits();
  // Resets the traits and lets the drawable set its attributes; returns its flags.
  virtual std::uint32_t applyDrawableTraits(const QvGiDrawable* drawable);
  // Whether a drawable with these attribute flags is to be drawn at all.
  bool shouldDraw(std::uint32_t attributes) const;
  // Draws one drawable while its descriptor is current; true when it needs no
  // per-viewport drawing.
  virtual bool drawDrawable(std::uint32_t attributes, const QvGiDrawable* drawable);

  // Sub-entity traits: a change marks the effective traits for resolving again.
  virtual void setColorIndex(std::int16_t index);
  virtual void setPackedColor(std::uint32_t packedColor);
  virtual void setLayerId(const QvDbObjectId& layerId);
  virtual void setLinetypeId(const QvDbObjectId& linetypeId);
  virtual void setSubentMarker(std::int32_t marker);
  virtual void setFillKind(int fillKind);
  // A copy of the plane is kept until the next plane, a null one or the next drawable.
  virtual void setFillBasePlane(const QvGePlane* plane);
  bool fillBasePlane(QvGePlane& plane) const;
  virtual void setLwValue(std::int32_t lineweight);
  virtual void setDashScale(double linetypeScale);
  virtual void setExtrusionDepth(double thickness);
  virtual void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId);
  virtual void setMaterialId(const QvDbObjectId& materialId);
  // A copy of the mapping is kept until the next mapping, a null one or the next drawable.
  virtual void setMaterialMapping(const QvGiMapper* mapping);
  const QvGiMapper* materialMapping() const;

  // The model transform: the product of the matrices pushed, identity when none is.
  QvGeMatrix4x4 modelToWorldMatrix() const;
  QvGeMatrix4x4 worldToModelMatrix() const;
  virtual void pushModelMatrix(const QvGeMatrix4x4& matrix);
  virtual void pushModelNormal(const QvGeVector3d& normal);
  // A pop without a push throws eInvalidInput.
  virtual void popModelMatrix();

  // Primitives, in model coordinates; each passes the visibility gate first.
  virtual void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal);
  virtual void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third);
  virtual void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                       const QvGeVector3d& startVector, double sweepAngle, int arcType);
  virtual void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end, int arcType);
  virtual void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                            std::int32_t subentMarker);
  virtual void drawPolygon(std::int32_t count, const QvGePoint3d* points);
  virtual void drawLwPolyline(const QvGiPolyline& polyline, std::uint32_t firstSegment, std::uint32_t endSegment);
  virtual void drawMesh(std::uint32_t rows, std::uint32_t columns, const QvGePoint3d* vertices,
                        const EdgeAttributes* edges, const FaceAttributes* faces, const VertexAttributes* vertexData);
  virtual void drawShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                         const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                         const VertexAttributes* vertexData);
  virtual void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                              const char16_t* characters, std::int32_t length, bool raw, const QvGiTextStyle& style);
  virtual void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction,
                              double height, double widthFactor, double obliqueAngle, const QvString& text);
  virtual void drawXline(const QvGePoint3d& first, const QvGePoint3d& second);
  virtual void drawRay(const QvGePoint3d& base, const QvGePoint3d& through);
  virtual void drawNurbs(const QvGeNurbCurve3d& curve);
  virtual void drawEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints, int arcType);
  virtual void drawWorldLine(const QvGePoint3d& first, const QvGePoint3d& second);
  virtual void reportExtents(const QvGePoint3d&, const QvGePoint3d&) {}
  // Draws the boundary (colour 7, solid) when it asks to be drawn or kModeDrawInvisible
  // is set, then cuts what follows to it; an end without a begin throws eNotApplicable.
  virtual void beginClipBoundary(const QvGiClipBoundary& boundary);
  virtual void endClipBoundary();

  // Viewport primitives: each passes the visibility gate first.
  virtual void viewPolylineA(std::int32_t count, const QvGePoint3d* points);
  virtual void viewPolygonA(std::int32_t count, const QvGePoint3d* points);
  virtual void viewPolylineB(std::int32_t count, const QvGePoint3d* points);
  virtual void viewPolygonB(std::int32_t count, const QvGePoint3d* points);
  virtual void viewRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                               const QvGiRasterImage& image, const QvGePoint2d* boundary, std::int32_t boundaryCount,
                               std::uint32_t transparency, double brightness, double contrast, double fade);
  virtual void viewMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                            const QvGiMetafile& metafile, bool firstFlag, bool secondFlag);
  // Nothing here: a device view that draws such objects replaces it.
  virtual void viewOwnerDraw(const QvGePoint3d&, const QvGeVector3d&, const QvGeVector3d&, const QvGiSelfGdiDrawable&,
                             bool, bool)
  {
  }
  // Draws the drawable inside the current one, under a descriptor of its own; where the
  // current drawable's children inherit, its resolved traits stand for by-block values
  // and the traits are restored afterwards. Beyond kMaxNestingDepth levels (a block
  // that holds itself) nothing more is drawn.
  virtual bool drawNested(const QvGiDrawable* drawable);

  // The u and v vectors of text: u along the baseline, h × w long, v up, h long and
  // sheared by the oblique angle; mirrored as asked; in the plane of the normal turned to
  // the direction.
  static void textBasis(const QvGeVector3d& normal, const QvGeVector3d& direction, double height, double widthFactor,
                        double obliqueAngle, bool mirrorX, bool mirrorY, QvGeVector3d& u, QvGeVector3d& v);
  // The corners of a measured text box, low to high in the text's own units, placed by
  // the frame of its position, u and v.
  static std::array<QvGePoint3d, 4> textBoxCorners(const QvGePoint3d& position, const QvGeVector3d& u,
                                                   const QvGeVector3d& v, const QvGePoint3d& low,
                                                   const QvGePoint3d& high);

  static constexpr int kMaxNestingDepth = 100;

protected:
  // Counts one level of nested drawing while it lives.
  class NestingScope
  {
  public:
    explicit NestingScope(QvGiBaseVectorizer& vectorizer)
        : m_depth(vectorizer.m_nestingDepth)
    {
      ++m_depth;
    }
    ~NestingScope() { --m_depth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    bool tooDeep() const { return m_depth > kMaxNestingDepth; }

  private:
    int& m_depth;
  };

  // Eye or device geometry is about to be sent: what is drawn depends on the view.
  virtual void onViewDependentGeometry() {}
  // True when the geometry that follows is to be sent: visible and not aborted.
  bool passesGate();
  // The extrusion of a primitive with this normal, or null for thin geometry.
  const QvGeVector3d* extrusionFor(const QvGeVector3d& normal);
  // The geometry world primitives are sent to.
  QvGiConveyorGeometry& worldEntry() const { return *m_modelConnector.target(); }

private:
  class TraitsPort;
  template <class Interface> class GeometryForwarder;
  class GeometryPort;
  class ViewportGeometryPort;
  class ViewportDrawPort;

  void setTraitsValue(bool changed);
  // The boundary as a closed polyline in colour 7, solid; the traits stay as they were.
  void drawClipBoundary(const QvGiClipBoundary& boundary);
  // Eye or device points, after the gate, into their entry as a polyline or a polygon.
  void sendViewPoints(QvGiConveyorEntryPoint& entry, std::int32_t count, const QvGePoint3d* points, bool polygon);
  // Pops model transforms and clip boundaries down to the depths given.
  void unwindTo(std::size_t modelDepth, std::size_t clipDepth);

  std::unique_ptr<TraitsPort> m_traitsPort;
  std::unique_ptr<GeometryPort> m_geometryPort;
  std::unique_ptr<ViewportGeometryPort> m_viewportGeometryPort;
  std::unique_ptr<ViewportDrawPort> m_viewportDrawPort;
  QvSmartPtr<QvGiContext> m_context;
  SubEntityTraitsRecord m_traits;
  std::optional<QvGiMapper> m_materialMapping;
  mutable SubEntityTraitsRecord m_effectiveTraits;
  // The layer of the current traits and what it set.
  mutable QvDbObjectId m_layerCacheKey;
  mutable QvGiLayerTraitsData m_layerTraits;
  mutable QvDbObjectId m_layerCacheId;
  // Every layer met since the traits were last forgotten, by the stub its entities name
  // it by: entities change layers far more often than a layer changes, and opening one
  // for each entity is costly.
  struct KnownLayer
  {
    QvDbObjectId id;
    QvGiLayerTraitsData traits;
  };
  mutable std::unordered_map<const QvIdStub*, KnownLayer> m_knownLayers;
  std::int32_t m_subentMarker = -1;
  mutable bool m_traitsDirty = true;
  QvGiTextStyle m_textStyle;
  QvGeVector3d m_extrusion;
  QvGiConveyorEntryPoint m_eyeEntry;
  QvSmartPtr<QvGiXform> m_eyeTransform;
  QvGiConveyorEntryPoint m_deviceEntry;
  QvSmartPtr<QvGiXform> m_deviceTransform;
  QvGiConveyorConnector m_modelConnector;
  QvSmartPtr<QvGiModelToViewProc> m_processor;
  QvGiConveyorConnector m_outputConnector;
  QvGiLocalDrawableDesc* m_currentDesc = nullptr;
  std::uint32_t m_mode = kModeNoViewportDraw;
  const SubEntityTraitsRecord* m_byBlock = nullptr;
  QvGePlane m_fillPlane;
  // Model transforms and clip boundaries pushed.
  std::size_t m_modelDepth = 0;
  std::size_t m_clipDepth = 0;
  int m_nestingDepth = 0;
};
