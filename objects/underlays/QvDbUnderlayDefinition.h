#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "geometry/QvGeArrays.h"
#include "geometry/QvGePoint3d.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvGeMatrix4x4;
class QvGiViewportDraw;
class QvGiWorldDraw;

// What a reference hands its underlay item when the item draws.
struct UnderlayDrawParams
{
  std::uint8_t value281 = 75;
  std::uint8_t value282 = 25;
  std::uint8_t flagBit2 = 0;
  std::uint8_t flagBit3 = 0;
};

// One drawable item (a sheet or model) of an opened underlay file. Loaders derive from it.
class QvDbUnderlayItem : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbUnderlayItem);

  // True when no viewport-dependent drawing is needed.
  virtual bool worldDraw(QvGiWorldDraw* worldDraw, const UnderlayDrawParams& params) const = 0;
  virtual void viewportDraw(QvGiViewportDraw* viewportDraw, const UnderlayDrawParams& params) const = 0;
  virtual int snapPoints(const QvGeMatrix4x4& transform, int snapMode, std::int32_t selectionMarker,
                         const QvGePoint3d& pickPoint, const QvGePoint3d& lastPoint, const QvGeMatrix4x4& worldToEye,
                         QvGePoint3dArray& points, const QvGeMatrix4x4& insertion, QvGePoint3dArray& scratch) const = 0;
};

// An opened underlay file.
class QvDbUnderlayFile : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbUnderlayFile);

  // The file's item of that name, or null.
  virtual QvSmartPtr<QvDbUnderlayItem> item(const QvString& name) const = 0;
};

// A loader attaches this to the DWF or DGN definition class.
class QvDbUnderlayHostPE : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbUnderlayHostPE);

  // 0 with the opened file set, or the loader's failure code.
  virtual int load(QvString path, QvString password, QvSmartPtr<QvDbUnderlayFile>& file) const = 0;
};

class QvDbUnderlayDefinitionImpl : public QvDbObjectImpl
{
public:
  QvString sourceFileName;
  QvString itemName;
  QvString resolvedPath;
  QvSmartPtr<QvDbUnderlayItem> loadedItem;
};

// Names an outside DWF or DGN file and the item in it that references draw.
class QvDbUnderlayDefinition : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbUnderlayDefinition);

  QvString sourceFileName() const;
  void setSourceFileName(const QvString& name);
  QvString itemName() const;
  void setItemName(const QvString& name);

  // The path the host's underlay search found, searched once it finds one; outside a
  // database with none found yet eNoDatabase is thrown.
  QvString resolvedFilePath() const;
  // Through the class's loader: 131 without one, the loader's code when it fails, and
  // eKeyNotFound when the file lacks the item (which then leaves the definition unloaded).
  int load(const QvString& password) const;
  bool isLoaded() const;
  QvSmartPtr<QvDbUnderlayItem> loadedItemRef() const;

  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Groups 1 and 2 in either order after the common marker; without it nothing more is read.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbUnderlayDefinition(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbUnderlayDefinitionImpl* impl() const { return static_cast<QvDbUnderlayDefinitionImpl*>(objectImpl()); }
};

class QvDbDwfDefinitionImpl : public QvDbUnderlayDefinitionImpl
{
};

class QvDbDwfDefinition : public QvDbUnderlayDefinition
{
  QV_DECLARE_MEMBERS(QvDbDwfDefinition);
  QV_DECLARE_DB_FACTORY(QvDbDwfDefinition);

protected:
  using QvDbUnderlayDefinition::QvDbUnderlayDefinition;
};

class QvDbDgnDefinitionImpl : public QvDbUnderlayDefinitionImpl
{
};

class QvDbDgnDefinition : public QvDbUnderlayDefinition
{
  QV_DECLARE_MEMBERS(QvDbDgnDefinition);
  QV_DECLARE_DB_FACTORY(QvDbDgnDefinition);

protected:
  using QvDbUnderlayDefinition::QvDbUnderlayDefinition;
};
