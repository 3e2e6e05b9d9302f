#include "runtime/QvRxDictionary.h"

#include "runtime/QvRxDictionaryImpl.h"

QV_DEFINE_MEMBERS_WITH(QvRxDictionary, QvRxObject, u"QvRxDictionary", &constructPlainDictionary,
                       QvClassFilingData{})
