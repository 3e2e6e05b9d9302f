#pragma once
#include "runtime/QvRxDictionary.h"

// The three kinds of dictionary, each returned with its creation reference.
// Locked and case-sensitive: the system registry and its class and service dictionaries.
QvSmartPtr<QvRxDictionary> makeLockedDictionary();
// Plain and case-sensitive: what the QvRxDictionary class makes.
QvSmartPtr<QvRxDictionary> makePlainDictionary();
// Plain, comparing names without regard to letter case: command names.
QvSmartPtr<QvRxDictionary> makeCaseInsensitiveDictionary();
// Locked, comparing names without regard to letter case: the system-variable dictionaries.
QvSmartPtr<QvRxDictionary> makeCaseInsensitiveLockedDictionary();

// The pseudo-constructor of the QvRxDictionary class.
void constructPlainDictionary(QvRxObjectPtr* result);
