#include "graphics/gi/QvGiModelToViewProc.h"

#include "runtime/QvError.h"

QV_DEFINE_MEMBERS(QvGiModelToViewProc, QvRxObject, u"QvGiModelToViewProc")

namespace {

const QvGeMatrix4x4 kIdentity;

bool isExactIdentity(const QvGeMatrix4x4& m)
{
  return m.equalWithin(kIdentity, geZeroTolerance);
}

double tableEntry(const QvArray<double>& table, std::int32_t kind)
{
  if (kind < 0 || static_cast<std::uint32_t>(kind) >= table.length())
    throw QvError_InvalidIndex();
  return table[static_cast<std::uint32_t>(kind)];
}

} // namespace

// One pushed boundary: its clipper in the boundary's clip space, then the transform
// from that clip space to the next boundary's, or to output space.
struct QvGiModelToViewProc::ClipStage : public QvGiDeviation
{
  ClipStage() { transform.inputSide().attachSource(clipper.outputSide()); }
  double deviationFor(std::int32_t kind, const QvGePoint3d& point) const override
  {
    return deviation->deviationFor(kind, multiplyMatrixPoint(clipToOuter, point)) / clipToOuter.axisScale();
  }
  QvGiConveyorInput& input() { return clipper.inputSide(); }
  QvGiConveyorOutput& output() { return transform.outputSide(); }

  QvStaticRxObject<QvGiOrthoClipper> clipper;
  QvGeMatrix4x4 modelToClip;
  QvStaticRxObject<QvGiXform> transform;
  QvGeMatrix4x4 clipToOuter;
  const QvGiDeviation* deviation = nullptr;
  std::unique_ptr<ClipStage> next;
};

double QvGiModelToViewProc::ModelDeviation::deviationFor(std::int32_t kind, const QvGePoint3d& point) const
{
  const QvGeMatrix4x4* head = m_processor.head();
  if (object)
    return head ? object->deviationFor(kind, multiplyMatrixPoint(*head, point)) * head->axisScale()
                : object->deviationFor(kind, point);
  const double value = tableEntry(table, kind);
  return head ? value * head->axisScale() : value;
}

double QvGiModelToViewProc::EyeDeviation::deviationFor(std::int32_t kind, const QvGePoint3d& point) const
{
  if (!object)
    return tableEntry(table, kind);
  return object->deviationFor(kind, multiplyMatrixPoint(m_processor.eyeToWorldMatrix(), point));
}

QvGiModelToViewProc::QvGiModelToViewProc()
    : m_modelDeviation(*this)
    , m_currentDeviation(this)
    , m_eyeDeviation(*this)
{
}

QvGiModelToViewProc::~QvGiModelToViewProc()
{
  // Unlinked one by one, so a deep stack does not recurse.
  while (m_topClip)
    m_topClip = std::move(m_topClip->next);
}

const QvGeMatrix4x4* QvGiModelToViewProc::head() const
{
  return m_modelStack.empty() ? nullptr : &m_modelStack.back();
}

void QvGiModelToViewProc::makeEyeToWorldValid()
{
  if (!m_eyeToWorldValid) {
    m_eyeToWorld = m_worldToEye.inverseCopy();
    m_eyeToWorldValid = true;
  }
}

const QvGeMatrix4x4& QvGiModelToViewProc::eyeToWorldMatrix()
{
  makeEyeToWorldValid();
  return m_eyeToWorld;
}

const QvGeMatrix4x4& QvGiModelToViewProc::eyeToModelMatrix()
{
  if (!m_eyeToModelValid) {
    m_eyeToModel = m_modelToEye.inverseCopy();
    m_eyeToModelValid = true;
  }
  return m_eyeToModel;
}

const QvGeMatrix4x4& QvGiModelToViewProc::modelToWorldMatrix() const
{
  return m_modelStack.empty() ? kIdentity : m_modelStack.back();
}

const QvGeMatrix4x4& QvGiModelToViewProc::worldToModelMatrix()
{
  if (!m_worldToModelValid) {
    m_worldToModel = m_modelStack.empty() ? kIdentity : m_modelStack.back().inverseCopy();
    m_worldToModelValid = true;
  }
  return m_worldToModel;
}

void QvGiModelToViewProc::rebuildTransforms()
{
  const QvGeMatrix4x4* modelToWorld = head();
  if (modelToWorld)
    m_modelToEye = m_viewTransformed ? m_worldToEye * *modelToWorld : *modelToWorld;
  else
    m_modelToEye = m_viewTransformed ? m_worldToEye : kIdentity;
  if (m_topClip) {
    const QvGeMatrix4x4& k = m_topClip->modelToClip;
    m_modelXform.setTransform(modelToWorld ? k * *modelToWorld : k);
    makeEyeToWorldValid();
    m_eyeXform.setTransform(k * m_eyeToWorld);
    return;
  }
  // A recording's output is its eye space: nothing to multiply with at each push and pop.
  m_modelXform.setTransform(m_outputIsEye ? m_modelToEye : m_eyeToOutput * m_modelToEye);
  m_eyeXform.setTransform(m_eyeToOutput);
}

void QvGiModelToViewProc::setEyeToOutputMatrix(const QvGeMatrix4x4& matrix)
{
  m_eyeToOutput = matrix;
  m_outputIsEye = isExactIdentity(matrix);
  rebuildTransforms();
}

void QvGiModelToViewProc::setEyeAxes(const QvGePoint3d& origin, const QvGeVector3d& xAxis, const QvGeVector3d& yAxis,
                                     const QvGeVector3d& zAxis)
{
  const bool wasTransformed = m_viewTransformed;
  m_eyeToWorld.assignAxes(origin, xAxis, yAxis, zAxis);
  m_eyeToWorldValid = true;
  m_worldToEye = m_eyeToWorld.inverseCopy();
  viewChanged(wasTransformed);
}

void QvGiModelToViewProc::setWorldToEyeMatrix(const QvGeMatrix4x4& matrix)
{
  const bool wasTransformed = m_viewTransformed;
  m_worldToEye = matrix;
  if (isExactIdentity(matrix)) {
    m_eyeToWorld = kIdentity;
    m_eyeToWorldValid = true;
  } else {
    m_eyeToWorldValid = false;
  }
  viewChanged(wasTransformed);
}

void QvGiModelToViewProc::viewChanged(bool wasTransformed)
{
  m_viewTransformed = !isExactIdentity(m_worldToEye);
  if (!m_viewTransformed && !wasTransformed)
    return;
  if (!m_modelStack.empty()) {
    m_eyeToModelValid = false;
  } else {
    m_eyeToModel = m_worldToEye.inverseCopy();
    m_eyeToModelValid = true;
  }
  rebuildTransforms();
}

void QvGiModelToViewProc::pushModelTransform(const QvGeMatrix4x4& matrix)
{
  // Kept in a vector whose room stays: a block reference pushes and pops for each drawing.
  m_modelStack.push_back(m_modelStack.empty() ? matrix : m_modelStack.back() * matrix);
  m_worldToModelValid = false;
  m_eyeToModelValid = false;
  rebuildTransforms();
}

void QvGiModelToViewProc::popModelTransform()
{
  if (m_modelStack.empty())
    return;
  m_modelStack.pop_back();
  m_worldToModelValid = false;
  m_eyeToModelValid = false;
  rebuildTransforms();
}

void QvGiModelToViewProc::pushClipBoundary(const QvGiClipBoundary& boundary)
{
  auto stage = std::make_unique<ClipStage>();
  ClipStage& added = *stage;
  ClipStage* previous = m_topClip.get();
  stage->next = std::move(m_topClip);
  m_topClip = std::move(stage);
  if (!m_bottomClip)
    m_bottomClip = &added;

  added.clipper.setBoundaryPoints(boundary.points, boundary.backClip, boundary.backZ, boundary.frontClip,
                                  boundary.frontZ);
  const QvGeMatrix4x4 fromClip = boundary.inverseBlockTransform * boundary.toClipSpace.inverseCopy();
  const QvGeMatrix4x4 toClip = boundary.toClipSpace * boundary.inverseBlockTransform.inverseCopy();
  added.modelToClip = toClip * worldToModelMatrix();
  added.clipToOuter = m_modelStack.empty() ? fromClip : m_modelStack.back() * fromClip;

  m_modelXform.setTransform(toClip);
  added.input().attachSource(m_modelXform.outputSide());
  added.input().attachSource(m_eyeXform.outputSide());
  makeEyeToWorldValid();
  m_eyeXform.setTransform(added.modelToClip * m_eyeToWorld);

  if (!previous) {
    added.transform.setTransform(m_eyeToOutput * m_worldToEye * added.clipToOuter);
    added.output().setTarget(m_target ? *m_target : *sharedEmptyGeometry);
  } else {
    added.transform.setTransform(previous->modelToClip * added.clipToOuter);
    previous->input().detachSource(m_modelXform.outputSide());
    previous->input().detachSource(m_eyeXform.outputSide());
    previous->input().attachSource(added.output());
  }
  added.clipper.attachContext(m_stageContext);

  if (m_currentDeviation != this) {
    added.deviation = m_currentDeviation;
    added.clipper.setDeviation(&added);
    return;
  }
  QvArray<double> table = m_deviations;
  const double scale = added.clipToOuter.axisScale();
  if (!table.isEmpty() && scale != 1.0) {
    for (std::uint32_t i = 0; i < table.length(); ++i)
      table.setAt(i, table[i] / scale);
  }
  added.clipper.setDeviationTable(table);
}

void QvGiModelToViewProc::popClipBoundary()
{
  if (!m_topClip)
    throw QvError(eNotApplicable);
  ClipStage& top = *m_topClip;
  top.clipper.attachContext(nullptr);
  top.input().detachSource(m_eyeXform.outputSide());
  if (ClipStage* next = top.next.get()) {
    next->input().detachSource(top.output());
    next->input().attachSource(m_modelXform.outputSide());
    next->input().attachSource(m_eyeXform.outputSide());
    makeEyeToWorldValid();
    m_eyeXform.setTransform(next->modelToClip * m_eyeToWorld);
  } else {
    QvGiConveyorGeometry& geometry = m_target ? *m_target : *sharedEmptyGeometry;
    m_modelXform.outputSide().setTarget(geometry);
    m_eyeXform.outputSide().setTarget(geometry);
  }
  m_topClip = std::move(top.next);
  if (!m_topClip)
    m_bottomClip = nullptr;
  rebuildTransforms();
}

void QvGiModelToViewProc::setDeviationTable(const QvArray<double>& deviations)
{
  m_modelDeviation.table = deviations;
  m_modelDeviation.object = nullptr;
  m_eyeDeviation.table = deviations;
  m_eyeDeviation.object = nullptr;
  m_deviations = deviations;
  m_currentDeviation = this;
}

void QvGiModelToViewProc::setDeviation(const QvGiDeviation* deviation)
{
  m_modelDeviation.object = deviation;
  m_eyeDeviation.object = deviation;
  m_currentDeviation = deviation ? deviation : this;
}

void QvGiModelToViewProc::setTarget(QvGiConveyorGeometry& geometry)
{
  m_target = &geometry;
  if (m_bottomClip) {
    m_bottomClip->output().setTarget(geometry);
    return;
  }
  m_modelXform.outputSide().setTarget(geometry);
  m_eyeXform.outputSide().setTarget(geometry);
}
