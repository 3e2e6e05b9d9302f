#include "objects/render/QvRenderRecords.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDbPropertyUtils.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbStandardNames.h"

namespace {

constexpr const char16_t* kSavedByVersionText = u"AcDbSavedByObjectVersion";
constexpr int kTextCode = 1000;
constexpr int kInt16Code = 1070;

} // namespace

bool isShadowMapSize(std::int32_t size)
{
  return size >= 64 && size <= 4096 && (size & (size - 1)) == 0;
}

void takeShadowMapSize(LightTraitsRecord& record, std::int32_t size)
{
  if (isShadowMapSize(size))
    record.shadowMapSize = std::int16_t(size);
}

void setStandardLightTraits(QvGiStandardLightTraits* traits, bool on, const QvCmColor& color, double intensity,
                            const LightTraitsRecord& record)
{
  traits->setOn(on);
  QvCmColor trueColor;
  trueColor.setRGB(color.red(), color.green(), color.blue());
  traits->setLightColor(trueColor.colorWord());
  traits->setIntensity(intensity);
  traits->setShadowParameters(record);
}

void addSavedByVersionMarker(QvDbObject* object)
{
  addAcadXData(
      object, buildResBufChain({newResBufString(kTextCode, kSavedByVersionText), newResBufInt16(kInt16Code, 0)}).get());
}

bool removeSavedByVersionMarker(QvDbObject* object)
{
  const QvSmartPtr<QvResBuf> data = object->getXData(kAcadApplicationName);
  if (!data || !data->next())
    return false;
  std::vector<QvSmartPtr<QvResBuf>> items = resBufItems(data);
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i]->restype() != kTextCode || items[i]->getString() != kSavedByVersionText)
      continue;
    const bool withVersion = i + 1 < items.size() && items[i + 1]->restype() == kInt16Code;
    items.erase(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(i + (withVersion ? 2 : 1)));
    object->setXData(resBufChain(items).get());
    return true;
  }
  return false;
}

void prepareForOlderRelease(QvDbObject* object, int version, bool erase)
{
  if (erase)
    object->setErased(true);
  else if (version <= kDwgR2004)
    addSavedByVersionMarker(object);
}
