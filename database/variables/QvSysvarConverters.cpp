#include "database/variables/QvSysvarConverters.h"

#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/text/QvCodePageNames.h"
#include "database/text/QvDbUserIO.h"
#include "database/text/QvTextIterator.h"
#include "database/variables/QvSysvarErrors.h"
#include "entities/QvDimArrowheads.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "runtime/JulianTimeStamp.h"

void convertBoolShort(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored) {
    const std::int16_t value = buffer->getInt16();
    if (value != 0 && value != 1)
      throw QvError_InvalidSysvarValue(QvString(), 0, 1);
    boolResBuf(value != 0, buffer);
  }
  else {
    int16ResBuf(buffer->getBool() ? 1 : 0, buffer);
  }
}

void convertInt8Short(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored)
    int8ResBuf(static_cast<std::int8_t>(buffer->getInt16()), buffer);
  else
    int16ResBuf(static_cast<std::uint8_t>(buffer->getInt8()), buffer);
}

void convertCodePageName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored) {
    int16ResBuf(static_cast<std::int16_t>(codePageFromName(buffer->getString())), buffer);
  }
  else {
    QvString name = codePageName(buffer->getInt16());
    name.toUpperInPlace();
    stringResBuf(name, buffer);
  }
}

void convertColorText(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored)
    colorResBuf(QvDbUserIO::colorFromText(buffer->getString()), buffer);
  else
    stringResBuf(QvDbUserIO::colorToText(buffer->getColor()), buffer);
}

void convertSeparatorChar(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored) {
    if (!database)
      throw QvError(eNoDatabase);
    const QvString text = buffer->getString();
    QvTextIterator iterator(text.text(), text.length(), false, database->currentDWGCODEPAGE(), 0, nullptr);
    const char16_t ch = iterator.decodeNext();
    if (ch == 0 || !iterator.endReached())
      throw QvError(eInvalidInput);
    int16ResBuf(static_cast<std::int16_t>(ch), buffer);
  }
  else {
    stringResBuf(QvString(static_cast<char16_t>(buffer->getInt16()), 1), buffer);
  }
}

void convertSymbolName(QvDbDatabase* database, QvResBuf* buffer, int direction, const QvDbObjectId& tableId)
{
  if (direction == kSysvarToStored) {
    const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
    idResBuf(table->getAt(buffer->getString()), buffer);
  }
  else {
    stringResBuf(recordNameFromId(buffer->getObjectId(tableId.databaseOf())), buffer);
  }
}

void convertDictionaryEntryName(QvDbDatabase* database, QvResBuf* buffer, int direction,
                                const QvDbObjectId& dictionaryId)
{
  const QvSmartPtr<QvDbDictionary> dictionary(dictionaryId.openObjectOrThrow(kForRead));
  if (direction == kSysvarToStored)
    idResBuf(dictionary->findEntryId(buffer->getString()), buffer);
  else
    stringResBuf(dictionary->entryNameOf(buffer->getObjectId(dictionaryId.databaseOf())), buffer);
}

void convertTextStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertSymbolName(database, buffer, direction, database->textStyleTableId());
}

void convertLayerName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertSymbolName(database, buffer, direction, database->layerTableId());
}

void convertLinetypeName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertSymbolName(database, buffer, direction, database->linetypeTableId());
}

void convertDimStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertSymbolName(database, buffer, direction, database->dimStyleTableId());
}

void convertUcsName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertSymbolName(database, buffer, direction, database->ucsTableId());
}

void convertMaterialName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertDictionaryEntryName(database, buffer, direction, database->materialDictionaryId());
}

void convertVisualStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  convertDictionaryEntryName(database, buffer, direction, database->visualStyleDictionaryId());
}

void convertMlineStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored) {
    const QvSmartPtr<QvDbDictionary> styles(database->mlineStyleDictionaryId().openObjectOrThrow(kForRead));
    idResBuf(styles->findEntryId(buffer->getString()), buffer);
  }
  else {
    const QvSmartPtr<QvDbMlineStyle> style(buffer->getObjectId(database).openObjectOrThrow(kForRead));
    stringResBuf(style->styleName(), buffer);
  }
}

void convertArrowheadName(QvDbDatabase* database, QvResBuf* buffer, int direction)
{
  if (direction == kSysvarToStored)
    idResBuf(getArrowheadBlockId(database, buffer->getString()), buffer);
  else
    stringResBuf(arrowheadDisplayName(recordNameFromId(buffer->getObjectId(database))), buffer);
}

void boolResBuf(bool value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarBool);
  buffer->setBool(value);
}

void int8ResBuf(std::int8_t value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarInt8);
  buffer->setInt8(value);
}

void int16ResBuf(std::int16_t value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarInt16);
  buffer->setInt16(value);
}

void int32ResBuf(std::int32_t value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarInt32);
  buffer->setInt32(value);
}

void realResBuf(double value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarReal);
  buffer->setDouble(value);
}

void angleResBuf(double value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarAngle);
  buffer->setDouble(value);
}

void stringResBuf(const QvString& value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarString);
  buffer->setString(value);
}

void pointResBuf(const QvGePoint2d& value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarPoint);
  buffer->setPoint(QvGePoint3d(value.x, value.y, 0.0));
}

void idResBuf(const QvDbObjectId& value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarObjectId);
  buffer->setObjectId(value);
}

void colorResBuf(const QvCmColor& value, QvResBuf* buffer)
{
  buffer->setRestype(kSysvarColor);
  buffer->setColor(value);
}

void dateResBuf(const JulianTimeStamp& value, QvResBuf* buffer)
{
  realResBuf(value.asJulianDate(), buffer);
}
