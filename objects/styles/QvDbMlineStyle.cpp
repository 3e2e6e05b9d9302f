#include "objects/styles/QvDbMlineStyle.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDxfFieldIo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvSymbolNames.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbMlineStyle, QvDbObject, 73)
QV_DEFINE_DB_FACTORY(QvDbMlineStyle, QvDbMlineStyleImpl)

namespace {

constexpr int kMaxNameLength = 32;
constexpr int kMaxElements = 16;

// The flag bits in memory (as DXF has them) and in DWG files, which swap the fill and
// miter bits and the inner and outer arc caps.
constexpr struct
{
  std::uint16_t memory;
  std::uint16_t file;
} kFlagBits[] = {
    {1, 2}, {2, 1}, {16, 16}, {32, 64}, {64, 32}, {256, 256}, {512, 1024}, {1024, 512},
};

std::uint16_t translateFlags(std::uint16_t flags, bool toFile)
{
  std::uint16_t result = 0;
  for (const auto& bits : kFlagBits)
    if (flags & (toFile ? bits.memory : bits.file))
      result |= toFile ? bits.file : bits.memory;
  return result;
}

// Linetype indexes of files: the position in the linetype table, or these two.
constexpr std::int16_t kByLayerIndex = 32767;
constexpr std::int16_t kByBlockIndex = 32766;

QvArray<QvDbObjectId> linetypeRecordIds(QvDbDatabase* database)
{
  if (!database)
    return {};
  const QvSmartPtr<QvDbSymbolTable> table(database->databaseImpl()->linetypeTableId.openObjectOrThrow(kForRead));
  return table->recordIds();
}

// An index the table does not hold gives "Continuous".
QvDbObjectId linetypeOfIndex(QvDbDatabase* database, std::int16_t index)
{
  if (!database)
    return QvDbObjectId();
  const QvDbDatabaseImpl* data = database->databaseImpl();
  if (index == kByLayerIndex)
    return data->linetypeByLayerId;
  if (index == kByBlockIndex)
    return data->linetypeByBlockId;
  const QvArray<QvDbObjectId> ids = linetypeRecordIds(database);
  if (index >= 0 && std::uint32_t(index) < ids.length())
    return ids[std::uint32_t(index)];
  return data->linetypeContinuousId;
}

std::int16_t indexOfLinetype(QvDbDatabase* database, const QvDbObjectId& id)
{
  if (!database)
    return kByLayerIndex;
  const QvDbDatabaseImpl* data = database->databaseImpl();
  if (id == data->linetypeByBlockId)
    return kByBlockIndex;
  const QvArray<QvDbObjectId> ids = linetypeRecordIds(database);
  for (std::uint32_t i = 0; i < ids.length() && i < std::uint32_t(kByBlockIndex); ++i)
    if (ids[i] == id)
      return std::int16_t(i);
  return kByLayerIndex;
}

struct StyleFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.string(d.name, 2);
    io.string(d.description, 3);
    std::uint16_t fileFlags = translateFlags(d.flags, true);
    io.int16As(fileFlags);
    if constexpr (Io::kReading)
      d.flags = translateFlags(fileFlags, false);
    io.color(d.fillColor, 62);
    io.real(d.startAngle, 51);
    io.real(d.endAngle, 52);
  }
};

}

bool isValidMlineStyleName(const QvString& name)
{
  const SymbolNameCursor cursor(name);
  return cursor.charCount() < kMaxNameLength && cursor.positionOf(u' ') < 0;
}

QvSmartPtr<QvDbMlineStyle> makeStandardMlineStyle(const QvDbObjectId& linetypeId)
{
  QvSmartPtr<QvDbMlineStyle> style = QvDbMlineStyle::makeObject();
  style->setStyleName(kStandardName);
  style->appendElement(0.5, QvCmColor(), linetypeId);
  style->appendElement(-0.5, QvCmColor(), linetypeId);
  return style;
}

int QvDbMlineStyleImpl::addElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId)
{
  elements.append(MlineStyleElement{color, linetypeId, offset});
  return int(elements.length()) - 1;
}

QvString QvDbMlineStyle::styleName() const
{
  requireReadAccess();
  return mlineStyleImpl()->name;
}

void QvDbMlineStyle::setStyleName(const QvString& name)
{
  if (!isValidMlineStyleName(name))
    throw QvError(eInvalidInput);
  requireWriteAccess();
  mlineStyleImpl()->name = name;
}

int QvDbMlineStyle::elementCount() const
{
  requireReadAccess();
  return int(mlineStyleImpl()->elements.length());
}

MlineStyleElement QvDbMlineStyle::elementAt(int index) const
{
  requireReadAccess();
  const QvArray<MlineStyleElement>& elements = mlineStyleImpl()->elements;
  if (index < 0 || std::uint32_t(index) >= elements.length())
    throw QvError_InvalidIndex();
  return elements[std::uint32_t(index)];
}

int QvDbMlineStyle::appendElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId)
{
  requireWriteAccess();
  if (elementCount() >= kMaxElements)
    return -1;
  return mlineStyleImpl()->addElement(offset, color, linetypeId);
}

int QvDbMlineStyle::readDwgData(QvDbDwgFiler* filer)
{
  if (const int result = QvDbObject::readDwgData(filer))
    return result;
  QvDbMlineStyleImpl* d = mlineStyleImpl();
  readDwgFields<StyleFields>(filer, *d);
  const std::uint8_t count = filer->readUInt8();
  d->elements.clear();
  for (std::uint8_t i = 0; i < count; ++i) {
    MlineStyleElement element;
    element.offset = filer->readDouble();
    element.color.readDwgColor(filer);
    element.linetypeId = filer->filerKind() == kFileFiler ? linetypeOfIndex(filer->database(), filer->readInt16())
                                                          : filer->readHardPointerId();
    d->elements.append(element);
  }
  return eOk;
}

void QvDbMlineStyle::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbMlineStyleImpl* d = mlineStyleImpl();
  writeDwgFields<StyleFields>(filer, *d);
  // The count is a byte: further elements are not written.
  const std::uint32_t count = std::min<std::uint32_t>(d->elements.length(), 255);
  filer->writeUInt8(std::uint8_t(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    const MlineStyleElement& element = d->elements[i];
    filer->writeDouble(element.offset);
    element.color.writeDwgColor(filer);
    if (filer->filerKind() == kFileFiler)
      filer->writeInt16(indexOfLinetype(filer->database(), element.linetypeId));
    else
      filer->writeHardPointerId(element.linetypeId);
  }
}
