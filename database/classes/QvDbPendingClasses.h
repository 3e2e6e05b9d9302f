#pragma once
#include "entities/QvDbSpline.h"
#include "entities/block/QvDbBlockReference.h"
#include "objects/values/QvValue.h"
#include "runtime/QvRxClass.h"

// Classes that the database module registers while their code is not built yet. Each
// is known to the runtime by its descriptor alone: name, parent and filing data, no
// pseudo-constructor, so creating one by name gives nothing. When a class is built,
// its own class block takes its place in the module's lists and the entry here goes.

class QvDbDwgFiler;
class QvDbEntity;
class QvDbFilerController;
class QvDwgFileController;
class QvDwgFileLoader;
class QvDwgR18FileLoader;
class QvDwgInController;
class QvDbObject;
class QvDbObjectReactor;
class QvDbSymbolTable;
class QvDbSymbolTableIterator;
class QvFont;
class QvGiSelfGdiDrawable;
class QvGsDevice;
class QvRxModule;
class QvStreamBuf;

template <class Traits>
class QvPendingClass
{
public:
  static QvRxClass* classDescriptor() { return s_descriptor; }
  static constexpr QvRxClass** descriptorVariable() { return &s_descriptor; }
  static constexpr const QvRxClassRow* classRow();
  static void registerClass() { qvdetail::registerClassRow(*classRow()); }
  static void unregisterClass() { qvdetail::unregisterClassDescriptor(s_descriptor); }

private:
  static inline QvRxClass* s_descriptor = nullptr;
};

template <class Traits>
inline constexpr QvRxClassRow kPendingClassRow{Traits::kName, QvPendingClass<Traits>::descriptorVariable(),
                                               Traits::Parent::descriptorVariable(), nullptr,
                                               Traits::kFiling};

template <class Traits>
constexpr const QvRxClassRow* QvPendingClass<Traits>::classRow()
{
  return &kPendingClassRow<Traits>;
}

// A pending class registered by name: its registered name, its parent and, after the
// parent, the filing data (DWG version, maintenance version, proxy flags, DXF name,
// application name; zeros and empty names when omitted).
#define QV_PENDING_CLASS(Name, ParentClass, ...)                                         \
  struct Name##Traits                                                                      \
  {                                                                                      \
    using Parent = ParentClass;                                                          \
    static constexpr const char16_t* kName = u"" #Name;                                  \
    static constexpr QvClassFilingData kFiling{__VA_ARGS__};                             \
  };                                                                                     \
  using Name = QvPendingClass<Name##Traits>;

// A pending class of the class registration table, whose row gives its data.
#define QV_PENDING_TABLE_CLASS(Name)                                                     \
  struct Name##Traits                                                                      \
  {                                                                                      \
  };                                                                                     \
  using Name = QvPendingClass<Name##Traits>;

namespace qvpending {

inline constexpr const char16_t* kObjectDbxApplication = u"ObjectDBX Classes";
// The application names of extension classes name the extension, its product and a
// contact, joined by "|".
inline constexpr const char16_t* kWipeoutApplication = u"WipeOut|Quovel|quovel@example.org";
inline constexpr const char16_t* kArcTextApplication = u"ATEXT|Quovel|quovel@example.org";
inline constexpr const char16_t* kRTextApplication = u"RText|Quovel|quovel@example.org";
inline constexpr const char16_t* kDimAssocApplication = u"AcDbDimAssoc|Quovel associative dimensions";

// Rows of the class registration table.
QV_PENDING_TABLE_CLASS(AcDbOleFrame)

// The editor reactor and the services the module publishes.
QV_PENDING_CLASS(QvAveModule, QvRxModule)

// Parents of table rows and other abstract bases.
QV_PENDING_CLASS(QvBagFilerModule, QvRxModule)
QV_PENDING_CLASS(QvDbPlotSettingsValidatorPE, QvRxObject)
QV_PENDING_CLASS(AcDbFrame, QvDbEntity)

// DXF loading placeholders and filers.
QV_PENDING_CLASS(QvDbDxfBase, QvDbEntity)
QV_PENDING_CLASS(QvDbDxfDimension, QvDbDxfBase)
QV_PENDING_CLASS(QvDbDxfInsert, QvDbDxfBase)
QV_PENDING_CLASS(QvDbDxfPolyline, QvDbDxfBase)
QV_PENDING_CLASS(QvDbDxfVertex, QvDbDxfBase)

// DWG files: controllers, loaders, writers and their streams.
QV_PENDING_CLASS(QvDwgR12FileWriter, QvDwgFileController)
QV_PENDING_CLASS(QvDwgFileWriter, QvDwgFileController)
QV_PENDING_CLASS(QvDwgR18FileWriter, QvDwgFileWriter)
QV_PENDING_CLASS(QvDwgStream, QvDbDwgFiler)
QV_PENDING_CLASS(QvDwgFileSplitStream, QvDwgStream)
QV_PENDING_CLASS(QvDwgR21FileSplitStream, QvDwgFileSplitStream)
QV_PENDING_CLASS(QvCrypt, QvRxObject)

// Images, OLE, proxies.
QV_PENDING_CLASS(QvDbRasterImageDefTransReactor, QvDbObjectReactor)

// Text, wipeouts, fonts and hatches.

// Symbol-table and dictionary helpers, ids and the external-reference graph.
QV_PENDING_CLASS(QvDbBlockTableIterator, QvDbSymbolTableIterator)
QV_PENDING_CLASS(QvDbLinetypeTableIterator, QvDbSymbolTableIterator)
QV_PENDING_CLASS(QvDbXrecordIterator, QvRxObject)
QV_PENDING_CLASS(QvXDataIterator, QvRxObject)

// Dimensions.

// Indexes, filters, values, fields, data tables and auxiliary objects.
QV_PENDING_CLASS(QvDbBlockChangeIteratorImpl, QvRxObject)

// Views, layouts and selection.
QV_PENDING_CLASS(QvDbLayoutManagerReactor, QvRxObject)
QV_PENDING_CLASS(QvDbSelectionFilter, QvRxObject)
QV_PENDING_CLASS(QvDbParametrizedSFilter, QvDbSelectionFilter)
QV_PENDING_CLASS(QvDbSelectionMethod, QvRxObject)
QV_PENDING_CLASS(QvDbVisualSelection, QvDbSelectionMethod)
}

#undef QV_PENDING_CLASS
#undef QV_PENDING_TABLE_CLASS
