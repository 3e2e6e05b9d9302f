#pragma once
#include "database/core/QvDbEntity.h"
#include "database/variables/QvDimStyleOverrides.h"
#include "runtime/QvString.h"

class QvDbAuditInfo;
class QvDbDimStyleTableRecord;

// The part of an entity record that names a dimension style and lets the entity
// override single dimension variables for itself (the overrides live in its extended
// data, QvDimStyleOverrides.h). Leaders, dimensions and tolerance frames share it.

// The name of the style record, opened even when erased; empty for a null id or an
// object that is no symbol table record.
QvString dimStyleNameOf(const QvDbObjectId& styleId);
// The record (open for write) receives the entity's effective variables: those of its
// style (of "Standard" for a null id), then its overrides. The entity needs read access.
void fillEffectiveDimVars(const QvDbObject* entity, const QvDbObjectId& styleId, QvDbDimStyleTableRecord* record);
// The entity's overrides become exactly the variables in which the record differs from
// its style. The entity needs write access.
void applyDimStyleRecordAsOverrides(QvDbObject* entity, const QvDbObjectId& styleId,
                                    const QvDbDimStyleTableRecord* record);
// A style id that opens to no dimension style is reported ("Dimension Style" with the
// id's text, "Invalid", the name of "Standard") and, when the audit repairs and the
// drawing has "Standard", set to it; then the overrides are audited.
void auditDimStyleReference(QvDbEntityImpl* record, QvDbObjectId& styleId, QvDbAuditInfo* info);

template <class Base>
class DimStyleRef : public Base
{
public:
  QvString dimStyleName() const { return dimStyleNameOf(dimStyleId); }
  void audit(QvDbAuditInfo* info) override
  {
    Base::audit(info);
    auditDimStyleReference(this, dimStyleId, info);
  }

  // Null stands for the drawing's "Standard" style.
  QvDbObjectId dimStyleId;
};
