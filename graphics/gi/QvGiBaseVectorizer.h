#pragma once
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class QvGiDrawable;

// The draw context that drawables draw into: at once a world draw, its world geometry
// and its sub-entity traits, with the current traits, the model transform stack and
// the drawing context. The traits setters keep the values; the primitives go nowhere
// in the base: the sinks derived from it (extents, explode, graphics recording) take
// the primitives they need.
class QvGiBaseVectorizer : public QvGiWorldDraw
{
public:
  QvGiBaseVectorizer();
  ~QvGiBaseVectorizer() override;
  QvGiBaseVectorizer(const QvGiBaseVectorizer&) = delete;
  QvGiBaseVectorizer& operator=(const QvGiBaseVectorizer&) = delete;

  int regenKind() const override { return kGiStandardDisplay; }
  // The drawing context's abort query; false without a context.
  bool abortRequested() const override;
  QvGiSubEntityTraits& traitsInterface() const override;
  QvGiContext* drawContext() const override { return m_context.get(); }
  QvGiGeometry& geometryInterface() const override;
  QvGiWorldGeometry& worldGeometry() const override;

  void setDrawContext(QvGiContext* context) { m_context = context; }
  const SubEntityTraitsRecord& traitsData() const { return m_traits; }

  // Sub-entity traits.
  virtual void setColorIndex(std::int16_t index);
  virtual void setPackedColor(std::uint32_t packedColor);
  virtual void setLayerId(const QvDbObjectId& layerId);
  virtual void setLinetypeId(const QvDbObjectId& linetypeId);
  virtual void setSubentMarker(std::int32_t marker);
  virtual void setFillKind(int fillKind);
  virtual void setLwValue(std::int32_t lineweight);
  virtual void setDashScale(double linetypeScale);
  virtual void setExtrusionDepth(double thickness);
  virtual void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId);
  virtual void setMaterialId(const QvDbObjectId& materialId);

  // The model transform: the product of the matrices pushed, identity when none is.
  QvGeMatrix4x4 modelToWorldMatrix() const;
  QvGeMatrix4x4 worldToModelMatrix() const;
  virtual void pushModelMatrix(const QvGeMatrix4x4& matrix);
  virtual void pushModelNormal(const QvGeVector3d& normal);
  // A pop without a push throws eInvalidInput.
  virtual void popModelMatrix();

  // Primitives.
  virtual void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) {}
  virtual void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) {}
  virtual void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                       const QvGeVector3d& startVector, double sweepAngle, int arcType)
  {
  }
  virtual void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end, int arcType)
  {
  }
  virtual void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                            std::int32_t subentMarker)
  {
  }
  virtual void drawPolygon(std::int32_t count, const QvGePoint3d* points) {}
  virtual void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) {}
  virtual void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) {}
  virtual void setDrawableExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) {}
  // The drawable sets its attributes into the traits and draws in the world; the
  // traits and the depth of the model transform stack are restored afterwards. Beyond
  // kMaxNestingDepth levels (a block that holds itself) nothing more is drawn.
  virtual bool drawNested(const QvGiDrawable* drawable);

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

private:
  class TraitsPort;
  class GeometryPort;

  std::unique_ptr<TraitsPort> m_traitsPort;
  std::unique_ptr<GeometryPort> m_geometryPort;
  QvSmartPtr<QvGiContext> m_context;
  SubEntityTraitsRecord m_traits;
  // The model-to-world matrix after each push.
  std::vector<QvGeMatrix4x4> m_modelToWorld;
  std::int32_t m_subentMarker = -1;
  int m_nestingDepth = 0;
};
