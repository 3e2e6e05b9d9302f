#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "database/ids/QvDbHandle.h"
#include "runtime/QvArray.h"

#include <cstdint>

// One listed light: its handle and its name.
struct LightListEntry
{
  QvDbHandleValue handle;
  QvString name;
};

class QvDbLightListImpl : public QvDbObjectImpl
{
public:
  // A release that cannot hold the list, or an older one without round-trip data, loses
  // its dictionary entry.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;

  QvArray<LightListEntry> lights;
  std::int32_t headerValue = 0;
};

// The list of a drawing's lights by handle and name, kept as read.
class QvDbLightList : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbLightList);
  QV_DECLARE_DB_FACTORY(QvDbLightList);

  std::int32_t headerValue() const;
  void setHeaderValue(std::int32_t value);
  QvArray<LightListEntry> lights() const;
  void setLights(const QvArray<LightListEntry>& lights);

  // The header value, the count, then each entry's handle and name. A count that the
  // data left cannot hold throws eDwgNeedsRecovery.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Groups 90 (header value), 90 (count), then 5 and 1 per entry: an entry before the
  // count or beyond it ends the read with eBadDxfSequence, the entries before it kept.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

protected:
  explicit QvDbLightList(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }

private:
  QvDbLightListImpl* impl() const { return static_cast<QvDbLightListImpl*>(objectImpl()); }
};
