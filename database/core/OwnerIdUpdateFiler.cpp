#include "database/core/OwnerIdUpdateFiler.h"

#include "database/core/QvDbObject.h"

void OwnerIdUpdateFiler::addReference(const QvDbObjectId& id, int referenceType)
{
  if (referenceType & kSoftOwnershipRef)
    takeOwnership(id);
}

void OwnerIdUpdateFiler::takeOwnership(const QvDbObjectId& id) const
{
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForWrite, true);
  if (!object)
    return;
  // Raised, the counter keeps the change out of the undo record.
  object->adjustOpenNesting(true);
  try {
    object->assignOwner(m_ownerId);
  }
  catch (...) {
    object->adjustOpenNesting(false);
    throw;
  }
  object->adjustOpenNesting(false);
}
