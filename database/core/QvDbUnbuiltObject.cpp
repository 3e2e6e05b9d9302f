#include "database/core/QvDbUnbuiltObject.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/tables/QvDbSymbolTable.h"

QV_DEFINE_MEMBERS_WITH(QvDbUnbuiltObject, QvDbObject, u"QvDbUnbuiltObject", &QvDbUnbuiltObject::createInstance,
                       QvClassFilingData{})
QV_DEFINE_MEMBERS_WITH(QvDbUnbuiltEntity, QvDbEntity, u"QvDbUnbuiltEntity", &QvDbUnbuiltEntity::createInstance,
                       QvClassFilingData{})

namespace {

// The concrete stand-in: its record in the same allocation, and the class it stands
// for as its class.
template <class Base, class Impl>
class StandIn final : public Base
{
public:
  StandIn()
      : Base(nullptr)
  {
    this->attachImplementation(&m_record);
  }
  ~StandIn() override { this->detachImplementation(); }

  QvRxClass* classOf() const override
  {
    return m_record.unbuilt.standsFor ? m_record.unbuilt.standsFor : Base::classOf();
  }

  Impl m_record;
};

template <class Base, class Impl>
QvSmartPtr<Base> makeStandIn(QvRxClass* standsFor)
{
  qvdetail::requireDescriptor(Base::classDescriptor());
  auto* object = new StandIn<Base, Impl>();
  object->m_record.unbuilt.standsFor = standsFor;
  return QvSmartPtr<Base>::attachRaw(object);
}

// The own fields: from a file's record the bits and references left after the common
// part; from every other filer the form the writer below gives them.
void readOwnFields(QvDbDwgFiler* filer, QvDbUnbuiltData& data)
{
  data.ownReferences.clear();
  if (auto* split = dynamic_cast<QvDwgFileSplitStream*>(filer)) {
    data.ownBits = split->readRemainingData();
    data.ownReferences = split->readRemainingReferences();
    return;
  }
  const std::int32_t bitCount = filer->readInt32();
  if (bitCount < 0)
    throw QvError(eInvalidInput);
  QvBinaryData bytes;
  filer->readBinary(bytes, std::int32_t((std::int64_t(bitCount) + 7) / 8));
  data.ownBits.bytes.assign(bytes.begin(), bytes.end());
  data.ownBits.bitCount = std::uint64_t(bitCount);
  const std::int32_t count = filer->readInt32();
  if (count < 0)
    throw QvError(eInvalidInput);
  // Appended as read: a damaged count fails at the end of the data.
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint8_t code = filer->readUInt8();
    data.ownReferences.push_back(QvDwgReadReference{code, filer->readHardPointerId()});
  }
}

void writeOwnFields(QvDbDwgFiler* filer, const QvDbUnbuiltData& data)
{
  filer->writeInt32(std::int32_t(data.ownBits.bitCount));
  if (!data.ownBits.bytes.empty())
    filer->writeBytes(data.ownBits.bytes.data(), std::uint32_t(data.ownBits.bytes.size()));
  filer->writeInt32(std::int32_t(data.ownReferences.size()));
  for (const QvDwgReadReference& reference : data.ownReferences) {
    filer->writeUInt8(reference.code);
    filer->writeHardPointerId(reference.id);
  }
}

// The groups left of the record, kept as read.
void keepDxfGroups(QvDbDxfFiler* filer, QvDbUnbuiltData& data)
{
  data.dxfGroups.clear();
  while (!filer->atObjectEnd() && !filer->atExtendedData())
    data.dxfGroups.push_back(filer->readItem());
}

constexpr int kEntitiesFollowCode = 66;

// Whether records of a sequence follow: always after a polyline, after an insert when
// its group 66 says so.
bool sequenceFollows(const QvDbUnbuiltData& data)
{
  const QvString dxfName = data.standsFor ? data.standsFor->dxfClassName() : QvString();
  if (dxfName == u"POLYLINE")
    return true;
  if (dxfName != u"INSERT")
    return false;
  for (const QvSmartPtr<QvResBuf>& group : data.dxfGroups)
    if (group->restype() == kEntitiesFollowCode)
      return group->getInt16() != 0;
  return false;
}

// The records up to and including SEQEND, each loaded by the controller and owned by
// the stand-in.
void readSequenceOf(QvDbDxfFiler* filer, QvDbEntity* owner, QvDbUnbuiltData& data)
{
  data.sequence.clear();
  if (!sequenceFollows(data) || filer->filerKind() != kFileFiler)
    return;
  const QvDbObjectId ownerId = owner->objectImpl()->objectId();
  readDxfSequence(filer, [&](const QvSmartPtr<QvDbObject>& object, bool) {
    if (!object)
      return;
    object->assignOwner(ownerId);
    data.sequence.push_back(object->objectImpl()->objectId());
  });
}

using UnbuiltObject = StandIn<QvDbUnbuiltObject, QvDbUnbuiltObjectImpl>;
using UnbuiltEntity = StandIn<QvDbUnbuiltEntity, QvDbUnbuiltEntityImpl>;

}

QvSmartPtr<QvDbUnbuiltObject> QvDbUnbuiltObject::makeFor(QvRxClass* standsFor)
{
  return makeStandIn<QvDbUnbuiltObject, QvDbUnbuiltObjectImpl>(standsFor);
}

void QvDbUnbuiltObject::createInstance(QvRxObjectPtr* result)
{
  *result = makeFor(nullptr);
}

const QvDbUnbuiltData& QvDbUnbuiltObject::unbuiltData() const
{
  requireReadAccess();
  return static_cast<QvDbUnbuiltObjectImpl*>(objectImpl())->unbuilt;
}

int QvDbUnbuiltObject::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  readOwnFields(filer, static_cast<QvDbUnbuiltObjectImpl*>(objectImpl())->unbuilt);
  return eOk;
}

void QvDbUnbuiltObject::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  writeOwnFields(filer, static_cast<QvDbUnbuiltObjectImpl*>(objectImpl())->unbuilt);
}

int QvDbUnbuiltObject::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  keepDxfGroups(filer, static_cast<QvDbUnbuiltObjectImpl*>(objectImpl())->unbuilt);
  return eOk;
}

int QvDbUnbuiltObject::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  keepDxfGroups(filer, static_cast<QvDbUnbuiltObjectImpl*>(objectImpl())->unbuilt);
  return eOk;
}

QvSmartPtr<QvDbUnbuiltEntity> QvDbUnbuiltEntity::makeFor(QvRxClass* standsFor)
{
  return makeStandIn<QvDbUnbuiltEntity, QvDbUnbuiltEntityImpl>(standsFor);
}

void QvDbUnbuiltEntity::createInstance(QvRxObjectPtr* result)
{
  *result = makeFor(nullptr);
}

const QvDbUnbuiltData& QvDbUnbuiltEntity::unbuiltData() const
{
  requireReadAccess();
  return static_cast<QvDbUnbuiltEntityImpl*>(objectImpl())->unbuilt;
}

int QvDbUnbuiltEntity::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbEntity::readDwgData(filer))
    return result;
  readOwnFields(filer, static_cast<QvDbUnbuiltEntityImpl*>(objectImpl())->unbuilt);
  return eOk;
}

void QvDbUnbuiltEntity::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbEntity::writeDwgData(filer);
  writeOwnFields(filer, static_cast<QvDbUnbuiltEntityImpl*>(objectImpl())->unbuilt);
}

int QvDbUnbuiltEntity::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  QvDbUnbuiltData& data = static_cast<QvDbUnbuiltEntityImpl*>(objectImpl())->unbuilt;
  keepDxfGroups(filer, data);
  return eOk;
}

int QvDbUnbuiltEntity::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  const QvDbObjectId modelSpace = modelSpaceRecordId(objectImpl()->database());
  if (!modelSpace.isNullId())
    assignOwner(modelSpace);
  QvDbUnbuiltData& data = static_cast<QvDbUnbuiltEntityImpl*>(objectImpl())->unbuilt;
  data.dxfGroups.clear();
  // The entity part takes its groups; the others are kept.
  while (!filer->atObjectEnd() && !filer->atExtendedData()) {
    if (readDxfR12Group(filer->nextCode(), filer))
      continue;
    filer->pushBackItem();
    data.dxfGroups.push_back(filer->readItem());
  }
  return eOk;
}

int QvDbUnbuiltEntity::readDxf(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxf(filer))
    return result;
  readSequenceOf(filer, this, static_cast<QvDbUnbuiltEntityImpl*>(objectImpl())->unbuilt);
  return eOk;
}

QvSmartPtr<QvDbObject> makeUnbuiltObject(QvRxClass* standsFor)
{
  const QvRxClass* entityClass = QvDbEntity::classDescriptor();
  if (standsFor && entityClass && standsFor->inheritsFrom(entityClass))
    return QvSmartPtr<QvDbObject>(QvDbUnbuiltEntity::makeFor(standsFor));
  return QvSmartPtr<QvDbObject>(QvDbUnbuiltObject::makeFor(standsFor));
}

const QvDbUnbuiltData* unbuiltDataOf(const QvDbObject* object)
{
  if (const auto* entity = dynamic_cast<const UnbuiltEntity*>(object))
    return &entity->m_record.unbuilt;
  if (const auto* plain = dynamic_cast<const UnbuiltObject*>(object))
    return &plain->m_record.unbuilt;
  return nullptr;
}
