#include "graphics/gi/QvGiContext.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiTextStyle.h"

QV_DEFINE_RTTI_MEMBERS(QvGiContext, QvRxObject, u"QvGiContext")

QvSmartPtr<QvGiDrawable> QvGiContext::openDrawable(const QvDbObjectId&) const
{
  return nullptr;
}

void QvGiContext::fillDefaultTextStyle(QvGiTextStyle& style) const
{
  style.set(u"simplex.shx", QvString(), 1.0, 1.0, 0.0, 0.0, false, false, false, false, false);
}
