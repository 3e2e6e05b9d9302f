#include "database/tables/QvDbDimStyleTableRecord.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/variables/QvDimensionFields.h"
#include "entities/QvDimArrowheads.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDimStyleTableRecord, QvDbSymbolTableRecord, 69)
QV_DEFINE_DB_FACTORY(QvDbDimStyleTableRecord, QvDbDimStyleTableRecordImpl)

const QvDimensionInfo& QvDbDimStyleTableRecord::dimensionVariables() const
{
  requireReadAccess();
  return *styleImpl();
}

#define QV_DEFINE_READ_ACCESSOR(Name, FIELD)                                                \
  decltype(QvDimensionInfo::FIELD) QvDbDimStyleTableRecord::get##Name() const               \
  {                                                                                         \
    return dimensionVariables().FIELD;                                                      \
  }
QV_DIMSTYLE_READ_ACCESSORS(QV_DEFINE_READ_ACCESSOR)
#undef QV_DEFINE_READ_ACCESSOR

void QvDbDimStyleTableRecord::setDimensionVariables(const QvDimensionInfo& values)
{
  requireWriteAccess();
  styleImpl()->assignFrom(values);
}

void QvDbDimStyleTableRecord::setDimblk(const QvDbObjectId& id)
{
  requireWriteAccess();
  styleImpl()->DIMBLK = id;
  styleImpl()->idsChanged = true;
}

void QvDbDimStyleTableRecord::setDimldrblk(const QvDbObjectId& id)
{
  requireWriteAccess();
  styleImpl()->DIMLDRBLK = id;
  styleImpl()->idsChanged = true;
}

void QvDbDimStyleTableRecord::setDimtxsty(const QvDbObjectId& id)
{
  requireWriteAccess();
  styleImpl()->DIMTXSTY = id;
  styleImpl()->idsChanged = true;
}

void QvDbDimStyleTableRecordImpl::setModifiedFlag(bool modified)
{
  QvDbSymbolTableRecordImpl::setModifiedFlag(modified);
  if (!modified)
    idsChanged = false;
}

void QvDbDimStyleTableRecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbSymbolTableRecordImpl::audit(info);
  const QvSmartPtr<QvDbObject> record = objectId().openObjectOrThrow(kForRead);
  auditVariables(info, database(), record.get());
  if (DIMLFAC != 0.0)
    return;
  info->addErrorsFound(1);
  info->printError(record.get(), auditMessage(database(), kMessageText, u"Dimlfac"),
                   auditMessage(database(), kMessageNotPositive), auditMessage(database(), kMessageSetToReal, 1.0));
  if (info->repairsErrors()) {
    info->addErrorsFixed(1);
    DIMLFAC = 1.0;
  }
}

bool dimStyleIdsChanged(const QvDbObject* object)
{
  const QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::cast(object);
  return style && static_cast<QvDbDimStyleTableRecordImpl*>(style->objectImpl())->idsChanged;
}

// ---- Filing ----

namespace {

using StyleImpl = QvDbDimStyleTableRecordImpl;

// R12 to R14 name the arrowhead blocks (DIMBLK, DIMBLK1, DIMBLK2) where later versions
// keep their ids.
constexpr QvDbObjectId QvDimensionInfo::*kArrowBlocks[] = {&QvDimensionInfo::DIMBLK, &QvDimensionInfo::DIMBLK1,
                                                          &QvDimensionInfo::DIMBLK2};
using ArrowBlockNames = std::array<QvString, 3>;

// A name that is not empty becomes the arrowhead block of that name, built when it is
// a predefined one the drawing lacks; an empty name leaves the id as it was.
void setArrowBlockByName(QvDimensionInfo& d, std::size_t index, const QvString& name, QvDbDatabase* database)
{
  if (!name.isEmpty() && database)
    d.*kArrowBlocks[index] = getArrowheadBlockId(database, name);
}

void setArrowBlocksByName(QvDimensionInfo& d, const ArrowBlockNames& names, QvDbDatabase* database)
{
  for (std::size_t i = 0; i < names.size(); ++i)
    setArrowBlockByName(d, i, names[i], database);
}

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
    ArrowBlockNames arrowBlockNames;
    if constexpr (!Io::kReading) {
      for (std::size_t i = 0; i < arrowBlockNames.size(); ++i)
        arrowBlockNames[i] = recordNameFromId(d.*kArrowBlocks[i]);
    }
    fileDimensionValues(io, d, arrowBlockNames);
    if constexpr (Io::kReading && Io::kDwg) {
      if (version <= kDwgR14)
        setArrowBlocksByName(d, arrowBlockNames, d.database());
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

// A colour index outside 0 to 257 is reported and read as ByLayer; lineweights come as
// 16-bit values.
template <class T>
void readVariable(QvDbDxfFiler* filer, int code, T& value)
{
  if constexpr (std::is_same_v<T, QvCmColor>) {
    value = QvCmColor();
    value.setColorIndex(checkedColorIndex(filer->readInt16(), filer));
  }
  else if constexpr (std::is_same_v<T, std::int32_t>) {
    value = filer->readInt16();
  }
  else {
    qvdetail::readDxfValue(filer, QvDxfGroup(code), value);
  }
}

// The catalogue's defaults of the imperial system.
constexpr bool metric = false;

// Every variable under its catalogue code, but DIMTFILLCLR: group 70 holds the record's
// flags unless it follows DIMTFILL (69).
#define QV_DIMENSION_GROUP(Name, Text, Type, Form, Range, DxfCode, Default)                    \
  DimensionGroup{DxfCode == 70 ? -1 : DxfCode, [](const StyleImpl& d) { return d.Name == Type(Default); }, \
                 [](const StyleImpl& d, QvDbDxfFiler* filer) { writeVariable(filer, DxfCode, d.Name); },   \
                 [](StyleImpl& d, QvDbDxfFiler* filer) { readVariable(filer, DxfCode, d.Name); }},
constexpr DimensionGroup kCatalogueGroups[] = {QV_DIMENSION_VARIABLES(QV_DIMENSION_GROUP)};
#undef QV_DIMENSION_GROUP

// The groups of R12 to R14 files that later ones replace: the arrowhead blocks by name
// (their leading underscore left out), DIMUNIT and DIMFIT.
template <int Index>
constexpr DimensionGroup arrowBlockGroup()
{
  return {5 + Index, [](const StyleImpl&) { return false; },
          [](const StyleImpl& d, QvDbDxfFiler* filer) {
            filer->writeString(5 + Index, arrowheadBlockNameOf(d.*kArrowBlocks[Index]));
          },
          nullptr};
}

constexpr DimensionGroup kLegacyGroups[] = {
    arrowBlockGroup<0>(),
    arrowBlockGroup<1>(),
    arrowBlockGroup<2>(),
    {270, [](const StyleImpl&) { return false; },
     [](const StyleImpl& d, QvDbDxfFiler* filer) { filer->writeInt16(270, d.legacyDimunit()); },
     [](StyleImpl& d, QvDbDxfFiler* filer) { d.setDimunit(filer->readInt16()); }},
    {287, [](const StyleImpl& d) { return d.legacyDimfit() == 0; },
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

// The text style a record read from DXF takes once the file is read.
enum TextStyleMode : std::int32_t
{
  kKeepTextStyle = 0,
  kStandardTextStyle = 1,
  kCurrentTextStyle = 2,
};

// Settles a record read from DXF once the whole file is read: its text style by the
// mode, and the arrowhead blocks it named before the block table was there.
class DimStyleDxfLoadResolver : public QvDxfLoadResolver
{
public:
  DimStyleDxfLoadResolver(const QvDbObjectId& styleId, TextStyleMode mode, const ArrowBlockNames& names)
      : m_styleId(styleId), m_mode(mode), m_names(names)
  {
  }

  void resolve(QvDbDatabase* database) override
  {
    if (m_styleId.wasErased())
      return;
    const QvSmartPtr<QvDbObject> object = m_styleId.openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvDbDimStyleTableRecord> style = QvDbDimStyleTableRecord::cast(object.get());
    if (!style)
      throw QvError_NotThatKindOfClass(object->classOf(), QvDbDimStyleTableRecord::classDescriptor());
    auto* d = static_cast<StyleImpl*>(style->objectImpl());
    if (m_mode == kStandardTextStyle)
      d->DIMTXSTY = symbolTableRecordId(database->textStyleTableId(), kStandardName);
    else if (m_mode == kCurrentTextStyle)
      d->DIMTXSTY = database->currentTEXTSTYLE();
    setArrowBlocksByName(*d, m_names, database);
  }

private:
  QvDbObjectId m_styleId;
  TextStyleMode m_mode;
  ArrowBlockNames m_names;
};

// What a DXF read keeps for the resolver: the text-style mode and the arrowhead names
// that wait for the block table.
struct PendingDxfValues
{
  TextStyleMode mode;
  bool deferArrowBlocks;
  ArrowBlockNames names;
};

// The groups of an R12 record; every other group is passed over.
bool isR12Code(int code)
{
  return (code >= 2 && code <= 7) || (code >= 40 && code <= 48) || (code >= 70 && code <= 78) ||
         (code >= 140 && code <= 147) || (code >= 170 && code <= 178);
}

// One group of the record's own part.
void readGroup(StyleImpl& d, int code, QvDbDxfFiler* filer, PendingDxfValues& pending)
{
  switch (code) {
  case 2:
    d.name = filer->readString();
    return;
  case 70:
    d.setFlagsFromDxf(filer->readInt16());
    return;
  case 5:
  case 6:
  case 7:
    if (pending.deferArrowBlocks)
      pending.names[std::size_t(code - 5)] = filer->readString();
    else
      setArrowBlockByName(d, std::size_t(code - 5), filer->readString(), d.database());
    return;
  case 69:
    d.DIMTFILL = filer->readInt16();
    if (filer->atFieldsEnd())
      return;
    // A 70 right after DIMTFILL is its colour, not the flags.
    if (filer->nextCode() == 70) {
      filer->pushBackItem();
      d.DIMTFILLCLR.readDxfColor(filer, 70 - 62);
    }
    else {
      filer->pushBackItem();
    }
    return;
  case 340:
    d.DIMTXSTY = filer->readObjectId();
    pending.mode = kKeepTextStyle;
    return;
  default:
    if (const DimensionGroup* group = groupOf(code); group && group->read)
      group->read(d, filer);
    return;
  }
}

// Hands the resolver to the loader, which runs it when the file is read.
void queueResolver(const StyleImpl& d, QvDbDxfFiler* filer, const PendingDxfValues& pending)
{
  if (QvDbFilerController* controller = filer->controller())
    controller->addLoadResolver(std::make_unique<DimStyleDxfLoadResolver>(d.objectId(), pending.mode, pending.names));
}

// The groups of every form in the order it writes them.
constexpr int kR12Codes[] = {3,   4,   5,   6,   7,   40,  41,  42,  43,  44,  45,  46,  47,  48,  140, 141, 142,
                             143, 144, 145, 146, 147, 71,  72,  73,  74,  75,  76,  77,  78,  170, 171, 172, 173,
                             174, 175, 176, 177, 178};
// R13 and R14 add these after 179 (left out at 0, and the only one older targets get),
// 287 left out at 0.
constexpr int kR14Codes[] = {270, 271, 272, 273, 274, 340, 275, 280, 281, 282, 283, 284, 285, 286, 287, 288};
// From AC1500 on, each group left out at its imperial default, but 340, always written,
// and 70, DIMTFILLCLR, written whenever DIMTFILL is not 0; the 2007 groups in their
// places.
constexpr int kCurrentCodes[] = {3,   4,   40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  69,  70,  90,
                                 290, 71,  72,  73,  74,  75,  76,  77,  78,  79,  140, 141, 142, 143, 144, 145,
                                 146, 147, 148, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 271, 272, 273,
                                 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 288, 289, 340,
                                 341, 342, 343, 344, 371, 372, 345, 346, 347};
constexpr int kR2007Codes[] = {49, 50, 69, 70, 90, 290, 345, 346, 347};

void writeGroup(const StyleImpl& d, QvDbDxfFiler* filer, int code)
{
  const DimensionGroup* group = groupOf(code);
  if (code == 179 && d.DIMADEC == 0)
    return;
  if (code == 3 || code == 4)
    filer->writeName(code, code == 3 ? d.DIMPOST : d.DIMAPOST);
  else
    group->write(d, filer);
}

void writeChanged(const StyleImpl& d, QvDbDxfFiler* filer)
{
  const bool r2007 = filer->dwgVersion() > kDwgR2004;
  const bool defaults = filer->includesDefaultValues();
  for (const int code : kCurrentCodes) {
    if (!r2007 && std::find(std::begin(kR2007Codes), std::end(kR2007Codes), code) != std::end(kR2007Codes))
      continue;
    if (code == 70) {
      if (d.DIMTFILL != 0)
        filer->writeInt16(70, d.DIMTFILLCLR.colorIndex());
      continue;
    }
    const DimensionGroup* group = groupOf(code);
    if (code == 340 || defaults || !group->isDefault(d))
      group->write(d, filer);
  }
}

}

int QvDbDimStyleTableRecord::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbSymbolTableRecord::readDwgData(filer))
    return result;
  styleImpl()->idsChanged = true;
  readDwgFields<DimStyleFields>(filer, *styleImpl());
  return eOk;
}

void QvDbDimStyleTableRecord::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbSymbolTableRecord::writeDwgData(filer);
  writeDwgFields<DimStyleFields>(filer, std::as_const(*styleImpl()));
}

void QvDbDimStyleTableRecord::readOwnDxfFields(QvDbDxfFiler* filer)
{
  StyleImpl& d = *styleImpl();
  d.idsChanged = true;
  const QvDbDatabase* database = d.database();
  PendingDxfValues pending{kStandardTextStyle, !database || database->databaseImpl()->blockTableId.isNullId(), {}};
  while (!filer->atFieldsEnd())
    readGroup(d, filer->nextCode(), filer, pending);
  if (pending.mode != kKeepTextStyle ||
      std::any_of(pending.names.begin(), pending.names.end(), [](const QvString& name) { return !name.isEmpty(); }))
    queueResolver(d, filer, pending);
}

int QvDbDimStyleTableRecord::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  StyleImpl& d = *styleImpl();
  PendingDxfValues pending{kCurrentTextStyle, true, {}};
  while (!filer->atObjectEnd() && !filer->atExtendedData()) {
    const int code = filer->nextCode();
    if (isR12Code(code))
      readGroup(d, code, filer, pending);
  }
  queueResolver(d, filer, pending);
  return eOk;
}

void QvDbDimStyleTableRecord::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfData(filer);
  const StyleImpl& d = *styleImpl();
  if (filer->dwgVersion() > kDwgR14) {
    writeChanged(d, filer);
    return;
  }
  for (const int code : kR12Codes)
    writeGroup(d, filer, code);
  writeGroup(d, filer, 179);
  if (filer->dwgVersion() <= kDwgR12)
    return;
  for (const int code : kR14Codes)
    if (code != 287 || !groupOf(287)->isDefault(d))
      writeGroup(d, filer, code);
}

void QvDbDimStyleTableRecord::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  QvDbSymbolTableRecord::writeDxfR12Data(filer);
  for (const int code : kR12Codes)
    writeGroup(*styleImpl(), filer, code);
}
