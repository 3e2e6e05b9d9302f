#pragma once
#include "database/core/QvIdFiler.h"

// Makes an object's owned objects name an owner: every ownership reference that the
// object writes through it (soft or hard owner ids, and owner references handed to
// addReference) has its object take the filer's owner, without undo. Objects that cannot
// be opened are passed over.
class OwnerIdUpdateFiler : public QvIdFiler
{
public:
  OwnerIdUpdateFiler(const QvDbObjectId& ownerId, QvDbDatabase* database)
      : m_ownerId(ownerId), m_database(database)
  {
  }

  QvDbDatabase* database() const override { return m_database; }

  void writeSoftOwnerId(const QvDbObjectId& id) override { takeOwnership(id); }
  void writeHardOwnerId(const QvDbObjectId& id) override { takeOwnership(id); }
  void writeSoftPointerId(const QvDbObjectId& id) override {}
  void writeHardPointerId(const QvDbObjectId& id) override {}
  void addReference(const QvDbObjectId& id, int referenceType) override;

private:
  void takeOwnership(const QvDbObjectId& id) const;

  QvDbObjectId m_ownerId;
  QvDbDatabase* m_database;
};
