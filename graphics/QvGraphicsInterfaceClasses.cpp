#include "graphics/QvGraphicsInterfaceClasses.h"

#include "fonts/QvFont.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiLightTraits.h"
#include "graphics/gi/QvGiMaterialTexture.h"
#include "graphics/gi/QvGiMetafile.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvGiViewport.h"
#include "graphics/gi/QvRasterProcessingServices.h"
#include "graphics/gs/QvGsDevice.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsModule.h"
#include "graphics/gs/QvPsPlotStyle.h"

#include <iterator>

namespace {

constexpr QvClassRegistration kDrawingClasses[] = {
    QV_CLASS_REGISTRATION(QvGiContext),
    QV_CLASS_REGISTRATION(QvGiMetafile),
    QV_CLASS_REGISTRATION(QvGiRasterImage),
    QV_CLASS_REGISTRATION(QvRasterConvertPE),
    QV_CLASS_REGISTRATION(QvRasterProcessingServices),
    QV_CLASS_REGISTRATION(QvGiCommonDraw),
    QV_CLASS_REGISTRATION(QvGiWorldDraw),
    QV_CLASS_REGISTRATION(QvGiViewportDraw),
    QV_CLASS_REGISTRATION(QvGiGeometry),
    QV_CLASS_REGISTRATION(QvGiViewportGeometry),
    QV_CLASS_REGISTRATION(QvGiWorldGeometry),
    QV_CLASS_REGISTRATION(QvGiDrawable),
    QV_CLASS_REGISTRATION(QvGiDrawableTraits),
    QV_CLASS_REGISTRATION(QvGiSubEntityTraits),
    QV_CLASS_REGISTRATION(QvGiMaterialTraits),
    QV_CLASS_REGISTRATION(QvGiLayerTraits),
    QV_CLASS_REGISTRATION(QvGiLinetypeTraits),
    QV_CLASS_REGISTRATION(QvGiTextStyleTraits),
    QV_CLASS_REGISTRATION(QvGiLightTraits),
    QV_CLASS_REGISTRATION(QvGiViewportTraits),
    QV_CLASS_REGISTRATION(QvGiStandardLightTraits),
    QV_CLASS_REGISTRATION(QvGiPointLightTraits),
    QV_CLASS_REGISTRATION(QvGiSpotLightTraits),
    QV_CLASS_REGISTRATION(QvGiDistantLightTraits),
    QV_CLASS_REGISTRATION(QvGiViewport),
    QV_CLASS_REGISTRATION(QvGsDevice),
    QV_CLASS_REGISTRATION(QvGsView),
    QV_CLASS_REGISTRATION(QvGsModel),
    QV_CLASS_REGISTRATION(QvGiSelfGdiDrawable),
};

constexpr QvClassRegistration kFontAndStyleClasses[] = {
    QV_CLASS_REGISTRATION(QvFont),
    QV_CLASS_REGISTRATION(QvGiMaterialTexture),
    QV_CLASS_REGISTRATION(QvGiProceduralTexture),
    QV_CLASS_REGISTRATION(QvGiWoodTexture),
    QV_CLASS_REGISTRATION(QvGiMarbleTexture),
    QV_CLASS_REGISTRATION(QvGsLight),
    QV_CLASS_REGISTRATION(QvGsModule),
    QV_CLASS_REGISTRATION(QvPsPlotStyleServices),
    QV_CLASS_REGISTRATION(QvPsPlotStyleTable),
    QV_CLASS_REGISTRATION(QvPsPlotStyle),
};

// With the runtime's own 19 they make the 53 interface classes of the class dictionary.
static_assert(std::size(kDrawingClasses) + std::size(kFontAndStyleClasses) == 39);

constexpr QvInterfaceClasses kGraphicsInterfaceClasses{kDrawingClasses, kFontAndStyleClasses};

}

const QvInterfaceClasses& graphicsInterfaceClasses()
{
  return kGraphicsInterfaceClasses;
}
