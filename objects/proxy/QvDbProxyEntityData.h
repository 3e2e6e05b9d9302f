#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeMatrix4x4.h"

class QvDbProxyEntityDataImpl : public QvDbObjectImpl
{
public:
  QvGeMatrix4x4 matrix;
};

// The transforms applied to a proxy entity, kept in its extension dictionary under
// "ACAD_PROXY_DATA" ("ACDB_PROXY_ENTITY_DATA"): their product, the latest on the left.
class QvDbProxyEntityData : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbProxyEntityData);
  QV_DECLARE_DB_FACTORY(QvDbProxyEntityData);

  QvGeMatrix4x4 matrix() const;
  void setMatrix(const QvGeMatrix4x4& matrix);

  // The 16 elements row by row: bit doubles in DWG, groups 41 to 56 in DXF (50 to 56
  // as angles).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbProxyEntityData(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbProxyEntityDataImpl* dataImpl() const { return static_cast<QvDbProxyEntityDataImpl*>(objectImpl()); }
};

// Multiplies the matrix into the "ACAD_PROXY_DATA" entry of the object's extension
// dictionary (made with the dictionary when missing), on the left of the transforms kept
// before it.
void keepProxyTransform(QvDbObject* object, const QvGeMatrix4x4& matrix);

// Transforms the object (none that is a proxy) by the transform its "ACAD_PROXY_DATA"
// entry keeps, erases the entry and releases the extension dictionary when it is left
// empty.
void applyKeptProxyTransform(QvDbObject* object);
