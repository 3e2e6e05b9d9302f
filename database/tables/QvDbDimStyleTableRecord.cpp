#include "database/tables/QvDbDimStyleTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimensionFields.h"

#include <algorithm>
#include <array>
#include <iterator>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDimStyleTableRecord, QvDbSymbolTableRecord, 69)
QV_DEFINE_DB_FACTORY(QvDbDimStyleTableRecord, QvDbDimStyleTableRecordImpl)

const QvDimensionInfo& QvDbDimStyleTableRecord::dimensionVariables() const
{
  requireReadAccess();
  return *styleImpl();
}

void QvDbDimStyleTableRecord::setDimensionVariables(const QvDimensionInfo& values)
{
  requireWriteAccess();
  styleImpl()->assignFrom(values);
}

// ---- Filing ----

namespace {

using StyleImpl = QvDbDimStyleTableRecordImpl;

QvDbObjectId blockNamed(const StyleImpl& d, const QvString& name)
{
  const QvDbDatabase* database = d.database();
  return database ? symbolTableRecordId(database->databaseImpl()->blockTableId, name) : QvDbObjectId();
}

// R13 and R14 name the arrowhead blocks (DIMBLK, DIMBLK1, DIMBLK2) where later versions
// keep their ids.
constexpr QvDbObjectId QvDimensionInfo::*kArrowBlocks[] = {&QvDimensionInfo::DIMBLK, &QvDimensionInfo::DIMBLK1,
                                                          &QvDimensionInfo::DIMBLK2};

// The DWG form: the variables in the runs the header section files them in, then a bit
// of no known use, then the ids.
struct DimStyleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    const int version = io.version();
    if (version > kDwgR14) {
      io.string(d.DIMPOST);
      io.string(d.DIMAPOST);
    }
    else {
      fileDimensionSwitchesR14(io, d);
    }
    std::array<QvString, 3> arrowBlockNames;
    if constexpr (!Io::kReading) {
      for (std::size_t i = 0; i < arrowBlockNames.size(); ++i)
        arrowBlockNames[i] = recordNameFromId(d.*kArrowBlocks[i]);
    }
    fileDimensionValues(io, d, arrowBlockNames);
    if constexpr (Io::kReading && Io::kDwg) {
      if (version <= kDwgR14) {
        for (std::size_t i = 0; i < arrowBlockNames.size(); ++i)
          d.*kArrowBlocks[i] = blockNamed(d, arrowBlockNames[i]);
      }
    }
    if (version > kDwgR14) {
      fileDimensionIntegers(io, d);
      io.int16As(d.DIMLWD);
      io.int16As(d.DIMLWE);
    }
    bool unknown = false;
    io.boolean(unknown);
    fileDimensionIds(io, d);
  }
};

// ---- DXF ----

// One group of a dimension style: how it travels and whether the variable holds its
// imperial default, which files from AC1500 on leave out.
struct DimensionGroup
{
  int code;
  bool (*isDefault)(const StyleImpl& d);
  void (*write)(const StyleImpl& d, QvDbDxfFiler* filer);
  void (*read)(StyleImpl& d, QvDbDxfFiler* filer);
};

// Colours travel as their index.
template <class T>
void writeVariable(QvDbDxfFiler* filer, int code, const T& value)
{
  if constexpr (std::is_same_v<T, QvCmColor>)
    filer->writeInt16(code, value.colorIndex());
  else
    qvdetail::writeDxfValue(filer, QvDxfGroup(code), value);
}

template <class T>
void readVariable(QvDbDxfFiler* filer, int code, T& value)
{
  if constexpr (std::is_same_v<T, QvCmColor>) {
    value = QvCmColor();
    value.setColorIndex(filer->readInt16());
  }
  else {
    qvdetail::readDxfValue(filer, QvDxfGroup(code), value);
  }
}

// The catalogue's defaults of the imperial system.
constexpr bool metric = false;

// Every variable under its catalogue code, but DIMTFILLCLR: group 70 holds the record's
// flags.
#define QV_DIMENSION_GROUP(Name, Text, Type, Form, Range, DxfCode, Default)                    \
  DimensionGroup{DxfCode == 70 ? -1 : DxfCode, [](const StyleImpl& d) { return d.Name == Type(Default); }, \
                 [](const StyleImpl& d, QvDbDxfFiler* filer) { writeVariable(filer, DxfCode, d.Name); },   \
                 [](StyleImpl& d, QvDbDxfFiler* filer) { readVariable(filer, DxfCode, d.Name); }},
constexpr DimensionGroup kCatalogueGroups[] = {QV_DIMENSION_VARIABLES(QV_DIMENSION_GROUP)};
#undef QV_DIMENSION_GROUP

// The groups of R12 and R14 files that later ones replace: the arrowhead blocks by name,
// DIMUNIT and DIMFIT.
template <int Index>
constexpr DimensionGroup arrowBlockGroup()
{
  return {5 + Index, [](const StyleImpl&) { return false; },
          [](const StyleImpl& d, QvDbDxfFiler* filer) { filer->writeName(5 + Index, recordNameFromId(d.*kArrowBlocks[Index])); },
          [](StyleImpl& d, QvDbDxfFiler* filer) { d.*kArrowBlocks[Index] = blockNamed(d, filer->readString()); }};
}

constexpr DimensionGroup kLegacyGroups[] = {
    arrowBlockGroup<0>(),
    arrowBlockGroup<1>(),
    arrowBlockGroup<2>(),
    {270, [](const StyleImpl&) { return false; },
     [](const StyleImpl& d, QvDbDxfFiler* filer) { filer->writeInt16(270, d.legacyDimunit()); },
     [](StyleImpl& d, QvDbDxfFiler* filer) { d.setDimunit(filer->readInt16()); }},
    {287, [](const StyleImpl&) { return false; },
     [](const StyleImpl& d, QvDbDxfFiler* filer) { filer->writeInt16(287, d.legacyDimfit()); },
     [](StyleImpl& d, QvDbDxfFiler* filer) { d.setDimfit(filer->readInt16()); }},
};

const DimensionGroup* groupOf(int code)
{
  const auto matches = [code](const DimensionGroup& group) { return group.code == code; };
  const DimensionGroup* found = std::find_if(std::begin(kCatalogueGroups), std::end(kCatalogueGroups), matches);
  if (found != std::end(kCatalogueGroups))
    return found;
  found = std::find_if(std::begin(kLegacyGroups), std::end(kLegacyGroups), matches);
  return found != std::end(kLegacyGroups) ? found : nullptr;
}

// R12 and R14 files give every variable they know, in this order.
constexpr int kR12Codes[] = {3,   4,   5,   6,   7,   40,  41,  42,  43,  44,  45,  46,  47,  48,  140, 141, 142,
                             143, 144, 145, 146, 147, 71,  72,  73,  74,  75,  76,  77,  78,  170, 171, 172, 173,
                             174, 175, 176, 177, 178};
constexpr int kR14Codes[] = {270, 271, 272, 273, 274, 340, 275, 280, 281, 282, 283, 284, 285, 286, 287, 288};

void writeAllOf(const StyleImpl& d, QvDbDxfFiler* filer, const int* codes, std::size_t count)
{
  for (std::size_t i = 0; i < count; ++i)
    groupOf(codes[i])->write(d, filer);
}

// Later files give the variables that differ from their defaults, by group code.
void writeChanged(const StyleImpl& d, QvDbDxfFiler* filer)
{
  std::array<const DimensionGroup*, std::size(kCatalogueGroups)> groups;
  std::transform(std::begin(kCatalogueGroups), std::end(kCatalogueGroups), groups.begin(),
                 [](const DimensionGroup& group) { return &group; });
  std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->code < b->code; });
  const bool defaults = filer->includesDefaultValues();
  for (const DimensionGroup* group : groups) {
    if (group->code >= 0 && (defaults || !group->isDefault(d)))
      group->write(d, filer);
  }
}

}

QV_DWG_FIELDS_FILING(QvDbDimStyleTableRecord, QvDbSymbolTableRecord, styleImpl, DimStyleFields)

bool QvDbDimStyleTableRecord::readOwnDxfGroup(int code, QvDbDxfFiler* filer, QvDxfForm)
{
  const DimensionGroup* group = groupOf(code);
  if (!group)
    return false;
  group->read(*styleImpl(), filer);
  return true;
}

void QvDbDimStyleTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfData(filer);
  const StyleImpl& d = *styleImpl();
  if (filer->dwgVersion() > kDwgR14) {
    writeChanged(d, filer);
    return;
  }
  writeAllOf(d, filer, kR12Codes, std::size(kR12Codes));
  writeAllOf(d, filer, kR14Codes, std::size(kR14Codes));
}

void QvDbDimStyleTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfR12Data(filer);
  writeAllOf(*styleImpl(), filer, kR12Codes, std::size(kR12Codes));
}
