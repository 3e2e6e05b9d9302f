#include "graphics/gi/QvGiBaseVectorizer.h"

#include "graphics/gi/QvGiDrawable.h"

#include <algorithm>

// The traits interface of the vectorizer: every call goes to the vectorizer, where the
// sinks derived from it take it.
class QvGiBaseVectorizer::TraitsPort final : public QvGiSubEntityTraits
{
public:
  explicit TraitsPort(QvGiBaseVectorizer& owner)
      : m_owner(owner)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  void setColorIndex(std::int16_t index) override { m_owner.setColorIndex(index); }
  void setPackedColor(std::uint32_t packedColor) override { m_owner.setPackedColor(packedColor); }
  void setLayerId(const QvDbObjectId& layerId) override { m_owner.setLayerId(layerId); }
  void setLinetypeId(const QvDbObjectId& linetypeId) override { m_owner.setLinetypeId(linetypeId); }
  void setSubentMarker(std::int32_t marker) override { m_owner.setSubentMarker(marker); }
  void setFillKind(int fillKind) override { m_owner.setFillKind(fillKind); }
  void setLwValue(std::int32_t lineweight) override { m_owner.setLwValue(lineweight); }
  void setDashScale(double linetypeScale) override { m_owner.setDashScale(linetypeScale); }
  void setExtrusionDepth(double thickness) override { m_owner.setExtrusionDepth(thickness); }
  void setPlotStyleRef(int type, const QvDbObjectId& plotStyleId) override
  {
    m_owner.setPlotStyleRef(type, plotStyleId);
  }
  void setMaterialId(const QvDbObjectId& materialId) override { m_owner.setMaterialId(materialId); }

  std::int16_t colorIndex() const override { return EntityColor(traits().color).toIndexed(); }
  std::uint32_t packedColor() const override { return traits().color; }
  QvDbObjectId layerId() const override { return traits().layerId; }
  QvDbObjectId linetypeId() const override { return traits().linetypeId; }
  std::int32_t lwValue() const override { return traits().lineweight; }
  double dashScale() const override { return traits().linetypeScale; }
  double extrusionDepth() const override { return traits().thickness; }
  int plotStyleType() const override { return traits().plotStyleType; }
  QvDbObjectId plotStyleId() const override { return traits().plotStyleId; }
  int fillKind() const override { return traits().fillKind; }
  QvDbObjectId materialId() const override { return traits().materialId; }

private:
  const SubEntityTraitsRecord& traits() const { return m_owner.m_traits; }

  QvGiBaseVectorizer& m_owner;
};

// The world geometry of the vectorizer, passing every call to the vectorizer.
class QvGiBaseVectorizer::GeometryPort final : public QvGiWorldGeometry
{
public:
  explicit GeometryPort(QvGiBaseVectorizer& owner)
      : m_owner(owner)
  {
  }
  int retain() const override { return 1; }
  int releaseRef() const override { return 1; }

  QvGeMatrix4x4 modelToWorldMatrix() const override { return m_owner.modelToWorldMatrix(); }
  QvGeMatrix4x4 worldToModelMatrix() const override { return m_owner.worldToModelMatrix(); }
  void pushModelMatrix(const QvGeMatrix4x4& matrix) override { m_owner.pushModelMatrix(matrix); }
  void pushModelNormal(const QvGeVector3d& normal) override { m_owner.pushModelNormal(normal); }
  void popModelMatrix() override { m_owner.popModelMatrix(); }
  void drawCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal) override
  {
    m_owner.drawCircle(centre, radius, normal);
  }
  void drawCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& third) override
  {
    m_owner.drawCircle3Points(first, second, third);
  }
  void drawArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal, const QvGeVector3d& startVector,
               double sweepAngle, int arcType) override
  {
    m_owner.drawArc(centre, radius, normal, startVector, sweepAngle, arcType);
  }
  void drawArc3Points(const QvGePoint3d& start, const QvGePoint3d& middle, const QvGePoint3d& end, int arcType) override
  {
    m_owner.drawArc3Points(start, middle, end, arcType);
  }
  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    std::int32_t subentMarker) override
  {
    m_owner.drawPolyline(count, points, normal, subentMarker);
  }
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override { m_owner.drawPolygon(count, points); }
  void drawXline(const QvGePoint3d& first, const QvGePoint3d& second) override { m_owner.drawXline(first, second); }
  void drawRay(const QvGePoint3d& base, const QvGePoint3d& through) override { m_owner.drawRay(base, through); }
  bool drawNested(const QvGiDrawable* drawable) override { return m_owner.drawNested(drawable); }
  void setDrawableExtents(const QvGePoint3d& minimum, const QvGePoint3d& maximum) override
  {
    m_owner.setDrawableExtents(minimum, maximum);
  }

private:
  QvGiBaseVectorizer& m_owner;
};

QvGiBaseVectorizer::QvGiBaseVectorizer()
    : m_traitsPort(std::make_unique<TraitsPort>(*this))
    , m_geometryPort(std::make_unique<GeometryPort>(*this))
{
}

QvGiBaseVectorizer::~QvGiBaseVectorizer() = default;

bool QvGiBaseVectorizer::abortRequested() const
{
  return m_context && m_context->isAborted();
}

QvGiSubEntityTraits& QvGiBaseVectorizer::traitsInterface() const
{
  return *m_traitsPort;
}

QvGiGeometry& QvGiBaseVectorizer::geometryInterface() const
{
  return *m_geometryPort;
}

QvGiWorldGeometry& QvGiBaseVectorizer::worldGeometry() const
{
  return *m_geometryPort;
}

// ---- Traits ----

void QvGiBaseVectorizer::setColorIndex(std::int16_t index)
{
  EntityColor color;
  color.assignIndex(index);
  m_traits.color = color.word();
}

void QvGiBaseVectorizer::setPackedColor(std::uint32_t packedColor)
{
  m_traits.color = packedColor;
}

void QvGiBaseVectorizer::setLayerId(const QvDbObjectId& layerId)
{
  m_traits.layerId = layerId;
}

void QvGiBaseVectorizer::setLinetypeId(const QvDbObjectId& linetypeId)
{
  m_traits.linetypeId = linetypeId;
}

void QvGiBaseVectorizer::setSubentMarker(std::int32_t marker)
{
  m_subentMarker = marker;
}

void QvGiBaseVectorizer::setFillKind(int fillKind)
{
  m_traits.fillKind = fillKind;
}

void QvGiBaseVectorizer::setLwValue(std::int32_t lineweight)
{
  m_traits.lineweight = lineweight;
}

void QvGiBaseVectorizer::setDashScale(double linetypeScale)
{
  m_traits.linetypeScale = linetypeScale;
}

void QvGiBaseVectorizer::setExtrusionDepth(double thickness)
{
  m_traits.thickness = thickness;
}

void QvGiBaseVectorizer::setPlotStyleRef(int type, const QvDbObjectId& plotStyleId)
{
  m_traits.plotStyleType = type;
  m_traits.plotStyleId = plotStyleId;
}

void QvGiBaseVectorizer::setMaterialId(const QvDbObjectId& materialId)
{
  m_traits.materialId = materialId;
}

// ---- Model transform ----

QvGeMatrix4x4 QvGiBaseVectorizer::modelToWorldMatrix() const
{
  return m_modelToWorld.empty() ? QvGeMatrix4x4::identityMatrix : m_modelToWorld.back();
}

QvGeMatrix4x4 QvGiBaseVectorizer::worldToModelMatrix() const
{
  return modelToWorldMatrix().inverseCopy();
}

void QvGiBaseVectorizer::pushModelMatrix(const QvGeMatrix4x4& matrix)
{
  m_modelToWorld.push_back(modelToWorldMatrix() * matrix);
}

void QvGiBaseVectorizer::pushModelNormal(const QvGeVector3d& normal)
{
  m_modelToWorld.push_back(modelToWorldMatrix() * QvGeMatrix4x4::frameOfNormal(normal));
}

void QvGiBaseVectorizer::popModelMatrix()
{
  if (m_modelToWorld.empty())
    throw QvError(eInvalidInput);
  m_modelToWorld.pop_back();
}

// ---- Nested drawables ----

bool QvGiBaseVectorizer::drawNested(const QvGiDrawable* drawable)
{
  if (!drawable)
    throw QvError(eNullObjectPointer);
  const NestingScope nesting(*this);
  if (nesting.tooDeep())
    return true;
  const SubEntityTraitsRecord saved = m_traits;
  const std::size_t depth = m_modelToWorld.size();
  struct Restore
  {
    QvGiBaseVectorizer& vectorizer;
    const SubEntityTraitsRecord& traits;
    std::size_t depth;
    ~Restore()
    {
      vectorizer.m_traits = traits;
      vectorizer.m_modelToWorld.resize(std::min(depth, vectorizer.m_modelToWorld.size()));
    }
  } restore{*this, saved, depth};
  drawable->setDrawableAttributes(m_traitsPort.get());
  return drawable->drawInWorld(this);
}
