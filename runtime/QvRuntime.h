#pragma once
#include "runtime/QvRxClass.h"

#include <span>

class QvDbSystemServices;
class QvRxDictionary;
class QvRxDynamicLinker;

// One class registered at start-up and unregistered at shut-down: its row.
using QvClassRegistration = const QvRxClassRow*;
#define QV_CLASS_REGISTRATION(ClassName) ClassName::classRow()

// The interface classes that the layers above the runtime own and that the runtime's
// start-up enters into the class dictionary in their fixed place among its own: the
// drawing interfaces after the command-stack classes, the font, texture, light and
// plot-style interfaces after the stream classes. A layer that is not linked leaves
// its runs empty.
struct QvInterfaceClasses
{
  std::span<const QvClassRegistration> drawing;
  std::span<const QvClassRegistration> fontsAndStyles;
};

// Starts the object runtime with the host's system services: registers the runtime's
// classes with those of the layers above, creates the dynamic linker and fills the system registry with the class
// and service dictionaries. True when it started the runtime; false when the runtime
// was running, in which case one more runtimeShutdown is needed to stop it.
bool runtimeInit(QvDbSystemServices* services, const QvInterfaceClasses& layerClasses = {});

// Undoes one runtimeInit; the last one unloads the unused modules and tears the
// runtime down. Throws eNotInitializedYet when the runtime is down, and
// eExtendedError while modules are held; the error of a module whose stop fails
// passes through. Either way the runtime stays up.
void runtimeShutdown();

bool runtimeIsRunning();

// The following throw eNotInitializedYet while the runtime is down; none adds a reference.
QvRxDynamicLinker* moduleRegistry();
QvDbSystemServices* databaseSystemServices();
QvRxDictionary* registryRoot();

// The registry's class and service dictionaries; null when absent.
QvSmartPtr<QvRxDictionary> classDictionary();
QvSmartPtr<QvRxDictionary> serviceDictionary();

inline constexpr const char16_t* kClassDictionaryKey = u"ClassDictionary";
inline constexpr const char16_t* kServiceDictionaryKey = u"ServiceDictionary";
