#include "database/variables/QvDimRoundTripItems.h"

#include "database/core/QvDbObject.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/variables/QvDimensionInfo.h"
#include "fileio/dwg/QvFlatFiler.h"
#include "runtime/QvFlatMemStream.h"
#include "runtime/QvMemoryStream.h"

#include <cstdint>
#include <span>

namespace {

enum class ItemKind
{
  Int16,
  Flag,
  Real,
  Linetype,
  TextFill,
  Flip,
};

struct Item
{
  const char16_t* application;
  int marker;
  int dxfCode;
  ItemKind kind;
};

constexpr Item kArcSymbol{u"ACAD_DSTYLE_DIMARC_LENGTH_SYMBOL", 379, 90, ItemKind::Int16};
constexpr Item kJogAngle{u"ACAD_DSTYLE_DIMJOGGED_JOGANGLE_SYMBOL", 384, 50, ItemKind::Real};
constexpr Item kTextFill{u"ACAD_DSTYLE_DIMTEXT_FILL", 376, 69, ItemKind::TextFill};
constexpr Item kExtensionFixed{u"ACAD_DSTYLE_DIMEXT_ENABLED", 383, 290, ItemKind::Flag};
constexpr Item kExtensionLength{u"ACAD_DSTYLE_DIMEXT_LENGTH", 378, 49, ItemKind::Real};
constexpr Item kLinetype{u"ACAD_DSTYLE_DIM_LINETYPE", 380, 345, ItemKind::Linetype};
constexpr Item kExtension1Linetype{u"ACAD_DSTYLE_DIM_EXT1_LINETYPE", 381, 346, ItemKind::Linetype};
constexpr Item kExtension2Linetype{u"ACAD_DSTYLE_DIM_EXT2_LINETYPE", 382, 347, ItemKind::Linetype};
constexpr Item kFlip{u"ACAD_DSTYLE_DIMFLIPARROW_WHICH_SYMBOL", 386, 0, ItemKind::Flip};
constexpr int kFlipCompanionMarker = 385;
constexpr const char16_t* kFlipCompanion = u"ACAD_DSTYLE_DIMFLIPARROW_SYMBOL";

constexpr Item kDimensionOrder[] = {kArcSymbol,          kJogAngle,           kTextFill,
                                    kExtensionFixed,     kExtensionLength,    kLinetype,
                                    kExtension1Linetype, kExtension2Linetype, kFlip};
constexpr Item kStyleOrder[] = {kTextFill,  kExtensionFixed, kExtensionLength,    kJogAngle,
                                kArcSymbol, kLinetype,       kExtension1Linetype, kExtension2Linetype};

std::span<const Item> itemsInOrder(bool dimensionOrder)
{
  if (dimensionOrder)
    return kDimensionOrder;
  return kStyleOrder;
}

// The fill colour's chunk: six 32-bit values, 24, 1, the packed colour and three 0.
constexpr int kFillColorMarker = 377;
constexpr int kFillColorCode = 70;
constexpr std::uint32_t kFillChunkSize = 24;
constexpr std::int32_t kFillChunkHead[] = {24, 1};
constexpr std::uint32_t kFillColorEnd = 12;

QvSmartPtr<QvResBuf> fillColorChunk(const QvCmColor& color)
{
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(kFillChunkSize);
  QvStaticRxObject<QvFlatFiler> filer;
  filer.setStream(stream.get());
  for (const std::int32_t value : kFillChunkHead)
    filer.writeInt32Raw(value);
  filer.writeInt32Raw(std::int32_t(color.colorWord()));
  for (int i = 0; i < 3; ++i)
    filer.writeInt32Raw(0);
  return newBinaryChunkOfStream(stream.get(), kFillChunkSize);
}

// The packed colour of a chunk that holds one.
QvCmColor colorOfFillChunk(const QvBinaryData& chunk)
{
  std::vector<std::uint8_t> bytes(chunk.begin(), chunk.end());
  QvStaticRxObject<QvFlatFiler> filer;
  filer.setStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get());
  filer.readInt32Raw();
  filer.readInt32Raw();
  return QvCmColor::fromWord(std::uint32_t(filer.readInt32Raw()));
}

std::int32_t markerOf(const QvResBuf& item)
{
  if (item.restype() == kXDataInt16Code)
    return item.getInt16();
  if (item.restype() == kXDataInt32Code)
    return item.getInt32();
  throw QvError_InvalidResBuf();
}

void dropApplication(QvDbObject* object, const char16_t* application)
{
  object->objectImpl()->setXData(newResBufString(kXDataAppNameCode, application).get(), false);
}

// The text fill: every pair of the chain in turn, its colour from the chunk's third value.
void takeTextFill(const QvResBuf* item, QvDimensionInfo& values, std::vector<int>& codes)
{
  while (item) {
    const QvResBuf* value = item->nextInChain();
    const bool integer = item->restype() == kXDataInt16Code || item->restype() == kXDataInt32Code;
    const std::int32_t marker = integer ? markerOf(*item) : 0;
    if (value && marker == kFillColorMarker && value->restype() == kXDataBinaryCode &&
        value->getBinary().length() >= kFillColorEnd) {
      values.DIMTFILLCLR = colorOfFillChunk(value->getBinary());
      codes.push_back(kFillColorCode);
      item = value->nextInChain();
    }
    else if (value && marker == kTextFill.marker && value->restype() == kXDataInt16Code) {
      values.DIMTFILL = value->getInt16();
      codes.push_back(kTextFill.dxfCode);
      item = value->nextInChain();
    }
    else {
      item = value;
    }
  }
}

// One item's value into the values; false when the item must stay.
bool takeItem(QvDbObject* object, const Item& item, const QvResBuf* pair, QvDimensionInfo& values,
              std::vector<int>& codes, int& flipBits)
{
  if (item.kind == ItemKind::TextFill) {
    takeTextFill(pair, values, codes);
    return true;
  }
  QvDbDatabase* database = object->objectImpl()->database();
  if (item.kind == ItemKind::Linetype && !database)
    return false;
  if (!pair || markerOf(*pair) != item.marker || !pair->nextInChain())
    return true;
  const QvResBuf& value = *pair->nextInChain();
  switch (item.kind) {
  case ItemKind::Int16:
    if (value.restype() != kXDataInt16Code)
      return true;
    values.DIMARCSYM = value.getInt16();
    break;
  case ItemKind::Flag:
    if (value.restype() != kXDataInt16Code)
      return true;
    values.DIMFXLON = value.getInt16() != 0;
    break;
  case ItemKind::Real:
    if (value.restype() != kXDataRealCode)
      return true;
    (item.dxfCode == kJogAngle.dxfCode ? values.DIMJOGANG : values.DIMFXL) = value.getDouble();
    break;
  case ItemKind::Linetype: {
    if (value.restype() != kXDataHandleCode)
      return true;
    const QvDbObjectId id = database->idFromHandle(value.getHandle(), false);
    (item.dxfCode == kLinetype.dxfCode             ? values.DIMLTYPE
     : item.dxfCode == kExtension1Linetype.dxfCode ? values.DIMLTEX1
                                                   : values.DIMLTEX2) = id;
    break;
  }
  case ItemKind::Flip:
    if (value.restype() != kXDataInt16Code)
      return true;
    flipBits = value.getInt16();
    return true;
  case ItemKind::TextFill:
    break;
  }
  codes.push_back(item.dxfCode);
  return true;
}

}

std::vector<int> takeDimRoundTripItems(QvDbObject* object, bool dimensionOrder, QvDimensionInfo& values, int& flipBits)
{
  std::vector<int> codes;
  flipBits = -1;
  QvDbObjectImpl* d = object->objectImpl();
  const auto take = [&](const Item& item) {
    const QvSmartPtr<QvResBuf> chain = d->getXData(item.application, false);
    if (!chain)
      return;
    if (!takeItem(object, item, chain->nextInChain(), values, codes, flipBits))
      return;
    dropApplication(object, item.application);
    if (item.kind == ItemKind::Flip)
      dropApplication(object, kFlipCompanion);
  };
  for (const Item& item : itemsInOrder(dimensionOrder))
    take(item);
  return codes;
}

void putDimRoundTripItems(QvDbObject* object, bool dimensionOrder, const QvDimensionInfo& values, int flipBits,
                          const std::function<bool(int dxfCode)>& wanted)
{
  QvDbObjectImpl* d = object->objectImpl();
  QvDbDatabase* database = d->database();
  if (!database)
    return;
  const auto put = [&](const char16_t* application, int marker, std::initializer_list<QvSmartPtr<QvResBuf>> tail) {
    database->registerApplicationName(application);
    QvResBufChainBuilder chain;
    chain.append(newResBufString(kXDataAppNameCode, application));
    chain.append(newResBufInt16(kXDataInt16Code, std::int16_t(marker)));
    for (const QvSmartPtr<QvResBuf>& item : tail)
      chain.append(item);
    d->setXData(chain.head().get(), false);
  };
  const auto write = [&](const Item& item) {
    if (!wanted(item.dxfCode))
      return;
    if (item.kind == ItemKind::Flip) {
      put(kFlipCompanion, kFlipCompanionMarker, {newResBufInt16(kXDataInt16Code, 0)});
      put(item.application, item.marker, {newResBufInt16(kXDataInt16Code, std::int16_t(flipBits))});
    }
    else if (item.kind == ItemKind::TextFill && values.DIMTFILL == 2) {
      put(item.application, item.marker,
          {values.valueByDxfCode(item.dxfCode), newResBufInt16(kXDataInt16Code, kFillColorMarker),
           fillColorChunk(values.DIMTFILLCLR)});
    }
    else {
      put(item.application, item.marker, {values.valueByDxfCode(item.dxfCode)});
    }
  };
  for (const Item& item : itemsInOrder(dimensionOrder))
    write(item);
}
