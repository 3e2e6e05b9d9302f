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
  // The vectorizer's descriptors are its own objects, handed on as const: the mark
  // goes into the descriptor it keeps.
  const auto* drawable =
      dynamic_cast<const QvGiLocalDrawableDesc*>(m_context ? m_context->currentDrawableDesc() : nullptr);
  if (!drawable || !m_sink || (drawable->status & kDrawableDone))
    return;
  m_sink->reportDrawable(*drawable);
  const_cast<QvGiLocalDrawableDesc*>(drawable)->status |= kDrawableDone;
}
