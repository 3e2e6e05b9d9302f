#include "runtime/QvRxDictionaryImpl.h"

#include "runtime/QvMutex.h"
#include "runtime/QvRxIdDictionary.h"

namespace {

template <class Dictionary>
QvSmartPtr<QvRxDictionary> makeDictionaryOf()
{
  return QvSmartPtr<QvRxDictionary>::attachRaw(QvRxObjectImpl<Dictionary>::createRaw());
}

}

QvSmartPtr<QvRxDictionary> makeLockedDictionary()
{
  return makeDictionaryOf<QvRxIdDictionary<QvRxCaseSensitiveLess, QvMutex, QvRxReusedIds>>();
}

QvSmartPtr<QvRxDictionary> makePlainDictionary()
{
  return makeDictionaryOf<QvRxIdDictionary<QvRxCaseSensitiveLess, QvMutexDummy, QvRxReusedIds>>();
}

QvSmartPtr<QvRxDictionary> makeCaseInsensitiveDictionary()
{
  return makeDictionaryOf<QvRxIdDictionary<QvRxCaseInsensitiveLess, QvMutexDummy, QvRxReusedIds>>();
}

QvSmartPtr<QvRxDictionary> makeCaseInsensitiveLockedDictionary()
{
  return makeDictionaryOf<QvRxIdDictionary<QvRxCaseInsensitiveLess, QvMutex, QvRxReusedIds>>();
}

void constructPlainDictionary(QvRxObjectPtr* result)
{
  *result = makePlainDictionary();
}
