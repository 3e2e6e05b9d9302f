#pragma once
#include "runtime/QvError.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvRxModule;
class QvRxClass;

// Fills the smart pointer with a new object of a class (or null).
using QvPseudoConstructor = void (*)(QvRxObjectPtr* result);

// Descriptor of a registered class: name, parent, pseudo-constructor, filing data
// and the protocol extensions attached to the class from outside.
class QvRxClass : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvRxClass);

  // Returns the extension previously attached for the protocol (with its reference), or null.
  virtual QvRxObjectPtr setProtocolExtension(const QvRxClass* protocol, QvRxObject* extension) = 0;
  virtual QvRxObjectPtr protocolExtension(const QvRxClass* protocol) const = 0;
  virtual QvRxObjectPtr removeProtocolExtension(const QvRxClass* protocol) = 0;
  virtual QvRxObjectPtr instantiate() const = 0;
  virtual QvString applicationName() const = 0;
  virtual QvString dxfClassName() const = 0;
  virtual QvString className() const = 0;
  // DWG version; the maintenance version is stored through the pointer when given.
  virtual int formatVersions(int* maintenanceVersion = nullptr) const = 0;
  virtual std::uint32_t proxyFlagBits() const = 0;
  virtual bool inheritsFrom(const QvRxClass* other) const = 0;
  virtual QvRxClass* parentClass() const = 0;
  virtual QvRxModule* owningModule() const = 0;
  virtual QvPseudoConstructor constructorRoutine() const = 0;
  virtual void setConstructorRoutine(QvPseudoConstructor routine) = 0;

  // Creates an object of the class registered under the name; null when none is.
  static QvRxObjectPtr findByName(const QvString& name);
};

// Creates a descriptor and enters it into the class dictionary when one exists.
// Classes created while a module starts belong to that module and hold their
// parent (and the parent's module) for as long as they live.
QvRxClass* createClassDescriptor(const QvString& name, QvRxClass* parent,
                                 QvPseudoConstructor constructor, int dwgVersion = 0,
                                 int maintenanceVersion = 0, std::uint32_t proxyFlags = 0,
                                 const QvString& dxfName = QvString(),
                                 const QvString& applicationName = QvString());
void releaseClassDescriptor(QvRxClass* descriptor);

// The runtime's last shutdown drops the class dictionary whole. While it stops the
// modules, a released descriptor leaves its name in the dictionary (which keeps the
// descriptor until it goes) instead of being taken out by name. Ending the deferral
// forgets those names once the dictionary has been dropped, or takes them out one by
// one when it stays because the shutdown failed.
void deferClassRemovals();
void endClassRemovalDeferral(bool dictionaryDropped);

// The process-wide class dictionary, null while the runtime is down.
class QvRxDictionary;
QvRxDictionary* classDictionaryIfRunning();
void setClassDictionaryPointer(QvRxDictionary* dictionary);

// The module whose start is running, null outside module starts.
QvRxModule* currentStartingModule();
void setCurrentStartingModule(QvRxModule* module);

// The application name that drawing files record for the built-in database classes.
inline constexpr const char16_t* kStandardClassApplicationName = u"AutoCAD 2000";
// The application name recorded for the built-in symbol-table record classes.
inline constexpr const char16_t* kStandardRecordApplicationName = u"\"AutoCAD\"";

// Filing data that a class passes to its registration.
struct QvClassFilingData
{
  int dwgVersion = 0;
  int maintenanceVersion = 0;
  std::uint32_t proxyFlags = 0;
  const char16_t* dxfName = u"";
  const char16_t* applicationName = u"";
};

// A class's registration as constant data: start-ups walk tables of these rows, so no
// code of the class runs to register it. The parent is read through its descriptor
// variable when the row is registered; a null variable names the root, QvRxObject.
struct QvRxClassRow
{
  const char16_t* name;
  QvRxClass** descriptor;
  QvRxClass* const* parent;
  QvPseudoConstructor constructor;
  QvClassFilingData filing;
};

namespace qvdetail {
// Creates the row's descriptor (eExtendedError when its variable holds one already).
void registerClassRow(const QvRxClassRow& row);
// Releases the descriptor and clears the variable (eNotInitializedYet when it is clear).
void unregisterClassDescriptor(QvRxClass*& descriptor);
QvRxObject* queryThroughDescriptor(const QvRxClass* descriptor, const QvRxClass* protocol);
QvRxObjectPtr makeThroughDescriptor(QvRxClass* descriptor);

template <class T>
void pseudoConstruct(QvRxObjectPtr* result)
{
  *result = QvRxObjectPtr::attachRaw(QvRxObjectImpl<T>::createRaw());
}
}

// Implements QV_DECLARE_MEMBERS for ClassName with base ParentName, all but the
// registration routines.
#define QV_DEFINE_CLASS_MEMBERS(ClassName, ParentName)                                 \
  QvRxClass* ClassName::s_classDescriptor = nullptr;                                   \
  QvRxClass* ClassName::classDescriptor() { return s_classDescriptor; }                \
  QvRxClass* ClassName::classOf() const { return s_classDescriptor; }                  \
  QvRxObject* ClassName::queryProtocol(const QvRxClass* protocol) const                \
  {                                                                                    \
    if (s_classDescriptor && protocol == s_classDescriptor) {                          \
      retain();                                                                        \
      return const_cast<ClassName*>(this);                                             \
    }                                                                                  \
    if (QvRxObject* extension = qvdetail::queryThroughDescriptor(s_classDescriptor, protocol)) \
      return extension;                                                                \
    return ParentName::queryProtocol(protocol);                                        \
  }                                                                                    \
  QvSmartPtr<ClassName> ClassName::cast(const QvRxObject* object)                      \
  {                                                                                    \
    return QvSmartPtr<ClassName>(kQvNoCheck, object);                                  \
  }                                                                                    \
  QvSmartPtr<ClassName> ClassName::makeThroughClass()                                  \
  {                                                                                    \
    QvRxObjectPtr made = qvdetail::makeThroughDescriptor(s_classDescriptor);           \
    return QvSmartPtr<ClassName>(made);                                                \
  }

// Implements QV_DECLARE_MEMBERS for ClassName with base ParentName.
// Constructor is a QvPseudoConstructor or nullptr; Filing a QvClassFilingData.
#define QV_DEFINE_MEMBERS_WITH(ClassName, ParentName, Name, Constructor, Filing)        \
  QV_DEFINE_CLASS_MEMBERS(ClassName, ParentName)                                       \
  constinit const QvRxClassRow ClassName::s_classRow{                                  \
      Name, &s_classDescriptor, ParentName::descriptorVariable(), Constructor, Filing}; \
  void ClassName::registerClass() { qvdetail::registerClassRow(s_classRow); }          \
  void ClassName::unregisterClass() { qvdetail::unregisterClassDescriptor(s_classDescriptor); }

// A class created by name through its descriptor.
#define QV_DEFINE_MEMBERS(ClassName, ParentName, Name)                                 \
  QV_DEFINE_MEMBERS_WITH(ClassName, ParentName, Name,                                  \
                         &qvdetail::pseudoConstruct<ClassName>, QvClassFilingData{})

// A registered interface or abstract class without a pseudo-constructor.
#define QV_DEFINE_RTTI_MEMBERS(ClassName, ParentName, Name)                            \
  QV_DEFINE_MEMBERS_WITH(ClassName, ParentName, Name, nullptr, QvClassFilingData{})
