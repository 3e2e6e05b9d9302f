#pragma once
#include "runtime/QvRxObject.h"

class QvDbSystemServices;
class QvRxDictionary;
class QvRxDynamicLinker;

// Starts the object runtime with the host's system services: registers the runtime's
// classes, creates the dynamic linker and fills the system registry with the class
// and service dictionaries. True when it started the runtime; false when the runtime
// was running, in which case one more runtimeShutdown is needed to stop it.
bool runtimeInit(QvDbSystemServices* services);

// Undoes one runtimeInit; the last one unloads the unused modules and tears the
// runtime down. Throws eNotInitializedYet when the runtime is down, and
// eExtendedError while modules are held; the error of a module whose stop fails
// passes through. Either way the runtime stays up.
void runtimeShutdown();

bool runtimeIsRunning();

// The following throw eNotInitializedYet while the runtime is down; none adds a reference.
QvRxDynamicLinker* moduleRegistry();
QvDbSystemServices* hostSystemServices();
QvRxDictionary* registryRoot();

// The registry's class and service dictionaries; null when absent.
QvSmartPtr<QvRxDictionary> classDictionary();
QvSmartPtr<QvRxDictionary> serviceDictionary();

inline constexpr const char16_t* kClassDictionaryKey = u"ClassDictionary";
inline constexpr const char16_t* kServiceDictionaryKey = u"ServiceDictionary";
