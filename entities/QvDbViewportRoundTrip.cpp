#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/QvDbViewport.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Files up to R14 keep a viewport's view in its "ACAD" extended data as the "MVIEW"
// group; what those and R2000 files have no place for goes to sections of the
// round-trip xrecord: "UCS", "VIEW", "NONRECTVIEWCLIP", "NEWVIEWCONTROL", "SHADEPLOT".

namespace {

constexpr const char16_t* kViewGroup = u"MVIEW";
constexpr const char16_t* kOpen = u"{";
constexpr const char16_t* kClose = u"}";
constexpr const char16_t* kUcsSection = u"UCS";
constexpr const char16_t* kViewSection = u"VIEW";
constexpr const char16_t* kClipSection = u"NONRECTVIEWCLIP";
constexpr const char16_t* kViewControlSection = u"NEWVIEWCONTROL";
constexpr const char16_t* kShadePlotSection = u"SHADEPLOT";

constexpr int kAppCode = 1001;
constexpr int kTextCode = 1000;
constexpr int kControlCode = 1002;
constexpr int kLayerNameCode = 1003;
constexpr int kPointCode = 1010;
constexpr int kRealCode = 1040;
constexpr int kInt16Code = 1070;
constexpr int kSectionCode = 102;
constexpr std::int16_t kViewGroupVersion = 16;

constexpr double kSpacingTolerance = 1e-10;
// The bit of "NEWVIEWCONTROL" 280 that switches the viewport off; writers give 4 for a
// switched-off viewport, which readers leave switched on.
constexpr std::int32_t kViewControlOff = 0x1;
constexpr std::int8_t kViewControlWrittenOff = 4;

// The view-mode bits of "MVIEW" and the status bits they stand for.
struct ModeBit
{
  std::int16_t mode;
  std::uint32_t status;
};
constexpr ModeBit kViewModeBits[] = {
    {1, kViewportPerspective}, {2, kViewportFrontClip},        {4, kViewportBackClip},
    {8, kViewportUcsFollow},   {16, kViewportFrontClipOffEye},
};
constexpr ModeBit kUcsIconBits[] = {{1, kViewportUcsIconVisible}, {2, kViewportUcsIconAtOrigin}};

using ItemList = std::vector<QvSmartPtr<QvResBuf>>;

std::int16_t packBits(std::uint32_t status, const ModeBit* bits, std::size_t count)
{
  std::int16_t mode = 0;
  for (std::size_t i = 0; i < count; ++i)
    if (status & bits[i].status)
      mode = std::int16_t(mode | bits[i].mode);
  return mode;
}

std::uint32_t unpackBits(std::uint32_t status, std::int16_t mode, const ModeBit* bits, std::size_t count)
{
  for (std::size_t i = 0; i < count; ++i)
    status = (mode & bits[i].mode) ? (status | bits[i].status) : (status & ~bits[i].status);
  return status;
}

QvString layerNameOf(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  const QvSmartPtr<QvDbSymbolTableRecord> record = QvDbSymbolTableRecord::cast(object.get());
  return record ? record->getName() : QvString();
}

// The items of a chain read in order: each must carry the expected code, else the
// group is malformed (eInvalidResBuf).
class ItemCursor
{
public:
  ItemCursor(const ItemList& items, std::size_t position)
      : m_items(items), m_position(position)
  {
  }
  const QvResBuf& take(int code)
  {
    if (m_position >= m_items.size() || m_items[m_position]->restype() != code)
      throw QvError(eInvalidResBuf);
    return *m_items[m_position++];
  }
  bool next(int code) const { return m_position < m_items.size() && m_items[m_position]->restype() == code; }
  double real() { return take(kRealCode).getDouble(); }
  std::int16_t int16() { return take(kInt16Code).getInt16(); }
  std::size_t position() const { return m_position; }
  // Past the next item of the code that reads the text.
  void skipTo(int code, const char16_t* text)
  {
    while (m_position < m_items.size() && m_items[m_position]->restype() != code)
      ++m_position;
    if (take(code).getString() != text)
      throw QvError(eInvalidResBuf);
  }

private:
  const ItemList& m_items;
  std::size_t m_position;
};

// The "MVIEW" group into the viewport's record; the frozen layers go through the entity.
void readViewGroup(QvDbViewport* viewport, ItemCursor& items)
{
  QvDbViewportImpl* d = viewport->viewportImpl();
  items.take(kControlCode);
  items.int16();
  d->viewTarget = items.take(kPointCode).getPoint();
  d->viewDirection = items.take(kPointCode).getPoint() - QvGePoint3d::originPoint;
  d->twistAngle = items.real();
  d->viewHeight = items.real();
  d->viewCenter.x = items.real();
  d->viewCenter.y = items.real();
  d->lensLength = items.real();
  d->frontClip = items.real();
  d->backClip = items.real();
  d->status = unpackBits(d->status, items.int16(), kViewModeBits, std::size(kViewModeBits));
  d->circleSides = items.int16();
  auto setBit = [&](std::uint32_t bit, bool on) { d->status = on ? (d->status | bit) : (d->status & ~bit); };
  setBit(kViewportFastZoom, items.int16() != 0);
  d->status = unpackBits(d->status, items.int16(), kUcsIconBits, std::size(kUcsIconBits));
  setBit(kViewportSnap, items.int16() != 0);
  setBit(kViewportGrid, items.int16() != 0);
  setBit(kViewportIsometricSnap, items.int16() != 0);
  d->snapIsoPair = items.int16();
  d->snapAngle = items.real();
  d->snapBase.x = items.real();
  d->snapBase.y = items.real();
  const double spacingX = items.real();
  const double spacingY = items.real();
  if (std::fabs(spacingX) > kSpacingTolerance && std::fabs(spacingY) > kSpacingTolerance)
    d->snapSpacing = QvGeVector2d(spacingX, spacingY);
  d->gridSpacing.x = items.real();
  d->gridSpacing.y = items.real();
  setBit(kViewportHiddenPlot, items.int16() != 0);
  items.take(kControlCode);
  // Layers the drawing lacks are dropped; each found one is frozen once.
  QvDbDatabase* database = d->database();
  while (items.next(kLayerNameCode)) {
    const QvString name = items.take(kLayerNameCode).getString();
    const QvDbObjectId layer =
        database ? symbolTableRecordId(database->databaseImpl()->layerTableId, name) : QvDbObjectId();
    if (!layer.isNullId() && std::find(d->frozenLayers.begin(), d->frozenLayers.end(), layer) == d->frozenLayers.end())
      d->frozenLayers.append(layer);
  }
  items.skipTo(kControlCode, kClose);
  items.skipTo(kControlCode, kClose);
}

// Step 1 of the reading: the "MVIEW" group of the "ACAD" extended data, cut out when
// read; a malformed group keeps what was taken and loses the data from "MVIEW" on.
void takeViewGroup(QvDbViewport* viewport)
{
  QvDbViewportImpl* d = viewport->viewportImpl();
  ItemList items = resBufItems(d->getXData(kAcadApplicationName, false));
  std::size_t start = 0;
  while (start < items.size() && !(items[start]->restype() == kTextCode && items[start]->getString() == kViewGroup))
    ++start;
  if (start == items.size())
    return;
  ItemCursor cursor(items, start + 1);
  std::size_t end = start;
  try {
    readViewGroup(viewport, cursor);
    end = cursor.position();
  }
  catch (const QvError& error) {
    if (error.resultCode() != eInvalidResBuf)
      throw;
    end = items.size();
  }
  // The view values of the group are checked as those of the viewport's own fields.
  checkViewValues(d->database(), loadAuditOf(d), d->objectId(), *d);
  items.erase(items.begin() + std::ptrdiff_t(start), items.begin() + std::ptrdiff_t(end));
  d->setXData(resBufChain(items).get(), false);
}

QvDbObjectId translatedId(const QvResBuf& item, QvDbDatabase* database)
{
  return item.getObjectId(database);
}

// Steps 3 to 8: the sections of the round-trip xrecord.
void takeXrecordSections(QvDbViewport* viewport)
{
  QvRoundTripXrecord xrecord(viewport);
  if (!xrecord.exists())
    return;
  QvDbViewportImpl* d = viewport->viewportImpl();
  QvDbDatabase* database = d->database();
  const ItemList& items = xrecord.items();

  if (const std::size_t ucs = xrecord.findGroup(kUcsSection); ucs < items.size()) {
    ItemCursor cursor(items, ucs + 1);
    try {
      d->ucsIconFlag = cursor.take(74).getInt16() != 0 ? 1 : 0;
      d->ucsSavedWithViewport = cursor.take(71).getInt16() != 0 ? 1 : 0;
      d->ucsOrigin = cursor.take(10).getPoint();
      d->ucsXAxis = cursor.take(10).getPoint() - QvGePoint3d::originPoint;
      d->ucsYAxis = cursor.take(10).getPoint() - QvGePoint3d::originPoint;
      d->ucsElevation = cursor.take(146).getDouble();
      if (cursor.next(340))
        d->namedUcsId = translatedId(cursor.take(340), database);
      if (cursor.next(341))
        d->baseUcsId = translatedId(cursor.take(341), database);
      d->orthographicType = cursor.take(79).getInt16();
      if (cursor.take(kSectionCode).getString() != kViewSection)
        throw QvError(eInvalidResBuf);
      const std::int8_t mode = cursor.take(281).getInt8();
      d->renderMode = mode < 0 || mode > kViewportHighestRenderMode ? 0 : std::uint8_t(mode);
      xrecord.cut(ucs, cursor.position());
    }
    catch (const QvError& error) {
      if (error.resultCode() != eInvalidResBuf)
        throw;
      xrecord.cut(ucs, items.size());
    }
  }
  if (const std::size_t clip = xrecord.findGroup(kClipSection); clip < items.size()) {
    if (!xrecord.followedBy(clip, {330}))
      throw QvError(eInvalidResBuf);
    const QvDbObjectId boundary = translatedId(xrecord.at(clip + 1), database);
    xrecord.cut(clip, clip + 2);
    d->clipEntityId = boundary;
    d->status |= kViewportNonRectClip;
  }
  if (const std::size_t control = xrecord.findGroup(kViewControlSection); control < items.size()) {
    std::size_t end = control + 1;
    for (; end < items.size() && items[end]->restype() != kSectionCode; ++end) {
      if (items[end]->restype() == 280 && (items[end]->getInt8() & kViewControlOff))
        d->status |= kViewportOff;
    }
    xrecord.cut(control, end);
  }
  if (const std::size_t shade = xrecord.findGroup(kShadePlotSection); shade < items.size()) {
    if (shade + 1 >= items.size())
      throw QvError(eInvalidResBuf);
    d->shadePlotMode = xrecord.at(shade + 1).getInt16();
    xrecord.cut(shade, shade + 2);
  }
  xrecord.store();
}

// The "MVIEW" group of the viewport's record, "MVIEW" first.
ItemList viewGroupItems(const QvDbViewportImpl& d)
{
  const std::uint32_t status = d.status;
  auto flag = [&](std::uint32_t bit) { return newResBufInt16(kInt16Code, (status & bit) ? 1 : 0); };
  ItemList items = {
      newResBufString(kTextCode, kViewGroup),
      newResBufString(kControlCode, kOpen),
      newResBufInt16(kInt16Code, kViewGroupVersion),
      newResBufPoint(kPointCode, d.viewTarget),
      newResBufPoint(kPointCode, QvGePoint3d::originPoint + d.viewDirection),
      newResBufDouble(kRealCode, d.twistAngle),
      newResBufDouble(kRealCode, d.viewHeight),
      newResBufDouble(kRealCode, d.viewCenter.x),
      newResBufDouble(kRealCode, d.viewCenter.y),
      newResBufDouble(kRealCode, d.lensLength),
      newResBufDouble(kRealCode, d.frontClip),
      newResBufDouble(kRealCode, d.backClip),
      newResBufInt16(kInt16Code, packBits(status, kViewModeBits, std::size(kViewModeBits))),
      newResBufInt16(kInt16Code, d.circleSides),
      flag(kViewportFastZoom),
      newResBufInt16(kInt16Code, packBits(status, kUcsIconBits, std::size(kUcsIconBits))),
      flag(kViewportSnap),
      flag(kViewportGrid),
      flag(kViewportIsometricSnap),
      newResBufInt16(kInt16Code, d.snapIsoPair),
      newResBufDouble(kRealCode, d.snapAngle),
      newResBufDouble(kRealCode, d.snapBase.x),
      newResBufDouble(kRealCode, d.snapBase.y),
      newResBufDouble(kRealCode, d.snapSpacing.x),
      newResBufDouble(kRealCode, d.snapSpacing.y),
      newResBufDouble(kRealCode, d.gridSpacing.x),
      newResBufDouble(kRealCode, d.gridSpacing.y),
      flag(kViewportHiddenPlot),
      newResBufString(kControlCode, kOpen),
  };
  for (const QvDbObjectId& layer : d.frozenLayers)
    items.push_back(newResBufString(kLayerNameCode, layerNameOf(layer)));
  items.push_back(newResBufString(kControlCode, kClose));
  items.push_back(newResBufString(kControlCode, kClose));
  return items;
}

}

void readViewportRoundTrip(QvDbViewport* viewport)
{
  takeViewGroup(viewport);
  takeXrecordSections(viewport);
}

void QvDbViewportImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  auto* viewport = static_cast<QvDbViewport*>(object);
  takeViewGroup(viewport);
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  takeXrecordSections(viewport);
}

void QvDbViewportImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  auto* viewport = static_cast<QvDbViewport*>(object);
  QvDbDatabase* drawing = database();
  if (version <= 13) {
    const bool inModelSpace = drawing && ownerId() == drawing->modelSpaceRecordId();
    if (inModelSpace || viewport->layoutIdOfOwner().isNullId()) {
      viewport->setErased(true);
      return;
    }
  }
  QvDbEntityImpl::writeRoundTripData(object, mode, version);
  const bool kept = roundTripKept(drawing);
  if (version <= kDwgR14) {
    ItemList xdata = resBufItems(getXData(kAcadApplicationName, false));
    if (xdata.empty())
      xdata.push_back(newResBufString(kAppCode, kAcadApplicationName));
    for (const QvSmartPtr<QvResBuf>& item : viewGroupItems(*this))
      xdata.push_back(item);
    setXData(resBufChain(xdata).get(), false);
    if (mode == 0 && kept) {
      ItemList sections;
      if (version >= kDwgAC1013) {
        sections.push_back(newResBufString(kSectionCode, kUcsSection));
        sections.push_back(newResBufInt16(74, ucsIconFlag));
        sections.push_back(newResBufInt16(71, ucsSavedWithViewport));
        sections.push_back(newResBufPoint(10, ucsOrigin));
        sections.push_back(newResBufPoint(10, QvGePoint3d::originPoint + ucsXAxis));
        sections.push_back(newResBufPoint(10, QvGePoint3d::originPoint + ucsYAxis));
        sections.push_back(newResBufDouble(146, ucsElevation));
        if (!namedUcsId.isNullId())
          sections.push_back(newResBufObjectId(340, namedUcsId));
        if (!baseUcsId.isNullId())
          sections.push_back(newResBufObjectId(341, baseUcsId));
        sections.push_back(newResBufInt16(79, std::int16_t(orthographicType)));
      }
      sections.push_back(newResBufString(kSectionCode, kViewSection));
      sections.push_back(newResBufInt8(281, std::int8_t(renderMode)));
      if (!clipEntityId.isNullId()) {
        sections.push_back(newResBufString(kSectionCode, kClipSection));
        sections.push_back(newResBufObjectId(330, clipEntityId));
      }
      sections.push_back(newResBufString(kSectionCode, kViewControlSection));
      sections.push_back(newResBufInt8(280, (status & kViewportOff) ? kViewControlWrittenOff : 0));
      appendToRoundTripXrecord(object, sections);
    }
  }
  if (version <= kDwgR2000 && kept && shadePlotMode != 0)
    appendToRoundTripXrecord(object, {newResBufString(kSectionCode, kShadePlotSection), newResBufInt16(70, shadePlotMode)});
}
