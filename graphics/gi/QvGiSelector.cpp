#include "graphics/gi/QvGiSelector.h"

QV_DEFINE_MEMBERS(QvGiSelector, QvGiConveyorNode, u"QvGiSelector")

QvGiSelector::QvGiSelector()
    : m_breakdown(*this)
{
}

QvSmartPtr<QvGiSelector> QvGiSelector::createObject()
{
  return QvRxObjectImpl<QvGiSelector>::createObject();
}

void QvGiSelector::attachContext(QvGiConveyorContext* context)
{
  m_context = context;
  m_breakdown.attachContext(context);
}

void QvGiSelector::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                  std::uint32_t firstSegment, std::uint32_t endSegment)
{
  m_breakdown.emitLwPolyline(polyline, transform, firstSegment, endSegment);
}

void QvGiSelector::hit()
{
  const QvGiPathNode* drawable = m_context ? m_context->currentDrawableDesc() : nullptr;
  if (!drawable || !m_sink || (drawable->flags & QvGiPathNode::kStatusDone))
    return;
  m_sink->reportDrawable(*drawable);
  drawable->flags |= QvGiPathNode::kStatusDone;
}
