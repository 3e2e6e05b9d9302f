#include "database/tables/QvDbDimStyleTableRecord.h"

#include "database/core/QvDbXrecord.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/variables/QvDimRoundTripItems.h"

#include <algorithm>

namespace {

constexpr const char16_t* kR14Group = u"ACADR14ROUNDTRIP";
constexpr const char16_t* kGroupEnd = u"}";
// The items after the group's key that are passed over: "DSTYLE" and "{".
constexpr std::size_t kR14GroupHead = 3;
constexpr int kRealValueCode = 40;
constexpr int kIntegerValueCode = 70;
constexpr int kHandleValueCode = 340;
constexpr int kGroupKeyCode = 102;
constexpr int kRoundTripMergeStyle = 1;

// The group code of the value item that the R14 group gives a variable; 0 for a
// variable it does not carry.
int r14ValueCode(int dxfCode)
{
  switch (dxfCode) {
  case 79:
  case 179:
  case 276:
  case 277:
  case 278:
  case 279:
  case 289:
  case 371:
  case 372:
    return kIntegerValueCode;
  case 148:
    return kRealValueCode;
  case 341:
  case 342:
  case 343:
  case 344:
    return kHandleValueCode;
  default:
    return 0;
  }
}

// Whether the style keeps the item of 2000 and 2004 for the variable of the group code:
// only values away from those a style has without them.
bool keepsItemOf(int dxfCode, const QvDimensionInfo& values)
{
  switch (dxfCode) {
  case 69:
    return values.DIMTFILL != 0 || !values.DIMTFILLCLR.isByBlock();
  case 290:
  case 49:
    return values.DIMFXLON;
  case 50:
    return values.DIMJOGANG != QvDimensionInfo().DIMJOGANG;
  case 90:
    return values.DIMARCSYM != 0;
  case 345:
    return !values.DIMLTYPE.isNullId();
  case 346:
    return !values.DIMLTEX1.isNullId();
  case 347:
    return !values.DIMLTEX2.isNullId();
  default:
    return false;
  }
}

}

void QvDbDimStyleTableRecordImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableRecordImpl::readRoundTripData(object, mode, version);
  bool kept = false;
  {
    QvRoundTripXrecord xrecord(object);
    kept = xrecord.exists();
    const std::vector<QvSmartPtr<QvResBuf>>& items = xrecord.items();
    const std::size_t at = xrecord.findGroup(kR14Group);
    if (at < items.size()) {
      // Pairs up to the closing brace; one that breaks the layout, or data that ends
      // first, drops everything from the group on and keeps what was taken.
      std::size_t end = items.size();
      try {
        std::size_t pair = at + kR14GroupHead;
        for (;; pair += 2) {
          if (pair >= items.size())
            throw QvError_InvalidResBuf();
          const QvResBuf& code = *items[pair];
          if (code.restype() == kXDataControlCode && code.getString() == kGroupEnd)
            break;
          if (code.restype() != kXDataInt16Code || pair + 1 >= items.size())
            throw QvError_InvalidResBuf();
          const int dxfCode = code.getInt16();
          const QvResBuf& value = *items[pair + 1];
          const int valueCode = r14ValueCode(dxfCode);
          if (valueCode == 0)
            continue;
          if (value.restype() != valueCode)
            throw QvError_InvalidResBuf();
          setVarByDxfCode(dxfCode, &value, database());
        }
        end = pair + 1;
      } catch (const QvError_InvalidResBuf&) {
      }
      xrecord.cut(at, end);
      xrecord.store();
    }
  }
  if (!kept && version <= kDwgR14)
    DIMLDRBLK = DIMBLK;
  if (version <= kDwgR2004) {
    int flips = 0;
    takeDimRoundTripItems(object, false, *this, flips);
  }
}

void QvDbDimStyleTableRecordImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbSymbolTableRecordImpl::writeRoundTripData(object, mode, version);
  if (!roundTripKept(database()))
    return;
  if (version > kDwgR14 && version <= kDwgR2004) {
    putDimRoundTripItems(object, false, *this, 0, [this](int dxfCode) { return keepsItemOf(dxfCode, *this); });
    return;
  }
  if (version > kDwgR14 || mode != 0)
    return;
  // The pairs of the variables R14 cannot hold that are away from their defaults.
  QvResBufChainBuilder pairs;
  const auto pair = [&](int dxfCode, QvSmartPtr<QvResBuf> value) {
    pairs.append(newResBufInt16(kXDataInt16Code, std::int16_t(dxfCode)));
    pairs.append(value);
  };
  const auto integer = [&](int dxfCode, std::int32_t value, std::int32_t unwritten) {
    if (value != unwritten)
      pair(dxfCode, newResBufInt16(kIntegerValueCode, std::int16_t(value)));
  };
  const auto block = [&](int dxfCode, const QvDbObjectId& id) {
    if (id.handleOf().isNull())
      return;
    QvSmartPtr<QvResBuf> value = QvResBuf::newResBuf(kHandleValueCode);
    value->setHandle(id.handleOf());
    pair(dxfCode, value);
  };
  integer(79, DIMAZIN, 0);
  if (DIMALTRND != 0.0)
    pair(148, newResBufDouble(kRealValueCode, DIMALTRND));
  integer(179, DIMADEC, 0);
  integer(276, DIMFRAC, 0);
  integer(277, DIMLUNIT, 2);
  integer(278, DIMDSEP, u'.');
  integer(279, DIMTMOVE, 0);
  integer(289, DIMATFIT, 3);
  block(341, DIMLDRBLK);
  block(342, DIMBLK);
  block(343, DIMBLK1);
  block(344, DIMBLK2);
  integer(371, DIMLWD, -2);
  integer(372, DIMLWE, -2);
  if (!pairs.head())
    return;
  const QvSmartPtr<QvDbXrecord> xrecord = object->extensionXrecord(kRoundTripXrecordKey, kRoundTripMergeStyle);
  xrecord->appendData(buildResBufChain({newResBufString(kGroupKeyCode, kR14Group),
                                        newResBufString(kXDataTextCode, u"DSTYLE"),
                                        newResBufString(kXDataControlCode, u"{")})
                          .get(),
                      database());
  xrecord->appendData(pairs.head().get(), database());
  xrecord->appendData(newResBufString(kXDataControlCode, kGroupEnd).get(), database());
}
