#pragma once
#include "graphics/gs/QvRxDispatchImpl.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbDatabase;

// The importer's properties: a dictionary whose entries are the fields below, read and
// written by name through one descriptor each.
class DwfProperties : public QvRxDispatchImpl<QvRxDictionary>
{
public:
  DwfProperties();
  ~DwfProperties() override;

  QvSmartPtr<QvRxDictionary> propertyDescriptions() const override { return descriptionsOf(*this); }
  // "DwfPath", "Password", "PaperWidth", "PaperHeight", "Database", "Background",
  // "PreserveColorIndices", "LayoutNumber", "ImportW3d".
  void describeProperties(QvRxDictionary& descriptions) const override;

  QvString password;
  QvString dwfPath;
  double paperWidth = 297.0;
  double paperHeight = 210.0;
  QvSmartPtr<QvDbDatabase> database;
  std::int32_t background = -1;
  bool preserveColorIndices = true;
  std::int32_t layoutNumber = -1;
  bool importW3d = false;
};

QvSmartPtr<DwfProperties> createDwfProperties();
