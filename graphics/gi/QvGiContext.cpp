#include "graphics/gi/QvGiContext.h"

#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvError.h"
#include "runtime/QvRuntime.h"

QV_DEFINE_RTTI_MEMBERS(QvGiContext, QvRxObject, u"QvGiContext")

void QvGiContext::shapeToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                                  const QvGeVector3d& v, std::int32_t shapeNumber, const QvGiTextStyle& style,
                                  const QvGeVector3d* extrusion)
{
  // A shape file that was not found has no shapes, and no other font holds them.
  if (style.isShapeFile() && style.fontsLoaded() && (style.flags & kTextStyleShapeLoaded) == 0)
    return;
  QvGiTextStyle upright(style);
  upright.putBackward(false);
  upright.putUpsideDown(false);
  const char16_t character = char16_t(shapeNumber);
  textToGeometry(target, position, u, v, &character, 1, true, upright, extrusion);
}

QvSmartPtr<QvGiDrawable> QvGiContext::openDrawable(const QvDbObjectId&) const
{
  return nullptr;
}

void QvGiContext::fillDefaultTextStyle(QvGiTextStyle& style) const
{
  style.set(u"simplex.shx", QvString(), 1.0, 1.0, 0.0, 0.0, false, false, false, false, false);
}

void QvGiContext::reportDrawingFailure(const QvDbObjectId&, const QvError& error) const
{
  if (runtimeIsRunning())
    databaseSystemServices()->warningText(error.messageText());
}
