#include "database/graphics/QvGiDrawObjectForExplode.h"

#include "database/core/QvDbEntity.h"

namespace {

constexpr int kDeviationKinds = 5;

[[noreturn]] void throwEntityKindMissing()
{
  throw QvError(eNotInitializedYet);
}

}

QvGiDrawObjectForExplode::QvGiDrawObjectForExplode()
{
  setDrawContext(&m_context);
}

QvGiDrawObjectForExplode::~QvGiDrawObjectForExplode()
{
  // The context is a member: the base must let it go before it is destroyed.
  setDrawContext(nullptr);
}

int QvGiDrawObjectForExplode::explode(const QvDbEntity* entity, QvArray<QvRxObjectPtr>& pieces)
{
  if (!entity)
    throw QvError(eNullObjectPointer);
  m_results.clear();
  m_context.bindDatabase(entity->objectImpl()->database());
  entity->setDrawableAttributes(&traitsInterface());
  entity->drawInWorld(this);
  if (m_results.isEmpty())
    return eCannotExplodeEntity;
  for (const QvRxObjectPtr& result : m_results)
    pieces.append(result);
  m_results.clear();
  return eOk;
}

bool QvGiDrawObjectForExplode::drawNested(const QvGiDrawable* drawable)
{
  const QvSmartPtr<QvDbEntity> entity(kQvNoCheck, drawable);
  if (!entity)
    return QvGiBaseVectorizer::drawNested(drawable);
  const NestingScope nesting(*this);
  if (nesting.tooDeep())
    return true;
  QvSmartPtr<QvDbEntity> copy;
  if (entity->transformedCopy(modelToWorldMatrix(), copy) == eOk) {
    m_results.append(QvRxObjectPtr(copy.get()));
    return true;
  }
  return drawExplodedPieces(entity.get());
}

bool QvGiDrawObjectForExplode::drawExplodedPieces(const QvDbEntity* entity)
{
  QvArray<QvRxObjectPtr> pieces;
  if (entity->explode(pieces) != eOk)
    return true;
  for (const QvRxObjectPtr& piece : pieces) {
    if (const QvSmartPtr<QvGiDrawable> drawable(kQvNoCheck, piece.get()); drawable)
      drawNested(drawable.get());
  }
  return true;
}

void QvGiDrawObjectForExplode::drawCircle(const QvGePoint3d&, double, const QvGeVector3d&)
{
  throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawCircle3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&)
{
  throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double,
                                       int)
{
  throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawArc3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, int)
{
  throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawPolyline(std::int32_t count, const QvGePoint3d*, const QvGeVector3d*,
                                            std::int32_t)
{
  if (count >= 2)
    throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawPolygon(std::int32_t count, const QvGePoint3d*)
{
  if (count >= 2)
    throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawXline(const QvGePoint3d&, const QvGePoint3d&)
{
  throwEntityKindMissing();
}

void QvGiDrawObjectForExplode::drawRay(const QvGePoint3d&, const QvGePoint3d&)
{
  throwEntityKindMissing();
}

QvGiDrawObjectForExplodeAsR12::QvGiDrawObjectForExplodeAsR12(double deviation)
{
  QvArray<double> deviations;
  for (int kind = 0; kind < kDeviationKinds; ++kind)
    deviations.append(deviation);
  simplifier().setDeviationTable(deviations);
}
