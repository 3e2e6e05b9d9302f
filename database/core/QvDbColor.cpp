#include "database/core/QvDbColor.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvResBuf.h"
#include "database/drawing/QvDbStandardNames.h"
#include "runtime/QvColorTable.h"

QV_DEFINE_MEMBERS_WITH(QvDbColor, QvDbObject, u"AcDbColor", &QvDbColor::createInstance,
                       (QvClassFilingData{23, 14, 0, u"DBCOLOR", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbColor, QvDbColorImpl)

namespace {

constexpr const char16_t* kColorMarker = u"AcDbColor";
constexpr const char16_t* kColorRecord = u"DBColXD";
constexpr int kApplicationCode = 1001;
constexpr int kTextCode = 1000;
constexpr int kInt16Code = 1070;
constexpr int kInt32Code = 1071;
// DXF files of 2000 and older carry the colour in the extended data only.
constexpr int kFirstColorGroupsVersion = 24;

}

void QvDbColorImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::writeRoundTripData(object, mode, version);
  if (version > kDwgR2000 || mode != 0)
    return;
  QvSmartPtr<QvResBuf> chain = getXData(kAcadApplicationName, false);
  if (!chain)
    chain = newResBufString(kApplicationCode, kAcadApplicationName);
  const QvSmartPtr<QvResBuf> group = buildResBufChain(
      {newResBufString(kTextCode, kColorRecord),
       newResBufInt16(kInt16Code, std::int16_t(nearestColorIndex(color.red(), color.green(), color.blue()))),
       newResBufInt32(kInt32Code, std::int32_t(color.colorWord())), newResBufString(kTextCode, color.namesText())});
  QvResBuf::last(group.get())->setNext(chain->nextInChain());
  chain->setNext(group.get());
  setXData(chain.get(), false);
}

void QvDbColorImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbObjectImpl::readRoundTripData(object, mode, version);
  const QvSmartPtr<QvResBuf> chain = getXData(kAcadApplicationName, false);
  QvResBuf* before = chain.get();
  QvResBuf* marker = before ? before->nextInChain() : nullptr;
  for (; marker; before = marker, marker = marker->nextInChain())
    if (marker->restype() == kTextCode && marker->getString() == kColorRecord)
      break;
  if (!marker)
    return;
  const QvResBuf* index = marker->nextInChain();
  const QvResBuf* word = index ? index->nextInChain() : nullptr;
  const QvResBuf* names = word ? word->nextInChain() : nullptr;
  if (!names || index->restype() != kInt16Code || word->restype() != kInt32Code || names->restype() != kTextCode) {
    // A damaged group does not fail the drawing's load: the host is told, and the colour
    // read from the object and the extended data stay as they are.
    warnHostForCode(database(), eInvalidResBuf, objectId());
    return;
  }
  color.setColorWord(std::uint32_t(word->getInt32()));
  color.setNamesFromText(names->getString());
  before->setNext(names->nextInChain());
  setXData(chain.get(), false);
}

QvCmColor QvDbColor::color() const
{
  requireReadAccess();
  return colorImpl()->color;
}

std::uint32_t QvDbColor::entityColor() const
{
  requireReadAccess();
  return colorImpl()->color.colorWord();
}

void QvDbColor::setColor(const QvCmColor& color)
{
  requireWriteAccess();
  colorImpl()->color = color;
}

int QvDbColor::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  colorImpl()->color.readDwgColor(filer);
  return eOk;
}

void QvDbColor::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  colorImpl()->color.writeDwgColor(filer);
}

int QvDbColor::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(kColorMarker))
    return eOk;
  QvCmColor& color = colorImpl()->color;
  color = QvCmColor();
  if (!filer->atFieldsEnd())
    color.readDxfColor(filer);
  return eOk;
}

void QvDbColor::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(kColorMarker);
  if (filer->dwgVersion() >= kFirstColorGroupsVersion)
    colorImpl()->color.writeDxfColor(filer);
}
