#include "entities/QvRoundTripAfterLoad.h"

#include "database/core/QvDbFiler.h"
#include "database/core/QvStubBTree.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimension.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/hatch/QvHatchRoundTrip.h"

#include <vector>

void readRoundTripDataAfterLoad(QvDbDatabase* database, int version, bool readers)
{
  const bool substitutes = version <= kDwgR14;
  readers = readers && version <= kDwgR2004;
  if (!readers && !substitutes)
    return;
  // Objects still in the file are left there: the DWG loader reads each object's data
  // as it reads the object.
  std::vector<QvDbObjectId> ids;
  database->databaseImpl()->handleTree().forEachStub([&](QvIdStub* stub) {
    if (!(stub->flags & (kStubErased | kStubLost | kStubRedirected | kStubInFile)))
      ids.emplace_back(stub);
  });
  for (const QvDbObjectId& id : ids) {
    const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
    if (!object)
      continue;
    // Boundary entities of hatches name them in their own data.
    if (readers && (QvDbHatch::cast(object.get()) || QvDbDimension::cast(object.get()) ||
                    (QvDbEntity::cast(object.get()) && object->objectImpl()->hasXDataText(u"ACAD", u"ASC_BOUNDS")))) {
      const QvSmartPtr<QvDbObject> writable = id.openObjectOrThrow(kForWrite);
      writable->objectImpl()->readRoundTripData(writable.get(), 0, version);
    }
    if (substitutes && QvDbBlockReference::cast(object.get()) &&
        object->objectImpl()->hasXDataText(u"ACAD", u"R14_HATCH_DATA")) {
      const QvSmartPtr<QvDbBlockReference> reference(id.openObjectOrThrow(kForWrite).get());
      restoreHatchFromSubstitute(reference.get());
    }
  }
}
