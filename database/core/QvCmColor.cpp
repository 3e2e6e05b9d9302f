#include "database/core/QvCmColor.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvDbSystemServices.h"

namespace {

// The names of the first seven colour indexes.
constexpr const char16_t* kIndexNames[] = {u"red", u"yellow", u"green", u"cyan", u"blue", u"magenta", u"white"};

constexpr const char16_t* kUnnamedBook = u"UNNAMED";

// Flag bits of the names in the DWG form.
constexpr std::uint8_t kHasColorName = 0x1;
constexpr std::uint8_t kHasBookName = 0x2;

constexpr int kColorIndexCode = 62;
constexpr int kTrueColorCode = 420;
constexpr int kColorNamesCode = 430;

}

std::int16_t checkedColorIndex(std::int16_t index, const QvDbFiler* filer)
{
  if (index >= kColorIndexByBlock && index <= kColorIndexNone)
    return index;
  const QvDbFilerController* controller = filer->controller();
  const QvDbObjectId objectId = controller ? controller->currentObjectId() : QvDbObjectId();
  QvDbAuditInfo* audit = controller ? controller->auditInfo() : nullptr;
  if (!audit) {
    warnHostAboutObject(filer->database(), objectId,
                        errorMessageServices().messageText(kMessageColorIndex, int(index)));
    return kColorIndexByLayer;
  }
  // A recovering load records the repair; only a DXF read names the object it reads.
  const QvDbDatabase* database = filer->database();
  const QvString value = auditMessage(database, kMessageColorIndex, int(index));
  const QvString validation = auditMessage(database, kMessageNotIndexByBlockOrLayer);
  const QvString fix = auditMessage(database, kMessageSetTo, int(kColorIndexByLayer));
  if (dynamic_cast<const QvDbDxfFiler*>(filer) && !objectId.isNullId()) {
    reportRepair(audit, objectId, value, validation, fix);
    return kColorIndexByLayer;
  }
  audit->addErrorsFound(1);
  audit->addErrorsFixed(1);
  audit->printError(QvString(), value, validation, fix);
  return kColorIndexByLayer;
}

bool QvCmColor::isMethodOrIndex(std::uint8_t method, int index) const
{
  return colorMethod() == method || (colorMethod() == kColorByACI && colorIndex() == index);
}

void QvCmColor::setRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
  m_color = EntityColor(std::uint32_t(kColorByColor) << 24 | std::uint32_t(red) << 16 |
                        std::uint32_t(green) << 8 | blue);
}

void QvCmColor::setComponent(int shift, std::uint8_t value)
{
  if (!isByColor())
    throw QvError(eNotApplicable);
  const std::uint32_t mask = 0xFFu << shift;
  m_color = EntityColor((m_color.word() & ~mask) | std::uint32_t(value) << shift);
}

std::uint8_t QvCmColor::component(int shift) const
{
  if (isByColor())
    return std::uint8_t(m_color.word() >> shift);
  if (!isByACI())
    return 0;
  // A word read from a file may hold any 16-bit index; the table has 256 entries.
  const int index = colorIndex();
  if (index < 0 || index >= kColorTableSize)
    return 0;
  return std::uint8_t(colorOfIndex(index) >> shift);
}

bool QvCmColor::setNames(const QvString& colorName, const QvString& bookName)
{
  m_colorName = colorName;
  if (colorName.isEmpty()) {
    m_bookName.setEmpty();
    return bookName.isEmpty();
  }
  m_bookName = bookName;
  return true;
}

QvString QvCmColor::namesText() const
{
  if (m_colorName.isEmpty())
    return QvString();
  return (m_bookName.isEmpty() ? QvString(kUnnamedBook) : m_bookName) + u"$" + m_colorName;
}

bool QvCmColor::setNamesFromText(const QvString& text)
{
  const int dollar = text.findFirstChar(u'$');
  if (dollar < 0)
    return false;
  QvString book = text.firstChars(dollar);
  if (book == kUnnamedBook)
    book.setEmpty();
  return setNames(text.tailFrom(dollar + 1), book);
}

QvString QvCmColor::displayName() const
{
  if (!m_colorName.isEmpty())
    return m_colorName;
  switch (colorMethod()) {
  case kColorByLayer:
    return QvString(u"BYLAYER");
  case kColorByBlock:
    return QvString(u"BYBLOCK");
  case kColorByColor:
    return QvString::format(u"%d,%d,%d", int(red()), int(green()), int(blue()));
  case kColorByACI:
  case kColorForeground: {
    const int index = colorIndex();
    if (index >= 1 && index <= int(std::size(kIndexNames)))
      return QvString(kIndexNames[index - 1]);
    return QvString::format(u"%d", index);
  }
  case kColorNone:
    return QvString(u"None");
  default:
    return QvString();
  }
}

// From AC1018 on the whole word and the names; before, only the index.
void QvCmColor::readDwgColor(QvDbDwgFiler* filer)
{
  if (filer->dwgVersion() <= kDwgR2000) {
    setColorIndex(checkedColorIndex(filer->readInt16(), filer));
    return;
  }
  readDwgFullColor(filer);
}

void QvCmColor::readDwgFullColor(QvDbDwgFiler* filer)
{
  filer->readInt16();
  m_color = EntityColor(std::uint32_t(filer->readInt32()));
  const std::uint8_t flags = filer->readUInt8();
  if (flags & kHasColorName)
    m_colorName = filer->readString();
  if (flags & kHasBookName)
    m_bookName = filer->readString();
}

void QvCmColor::writeDwgColor(QvDbDwgFiler* filer) const
{
  if (filer->dwgVersion() <= kDwgR2000) {
    filer->writeInt16(colorIndex());
    return;
  }
  writeDwgFullColor(filer);
}

void QvCmColor::writeDwgFullColor(QvDbDwgFiler* filer) const
{
  filer->writeInt16(0);
  filer->writeInt32(std::int32_t(m_color.word()));
  std::uint8_t flags = 0;
  if (isByColor()) {
    if (!m_colorName.isEmpty())
      flags |= kHasColorName;
    if (!m_bookName.isEmpty())
      flags |= kHasBookName;
  }
  filer->writeUInt8(flags);
  if (flags & kHasColorName)
    filer->writeString(m_colorName);
  if (flags & kHasBookName)
    filer->writeString(m_bookName);
}

void QvCmColor::readDxfColor(QvDbDxfFiler* filer, int codeOffset)
{
  if (filer->nextCode() == kColorIndexCode + codeOffset)
    setColorIndex(checkedColorIndex(filer->readInt16(), filer));
  else
    filer->pushBackItem();
  if (filer->atFieldsEnd())
    return;
  if (filer->nextCode() == kTrueColorCode + codeOffset)
    m_color = EntityColor(std::uint32_t(kColorByColor) << 24 | (std::uint32_t(filer->readInt32()) & 0xFFFFFF));
  else
    filer->pushBackItem();
  if (filer->atFieldsEnd())
    return;
  if (filer->nextCode() == kColorNamesCode + codeOffset) {
    setNamesFromText(filer->readString());
  }
  else {
    m_colorName.setEmpty();
    m_bookName.setEmpty();
    filer->pushBackItem();
  }
}

void QvCmColor::writeDxfColor(QvDbDxfFiler* filer, int codeOffset) const
{
  filer->writeInt16(kColorIndexCode + codeOffset, colorIndex());
  if (filer->dwgVersion() <= kDwgR2000 || !isByColor())
    return;
  filer->writeInt32(kTrueColorCode + codeOffset, std::int32_t(m_color.word() & 0xFFFFFF));
  if (!m_colorName.isEmpty())
    filer->writeString(kColorNamesCode + codeOffset, namesText());
}
