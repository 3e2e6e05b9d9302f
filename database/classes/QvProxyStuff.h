#pragma once
#include "database/core/QvResBuf.h"
#include "database/ids/QvDbObjectId.h"
#include "fileio/dwg/QvDwgStream.h"
#include "runtime/QvRxClass.h"

#include <cstdint>
#include <vector>

class QvDbDatabase;
class QvDbDwgFiler;
class QvDbDxfFiler;
class QvDbFiler;
class QvDbFilerController;
class QvDbObject;

// A reference of the kept object: its id and its kind (0 soft pointer, 1 hard pointer,
// 2 soft ownership, 3 hard ownership; an id of DXF-form data under a code outside
// 330-369 gives its own (code - 330) / 10, rounded down).
struct QvProxyReference
{
  QvDbObjectId id;
  std::int32_t kind = 0;

  bool operator==(const QvProxyReference&) const = default;
};

// What a proxy entity or proxy object keeps of an object whose class the system cannot
// build: the class, the object's own data as the file gave it (DWG bits with their
// string part, or the groups after the common part in the DXF form of QvProxyDxfFiler)
// and its references, written back unchanged.
class QvDbIdMapping;

class QvProxyStuff
{
public:
  // Set for one save that writes the kept object as itself, not as a proxy.
  mutable bool saveUnwrapped = false;
  // Set when the record was given a wrapper class for a save in R14 or older.
  bool demoted = false;
  // Set when the proxy was made for an object stored under its own class (a class of
  // the drawing), not as a proxy: it counts as that class.
  bool madeForClass = false;
  // The data holds the object's DXF groups in DXF form, not its DWG bits.
  bool dxfForm = false;
  QvSmartPtr<QvRxClass> proxiedClass;
  // The DWG version the data was written in, its maintenance version in the high half.
  std::int32_t formatVersion = 0;
  QvDwgBitBuffer data;
  QvDwgBitBuffer strings;
  std::vector<QvProxyReference> references;

  // Whether the kept class derives from the entity class.
  bool keepsEntity() const;
  // The proxy flags of the kept class; 0 without one.
  std::uint32_t proxyFlags() const;
  // Whether the flags let the object be deep-cloned (no mapping given) or wblock-cloned
  // through the mapping; the wblock contexts 3 and 9 carry every proxy.
  bool allowsClone(const QvDbIdMapping* wblockMapping) const;

  // Decides whether the next save through the filer writes the kept object as itself:
  // only into files, DXF-form data only into DXF and DWG-form data only into DWG, of
  // the data's own version (or any older data into R14 and older).
  bool prepareSaveUnwrapped(const QvDbFiler* filer) const;
  // The kept class while saving unwrapped, else the proxy's own.
  QvRxClass* classForSave(QvRxClass* proxyClass) const;

  // After the common part. A file's record (a class the loader does not know is
  // read without the proxy header) keeps the rest of its bits and references; copies
  // and undo carry every field, the class as its place in the drawing's class list (or,
  // outside it, its name). An unknown class number is eNoClassId.
  // Into a file (saved as a proxy: the class number, format and form first), the data
  // and then the references; DXF-form data whose texts lie elsewhere than the file's
  // version keeps them is encoded again.
  void readDwgData(QvDbDwgFiler* filer);
  void writeDwgData(QvDbDwgFiler* filer) const;

  // The proxy's own subclass: class, format, for an entity its graphics, then the data
  // and references (or the DXF-form groups). Saved unwrapped, the groups alone. Result
  // eNoClassId for a class that cannot be found; a class number the loader does not know
  // is reported to its audit, for the owner, as skipped.
  int readDxfData(QvDbDxfFiler* filer, QvBinaryData* graphics, const QvDbObject* owner);
  void writeDxfData(QvDbDxfFiler* filer, const QvBinaryData* graphics) const;
  // Keeps the rest of the object's groups (up to its extended data) as DXF-form data.
  int captureObjectDxf(QvDbDxfFiler* filer);
  // Takes back what a save in R14 or older left in the object's "ACAD" extended data
  // (1000 "AcadProxyRoundTripData", 1071 the class's place in the drawing's class list
  // plus 500, 1071 the format version, 1070 the DXF form) and removes those items.
  // eNoClassId when the drawing has no class at that place. Answers whether the items
  // were there.
  bool readRoundTripData(QvDbObject* object);
  // The proxy's round-trip hook after a load: the items above; while no load is under
  // way the owned objects of the references get the hook too; then, when the items were
  // there, the proxy is restored.
  void readRoundTripHook(QvDbObject* object, int mode, int version);
  // Before a save in R14 or older of data in a newer format: the items above go into the
  // extended data, the record names the wrapper class (listed in the drawing's classes)
  // and the format becomes the target's with maintenance 9. Then the owned objects of
  // the references get the same call.
  void writeRoundTripData(QvDbObject* object, int mode, int version);
  // Adds the kept class to the drawing's classes unless it lists its name; without a
  // class eNoClassId.
  void listClassIn(QvDbDatabase* database) const;

private:
  void writeDwgFile(QvDbDwgFiler* filer) const;
  // The data bits a file of the version takes: DWG data of the 2007 form with its
  // string bits appended as their trailer in older files.
  QvDwgBitBuffer dataForVersion(int version) const;
  // Takes the string bits back out of such a trailer; data without a sound trailer
  // stays as it is.
  void splitTrailer();
  // Sets the format, encoding DXF-form data again for it.
  void changeFormatVersion(QvDbDatabase* database, std::int32_t version);
};

// Bits of the kept class's proxy flags: the edits a proxy permits.
enum QvProxyFlag : std::uint32_t
{
  kProxyEraseAllowed = 0x001,
  kProxyTransformAllowed = 0x002,
  kProxyColorChangeAllowed = 0x004,
  kProxyLayerChangeAllowed = 0x008,
  kProxyLinetypeChangeAllowed = 0x010,
  kProxyLinetypeScaleChangeAllowed = 0x020,
  kProxyVisibilityChangeAllowed = 0x040,
  kProxyCloningAllowed = 0x080,
  kProxyLineweightChangeAllowed = 0x100,
  kProxyPlotStyleNameChangeAllowed = 0x200,
  // Of objects (not entities), the same bits name how a clone meets a record of its
  // name: replace it (merge style 2) or be renamed (4).
  kProxyMergeReplace = 0x100,
  kProxyMergeMangle = 0x200,
};

// The kept data of a proxy entity or proxy object; null for any other object.
const QvProxyStuff* keptProxyDataOf(const QvDbObject* object);
QvProxyStuff* keptProxyDataOf(QvDbObject* object);

// Replaces the proxy, open for write in a drawing, by an object of its kept class when
// that class can make objects now: the new object reads the kept data (DWG form through
// QvDwgProxyFiler, DXF form through QvProxy2OrigDxfFiler) and the proxy's common part,
// takes the proxy's identity and then the transform kept in "ACAD_PROXY_DATA". Answers
// the new object; null when the proxy stays (a failed read; an error is reported to the
// controller's loader when there is one).
QvSmartPtr<QvDbObject> restoreFromProxy(QvDbObject* proxy, QvDbFilerController* controller);

// The subclass markers a proxy's own part is filed under from R14 on, and before.
inline constexpr const char16_t* kProxyEntityMarker = u"AcDbProxyEntity";
inline constexpr const char16_t* kProxyObjectMarker = u"AcDbProxyObject";
inline constexpr const char16_t* kZombieEntityMarker = u"AcDbZombieEntity";
inline constexpr const char16_t* kZombieObjectMarker = u"AcDbZombieObject";
