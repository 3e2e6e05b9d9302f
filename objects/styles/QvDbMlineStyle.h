#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvCmColor.h"
#include "database/core/QvDbObject.h"
#include "runtime/QvArray.h"

#include <cstdint>

// One of the parallel lines of a multiline style.
struct MlineStyleElement
{
  QvCmColor color;
  QvDbObjectId linetypeId;
  // From the centre line, positive to the left of the direction of travel.
  double offset = 0.0;
};

class QvDbMlineStyleImpl : public QvDbObjectImpl
{
public:
  // Appends without checks; answers the new element's index.
  int addElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId);
  // Angles between 10 and 170 degrees, 1 to 16 elements (readers add more; the audit
  // keeps the first 16), elements whose linetypes open, and a valid name: an invalid one
  // is renamed together with its dictionary entry, made unique there.
  void audit(QvDbAuditInfo* info) override;

  QvString name;
  QvString description;
  QvCmColor fillColor;
  double startAngle = 1.5707963267948966;
  double endAngle = 1.5707963267948966;
  std::uint16_t flags = 0;
  QvArray<MlineStyleElement> elements;
};

// What a multiline looks like: its elements in the order they were added, fill and caps.
class QvDbMlineStyle : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbMlineStyle);
  QV_DECLARE_DB_FACTORY(QvDbMlineStyle);

  QvString styleName() const;
  // A name of 32 characters or more, or with a space, throws 5 before anything changes.
  void setStyleName(const QvString& name);
  int elementCount() const;
  MlineStyleElement elementAt(int index) const;
  // Answers the new element's index; -1, and nothing added, when the style already
  // has 16 elements.
  int appendElement(double offset, const QvCmColor& color, const QvDbObjectId& linetypeId);

  // After the object part: name, description, flags on the file's bits, fill colour,
  // angles and the elements; a file keeps an element's linetype as its index in the
  // linetype table, every other filer as a hard pointer. Reading replaces the elements.
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // Groups 2, 70, 3, the fill colour, 51, 52 and 71 with each element's 49, colour and
  // linetype name ("BYLAYER" and "BYBLOCK" for the two special linetypes). Reading
  // adds the elements to those the style holds, without limit.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;

  QvDbMlineStyleImpl* mlineStyleImpl() const { return static_cast<QvDbMlineStyleImpl*>(objectImpl()); }

protected:
  explicit QvDbMlineStyle(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};

// The multiline style of the id opened for read: the error of opening it for a null or
// erased id, QvError_NotThatKindOfClass for another object.
QvSmartPtr<QvDbMlineStyle> openMlineStyle(const QvDbObjectId& id);
// Fewer than 32 characters (an escape counting as one) and no space; the empty name is valid.
bool isValidMlineStyleName(const QvString& name);
// A new style named "Standard" with the elements at +0.5 and -0.5, colour ByLayer, in
// the linetype; not yet in any dictionary.
QvSmartPtr<QvDbMlineStyle> makeStandardMlineStyle(const QvDbObjectId& linetypeId);
