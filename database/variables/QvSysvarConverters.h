#pragma once
#include <cstdint>

class JulianTimeStamp;
class QvCmColor;
class QvDbDatabase;
class QvDbObjectId;
class QvGePoint2d;
class QvResBuf;
class QvString;

// The converters of the system-variable dictionary, between the value a user gives or
// sees and the value the database stores. Each changes the buffer in place: direction
// kSysvarToStored turns the user's form into the stored form before a set, any other
// direction the stored form into the user's form after a get. A buffer whose value
// type does not fit throws QvError_InvalidResBuf.
inline constexpr int kSysvarToStored = 1;

// The restypes of system-variable values.
enum QvSysvarRestype : int
{
  kSysvarInt8 = 280,
  kSysvarBool = 290,
  kSysvarObjectId = 330,
  kSysvarReal = 5001,
  kSysvarPoint = 5002,
  kSysvarInt16 = 5003,
  kSysvarString = 5005,
  kSysvarAngle = 5008,
  kSysvarInt32 = 5010,
  kSysvarColor = 5011,
};

using QvSysvarConverter = void (*)(QvDbDatabase* database, QvResBuf* buffer, int direction);

// A 16-bit 0 or 1 (5003) and a bool (290); another value throws
// QvError_InvalidSysvarValue for the range 0..1.
void convertBoolShort(QvDbDatabase* database, QvResBuf* buffer, int direction);
// A 16-bit integer (5003) and an 8-bit one (280): its low 8 bits in, widened without
// sign out. The variable's setter checks the range.
void convertInt8Short(QvDbDatabase* database, QvResBuf* buffer, int direction);
// A code-page name (5005) and its number (5003); the name reads back in upper case.
void convertCodePageName(QvDbDatabase* database, QvResBuf* buffer, int direction);
// A colour's text (5005) and the colour (5011).
void convertColorText(QvDbDatabase* database, QvResBuf* buffer, int direction);
// A text of exactly one character, decoded in the drawing's code page (5005), and its
// code (5003); an empty text or one of more characters throws eInvalidInput, a null
// database eNoDatabase.
void convertSeparatorChar(QvDbDatabase* database, QvResBuf* buffer, int direction);

// A record name (5005) and the record's id in the table (330): a live record of the
// name, the null id when there is none; the null id reads back as an empty name. The
// table must open as a symbol table.
void convertSymbolName(QvDbDatabase* database, QvResBuf* buffer, int direction, const QvDbObjectId& tableId);
// An entry name (5005) and the entry's id in the dictionary (330), the same way.
void convertDictionaryEntryName(QvDbDatabase* database, QvResBuf* buffer, int direction,
                                const QvDbObjectId& dictionaryId);

// Names of the drawing's records and entries (5005) and their ids (330), each through its
// table or dictionary (the dictionaries made when missing).
void convertTextStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction);
void convertLayerName(QvDbDatabase* database, QvResBuf* buffer, int direction);
void convertLinetypeName(QvDbDatabase* database, QvResBuf* buffer, int direction);
void convertDimStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction);
void convertUcsName(QvDbDatabase* database, QvResBuf* buffer, int direction);
void convertMaterialName(QvDbDatabase* database, QvResBuf* buffer, int direction);
void convertVisualStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction);
// A multiline style's name and the style's id in the multiline-style dictionary.
void convertMlineStyleName(QvDbDatabase* database, QvResBuf* buffer, int direction);
// An arrowhead's name and the id of the block that draws it; the block's name reads
// back without the leading underscore of predefined arrowheads.
void convertArrowheadName(QvDbDatabase* database, QvResBuf* buffer, int direction);

// Stored values as result buffers: each sets the restype, then the value.
void boolResBuf(bool value, QvResBuf* buffer);
void int8ResBuf(std::int8_t value, QvResBuf* buffer);
void int16ResBuf(std::int16_t value, QvResBuf* buffer);
void int32ResBuf(std::int32_t value, QvResBuf* buffer);
void realResBuf(double value, QvResBuf* buffer);
void angleResBuf(double value, QvResBuf* buffer);
void stringResBuf(const QvString& value, QvResBuf* buffer);
// The point (x, y, 0).
void pointResBuf(const QvGePoint2d& value, QvResBuf* buffer);
// The id as its handle.
void idResBuf(const QvDbObjectId& value, QvResBuf* buffer);
void colorResBuf(const QvCmColor& value, QvResBuf* buffer);
// The julian date: the day and the fraction of the day.
void dateResBuf(const JulianTimeStamp& value, QvResBuf* buffer);
