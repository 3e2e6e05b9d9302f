#include "entities/hatch/QvHatchRoundTrip.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/core/QvXDataBlock.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/QvDbLoadChecks.h"
#include "entities/hatch/QvDbHatch.h"
#include "fileio/dwg/QvFlatFiler.h"
#include "objects/aux/QvHatchXDataFiler.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvErrorContextWithId.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTable.h"
#include "runtime/QvFlatMemStream.h"
#include "runtime/QvMemoryStream.h"

#include <string_view>
#include <vector>

namespace {

constexpr const char16_t* kPatternMarker = u"HATCH";
constexpr const char16_t* kDataMarker = u"R14_HATCH_DATA";
constexpr const char16_t* kGradientGroup = u"Gradient1";
constexpr const char16_t* kGroupStart = u"{";
constexpr const char16_t* kGroupEnd = u"}";

constexpr int kGroupKeyCode = 102;

// The mark after the brace of a pattern header: the only layout known.
constexpr std::int16_t kPatternHeaderKind = 19;
// The fewest items of a loop (flags, edge count, source count), of a pattern line
// (five reals and the dash count) and of a seed point.
constexpr std::uint32_t kLoopItems = 3;
constexpr std::uint32_t kPatternLineItems = 6;
constexpr std::uint32_t kSeedItems = 3;

// The bytes of a binary item; another item throws eInvalidResBuf.
std::vector<std::uint8_t> chunkBytes(const QvResBuf& item)
{
  if (item.restype() != kXDataBinaryCode)
    throw QvError_InvalidResBuf();
  const QvBinaryData& data = item.getBinary();
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

bool isText(const QvResBuf& item, int code, const char16_t* text)
{
  return item.restype() == code && item.getString() == text;
}

// A walk over extended data, one item at a time: a step past the end, or onto an item
// of another code than asked, throws eInvalidResBuf.
class ItemWalk
{
public:
  explicit ItemWalk(QvResBuf* at)
      : m_at(at)
  {
  }

  QvResBuf* at() const { return m_at; }
  void moveTo(QvResBuf* item) { m_at = item; }
  const QvResBuf& next()
  {
    if (!m_at || !m_at->nextInChain())
      throw QvError_InvalidResBuf();
    m_at = m_at->nextInChain();
    return *m_at;
  }
  const QvResBuf& next(int code)
  {
    const QvResBuf& item = next();
    if (item.restype() != code)
      throw QvError_InvalidResBuf();
    return item;
  }
  double real() { return next(kXDataRealCode).getDouble(); }
  std::int16_t int16() { return next(kXDataInt16Code).getInt16(); }
  std::int32_t int32() { return next(kXDataInt32Code).getInt32(); }
  // A count of things of at least itemsEach items: more than the items left can hold
  // throws, so hostile counts neither loop nor allocate.
  std::int32_t count(std::int32_t value, std::uint32_t itemsEach) const
  {
    std::uint64_t left = 0;
    for (const QvResBuf* item = m_at ? m_at->nextInChain() : nullptr; item; item = item->nextInChain())
      ++left;
    if (value < 0 || std::uint64_t(value) * itemsEach > left)
      throw QvError_InvalidResBuf();
    return value;
  }

private:
  QvResBuf* m_at;
};

// The 1000 "HATCH" met outside braces (pattern form) or the 1000 "R14_HATCH_DATA" met
// inside one pair (solid form); null when there is neither.
QvResBuf* findSubstituteMarker(QvResBuf* chain, bool& patternForm)
{
  int depth = 0;
  for (QvResBuf* item = chain; item; item = item->nextInChain()) {
    if (item->restype() == kXDataControlCode)
      depth += item->getString() == kGroupStart ? 1 : item->getString() == kGroupEnd ? -1 : 0;
    else if (depth == 0 && isText(*item, kXDataTextCode, kPatternMarker))
      return patternForm = true, item;
    else if (depth == 1 && isText(*item, kXDataTextCode, kDataMarker))
      return patternForm = false, item;
  }
  return nullptr;
}

// Persistent reactors given to boundary objects while a hatch is rebuilt, taken off again
// when the rebuild fails so that nothing names a hatch that was never made.
class ReactorLedger
{
public:
  explicit ReactorLedger(const QvDbObjectId& reactorId)
      : m_reactorId(reactorId)
  {
  }
  void add(const QvDbObjectId& sourceId)
  {
    const QvSmartPtr<QvDbObject> source = sourceId.fetchObject(kForWrite);
    if (!source)
      return;
    source->addPersistentReactor(m_reactorId);
    m_added.push_back(sourceId);
  }
  void undo()
  {
    for (const QvDbObjectId& sourceId : m_added)
      if (const QvSmartPtr<QvDbObject> source = sourceId.fetchObject(kForWrite))
        source->removePersistentReactor(m_reactorId);
    m_added.clear();
  }

private:
  QvDbObjectId m_reactorId;
  std::vector<QvDbObjectId> m_added;
};

// One boundary loop from the items after its flags.
QvDbHatchImpl::Loop readSubstituteLoop(ItemWalk& walk, QvDbDatabase* database, bool solidFill, ReactorLedger& reactors)
{
  QvDbHatchImpl::Loop loop;
  loop.flags = walk.int32();
  if (loop.isPolyline()) {
    QvHatchXDataFiler filer(walk.at());
    loop.polyline = readHatchPolylineLoop(&filer);
    walk.moveTo(filer.currentItem());
  }
  else {
    const std::int32_t edgeCount = walk.count(walk.int32(), 1);
    for (std::int32_t i = 0; i < edgeCount; ++i) {
      const std::int16_t type = walk.int16();
      QvHatchXDataFiler filer(walk.at());
      std::unique_ptr<QvGeCurve2d> edge =
          type >= kHatchEdgeLine && type <= kHatchEdgeSpline ? readHatchEdge(&filer, std::uint8_t(type)) : nullptr;
      if (edge)
        loop.edges.push_back(std::move(edge));
      walk.moveTo(filer.currentItem());
    }
  }
  const std::int32_t sourceCount = walk.count(walk.int32(), 1);
  for (std::int32_t i = 0; i < sourceCount; ++i) {
    const QvDbObjectId sourceId = database->idFromHandle(walk.next(kXDataHandleCode).getHandle(), false);
    loop.sourceIds.append(sourceId);
    if (solidFill && !sourceId.isNullId())
      reactors.add(sourceId);
  }
  return loop;
}

// The hatch from the substitute's data, its reactors on boundary objects recorded.
bool readSubstitute(QvDbHatchImpl& hatch, QvResBuf* chain, const QvDbBlockReference& reference, ReactorLedger& reactors)
{
  bool patternForm = false;
  QvResBuf* marker = findSubstituteMarker(chain, patternForm);
  if (!marker)
    return false;
  ItemWalk walk(marker);
  hatch.associative = false;
  hatch.solidFill = !patternForm;
  if (patternForm) {
    if (!isText(walk.next(), kXDataControlCode, kGroupStart))
      return false;
    const QvResBuf& kind = walk.next();
    if (kind.restype() == kXDataInt16Code && kind.getInt16() == kPatternHeaderKind) {
      walk.next();
      hatch.patternScale = walk.real();
      hatch.patternAngle = walk.real();
      while (!isText(walk.next(), kXDataTextCode, kDataMarker)) {
      }
    }
    else if (!isText(kind, kXDataTextCode, kDataMarker)) {
      return false;
    }
  }
  for (int i = 0; i < 4; ++i)
    walk.next();
  hatch.elevation = walk.real();
  const QvGePoint3d normal = walk.next(kXDataPointCode).getPoint();
  hatch.normal = QvGeVector3d(normal.x, normal.y, normal.z);
  hatch.patternName = walk.next(kXDataTextCode).getString();
  hatch.solidFill = walk.int16() != 0;
  walk.int16();
  const std::int32_t loopCount = walk.int32();
  if (loopCount < 1)
    return false;
  walk.count(loopCount, kLoopItems);
  QvDbDatabase* database = reference.entityImpl()->database();
  hatch.loops.clear();
  for (std::int32_t i = 0; i < loopCount; ++i) {
    hatch.loops.push_back(readSubstituteLoop(walk, database, hatch.solidFill, reactors));
    if (!hatch.loops.back().sourceIds.isEmpty())
      hatch.associative = true;
  }
  hatch.hatchStyle = walk.int16();
  hatch.patternType = walk.int16();
  hatch.patternDefinition.clear();
  if (!hatch.solidFill) {
    hatch.patternAngle = walk.real();
    hatch.patternScale = walk.real();
    hatch.patternDouble = walk.int16() != 0;
    const std::int32_t lineCount = walk.count(walk.int16(), kPatternLineItems);
    for (std::int32_t i = 0; i < lineCount; ++i) {
      QvHatchPatternLine line;
      line.angle = walk.real();
      line.basePoint.x = walk.real();
      line.basePoint.y = walk.real();
      line.offset.x = walk.real();
      line.offset.y = walk.real();
      const std::int32_t dashCount = walk.count(walk.int16(), 1);
      for (std::int32_t j = 0; j < dashCount; ++j)
        line.dashes.append(walk.real());
      hatch.patternDefinition.append(line);
    }
  }
  if (hatch.hasDerivedLoop())
    hatch.pixelSize = walk.real();
  const std::int32_t seedCount = walk.count(walk.int32(), kSeedItems);
  hatch.seedPoints.clear();
  for (std::int32_t i = 0; i < seedCount; ++i) {
    const double x = walk.real();
    const double y = walk.real();
    walk.real();
    hatch.seedPoints.append(QvGePoint2d(x, y));
  }
  const QvGeMatrix4x4 transform = reference.blockTransform();
  if (!transform.equalWithin(QvGeMatrix4x4::identityMatrix))
    hatch.transformBy(transform);
  return true;
}

}

// ---- Reading ----

bool QvDbHatchImpl::restoreFromSubstituteXData(QvResBuf* chain, const QvDbBlockReference* reference)
{
  ReactorLedger reactors(reference->objectImpl()->objectId());
  try {
    if (readSubstitute(*this, chain, *reference, reactors))
      return true;
  } catch (const QvError&) {
  }
  reactors.undo();
  return false;
}

void QvDbHatchImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  readGradientRoundTrip(object);
  if (version <= kDwgR2000 && solidFill)
    flagDuplicateLoops();
}

void QvDbHatchImpl::readGradientRoundTrip(QvDbObject* object)
{
  QvRoundTripXrecord xrecord(object);
  const std::size_t at = xrecord.findGroup(kGradientGroup);
  if (at >= xrecord.items().size())
    return;
  const std::vector<QvSmartPtr<QvResBuf>>& items = xrecord.items();
  std::size_t end = items.size();
  try {
    if (at + 1 >= items.size())
      throw QvError_InvalidResBuf();
    std::vector<std::uint8_t> chunk = chunkBytes(*items[at + 1]);
    QvStaticRxObject<QvFlatFiler> filer;
    filer.setStream(QvFlatMemStream::makeStream(chunk.data(), std::uint32_t(chunk.size())).get());
    for (int i = 0; i < 4; ++i)
      filer.readInt32Raw();
    const double angle = filer.readDouble8();
    const double shift = filer.readDouble8();
    const bool single = filer.readInt32Raw() != 0;
    const double tint = filer.readDouble8();
    filer.readInt32Raw();
    QvCmColor colors[2];
    double values[2] = {};
    for (int i = 0; i < 2; ++i) {
      values[i] = filer.readDouble8();
      filer.readDouble8();
      colors[i] = QvCmColor::fromWord(std::uint32_t(filer.readInt32Raw()));
      filer.readDouble8();
      filer.readInt32Raw();
    }
    // A name too long for the first chunk follows in a second, after its 102 item.
    end = at + 2;
    if (filer.stream()->position() == chunk.size()) {
      if (at + 3 >= items.size())
        throw QvError_InvalidResBuf();
      chunk = chunkBytes(*items[at + 3]);
      filer.setStream(QvFlatMemStream::makeStream(chunk.data(), std::uint32_t(chunk.size())).get());
      filer.readInt32Raw();
      filer.readInt32Raw();
      end = at + 4;
    }
    const std::int32_t length = filer.readInt32Raw();
    const std::size_t left = chunk.size() - filer.stream()->position();
    if (length <= 0 || std::size_t(length) > left)
      throw QvError(eEndOfFile);
    std::vector<char> name(std::size_t(length), '\0');
    filer.readBytes(name.data(), std::uint32_t(length));
    name.back() = '\0';

    gradient = true;
    patternAngle = angle;
    gradientShift = shift;
    singleColor = single;
    gradientTint = tint;
    gradientColors.clear();
    gradientValues.clear();
    for (int i = 0; i < 2; ++i) {
      gradientColors.append(colors[i]);
      gradientValues.append(values[i]);
    }
    gradientName = QvString(name.data(), drawingTextCodePage(database()));
  } catch (const QvError&) {
    // Data that does not hold a whole gradient leaves the hatch as it was.
    if (QvDbAuditInfo* info = loadAuditOf(this)) {
      info->addErrorsFound(1);
      info->addErrorsFixed(1);
      info->printError(object, u"Gradient round-trip data", u"Damaged", u"Removed");
    }
  }
  xrecord.cut(at, std::min(end, items.size()));
  xrecord.store();
}

void QvDbBlockReferenceImpl::readRoundTripData(QvDbObject* object, int mode, int version)
{
  QvDbEntityImpl::readRoundTripData(object, mode, version);
  if (version <= kDwgR14 && hasXDataText(kAcadApplicationName, kDataMarker))
    restoreHatchFromSubstitute(static_cast<QvDbBlockReference*>(object));
}

bool restoreHatchFromSubstitute(QvDbBlockReference* reference)
{
  QvDbObjectImpl* d = reference->objectImpl();
  const QvSmartPtr<QvResBuf> chain = d->getXData(kAcadApplicationName, false);
  if (!chain)
    return false;
  const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::instantiate();
  hatch->setPropertiesFrom(reference);
  if (!hatch->impl()->restoreFromSubstituteXData(chain.get(), reference))
    return false;
  const QvDbObjectId id = d->objectId();
  const QvDbObjectId blockId = reference->blockTableRecord();
  reference->handOverIdentityTo(hatch.get(), true, true);
  // The hatch's data is all read: the carrier items go.
  hatch->objectImpl()->setXData(newResBufString(kXDataAppNameCode, kAcadApplicationName).get(), false);
  QvDbBlockTableRecord::removeBlockReferenceId(blockId, id);
  const QvSmartPtr<QvDbBlockTableRecord> block(kQvNoCheck, blockId.fetchObject(kForWrite).get());
  QvArray<QvDbObjectId> others;
  if (block)
    block->blockReferenceIds(others);
  if (block && block->isAnonymous() && others.isEmpty())
    block->setErased(true);
  return true;
}

// ---- Writing ----

namespace {

constexpr const char16_t* kBoundsGroup = u"ASC_BOUNDS";
constexpr const char16_t* kSeedGroup = u"ASC_SEEDPOINT";
constexpr const char16_t* kSplitGradientGroup = u"Gradient4";
// Extended data has no edge type for other curves.
constexpr std::int16_t kOtherEdgeType = -1;
// The split gradient chunk: the numeric block alone begins with these instead of its
// length and 2, and the second chunk with its length and 4.
constexpr std::int32_t kSplitChunkMark = 88;
constexpr std::int32_t kSplitChunkKind = 3;
constexpr std::int32_t kNameChunkKind = 4;
constexpr std::uint32_t kNumericBlockSize = 112;
constexpr std::uint32_t kWholeChunkLimit = 128;
// The bytes of a colour record between the value and the colour: the int32 values 24, 1.
constexpr std::int32_t kColorRecordMarks[] = {24, 1};
constexpr std::uint32_t kMemoryPageSize = 2048;
constexpr int kHostWarningHatchDataTooLarge = 67;
constexpr int kRoundTripMergeStyle = 1;

// A chain built item by item; the hatch boundary filers link their items behind its end.
class ChainWriter
{
public:
  ChainWriter() = default;

  QvSmartPtr<QvResBuf> chain() const { return m_head; }
  void add(QvSmartPtr<QvResBuf> item)
  {
    if (m_tail)
      m_tail->setNext(item.get());
    else
      m_head = item;
    m_tail = item.get();
  }
  void text(const QvString& value, int code = kXDataTextCode) { add(newResBufString(code, value)); }
  void int16(std::int16_t value) { add(newResBufInt16(kXDataInt16Code, value)); }
  void int32(std::int32_t value) { add(newResBufInt32(kXDataInt32Code, value)); }
  void real(double value) { add(newResBufDouble(kXDataRealCode, value)); }
  void point(const QvGePoint3d& value, int code) { add(newResBufPoint(code, value)); }
  void handle(const QvDbObjectId& id)
  {
    QvSmartPtr<QvResBuf> item = QvResBuf::newResBuf(kXDataHandleCode);
    item->setHandle(id.handleOf());
    add(std::move(item));
  }
  // Values a boundary filer writes, each an item behind the end.
  template <class Write> void filed(Write write)
  {
    QvHatchXDataFiler filer(m_tail);
    write(&filer);
    m_tail = filer.currentItem();
  }

private:
  QvSmartPtr<QvResBuf> m_head;
  QvResBuf* m_tail = nullptr;
};

// Adds the hatch to the "ASC_BOUNDS" group of a boundary entity's "ACAD" data, making
// the group (at the end) when there is none.
void addBoundsGroup(QvDbEntity* source, const QvDbObjectId& hatchId)
{
  QvDbObjectImpl* d = source->objectImpl();
  QvSmartPtr<QvResBuf> chain = d->getXData(kAcadApplicationName, false);
  if (!chain)
    chain = newResBufString(kXDataAppNameCode, kAcadApplicationName);
  QvSmartPtr<QvResBuf> hatchItem = QvResBuf::newResBuf(kXDataHandleCode);
  hatchItem->setHandle(hatchId.handleOf());
  QvResBuf* group = chain.get();
  while (group && !isText(*group, kXDataTextCode, kBoundsGroup))
    group = group->nextInChain();
  QvResBuf* beforeEnd = group;
  while (beforeEnd && beforeEnd->nextInChain() && !isText(*beforeEnd->nextInChain(), kXDataControlCode, kGroupEnd))
    beforeEnd = beforeEnd->nextInChain();
  if (beforeEnd && beforeEnd->nextInChain()) {
    beforeEnd->insertAfter(hatchItem.get());
  }
  else {
    QvResBuf::last(chain.get())
        ->insertAfter(buildResBufChain({newResBufString(kXDataTextCode, kBoundsGroup),
                                        newResBufString(kXDataControlCode, kGroupStart),
                                        newResBufInt16(kXDataInt16Code, kPatternHeaderKind), hatchItem,
                                        newResBufString(kXDataControlCode, kGroupEnd)})
                          .get());
  }
  d->setXData(chain.get(), false);
}

// Every source entity of the loops that opens, open for write.
std::vector<QvSmartPtr<QvDbEntity>> openSources(const QvDbHatchImpl::Loop& loop)
{
  std::vector<QvSmartPtr<QvDbEntity>> sources;
  for (const QvDbObjectId& id : loop.sourceIds)
    if (QvSmartPtr<QvDbEntity> source = QvDbEntity::cast(id.fetchObject(kForWrite).get()))
      sources.push_back(std::move(source));
  return sources;
}

void writeSubstituteLoop(ChainWriter& out, const QvDbHatchImpl::Loop& loop, const QvDbObjectId& hatchId)
{
  out.int32(loop.flags);
  if (loop.isPolyline() && loop.polyline) {
    out.filed([&](QvDbDwgFiler* filer) { writeHatchPolylineLoop(filer, *loop.polyline); });
  }
  else {
    out.int32(std::int32_t(loop.edges.size()));
    for (const std::unique_ptr<QvGeCurve2d>& edge : loop.edges) {
      const std::uint8_t type = hatchEdgeType(*edge);
      out.int16(type == kHatchEdgeOther ? kOtherEdgeType : std::int16_t(type));
      out.filed([&](QvDbDwgFiler* filer) { writeHatchEdge(filer, *edge); });
    }
  }
  out.int32(std::int32_t(loop.sourceIds.length()));
  for (const QvDbObjectId& id : loop.sourceIds)
    out.handle(id);
  for (const QvSmartPtr<QvDbEntity>& source : openSources(loop))
    source->removePersistentReactor(hatchId);
}

}

QvSmartPtr<QvResBuf> QvDbHatchImpl::substituteXData()
{
  const QvDbObjectId hatchId = objectId();
  ChainWriter out;
  out.text(kAcadApplicationName, kXDataAppNameCode);
  if (solidFill) {
    out.text(kGroupStart, kXDataControlCode);
  }
  else {
    out.text(kPatternMarker);
    out.text(kGroupStart, kXDataControlCode);
    out.int16(kPatternHeaderKind);
    out.text(patternName);
    out.real(patternScale);
    out.real(patternAngle);
    if (associative) {
      out.text(kBoundsGroup);
      out.int16(std::int16_t(loops.size()));
      for (const Loop& loop : loops) {
        out.int16(2);
        out.int16(std::int16_t(loop.sourceIds.length()));
        for (const QvDbObjectId& id : loop.sourceIds)
          out.handle(id);
        for (const QvSmartPtr<QvDbEntity>& source : openSources(loop))
          addBoundsGroup(source.get(), hatchId);
      }
      out.text(kSeedGroup);
      const QvGePoint2d seed = seedPoints.isEmpty() ? QvGePoint2d() : seedPoints.first();
      out.point(QvGePoint3d(seed.x, seed.y, 0.0), kXDataDirectionCode);
    }
  }
  out.text(kDataMarker);
  out.text(hatchId.handleOf().toText());
  for (const QvGeVector3d& axis : {QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, QvGeVector3d::zAxisVector})
    out.point(QvGePoint3d::originPoint + axis, kXDataDirectionCode);
  out.real(elevation);
  out.point(QvGePoint3d::originPoint + normal, kXDataPointCode);
  out.text(patternName);
  out.int16(solidFill ? 1 : 0);
  out.int16(patternType == kHatchCustomDefined ? 2 : 1);
  out.int32(std::int32_t(loops.size()));
  for (const Loop& loop : loops)
    writeSubstituteLoop(out, loop, hatchId);
  out.int16(std::int16_t(hatchStyle));
  out.int16(std::int16_t(patternType));
  if (!solidFill) {
    out.real(patternAngle);
    out.real(patternScale);
    out.int16(patternDouble ? 1 : 0);
    const QvHatchPattern& lines = patternLines(QvGePoint2d());
    out.int16(std::int16_t(lines.length()));
    for (const QvHatchPatternLine& line : lines) {
      out.real(line.angle);
      out.real(line.basePoint.x);
      out.real(line.basePoint.y);
      out.real(line.offset.x);
      out.real(line.offset.y);
      out.int16(std::int16_t(line.dashes.length()));
      for (const double dash : line.dashes)
        out.real(dash);
    }
  }
  if (hasDerivedLoop())
    out.real(pixelSize);
  out.int32(std::int32_t(seedPoints.length()));
  for (const QvGePoint2d& seed : seedPoints) {
    out.real(seed.x);
    out.real(seed.y);
    out.real(0.0);
  }
  out.text(kGroupEnd, kXDataControlCode);
  return out.chain();
}

void QvDbHatchImpl::writeGradientRoundTrip(QvDbObject* object)
{
  if (gradientColors.length() < 2 || gradientValues.length() < 2)
    throw QvError(eInvalidIndex);
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(kMemoryPageSize);
  QvStaticRxObject<QvFlatFiler> filer;
  filer.setStream(stream.get());
  for (const std::int32_t value : {0, 2, 1, 0})
    filer.writeInt32Raw(value);
  filer.writeDouble(patternAngle);
  filer.writeDouble(gradientShift);
  filer.writeInt32Raw(singleColor ? 1 : 0);
  filer.writeDouble(gradientTint);
  filer.writeInt32Raw(std::int32_t(gradientColors.length()));
  for (std::uint32_t i = 0; i < 2; ++i) {
    filer.writeDouble(gradientValues[i]);
    for (const std::int32_t mark : kColorRecordMarks)
      filer.writeInt32Raw(mark);
    filer.writeInt32Raw(std::int32_t(gradientColors[i].colorWord()));
    filer.writeDouble(0.0);
    filer.writeInt32Raw(0);
  }
  const std::string_view name = gradientName.narrowText();
  ChainWriter out;
  out.text(kGradientGroup, kGroupKeyCode);
  if (kNumericBlockSize + 5 + gradientName.length() > kWholeChunkLimit) {
    stream->moveTo(0, kSeekFromStart);
    filer.writeInt32Raw(kSplitChunkMark);
    filer.writeInt32Raw(kSplitChunkKind);
    out.add(newBinaryChunkOfStream(stream.get(), kNumericBlockSize));
    out.text(kSplitGradientGroup, kGroupKeyCode);
    stream->moveTo(0, kSeekFromStart);
    filer.writeInt32Raw(0);
    filer.writeInt32Raw(kNameChunkKind);
  }
  else {
    stream->moveTo(std::int32_t(kNumericBlockSize), kSeekFromStart);
  }
  filer.writeInt32Raw(std::int32_t(name.size() + 1));
  filer.writeBytes(name.data(), std::uint32_t(name.size() + 1));
  const std::uint32_t length = stream->position();
  stream->moveTo(0, kSeekFromStart);
  filer.writeInt32Raw(std::int32_t(length));
  out.add(newBinaryChunkOfStream(stream.get(), length));
  object->extensionXrecord(kRoundTripXrecordKey, kRoundTripMergeStyle)->setDataChain(out.chain().get(), database());
}

void QvDbHatchImpl::writeRoundTripData(QvDbObject* object, int mode, int version)
{
  if (version < kDwgR2004 && gradient && roundTripKept(database()))
    writeGradientRoundTrip(object);
  if (version <= kDwgR2000) {
    if (gradient) {
      if (gradientColors.isEmpty())
        throw QvError(eInvalidIndex);
      EntityColor first(color);
      first.setFrom(EntityColor(gradientColors.first().colorWord()));
      color = first.word();
    }
    if (EntityColor(color).colorMethod() == kColorByColor && mode == 0 && version > kDwgR12 &&
        roundTripKept(database())) {
      EntityColor indexed(color);
      indexed.assignIndex(indexed.toIndexed());
      color = indexed.word();
    }
  }
  if (version > kDwgAC1013) {
    QvDbEntityImpl::writeRoundTripData(object, mode, version);
    return;
  }
  // Versions up to R13 hold no hatch: a block reference takes its place and identity.
  auto* hatch = static_cast<QvDbHatch*>(object);
  QvSmartPtr<QvResBuf> chain;
  if (roundTripKept(database()))
    chain = substituteXData();
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
  block->setName(solidFill ? u"*U" : u"*X");
  QvSmartPtr<QvDbBlockTable>(database()->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  // The block is the picture older readers show; without it the data still holds the
  // hatch, so an explode that cannot be made leaves the block empty.
  try {
    hatch->explodeGeometryToBlock(block.get());
  } catch (const QvError&) {
  }
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::instantiate();
  reference->setPropertiesFrom(hatch);
  reference->setBlockTableRecord(block->objectImpl()->objectId());
  const QvDbObjectId id = objectId();
  hatch->handOverIdentityTo(reference.get(), true, true);
  if (chain) {
    try {
      reference->setXData(chain.get());
    } catch (const QvError_XdataSizeExceeded&) {
      if (const QvDbHostAppServices* host = reference->objectImpl()->database()->hostServices())
        host->warnForCode(kHostWarningHatchDataTooLarge, id);
    }
  }
  reference->objectImpl()->writeRoundTripData(reference.get(), mode, version);
}
